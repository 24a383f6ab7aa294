/*
 * Writes a body part and its whole subtree to a byte stream and reads it back in two stages.
 * decodeSubtree first fills a StoredBodyPart tree from a RecordFieldReader and supplies the values
 * that older record versions do not carry. Only when the reader is still ok does applyBodyPart add
 * the parts to the actor through actor_add_body_part, parent before children. Because the actor is
 * untouched until the whole subtree is decoded, a damaged record adds nothing and
 * unserializeBodyPart rewinds the read position. SerializeBodyPart writes every optional field, in
 * the order decodeSubtree reads them for version 188 and later.
 */
#include "actor/BodyPartTreeRecord.h"

#include <utility>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "actor/RecordCoding.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"

using namespace actorrecord;

namespace {

// Lower bound per outline vertex handed to fits() with the stored vertex count: three floats plus
// four bytes counted for the edge-texture text, so a count of 1000 needs at least 16000 bytes
// left.
constexpr uint32_t kMinOutlineVertexBytes = 4 + 4 + 4 + 4;

void decodeSubtree(RecordFieldReader& in, int32_t version, StoredBodyPart& part, int32_t depth) {
    // decodeBodyPart starts at depth 1, so up to 256 nested levels are read and the 257th fails
    // the reader; this bounds the recursion on a damaged record.
    if (depth > kMaxBodyPartDepth) {
        in.fail();
        return;
    }
    // Resets the target so nothing from an earlier use of the same object survives into this
    // record.
    part = StoredBodyPart();
    part.id = in.i32();
    // An id above 4095 fails the reader, but the fields are still read; the caller only looks at
    // ok() afterwards.
    if (part.id > kMaxBodyPartId) in.fail();
    part.parentId = in.i32();
    part.effect3d = in.u8();
    if (version >= 174) part.modelPath = in.text(kNameBuffer);
    part.texturePath = in.text(kNameBuffer);
    {
        RecordFieldRun run(in);
        part.textureOffsetX = run.f32();
        part.textureOffsetY = run.f32();
        part.textureScaleX = run.f32();
        // Before version 176 the Y scale is not stored and is twice the X scale: an X scale of 0.5
        // gives 1.0.
        part.textureScaleY = 2.0f * part.textureScaleX;
        if (version >= 176) part.textureScaleY = run.f32();
        part.terrainStyle = run.u8();
        part.twoSided = run.u8();
        // Before version 184 the byte is still read to keep the position, but its value is
        // dropped.
        if (version < 184) part.twoSided = 0;
        part.additive = run.u8();
        part.castShadow = run.u8();
        part.slotNumber = run.u16();
        part.zWrite = version >= 179 ? run.u8() : 1;
        part.renderOrderBias = version >= 183 ? run.f32() : 0.0f;
        // Before version 188 zBias takes the render-order bias, which is itself 0 before version
        // 183, so a version 182 record gets 0 for both.
        part.zBias = version >= 188 ? run.f32() : part.renderOrderBias;
        part.faceCamera = version >= 182 ? run.u8() : 0;
        part.smooth = version >= 180 ? run.u8() : 1;
        // Stored as a float and truncated back to an integer.
        part.extraValue = truncateToInt32(run.f32());
        part.x = run.f32();
        part.y = run.f32();
        part.angleX = run.f32();
        part.angleY = run.f32();
        part.angleZ = run.f32();
        part.offsetX = run.f32();
        part.offsetY = run.f32();
        part.height = run.f32();
        part.altitude = run.f32();
        part.size = run.f32();
        part.ownOutline = run.u8();
    }
    if (part.ownOutline) {
        const uint16_t count = in.u16();
        // A vertex count the remaining bytes cannot hold ends decoding here, before any vertex or
        // child is read.
        if (!in.fits(count, kMinOutlineVertexBytes)) return;
        part.outline.vertices.reserve(count);
        // Stops as soon as the reader fails, so a truncated stream does not keep appending
        // vertices.
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            const float vx = in.f32();
            const float vy = in.f32();
            const float vz = in.f32();
            part.outline.addVertex(vx, vy, vz);
            part.outline.vertices.back().edgeTexture = in.text(kNameBuffer);
        }
        // Records before version 185 with terrain style 0 hold their outline vertices in reverse
        // order.
        if (version < 185 && part.terrainStyle == 0) part.outline.reverse();
    }
    const uint8_t children = in.u8();
    if (!in.fits(children, kMinBodyPartBytes)) return;
    part.children.resize(children);
    // Each child is decoded one level deeper, which is what the depth guard above counts.
    for (uint32_t i = 0; i < children && in.ok(); ++i) decodeSubtree(in, version, part.children[i], depth + 1);
}

}  // namespace

