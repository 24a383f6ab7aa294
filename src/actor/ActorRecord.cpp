#include "actor/ActorRecord.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/AnimationRecord.h"
#include "actor/BodyPartTreeRecord.h"
#include "actor/DialogueRecord.h"
#include "actor/MapScriptRecord.h"
#include "actor/ProfilerSection.h"
#include "actor/RecordCoding.h"
#include "actor/Weapons.h"
#include "combat/Brain.h"
#include "combat/BrainRecord.h"
#include "content/ItemType.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "world/World.h"

using namespace actorrecord;

namespace {

constexpr uint8_t kRecordMarker = 111;
constexpr uint8_t kEndMarker = 170;
constexpr int32_t kConversationLogKept = 1000;
constexpr double kFarOutside = 10000000.0;
const char* const kNewerVersionMessage =
    "This file was saved with a newer version of the game. Please update your installation.";

// Smallest stored entries, for checking counts against the bytes left.
constexpr uint32_t kMinSlotBytes = 1;
constexpr uint32_t kMinSkillBytes = 4 + 8 + 1;
constexpr uint32_t kMinLogEntryBytes = 4 + 4 + 1;
constexpr uint32_t kMinChainVertexBytes = 4 + 4 + 4 + 1;
constexpr uint32_t kMinLightBytes = 2 + 2 + 2 + 8 + 1;
constexpr uint32_t kMinJointBytes = 1 + 2 + 20 + 1;

const int32_t kTextLimit = textLimit(kRecordTextBuffer);

// The profiler section of a writing stage, closed on every way out.
class Stage {
public:
    explicit Stage(int32_t number) : section_(kSectionActorSerialize1 + number - 1) {}

private:
    actorprofile::Section section_;
};

bool isZero(double value) {
    return value == 0.0;  // NaN counts as not 0
}

void writeText(ByteStream& out, const std::string& text, const char* what, const Actor& actor) {
    writeLimitedText(out, text, kTextLimit, what, actor.id);
}

template <typename List>
uint32_t writeCount8(ByteStream& out, const List& list, const char* what, const Actor& actor) {
    const uint32_t count = storedCount(list.size(), 255, what, actor.id);
    out.writeUInt8(static_cast<uint8_t>(count));
    return count;
}

// ---- the decoded record ----

struct DecodedRecord {
    uint16_t version = 0;
    int32_t ownId = -1;  // the reading actor's id: a stored target of -2 becomes it
    int32_t storedId = 0;
    uint32_t key = 0;
    uint8_t hidden = 0, editorMark = 0, draggable = 1, started = 0, graphicsEffect = 0, fixedElevation = 0;
    uint8_t soundscapeId = 0;
    float soundscapeStrength = 1.0f;
    float pulseDuration = 0.0f, pulseFrequency = 0.0f;
    uint8_t onMinimap = 1;
    float cameraAreaInner = 0.0f, cameraAreaOuter = 0.0f, cameraAreaAngle = 0.0f;
    uint8_t customTextures = 0;
    float shakeRadius = 0.0f, shakeStrength = 0.0f, shakeTimeLeft = 0.0f, shakeDuration = 0.0f;
    std::string labelText;
    uint8_t labelOn = 0;
    int32_t holderId = -1;
    std::vector<ActorAttachment> attachments;
    std::vector<InventorySlot> inventory;
    uint8_t makePropOnHit = 0, encounterSpawn = 0;
    int32_t type = 0;

    // item
    int32_t itemTypeId = -1;
    int32_t itemCount = 0;
    double itemAmount = 0.0, itemValue = 0.0;
    int32_t ownerId = -1;

    // bot
    int8_t autoDifficulty = 0;
    std::string relationGroup, footStepImageLeft, footStepImageRight, portrait;
    int32_t raceId = 0;
    uint8_t aiAwake = 0, invulnerable = 0;
    BrainBlock brain;
    std::vector<DialogueNode> dialogue;
    uint8_t side = 0;
    std::vector<double> sideRelations;
    float stunTime = 0.0f;
    uint8_t talkDisabled = 0;
    float speedBoostFactor = 0.0f, speedBoostTime = 0.0f;
    std::vector<PoisonEntry> poisonEntries;
    std::vector<int32_t> removedBodyParts, harmlessActors;
    std::vector<ActorSkill> skills;
    std::vector<ConversationLogEntry> conversationLog;
    std::vector<std::pair<int32_t, int32_t>> selectedAmmo;

    // terrain: the root body part's look
    float rootTextureScaleX = 0.0f, rootTextureScaleY = 0.0f, rootTextureOffsetX = 0.0f, rootTextureOffsetY = 0.0f;
    std::optional<float> rootZBias, rootRenderOrderBias;  // absent before 189: the root keeps its own
    float rootAngleX = 0.0f, rootAngleY = 0.0f;
    uint8_t rootEffect3d = 0;
    float rootHeight = 3.0f;
    uint8_t terrainPhysics = 1, roof = 0, bridge = 0, subdivision = 0;
    float sunlightFiltering = 0.35f;
    std::string rootTexturePath;

    // light
    int32_t lightRed = 0, lightGreen = 0, lightBlue = 0;
    double lightArea = 0.0;
    double storedLightAltitude = 0.0;
    uint8_t lightNoShadows = 0;

    // object
    uint8_t collideBots = 1, collideObjects = 1, collideTerrain = 1, collidePlayer = 1;
    uint8_t tallObject = 1;
    std::string hitScript;

    std::vector<int32_t> linkedIds;
    double altitude = 0.0;
    uint8_t visible = 1;
    float lifetime = 0.0f;
    std::string objectFile, name;
    int16_t storedPairFirst = 0, storedPairSecond = 0;
    std::vector<std::pair<int32_t, double>> variables;
    float projectileRange = 0.0f;
    std::vector<int32_t> executedSingleActions;
    std::vector<std::string> loopSounds, tags;
    std::vector<MapScript> mapScripts;
    std::vector<WaitingScript> waitingScripts;

    int32_t shapeKind = 0;
    uint8_t bullet = 0, hasMass = 0, faceFlightDirection = 0, projectileAffectedByGravity = 1;
    uint8_t firedProjectile = 1;
    std::optional<uint8_t> deflectable;
    uint8_t movementAxisOn = 0;
    std::optional<float> movementAxisAngle;
    std::vector<int32_t> rayIgnoredActors;
    std::vector<TimedForce> timedForces;
    float shapeWidth = 0.0f, shapeHeight = 0.0f;
    float chainWidth = 0.0f;
    Polygon chainOutline;
    std::vector<std::pair<std::string, std::string>> textureReplacements;

