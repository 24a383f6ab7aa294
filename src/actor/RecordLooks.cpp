// The record's looks: texture replacements, the body-part tree below the root (none for a
// terrain; a bot's parts come from its race), the animations and fade (not for bots), then
// the carried lights and the colour tint.
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/RecordSections.h"
#include "engine/ByteStream.h"

namespace actorrecord {

namespace {

// The smallest light is 15 bytes: three 16-bit colours, a double radius and the shadow byte. The
// fields added in version 191 are not counted.
constexpr uint32_t kMinLightBytes = 2 + 2 + 2 + 8 + 1;

void decodeLights(RecordFieldReader& in, uint16_t v, std::vector<DynamicLight>& lights) {
    const uint8_t count = in.u8();
    if (!in.fits(count, kMinLightBytes)) return;
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        DynamicLight light;
        light.red = in.i16();
        light.green = in.i16();
        light.blue = in.i16();
        // Radius and target radius both start from the one stored value, which the encoder takes
        // from the target radius.
        light.targetRadius = light.radius = static_cast<float>(in.f64());
        light.shadowFlag = in.u8();
        light.bodyPartId = -1;
        // From version 191 a light also carries its body part id and three offsets. Older lights
        // get body part -1.
        if (v >= 191) {
            light.bodyPartId = in.i32();
            light.offsetX = in.f32();
            light.offsetY = in.f32();
            light.heightOffset = in.f32();
        }
        lights.push_back(light);
    }
}

}  // namespace

void encodeBodyLooks(const Actor& actor, ByteStream& out) {
    // writeCount8 writes the count byte and returns how many entries follow. Each entry is a
    // from/to pair of texts.
    const uint32_t replacements = writeCount8(out, actor.textureReplacements, "texture replacements", actor.id);
    for (uint32_t i = 0; i < replacements; ++i) {
        writeRecordText(out, actor.textureReplacements[i].first, "texture replacement", actor);
        writeRecordText(out, actor.textureReplacements[i].second, "texture replacement", actor);
    }
    // A bot's looks stop after the replacements, with no parts, animations or fade. decodeLooks
    // likewise skips those for bots.
    if (actor.type == ActorBot) return;
    if (actor.type == ActorTerrain) {
        // Terrain writes zero child parts, because its root look lives in the kind block.
        out.writeUInt8(0);
    } else {
        // The vector is static so that the reference held in parts stays valid when there is no
        // root.
        static const std::vector<BodyPart*> kNoParts;
        const std::vector<BodyPart*>& parts = actor.rootBodyPart ? actor.rootBodyPart->children : kNoParts;
        const uint32_t count = writeCount8(out, parts, "body parts", actor.id);
        // Only the root's children are stored, each through SerializeBodyPart.
        for (uint32_t i = 0; i < count; ++i) SerializeBodyPart(actor, out, *parts[i]);
    }
    SerializeAnimations(actor, out);
    out.writeFloat(actor.fadeFactor);
    out.writeFloat(actor.fadeTarget);
    out.writeFloat(actor.fadeTimeLeft);
    out.writeFloat(actor.alpha);
}

void encodeLightsAndTint(const Actor& actor, ByteStream& out) {
    // Lights and tint are written for every type, bots included, and decodeLooks reads them for
    // every type.
    const uint32_t lights = writeCount8(out, actor.attachedLights, "lights", actor.id);
    for (uint32_t i = 0; i < lights; ++i) {
        const DynamicLight& light = actor.attachedLights[i];
        out.writeInt16(static_cast<int16_t>(light.red));
        out.writeInt16(static_cast<int16_t>(light.green));
        out.writeInt16(static_cast<int16_t>(light.blue));
        // Only the target radius is stored.
        out.writeDouble(light.targetRadius);
        out.writeUInt8(light.shadowFlag);
        out.writeInt32(light.bodyPartId);
        out.writeFloat(light.offsetX);
        out.writeFloat(light.offsetY);
        out.writeFloat(light.heightOffset);
    }
    out.writeDouble(actor.tintTime);
    out.writeInt32(actor.tintRed);
    out.writeInt32(actor.tintGreen);
    out.writeInt32(actor.tintBlue);
}

void decodeLooks(RecordFieldReader& in, const RecordContext& c, LookValues& l) {
    const uint8_t replacements = in.u8();
    // When fits rejects a count, the rest of the looks section is not read, including the lights
    // and tint.
    if (!in.fits(replacements, 8)) return;
    for (uint32_t i = 0; i < replacements && in.ok(); ++i) {
        std::string from = in.text(kRecordTextBuffer);
        std::string to = in.text(kRecordTextBuffer);
        l.textureReplacements.emplace_back(std::move(from), std::move(to));
    }
    if (c.type != ActorBot) {
        const uint8_t parts = in.u8();
        if (!in.fits(parts, kMinBodyPartBytes)) return;
        // The parts are sized first and then filled in place by decodeBodyPart.
        l.bodyParts.resize(parts);
        for (uint32_t i = 0; i < parts && in.ok(); ++i) decodeBodyPart(in, c.version, l.bodyParts[i]);
        decodeAnimations(in, c.version, l.animations);
        l.fadeFactor = in.f32();
        l.fadeTarget = in.f32();
        l.fadeTimeLeft = in.f32();
        l.alpha = in.f32();
    }
    decodeLights(in, c.version, l.lights);
    l.tintTime = static_cast<float>(in.f64());
    l.tintRed = in.i32();
    l.tintGreen = in.i32();
    l.tintBlue = in.i32();
}

void applyLooks(Actor& actor, const RecordContext& c, const LookValues& l) {
    actor.textureReplacements = l.textureReplacements;
    if (c.type != ActorBot) {
        // Bots keep their current parts. Every other kind has its parts removed and rebuilt from
        // the record.
        actor.removeAllBodyParts();
        const uint8_t nodesWere = actor.nodesEnabled;
        // nodesEnabled is cleared while parts and animations are rebuilt and restored afterwards,
        // so the actor's own setting survives the load.
        actor.nodesEnabled = 0;
        for (const StoredBodyPart& part : l.bodyParts) applyBodyPart(actor, part, c.version, false, -1);
        applyAnimations(actor, l.animations);
        actor.nodesEnabled = nodesWere;
        actor.fadeFactor = l.fadeFactor;
        actor.fadeTarget = l.fadeTarget;
        actor.fadeTimeLeft = l.fadeTimeLeft;
        actor.alpha = l.alpha;
    }
    actor.attachedLights = l.lights;
    actor.tintTime = l.tintTime;
    actor.tintRed = l.tintRed;
    actor.tintGreen = l.tintGreen;
    actor.tintBlue = l.tintBlue;
}

}  // namespace actorrecord