void SerializeBodyPart(const Actor& actor, ByteStream& out, const BodyPart& part) {
    actorprofile::Section section(kSectionSerializeBodyPart);
    const int32_t limit = textLimit(kNameBuffer);
    out.writeInt32(part.id);
    out.writeInt32(part.parentId);
    out.writeUInt8(part.effect3d);
    writeLimitedText(out, part.modelPath, limit, "body-part model path", actor.id, true);
    writeLimitedText(out, part.texturePath, limit, "body-part texture path", actor.id, true);
    {
        ByteStream::WriteCursor w(out);
        w.writeFloat(part.textureOffsetX);
        w.writeFloat(part.textureOffsetY);
        w.writeFloat(part.textureScaleX);
        w.writeFloat(part.textureScaleY);
        w.writeUInt8(part.terrainStyle);
        w.writeUInt8(part.twoSided);
        w.writeUInt8(part.additive);
        w.writeUInt8(part.castShadow);
        w.writeUInt16(part.slotNumber);
        w.writeUInt8(part.zWrite);
        w.writeFloat(part.renderOrderBias);
        w.writeFloat(part.zBias);
        w.writeUInt8(part.faceCamera);
        w.writeUInt8(part.smooth);
        // extraValue goes out as a float because decodeSubtree reads it back with f32 and
        // truncates.
        w.writeFloat(static_cast<float>(part.extraValue));
        for (float value : {part.x, part.y, part.angleX, part.angleY, part.angleZ, part.offsetX, part.offsetY,
                            part.height, part.altitude, part.size})
            w.writeFloat(value);
        w.writeUInt8(part.ownOutline);
    }
    if (part.ownOutline) {
        // The count written is the one storedCount returns for the 65535 limit of the 16-bit
        // field, and the loop writes exactly that many vertices, so the reader stays in step.
        const uint32_t count = storedCount(part.outline.vertices.size(), 65535, "body-part outline", actor.id);
        out.writeUInt16(static_cast<uint16_t>(count));
        for (uint32_t i = 0; i < count; ++i) {
            const PolygonVertex& vertex = part.outline.vertices[i];
            {
                ByteStream::WriteCursor w(out);
                w.writeFloat(vertex.x);
                w.writeFloat(vertex.y);
                w.writeFloat(vertex.z);
            }
            writeLimitedText(out, vertex.edgeTexture, limit, "outline texture path", actor.id);
        }
    }
    // Same for the children, whose count field is 8 bits (limit 255).
    const uint32_t children = storedCount(part.children.size(), 255, "body-part children", actor.id);
    out.writeUInt8(static_cast<uint8_t>(children));
    for (uint32_t i = 0; i < children; ++i) SerializeBodyPart(actor, out, *part.children[i]);
}

void actorrecord::decodeBodyPart(RecordFieldReader& in, int32_t version, StoredBodyPart& part) {
    // Depth 1 is the top part of the record.
    decodeSubtree(in, version, part, 1);
}

