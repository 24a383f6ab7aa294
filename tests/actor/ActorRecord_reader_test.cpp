// The actor record: the writer's order per kind (against a writer made from the record
// table), round trips of every stored field per kind, version gates from 167 to 194, reading
// side effects, newer, old and damaged records, and the writer's limits.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "ActorRecordTestWriter.h"
#include "actor/ActorRecord.h"
#include "actor/Weapons.h"
#include "combat/Brain.h"
#include "engine/ByteStream.h"

namespace {

// Copies exactly the first bytesUsed() bytes of the stream into a vector, so records compare by
// what was written and by nothing in the buffer past it.
std::vector<uint8_t> bytesOf(const ByteStream& stream) {
    return std::vector<uint8_t>(stream.data(), stream.data() + stream.bytesUsed());
}

// Builds a script component with a half-second wait, the single flag set, singleId 31 and one
// parameter in slot 1. Map scripts and waiting scripts both use it, so both kinds of nested
// component go through the record.
ScriptComponent action(int32_t definitionId, const std::string& parameter) {
    ScriptComponent c;
    c.definitionId = definitionId;
    c.waitSeconds = 0.5;
    c.single = 1;
    c.singleId = 31;
    c.parameters.push_back({1, parameter});
    return c;
}

// Only the frame and the X and Z angles vary between keyframes; every other field has a fixed
// non-default value, so a round trip checks each one. The spot check expects an angleZ written as
// 270 to read back as -90.
Keyframe key(int32_t frame, float angle) {
    Keyframe k;
    k.frame = frame;
    k.x = 1.25f;
    k.y = -0.5f;
    k.z = 0.75f;
    k.angleX = angle;
    k.angleY = 10.0f;
    k.angleZ = angle;
    k.scaleX = 0.25f;
    k.scaleY = -0.125f;
    k.alpha = 0.5f;
    k.texturePath = "graphics/axe.png";
    return k;
}

// Builds one fully populated actor per kind and moves records between byte vectors and actors;
// make(), world_ and logText() come from ActorFixture.
class ActorRecordFixture : public actortest::ActorFixture {
protected:
    // Values that differ from a new actor's in every field that every kind stores.
    void fillCommon(Actor* a) {
        a->key = 0x7A5B3C1D;
        a->hidden = 1;
        a->editorMark = 0;
        a->draggable = 0;
        a->started = 1;
        a->graphicsEffect = 2;
        a->fixedElevation = 1;
        a->soundscapeId = 3;
        a->soundscapeStrength = 0.25f;
        a->pulseDuration = 1.5f;
        a->pulseFrequency = 2.5f;
        // Zero here, while versions before 171 give 1 to every kind but lights, so the version
        // test can tell a stored value from a preset.
        a->onMinimap = 0;
        a->cameraAreaInner = 4.0f;
        // Versions before 173 carry no camera area and read back 0.0 here.
        a->cameraAreaOuter = 8.0f;
        a->cameraAreaAngle = 0.5f;
        // Versions before 181 read back 0 here.
        a->customTextures = 1;
        a->shakeRadius = 6.0f;
        a->shakeStrength = 0.75f;
        a->shakeTimeLeft = 1.25f;
        a->shakeDuration = 2.0f;
        a->labelText = "Old mill";
        a->labelOn = 1;
        a->holderId = 17;
        // The actor id 70000 is above 65535. Versions before 187 read it back as 70000 - 65536 =
        // 4464, so the older layout keeps only the low 16 bits.
        a->attachments = {ActorAttachment{70000, 1.0f, -2.0f, 0.5f}};
        InventorySlot slot;
        slot.itemTypeId = 12;
        slot.count = 3;
        slot.amount = 0.5f;
        slot.value = 7.25;
        slot.noDrop = 1;
        slot.linkedSlot = 4;
        // An empty default slot comes first, so the filled slot sits at index 1; after reading,
        // the spot check expects its slotIndex to be 1, which is its position in the list.
        a->inventory = {InventorySlot{}, slot};
        a->inventory[0].count = 0;
        a->makePropOnHit = 1;
        a->encounterSpawn = 1;
        // Three entries here; the over-long test adds 260 more for a total of 263.
        a->linkedIds = {5, 6, 700};
        a->visible = 0;
        a->lifetime = 12.5f;
        a->objectFile = "objects/mill.ob2";
        a->name = "Mill";
        a->storedPairFirst = 1.25;
        a->storedPairSecond = -0.5;
        a->variables[VarHealth] = 80.0f;
        a->variables[9] = -3.5f;
        // A named variable in the map, next to the two fixed slots set just above.
        a->variableMap[getVariableIdentifier("questStage")] = 4.0f;
        a->projectileRange = 30.0f;
        // 31 is also the singleId that action() gives its components.
        a->executedSingleActions = {31, 32};
        // The loop sound that reading is expected to start again on the read actor, under the read
        // actor's id.
        a->startLoopSound("mill_wheel");
        a->tags = {"mill", "wooden"};
        MapScript script;
        script.id = 991;
        script.name = "grind";
        script.minInterval = 1.0f;
        script.maxInterval = 3.0f;
        script.activationType = 1;
        script.timesRun = 4;
        script.timer = 0.75;
        script.actions.push_back(action(9, "flour"));
        a->mapScripts = {script};
        WaitingScript waiting;
        waiting.callerId = 2;
        // Points at the actor itself. The spot check shows it stored as -2 and read back as the
        // reading actor's id, not the writer's.
        waiting.targetId = a->id;
        waiting.elapsed = 0.5;
        waiting.components.push_back(action(4, "later"));
        a->waitingScripts = {waiting};
        a->shapeKind = ShapeCircle;
        a->shapeWidth = 1.5f;
        a->shapeHeight = 2.5f;
        a->bullet = 1;
        a->hasMass = 1;
        a->faceFlightDirection = 1;
        a->projectileAffectedByGravity = 0;
        a->firedProjectile = 1;
        a->deflectable = 1;
        a->movementAxisOn = 1;
        a->movementAxisAngle = 0.75f;
        a->rayIgnoredActors = {3, 65535};
        a->timedForces = {TimedForce{1.0f, -2.0f, 0.5f, 1.0f, 1}};
        a->textureReplacements = {{"wood", "stone"}};
        a->fadeFactor = 0.5f;
        a->fadeTarget = 0.25f;
        a->fadeTimeLeft = 1.5f;
        a->alpha = 0.75f;
        DynamicLight light;
        light.red = 200;
        light.green = -3;
        light.blue = 40;
        // bodyPartId 0 and heightOffset 1.0 differ from the -1 and 0.0 that versions before 191
        // give, which lets the version test see where they come from.
        light.targetRadius = light.radius = 6.5f;
        light.shadowFlag = 1;
        light.bodyPartId = 0;
        light.offsetX = 0.5f;
        light.offsetY = -0.5f;
        light.heightOffset = 1.0f;
        a->attachedLights = {light};
        a->tintTime = 2.5f;
        a->tintRed = 10;
        a->tintGreen = -20;
        a->tintBlue = 30;
        a->x = 12.5f;
        a->y = -40.25f;
        a->angle = 1.5f;
        a->groundElevation = -0.5f;
        a->canRotate = 0;
        // The revolute joint sets every numeric field, so a round trip covers each one. The
        // distance and weld joints set only a partner and, for distance, a frequency, which covers
        // the shorter joint kinds.
        ActorJoint* revolute = new ActorJoint();
        revolute->kind = JointRevolute;
        revolute->partnerId = 9;
        revolute->anchorAX = 1.0f;
        revolute->anchorAY = 2.0f;
        revolute->anchorBX = 3.0f;
        revolute->anchorBY = 4.0f;
        revolute->lengthOrAngle = 5.0f;
        revolute->lowerAngle = 6.0f;
        revolute->upperAngle = 7.0f;
        revolute->frequency = 8.0f;
        revolute->motorSpeed = 9.0f;
        revolute->springAngle = 10.0f;
        revolute->builtByPartner = 1;
        ActorJoint* distance = new ActorJoint();
        distance->kind = JointDistance;
        distance->partnerId = 11;
        distance->frequency = 2.5f;
        ActorJoint* weld = new ActorJoint();
        weld->kind = JointWeld;
        weld->partnerId = 12;
        // Three joints of three kinds; the spot check reads back joint 0's springAngle and joint
        // 1's frequency.
        a->joints = {revolute, distance, weld};
        a->density = 2.5f;
        a->damping = 0.5f;
        a->bounciness = 0.25;
    }