    std::vector<StoredBodyPart> bodyParts;
    StoredAnimations animations;
    float fadeFactor = 1.0f, fadeTarget = 1.0f, fadeTimeLeft = 0.0f, alpha = 1.0f;

    std::vector<DynamicLight> lights;
    float tintTime = 0.0f;
    int32_t tintRed = 0, tintGreen = 0, tintBlue = 0;
    float x = 0.0f, y = 0.0f, angle = 0.0f;
    float groundElevation = 0.0f;
    uint8_t canRotate = 1;
    std::vector<ActorJoint> joints;
    float density = 1.0f, damping = 1.7f;
    double bounciness = -1.0;
};

bool readVersion(ByteStream& in, uint16_t& version) {
    uint8_t first = 0;
    if (!in.readUInt8(first)) return false;
    if (first == kRecordMarker) return in.readUInt16(version);
    version = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(first)));
    return true;
}

void decodeBot(RecordFieldReader& in, DecodedRecord& d) {
    const uint16_t v = d.version;
    d.autoDifficulty = in.i8();
    d.relationGroup = in.text(kRecordTextBuffer);
    d.footStepImageLeft = in.text(kRecordTextBuffer);
    d.footStepImageRight = in.text(kRecordTextBuffer);
    d.portrait = in.text(kRecordTextBuffer);
    d.raceId = in.i32();
    d.aiAwake = in.u8();
    d.invulnerable = in.u8();
    if (in.ok() && !decodeBrainBlock(in.stream(), v, d.brain)) in.fail();
    decodeDialogue(in, d.dialogue);
    d.side = in.u8();
    const uint8_t relations = in.u8();
    if (!in.fits(relations, 4)) return;
    for (uint32_t i = 0; i < relations && in.ok(); ++i) d.sideRelations.push_back(in.f32());
    d.stunTime = static_cast<float>(in.f64());
    d.talkDisabled = in.u8();
    d.speedBoostFactor = in.f32();
    d.speedBoostTime = in.f32();

    const uint8_t poisons = in.u8();
    if (!in.fits(poisons, 12)) return;
    for (uint32_t i = 0; i < poisons && in.ok(); ++i) {
        PoisonEntry entry;
        entry.sourceId = in.i32();
        entry.damagePerSecond = in.f32();
        entry.secondsLeft = in.f32();
        d.poisonEntries.push_back(entry);
    }
    for (std::vector<int32_t>* list : {&d.removedBodyParts, &d.harmlessActors}) {
        const uint32_t count = in.u32();
        if (!in.fits(count, 4)) return;
        list->reserve(count);
        for (uint32_t i = 0; i < count && in.ok(); ++i) list->push_back(in.i32());
    }

    const uint16_t skills = in.u16();
    if (!in.fits(skills, kMinSkillBytes)) return;
    d.skills.reserve(skills);
    for (uint32_t i = 0; i < skills && in.ok(); ++i) {
        ActorSkill skill;
        skill.name = in.text(kRecordTextBuffer);
        skill.cooldown = in.f64();
        skill.unavailable = 1;
        skill.recheckTime = 0.0;
        skill.fromRace = in.u8();
        skill.learned = v >= 170 ? in.u8() : 1;
        d.skills.push_back(std::move(skill));
    }

    const uint16_t entries = in.u16();
    if (!in.fits(entries, kMinLogEntryBytes)) return;
    d.conversationLog.reserve(entries);
    for (uint32_t i = 0; i < entries && in.ok(); ++i) {
        ConversationLogEntry entry;
        entry.text = in.text(kRecordTextBuffer);
        entry.speakerName = in.text(kRecordTextBuffer);
        entry.lineFlag = in.u8();
        entry.lineValue = 0.0f;
        entry.conversationEnd = v >= 168 ? in.u8() : 0;
        d.conversationLog.push_back(std::move(entry));
    }

    if (v >= 169) {
        const uint32_t pairs = in.u32();
        if (!in.fits(pairs, 8)) return;
        d.selectedAmmo.reserve(pairs);
        for (uint32_t i = 0; i < pairs && in.ok(); ++i) {
            const int32_t weapon = in.i32();
            const int32_t ammo = in.i32();
            d.selectedAmmo.emplace_back(weapon, ammo);
        }
    }
}

