// The record's kind and the block of that kind: an item's type, count and owner; a
// terrain's root look and flags; a light's colour and area; an object's collisions and hit
// script. The bot's block has its own file (RecordBotBlock.cpp).
#include <algorithm>
#include <string>

#include "actor/Actor.h"
#include "actor/RecordSections.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"

namespace actorrecord {

namespace {

// The item block holds a 16-bit type, a 16-bit count, the amount and value as doubles, and the
// owner id.
void encodeItem(const Actor& actor, ByteStream& out) {
    out.writeInt16(static_cast<int16_t>(actor.itemTypeId));
    int32_t count = actor.itemCount;
    // The count must fit the unsigned 16-bit field. Outside 0..65535 it is clamped and logged; for
    // example, -3 is stored as 0 and 70000 as 65535. The loaded actor then gets the stored value.
    if (count < 0 || count > 65535) {
        count = std::clamp(count, 0, 65535);
        getGameLog().writeText("Record writer: item count " + std::to_string(actor.itemCount) + " of actor " +
                               std::to_string(actor.id) + " is stored as " + std::to_string(count) + "\n");
    }
    out.writeUInt16(static_cast<uint16_t>(count));
    out.writeDouble(actor.itemAmount);
    out.writeDouble(actor.itemValue);
    out.writeInt32(actor.ownerId);
}

void encodeTerrain(const Actor& actor, ByteStream& out) {
    // Without a root body part, a default BodyPart supplies the values, so the terrain block keeps
    // its length and layout.
    const BodyPart blank;
    const BodyPart& part = actor.rootBodyPart ? *actor.rootBodyPart : blank;
    // The order must match decodeTerrain. zBias and renderOrderBias are always written, but the
    // reader takes them only from version 189 on.
    for (float value : {part.textureScaleX, part.textureScaleY, part.textureOffsetX, part.textureOffsetY, part.zBias,
                        part.renderOrderBias, part.angleX, part.angleY})
        out.writeFloat(value);
    out.writeUInt8(part.effect3d);
    out.writeFloat(part.height);
    for (uint8_t flag : {actor.tallObject, actor.terrainPhysics, actor.roof, actor.bridge, actor.subdivision})
        out.writeUInt8(flag);
    out.writeFloat(actor.sunlightFiltering);
    writeRecordText(out, part.texturePath, "terrain texture path", actor);
}

void encodeLight(const Actor& actor, ByteStream& out) {
    // Each colour channel is written as one byte.
    out.writeUInt8(static_cast<uint8_t>(actor.lightRed));
    out.writeUInt8(static_cast<uint8_t>(actor.lightGreen));
    out.writeUInt8(static_cast<uint8_t>(actor.lightBlue));
    out.writeFloat(static_cast<float>(actor.lightArea));
    // Altitude is written next to the area; decodeLight reads it only from version 192 on.
    out.writeFloat(static_cast<float>(actor.altitude));
    out.writeUInt8(actor.lightNoShadows);
}

void encodeObject(const Actor& actor, ByteStream& out) {
    for (uint8_t flag : {actor.collideBots, actor.collideObjects, actor.collideTerrain, actor.collidePlayer})
        out.writeUInt8(flag);
    // The tall-object flag follows the four collision flags and comes before the hit script text.
    out.writeUInt8(actor.tallObject);
    writeRecordText(out, actor.hitScript, "hit script", actor);
}

void decodeItem(RecordFieldReader& in, ItemValues& item) {
    item.itemTypeId = in.i16();
    // The count is read unsigned, so it falls in the same 0..65535 range as the clamped value that
    // was written.
    item.itemCount = in.u16();
    item.itemAmount = in.f64();
    item.itemValue = in.f64();
    item.ownerId = in.i32();
}

void decodeTerrain(RecordFieldReader& in, uint16_t v, TerrainValues& t) {
    t.textureScaleX = in.f32();
    // Records before version 176 have no stored Y scale, so it is taken as twice the X scale; for
    // example, X 0.5 gives Y 1.0.
    t.textureScaleY = 2.0f * t.textureScaleX;
    if (v >= 176) t.textureScaleY = in.f32();
    t.textureOffsetX = in.f32();
    t.textureOffsetY = in.f32();
    // zBias and renderOrderBias exist from version 189. For older records they stay unset, and
    // applyTerrain then leaves the root's values alone.
    if (v >= 189) {
        t.zBias = in.f32();
        t.renderOrderBias = in.f32();
    }
    t.angleX = in.f32();
    t.angleY = in.f32();
    t.effect3d = in.u8();
    t.height = in.f32();
    t.tallObject = in.u8();
    t.terrainPhysics = in.u8();
    t.roof = in.u8();
    t.bridge = in.u8();
    t.subdivision = in.u8();
    t.sunlightFiltering = in.f32();
    t.texturePath = in.text(kRecordTextBuffer);
}

void decodeLight(RecordFieldReader& in, uint16_t v, LightValues& l) {
    l.red = in.u8();
    l.green = in.u8();
    l.blue = in.u8();
    l.area = in.f32();
    // The stored altitude exists only from version 192.
    if (v >= 192) l.storedAltitude = in.f32();
    l.noShadows = in.u8();
}

void decodeObject(RecordFieldReader& in, ObjectValues& o) {
    o.collideBots = in.u8();
    o.collideObjects = in.u8();
    o.collideTerrain = in.u8();
    o.collidePlayer = in.u8();
    o.tallObject = in.u8();
    o.hitScript = in.text(kRecordTextBuffer);
}

void applyItem(Actor& actor, const ItemValues& item) {
    actor.itemTypeId = item.itemTypeId;
    actor.itemCount = item.itemCount;
    actor.itemAmount = item.itemAmount;
    actor.itemValue = item.itemValue;
    actor.ownerId = item.ownerId;
}

void applyTerrain(Actor& actor, const TerrainValues& t) {
    // Look values go onto the root body part only if one exists. The flags and sunlight filtering
    // below are set either way.
    if (BodyPart* root = actor.rootBodyPart) {
        root->textureScaleX = t.textureScaleX;
        root->textureScaleY = t.textureScaleY;
        root->textureOffsetX = t.textureOffsetX;
        root->textureOffsetY = t.textureOffsetY;
        if (t.zBias) root->zBias = *t.zBias;
        if (t.renderOrderBias) root->renderOrderBias = *t.renderOrderBias;
        root->angleX = t.angleX;
        root->angleY = t.angleY;
        root->effect3d = t.effect3d;
        root->height = t.height;
        root->texturePath = t.texturePath;
    }
    actor.tallObject = t.tallObject;
    actor.terrainPhysics = t.terrainPhysics;
    actor.roof = t.roof;
    actor.bridge = t.bridge;
    actor.subdivision = t.subdivision;
    actor.sunlightFiltering = t.sunlightFiltering;
}

void applyLight(Actor& actor, uint16_t v, const LightValues& l) {
    actor.lightRed = l.red;
    actor.lightGreen = l.green;
    actor.lightBlue = l.blue;
    actor.lightArea = l.area;
    // Records before version 195 take the altitude as half the light area; for example, area 300
    // gives 150. Newer records use the stored altitude.
    actor.altitude = v < 195 ? l.area / 2.0 : l.storedAltitude;
    actor.lightNoShadows = l.noShadows;
    // Records before version 171 have no minimap byte in the header, so a light from such a record
    // gets 0.
    if (v < 171) actor.onMinimap = 0;
}

void applyObject(Actor& actor, const ObjectValues& o) {
    actor.collideBots = o.collideBots;
    actor.collideObjects = o.collideObjects;
    actor.collideTerrain = o.collideTerrain;
    actor.collidePlayer = o.collidePlayer;
    actor.tallObject = o.tallObject;
    actor.hitScript = o.hitScript;
}

}  // namespace

void encodeKindBlocks(const Actor& actor, ByteStream& out) {
    // Two flags come first, then the type byte, then the block for that type. A type without a
    // block writes nothing more.
    out.writeUInt8(actor.makePropOnHit);
    out.writeUInt8(actor.encounterSpawn);
    out.writeUInt8(static_cast<uint8_t>(actor.type));
    switch (actor.type) {
    case ActorItem: encodeItem(actor, out); break;
    case ActorBot: encodeBotBlock(actor, out); break;
    case ActorTerrain: encodeTerrain(actor, out); break;
    case ActorLight: encodeLight(actor, out); break;
    case ActorObject: encodeObject(actor, out); break;
    default: break;
    }
}

void decodeKindBlocks(RecordFieldReader& in, RecordContext& c, KindValues& k) {
    k.makePropOnHit = in.u8();
    k.encounterSpawn = in.u8();
    // The type is read as a signed byte. After a failed read, validation is skipped and nothing
    // more is read.
    k.type = in.i8();
    if (!in.ok()) return;
    // A type outside the range ActorObject to ActorLight marks the reader as failed, so no block
    // is read for an unknown kind.
    if (k.type < ActorObject || k.type > ActorLight) {
        in.fail();
        return;
    }
    // The type is placed in the context because decodeLooks and decodeState branch on c.type.
    c.type = k.type;
    switch (k.type) {
    case ActorItem: decodeItem(in, k.item); break;
    case ActorBot: decodeBotBlock(in, c, k.bot); break;
    case ActorTerrain: decodeTerrain(in, c.version, k.terrain); break;
    case ActorLight: decodeLight(in, c.version, k.light); break;
    // Any valid type without its own case, ActorObject included, reads an object block.
    default: decodeObject(in, k.object); break;
    }
}

void applyKindBlocks(Actor& actor, const RecordContext& c, const KindValues& k) {
    actor.makePropOnHit = k.makePropOnHit;
    actor.encounterSpawn = k.encounterSpawn;
    // The type is set before that kind's values are applied.
    actor.setType(k.type);
    switch (k.type) {
    case ActorItem: applyItem(actor, k.item); break;
    case ActorBot: applyBotBlock(actor, k.bot); break;
    case ActorTerrain: applyTerrain(actor, k.terrain); break;
    case ActorLight: applyLight(actor, c.version, k.light); break;
    default: applyObject(actor, k.object); break;
    }
}

}  // namespace actorrecord