    // Adds a root body part 0 and a child 1 under it, a model path and a shadow flag on the root,
    // a three-vertex outline on the child, and an animation. Only the second of its two tracks
    // holds keyframes, so an empty track comes before a filled one.
    void addLooks(Actor* a) {
        BodyPartRecord record;
        record.id = 0;
        record.parentId = -1;
        record.texturePath = "graphics/body.png";
        record.size = 2.0f;
        record.x = 0.5f;
        BodyPart* body = actor_add_body_part(a, record);
        // Versions before 174 read this path back as empty.
        body->modelPath = "models/wheel.obj";
        body->castShadow = 1;
        record.id = 1;
        record.parentId = 0;
        record.texturePath = "graphics/head.png";
        BodyPart* head = actor_add_body_part(a, record);
        head->angleX = 30.0f;
        head->outline.addVertex(0, 0, 0);
        head->outline.addVertex(1, 0, 0);
        head->outline.addVertex(1, 1, 0);
        a->animationsFlag = 1;
        // Later checks reach this animation as animations[1].
        const int32_t index = a->addAnimation(1);
        Animation& turn = a->animations[static_cast<size_t>(index)];
        turn.name = "turn";
        turn.playing = 1;
        turn.phase = 2.5f;
        turn.speed = 1.25f;
        // Versions before 175 read this power back as 1.0.
        turn.power = 0.5f;
        turn.length = 40;
        turn.tracks.resize(2);
        turn.tracks[1].keyframes = {key(0, 45.0f), key(20, 270.0f)};
    }

    // Every collide flag is switched off, so each one differs from a new object's value.
    Actor* makeObject(int32_t id) {
        Actor* a = make(id, ActorObject);
        fillCommon(a);
        a->collideBots = 0;
        a->collideObjects = 0;
        a->collideTerrain = 0;
        a->collidePlayer = 0;
        a->tallObject = 1;
        a->hitScript = "shake(this)";
        a->altitude = 1.5;
        addLooks(a);
        return a;
    }

    Actor* makeItem(int32_t id) {
        Actor* a = make(id, ActorItem);
        fillCommon(a);
        a->itemTypeId = 321;
        // 40000 is below the 65535 cap that the item count test shows the writer uses.
        a->itemCount = 40000;
        a->itemAmount = 0.25;
        a->itemValue = 12.75;
        a->ownerId = 8;
        a->altitude = -2.0;
        addLooks(a);
        return a;
    }

