/*
 * Writes an actor's animations to a byte stream and reads them back, with reading split into two
 * steps. SerializeAnimations writes each animation that is not deleted, and within it only the
 * tracks that have keys and whose row matches an existing body part. Reading first decodes the
 * whole block into StoredAnimations, and only when the reader is still ok does applyAnimations
 * replace the actor's animations. The reader must take fields in the writer's order: the playing
 * flag and name first, then one fixed run of fields, then the tracks. Fields added in later
 * versions are read only when the version allows.
 */
#include "actor/AnimationRecord.h"

#include <cmath>
#include <utility>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "actor/RecordCoding.h"
#include "engine/ByteStream.h"
#include "engine/RandomGenerator.h"
#include "world/World.h"

using namespace actorrecord;

namespace {

// Playing flag, name, slot, loop, phase, speed, follow-up, two flags, length, track count.
constexpr uint32_t kMinAnimationBytes = 1 + 4 + 1 + 1 + 2 + 2 + 4 + 2 + 2 + 1;
// This minimum covers the oldest layout, which has no linear flag, power or frames per second, so
// it is a lower bound for every version.
constexpr uint32_t kMinTrackBytes = 1 + 2;
constexpr uint32_t kMinKeyframeBytes = 2 + 2 + 2 + 4 + 2 + 2 + 2 + 4 + 4 + 4 + 4;
constexpr float kReservedValue = -100000000.0f;

// An angle brought into 0..360 degrees (360 stays 360), as stored.
float storedAngle(float degrees) {
    // NaN and infinities are stored as 0. Otherwise -30 gives 330, and 7300 first drops to 100
    // through fmod. The result goes up to 360, which as hundredths is 36000 and fits the uint16 it
    // is written as.
    if (!std::isfinite(degrees)) return 0.0f;
    // Far-out values first lose whole turns at once, so the steps below stay few.
    if (std::fabs(degrees) > 3600.0f) degrees = std::fmod(degrees, 360.0f);
    while (degrees < 0.0f) degrees += 360.0f;
    while (degrees > 360.0f) degrees -= 360.0f;
    return degrees;
}

// Scaled by 100 into the int16 the reader multiplies back by 0.01. A phase of 1.25 is written as
// 125 and read as 1.25.
int16_t hundredths16(float value) {
    return static_cast<int16_t>(truncateToInt32(static_cast<double>(value * 100.0f)));
}

// Rows above INT32_MAX cannot be part ids, so they are treated as missing parts.
bool partExists(const Actor& actor, size_t row) {
    return row <= static_cast<size_t>(INT32_MAX) && actor.findBodyPart(static_cast<int32_t>(row)) != nullptr;
}

}  // namespace

