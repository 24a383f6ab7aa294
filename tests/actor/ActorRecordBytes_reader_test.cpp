// The bytes of the actor record, pinned. A table of actors of every kind, built through the
// game's own paths (creation, giving items, wielding, scripts, body parts, joints), is
// written and compared with the sizes and hashes the writer gave when they were recorded;
// each record is read into a fresh actor of the same id and written again to the same
// bytes. Old bit-stream records of every era and kind are read, and the record their actor
// writes is pinned the same way. A change of any of these numbers is a change of the stored
// format (or of what the readers make of it) and needs a new record version, not a new hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "OldRecordFixture.h"
#include "actor/ActorRecord.h"
#include "engine/RandomGenerator.h"
#include "actor/Inventory.h"
#include "engine/ByteStream.h"

namespace recordbytestest {

using actortest::ActorFixture;

// Pins the exact bytes the actor record writer produces and checks that the readers reproduce
// them. rows builds a table of actors in the fixture's World, each changed by its own build
// lambda. The first test serializes each actor with recordOf and compares length and hashOf
// against kPinnedRecords by name. It then reads every record into a fresh World and requires the
// same bytes back. The second test reads an old record of each era and kind through the fixture
// and pins what the resulting actor writes against kPinnedOldRecords. Random seeds are set for
// each case before its actor is made, because those draws land in the bytes.
std::vector<uint8_t> recordOf(const Actor& actor) {
    ByteStream out;
    actorSerialize(actor, out);
    return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
}

// FNV-1a, 64 bits.
uint64_t hashOf(const std::vector<uint8_t>& bytes) {
    // The FNV-1a 64-bit offset basis and prime; changing either changes every pinned hash.
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) {
        // XOR comes before the multiply, which is the 1a order; swapping the two steps gives plain
        // FNV-1 and different hashes.
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Length and hash are kept apart, so a failure shows whether the record changed size or only
// changed content.
struct Pinned {
    size_t size;
    uint64_t hash;
};

// Formats one line with the name, the length and the hash as 16 zero-padded hex digits, e.g.
// {"plain object", 205, 0x339e9a953e84bc1dull},. setw and setfill keep leading zeros, as in
// 0x0b698b5220cd683c. All lines are gathered into the failure message.
std::string describe(const std::string& what, const std::vector<uint8_t>& bytes) {
    std::ostringstream out;
    out << "{\"" << what << "\", " << bytes.size() << ", 0x" << std::hex << std::setw(16) << std::setfill('0')
        << hashOf(bytes) << "ull},";
    return out.str();
}

// Item type ids registered in the fixture's SetUp. The rows give, wield and select ammo by these
// ids, so the two places must agree.
constexpr int32_t kSword = 21;
constexpr int32_t kShield = 22;
constexpr int32_t kArrow = 23;

// One table case: what is the key looked up in the pinned table, type is the actor kind passed to
// make, and build applies changes after creation.
struct Row {
    const char* what;
    int32_t type;
    std::function<void(Actor&, World&)> build;
    Pinned pinned;
};

// Adds three body parts with ids 1 to 3. Part 3 gets parent 1 and the others parent -1. Sizes run
// 1.25, 1.5, 1.75, x runs 0.5, 1.0, 1.5 and angleZ runs 10, 20, 30. Part 2 is additive and uses
// the head texture.
void addParts(Actor& a) {
    for (int32_t id = 1; id <= 3; ++id) {
        BodyPartRecord record;
        record.id = id;
        record.parentId = id == 3 ? 1 : -1;
        record.texturePath = id == 2 ? "graphics/head.png" : "graphics/body.png";
        record.size = 1.0f + 0.25f * id;
        record.x = 0.5f * id;
        record.angleZ = 10.0f * id;
        record.additive = id == 2;
        actor_add_body_part(&a, record);
    }
    // The index returned by addAnimation is used as a vector position, so it must be non-negative.
    const int32_t index = a.addAnimation(0);
    Animation& animation = a.animations[static_cast<size_t>(index)];
    animation.name = "wave";
    // Up to three tracks get two keyframes each, the second at frame 6, with angleZ 15, 30 and 45
    // by row. An animation with fewer tracks writes fewer keyframes and so changes the bytes.
    for (size_t row = 0; row < animation.tracks.size() && row < 3; ++row) {
        Keyframe k;
        k.angleZ = 15.0f * static_cast<float>(row + 1);
        animation.tracks[row].keyframes = {k, k};
        animation.tracks[row].keyframes[1].frame = 6;
    }
}

// Every field is fixed except the name, so two scripts made here differ in the record only by
// name. Each has one condition group holding one negated condition, the same action twice in
// actions, and once in elseActions.
MapScript scriptNamed(const std::string& name) {
    MapScript script;
    script.id = 77;
    script.name = name;
    script.minInterval = 1.5f;
    script.maxInterval = 3.0f;
    script.runLimit = 4;
    script.activationType = 1;
    ScriptComponent condition;
    condition.definitionId = 12;
    condition.negated = 1;
    condition.parameters = {{0, "this"}, {1, "2.5"}};
    ScriptConditionGroup group;
    group.components = {condition};
    script.conditionGroups = {group};
    ScriptComponent action;
    action.definitionId = 4;
    action.waitSeconds = 0.5;
    action.single = 1;
    action.singleId = 9;
    action.parameters = {{0, "hello"}};
    script.actions = {action, action};
    script.elseActions = {action};
    return script;
}

// Row order matters: the first test derives each actor's id and random seed from its position.
// Reordering or inserting rows changes what each row gets, and so can change its bytes even when
// names still match.
std::vector<Row> rows() {
    std::vector<Row> table;
    // The five plain rows pin what a freshly made actor of each kind writes with no changes.
    table.push_back({"plain object", ActorObject, [](Actor&, World&) {}, {}});
    table.push_back({"plain item", ActorItem, [](Actor&, World&) {}, {}});
    table.push_back({"plain bot", ActorBot, [](Actor&, World&) {}, {}});
    table.push_back({"plain terrain", ActorTerrain, [](Actor&, World&) {}, {}});
    table.push_back({"plain light", ActorLight, [](Actor&, World&) {}, {}});
    table.push_back({"header and attachments", ActorObject,
                     [](Actor& a, World& world) {
                         a.key = 0x1234567;
                         a.setHidden(true);
                         a.draggable = 0;
                         a.started = 1;
                         a.setGraphicsEffect(3);
                         a.fixedElevation = 1;
                         a.pulseDuration = 2.0f;
                         a.pulseFrequency = 0.5f;
                         a.onMinimap = 0;
                         a.cameraAreaInner = 3.0f;
                         a.cameraAreaOuter = 9.0f;
                         a.cameraAreaAngle = 0.25f;
                         a.customTextures = 1;
                         a.shakeRadius = 5.0f;
                         a.shakeStrength = 0.75f;
                         a.shakeTimeLeft = 1.0f;
                         a.shakeDuration = 2.0f;
                         a.labelText = "The old mill";
                         a.labelOn = 1;
                         // The attached actor takes slot 300. The read-back world recreates an
                         // actor with that id before reading, so the attachment names an actor
                         // that exists.
                         Actor* held = world.createActorInSlot(300, ActorObject);
                         a.addAttachment(*held, 1.5, -0.5, 0.25);
                     },
                     {}});
    table.push_back({"item with count and owner", ActorItem,
                     [](Actor& a, World&) {
                         a.itemTypeId = kSword;
                         a.itemCount = 70000;  // stored as 65535
                         a.itemAmount = 0.5;
                         a.itemValue = 12.5;
                         a.ownerId = 42;
                         a.makePropOnHit = 1;
                         a.encounterSpawn = 1;
                         addParts(a);
                     },
                     {}});
    table.push_back({"bot with inventory and wielded shield", ActorBot,
                     [](Actor& a, World&) {
                         a.setVariable(VarArmor, 1.0);
                         a.setVariable(VarHealth, 80.0);
                         ActorGiveItem(&a, kSword, 1, -1, false, false, -1, 1.0, 3.0);
                         ActorGiveItem(&a, kArrow, 25, -1, false, true, -1, 1.0, 0.5);
                         // Only the shield's slot is kept, and it is wielded only when the give
                         // returned a slot (>= 0).
                         const int32_t slot = ActorGiveItem(&a, kShield, 1, -1, false, false, -1, 0.75, 0.0);
                         if (slot >= 0) a.wieldItem(&a.inventory[static_cast<size_t>(slot)], true, false);
                         // selectedAmmo is keyed by weapon type, here pairing the sword with
                         // arrows.
                         a.selectedAmmo[kSword] = kArrow;
                     },
                     {}});
    table.push_back({"bot with its own state", ActorBot,
                     [](Actor& a, World&) {
                         a.autoDifficulty = -2;
                         a.relationGroup = "wolves";
                         a.footStepImageLeft = "left.png";
                         a.footStepImageRight = "right.png";
                         a.setPortrait("face.png");
                         a.raceId = 3;
                         a.aiAwake = 1;
                         a.invulnerable = 1;
                         DialogueNode node;
                         node.id = 5;
                         node.text = "Mind the reeds.";
                         node.replyIds = {6, 7};
                         a.dialogue = {node, node};
                         a.side = 2;
                         a.sideRelations = {0.0, 0.5, -1.0, 0.0};
                         a.stunTime = 1.25f;
                         a.talkDisabled = 1;
                         a.speedBoostFactor = 1.5f;
                         a.speedBoostTime = 4.0f;
                         a.addPoison(3.0f, 17, 2.5);
                         a.addRemovedBodyPart(4);
                         a.harmlessActors = {8, 9};
                         ActorSkill skill;
                         skill.name = "swim";
                         skill.cooldown = 2.0;
                         skill.fromRace = 1;
                         skill.learned = 1;
                         a.skills = {skill};
                         a.setConversationLog({{"Hello", "Marsh warden", 1, 0.0f, 1}, {"Bye", "", 0, 0.0f, 0}});
                     },
                     {}});
    table.push_back({"terrain with chain outline", ActorTerrain,
                     [](Actor& a, World&) {
                         // rootBodyPart is dereferenced without a check, so a terrain actor from
                         // make must already have a root part.
                         BodyPart& root = *a.rootBodyPart;
                         root.texturePath = "graphics/terrain/mud.png";
                         root.textureScaleX = 0.5f;
                         root.textureScaleY = 0.75f;
                         root.textureOffsetX = 0.125f;
                         root.zBias = 0.25f;
                         root.renderOrderBias = 2.0f;
                         root.angleX = 5.0f;
                         root.effect3d = 1;
                         root.height = 4.0f;
                         a.roof = 1;
                         a.bridge = 1;
                         a.subdivision = 1;
                         a.terrainPhysics = 0;
                         a.sunlightFiltering = 0.6f;
                         a.setAltitude(1.5);
                         // Six vertices at x 0 to 5, with y alternating 0 and 3. Only vertices 0,
                         // 1 and 3 get edge textures, so the record pins both set and unset ones.
                         Polygon outline;
                         for (int i = 0; i < 6; ++i)
                             outline.addVertex(static_cast<float>(i), static_cast<float>(i % 2) * 3.0f, 0.5f);
                         outline.vertices[0].edgeTexture = "graphics/terrain/mud.png";
                         outline.vertices[1].edgeTexture = "graphics/terrain/mud.png";
                         outline.vertices[3].edgeTexture = "graphics/key.png";
                         a.makeChainShape(outline, 0.5f);
                     },
                     {}});
    table.push_back({"light with carried lights", ActorLight,
                     [](Actor& a, World&) {
                         a.lightRed = 250;
                         a.lightGreen = 120;
                         a.lightBlue = 30;
                         a.lightArea = 9.0;
                         a.altitude = 3.5;
                         a.lightNoShadows = 1;
                         DynamicLight light;
                         // Red 300 and green -2 lie outside 0..255, and the light is added twice.
                         // The pinned bytes therefore fix how such channel values and repeated
                         // lights are written.
                         light.red = 300;
                         light.green = -2;
                         light.blue = 40;
                         light.targetRadius = light.radius = 5.5f;
                         light.shadowFlag = 1;
                         light.bodyPartId = 2;
                         light.offsetX = 0.5f;
                         light.heightOffset = 1.0f;
                         a.setLights({light, light});
                     },
                     {}});
    table.push_back({"object block, variables and scripts", ActorObject,
                     [](Actor& a, World&) {
                         a.collideBots = 0;
                         a.collidePlayer = 0;
                         a.tallObject = 0;
                         a.setHitScript("ouch");
                         // 70000 here and 65000 below exceed 65535, so the pinned bytes fix how
                         // the writer stores such ids.
                         a.linkedIds = {3, 70000};
                         a.setAltitude(2.25);
                         a.visible = 0;
                         a.setLifetime(8.0f);
                         a.objectFile = "objects/mill.ob2";
                         a.setName("Mill");
                         a.storedPairFirst = 1.23;
                         a.storedPairSecond = -0.5;
                         a.setVariable(3, 7.0);
                         a.setVariable(VarHealth, 55.0);
                         // Sets a numeric slot, a named constant and a variable looked up by name,
                         // so all three routes reach the record.
                         a.setVariable(getVariableIdentifier("my counter"), 4.0);
                         a.projectileRange = 30.0f;
                         a.setExecutedSingleActions({65000, 7});
                         a.addTag("stone");
                         a.addTag("old");
                         a.mapScripts = {scriptNamed("greet"), scriptNamed("leave")};
                         WaitingScript waiting;
                         waiting.callerId = 4;
                         // The waiting script targets the actor itself; its components are the
                         // actions of a script named w.
                         waiting.targetId = a.id;
                         waiting.elapsed = 1.25;
                         waiting.components = scriptNamed("w").actions;
                         a.waitingScripts = {waiting};
                         addParts(a);
                     },
                     {}});
    table.push_back({"physics: box, forces, joints", ActorObject,
                     [](Actor& a, World& world) {
                         // Actor 301 gets its rectangle before this actor's joints name it as
                         // partner, and 302 becomes the ray-ignored actor. Both ids are recreated
                         // before read-back, 301 with the same shape.
                         world.createActorInSlot(301, ActorObject)->makeRectangleShape(1.0f, 1.0f);
                         a.setPositionClamped(12.0f, -8.0f, true);
                         a.setAngle(0.5f);
                         a.makeRectangleShape(1.5f, 2.5f);
                         a.setBullet(true);
                         a.setFaceFlightDirection();
                         a.setProjectileAffectedByGravity(false);
                         a.setDeflectable(true);
                         a.setMovementAxis(true, 0.75f);
                         a.addRayIgnoredActor(*world.createActorInSlot(302, ActorObject));
                         // The two timed forces differ in their last flag, so both values of it
                         // are pinned.
                         a.addTimedForce(1.0f, 2.0f, 3.0f, true);
                         a.addTimedForce(-1.0f, 0.0f, 1.0f, false);
                         ActorJoint revolute;
                         revolute.kind = JointRevolute;
                         revolute.partnerId = 301;
                         revolute.anchorAX = 0.5f;
                         revolute.lowerAngle = -1.0f;
                         revolute.upperAngle = 1.0f;
                         revolute.motorSpeed = 2.0f;
                         a.addJointRecord(revolute);
                         ActorJoint distance;
                         distance.kind = JointDistance;
                         distance.partnerId = 301;
                         distance.lengthOrAngle = 3.0f;
                         distance.frequency = 4.0f;
                         a.addJointRecord(distance);
                         a.canRotate = 0;
                         a.density = 2.0f;
                         a.damping = 0.5f;
                         a.bounciness = 0.25;
                         a.setGroundElevation(1.25f);
                     },
                     {}});
    table.push_back({"physics: circle and ray", ActorItem,
                     [](Actor& a, World&) {
                         a.itemTypeId = kArrow;
                         a.itemCount = 3;
                         a.makeCircleShape(0.75f, 0.75f);
                         a.switchToRayPhysics();
                         a.firedProjectile = 0;
                     },
                     {}});
    table.push_back({"looks: replacements, tint, fade", ActorObject,
                     [](Actor& a, World&) {
                         addParts(a);
                         // The first replacement targets the body texture that addParts has just
                         // set.
                         a.textureReplacements = {{"graphics/body.png", "graphics/axe.png"}, {"a.png", "b.png"}};
                         a.setColorTint(200, 100, 50, 2.0f);
                         a.fadeTo(3.0f, 0.25f);
                         a.setAlpha(0.75f);
                     },
                     {}});
    return table;
}

// Filled in from the writer as it was when the table was recorded.
const std::vector<std::pair<const char*, Pinned>> kPinnedRecords = {
    {"plain object", {205, 0x339e9a953e84bc1dull}},
    {"plain item", {220, 0xe02c598b18070b7aull}},
    {"plain bot", {259, 0x27ccef4e2aeebd4bull}},
    {"plain terrain", {246, 0xfddcc924d5c51303ull}},
    {"plain light", {204, 0xad04c2986212e0d6ull}},
    {"header and attachments", {249, 0x8e72dc86c216e26cull}},
    {"item with count and owner", {740, 0x4b055878402375c2ull}},
    {"bot with inventory and wielded shield", {378, 0x9d73bc49d538801bull}},
    {"bot with its own state", {486, 0xcefb7796cf7da975ull}},
    {"terrain with chain outline", {410, 0x5a5a1ea6a5381c31ull}},
    {"light with carried lights", {266, 0x52bdfa80ceeb0dcdull}},
    {"object block, variables and scripts", {1116, 0x734bf0db4171c396ull}},
    {"physics: box, forces, joints", {325, 0xf7a80d868c4b15f7ull}},
    {"physics: circle and ray", {220, 0x97e9bd99fd6b8210ull}},
    {"looks: replacements, tint, fade", {784, 0x0b698b5220cd683cull}},
};

// Thirteen eras times five kinds give 65 entries, keyed by the exact string the second test builds
// for each case.
const std::vector<std::pair<const char*, Pinned>> kPinnedOldRecords = {
    {"version 16 kind 0", {334, 0x216ee0f0826b417aull}},
    {"version 16 kind 1", {349, 0xefe9564c0a0a008dull}},
    {"version 16 kind 2", {262, 0x4ff53faf1b462a02ull}},
    {"version 16 kind 3", {275, 0x39655e0df4efdde3ull}},
    {"version 16 kind 4", {333, 0xccaa115e18e5df10ull}},
    {"version 30 kind 0", {380, 0xb8663320b043ec32ull}},
    {"version 30 kind 1", {395, 0xe323f4ade0819375ull}},
    {"version 30 kind 2", {308, 0x0ab8ee106b19baecull}},
    // A bot's brain draws from the generator when it is made, before this record's script gets its id.
    {"version 30 kind 3", {321, 0x45a4090d3a7159c8ull}},
    {"version 30 kind 4", {379, 0x2e1fbffbaf36376dull}},
    {"version 45 kind 0", {394, 0x8a92a83957427919ull}},
    {"version 45 kind 1", {409, 0xf64a3018bbb509cdull}},
    {"version 45 kind 2", {346, 0xe76f7311eac60f4full}},
    {"version 45 kind 3", {382, 0xe9b2e1ad1fd8921aull}},
    {"version 45 kind 4", {393, 0xcb73943aba6db21aull}},
    {"version 60 kind 0", {394, 0xd1d85627fee21c38ull}},
    {"version 60 kind 1", {409, 0x385f64554c7a465aull}},
    {"version 60 kind 2", {346, 0xa1df734a50806659ull}},
    {"version 60 kind 3", {390, 0x6558db58e4f8940aull}},
    {"version 60 kind 4", {393, 0x26dc6e205b2d9f8full}},
    {"version 75 kind 0", {402, 0x7a799fe4ab39e8dfull}},
    {"version 75 kind 1", {417, 0xbcbc729ceb44ae95ull}},
    {"version 75 kind 2", {354, 0xe35f8c821d9c0125ull}},
    {"version 75 kind 3", {427, 0x58689361beb208a5ull}},
    {"version 75 kind 4", {401, 0xd4c2c7b17dd875b3ull}},
    {"version 90 kind 0", {520, 0x28d12b40322ba16bull}},
    {"version 90 kind 1", {535, 0x5aeb68fd2be8db9bull}},
    {"version 90 kind 2", {472, 0xa1170bc2d7de8c8bull}},
    {"version 90 kind 3", {516, 0x90bcb07244d3da08ull}},
    {"version 90 kind 4", {519, 0x31825e0bf17159b7ull}},
    {"version 105 kind 0", {557, 0x2ac4121780558d7eull}},
    {"version 105 kind 1", {572, 0x6cef3cc6c242e1a5ull}},
    {"version 105 kind 2", {509, 0x35bcb50d8b7e79cbull}},
    {"version 105 kind 3", {553, 0x0cf4ab670d0411b5ull}},
    {"version 105 kind 4", {556, 0x928e16bee2910dabull}},
    {"version 120 kind 0", {581, 0xefe87621b14fa207ull}},
    {"version 120 kind 1", {596, 0x1a788ffcf22c1686ull}},
    {"version 120 kind 2", {533, 0xe90fa4773568eabbull}},
    {"version 120 kind 3", {606, 0x5123f7d4c2b877c7ull}},
    {"version 120 kind 4", {580, 0xc57a6165d07a4e3cull}},
    {"version 135 kind 0", {587, 0x1b96c3c91697e4a9ull}},
    {"version 135 kind 1", {596, 0x1c22022c98859b57ull}},
    {"version 135 kind 2", {533, 0x54713035c1176e15ull}},
    {"version 135 kind 3", {629, 0x39fe25ac824f33e9ull}},
    {"version 135 kind 4", {580, 0x98f59f2d6363226eull}},
    {"version 150 kind 0", {607, 0xfb37873b57836569ull}},
    {"version 150 kind 1", {616, 0x16af27b17dfdab84ull}},
    {"version 150 kind 2", {553, 0x21a2feebe35ea8e1ull}},
    {"version 150 kind 3", {657, 0xe292b4a607a4aa5cull}},
    {"version 150 kind 4", {600, 0x744abeb828fc51e2ull}},
    {"version 166 kind 0", {624, 0x0d86605184f92d39ull}},
    {"version 166 kind 1", {633, 0xabbc15099a499fc7ull}},
    {"version 166 kind 2", {570, 0x299d1db200c05cdeull}},
    {"version 166 kind 3", {723, 0x8fbc1f4a9a53334bull}},
    {"version 166 kind 4", {617, 0x5ee7a49d0dff4592ull}},
    {"version 170 kind 0", {624, 0x7894def509ce7083ull}},
    {"version 170 kind 1", {633, 0x62e5c076065834a0ull}},
    {"version 170 kind 2", {570, 0x809da7431689d044ull}},
    {"version 170 kind 3", {723, 0x66c228b0280c0d44ull}},
    {"version 170 kind 4", {617, 0xa52d04b8762daf12ull}},
    {"version 195 kind 0", {624, 0x498da98d827fd1f0ull}},
    {"version 195 kind 1", {633, 0xcd86715d914b55b2ull}},
    {"version 195 kind 2", {570, 0x35c13acba82cd57aull}},
    {"version 195 kind 3", {723, 0x8135e155fd9e4b2dull}},
    {"version 195 kind 4", {617, 0x731f2f11101f391cull}},
};

// Adds the three item types after the base fixture's own SetUp, so rows that give, wield or select
// ammo find them.
class ActorRecordBytes : public oldrecordtest::OldActorRecordTest {
protected:
    void SetUp() override {
        OldActorRecordTest::SetUp();
        addItemType(kSword, "Sword", "Swords").AIHint = "weapon";
        ItemType& shield = addItemType(kShield, "Shield", "Shields");
        shield.AIHint = "shield";
        shield.armor = 2.0f;
        shield.blockChance = 0.25f;
        addItemType(kArrow, "Arrow", "Arrows").AIHint = "ammo";
    }

    // Linear search by name. It returns null for a case missing from the table, which the tests
    // turn into a failure that prints every actual line.
    static const Pinned* pinned(const std::vector<std::pair<const char*, Pinned>>& table, const std::string& what) {
        for (const auto& [name, value] : table)
            if (what == name) return &value;
        return nullptr;
    }
};

TEST_F(ActorRecordBytes, EveryKindWritesItsPinnedBytesAndReadsBackToThem) {
    // All rows are written before any is compared, so on a mismatch the printed text lists every
    // row's current size and hash.
    std::vector<std::vector<uint8_t>> written;
    std::vector<int32_t> ids;
    const std::vector<Row> table = rows();
    std::string actual;
    for (size_t i = 0; i < table.size(); ++i) {
        // Ids run 10 to 24 across the fifteen rows: row 0 gets id 10 and seed 7000, and the last
        // row gets id 24 and seed 7014.
        const int32_t id = 10 + static_cast<int32_t>(i);
        // Each row from its own seed: an actor's key is drawn at creation, and what else draws
        // from the generator (a bot's brain, say) is not this record's business.
        seedRandom(7000u + static_cast<uint32_t>(i));
        Actor* actor = make(id, table[i].type);
        ASSERT_NE(actor, nullptr);
        // world_ is the fixture's World, handed to build for rows that create extra actors.
        table[i].build(*actor, *world_);
        written.push_back(recordOf(*actor));
        ids.push_back(id);
        actual += describe(table[i].what, written.back()) + "\n";
    }
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].what);
        const Pinned* expected = pinned(kPinnedRecords, table[i].what);
        ASSERT_NE(expected, nullptr) << actual;
        EXPECT_EQ(written[i].size(), expected->size) << actual;
        EXPECT_EQ(hashOf(written[i]), expected->hash) << actual;
    }

    // Read into a new world, each into an actor of the same id, and written again.
    freshWorld();
    // Recreates the actors the rows refer to by id before any record naming them is read:
    // attachment 300, joint partner 301 with its shape, and ray-ignored 302.
    make(300, ActorObject);
    make(301, ActorObject)->makeRectangleShape(1.0f, 1.0f);
    make(302, ActorObject);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].what);
        // The record is read into an existing actor, so that actor is made first with the row's
        // own id and kind.
        Actor* actor = make(ids[i], table[i].type);
        ByteStream in;
        // The record is copied into the stream and read back with the same true flag the replay
        // tests use.
        in.write(static_cast<int32_t>(written[i].size()), written[i].data());
        ASSERT_EQ(unserialize(*actor, in, true), RecordReadResult::Done);
        // The read position must land exactly at the end. A reader that stops short or reads past
        // the record fails here even if the rewrite matches.
        EXPECT_EQ(in.readPosition(), static_cast<int32_t>(written[i].size()));
        // Writing the read actor again must give identical bytes, so every field the writer stores
        // must be restored by the reader.
        EXPECT_EQ(recordOf(*actor), written[i]);
    }
}