void decodeRecord(RecordFieldReader& in, DecodedRecord& d) {
    const uint16_t v = d.version;
    d.storedId = v >= 186 ? in.i32() : in.i16();
    d.key = in.u32();
    in.u8();  // always 0
    d.hidden = in.u8();
    d.editorMark = in.u8();
    d.draggable = in.u8();
    d.started = in.u8();
    d.graphicsEffect = in.u8();
    d.fixedElevation = in.u8();
    d.soundscapeId = in.u8();
    d.soundscapeStrength = in.f32();
    d.pulseDuration = in.f32();
    d.pulseFrequency = in.f32();
    if (v >= 171) d.onMinimap = in.u8();
    if (v >= 173) {
        d.cameraAreaInner = in.f32();
        d.cameraAreaOuter = in.f32();
        d.cameraAreaAngle = in.f32();
    }
    if (v >= 181) d.customTextures = in.u8();
    if (in.u8() == 1) {
        d.shakeRadius = in.f32();
        d.shakeStrength = in.f32();
        d.shakeTimeLeft = in.f32();
        d.shakeDuration = in.f32();
    }
    d.labelText = in.text(kRecordTextBuffer);
    d.labelOn = in.u8();
    d.holderId = in.i32();

    const uint16_t attachments = in.u16();
    if (!in.fits(attachments, v >= 187 ? 16 : 14)) return;
    d.attachments.reserve(attachments);
    for (uint32_t i = 0; i < attachments && in.ok(); ++i) {
        ActorAttachment attachment;
        attachment.actorId = v >= 187 ? in.i32() : in.u16();
        attachment.angleOffset = in.f32();
        attachment.offsetX = in.f32();
        attachment.offsetY = in.f32();
        d.attachments.push_back(attachment);
    }

    const uint32_t slots = in.u32();
    if (!in.fits(slots, kMinSlotBytes)) return;
    d.inventory.reserve(slots);
    for (uint32_t i = 0; i < slots && in.ok(); ++i) {
        InventorySlot slot;
        slot.itemTypeId = 0;
        slot.count = 0;
        slot.amount = 0.0f;
        slot.slotIndex = static_cast<int32_t>(i);
        slot.linkedSlot = -1;
        if (in.u8() == 0) {
            slot.itemTypeId = in.i32();
            slot.count = in.i32();
            slot.amount = static_cast<float>(in.f64());
            slot.value = in.f64();
            slot.wielded = in.u8();
            slot.noDrop = in.u8();
            slot.linkedSlot = in.i16();
        }
        d.inventory.push_back(slot);
    }

    d.makePropOnHit = in.u8();
    d.encounterSpawn = in.u8();
    d.type = in.i8();
    if (!in.ok()) return;
    if (d.type < ActorObject || d.type > ActorLight) {
        in.fail();
        return;
    }

    if (d.type == ActorItem) {
        d.itemTypeId = in.i16();
        d.itemCount = in.u16();
        d.itemAmount = in.f64();
        d.itemValue = in.f64();
        d.ownerId = in.i32();
    }
    if (d.type == ActorBot) decodeBot(in, d);
    if (d.type == ActorTerrain) {
        d.rootTextureScaleX = in.f32();
        d.rootTextureScaleY = 2.0f * d.rootTextureScaleX;
        if (v >= 176) d.rootTextureScaleY = in.f32();
        d.rootTextureOffsetX = in.f32();
        d.rootTextureOffsetY = in.f32();
        if (v >= 189) {
            d.rootZBias = in.f32();
            d.rootRenderOrderBias = in.f32();
        }
        d.rootAngleX = in.f32();
        d.rootAngleY = in.f32();
        d.rootEffect3d = in.u8();
        d.rootHeight = in.f32();
        d.tallObject = in.u8();
        d.terrainPhysics = in.u8();
        d.roof = in.u8();
        d.bridge = in.u8();
        d.subdivision = in.u8();
        d.sunlightFiltering = in.f32();
        d.rootTexturePath = in.text(kRecordTextBuffer);
    }
    if (d.type == ActorLight) {
        d.lightRed = in.u8();
        d.lightGreen = in.u8();
        d.lightBlue = in.u8();
        d.lightArea = in.f32();
        if (v >= 192) d.storedLightAltitude = in.f32();
        d.lightNoShadows = in.u8();
    }
    if (d.type == ActorObject) {
        d.collideBots = in.u8();
        d.collideObjects = in.u8();
        d.collideTerrain = in.u8();
        d.collidePlayer = in.u8();
        d.tallObject = in.u8();
        d.hitScript = in.text(kRecordTextBuffer);
    }

    const uint8_t linked = in.u8();
    if (!in.fits(linked, 4)) return;
    for (uint32_t i = 0; i < linked && in.ok(); ++i) d.linkedIds.push_back(in.i32());
    if (d.type == ActorObject || d.type == ActorItem || d.type == ActorTerrain) d.altitude = in.f32();
    d.visible = in.u8();
    d.lifetime = in.f32();
    d.objectFile = in.text(kRecordTextBuffer);
    d.name = in.text(kRecordTextBuffer);
    d.storedPairFirst = in.i16();
    d.storedPairSecond = in.i16();

    const uint8_t variables = in.u8();
    if (!in.fits(variables, 12)) return;
    for (uint32_t i = 0; i < variables && in.ok(); ++i) {
        const int32_t variableId = in.i32();
        const double value = in.f64();
        d.variables.emplace_back(variableId, value);
    }
    d.projectileRange = in.f32();
    const uint32_t executed = in.u32();
    if (!in.fits(executed, 4)) return;
    d.executedSingleActions.reserve(executed);
    for (uint32_t i = 0; i < executed && in.ok(); ++i) d.executedSingleActions.push_back(in.i32());
    for (std::vector<std::string>* list : {&d.loopSounds, &d.tags}) {
        const uint8_t count = in.u8();
        if (!in.fits(count, 4)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) list->push_back(in.text(kRecordTextBuffer));
    }

    const uint8_t scripts = in.u8();
    if (!in.fits(scripts, kMinMapScriptBytes)) return;
    d.mapScripts.resize(scripts);
    for (uint32_t i = 0; i < scripts && in.ok(); ++i) decodeMapScript(in, d.mapScripts[i]);
    decodeWaitingScripts(in, d.ownId, d.waitingScripts);

    d.shapeKind = in.i8();
    d.bullet = in.u8();
    d.hasMass = in.u8();
    d.faceFlightDirection = in.u8();
    d.projectileAffectedByGravity = in.u8();
    d.firedProjectile = in.u8();
    if (d.firedProjectile) d.deflectable = in.u8();
    d.movementAxisOn = in.u8();
    if (d.movementAxisOn) d.movementAxisAngle = in.f32();
    if (d.hasMass) {
        const uint8_t ignored = in.u8();
        if (!in.fits(ignored, 2)) return;
        for (uint32_t i = 0; i < ignored && in.ok(); ++i) d.rayIgnoredActors.push_back(in.u16());
    }
    const uint8_t forces = in.u8();
    if (!in.fits(forces, 17)) return;
    for (uint32_t i = 0; i < forces && in.ok(); ++i) {
        TimedForce force;
        force.fade = in.u8();
        force.forceX = in.f32();
        force.forceY = in.f32();
        force.secondsLeft = in.f32();
        force.totalSeconds = in.f32();
        d.timedForces.push_back(force);
    }
    if (d.shapeKind == ShapeRectangle || d.shapeKind == ShapeCircle) {
        d.shapeWidth = in.f32();
        d.shapeHeight = in.f32();
    } else if (d.shapeKind == ShapeChain) {
        d.chainWidth = in.f32();
        const uint16_t vertices = in.u16();
        if (!in.fits(vertices, kMinChainVertexBytes)) return;
        d.chainOutline.vertices.reserve(vertices);
        std::string edgeTexture;  // a vertex with the same-texture flag keeps the previous one
        for (uint32_t i = 0; i < vertices && in.ok(); ++i) {
            const float vx = in.f32();
            const float vy = in.f32();
            const float vz = in.f32();
            if (in.u8() == 0) edgeTexture = in.text(kRecordTextBuffer);
            d.chainOutline.addVertex(vx, vy, vz);
            d.chainOutline.vertices.back().edgeTexture = edgeTexture;
        }
    }
    const uint8_t replacements = in.u8();
    if (!in.fits(replacements, 8)) return;
    for (uint32_t i = 0; i < replacements && in.ok(); ++i) {
        std::string from = in.text(kRecordTextBuffer);
        std::string to = in.text(kRecordTextBuffer);
        d.textureReplacements.emplace_back(std::move(from), std::move(to));
    }

    if (d.type != ActorBot) {
        const uint8_t parts = in.u8();
        if (!in.fits(parts, kMinBodyPartBytes)) return;
        d.bodyParts.resize(parts);
        for (uint32_t i = 0; i < parts && in.ok(); ++i) decodeBodyPart(in, v, d.bodyParts[i]);
        decodeAnimations(in, v, d.animations);
        d.fadeFactor = in.f32();
        d.fadeTarget = in.f32();
        d.fadeTimeLeft = in.f32();
        d.alpha = in.f32();
    }

    const uint8_t lights = in.u8();
    if (!in.fits(lights, kMinLightBytes)) return;
    for (uint32_t i = 0; i < lights && in.ok(); ++i) {
        DynamicLight light;
        light.red = in.i16();
        light.green = in.i16();
        light.blue = in.i16();
        light.targetRadius = light.radius = static_cast<float>(in.f64());
        light.shadowFlag = in.u8();
        light.bodyPartId = -1;
        if (v >= 191) {
            light.bodyPartId = in.i32();
            light.offsetX = in.f32();
            light.offsetY = in.f32();
            light.heightOffset = in.f32();
        }
        d.lights.push_back(light);
    }
    d.tintTime = static_cast<float>(in.f64());
    d.tintRed = in.i32();
    d.tintGreen = in.i32();
    d.tintBlue = in.i32();
    d.x = in.f32();
    d.y = in.f32();
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) in.fail();  // no place on any map
    d.angle = in.f32();
    d.groundElevation = in.f32();
    d.canRotate = in.u8();

    const uint8_t joints = in.u8();
    if (!in.fits(joints, kMinJointBytes)) return;
    for (uint32_t i = 0; i < joints && in.ok(); ++i) {
        ActorJoint joint;
        joint = ActorJoint{};
        joint.kind = in.u8();
        joint.partnerId = in.u16();
        joint.anchorAX = in.f32();
        joint.anchorAY = in.f32();
        joint.anchorBX = in.f32();
        joint.anchorBY = in.f32();
        joint.lengthOrAngle = in.f32();
        joint.builtByPartner = in.u8();
        if (joint.kind == JointRevolute) {
            joint.lowerAngle = in.f32();
            joint.upperAngle = in.f32();
            joint.springAngle = in.f32();
            joint.frequency = in.f32();
            joint.motorSpeed = in.f32();
        } else if (joint.kind == JointDistance) {
            joint.frequency = in.f32();
        }
        d.joints.push_back(joint);
    }
    d.density = in.f32();
    d.damping = in.f32();
    d.bounciness = in.f64();
    in.u8();  // the end marker; its value was never checked
}