// Each animation's position in actor.animations is written as its slot, so gaps left by deleted
// animations come back through addAnimation on reading. Only the first count entries of each list
// are written, where count is what storedCount returns for that list.
void SerializeAnimations(const Actor& actor, ByteStream& out) {
    actorprofile::Section section(kSectionSerializeAnimations);
    const int32_t limit = textLimit(kNameBuffer);
    out.writeUInt8(actor.animationsFlag);

    std::vector<size_t> stored;
    for (size_t i = 0; i < actor.animations.size(); ++i)
        if (!actor.animations[i].deleted) stored.push_back(i);
    const uint32_t count = storedCount(stored.size(), 255, "animations", actor.id);
    out.writeUInt8(static_cast<uint8_t>(count));
    for (uint32_t a = 0; a < count; ++a) {
        const size_t slot = stored[a];
        const Animation& animation = actor.animations[slot];
        out.writeUInt8(animation.playing);
        writeLimitedText(out, animation.name, limit, "animation name", actor.id);
        {
            ByteStream::WriteCursor w(out);
            w.writeUInt8(static_cast<uint8_t>(slot));
            w.writeUInt8(animation.loop);
            w.writeUInt8(animation.linear);
            w.writeInt16(hundredths16(animation.phase));
            w.writeInt16(hundredths16(animation.speed));
            w.writeInt32(animation.followUp);
            w.writeUInt8(animation.rewind);
            w.writeUInt8(animation.hold);
            w.writeDouble(animation.power);
            w.writeDouble(animation.framesPerSecond);
            w.writeUInt16(static_cast<uint16_t>(animation.length));
        }

        std::vector<size_t> rows;
        for (size_t row = 0; row < animation.tracks.size(); ++row)
            if (!animation.tracks[row].keyframes.empty() && partExists(actor, row)) rows.push_back(row);
        const uint32_t tracks = storedCount(rows.size(), 255, "animation tracks", actor.id);
        out.writeUInt8(static_cast<uint8_t>(tracks));
        for (uint32_t t = 0; t < tracks; ++t) {
            const std::vector<Keyframe>& keys = animation.tracks[rows[t]].keyframes;
            out.writeUInt8(static_cast<uint8_t>(rows[t]));
            const uint32_t keyCount = storedCount(keys.size(), 65535, "keyframes", actor.id);
            out.writeUInt16(static_cast<uint16_t>(keyCount));
            for (uint32_t k = 0; k < keyCount; ++k) {
                const Keyframe& key = keys[k];
                {
                    ByteStream::WriteCursor w(out);
                    // The order here must match RecordFieldRun in decodeAnimations. Angles are
                    // written as 0..360 hundredths, while x and y can be negative.
                    w.writeUInt16(static_cast<uint16_t>(key.frame));
                    w.writeInt16(hundredths16(key.x));
                    w.writeInt16(hundredths16(key.y));
                    w.writeFloat(key.z);
                    for (float angle : {key.angleX, key.angleY, key.angleZ})
                        w.writeUInt16(static_cast<uint16_t>(truncateToInt32(storedAngle(angle) * 100.0f)));
                    w.writeFloat(key.scaleX);
                    w.writeFloat(key.scaleY);
                    w.writeFloat(key.alpha);
                }
                writeLimitedText(out, key.texturePath, limit, "keyframe texture path", actor.id);
            }
        }
    }
}

// The block is reset first, so a failed decode never leaves entries from an earlier use. Each loop
// also stops once the reader is no longer ok.
void actorrecord::decodeAnimations(RecordFieldReader& in, int32_t version, StoredAnimations& block) {
    block = StoredAnimations();
    block.animationsFlag = in.u8();
    const uint8_t count = in.u8();
    // Every count is passed to in.fits with the smallest size an entry can take before anything is
    // reserved. Decoding stops when fits answers false.
    if (!in.fits(count, kMinAnimationBytes)) return;
    block.animations.reserve(count);
    for (uint32_t a = 0; a < count && in.ok(); ++a) {
        StoredAnimation animation;
        animation.playing = in.u8();
        animation.name = in.text(kNameBuffer);
        {
            RecordFieldRun run(in);
            animation.slot = run.i8();
            animation.loop = run.u8();
            // Records older than version 177 have no linear byte and get 1. Power (175) and frames
            // per second (178) likewise default to 1.
            animation.linear = version >= 177 ? run.u8() : 1;
            animation.phase = static_cast<float>(run.i16() * 0.01);
            animation.speed = static_cast<float>(run.i16() * 0.01);
            animation.followUp = run.i32();
            animation.rewind = run.u8();
            animation.hold = run.u8();
            animation.power = version >= 175 ? static_cast<float>(run.f64()) : 1.0f;
            animation.framesPerSecond = version >= 178 ? static_cast<float>(run.f64()) : 1.0f;
            animation.length = run.u16();
        }

        const uint8_t tracks = in.u8();
        if (!in.fits(tracks, kMinTrackBytes)) return;
        animation.tracks.reserve(tracks);
        for (uint32_t t = 0; t < tracks && in.ok(); ++t) {
            StoredTrack track;
            track.row = in.i8();
            const uint16_t keys = in.u16();
            if (!in.fits(keys, kMinKeyframeBytes)) return;
            track.keyframes.reserve(keys);
            for (uint32_t k = 0; k < keys && in.ok(); ++k) {
                Keyframe key;
                key.z = 0.0f;
                key.scaleX = key.scaleY = 0.0f;
                key.alpha = 1.0f;
                {
                    RecordFieldRun run(in);
                    key.frame = run.u16();
                    key.x = static_cast<float>(run.i16() * 0.01);
                    key.y = static_cast<float>(run.i16() * 0.01);
                    key.z = run.f32();
                    key.angleX = static_cast<float>(run.u16() * 0.01);
                    key.angleY = static_cast<float>(run.u16() * 0.01);
                    key.angleZ = static_cast<float>(run.u16() * 0.01);
                    while (key.angleZ > 180.0f) key.angleZ -= 360.0f;
                    while (key.angleZ < -180.0f) key.angleZ += 360.0f;
                    key.scaleX = run.f32();
                    key.scaleY = run.f32();
                    key.alpha = run.f32();
                }
                key.texturePath = in.text(kNameBuffer);
                track.keyframes.push_back(std::move(key));
            }
            animation.tracks.push_back(std::move(track));
        }
        block.animations.push_back(std::move(animation));
    }
}