TEST_F(ActorRecordBytes, OldRecordsOfEveryEraAndKindGiveTheirPinnedActors) {
    std::string actual;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> results;
    // Thirteen eras by five kinds give 65 cases. The name built below must match a
    // kPinnedOldRecords key exactly.
    for (uint16_t era : {16, 30, 45, 60, 75, 90, 105, 120, 135, 150, 166, 170, 195}) {
        for (int8_t kind = 0; kind <= 4; ++kind) {
            const std::string what = "version " + std::to_string(era) + " kind " + std::to_string(kind);
            SCOPED_TRACE(what);
            // Every case gets a distinct seed: era 16 kind 2 gives 9000 + 128 + 2 = 9130. Kinds 0
            // to 4 never reach the smallest gap between eras, 166 to 170, which is 32.
            seedRandom(9000u + era * 8u + static_cast<uint32_t>(kind));
            // readOk reads the old record that richActor gives for this kind and era through the
            // fixture; a null result fails the case.
            Actor* actor = readOk(oldrecordtest::richActor(kind, era));
            ASSERT_NE(actor, nullptr);
            results.emplace_back(what, recordOf(*actor));
            actual += describe(what, results.back().second) + "\n";
        }
    }
    // Comparison happens only after all cases are collected, so the failure message lists the
    // whole current table.
    for (const auto& [what, bytes] : results) {
        SCOPED_TRACE(what);
        const Pinned* expected = pinned(kPinnedOldRecords, what);
        ASSERT_NE(expected, nullptr) << actual;
        EXPECT_EQ(bytes.size(), expected->size) << actual;
        EXPECT_EQ(hashOf(bytes), expected->hash) << actual;
    }
}

}  // namespace recordbytestest