    // Sets the root body part's texture layout, biases and angles that a terrain stores. It also
    // gives the terrain a chain outline with two edge textures and one animation slot.
    Actor* makeTerrain(int32_t id) {
        Actor* a = make(id, ActorTerrain);
        fillCommon(a);
        BodyPart* root = a->rootBodyPart;
        root->textureScaleX = 1.5f;
        // Versions before 176 read this back as 3.0.
        root->textureScaleY = 4.5f;
        root->textureOffsetX = 0.25f;
        root->textureOffsetY = 0.75f;
        // Both biases are stored only from version 189; older versions leave the target's values
        // as they were.
        root->zBias = 0.125f;
        root->renderOrderBias = -0.5f;
        root->angleX = 12.0f;
        root->angleY = -6.0f;
        root->effect3d = 1;
        root->height = 4.5f;
        // Differs from the edge textures on purpose: after reading, body part 0 is expected to
        // carry "graphics/terrain/mud.png", rebuilt from the outline's edges and not taken from
        // this path.
        root->texturePath = "mud.png";
        a->tallObject = 0;
        a->terrainPhysics = 0;
        a->roof = 1;
        a->bridge = 1;
        a->subdivision = 1;
        a->sunlightFiltering = 0.75f;
        a->altitude = 0.5;
        a->shapeKind = ShapeChain;
        a->chainWidth = 0.5f;
        Polygon outline;
        outline.addVertex(0, 0, 0);
        outline.addVertex(4, 0, 0.5f);
        outline.addVertex(4, 4, 0);
        outline.addVertex(0, 4, 0);
        // The first two edges share one texture and the last two another, so reading can be seen
        // to take each edge's texture from its own vertex.
        outline.vertices[0].edgeTexture = outline.vertices[1].edgeTexture = "graphics/terrain/mud.png";
        outline.vertices[2].edgeTexture = outline.vertices[3].edgeTexture = "graphics/axe.png";
        a->physicsOutline = outline;
        a->graphicsOutline = outline;
        const int32_t index = a->addAnimation(0);
        a->animations[static_cast<size_t>(index)].name = "sway";
        return a;
    }

    // In every version from 167 to 194 this light reads its altitude back as lightArea / 2 = 6.25,
    // not as the 3.5 set here.
    Actor* makeLight(int32_t id) {
        Actor* a = make(id, ActorLight);
        fillCommon(a);
        a->lightRed = 250;
        a->lightGreen = 128;
        a->lightBlue = 3;
        a->lightArea = 12.5;
        a->altitude = 3.5;
        a->lightNoShadows = 1;
        a->shapeKind = ShapeRayPhysics;
        addLooks(a);
        return a;
    }

    // Fills the brain, dialogue, side data, status timers, skills, conversation log and ammo
    // choice that only bots store. Several of these fields carry presets for older versions.
    Actor* makeBot(int32_t id) {
        Actor* a = make(id, ActorBot);
        fillCommon(a);
        a->shapeKind = ShapeRectangle;
        a->autoDifficulty = -1;
        a->relationGroup = "millers";
        a->footStepImageLeft = "graphics/foot_l.png";
        a->footStepImageRight = "graphics/foot_r.png";
        a->portrait = "graphics/portraits/miller.png";
        a->raceId = 4;
        a->aiAwake = 1;
        a->invulnerable = 1;
        // Dereferences the brain without a check, so it relies on make() giving every bot a brain.
        Brain& brain = *a->aiBrain;
        brain.leaderId = 0;
        brain.steeredByPointer = 1;
        brain.idleActivity = 3;
        brain.idleActivityTime = 2.0f;
        brain.formationAngle = 0.5f;
        brain.formationDistance = 3.0f;
        brain.pause = 0.25f;
        brain.scanWhileBusy = 0;
        brain.savedCollidesWithPlayer = 0;
        // Two tasks, the second with -1 in its second field; every version is expected to read
        // both back.
        brain.tasks = {BrainTask{1, 9, 1.0f, 2.0f, 3.0f}, BrainTask{13, -1, 0.5f, 0.5f, 4.0f}};
        DialogueNode node;
        node.id = 1;
        node.text = "Flour, fresh today.";
        node.replyIds = {2};
        a->dialogue = {node};
        a->side = 2;
        // The two trailing zeros are not stored: the spot check reads {0.5, -1.0}, and an all-zero
        // list reads back empty.
        a->sideRelations = {0.5, -1.0, 0.0, 0.0};
        a->stunTime = 1.5f;
        a->talkDisabled = 1;
        a->speedBoostFactor = 1.5f;
        a->speedBoostTime = 4.0f;
        a->poisonEntries = {PoisonEntry{2.5f, 3.0f, 6}};
        a->removedBodyParts = {3, 4};
        a->harmlessActors = {8};
        ActorSkill skill;
        skill.name = "grinding";
        skill.cooldown = 2.5;
        skill.fromRace = 1;
        // Versions before 170 read this back as 1; the spot check also expects the read skill to
        // be marked unavailable.
        skill.learned = 0;
        a->skills = {skill};
        ConversationLogEntry entry;
        entry.text = "Hello.";
        entry.speakerName = "Miller";
        entry.lineFlag = 1;
        // Versions before 168 read this back as 0.
        entry.conversationEnd = 1;
        a->conversationLog = {entry};
        // Versions before 169 read no ammo entries at all.
        a->selectedAmmo[5] = 2;
        return a;
    }

    // Any kind not listed, which in kKinds means only ActorLight, builds a light.
    Actor* makeKind(int32_t kind, int32_t id) {
        switch (kind) {
        case ActorObject: return makeObject(id);
        case ActorItem: return makeItem(id);
        case ActorTerrain: return makeTerrain(id);
        case ActorBot: return makeBot(id);
        default: return makeLight(id);
        }
    }

    // Gives the serialiser's bytes. Tests also use it as a snapshot of an actor's whole state,
    // comparing it before and after a failed read to prove nothing changed.
    static std::vector<uint8_t> recordOf(const Actor& actor) {
        ByteStream out;
        actorSerialize(actor, out);
        return bytesOf(out);
    }