void applyBot(Actor& actor, const DecodedRecord& d) {
    actor.autoDifficulty = d.autoDifficulty;
    actor.relationGroup = d.relationGroup;
    actor.footStepImageLeft = d.footStepImageLeft;
    actor.footStepImageRight = d.footStepImageRight;
    actor.portrait = d.portrait;
    actor.raceId = d.raceId;
    actor.aiAwake = d.aiAwake;
    actor.invulnerable = d.invulnerable;
    if (!actor.aiBrain) actor.aiBrain = new Brain(&actor);
    applyBrainBlock(*actor.aiBrain, d.brain);
    actor.dialogue = d.dialogue;
    actor.side = d.side;
    actor.sideRelations = d.sideRelations;
    while (static_cast<int32_t>(actor.inventory.size()) <= actor.inventoryLastSlot) {
        InventorySlot slot;
        slot.itemTypeId = -1;
        slot.count = -1;
        slot.amount = 1.0f;
        slot.wielded = 0;
        slot.value = 0.0;
        slot.linkedSlot = -1;
        slot.slotIndex = static_cast<int32_t>(actor.inventory.size());
        actor.inventory.push_back(slot);
    }
    actor.stunTime = d.stunTime;
    actor.talkDisabled = d.talkDisabled;
    actor.speedBoostFactor = d.speedBoostFactor;
    actor.speedBoostTime = d.speedBoostTime;
    actor.poisonEntries = d.poisonEntries;
    actor.removedBodyParts.clear();
    for (int32_t partId : d.removedBodyParts) actor.addRemovedBodyPart(partId);
    actor.harmlessActors = d.harmlessActors;
    actor.skills = d.skills;
    actor.conversationLog = d.conversationLog;
    actor.selectedAmmo.clear();
    for (const auto& [weapon, ammo] : d.selectedAmmo) actor.selectedAmmo[weapon] = ammo;
}