// The actor's old animations and playing count are cleared before the decoded ones are added one
// by one through addAnimation.
void actorrecord::applyAnimations(Actor& actor, const StoredAnimations& block) {
    actor.poseChanged = 1;
    actor.animationsFlag = block.animationsFlag;
    actor.animations.clear();
    actor.playingAnimationCount = 0;
    const bool editor = actor.world && actor.world->editorFlag;
    for (const StoredAnimation& stored : block.animations) {
        const int32_t index = actor.addAnimation(stored.slot);
        Animation& animation = actor.animations[static_cast<size_t>(index)];
        animation.name = stored.name;
        animation.playing = stored.playing;
        animation.linear = stored.linear;
        animation.followUp = stored.followUp;
        animation.rewind = stored.rewind;
        animation.hold = stored.hold;
        animation.power = stored.power;
        animation.framesPerSecond = stored.framesPerSecond;
        animation.length = stored.length;
        for (const StoredTrack& track : stored.tracks) {
            // Each keyframe's texture is loaded once, so that the actor holds it.
            for (const Keyframe& key : track.keyframes) get_texture(&actor, key.texturePath);
            if (track.row < 0) continue;
            const size_t row = static_cast<size_t>(track.row);
            // The track vector grows to row + 1, so a track's index is its body-part id. Rows in
            // between get empty tracks.
            if (animation.tracks.size() <= row) animation.tracks.resize(row + 1);
            animation.tracks[row].keyframes = track.keyframes;
        }
        animation.phase = stored.phase;
        animation.speed = stored.speed;
        animation.loop = stored.loop;
        animation.reservedValue = kReservedValue;
        // The "default" animation is always looped. It is not playing in the editor and playing
        // elsewhere, and when it was stored with speed 0 it gets a speed from randomFloat(15, 25).
        if (animation.name == "default") {
            animation.playing = editor ? 0 : 1;
            animation.loop = 1;
            animation.reservedValue = kReservedValue;
            if (animation.speed == 0.0f) animation.speed = randomFloat(15.0f, 25.0f);
        }
    }
}

// Nothing in the actor changes until decoding has succeeded. On failure the stream goes back to
// where the block began.
bool unserializeAnimations(ByteStream& in, Actor& actor, int32_t version) {
    const int32_t start = in.readPosition();
    RecordFieldReader reader(in);
    StoredAnimations block;
    decodeAnimations(reader, version, block);
    if (!reader.ok()) {
        in.setReadPosition(start);
        return false;
    }
    applyAnimations(actor, block);
    return true;
}
