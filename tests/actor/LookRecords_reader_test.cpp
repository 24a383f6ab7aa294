// Body-part and animation records: subtrees (also with new ids), the version presets and
// conversions of older records, animations without deleted ones or tracks of missing parts,
// angles normalised on a copy, "default" started outside the editor, damaged input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActorFixture.h"
#include "actor/AnimationRecord.h"
#include "actor/BodyPartTreeRecord.h"
#include "engine/ByteStream.h"

namespace {

// Fixture for body-part and animation records. Every part field gets a value derived from the part
// id, so a field that is mixed up or lost on a round trip shows up.
class LookRecordFixture : public actortest::ActorFixture {
protected:
    // A part under `parentId` with distinct values in every stored field.
    BodyPart* addPart(Actor* actor, int32_t id, int32_t parentId, const std::string& texture) {
        // The record fields go through actor_add_body_part. The other fields are set on the
        // returned part; only odd ids get a model path.
        BodyPartRecord record;
        record.id = id;
        record.parentId = parentId;
        record.texturePath = texture;
        record.size = 1.5f + id;
        record.extraValue = 40 + id;
        record.x = 0.25f * id;
        record.y = -0.5f * id;
        record.angleZ = 10.0f + id;
        record.offsetX = 0.125f;
        record.offsetY = -0.375f;
        record.twoSided = 1;
        BodyPart* part = actor_add_body_part(actor, record);
        part->modelPath = id % 2 ? "models/barrel.obj" : "";
        part->effect3d = 4;
        part->textureOffsetX = 0.1f;
        part->textureOffsetY = 0.2f;
        part->textureScaleX = 1.25f;
        part->textureScaleY = 3.5f;
        part->terrainStyle = 0;
        part->castShadow = 1;
        part->additive = 1;
        part->slotNumber = static_cast<uint16_t>(300 + id);
        part->zWrite = 0;
        part->renderOrderBias = 0.75f;
        part->zBias = -0.25f;
        part->faceCamera = 1;
        part->smooth = 0;
        part->angleX = 15.0f;
        part->angleY = -20.0f;
        part->height = 2.5f;
        part->altitude = -1.5f;
        return part;
    }

    // Compares every stored field with exact equality, so each value has to survive serialization
    // bit for bit. It recurses into the children in order.
    void expectSamePart(const BodyPart& a, const BodyPart& b) {
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.parentId, b.parentId);
        EXPECT_EQ(a.texturePath, b.texturePath);
        EXPECT_EQ(a.modelPath, b.modelPath);
        EXPECT_EQ(a.effect3d, b.effect3d);
        EXPECT_EQ(a.textureOffsetX, b.textureOffsetX);
        EXPECT_EQ(a.textureOffsetY, b.textureOffsetY);
        EXPECT_EQ(a.textureScaleX, b.textureScaleX);
        EXPECT_EQ(a.textureScaleY, b.textureScaleY);
        EXPECT_EQ(a.terrainStyle, b.terrainStyle);
        EXPECT_EQ(a.twoSided, b.twoSided);
        EXPECT_EQ(a.additive, b.additive);
        EXPECT_EQ(a.castShadow, b.castShadow);
        EXPECT_EQ(a.slotNumber, b.slotNumber);
        EXPECT_EQ(a.zWrite, b.zWrite);
        EXPECT_EQ(a.renderOrderBias, b.renderOrderBias);
        EXPECT_EQ(a.zBias, b.zBias);
        EXPECT_EQ(a.faceCamera, b.faceCamera);
        EXPECT_EQ(a.smooth, b.smooth);
        EXPECT_EQ(a.extraValue, b.extraValue);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.angleX, b.angleX);
        EXPECT_EQ(a.angleY, b.angleY);
        EXPECT_EQ(a.angleZ, b.angleZ);
        EXPECT_EQ(a.offsetX, b.offsetX);
        EXPECT_EQ(a.offsetY, b.offsetY);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.altitude, b.altitude);
        EXPECT_EQ(a.size, b.size);
        EXPECT_EQ(a.ownOutline, b.ownOutline);
        ASSERT_EQ(a.outline.vertices.size(), b.outline.vertices.size());
        for (size_t i = 0; i < a.outline.vertices.size(); ++i) {
            EXPECT_EQ(a.outline.vertices[i].x, b.outline.vertices[i].x);
            EXPECT_EQ(a.outline.vertices[i].y, b.outline.vertices[i].y);
            EXPECT_EQ(a.outline.vertices[i].z, b.outline.vertices[i].z);
            EXPECT_EQ(a.outline.vertices[i].edgeTexture, b.outline.vertices[i].edgeTexture);
        }
        ASSERT_EQ(a.children.size(), b.children.size());
        for (size_t i = 0; i < a.children.size(); ++i) expectSamePart(*a.children[i], *b.children[i]);
    }

    // body (0) > head (1) > eye (2), body > arm (3) with its own outline
    Actor* makeFigure(int32_t id) {
        // The actor's root part exists before these are added, and part 0 becomes its only child.
        // Adding the 4 parts makes 5 entries in bodyPartList.
        Actor* actor = make(id, ActorObject);
        addPart(actor, 0, -1, "graphics/body.png");
        addPart(actor, 1, 0, "graphics/head.png");
        addPart(actor, 2, 1, "graphics/key.png");
        BodyPart* arm = addPart(actor, 3, 0, "graphics/sword.png");
        arm->effect3d = 2;
        arm->terrainStyle = 1;
        // Only the arm gets an outline: three vertices with different heights, and edge textures
        // on vertices 0 and 2 only.
        arm->outline.addVertex(0, 0, 0.5f);
        arm->outline.addVertex(1, 0, 0.25f);
        arm->outline.addVertex(1, 1, 0);
        arm->outline.vertices[0].edgeTexture = "graphics/terrain/mud.png";
        arm->outline.vertices[2].edgeTexture = "graphics/axe.png";
        return actor;
    }

    // The tests read the same stream they wrote, so the read position has to go back to the start
    // first.
    static ByteStream& rewound(ByteStream& stream) {
        stream.resetReadPosition();
        return stream;
    }
};