void applyRecord(Actor& actor, const DecodedRecord& d, bool rebuildPhysics) {
    const uint16_t v = d.version;
    actor.storedId = d.storedId;
    actor.playingAnimationCount = 0;
    actor.key = static_cast<int32_t>(d.key);
    actor.hidden = d.hidden;
    actor.editorMark = 0;  // a loaded actor never carries the editor's mark
    actor.draggable = d.draggable;
    actor.started = d.started;
    actor.graphicsEffect = d.graphicsEffect;
    actor.fixedElevation = d.fixedElevation;
    actor.soundscapeId = d.soundscapeId;
    actor.soundscapeStrength = d.soundscapeStrength; // kept also for id 0, as the old reader does
    actor.setSoundscape(d.soundscapeId, d.soundscapeStrength);
    actor.pulseDuration = d.pulseDuration;
    actor.pulseFrequency = d.pulseFrequency;
    actor.onMinimap = d.onMinimap;
    actor.cameraAreaInner = d.cameraAreaInner;
    actor.cameraAreaOuter = d.cameraAreaOuter;
    actor.cameraAreaAngle = d.cameraAreaAngle;
    actor.customTextures = d.customTextures;
    actor.shakeRadius = d.shakeRadius;
    actor.shakeStrength = d.shakeStrength;
    actor.shakeTimeLeft = d.shakeTimeLeft;
    actor.shakeDuration = d.shakeDuration;
    actor.labelText = d.labelText;
    actor.labelOn = d.labelOn;
    actor.holderId = d.holderId;
    actor.attachments = d.attachments;
    actor.inventory = d.inventory;
    actor.makePropOnHit = d.makePropOnHit;
    actor.encounterSpawn = d.encounterSpawn;
    actor.setType(d.type);

    if (d.type == ActorItem) {
        actor.itemTypeId = d.itemTypeId;
        actor.itemCount = d.itemCount;
        actor.itemAmount = d.itemAmount;
        actor.itemValue = d.itemValue;
        actor.ownerId = d.ownerId;
    }
    if (d.type == ActorBot) applyBot(actor, d);
    BodyPart* root = actor.rootBodyPart;
    if (d.type == ActorTerrain && root) {
        root->textureScaleX = d.rootTextureScaleX;
        root->textureScaleY = d.rootTextureScaleY;
        root->textureOffsetX = d.rootTextureOffsetX;
        root->textureOffsetY = d.rootTextureOffsetY;
        if (d.rootZBias) root->zBias = *d.rootZBias;
        if (d.rootRenderOrderBias) root->renderOrderBias = *d.rootRenderOrderBias;
        root->angleX = d.rootAngleX;
        root->angleY = d.rootAngleY;
        root->effect3d = d.rootEffect3d;
        root->height = d.rootHeight;
        root->texturePath = d.rootTexturePath;
    }
    if (d.type == ActorTerrain) {
        actor.tallObject = d.tallObject;
        actor.terrainPhysics = d.terrainPhysics;
        actor.roof = d.roof;
        actor.bridge = d.bridge;
        actor.subdivision = d.subdivision;
        actor.sunlightFiltering = d.sunlightFiltering;
    }
    if (d.type == ActorLight) {
        actor.lightRed = d.lightRed;
        actor.lightGreen = d.lightGreen;
        actor.lightBlue = d.lightBlue;
        actor.lightArea = d.lightArea;
        actor.altitude = v < 195 ? d.lightArea / 2.0 : d.storedLightAltitude;
        actor.lightNoShadows = d.lightNoShadows;
        if (v < 171) actor.onMinimap = 0;
    }
    if (d.type == ActorObject) {
        actor.collideBots = d.collideBots;
        actor.collideObjects = d.collideObjects;
        actor.collideTerrain = d.collideTerrain;
        actor.collidePlayer = d.collidePlayer;
        actor.tallObject = d.tallObject;
        actor.hitScript = d.hitScript;
    }

    actor.linkedIds = d.linkedIds;
    if (d.type == ActorObject || d.type == ActorItem || d.type == ActorTerrain) {
        actor.altitude = d.altitude;
        actor.resetElevationCache();
    }
    actor.visible = d.visible;
    actor.lifetime = d.lifetime;
    actor.objectFile = d.objectFile;
    actor.name = d.name;
    actor.storedPairFirst = d.storedPairFirst * 0.01;
    actor.storedPairSecond = d.storedPairSecond * 0.01;

    std::fill(std::begin(actor.variables), std::end(actor.variables), 0.0f);
    actor.variableMap.clear();
    for (const auto& [variableId, value] : d.variables) actor.setVariable(variableId, value);
    actor.variables[VarThis] = static_cast<float>(actor.id);
    addWieldedBonuses(actor); // the record holds them without; the live bot with

    actor.projectileRange = d.projectileRange;
    actor.executedSingleActions = d.executedSingleActions;

    // A loop that still plays is stopped before the stored ones start again, so that no
    // sound plays twice or outlives its entry.
    actor.stopAllLoopSounds();
    for (const std::string& sound : d.loopSounds)
        if (sound != "dragging") actor.startLoopSound(sound);
    actor.tags.clear();
    for (const std::string& tag : d.tags) actor.addTag(tag);

    actor.mapScripts = d.mapScripts;
    actor.waitingScripts = d.waitingScripts;

    actor.shapeKind = d.shapeKind;
    actor.bullet = d.bullet;
    actor.hasMass = d.hasMass;
    actor.faceFlightDirection = d.faceFlightDirection;
    actor.projectileAffectedByGravity = d.projectileAffectedByGravity;
    actor.firedProjectile = d.firedProjectile;
    if (d.deflectable) actor.deflectable = *d.deflectable;
    actor.movementAxisOn = d.movementAxisOn;
    if (d.movementAxisAngle) actor.movementAxisAngle = *d.movementAxisAngle;
    actor.rayIgnoredActors = d.rayIgnoredActors;
    actor.timedForces = d.timedForces;
    switch (d.shapeKind) {
    case ShapeRectangle: actor.makeRectangleShape(d.shapeWidth, d.shapeHeight); break;
    case ShapeCircle: actor.makeCircleShape(d.shapeWidth, d.shapeHeight); break;
    case ShapeChain: actor.makeChainShape(d.chainOutline, d.chainWidth); break;
    case ShapeRayPhysics: actor.switchToRayPhysics(); break;
    default: break;
    }
    actor.setBullet(d.bullet != 0);
    actor.textureReplacements = d.textureReplacements;

    if (d.type != ActorBot) {
        actor.removeAllBodyParts();
        const uint8_t nodesWere = actor.nodesEnabled;
        actor.nodesEnabled = 0;
        for (const StoredBodyPart& part : d.bodyParts) applyBodyPart(actor, part, v, false, -1);
        applyAnimations(actor, d.animations);
        actor.nodesEnabled = nodesWere;
        actor.fadeFactor = d.fadeFactor;
        actor.fadeTarget = d.fadeTarget;
        actor.fadeTimeLeft = d.fadeTimeLeft;
        actor.alpha = d.alpha;
    }

    actor.attachedLights = d.lights;
    actor.tintTime = d.tintTime;
    actor.tintRed = d.tintRed;
    actor.tintGreen = d.tintGreen;
    actor.tintBlue = d.tintBlue;

    const float mapSize = actor.world ? actor.world->getMapSize() : static_cast<float>(actor.worldHalfSize);
    const float px = std::clamp(d.x, -mapSize, mapSize);
    const float py = std::clamp(d.y, -mapSize, mapSize);
    if (px < -kFarOutside || px > kFarOutside) actor.removeRequested = 1;
    actor.previousX = px;
    actor.previousY = py;
    actor.previousAngle = d.angle;
    actor.setPositionClamped(px, py, true);
    actor.setAngle(d.angle);

    actor.groundElevation = d.groundElevation;
    actor.resetElevationCache();
    actor.canRotate = d.canRotate;

    // removeJoint takes a record's Box2D joints down with it, so none keeps its address.
    while (!actor.joints.empty()) actor.removeJoint(static_cast<int32_t>(actor.joints.size()) - 1);
    for (const ActorJoint& joint : d.joints) actor.addJointRecord(joint);
    actor.density = d.density;
    actor.damping = d.damping;
    actor.bounciness = d.bounciness;

    if (d.type == ActorTerrain) actor.rebuildTerrainGraphics();
    if (d.type == ActorObject) actor_update_body_part(&actor, actor.rootBodyPart);
    actor.positionChanged = 1;
    if (rebuildPhysics) ActorRecreatePhysics(&actor);
}

}  // namespace