BodyPart* actorrecord::applyBodyPart(Actor& actor, const StoredBodyPart& stored, int32_t version, bool newIds,
                                     int32_t forcedParent) {
    BodyPartRecord record;
    // BodyPartRecord takes only the fields actor_add_body_part needs; all other stored fields are
    // set on the created part afterwards.
    record.id = newIds ? actor.getFreeBodyPartId() : stored.id;
    record.parentId = forcedParent >= 0 ? forcedParent : stored.parentId;
    record.texturePath = stored.texturePath;
    record.extraValue = stored.extraValue;
    record.size = stored.size;
    record.x = stored.x;
    record.y = stored.y;
    record.angleZ = stored.angleZ;
    record.offsetX = stored.offsetX;
    record.offsetY = stored.offsetY;
    record.twoSided = stored.twoSided;
    // A part without its own outline takes the actor's graphicsOutline.
    record.usesOutline = stored.ownOutline ? 0 : 1;
    BodyPart* part = actor_add_body_part(&actor, record);
    // A null result is reported here as a missing parent. Returning before the loop below leaves
    // the whole subtree out.
    if (!part) {
        getGameLog().writeText("Body part " + std::to_string(record.id) + " of actor " + std::to_string(actor.id) +
                               " names the missing parent " + std::to_string(record.parentId) +
                               "; it is left out with its subtree\n");
        return nullptr;
    }

    // Outline, its cached radius and effect3d are taken from the record only for parts that carry
    // their own outline.
    if (stored.ownOutline) {
        part->outline = stored.outline;
        part->outlineRadius = stored.outline.cachedRadius;
        part->effect3d = stored.effect3d;
    }
    // Stored effect3d 1 on a part with no outline becomes an upright sheet: stored angleZ 30 gives
    // angleX 60, angleY 90, angleZ 90 and effect3d 0.
    if (stored.effect3d == 1 && part->outline.vertices.empty()) {
        // An upright sheet, as such parts were drawn before they had their own flag.
        part->effect3d = 0;
        part->angleZ = 90.0f;
        part->angleX = 90.0f - stored.angleZ;
        part->angleY = 90.0f;
    } else {
        part->angleX = stored.angleX;
        part->angleY = stored.angleY;
    }
    const bool flatSprite = part->outline.vertices.empty() && stored.modelPath.empty();
    // Before version 190 a flat sprite (no outline, no model) never writes depth: version 189
    // gives 0 whatever was stored, version 190 keeps the stored value.
    part->zWrite = version < 190 && flatSprite ? 0 : stored.zWrite;
    part->height = stored.height;
    part->altitude = stored.altitude;
    part->textureScaleX = stored.textureScaleX;
    part->textureScaleY = stored.textureScaleY;
    part->textureOffsetX = stored.textureOffsetX;
    part->textureOffsetY = stored.textureOffsetY;
    part->additive = stored.additive;
    part->slotNumber = stored.slotNumber;
    part->terrainStyle = stored.terrainStyle;
    part->castShadow = stored.castShadow;
    part->modelPath = stored.modelPath;
    part->renderOrderBias = stored.renderOrderBias;
    part->faceCamera = stored.faceCamera;
    part->smooth = stored.smooth;
    part->zBias = stored.zBias;

    // With newIds each child is placed under this part's new id; otherwise forcedParent is -1 and
    // each child keeps its stored parent. A child that fails is skipped, and this part is still
    // returned.
    const int32_t partId = part->id;
    for (const StoredBodyPart& child : stored.children)
        applyBodyPart(actor, child, version, newIds, newIds ? partId : -1);
    return part;
}

BodyPart* unserializeBodyPart(Actor& actor, ByteStream& in, int32_t version, bool newIds, int32_t forcedParent) {
    // The position is saved so a damaged record can be rewound; a missing parent also returns
    // null, but then the record stays consumed.
    const int32_t start = in.readPosition();
    RecordFieldReader reader(in);
    StoredBodyPart stored;
    decodeBodyPart(reader, version, stored);
    if (!reader.ok()) {
        in.setReadPosition(start);
        return nullptr;
    }
    return applyBodyPart(actor, stored, version, newIds, forcedParent);
}