// Writes the subtree of part 0 (4 parts) and reads it into a fresh actor with version 195.
// bytesLeft of 0 shows the reader consumed exactly what the writer produced, and 1 + 4 gives 5
// list entries.
TEST_F(LookRecordFixture, SubtreeRoundTrip) {
    Actor* source = makeFigure(1);
    ASSERT_EQ(source->rootBodyPart->children.size(), 1u);
    ByteStream out;
    SerializeBodyPart(*source, out, *source->rootBodyPart->children[0]);
    Actor* target = make(2, ActorObject);
    BodyPart* read = unserializeBodyPart(*target, rewound(out), 195, false, -1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(out.bytesLeft(), 0);
    expectSamePart(*source->rootBodyPart->children[0], *read);
    EXPECT_EQ(target->bodyPartList.size(), 5u);
}

TEST_F(LookRecordFixture, DuplicateWithNewIdsUnderTheCopiedParents) {
    Actor* actor = makeFigure(1);
    ByteStream out;
    SerializeBodyPart(*actor, out, *actor->findBodyPart(0));
    // Reading into the same actor with new ids numbers the copies from 4 upward, depth first. Body
    // becomes 4 under parent 0, head 5 under 4, eye 6 under 5 and arm 7 under 4.
    BodyPart* copy = unserializeBodyPart(*actor, rewound(out), 100000, true, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, 4);
    EXPECT_EQ(copy->parentId, 0);
    ASSERT_EQ(copy->children.size(), 2u);
    EXPECT_EQ(copy->children[0]->id, 5);
    EXPECT_EQ(copy->children[0]->parentId, 4);
    EXPECT_EQ(copy->children[0]->children[0]->id, 6);
    EXPECT_EQ(copy->children[0]->children[0]->parentId, 5);
    EXPECT_EQ(copy->children[1]->id, 7);
    EXPECT_EQ(copy->children[1]->parentId, 4);
    EXPECT_EQ(copy->children[1]->slotNumber, 303);  // the stored slot, not the new id
}

// A body-part record in the layout of an older version, for the presets and conversions.
struct OldPart {
    uint8_t effect3d = 0;
    std::string texture = "graphics/body.png";
    float scaleX = 1.5f;
    uint8_t terrainStyle = 0;
    uint8_t twoSided = 1;
    float angleZ = 30.0f;
    uint8_t ownOutline = 0;
    std::vector<float> outline;  // x, y, z triples
};

// Writes one part in the older layout. The fields gated by version (174, 176, 179, 180, 182, 183,
// 188) appear only from that version on, so the reader has to skip exactly those. Each outline
// vertex is followed by an empty edge texture.
void writeOldPart(ByteStream& out, uint16_t v, const OldPart& p) {
    out.writeInt32(0);
    out.writeInt32(-1);
    out.writeUInt8(p.effect3d);
    if (v >= 174) out.writeString("");
    out.writeString(p.texture);
    out.writeFloat(0.5f);
    out.writeFloat(0.5f);
    out.writeFloat(p.scaleX);
    if (v >= 176) out.writeFloat(p.scaleX);
    out.writeUInt8(p.terrainStyle);
    out.writeUInt8(p.twoSided);
    out.writeUInt8(0);
    out.writeUInt8(0);
    out.writeUInt16(0);
    if (v >= 179) out.writeUInt8(1);
    if (v >= 183) out.writeFloat(0.5f);
    if (v >= 188) out.writeFloat(0.25f);
    if (v >= 182) out.writeUInt8(0);
    if (v >= 180) out.writeUInt8(1);
    // The reader must truncate 7.9 to the extraValue 7.
    out.writeFloat(7.9f);  // extra value, truncated
    // Going by the expectations, the third of these values is read as angleX (5) and the fifth as
    // angleZ.
    for (float value : {1.0f, 2.0f, 5.0f, 6.0f, p.angleZ, 0.0f, 0.0f, 3.0f, 0.0f, 1.0f}) out.writeFloat(value);
    out.writeUInt8(p.ownOutline);
    if (p.ownOutline) {
        out.writeUInt16(static_cast<uint16_t>(p.outline.size() / 3));
        for (size_t i = 0; i + 2 < p.outline.size(); i += 3) {
            out.writeFloat(p.outline[i]);
            out.writeFloat(p.outline[i + 1]);
            out.writeFloat(p.outline[i + 2]);
            out.writeString("");
        }
    }
    out.writeUInt8(0);
}

// Each version is read with its own layout; the presets and conversions hang on thresholds. Before
// 176 textureScaleY reads 3.0 instead of the stored 1.5. twoSided is kept only from 184. Before
// 183 the bias values are 0.0. From 183 to 187, zBias gets the render bias 0.5, and from 188 its
// own 0.25.
TEST_F(LookRecordFixture, VersionPresetsAndConversions) {
    struct Case {
        const char* label;
        uint16_t version;
        OldPart part;
    };
    OldPart sheet;
    sheet.effect3d = 1;
    OldPart outlined;
    outlined.ownOutline = 1;
    outlined.outline = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    OldPart terrainOutlined = outlined;
    terrainOutlined.terrainStyle = 1;
    const Case cases[] = {
        {"170", 170, OldPart{}},       {"183", 183, OldPart{}},  {"190", 190, OldPart{}},
        {"sheet", 195, sheet},         {"outline 184", 184, outlined}, {"outline 185", 185, outlined},
        {"terrain outline 184", 184, terrainOutlined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* actor = make(1, ActorObject);
        ByteStream out;
        writeOldPart(out, c.version, c.part);
        BodyPart* part = unserializeBodyPart(*actor, rewound(out), c.version, false, -1);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(out.bytesLeft(), 0);
        EXPECT_EQ(part->extraValue, 7);
        const uint16_t v = c.version;
        EXPECT_EQ(part->textureScaleY, v >= 176 ? 1.5f : 3.0f);
        EXPECT_EQ(part->twoSided, v >= 184 ? 1 : 0);
        EXPECT_EQ(part->renderOrderBias, v >= 183 ? 0.5f : 0.0f);
        EXPECT_EQ(part->zBias, v >= 188 ? 0.25f : (v >= 183 ? 0.5f : 0.0f));
        EXPECT_EQ(part->smooth, 1);
        const bool flat = part->outline.vertices.empty();
        // zWrite is 0 only for records before 190 with no outline vertices.
        EXPECT_EQ(part->zWrite, v < 190 && flat ? 0 : 1);
        // An old part with effect3d 1 is turned into effect3d 0, with fixed angles of 90, 60 and
        // 90 that replace the stored ones.
        if (c.part.effect3d == 1) {
            EXPECT_EQ(part->effect3d, 0);
            EXPECT_EQ(part->angleZ, 90.0f);
            EXPECT_EQ(part->angleX, 60.0f);
            EXPECT_EQ(part->angleY, 90.0f);
        } else {
            EXPECT_EQ(part->angleX, 5.0f);
            EXPECT_EQ(part->angleZ, 30.0f);
        }
        if (c.part.ownOutline) {
            ASSERT_EQ(part->outline.vertices.size(), 4u);
            // Before 185, an outline with terrain style 0 is read in reverse. The written (0,0),
            // (1,0), (1,1), (0,1) then becomes (0,1), (1,1), (1,0), (0,0), so vertex 1 has y = 1.
            const bool reversed = v < 185 && c.part.terrainStyle == 0;
            EXPECT_EQ(part->outline.vertices[1].y, reversed ? 1.0f : 0.0f);
        }
    }
}

// Every cut-short prefix of a valid record must return nullptr. It must add no part (the list
// stays at the root's 1 entry) and leave the read position at 0.
TEST_F(LookRecordFixture, SubtreeCutsAndTooDeepTreesAreDamaged) {
    Actor* source = makeFigure(1);
    ByteStream out;
    SerializeBodyPart(*source, out, *source->findBodyPart(0));
    Actor* target = make(2, ActorObject);
    for (int32_t length = 0; length < out.bytesUsed(); ++length) {
        ByteStream in;
        in.initFromData(out.data(), length);
        EXPECT_EQ(unserializeBodyPart(*target, in, 195, false, -1), nullptr) << length;
        EXPECT_EQ(target->bodyPartList.size(), 1u);
        EXPECT_EQ(in.readPosition(), 0);
    }

    // A chain of parts 300 deep: each record with one child.
    Actor* deep = make(3, ActorObject);
    BodyPart* parent = nullptr;
    // Each part's parent is the one before it, so the tree is 300 levels deep.
    for (int32_t i = 0; i < 300; ++i) {
        parent = addPart(deep, i, i - 1, "");
        if (!parent) break;
    }
    ByteStream chain;
    SerializeBodyPart(*deep, chain, *deep->findBodyPart(0));
    Actor* reader = make(4, ActorObject);
    // Reading the 300-deep chain fails the same way a damaged record does and adds nothing.
    EXPECT_EQ(unserializeBodyPart(*reader, rewound(chain), 195, false, -1), nullptr);
    EXPECT_EQ(reader->bodyPartList.size(), 1u);
}

// All three angles get the same value, which shows which axes the writer normalises.
Keyframe lookKey(int32_t frame, float angle) {
    Keyframe k;
    k.frame = frame;
    k.x = 1.234f;
    k.y = -0.5f;
    k.z = 0.75f;
    k.angleX = angle;
    k.angleY = angle;
    k.angleZ = angle;
    k.scaleX = 0.1f;
    k.scaleY = 0.2f;
    k.alpha = 0.5f;
    k.texturePath = "graphics/axe.png";
    return k;
}

// Slot 1 is deleted, and track 11 refers to a part the actor does not have. Neither is written,
// and serializing must leave the in-memory angles as they were.
TEST_F(LookRecordFixture, AnimationsRoundTrip) {
    Actor* actor = makeFigure(1);
    actor->animationsFlag = 1;
    const int32_t walk = actor->addAnimation(0);
    const int32_t gone = actor->addAnimation(1);
    const int32_t idle = actor->addAnimation(2);
    Animation& w = actor->animations[static_cast<size_t>(walk)];
    w.name = "walk";
    w.playing = 1;
    w.loop = 1;
    w.linear = 0;
    w.phase = 12.345f;
    w.speed = -3.5f;
    w.followUp = 2;
    w.rewind = 1;
    w.hold = 0;
    w.power = 0.75f;
    w.framesPerSecond = 24.0f;
    w.length = 300;
    w.tracks.resize(12);
    w.tracks[1].keyframes = {lookKey(0, -90.0f), lookKey(10, 400.0f)};
    w.tracks[11].keyframes = {lookKey(0, 0.0f)};  // no part 11: not stored
    actor->animations[static_cast<size_t>(gone)].deleted = 1;
    actor->animations[static_cast<size_t>(idle)].name = "idle";

    ByteStream out;
    SerializeAnimations(*actor, out);
    // Byte 1 is the animation count; it reads 2 rather than 3.
    EXPECT_EQ(out.data()[1], 2);  // the deleted one is not counted
    EXPECT_EQ(actor->animations[static_cast<size_t>(walk)].tracks[1].keyframes[0].angleX, -90.0f);  // unchanged

    Actor* target = makeFigure(2);
    // The readers put animations back at their stored slots, so slot 1 is a deleted placeholder
    // between walk and idle.
    ASSERT_TRUE(unserializeAnimations(rewound(out), *target, 195));
    EXPECT_EQ(out.bytesLeft(), 0);
    EXPECT_EQ(target->animationsFlag, 1);
    ASSERT_EQ(target->animations.size(), 3u);
    EXPECT_TRUE(target->animations[1].deleted);  // a free slot between the two
    const Animation& r = target->animations[0];
    EXPECT_EQ(r.name, "walk");
    EXPECT_EQ(r.playing, 1);
    EXPECT_EQ(r.loop, 1);
    EXPECT_EQ(r.linear, 0);
    // phase is stored in hundredths and truncated: 12.345 becomes 1234 × 0.01.
    EXPECT_EQ(r.phase, static_cast<float>(1234 * 0.01));
    EXPECT_EQ(r.speed, -3.5f);
    EXPECT_EQ(r.followUp, 2);
    EXPECT_EQ(r.rewind, 1);
    EXPECT_EQ(r.hold, 0);
    EXPECT_EQ(r.power, 0.75f);
    EXPECT_EQ(r.framesPerSecond, 24.0f);
    EXPECT_EQ(r.length, 300);
    EXPECT_EQ(r.reservedValue, -100000000.0f);
    ASSERT_GE(r.tracks.size(), 2u);
    EXPECT_LT(r.tracks.size(), 12u);
    ASSERT_EQ(r.tracks[1].keyframes.size(), 2u);
    const Keyframe& k = r.tracks[1].keyframes[0];
    EXPECT_EQ(k.frame, 0);
    EXPECT_EQ(k.x, static_cast<float>(123 * 0.01));
    EXPECT_EQ(k.y, -0.5f);
    EXPECT_EQ(k.z, 0.75f);
    // −90 is read back as 270 on X and Y, while Z keeps −90. 400 on X becomes 40.
    EXPECT_EQ(k.angleX, 270.0f);
    EXPECT_EQ(k.angleY, 270.0f);
    EXPECT_EQ(k.angleZ, -90.0f);
    EXPECT_EQ(k.scaleX, 0.1f);
    EXPECT_EQ(k.scaleY, 0.2f);
    EXPECT_EQ(k.alpha, 0.5f);
    EXPECT_EQ(k.texturePath, "graphics/axe.png");
    EXPECT_EQ(r.tracks[1].keyframes[1].angleX, 40.0f);
    EXPECT_EQ(target->animations[2].name, "idle");
}

// Pins the byte layout. keyAt adds up the sizes in the comment, 43 bytes, to reach the first
// keyframe, and 32 more bytes end the stream.
TEST_F(LookRecordFixture, PinnedKeyframeBytes) {
    Actor* actor = makeFigure(1);
    const int32_t index = actor->addAnimation(0);
    Animation& a = actor->animations[static_cast<size_t>(index)];
    a.name = "a";
    a.tracks.resize(1);
    Keyframe k;
    k.frame = 3;
    k.x = 12.345f;
    k.angleX = -90.0f;
    k.angleZ = 360.0f;
    a.tracks[0].keyframes = {k};
    ByteStream out;
    SerializeAnimations(*actor, out);
    // flag, count, playing, name, slot, loop, linear, phase, speed, follow-up, two flags,
    // power, fps, length, track count, row, keyframe count
    const int32_t keyAt = 1 + 1 + 1 + 5 + 1 + 1 + 1 + 2 + 2 + 4 + 2 + 8 + 8 + 2 + 1 + 1 + 2;
    ASSERT_EQ(out.bytesUsed(), keyAt + 32);
    // Little-endian: x = 12.345 × 100 truncated to 1234 (0x04D2), and angle x = −90 turned into
    // 270 × 100 = 27000.
    const std::vector<uint8_t> keyBytes(out.data() + keyAt, out.data() + keyAt + 14);
    const std::vector<uint8_t> expected = {3,    0,     // frame
                                           0xD2, 0x04,  // x 1234
                                           0,    0,     // y
                                           0,    0,    0, 0,  // z
                                           0x78, 0x69,        // angle x 27000
                                           0,    0};          // angle y 0
    EXPECT_EQ(keyBytes, expected);
    EXPECT_EQ(out.data()[keyAt + 14], 0xA0);  // angle z 36000: 360 stays 360
    EXPECT_EQ(out.data()[keyAt + 15], 0x8C);
}

// A "default" animation with speed 0 gets loop 1 and a speed between 15 and 25. It is started only
// when the editor flag is 0.
TEST_F(LookRecordFixture, DefaultAnimationStartsOutsideTheEditor) {
    for (uint8_t editor : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(editor));
        world_->editorFlag = editor;
        Actor* actor = make(1, ActorObject);
        const int32_t index = actor->addAnimation(0);
        actor->animations[static_cast<size_t>(index)].name = "default";
        actor->animations[static_cast<size_t>(index)].speed = 0.0f;
        ByteStream out;
        SerializeAnimations(*actor, out);
        ASSERT_TRUE(unserializeAnimations(rewound(out), *actor, 195));
        const Animation& a = actor->animations[0];
        EXPECT_EQ(a.playing, editor ? 0 : 1);
        EXPECT_EQ(a.loop, 1);
        EXPECT_GE(a.speed, 15.0f);
        EXPECT_LT(a.speed, 25.0f);
    }
    // Set back so later tests do not run in editor mode.
    world_->editorFlag = 0;
}

// A version-174 block, with no linear flag, power or fps, gets the presets linear 1, power 1 and
// fps 1. The phase of 50 hundredths reads as 0.5, and the slot of 200 lands at index 0 of the
// empty list.
TEST_F(LookRecordFixture, OlderAnimationBlocksGetTheirPresets) {
    Actor* actor = makeFigure(1);
    ByteStream out;
    out.writeUInt8(0);
    out.writeUInt8(1);
    out.writeUInt8(1);           // playing
    out.writeString("swing");
    out.writeUInt8(200);         // slot taken as negative: after the last one in use
    out.writeUInt8(0);           // loop; no linear flag before 177
    out.writeInt16(50);
    out.writeInt16(100);
    // Follow-up of -1, then the two flags. The second, 1, is the hold checked below.
    out.writeInt32(-1);
    out.writeUInt8(0);
    out.writeUInt8(1);
    out.writeUInt16(8);          // no power or fps before 175
    out.writeUInt8(2);           // tracks
    out.writeUInt8(0xFF);        // a negative row: read and dropped
    out.writeUInt16(0);
    out.writeUInt8(1);
    out.writeUInt16(0);
    ASSERT_TRUE(unserializeAnimations(rewound(out), *actor, 174));
    ASSERT_EQ(actor->animations.size(), 1u);
    const Animation& a = actor->animations[0];
    EXPECT_EQ(a.linear, 1);
    EXPECT_EQ(a.power, 1.0f);
    EXPECT_EQ(a.framesPerSecond, 1.0f);
    EXPECT_EQ(a.hold, 1);
    EXPECT_EQ(a.length, 8);
    EXPECT_EQ(a.phase, 0.5f);
}

// Every cut-short prefix of two animations must return false. The target's "kept" animation has to
// stay as the only entry, and the read position has to go back to 0.
TEST_F(LookRecordFixture, AnimationCutsChangeNothing) {
    Actor* actor = makeFigure(1);
    for (int32_t slot = 0; slot < 2; ++slot) {
        const int32_t index = actor->addAnimation(slot);
        actor->animations[static_cast<size_t>(index)].tracks.resize(2);
        actor->animations[static_cast<size_t>(index)].tracks[1].keyframes = {lookKey(0, 10.0f), lookKey(4, 20.0f)};
    }
    ByteStream out;
    SerializeAnimations(*actor, out);
    Actor* target = make(2, ActorObject);
    const int32_t kept = target->addAnimation(0);
    target->animations[static_cast<size_t>(kept)].name = "kept";
    for (int32_t length = 0; length < out.bytesUsed(); ++length) {
        ByteStream in;
        in.initFromData(out.data(), length);
        EXPECT_FALSE(unserializeAnimations(in, *target, 195)) << length;
        ASSERT_EQ(target->animations.size(), 1u);
        EXPECT_EQ(target->animations[0].name, "kept");
        EXPECT_EQ(in.readPosition(), 0);
    }
}

}  // namespace