void actorSerialize(const Actor& actor, ByteStream& out) {
    actorprofile::Section section(kSectionActorSerialize);
    const bool bot = actor.type == ActorBot;
    const bool terrain = actor.type == ActorTerrain;
    int32_t storedSlots = 0;
    WieldFreeValues wieldFree{};
    {
        Stage stage(1);
        out.writeUInt8(kRecordMarker);
        out.writeUInt16(kActorRecordVersion);
        out.writeInt32(actor.getId());
        out.writeUInt32(static_cast<uint32_t>(actor.key));
        out.writeUInt8(0);
        out.writeUInt8(actor.hidden);
        out.writeUInt8(actor.editorMark);
        out.writeUInt8(actor.draggable);
        out.writeUInt8(actor.started);
        out.writeUInt8(actor.graphicsEffect);
        out.writeUInt8(actor.fixedElevation);
        out.writeUInt8(actor.soundscapeId);
        out.writeFloat(actor.soundscapeStrength);
        out.writeFloat(actor.pulseDuration);
        out.writeFloat(actor.pulseFrequency);
        out.writeUInt8(actor.onMinimap);
        out.writeFloat(actor.cameraAreaInner);
        out.writeFloat(actor.cameraAreaOuter);
        out.writeFloat(actor.cameraAreaAngle);
        out.writeUInt8(actor.customTextures);
        const bool shake = actor.shakeTimeLeft >= 0.0f && actor.shakeStrength > 0.0f;
        out.writeUInt8(shake ? 1 : 0);
        if (shake) {
            out.writeFloat(actor.shakeRadius);
            out.writeFloat(actor.shakeStrength);
            out.writeFloat(actor.shakeTimeLeft);
            out.writeFloat(actor.shakeDuration);
        }
        writeText(out, actor.labelText, "label", actor);
        out.writeUInt8(actor.labelOn);
        out.writeInt32(actor.holderId);
        const uint32_t attachments = storedCount(actor.attachments.size(), 65535, "attachments", actor.id);
        out.writeUInt16(static_cast<uint16_t>(attachments));
        for (uint32_t i = 0; i < attachments; ++i) {
            const ActorAttachment& attachment = actor.attachments[i];
            out.writeInt32(attachment.actorId);
            out.writeFloat(attachment.angleOffset);
            out.writeFloat(attachment.offsetX);
            out.writeFloat(attachment.offsetY);
        }
    }
    {
        Stage stage(2);
        for (size_t i = 0; i < actor.inventory.size(); ++i) {
            const InventorySlot& slot = actor.inventory[i];
            if (slot.count > 0 || slot.linkedSlot != -1) storedSlots = static_cast<int32_t>(i) + 1;
        }
        out.writeInt32(storedSlots);
        for (int32_t i = 0; i < storedSlots; ++i) {
            const InventorySlot& slot = actor.inventory[static_cast<size_t>(i)];
            if (slot.count <= 0) {
                out.writeUInt8(1);
                continue;
            }
            out.writeUInt8(0);
            out.writeInt32(slot.itemTypeId);
            out.writeInt32(slot.count);
            out.writeDouble(slot.amount);
            out.writeDouble(slot.value);
            out.writeUInt8(slot.wielded);
            out.writeUInt8(slot.noDrop);
            out.writeInt16(slot.linkedSlot);
        }
        wieldFree = valuesWithoutWieldedItems(actor);

        out.writeUInt8(actor.makePropOnHit);
        out.writeUInt8(actor.encounterSpawn);
        out.writeUInt8(static_cast<uint8_t>(actor.type));
        if (actor.type == ActorItem) {
            out.writeInt16(static_cast<int16_t>(actor.itemTypeId));
            int32_t count = actor.itemCount;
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
        if (bot) {
            out.writeUInt8(static_cast<uint8_t>(actor.autoDifficulty));
            writeText(out, actor.relationGroup, "relation group", actor);
            writeText(out, actor.footStepImageLeft, "left footstep image", actor);
            writeText(out, actor.footStepImageRight, "right footstep image", actor);
            writeText(out, actor.portrait, "portrait", actor);
            out.writeInt32(actor.raceId);
            out.writeUInt8(actor.aiAwake);
            out.writeUInt8(actor.invulnerable);
            if (actor.aiBrain) {
                Brain::save(out, *actor.aiBrain);
            } else {
                Brain blank(nullptr);  // a bot always has one; the block must be there
                Brain::save(out, blank);
            }
            SerializeDialogue(out, actor);
            out.writeUInt8(actor.side);
            size_t relations = 0;
            for (size_t i = 0; i < actor.sideRelations.size(); ++i)
                if (!isZero(actor.sideRelations[i])) relations = i + 1;
            const uint32_t storedRelations = storedCount(relations, 255, "side relations", actor.id);
            out.writeUInt8(static_cast<uint8_t>(storedRelations));
            for (uint32_t i = 0; i < storedRelations; ++i) out.writeFloat(static_cast<float>(actor.sideRelations[i]));
            out.writeDouble(actor.stunTime);
            out.writeUInt8(actor.talkDisabled);
            out.writeFloat(actor.speedBoostFactor);
            out.writeFloat(actor.speedBoostTime);
            const uint32_t poisons = writeCount8(out, actor.poisonEntries, "poison entries", actor);
            for (uint32_t i = 0; i < poisons; ++i) {
                const PoisonEntry& entry = actor.poisonEntries[i];
                out.writeInt32(entry.sourceId);
                out.writeFloat(entry.damagePerSecond);
                out.writeFloat(entry.secondsLeft);
            }
            for (const std::vector<int32_t>* list : {&actor.removedBodyParts, &actor.harmlessActors}) {
                out.writeInt32(static_cast<int32_t>(list->size()));
                for (int32_t value : *list) out.writeInt32(value);
            }
            const uint32_t skills = storedCount(actor.skills.size(), 65535, "skills", actor.id);
            out.writeUInt16(static_cast<uint16_t>(skills));
            for (uint32_t i = 0; i < skills; ++i) {
                const ActorSkill& skill = actor.skills[i];
                writeText(out, skill.name, "skill name", actor);
                out.writeDouble(skill.cooldown);
                out.writeUInt8(skill.fromRace);
                out.writeUInt8(skill.learned);
            }
            const size_t logSize = actor.conversationLog.size();
            const size_t firstEntry = logSize > kConversationLogKept ? logSize - kConversationLogKept : 0;
            out.writeUInt16(static_cast<uint16_t>(logSize - firstEntry));
            for (size_t i = firstEntry; i < logSize; ++i) {
                const ConversationLogEntry& entry = actor.conversationLog[i];
                writeText(out, entry.text, "conversation text", actor);
                writeText(out, entry.speakerName, "conversation speaker", actor);
                out.writeUInt8(entry.lineFlag);
                out.writeUInt8(entry.conversationEnd);
            }
            out.writeInt32(static_cast<int32_t>(actor.selectedAmmo.size()));
            for (const auto& [weapon, ammo] : actor.selectedAmmo) {
                out.writeInt32(weapon);
                out.writeInt32(ammo);
            }
        }
    }
    {
        Stage stage(3);
        const BodyPart* root = actor.rootBodyPart;
        if (terrain) {
            const BodyPart blank;
            const BodyPart& part = root ? *root : blank;
            for (float value : {part.textureScaleX, part.textureScaleY, part.textureOffsetX, part.textureOffsetY,
                                part.zBias, part.renderOrderBias, part.angleX, part.angleY})
                out.writeFloat(value);
            out.writeUInt8(part.effect3d);
            out.writeFloat(part.height);
            for (uint8_t flag : {actor.tallObject, actor.terrainPhysics, actor.roof, actor.bridge, actor.subdivision})
                out.writeUInt8(flag);
            out.writeFloat(actor.sunlightFiltering);
            writeText(out, part.texturePath, "terrain texture path", actor);
        }
        if (actor.type == ActorLight) {
            out.writeUInt8(static_cast<uint8_t>(actor.lightRed));
            out.writeUInt8(static_cast<uint8_t>(actor.lightGreen));
            out.writeUInt8(static_cast<uint8_t>(actor.lightBlue));
            out.writeFloat(static_cast<float>(actor.lightArea));
            out.writeFloat(static_cast<float>(actor.altitude));
            out.writeUInt8(actor.lightNoShadows);
        }
        if (actor.type == ActorObject) {
            for (uint8_t flag : {actor.collideBots, actor.collideObjects, actor.collideTerrain, actor.collidePlayer})
                out.writeUInt8(flag);
            out.writeUInt8(actor.tallObject);
            writeText(out, actor.hitScript, "hit script", actor);
        }
        const uint32_t linked = writeCount8(out, actor.linkedIds, "linked actors", actor);
        for (uint32_t i = 0; i < linked; ++i) out.writeInt32(actor.linkedIds[i]);
        if (actor.type == ActorObject || actor.type == ActorItem || terrain)
            out.writeFloat(static_cast<float>(actor.altitude));
        out.writeUInt8(actor.visible);
        out.writeFloat(actor.lifetime);
    }
    {
        Stage stage(4);
        writeText(out, actor.objectFile, "object file", actor);
        writeText(out, actor.name, "name", actor);
        out.writeInt16(static_cast<int16_t>(truncateToInt32(actor.storedPairFirst * 100.0)));
        out.writeInt16(static_cast<int16_t>(truncateToInt32(actor.storedPairSecond * 100.0)));

        // Fixed variables that are not 0, by id, then the named ones; ids of fixed variables
        // left over in the map are not stored.
        std::vector<std::pair<int32_t, double>> variables;
        for (int32_t i = 0; i < kFixedVariableCount; ++i) {
            float value = actor.variables[i];
            if (i == VarArmor) value = wieldFree.armor;
            if (i == VarBlock) value = wieldFree.block;
            if (!isZero(value)) variables.emplace_back(i, value);
        }
        for (const auto& [variableId, value] : actor.variableMap)
            if (variableId < 0 || variableId >= kFixedVariableCount) variables.emplace_back(variableId, value);
        const uint32_t count = writeCount8(out, variables, "variables", actor);
        for (uint32_t i = 0; i < count; ++i) {
            out.writeInt32(variables[i].first);
            out.writeDouble(variables[i].second);
        }
        out.writeFloat(actor.projectileRange);
        out.writeInt32(static_cast<int32_t>(actor.executedSingleActions.size()));
        for (int32_t actionId : actor.executedSingleActions) out.writeInt32(actionId);
    }
    {
        Stage stage(5);
        const uint32_t sounds = writeCount8(out, actor.loopSounds, "loop sounds", actor);
        for (uint32_t i = 0; i < sounds; ++i) writeText(out, actor.loopSounds[i].name, "loop sound", actor);
        const uint32_t tags = writeCount8(out, actor.tags, "tags", actor);
        for (uint32_t i = 0; i < tags; ++i) writeText(out, actor.tags[i], "tag", actor);
    }
    {
        Stage stage(6);
        const uint32_t scripts = writeCount8(out, actor.mapScripts, "map scripts", actor);
        for (uint32_t i = 0; i < scripts; ++i) SerializeMapScript(out, actor.mapScripts[i], actor.id);
        SerializeWaitingScripts(actor, out);
        out.writeUInt8(static_cast<uint8_t>(actor.shapeKind));
        for (uint8_t flag : {actor.bullet, actor.hasMass, actor.faceFlightDirection, actor.projectileAffectedByGravity})
            out.writeUInt8(flag);
        out.writeUInt8(actor.firedProjectile);
        if (actor.firedProjectile) out.writeUInt8(actor.deflectable);
        out.writeUInt8(actor.movementAxisOn);
        if (actor.movementAxisOn) out.writeFloat(actor.movementAxisAngle);
        if (actor.hasMass) {
            const uint32_t ignored = writeCount8(out, actor.rayIgnoredActors, "ray-ignored actors", actor);
            for (uint32_t i = 0; i < ignored; ++i) out.writeUInt16(static_cast<uint16_t>(actor.rayIgnoredActors[i]));
        }
        const uint32_t forces = writeCount8(out, actor.timedForces, "timed forces", actor);
        for (uint32_t i = 0; i < forces; ++i) {
            const TimedForce& force = actor.timedForces[i];
            out.writeUInt8(force.fade);
            out.writeFloat(force.forceX);
            out.writeFloat(force.forceY);
            out.writeFloat(force.secondsLeft);
            out.writeFloat(force.totalSeconds);
        }
    }
    {
        Stage stage(7);
        if (actor.shapeKind == ShapeRectangle || actor.shapeKind == ShapeCircle) {
            out.writeFloat(actor.shapeWidth);
            out.writeFloat(actor.shapeHeight);
        } else if (actor.shapeKind == ShapeChain) {
            out.writeFloat(actor.chainWidth);
            const std::vector<PolygonVertex>& vertices = actor.physicsOutline.vertices;
            const uint32_t count = storedCount(vertices.size(), 65535, "physics outline", actor.id);
            out.writeUInt16(static_cast<uint16_t>(count));
            for (uint32_t i = 0; i < count; ++i) {
                out.writeFloat(vertices[i].x);
                out.writeFloat(vertices[i].y);
                out.writeFloat(vertices[i].z);
                const bool same = i > 0 && vertices[i].edgeTexture == vertices[i - 1].edgeTexture;
                out.writeUInt8(same ? 1 : 0);
                if (!same) writeText(out, vertices[i].edgeTexture, "outline texture path", actor);
            }
        }
        const uint32_t replacements = writeCount8(out, actor.textureReplacements, "texture replacements", actor);
        for (uint32_t i = 0; i < replacements; ++i) {
            writeText(out, actor.textureReplacements[i].first, "texture replacement", actor);
            writeText(out, actor.textureReplacements[i].second, "texture replacement", actor);
        }
        if (terrain) {
            out.writeUInt8(0);
        } else if (!bot) {
            static const std::vector<BodyPart*> kNoParts;
            const std::vector<BodyPart*>& parts = actor.rootBodyPart ? actor.rootBodyPart->children : kNoParts;
            const uint32_t count = writeCount8(out, parts, "body parts", actor);
            for (uint32_t i = 0; i < count; ++i) SerializeBodyPart(actor, out, *parts[i]);
        }
        if (!bot) {
            SerializeAnimations(actor, out);
            out.writeFloat(actor.fadeFactor);
            out.writeFloat(actor.fadeTarget);
            out.writeFloat(actor.fadeTimeLeft);
            out.writeFloat(actor.alpha);
        }
    }
    {
        Stage stage(8);
        const uint32_t lights = writeCount8(out, actor.attachedLights, "lights", actor);
        for (uint32_t i = 0; i < lights; ++i) {
            const DynamicLight& light = actor.attachedLights[i];
            out.writeInt16(static_cast<int16_t>(light.red));
            out.writeInt16(static_cast<int16_t>(light.green));
            out.writeInt16(static_cast<int16_t>(light.blue));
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
        out.writeFloat(actor.x);
        out.writeFloat(actor.y);
        out.writeFloat(static_cast<float>(actor.getAngle()));
        out.writeFloat(actor.groundElevation);
        out.writeUInt8(actor.canRotate);
        const uint32_t joints = writeCount8(out, actor.joints, "joints", actor);
        for (uint32_t i = 0; i < joints; ++i) {
            const ActorJoint& joint = *actor.joints[i];
            out.writeUInt8(static_cast<uint8_t>(joint.kind));
            out.writeUInt16(joint.partnerId);
            for (float value : {joint.anchorAX, joint.anchorAY, joint.anchorBX, joint.anchorBY, joint.lengthOrAngle})
                out.writeFloat(value);
            out.writeUInt8(joint.builtByPartner);
            if (joint.kind == JointRevolute) {
                for (float value :
                     {joint.lowerAngle, joint.upperAngle, joint.springAngle, joint.frequency, joint.motorSpeed})
                    out.writeFloat(value);
            } else if (joint.kind == JointDistance) {
                out.writeFloat(joint.frequency);
            }
        }
        out.writeFloat(actor.density);
        out.writeFloat(actor.damping);
        out.writeDouble(actor.bounciness);
    }
    {
        // The wielded items were never taken off (the stored armour and block left their
        // bonuses out instead, valuesWithoutWieldedItems), so there is nothing to wield again.
        Stage stage(9);
        out.writeUInt8(kEndMarker);
    }
}

bool peekActorRecordVersion(ByteStream& in, uint16_t& version) {
    const int32_t start = in.readPosition();
    uint16_t found = 0;
    const bool ok = readVersion(in, found);
    in.setReadPosition(start);
    if (ok) version = found;
    return ok;
}

RecordReadResult unserialize(Actor& actor, ByteStream& in, bool rebuildPhysics) {
    actorprofile::Section section(kSectionUnserialize);
    const int32_t start = in.readPosition();
    DecodedRecord decoded;
    if (!readVersion(in, decoded.version)) {
        in.setReadPosition(start);
        return RecordReadResult::Damaged;
    }
    if (decoded.version > kActorRecordVersion) {
        in.setReadPosition(start);
        reportError(kNewerVersionMessage, false);
        return RecordReadResult::Newer;
    }
    if (decoded.version < kOldestByteStreamActorRecord) {
        in.setReadPosition(start);
        return RecordReadResult::OldFormat;
    }
    decoded.ownId = actor.id;
    RecordFieldReader reader(in);
    decodeRecord(reader, decoded);
    if (!reader.ok()) {
        in.setReadPosition(start);
        getGameLog().writeText("Actor record of version " + std::to_string(decoded.version) + " at byte " +
                               std::to_string(start) + " is damaged; the actor is left as it was\n");
        return RecordReadResult::Damaged;
    }
    applyRecord(actor, decoded, rebuildPhysics);
    return RecordReadResult::Done;
}