    // Reads with physics rebuilding off (the false argument). When asked, it reports the read
    // position: tests expect 0 after any failed read and the record's full length after a
    // successful one.
    static RecordReadResult readInto(Actor& actor, const std::vector<uint8_t>& bytes, int32_t* position = nullptr) {
        ByteStream in;
        in.initFromData(bytes.data(), static_cast<int32_t>(bytes.size()));
        const RecordReadResult result = unserialize(actor, in, false);
        if (position) *position = in.readPosition();
        return result;
    }

};

// The five kinds that each per-kind loop covers.
const int32_t kKinds[] = {ActorObject, ActorItem, ActorTerrain, ActorBot, ActorLight};

// Version 195 is the one the serialiser itself writes, as the pinned head shows, so the two
// writers must agree byte for byte for each kind.
TEST_F(ActorRecordFixture, WriterGivesEveryKindItsItemsInTableOrder) {
    for (int32_t kind : kKinds) {
        SCOPED_TRACE(kind);
        Actor* actor = makeKind(kind, 6);
        ByteStream table;
        actortest::writeTestActorRecord(table, *actor, 195);
        EXPECT_EQ(recordOf(*actor), bytesOf(table));
    }
}

// Reading and writing again must give the same bytes, and the read must end exactly at the last
// byte, so no field is skipped or read twice.
TEST_F(ActorRecordFixture, EveryKindRoundTripsEveryStoredField) {
    for (int32_t kind : kKinds) {
        SCOPED_TRACE(kind);
        const std::vector<uint8_t> written = recordOf(*makeKind(kind, 6));
        Actor* target = make(6, kind);  // replaces the written actor, so the ids agree
        int32_t position = -1;
        ASSERT_EQ(readInto(*target, written, &position), RecordReadResult::Done);
        EXPECT_EQ(position, static_cast<int32_t>(written.size()));
        EXPECT_EQ(recordOf(*target), written);
    }
}

// The record comes from actor 6 and goes into actor 9. storedId keeps 6 while id stays 9, and
// VarThis follows the new id.
TEST_F(ActorRecordFixture, ReadFieldsSpotChecks) {
    const std::vector<uint8_t> bot = recordOf(*makeBot(6));
    Actor* read = make(9, ActorBot);
    ASSERT_EQ(readInto(*read, bot), RecordReadResult::Done);
    EXPECT_EQ(read->storedId, 6);
    EXPECT_EQ(read->id, 9);
    EXPECT_EQ(read->variables[VarThis], 9.0f);
    EXPECT_EQ(read->variables[VarHealth], 80.0f);
    EXPECT_EQ(read->aiBrain->tasks.size(), 2u);
    EXPECT_EQ(read->aiBrain->savedCollidesWithPlayer, 0);
    EXPECT_EQ(read->sideRelations, (std::vector<double>{0.5, -1.0}));
    // The two values go through whole hundredths: 1.25 becomes 125 and comes back as 125 * 0.01.
    EXPECT_EQ(read->storedPairFirst, 125 * 0.01);
    EXPECT_EQ(read->storedPairSecond, -50 * 0.01);
    EXPECT_EQ(read->waitingScripts[0].targetId, 9);  // stored as -2
    EXPECT_EQ(read->skills[0].unavailable, 1);
    EXPECT_EQ(read->skills[0].learned, 0);
    EXPECT_EQ(read->conversationLog[0].speakerName, "Miller");
    EXPECT_EQ(read->selectedAmmo.at(5), 2);
    EXPECT_EQ(read->attachments[0].actorId, 70000);
    EXPECT_EQ(read->inventory[1].linkedSlot, 4);
    // slotIndex is not copied from the source; it matches the slot's position.
    EXPECT_EQ(read->inventory[1].slotIndex, 1);
    EXPECT_EQ(read->joints.size(), 3u);
    EXPECT_EQ(read->joints[0]->springAngle, 10.0f);
    EXPECT_EQ(read->joints[1]->frequency, 2.5f);
    EXPECT_EQ(read->attachedLights[0].radius, 6.5f);

    const std::vector<uint8_t> light = recordOf(*makeLight(6));
    Actor* lamp = make(10, ActorLight);
    ASSERT_EQ(readInto(*lamp, light), RecordReadResult::Done);
    EXPECT_EQ(lamp->altitude, 3.5);
    EXPECT_EQ(lamp->lightRed, 250);
    EXPECT_EQ(lamp->shapeKind, ShapeRayPhysics);
    EXPECT_EQ(lamp->findBodyPart(1)->angleX, 30.0f);
    // Keyframe 1 was made with angle 270 and is expected back as -90.
    EXPECT_EQ(lamp->animations[1].tracks[1].keyframes[1].angleZ, -90.0f);
}

// Pins exact bytes of a light record so that a layout change shows up as a byte difference, not
// only as a failed round trip.
TEST_F(ActorRecordFixture, PinnedBytes) {
    Actor* lamp = make(0x0102, ActorLight);
    lamp->key = 0x11223344;
    lamp->lightRed = 0x1FF;  // low byte
    lamp->lightGreen = 2;
    lamp->lightBlue = 3;
    lamp->lightArea = 4.0;
    lamp->altitude = 1.0;
    const std::vector<uint8_t> bytes = recordOf(*lamp);
    const std::vector<uint8_t> head = {111, 195, 0, 0x02, 0x01, 0, 0, 0x44, 0x33, 0x22, 0x11, 0};
    ASSERT_GT(bytes.size(), head.size());
    // Only the first 12 bytes are compared; the rest of the common head depends on defaults that
    // are not pinned here.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), head);
    // The light block follows the common head and the empty inventory: kind 4, then the
    // colours, area 4.0f, altitude 1.0f and the no-shadow flag.
    const std::vector<uint8_t> lightBlock = {4, 0xFF, 2, 3, 0, 0, 0x80, 0x40, 0, 0, 0x80, 0x3F, 0};
    // std::search only checks that the block occurs somewhere, so the offset after the common
    // fields need not be worked out.
    const auto at = std::search(bytes.begin(), bytes.end(), lightBlock.begin(), lightBlock.end());
    EXPECT_NE(at, bytes.end());
    // The tail: density 1.0f, damping 1.7f, bounciness -1.0 and the end marker.
    const std::vector<uint8_t> tail = {0, 0, 0x80, 0x3F, 0x9A, 0x99, 0xD9, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF, 170};
    // 17 bytes: 4 for density, 4 for damping, 8 for the double bounciness and 1 for the end
    // marker.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 17, bytes.end()), tail);
}

// For each kind and each version from 167 to 194, the test writer produces the older layout.
// Reading must consume it exactly, and fields newer than the version must get their presets.
TEST_F(ActorRecordFixture, OlderVersionsGetTheirPresets) {
    for (int32_t kind : kKinds) {
        for (uint16_t v = 167; v <= 194; ++v) {
            SCOPED_TRACE(std::to_string(kind) + " v" + std::to_string(v));
            Actor* source = makeKind(kind, 6);
            ByteStream record;
            actortest::writeTestActorRecord(record, *source, v);
            Actor* read = make(7, kind);
            // Non-default biases on the target show that versions before 189 leave the biases
            // untouched rather than resetting them.
            if (kind == ActorTerrain) {
                read->rootBodyPart->zBias = 9.0f;
                read->rootBodyPart->renderOrderBias = 8.0f;
            }
            int32_t position = -1;
            ASSERT_EQ(readInto(*read, bytesOf(record), &position), RecordReadResult::Done);
            EXPECT_EQ(position, record.bytesUsed());
            EXPECT_EQ(read->storedId, 6);
            // Versions from 171 store the source's 0; older ones give 1 to every kind except
            // lights.
            EXPECT_EQ(read->onMinimap, v >= 171 ? 0 : (kind == ActorLight ? 0 : 1));
            EXPECT_EQ(read->cameraAreaOuter, v >= 173 ? 8.0f : 0.0f);
            EXPECT_EQ(read->customTextures, v >= 181 ? 1 : 0);
            EXPECT_EQ(read->attachments[0].actorId, v >= 187 ? 70000 : 70000 - 65536);
            EXPECT_EQ(read->attachedLights[0].bodyPartId, v >= 191 ? 0 : -1);
            EXPECT_EQ(read->attachedLights[0].heightOffset, v >= 191 ? 1.0f : 0.0f);
            if (kind == ActorBot) {
                EXPECT_EQ(read->conversationLog[0].conversationEnd, v >= 168 ? 1 : 0);
                EXPECT_EQ(read->selectedAmmo.size(), v >= 169 ? 1u : 0u);
                EXPECT_EQ(read->skills[0].learned, v >= 170 ? 0 : 1);
                EXPECT_EQ(read->aiBrain->savedCollidesWithPlayer, v >= 172 ? 0 : 1);
                EXPECT_EQ(read->aiBrain->tasks.size(), 2u);
            }
            if (kind == ActorTerrain) {
                EXPECT_EQ(read->rootBodyPart->textureScaleY, v >= 176 ? 4.5f : 3.0f);
                EXPECT_EQ(read->rootBodyPart->zBias, v >= 189 ? 0.125f : 9.0f);
                EXPECT_EQ(read->rootBodyPart->renderOrderBias, v >= 189 ? -0.5f : 8.0f);
            }
            if (kind == ActorLight) {
                EXPECT_EQ(read->altitude, 12.5 / 2.0);
            }
            if (kind == ActorObject) {
                const BodyPart* body = read->findBodyPart(0);
                ASSERT_NE(body, nullptr);
                EXPECT_EQ(body->modelPath, v >= 174 ? "models/wheel.obj" : "");
                EXPECT_EQ(read->animations[1].power, v >= 175 ? 0.5f : 1.0f);
            }
        }
    }
}

// Reading an editor-marked actor with two loop sounds.
TEST_F(ActorRecordFixture, ReadingSideEffects) {
    // Editor mark cleared, loop sounds restarted but "dragging", stored id.
    Actor* source = makeObject(6);
    source->editorMark = 1;
    // A second loop sound that reading is expected not to start again; only "mill_wheel" comes
    // back.
    source->startLoopSound("dragging");
    const std::vector<uint8_t> bytes = recordOf(*source);
    Actor* read = make(8, ActorObject);
    ASSERT_EQ(readInto(*read, bytes), RecordReadResult::Done);
    EXPECT_EQ(read->editorMark, 0);
    EXPECT_EQ(read->storedId, 6);
    ASSERT_EQ(read->loopSounds.size(), 1u);
    EXPECT_EQ(read->loopSounds[0].name, "mill_wheel");
    EXPECT_TRUE(getSoundEngine().isPlaying(read->loopSounds[0].soundId));
    // The restarted sound is credited to the reading actor's id 8, not to the stored id 6.
    EXPECT_EQ(getSoundEngine().playingSounds().at(read->loopSounds[0].soundId).actorId, 8);
    EXPECT_EQ(read->positionChanged, 1);

    // Bots are padded to inventoryLastSlot + 1 slots.
    Actor* bot = makeBot(6);
    // With no stored inventory, the bot's slots come only from padding up to the target's
    // inventoryLastSlot.
    bot->inventory.clear();
    const std::vector<uint8_t> botBytes = recordOf(*bot);
    Actor* readBot = make(9, ActorBot);
    // Last slot 3 gives 4 slots, each empty: type -1, count -1, amount 1.0, and an index equal to
    // its position.
    readBot->inventoryLastSlot = 3;
    ASSERT_EQ(readInto(*readBot, botBytes), RecordReadResult::Done);
    ASSERT_EQ(readBot->inventory.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(readBot->inventory[i].itemTypeId, -1);
        EXPECT_EQ(readBot->inventory[i].count, -1);
        EXPECT_EQ(readBot->inventory[i].amount, 1.0f);
        EXPECT_EQ(readBot->inventory[i].slotIndex, static_cast<int32_t>(i));
    }

    // Terrain graphics are rebuilt from the root part.
    const std::vector<uint8_t> terrainBytes = recordOf(*makeTerrain(6));
    Actor* ground = make(10, ActorTerrain);
    ASSERT_EQ(readInto(*ground, terrainBytes), RecordReadResult::Done);
    const BodyPart* surface = ground->findBodyPart(0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->texturePath, "graphics/terrain/mud.png");
    EXPECT_EQ(surface->terrainStyle, 1);
    EXPECT_EQ(surface->height, 4.5f);
    ASSERT_EQ(ground->physicsOutline.vertices.size(), 4u);
    EXPECT_EQ(ground->physicsOutline.vertices[1].edgeTexture, "graphics/terrain/mud.png");
    EXPECT_EQ(ground->physicsOutline.vertices[3].edgeTexture, "graphics/axe.png");  // kept from the one before
}

// The same record is read twice. Only the run that passes true gets a Box2D body; the run with
// false leaves body null even though a physics world exists.
TEST_F(ActorRecordFixture, PhysicsIsRebuiltOnlyWhenAsked) {
    Actor* source = makeObject(6);
    source->hidden = 0;  // hidden actors get no body
    const std::vector<uint8_t> bytes = recordOf(*source);
    for (bool rebuild : {false, true}) {
        SCOPED_TRACE(rebuild);
        Actor* read = make(7, ActorObject);
        ASSERT_NE(read->physicsWorld, nullptr);
        ASSERT_EQ(read->body, nullptr);
        ByteStream in;
        in.initFromData(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(unserialize(*read, in, rebuild), RecordReadResult::Done);
        EXPECT_EQ(read->body != nullptr, rebuild);
    }
}

// The target starts with a live weld to actor 20 that has a Box2D joint. After reading, it holds
// the record's three joints, and its body's joint list is empty: the old Box2D joint has been
// destroyed, and no new one is built because rebuilding is off.
TEST_F(ActorRecordFixture, ReadingTakesTheOldJointsDownWithTheirBox2DJoints) {
    const std::vector<uint8_t> bytes = recordOf(*makeObject(6));
    Actor* partner = make(20, ActorObject);
    partner->makeCircleShape(1.0f, 1.0f);
    ActorRecreatePhysics(partner);
    Actor* target = make(21, ActorObject);
    target->makeCircleShape(1.0f, 1.0f);
    ActorJoint weld;
    weld.kind = JointWeld;
    weld.partnerId = 20;
    target->addJointRecord(weld);
    ActorRecreatePhysics(target);
    ASSERT_NE(target->body, nullptr);
    ASSERT_NE(target->body->GetJointList(), nullptr);
    ASSERT_EQ(readInto(*target, bytes), RecordReadResult::Done);
    EXPECT_EQ(target->joints.size(), 3u);
    ASSERT_NE(target->body, nullptr);
    EXPECT_EQ(target->body->GetJointList(), nullptr);
}

// Each coordinate is clamped on its own to the range of the target's worldHalfSize. For example,
// with size 100, x = 500 becomes 100 while y = -30 stays. previousX is expected to equal the
// clamped x.
TEST_F(ActorRecordFixture, PositionIsClampedToTheMap) {
    struct Case {
        float mapSize, x, y;
        float wantX, wantY;
        bool removed;
    };
    const Case cases[] = {
        {100.0f, 500.0f, -30.0f, 100.0f, -30.0f, false},
        {100.0f, -250.0f, -250.0f, -100.0f, -100.0f, false},
        {1.0e8f, 2.0e7f, 5.0f, 2.0e7f, 5.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        world_->mapSize = c.mapSize;
        Actor* source = make(6, ActorObject);
        source->x = c.x;
        source->y = c.y;
        const std::vector<uint8_t> bytes = recordOf(*source);
        Actor* read = make(7, ActorObject);
        read->worldHalfSize = c.mapSize;
        ASSERT_EQ(readInto(*read, bytes), RecordReadResult::Done);
        EXPECT_EQ(read->x, c.wantX);
        EXPECT_EQ(read->y, c.wantY);
        EXPECT_EQ(read->previousX, c.wantX);
        EXPECT_EQ(read->removeRequested, c.removed ? 1 : 0);
    }
    world_->mapSize = 100.0f;
}

// An item record is read into a bot. Both variants must be refused as newer with one error box, no
// bytes consumed and the bot unchanged.
TEST_F(ActorRecordFixture, NewerVersionIsReportedOnceAndChangesNothing) {
    const std::vector<uint8_t> base = recordOf(*makeItem(6));
    Actor* target = makeBot(7);
    const std::vector<uint8_t> before = recordOf(*target);
    const std::string message =
        "This file was saved with a newer version of the game. Please update your installation.";
    std::vector<uint8_t> v196 = base;
    v196[1] = 196;
    std::vector<uint8_t> firstByte200 = base;
    firstByte200[0] = 200;  // not the marker: version 65480
    // Static, so the captureless lambda can reach it without capturing anything.
    static std::vector<std::string> shown;
    errorhooks::setErrorBoxHandler([](const std::string& text) { shown.push_back(text); });
    for (const std::vector<uint8_t>* bytes : {&v196, &firstByte200}) {
        shown.clear();
        int32_t position = -1;
        EXPECT_EQ(readInto(*target, *bytes, &position), RecordReadResult::Newer);
        EXPECT_EQ(position, 0);
        EXPECT_EQ(shown, std::vector<std::string>{message});
        EXPECT_EQ(recordOf(*target), before);
    }
    // The handler is put back to null so that later tests show no boxes into this vector.
    errorhooks::setErrorBoxHandler(nullptr);
}

// Records whose first byte is not the marker, and marked records with versions 150 and 166, are
// refused as OldFormat. Nothing is consumed, so another reader can start at the same position.
TEST_F(ActorRecordFixture, OlderRecordsAreLeftForTheOldReader) {
    Actor* target = makeObject(7);
    const std::vector<uint8_t> before = recordOf(*target);
    const std::vector<std::vector<uint8_t>> records = {{100, 1, 2, 3}, {111, 150, 0, 9, 9}, {111, 166, 0}};
    for (const auto& bytes : records) {
        int32_t position = -1;
        EXPECT_EQ(readInto(*target, bytes, &position), RecordReadResult::OldFormat);
        EXPECT_EQ(position, 0);
        EXPECT_EQ(recordOf(*target), before);
    }
    uint16_t version = 0;
    ByteStream in;
    const uint8_t old[] = {100};
    in.initFromData(old, 1);
    // Peeking returns the version without moving the read position, so the caller can choose a
    // reader and read from the start.
    ASSERT_TRUE(peekActorRecordVersion(in, version));
    EXPECT_EQ(version, 100);
    EXPECT_EQ(in.readPosition(), 0);
}

// Every prefix shorter than the full record, including the empty one, must be refused as Damaged
// with nothing consumed. After all the cuts, the target, renamed so that it differs from the
// source, must be unchanged.
TEST_F(ActorRecordFixture, EveryCutOfEveryKindIsDamagedAndChangesNothing) {
    for (int32_t kind : kKinds) {
        SCOPED_TRACE(kind);
        const std::vector<uint8_t> written = recordOf(*makeKind(kind, 6));
        Actor* target = makeKind(kind, 7);
        target->name = "before";
        const std::vector<uint8_t> before = recordOf(*target);
        for (size_t length = 0; length < written.size(); ++length) {
            const std::vector<uint8_t> cut(written.begin(), written.begin() + static_cast<long>(length));
            int32_t position = -1;
            ASSERT_EQ(readInto(*target, cut, &position), RecordReadResult::Damaged) << length;
            EXPECT_EQ(position, 0);
        }
        EXPECT_EQ(recordOf(*target), before);
    }
}

// Three corrupted copies of an object record must each be refused as Damaged without touching the
// light they are read into.
TEST_F(ActorRecordFixture, DamagedRecordsChangeNothing) {
    const std::vector<uint8_t> good = recordOf(*makeObject(6));
    Actor* target = makeLight(7);
    const std::vector<uint8_t> before = recordOf(*target);
    // The field widths before the label add up to 62; the 8 read there is the length of "Old
    // mill".
    const size_t labelAt = 3 + 4 + 4 + 1 + 7 + 12 + 1 + 12 + 1 + 1 + 16;  // the label's length field
    uint32_t labelLength = 0;
    std::memcpy(&labelLength, good.data() + labelAt, 4);
    ASSERT_EQ(labelLength, 8u);

    std::vector<uint8_t> longLabel = good;  // a text the reader refuses
    // One more than the 4998 bytes the writer keeps at most, as the over-long test shows.
    const uint32_t tooLong = 4999;
    std::memcpy(longLabel.data() + labelAt, &tooLong, 4);
    std::vector<uint8_t> hugeAttachments = good;  // a count beyond the bytes left
    // 62 + 4 + 8 + 1 + 4 = 79. Setting both bytes of the two-byte count there to 0xFF asks for
    // 65535 attachments.
    const size_t attachmentsAt = labelAt + 4 + 8 + 1 + 4;
    hugeAttachments[attachmentsAt] = 0xFF;
    hugeAttachments[attachmentsAt + 1] = 0xFF;
    std::vector<uint8_t> badKind = good;  // kind 5 does not exist
    // 79 + 2 + 16 + 4 + 1 + 28 + 3 = 133. The assert that this byte holds ActorObject makes a
    // layout change fail here, not corrupt some other field.
    const size_t kindAt = attachmentsAt + 2 + 16 + 4 + 1 + (4 + 4 + 8 + 8 + 1 + 1 + 2) + 3;
    ASSERT_EQ(good[kindAt], ActorObject);
    badKind[kindAt] = 5;
    for (const std::vector<uint8_t>* bytes : {&longLabel, &hugeAttachments, &badKind}) {
        int32_t position = -1;
        EXPECT_EQ(readInto(*target, *bytes, &position), RecordReadResult::Damaged);
        EXPECT_EQ(position, 0);
        EXPECT_EQ(recordOf(*target), before);
    }
}

// The record's kind wins over the target's: the object becomes an item and takes the item fields.
TEST_F(ActorRecordFixture, ARecordOfAnotherKindIsTaken) {
    const std::vector<uint8_t> item = recordOf(*makeItem(6));
    Actor* object = make(7, ActorObject);  // object files create actors as objects
    ASSERT_EQ(readInto(*object, item), RecordReadResult::Done);
    EXPECT_EQ(object->type, ActorItem);
    EXPECT_EQ(object->itemTypeId, 321);
    EXPECT_EQ(object->itemCount, 40000);
}

TEST_F(ActorRecordFixture, WriterStoresListRulesAndNumbersAsTheTableSays) {
    Actor* bot = makeBot(6);
    // An all-zero relations list is stored as empty.
    bot->sideRelations = {0.0, 0.0, 0.0};
    bot->variables[VarHealth] = 0.0f;  // a fixed variable of 0 is not stored
    // The map entry under a fixed variable id is left out of the record.
    bot->variableMap[VarStrength] = 12.0f;  // a fixed id in the map is dropped
    // 1500 log entries. The record keeps the last 1000, so the first read back is "500" (1500 -
    // 1000) and the last is "1499".
    bot->conversationLog.assign(1500, ConversationLogEntry{});
    for (size_t i = 0; i < 1500; ++i) bot->conversationLog[i].text = std::to_string(i);
    const std::vector<uint8_t> bytes = recordOf(*bot);
    EXPECT_EQ(bot->variableMap.count(VarStrength), 1u);  // the live actor keeps it
    Actor* read = make(8, ActorBot);
    ASSERT_EQ(readInto(*read, bytes), RecordReadResult::Done);
    EXPECT_TRUE(read->sideRelations.empty());
    EXPECT_EQ(read->variables[VarHealth], 0.0f);
    EXPECT_EQ(read->variables[VarStrength], 0.0f);
    EXPECT_EQ(read->variableMap.count(VarStrength), 0u);
    ASSERT_EQ(read->conversationLog.size(), 1000u);
    EXPECT_EQ(read->conversationLog.front().text, "500");
    EXPECT_EQ(read->conversationLog.back().text, "1499");
}

// Lists are cut to their first 255 entries and the label to 4998 bytes. Each cut writes a log line
// naming the actor's id and the original size; for the linked ids that size is 263 (3 + 260).
TEST_F(ActorRecordFixture, OverLongListsAndTextsAreCutAndLogged) {
    Actor* actor = makeObject(6);
    actor->tags.clear();
    for (int i = 0; i < 300; ++i) actor->tags.push_back("t" + std::to_string(i));
    actor->labelText = std::string(6000, 'l');
    for (int i = 0; i < 260; ++i) actor->linkedIds.push_back(i);
    getGameLog().flush();
    const std::vector<uint8_t> bytes = recordOf(*actor);
    Actor* read = make(7, ActorObject);
    ASSERT_EQ(readInto(*read, bytes), RecordReadResult::Done);
    ASSERT_EQ(read->tags.size(), 255u);
    EXPECT_EQ(read->tags.back(), "t254");
    EXPECT_EQ(read->linkedIds.size(), 255u);
    EXPECT_EQ(read->labelText.size(), 4998u);
    EXPECT_NE(logText().find("tags of actor 6 has 300 entries; stored are the first 255"), std::string::npos);
    EXPECT_NE(logText().find("linked actors of actor 6 has 263 entries"), std::string::npos);
    EXPECT_NE(logText().find("label of actor 6 has 6000 bytes; stored are the first 4998"), std::string::npos);
}

// 70000 is stored as 65535 and -5 as 0, while the live actor keeps its own count. Each clamp
// writes a log line with the original count.
TEST_F(ActorRecordFixture, ItemCountIsClampedNeverWrapped) {
    for (int32_t count : {70000, -5}) {
        SCOPED_TRACE(count);
        Actor* item = makeItem(6);
        item->itemCount = count;
        getGameLog().flush();
        const std::vector<uint8_t> bytes = recordOf(*item);
        EXPECT_EQ(item->itemCount, count);
        Actor* read = make(7, ActorItem);
        ASSERT_EQ(readInto(*read, bytes), RecordReadResult::Done);
        EXPECT_EQ(read->itemCount, count > 0 ? 65535 : 0);
        EXPECT_NE(logText().find("item count " + std::to_string(count) + " of actor 6 is stored as"),
                  std::string::npos);
    }
}

// Both slots are wielded, because worn is copied from wielded. Armor 5.5 is 2 of the bot's own
// plus 2.5 from the shield and 1 from the helmet; block 0.1 comes from the shield alone.
TEST_F(ActorRecordFixture, WritingLeavesTheActorAsItWasAndLeavesWieldBonusesOut) {
    ItemType& shield = addItemType(30, "Shield", "Shields");
    shield.armor = 2.5f;
    shield.blockChance = 0.1f;
    ItemType& helmet = addItemType(31, "Helmet", "Helmets");
    helmet.armor = 1.0f;
    Actor* bot = makeBot(6);
    InventorySlot wielded;
    wielded.itemTypeId = 30;
    wielded.count = 1;
    wielded.wielded = 1;
    InventorySlot worn = wielded;
    worn.itemTypeId = 31;
    bot->inventory = {wielded, worn};
    bot->variables[VarArmor] = 5.5f;  // 2 of its own, 2.5 and 1 from the items
    bot->variables[VarBlock] = 0.1f;  // all from the shield
    const std::vector<uint8_t> first = recordOf(*bot);
    EXPECT_EQ(bot->variables[VarArmor], 5.5f);
    EXPECT_EQ(bot->inventory[0].wielded, 1);
    // Writing twice must give the same bytes, so taking out the bonuses for the record does not
    // change the live actor.
    EXPECT_EQ(recordOf(*bot), first);

    // The record holds the values without the bonuses (2 and 0, which is not stored at
    // all); the bot read back has them again, live.
    Actor* read = make(7, ActorBot);
    ASSERT_EQ(readInto(*read, first), RecordReadResult::Done);
    EXPECT_EQ(read->variables[VarArmor], 5.5f);
    EXPECT_EQ(read->variables[VarBlock], 0.1f);
    EXPECT_EQ(read->inventory[0].wielded, 1);
    EXPECT_EQ(read->inventory[1].wielded, 1);
    // On the read bot, taking out the wielded items' bonuses gives back the stored 2.0 armor and
    // 0.0 block.
    const WieldFreeValues stored = valuesWithoutWieldedItems(*read);
    EXPECT_EQ(stored.armor, 2.0f);
    EXPECT_EQ(stored.block, 0.0f);
}

}  // namespace
