// The record's header and attachments: the marker and version, the id, the key, the flags,
// sound-scape, pulse, camera area, shake, label, holder and the held actors' attachments.
#include <string>

#include "actor/Actor.h"
#include "actor/ActorRecord.h"
#include "actor/RecordSections.h"
#include "engine/ByteStream.h"

namespace actorrecord {

namespace {

const int32_t kTextLimit = textLimit(kRecordTextBuffer);

}  // namespace

void writeRecordText(ByteStream& out, const std::string& text, const char* what, const Actor& actor) {
    writeLimitedText(out, text, kTextLimit, what, actor.id);
}

void encodeHeader(const Actor& actor, ByteStream& out) {
    // The numbers before the label and after it run through a cursor each.
    {
        ByteStream::WriteCursor w(out);
        w.writeUInt8(kActorRecordMarker);
        w.writeUInt16(kActorRecordVersion);
        w.writeInt32(actor.getId());
        // The key is stored as an unsigned 32-bit value, and applyHeader casts it back to int32.
        w.writeUInt32(static_cast<uint32_t>(actor.key));
        // This reserved byte is always written as 0, and decodeHeader skips it.
        w.writeUInt8(0);
        w.writeUInt8(actor.hidden);
        // The editor's mark is written but dropped on load: decodeHeader skips the byte and
        // applyHeader sets the field to 0.
        w.writeUInt8(actor.editorMark);
        w.writeUInt8(actor.draggable);
        w.writeUInt8(actor.started);
        w.writeUInt8(actor.graphicsEffect);
        w.writeUInt8(actor.fixedElevation);
        w.writeUInt8(actor.soundscapeId);
        w.writeFloat(actor.soundscapeStrength);
        w.writeFloat(actor.pulseDuration);
        w.writeFloat(actor.pulseFrequency);
        w.writeUInt8(actor.onMinimap);
        w.writeFloat(actor.cameraAreaInner);
        w.writeFloat(actor.cameraAreaOuter);
        w.writeFloat(actor.cameraAreaAngle);
        w.writeUInt8(actor.customTextures);
        // Shake is stored only while it is active, meaning time left is not negative and strength
        // is above 0. For example, strength 0.0 with 2 seconds left writes flag 0 and none of the
        // four floats. The reader reads the four floats only when the flag byte is 1.
        const bool shake = actor.shakeTimeLeft >= 0.0f && actor.shakeStrength > 0.0f;
        w.writeUInt8(shake ? 1 : 0);
        if (shake) {
            w.writeFloat(actor.shakeRadius);
            w.writeFloat(actor.shakeStrength);
            w.writeFloat(actor.shakeTimeLeft);
            w.writeFloat(actor.shakeDuration);
        }
    }
    // The label is written straight to out between the two cursor runs, under the shared text cap.
    writeRecordText(out, actor.labelText, "label", actor);
    // storedCount gives the number that goes into the 16-bit field. The loop writes exactly that
    // many entries, so the stored count and the entries stay in step.
    const uint32_t attachments = storedCount(actor.attachments.size(), 65535, "attachments", actor.id);
    ByteStream::WriteCursor w(out);
    w.writeUInt8(actor.labelOn);
    w.writeInt32(actor.holderId);
    w.writeUInt16(static_cast<uint16_t>(attachments));
    for (uint32_t i = 0; i < attachments; ++i) {
        const ActorAttachment& attachment = actor.attachments[i];
        w.writeInt32(attachment.actorId);
        w.writeFloat(attachment.angleOffset);
        w.writeFloat(attachment.offsetX);
        w.writeFloat(attachment.offsetY);
    }
}

void decodeHeader(RecordFieldReader& in, const RecordContext& c, HeaderValues& h) {
    // The record's version decides which fields exist. The marker and version that the encoder
    // writes first are not read here.
    const uint16_t v = c.version;
    {
        RecordFieldRun run(in);
        // Records from version 186 on hold a 32-bit id, and older ones a 16-bit id.
        h.storedId = v >= 186 ? run.i32() : run.i16();
        h.key = run.u32();
        run.u8();  // always 0
        h.hidden = run.u8();
        run.u8();  // the editor's mark: a loaded actor never carries it
        h.draggable = run.u8();
        h.started = run.u8();
        h.graphicsEffect = run.u8();
        h.fixedElevation = run.u8();
        h.soundscapeId = run.u8();
        h.soundscapeStrength = run.f32();
        h.pulseDuration = run.f32();
        h.pulseFrequency = run.f32();
        // onMinimap exists from version 171, the camera area from 173 and custom textures from
        // 181. For older records these fields of h are left untouched.
        if (v >= 171) h.onMinimap = run.u8();
        if (v >= 173) {
            h.cameraAreaInner = run.f32();
            h.cameraAreaOuter = run.f32();
            h.cameraAreaAngle = run.f32();
        }
        if (v >= 181) h.customTextures = run.u8();
        if (run.u8() == 1) {
            h.shakeRadius = run.f32();
            h.shakeStrength = run.f32();
            h.shakeTimeLeft = run.f32();
            h.shakeDuration = run.f32();
        }
    }
    // The label is read from in directly, outside the run, in the same place the encoder writes
    // it.
    h.labelText = in.text(kRecordTextBuffer);
    h.labelOn = in.u8();
    h.holderId = in.i32();

    const uint16_t attachments = in.u16();
    // From version 187 each attachment takes 16 bytes: a 32-bit actor id plus three floats. Before
    // that it takes 14, because the id is 16 bits. When fits rejects the count, no entry is read
    // and h.attachments stays empty.
    if (!in.fits(attachments, v >= 187 ? 16 : 14)) return;
    h.attachments.reserve(attachments);
    // Once a read has failed, no further attachment is started.
    for (uint32_t i = 0; i < attachments && in.ok(); ++i) {
        ActorAttachment attachment;
        attachment.actorId = v >= 187 ? in.i32() : in.u16();
        attachment.angleOffset = in.f32();
        attachment.offsetX = in.f32();
        attachment.offsetY = in.f32();
        h.attachments.push_back(attachment);
    }
}

void applyHeader(Actor& actor, const HeaderValues& h) {
    actor.storedId = h.storedId;
    // The playing-animation count is reset to 0 on every load.
    actor.playingAnimationCount = 0;
    actor.key = static_cast<int32_t>(h.key);
    actor.hidden = h.hidden;
    actor.editorMark = 0;  // a loaded actor never carries the editor's mark
    actor.draggable = h.draggable;
    actor.started = h.started;
    actor.graphicsEffect = h.graphicsEffect;
    actor.fixedElevation = h.fixedElevation;
    actor.soundscapeId = h.soundscapeId;
    actor.soundscapeStrength = h.soundscapeStrength;  // kept also for id 0, as the old reader does
    // setSoundscape receives the same id and strength after both fields have been assigned.
    actor.setSoundscape(h.soundscapeId, h.soundscapeStrength);
    actor.pulseDuration = h.pulseDuration;
    actor.pulseFrequency = h.pulseFrequency;
    actor.onMinimap = h.onMinimap;
    actor.cameraAreaInner = h.cameraAreaInner;
    actor.cameraAreaOuter = h.cameraAreaOuter;
    actor.cameraAreaAngle = h.cameraAreaAngle;
    actor.customTextures = h.customTextures;
    actor.shakeRadius = h.shakeRadius;
    actor.shakeStrength = h.shakeStrength;
    actor.shakeTimeLeft = h.shakeTimeLeft;
    actor.shakeDuration = h.shakeDuration;
    actor.labelText = h.labelText;
    actor.labelOn = h.labelOn;
    actor.holderId = h.holderId;
    actor.attachments = h.attachments;
}

}  // namespace actorrecord
