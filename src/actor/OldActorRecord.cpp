/*
 * Reads the older bit-stream actor record in two passes: each decodeOld* step fills one part of an
 * OldActorValues from an OldFieldReader, and each applyOld* step then copies that part onto the
 * Actor. Every field is gated by the record's version, and a field the version lacks keeps the
 * preset in OldActorValues. The decode steps run in stream order, and each one runs only while the
 * reader is still ok. Apply runs only after the whole decode succeeds, so a damaged or newer
 * record leaves the actor untouched. checkOldActorRecord runs the same decode with no actor, to
 * test a record.
 */
#include "actor/OldActorRecord.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/OldSubRecords.h"
#include "actor/ProfilerSection.h"
#include "actor/RecordCoding.h"
#include "actor/RecordSections.h"
#include "actor/Weapons.h"
#include "combat/Brain.h"
#include "combat/BrainOldRecord.h"
#include "engine/BitStream.h"
#include "engine/GameLog.h"
#include "world/World.h"

using namespace oldrecord;

namespace {

// Reported by applyOldTail when a hidden actor's record carries joints; that actor is then made
// visible.
const char* const kHiddenJointsMessage =
    "Joints from hidden objects are no longer supported, and this map seems to contain just such a case. As a "
    "convenience, the object will now be autoconverted to a visible object.";

// The fewest bits of a few list entries, for the count checks.
constexpr uint32_t kMinAttachmentBits = 16 + 3 * 32;
// One bit per slot, since from version 137 an empty slot is stored as just its empty bit.
constexpr uint32_t kMinSlotBits = 1;
// Matches a slot of the 68-to-88 bot inventory: i32 type, i32 count and f64 amount, 128 bits.
constexpr uint32_t kMinOldBotSlotBits = 32 + 32 + 64;
// A poison entry is an i32 source and two f32 values.
constexpr uint32_t kMinPoisonBits = 3 * 32;
// A skill is its name text, an f64 cooldown and one bit.
constexpr uint32_t kMinSkillBits = kMinTextBits + 64 + 1;
// A conversation log line is two texts and one flag bit.
constexpr uint32_t kMinLogLineBits = 2 * kMinTextBits + 1;
constexpr uint32_t kMinVariableBits = kMinPackedBits + 6;  // the oldest form: p8, p16
constexpr uint32_t kMinDiscardedBits = 64 + 64 + 6 + kMinTextBits;
// A timed force is one fade bit and four f32 values.
constexpr uint32_t kMinTimedForceBits = 1 + 4 * 32;
constexpr uint32_t kMinLightBits = 3 * kMinPackedBits + 64 + 1;
constexpr uint32_t kMinJointBits = kMinPackedBits + 6 + 5 * 32;

// One decoded old record. Fields the record's version lacks hold their presets; where the
// old game left the actor's own value, a flag says whether the record has the field.
struct OldActorValues {
    // Kept so that applyOldLooks can pass the version on to applyBodyPartOld.
    uint16_t version = 0;
    int32_t storedId = 0;
    // hasKey, like the other has* flags, is set only when the record's version carries the field;
    // otherwise apply leaves the actor's own value.
    bool hasKey = false;
    int32_t key = 0;
    uint8_t hidden = 0;
    // Presets such as draggable 1 and onMinimap 1 are what an actor gets from a version that lacks
    // the field, because apply copies these fields without a flag.
    uint8_t draggable = 1;
    uint8_t started = 0;
    uint8_t graphicsEffect = 0;
    uint8_t fixedElevation = 0;
    bool hasSoundscape = false;
    uint8_t soundscapeId = 0;
    float soundscapeStrength = 1.0f;
    float pulseDuration = 0.0f;
    float pulseFrequency = 1.0f;
    uint8_t onMinimap = 1;
    bool hasShake = false;
    float shake[4] = {};
    bool hasLabel = false;
    std::string labelText;
    uint8_t labelOn = 0;
    int32_t holderId = -1;
    std::vector<ActorAttachment> attachments;
    bool hasInventory = false;  // 89 and later, and bots of 68 to 88
    std::vector<InventorySlot> inventory;
    uint8_t makePropOnHit = 0;
    uint8_t encounterSpawn = 0;
    int32_t type = 0;

    // items
    int32_t itemTypeId = 0;
    bool hasItemCount = false;
    int32_t itemCount = 0;
    bool hasItemAmount = false;
    double itemAmount = 0.0;
    double itemValue = 0.0;
    int32_t ownerId = -1;

    // bots
    int8_t autoDifficulty = 0;
    std::string relationGroup, footStepImageLeft, footStepImageRight, portrait;
    int32_t raceId = 0;
    uint8_t aiAwake = 0;
    uint8_t invulnerable = 0;
    bool hasBrain = false;
    OldBrainBlock brain;
    bool hasDialogue = false;
    std::vector<DialogueNode> dialogue;
    bool hasSide = false;
    uint8_t side = 0;
    std::vector<double> sideRelations;
    float stunTime = 0.0f;
    uint8_t talkDisabled = 0;
    float speedBoostFactor = 0.0f, speedBoostTime = 0.0f;
    std::vector<PoisonEntry> poisonEntries;
    std::vector<int32_t> removedBodyParts;
    std::vector<int32_t> harmlessActors;
    std::vector<ActorSkill> skills;
    std::vector<ConversationLogEntry> conversationLog;

    // terrain: the root body part
    bool hasTextureScale = false;
    float textureScaleX = 0.0f;
    bool hasTextureOffset = false;
    float textureOffsetX = 0.0f, textureOffsetY = 0.0f;
    bool hasRootAngles = false;
    float rootAngleX = 0.0f, rootAngleY = 0.0f;
    uint8_t rootEffect3d = 0;
    float rootHeight = 3.0f;
    uint8_t tallObject = 1;
    uint8_t terrainPhysics = 1, roof = 0, bridge = 0, subdivision = 0;
    float sunlightFiltering = 0.35f;
    bool hasRootTexture = false;
    std::string rootTexturePath;

    // lights
    int32_t lightRed = 0, lightGreen = 0, lightBlue = 0;
    double lightArea = 0.0;
    bool hasLightNoShadows = false;
    uint8_t lightNoShadows = 0;

    // objects
    uint8_t collideBots = 1, collideObjects = 1, collideTerrain = 1, collidePlayer = 1;
    std::string hitScript;

    std::vector<int32_t> linkedIds;
    bool hasAltitude = false;
    double altitude = 0.0;
    uint8_t visible = 1;
    float lifetime = 0.0f;
    bool hasObjectFile = false;
    std::string objectFile;
    std::string name;
    double storedPairFirst = 0.0, storedPairSecond = 0.0;

    // Dropped covers versions before 85, whose variables are read and thrown away; the other two
    // forms say how the ids were stored.
    enum class Variables { Dropped, ByName, ById } variableForm = Variables::Dropped;
    std::vector<std::pair<int32_t, double>> variables;
    bool hasProjectileRange = false;
    float projectileRange = 0.0f;
    std::vector<int32_t> executedSingleActions;
    std::vector<std::string> loopSounds;
    std::vector<std::string> tags;
    std::vector<MapScript> mapScripts;
    std::vector<WaitingScript> waitingScripts;

    // Stays at its preset only until decodeOldShape reads the real value, which it always does on
    // a successful decode.
    int32_t shapeKind = 4;
    uint8_t bullet = 0, hasMass = 1;
    uint8_t faceFlightDirection = 0;
    uint8_t projectileAffectedByGravity = 1;
    uint8_t firedProjectile = 1;
    bool hasDeflectable = false;
    uint8_t deflectable = 0;
    uint8_t movementAxisOn = 0;
    bool hasMovementAxisAngle = false;
    float movementAxisAngle = 0.0f;
    std::vector<int32_t> rayIgnoredActors;
    std::vector<TimedForce> timedForces;
    float shapeWidth = 0.0f, shapeHeight = 0.0f;
    float chainWidth = 0.0f;
    Polygon chain;
    std::vector<std::pair<std::string, std::string>> textureReplacements;

    bool hasBodyParts = false;
    std::vector<OldBodyPart> bodyParts;
    actorrecord::StoredAnimations animations;
    float fadeFactor = 1.0f, fadeTarget = 1.0f, fadeTimeLeft = 0.0f;
    float alpha = 1.0f;
    bool hasLights = false;
    std::vector<DynamicLight> lights;
    bool hasTint = false;
    float tintTime = 0.0f;
    int32_t tintRed = 0, tintGreen = 0, tintBlue = 0;
    float x = 0.0f, y = 0.0f, angle = 0.0f;
    bool hasGroundElevation = false;
    float groundElevation = 0.0f;
    uint8_t canRotate = 1;
    bool hasJoints = false;
    std::vector<ActorJoint> joints;
    float density = 1.0f;
    float damping = 1.7f;
    double bounciness = -1.0;
};

// Reads a non-empty slot's fields in stream order. amount is stored as f64 and narrowed to float.
// value comes from 106, wielded from 97, noDrop from 104 and the linked slot from 136.
void readSlotFields(OldFieldReader& in, uint16_t v, InventorySlot& slot) {
    slot.itemTypeId = in.i32();
    slot.count = in.i32();
    slot.amount = static_cast<float>(in.f64());
    if (v >= 106) slot.value = in.f64();
    if (v >= 97) slot.wielded = in.bit() ? 1 : 0;
    if (v >= 104) slot.noDrop = in.bit() ? 1 : 0;
    if (v >= 136) slot.linkedSlot = in.i16();
}

// A slot as the current reader makes it before reading: every field 0, its own index its
// position, linked slot -1.
InventorySlot freshSlot(size_t position) {
    // Built field by field so that a slot with no stored fields, such as an empty one from 137 or
    // a slot of an older version, matches what the current reader would hold.
    InventorySlot slot;
    slot.itemTypeId = 0;
    slot.count = 0;
    slot.amount = 0.0f;
    slot.wielded = 0;
    slot.slotIndex = static_cast<int32_t>(position);
    slot.value = 0.0;
    slot.noDrop = 0;
    slot.linkedSlot = -1;
    return slot;
}

// The count is checked against kMinTextBits per entry before reserving. The loop stops at the
// first read that leaves the reader failed.
void readTextList(OldFieldReader& in, uint32_t count, std::vector<std::string>& list) {
    if (!in.fits(count, kMinTextBits)) return;
    list.reserve(count);
    for (uint32_t i = 0; i < count && in.ok(); ++i) list.push_back(in.text(kTextBuffer));
}

// ---- header, attachments and inventory ----

void decodeOldHeader(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    // Read as a signed packed 16-bit value, then widened to int32.
    r.storedId = in.p16s();
    if (v >= 150) {
        r.hasKey = true;
        r.key = in.i32();
    }
    // The bit from version 19 is read only to stay in step with the stream; its value is not used.
    if (v >= 19) in.bit();
    if (v >= 66) r.hidden = in.bit() ? 1 : 0;
    if (v >= 87) in.bit();  // the editor mark: a loaded actor never carries it
    if (v >= 88) r.draggable = in.bit() ? 1 : 0;
    if (v >= 115) r.started = in.bit() ? 1 : 0;
    if (v >= 120) r.graphicsEffect = in.b8();
    if (v >= 124) r.fixedElevation = in.bit() ? 1 : 0;
    if (v >= 128) {
        r.hasSoundscape = true;
        r.soundscapeId = in.b8();
        if (v >= 133) r.soundscapeStrength = in.f32();
    }
    if (v >= 154) {
        r.pulseDuration = in.f32();
        r.pulseFrequency = in.f32();
    }
    if (v >= 141) {
        r.hasShake = true;
        // hasShake is set from 141 even when this bit is clear; then all four shake values stay 0
        // and applyOldHeader writes those zeros over the actor's shake.
        if (in.bit())
            for (float& value : r.shake) value = in.f32();
    }
    if (v >= 118) {
        r.hasLabel = true;
        r.labelText = in.text(kTextBuffer);
        r.labelOn = in.bit() ? 1 : 0;
    }
    if (v >= 116) {
        r.holderId = in.i32();
        const uint16_t count = in.b16();
        // Attachment count is a 16-bit field, checked against kMinAttachmentBits each before any
        // entry is read.
        if (!in.fits(count, kMinAttachmentBits)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            ActorAttachment attachment;
            // Before version 187 the id was a 16-bit field, so it widens to 0..65535 and is never
            // negative.
            attachment.actorId = v >= 187 ? in.i32() : static_cast<int32_t>(in.b16());
            attachment.angleOffset = in.f32();
            attachment.offsetX = in.f32();
            attachment.offsetY = in.f32();
            r.attachments.push_back(attachment);
        }
    }
}

void decodeOldInventory(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    if (v >= 89) {
        r.hasInventory = true;
        const uint32_t count = in.b32();
        if (!in.fits(count, kMinSlotBits)) return;
        r.inventory.reserve(count);
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            InventorySlot slot = freshSlot(i);
            // Before 137 no empty bit exists and every slot carries its fields. An empty slot
            // keeps freshSlot's zeros and its position as index.
            const bool empty = v >= 137 ? in.bit() : false;
            if (!empty) readSlotFields(in, v, slot);
            r.inventory.push_back(slot);
        }
    }
}

void applyOldHeader(Actor& actor, const OldActorValues& r) {
    actor.storedId = r.storedId;
    // Reset on every load, together with editorMark below, whatever the actor held before.
    actor.playingAnimationCount = 0;
    if (r.hasKey) actor.key = r.key;
    actor.hidden = r.hidden;
    actor.editorMark = 0;
    actor.draggable = r.draggable;
    actor.started = r.started;
    actor.graphicsEffect = r.graphicsEffect;
    actor.fixedElevation = r.fixedElevation;
    if (r.hasSoundscape) {
        actor.soundscapeId = r.soundscapeId;
        actor.soundscapeStrength = r.soundscapeStrength;
        // setSoundscape is called only when the record carries a soundscape. Otherwise the two
        // fields go back to 0 and 1.0 without that call.
        actor.setSoundscape(r.soundscapeId, r.soundscapeStrength);
    } else {
        actor.soundscapeId = 0;
        actor.soundscapeStrength = 1.0f;
    }
    actor.pulseDuration = r.pulseDuration;
    actor.pulseFrequency = r.pulseFrequency;
    actor.onMinimap = r.onMinimap;
    if (r.hasShake) {
        actor.shakeRadius = r.shake[0];
        actor.shakeStrength = r.shake[1];
        actor.shakeTimeLeft = r.shake[2];
        actor.shakeDuration = r.shake[3];
    }
    if (r.hasLabel) actor.labelText = r.labelText;
    actor.labelOn = r.labelOn;
    actor.holderId = r.holderId;
    actor.attachments = r.attachments;
    if (r.hasInventory) actor.inventory = r.inventory;
}

// ---- the kind and its block ----

void decodeOldBot(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    // The byte is reinterpreted as signed, so 255 becomes -1.
    if (v >= 129) r.autoDifficulty = static_cast<int8_t>(in.b8());
    if (v >= 123) r.relationGroup = in.text(kTextBuffer);
    if (v >= 132) {
        r.footStepImageLeft = in.text(kTextBuffer);
        r.footStepImageRight = in.text(kTextBuffer);
    }
    if (v >= 143) r.portrait = in.text(kTextBuffer);
    // Race id is an i32 from 151, a packed 8-bit value from 32 to 150, and stays 0 before 32.
    if (v >= 151)
        r.raceId = in.i32();
    else if (v >= 32)
        r.raceId = in.p8();
    if (v >= 33) r.aiAwake = in.bit() ? 1 : 0;
    if (v >= 125) r.invulnerable = in.bit() ? 1 : 0;
    // The brain block is read straight from the raw stream. A failure there is copied onto the
    // reader with fail(), so the steps after it stop.
    if (v >= 37 && in.ok()) {
        r.hasBrain = true;
        if (!decodeOldBrainBlock(in.stream(), v, r.brain)) in.fail();
    }
    if (v >= 43) {
        r.hasDialogue = true;
        decodeDialogueOld(in, v, r.dialogue);
    }
    if (v >= 49) {
        r.hasSide = true;
        r.side = in.p8();
        const uint8_t count = in.p8();
        // Side relations are f32 each, hence 32 bits per entry in the check.
        if (!in.fits(count, 32)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) r.sideRelations.push_back(in.f32());
    }
}

// The bot's block after its sides: the inventory of 68 to 88, stun, poison, removed parts,
// harmless actors, skills and the conversation log.
void decodeOldBotLists(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    // Bots of 68 to 88 store their inventory here instead of in decodeOldInventory (89 and later),
    // as three fields per slot with no value, wielded or noDrop.
    if (v >= 68 && v <= 88) {
        r.hasInventory = true;
        r.inventory.clear();
        const uint32_t count = in.b32();
        if (!in.fits(count, kMinOldBotSlotBits)) return;
        r.inventory.reserve(count);
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            InventorySlot slot = freshSlot(i);
            slot.itemTypeId = in.i32();
            slot.count = in.i32();
            slot.amount = static_cast<float>(in.f64());
            r.inventory.push_back(slot);
        }
    }
    // 64 bits present only from 107 to 129 are skipped to keep the stream aligned.
    if (v >= 107 && v <= 129) in.b64();
    if (v >= 107) r.stunTime = static_cast<float>(in.f64());
    if (v >= 108) r.talkDisabled = in.bit() ? 1 : 0;
    if (v >= 117) {
        r.speedBoostFactor = in.f32();
        r.speedBoostTime = in.f32();
    }
    if (v >= 114) {
        const uint8_t count = in.p8();
        if (!in.fits(count, kMinPoisonBits)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            PoisonEntry entry;
            entry.sourceId = in.i32();
            entry.damagePerSecond = in.f32();
            entry.secondsLeft = in.f32();
            r.poisonEntries.push_back(entry);
        }
    }
    // The removed body parts (from 152) and the harmless actors (from 161) share one layout, a b32
    // count and i32 entries, so one loop reads both in stream order.
    for (auto [from, list] : {std::pair{uint16_t(152), &r.removedBodyParts}, std::pair{uint16_t(161), &r.harmlessActors}}) {
        if (v < from) continue;
        const uint32_t count = in.b32();
        if (!in.fits(count, 32)) return;
        list->reserve(count);
        for (uint32_t i = 0; i < count && in.ok(); ++i) list->push_back(in.i32());
    }
    if (v >= 164) {
        const uint16_t count = in.b16();
        if (!in.fits(count, kMinSkillBits)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            ActorSkill skill;
            skill.name = in.text(kTextBuffer);
            skill.cooldown = in.f64();
            // Every skill loaded here is marked unavailable and learned, whatever state it had
            // when stored.
            skill.unavailable = 1;
            skill.fromRace = in.bit() ? 1 : 0;
            skill.learned = 1;
            r.skills.push_back(std::move(skill));
        }
    }
    if (v >= 166) {
        const uint16_t count = in.b16();
        if (!in.fits(count, kMinLogLineBits)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            ConversationLogEntry entry;
            entry.text = in.text(kTextBuffer);
            entry.speakerName = in.text(kTextBuffer);
            entry.lineFlag = in.bit() ? 1 : 0;
            // The log line's value and end mark are not stored, so they start at 0.
            entry.lineValue = 0.0f;
            entry.conversationEnd = 0;
            r.conversationLog.push_back(std::move(entry));
        }
    }
}

void decodeOldTerrain(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    if (v >= 91) {
        r.hasTextureScale = true;
        r.textureScaleX = in.f32();
    }
    if (v >= 153) {
        r.hasTextureOffset = true;
        r.textureOffsetX = in.f32();
        r.textureOffsetY = in.f32();
    }
    if (v >= 162) {
        r.hasRootAngles = true;
        r.rootAngleX = in.f32();
        r.rootAngleY = in.f32();
    }
    // From 45 the 3D effect is a packed 8-bit value. For 40 to 44 it is the single bit read
    // further down, after the sunlight filtering.
    if (v >= 45) r.rootEffect3d = in.p8();
    if (v >= 72) r.rootHeight = in.f32();
    if (v >= 74) r.tallObject = in.bit() ? 1 : 0;
    if (v >= 99) r.terrainPhysics = in.bit() ? 1 : 0;
    if (v >= 100) r.roof = in.bit() ? 1 : 0;
    if (v >= 144) r.bridge = in.bit() ? 1 : 0;
    if (v >= 145) r.subdivision = in.bit() ? 1 : 0;
    if (v >= 126) r.sunlightFiltering = in.f32();
    if (v >= 40 && v <= 44) r.rootEffect3d = in.bit() ? 1 : 0;
    if (v >= 44) {
        r.hasRootTexture = true;
        r.rootTexturePath = in.text(kTextBuffer);
        // Texture paths stored before 121 go through resolveOldTexturePath, but only when the text
        // read succeeded.
        if (v < 121 && in.ok()) resolveOldTexturePath(r.rootTexturePath);
    }
}

void decodeOldKind(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    // Versions up to 25 carry one bit here that is skipped.
    if (v <= 25) in.bit();
    if (v >= 29) r.makePropOnHit = in.bit() ? 1 : 0;
    if (v >= 79) r.encounterSpawn = in.bit() ? 1 : 0;
    // The kind picks the layout of the rest of the block, so nothing else is read if this read
    // fails.
    r.type = in.p8s();
    if (!in.ok()) return;

    switch (r.type) {
    case ActorItem:
        r.itemTypeId = in.p16s();
        if (v >= 64) {
            r.hasItemCount = true;
            r.itemCount = in.p16();
        }
        if (v >= 67) {
            r.hasItemAmount = true;
            r.itemAmount = in.f64();
        }
        if (v >= 106) r.itemValue = in.f64();
        if (v >= 110) r.ownerId = in.i32();
        break;
    case ActorBot:
        decodeOldBot(in, v, r);
        if (in.ok()) decodeOldBotLists(in, v, r);
        break;
    case ActorTerrain:
        decodeOldTerrain(in, v, r);
        break;
    case ActorLight:
        r.lightRed = in.p8();
        r.lightGreen = in.p8();
        r.lightBlue = in.p8();
        r.lightArea = in.f32();
        if (v >= 46) {
            r.hasLightNoShadows = true;
            r.lightNoShadows = in.bit() ? 1 : 0;
        }
        // Lights stored before 171 are kept off the minimap, overriding the preset of 1.
        if (v < 171) r.onMinimap = 0;
        break;
    case ActorObject:
        // Objects get tallObject 0 here, since the preset of 1 is meant for terrain. From 98 the
        // stored bit replaces it.
        r.tallObject = 0;
        if (v >= 76) {
            r.collideBots = in.bit() ? 1 : 0;
            r.collideObjects = in.bit() ? 1 : 0;
            r.collideTerrain = in.bit() ? 1 : 0;
        }
        if (v >= 102) r.collidePlayer = in.bit() ? 1 : 0;
        if (v >= 98) r.tallObject = in.bit() ? 1 : 0;
        if (v >= 135) r.hitScript = in.text(kTextBuffer);
        break;
    default:
        // A kind the game never had: the record cannot be laid out.
        in.fail();
        return;
    }
}

void applyOldItem(Actor& actor, const OldActorValues& r) {
    actor.itemTypeId = r.itemTypeId;
    if (r.hasItemCount) actor.itemCount = r.itemCount;
    if (r.hasItemAmount) actor.itemAmount = r.itemAmount;
    actor.itemValue = r.itemValue;
    actor.ownerId = r.ownerId;
}

void applyOldBot(Actor& actor, OldActorValues& r) {
    actor.autoDifficulty = r.autoDifficulty;
    actor.relationGroup = r.relationGroup;
    actor.footStepImageLeft = r.footStepImageLeft;
    actor.footStepImageRight = r.footStepImageRight;
    actor.portrait = r.portrait;
    actor.raceId = r.raceId;
    actor.aiAwake = r.aiAwake;
    actor.invulnerable = r.invulnerable;
    if (r.hasBrain) {
        // A Brain is created only if the actor has none, and it is owned through actor.aiBrain.
        if (!actor.aiBrain) actor.aiBrain = new Brain(&actor);
        applyOldBrainBlock(*actor.aiBrain, r.brain);
    }
    if (r.hasDialogue) actor.dialogue = std::move(r.dialogue);
    if (r.hasSide) {
        actor.side = r.side;
        actor.sideRelations = r.sideRelations;
    }
    // Called for every bot record, after dialogue and sides and before the rest of the bot state
    // is written.
    actorrecord::padBotInventory(actor);
    actor.stunTime = r.stunTime;
    actor.talkDisabled = r.talkDisabled;
    actor.speedBoostFactor = r.speedBoostFactor;
    actor.speedBoostTime = r.speedBoostTime;
    actor.poisonEntries = r.poisonEntries;
    actor.removedBodyParts.clear();
    // Each part goes through addRemovedBodyPart after the list is cleared, not copied in as a
    // whole.
    for (int32_t part : r.removedBodyParts) actor.addRemovedBodyPart(part);
    actor.harmlessActors = r.harmlessActors;
    actor.skills = std::move(r.skills);
    actor.conversationLog = std::move(r.conversationLog);
}

void applyOldTerrain(Actor& actor, const OldActorValues& r) {
    // The root-part fields are applied only when a root body part exists. The actor-wide terrain
    // flags below are set either way.
    if (BodyPart* root = actor.rootBodyPart) {
        if (r.hasTextureScale) {
            root->textureScaleX = r.textureScaleX;
            // The stored scale sets both axes, Y at twice X: a scale of 0.5 gives X 0.5 and Y 1.0.
            root->textureScaleY = 2.0f * r.textureScaleX;
        }
        if (r.hasTextureOffset) {
            root->textureOffsetX = r.textureOffsetX;
            root->textureOffsetY = r.textureOffsetY;
        }
        if (r.hasRootAngles) {
            root->angleX = r.rootAngleX;
            root->angleY = r.rootAngleY;
        }
        root->effect3d = r.rootEffect3d;
        root->height = r.rootHeight;
        if (r.hasRootTexture) root->texturePath = r.rootTexturePath;
    }
    actor.tallObject = r.tallObject;
    actor.terrainPhysics = r.terrainPhysics;
    actor.roof = r.roof;
    actor.bridge = r.bridge;
    actor.subdivision = r.subdivision;
    actor.sunlightFiltering = r.sunlightFiltering;
}

void applyOldKind(Actor& actor, OldActorValues& r) {
    actor.makePropOnHit = r.makePropOnHit;
    actor.encounterSpawn = r.encounterSpawn;
    // setType runs before the kind's own fields are written.
    actor.setType(r.type);

    switch (r.type) {
    case ActorItem:
        applyOldItem(actor, r);
        break;
    case ActorBot:
        applyOldBot(actor, r);
        break;
    case ActorTerrain:
        applyOldTerrain(actor, r);
        break;
    case ActorLight:
        actor.lightRed = r.lightRed;
        actor.lightGreen = r.lightGreen;
        actor.lightBlue = r.lightBlue;
        actor.lightArea = r.lightArea;
        if (r.hasLightNoShadows) actor.lightNoShadows = r.lightNoShadows;
        // A light's altitude is derived from its area: an area of 10 gives altitude 5.
        actor.altitude = actor.lightArea * 0.5;
        break;
    // Only objects reach here, since decodeOldKind fails the record on any kind outside the four
    // handled cases and objects.
    default:
        actor.collideBots = r.collideBots;
        actor.collideObjects = r.collideObjects;
        actor.collideTerrain = r.collideTerrain;
        actor.collidePlayer = r.collidePlayer;
        actor.tallObject = r.tallObject;
        actor.hitScript = r.hitScript;
        break;
    }
}

// ---- state: links, altitude, visibility, names ----

void decodeOldState(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    if (v >= 62) {
        const uint8_t count = in.p8();
        if (!in.fits(count, 8)) return;
        // Linked ids are packed 32-bit values, checked at 8 bits each as their fewest.
        for (uint32_t i = 0; i < count && in.ok(); ++i) r.linkedIds.push_back(static_cast<int32_t>(in.p32()));
    }
    // Objects, items and terrain store an f32 altitude from 73. Before that, objects from 17 and
    // terrain from 27 use f32 from 70, a signed packed byte from 65, and an unsigned one below.
    // Bots, lights and older items carry none.
    const bool objectLike = r.type == ActorObject || r.type == ActorItem || r.type == ActorTerrain;
    if (objectLike && v >= 73) {
        r.hasAltitude = true;
        r.altitude = in.f32();
    } else if ((r.type == ActorObject && v >= 17 && v <= 72) || (r.type == ActorTerrain && v >= 27 && v <= 72)) {
        r.hasAltitude = true;
        if (v >= 70)
            r.altitude = in.f32();
        else if (v >= 65)
            r.altitude = in.p8s();
        else
            r.altitude = in.p8();
    }
    if (v >= 34) r.visible = in.bit() ? 1 : 0;
    if (v >= 78) r.lifetime = in.f32();
    if (v >= 31) {
        r.hasObjectFile = true;
        r.objectFile = in.text(kTextBuffer);
    }
    r.name = in.text(kTextBuffer);
    // Stored in hundredths: a packed value of 150 becomes 1.5.
    r.storedPairFirst = in.p16s() * 0.01;
    r.storedPairSecond = in.p16s() * 0.01;
}

void applyOldState(Actor& actor, const OldActorValues& r) {
    actor.linkedIds = r.linkedIds;
    if (r.hasAltitude) {
        actor.altitude = r.altitude;
        // resetElevationCache follows each altitude change, so the new altitude is used from then
        // on.
        actor.resetElevationCache();
    }
    actor.visible = r.visible;
    actor.lifetime = r.lifetime;
    if (r.hasObjectFile) actor.objectFile = r.objectFile;
    actor.name = r.name;
    actor.storedPairFirst = r.storedPairFirst;
    actor.storedPairSecond = r.storedPairSecond;
}

// ---- variables and scripts ----

void decodeOldVariables(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    const int8_t stored = in.p8s();
    // The count is a signed byte, and a negative count reads no variables.
    const uint32_t count = stored > 0 ? static_cast<uint32_t>(stored) : 0;
    if (!in.fits(count, kMinVariableBits)) return;
    if (v >= 109) {
        r.variableForm = OldActorValues::Variables::ById;
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            const int32_t id = in.i32();
            double value = in.f64();
            // Variable 17 counted from 0 before version 127; it counts from 1 since.
            if (v < 127 && id == 17 && value >= 4.0) value += 1.0;
            // For example, a record of version 120 holding 4.0 for id 17 loads it as 5.0, while
            // 3.0 stays 3.0.
            r.variables.emplace_back(id, value);
        }
    } else if (v >= 85) {
        r.variableForm = OldActorValues::Variables::ByName;
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            const std::string name = in.text(kTextBuffer);
            const double value = in.f64();
            // A name maps to an id through getVariableIdentifier, and an entry is kept only if its
            // text and value read fully.
            if (in.ok()) r.variables.emplace_back(getVariableIdentifier(name), value);
        }
    } else {
        // The oldest variables, before version 85, are a packed 8-bit and a packed 16-bit value
        // each, read and thrown away.
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            in.p8();
            in.p16();
        }
    }
}

void decodeOldScripts(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    decodeOldVariables(in, v, r);

    if (v >= 47) {
        r.hasProjectileRange = true;
        r.projectileRange = in.f32();
    }
    if (v >= 165) {
        // From 165 the executed actions are a b32 count of i32 ids. From 94 to 164 they are a b8
        // count of 16-bit ids.
        const uint32_t count = in.b32();
        if (!in.fits(count, 32)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) r.executedSingleActions.push_back(in.i32());
    } else if (v >= 94) {
        const uint8_t count = in.b8();
        if (!in.fits(count, 16)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) r.executedSingleActions.push_back(in.b16());
    }
    if (v >= 95) readTextList(in, in.b8(), r.loopSounds);
    if (v >= 81) readTextList(in, in.p8(), r.tags);
    // Versions 35 to 46 carry two lists of records that are read through readOldDiscardedRecord
    // and not kept. A failed one fails the reader.
    if (v >= 35 && v <= 46) {
        for (int list = 0; list < 2 && in.ok(); ++list) {
            const uint8_t count = in.p8();
            if (!in.fits(count, kMinDiscardedBits)) return;
            for (uint32_t i = 0; i < count && in.ok(); ++i)
                if (!readOldDiscardedRecord(in.stream())) in.fail();
        }
    }
    if (v >= 19) {
        const uint8_t count = in.p8();
        if (!in.fits(count, kMinMapScriptBits)) return;
        r.mapScripts.reserve(count);
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            MapScript script;
            // The flag tells decodeMapScriptOld whether the script uses the layout of version 42
            // and later.
            decodeMapScriptOld(in, v >= 42, script);
            r.mapScripts.push_back(std::move(script));
        }
    }
    if (v >= 92) decodeWaitingScriptsOld(in, /*ownId, filled in when applied*/ -2, r.waitingScripts);
}

void applyOldScripts(Actor& actor, OldActorValues& r) {
    if (r.variableForm == OldActorValues::Variables::ById) {
        // The ById form clears every variable to 0 before the stored ones are set. The ByName form
        // only clears the map and keeps the array.
        for (float& value : actor.variables) value = 0.0f;
        actor.variableMap.clear();
        for (const auto& [variableId, value] : r.variables) actor.setVariable(variableId, value);
        // VarThis is written after the stored values, so it always holds the actor's live id
        // instead of the stored one.
        actor.variables[VarThis] = static_cast<float>(actor.id);
    } else if (r.variableForm == OldActorValues::Variables::ByName) {
        actor.variableMap.clear();
        for (const auto& [variableId, value] : r.variables) actor.setVariable(variableId, value);
    }
    // Stored armour and block hold no wielded bonuses; the live bot's do.
    if (r.variableForm != OldActorValues::Variables::Dropped) addWieldedBonuses(actor);

    if (r.hasProjectileRange) actor.projectileRange = r.projectileRange;
    actor.executedSingleActions = r.executedSingleActions;
    actorrecord::applyLoopSoundsAndTags(actor, r.loopSounds, r.tags);
    actor.mapScripts = std::move(r.mapScripts);
    // Scripts decoded with the -2 placeholder aim at this actor, whose id is known only at apply
    // time.
    for (WaitingScript& script : r.waitingScripts)
        if (script.targetId == -2) script.targetId = actor.id;
    actor.waitingScripts = std::move(r.waitingScripts);
}

// ---- physics: shape, projectile flags, forces, outline ----

void decodeOldShape(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    r.shapeKind = in.p8s();
    // The packed byte after the shape kind is read and not kept; the bit from version 25 below is
    // likewise skipped.
    in.p8();
    r.bullet = in.bit() ? 1 : 0;
    r.hasMass = in.bit() ? 1 : 0;
    if (v >= 24) r.faceFlightDirection = in.bit() ? 1 : 0;
    if (v >= 25) in.bit();
    if (v >= 26) r.projectileAffectedByGravity = in.bit() ? 1 : 0;
    if (v >= 41) r.firedProjectile = in.bit() ? 1 : 0;
    // The deflectable bit exists only for fired projectiles from 140. Otherwise the actor's own
    // deflectable value stays.
    if (r.firedProjectile && v >= 140) {
        r.hasDeflectable = true;
        r.deflectable = in.bit() ? 1 : 0;
    }
    if (v >= 147) r.movementAxisOn = in.bit() ? 1 : 0;
    // The axis angle is present only when the axis is on, and the axis can be on only from 147.
    if (r.movementAxisOn) {
        r.hasMovementAxisAngle = true;
        r.movementAxisAngle = in.f32();
    }
    // Only actors with mass carry ray-ignored ids (from 23), checked at 6 bits each.
    if (v >= 23 && r.hasMass) {
        const uint8_t count = in.p8();
        if (!in.fits(count, 6)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) r.rayIgnoredActors.push_back(in.p16());
    }
    if (v >= 157) {
        const uint8_t count = in.b8();
        if (!in.fits(count, kMinTimedForceBits)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            TimedForce force;
            force.fade = in.bit() ? 1 : 0;
            force.forceX = in.f32();
            force.forceY = in.f32();
            force.secondsLeft = in.f32();
            force.totalSeconds = in.f32();
            r.timedForces.push_back(force);
        }
    }
    if (r.shapeKind == ShapeRectangle || r.shapeKind == ShapeCircle) {
        r.shapeWidth = in.f32();
        r.shapeHeight = in.f32();
    } else if (r.shapeKind == ShapeChain) {
        r.chainWidth = in.f32();
        const int16_t stored = in.p16s();
        // Before 39 the stored count is halved, rounding up: a stored 7 gives 4 vertices. Zero or
        // a negative value gives none.
        const int32_t count = stored <= 0 ? 0 : v >= 39 ? stored : (stored + 1) / 2;
        if (!in.fits(static_cast<uint32_t>(count), 64)) return;
        r.chain.vertices.reserve(static_cast<size_t>(count));
        std::string texture;  // a vertex with the same-texture bit keeps the previous text
        for (int32_t i = 0; i < count && in.ok(); ++i) {
            const float vx = in.f32();
            const float vy = in.f32();
            float vz = 0.0f;
            std::string edge;
            if (v >= 39) {
                if (v >= 101) vz = in.f32();
                // The same-texture bit exists from 142. Before that every vertex from 39 stores
                // its own texture text.
                const bool same = v >= 142 ? in.bit() : false;
                if (!same) texture = in.text(kTextBuffer);
                edge = texture;
                if (v < 121 && in.ok()) resolveOldTexturePath(edge);
            }
            // A vertex whose reads failed is not added, so the chain holds only whole vertices.
            if (!in.ok()) return;
            r.chain.addVertex(vx, vy, vz);
            r.chain.vertices.back().edgeTexture = std::move(edge);
        }
    }
}

void applyOldShape(Actor& actor, const OldActorValues& r) {
    actor.shapeKind = r.shapeKind;
    actor.bullet = r.bullet;
    actor.hasMass = r.hasMass;
    actor.faceFlightDirection = r.faceFlightDirection;
    actor.projectileAffectedByGravity = r.projectileAffectedByGravity;
    actor.firedProjectile = r.firedProjectile;
    if (r.hasDeflectable) actor.deflectable = r.deflectable;
    actor.movementAxisOn = r.movementAxisOn;
    if (r.hasMovementAxisAngle) actor.movementAxisAngle = r.movementAxisAngle;
    actor.rayIgnoredActors = r.rayIgnoredActors;
    actor.timedForces = r.timedForces;
    // The shape is built from the kind. Any other kind builds nothing here, though the flags above
    // are still set.
    switch (r.shapeKind) {
    case ShapeRectangle:
        actor.shapeWidth = r.shapeWidth;
        actor.shapeHeight = r.shapeHeight;
        actor.makeRectangleShape(r.shapeWidth, r.shapeHeight);
        break;
    case ShapeCircle:
        actor.shapeWidth = r.shapeWidth;
        actor.shapeHeight = r.shapeHeight;
        actor.makeCircleShape(r.shapeWidth, r.shapeHeight);
        break;
    case ShapeChain:
        actor.makeChainShape(r.chain, r.chainWidth);
        break;
    case ShapeRayPhysics:
        actor.switchToRayPhysics();
        break;
    default:
        break;
    }
    // Runs after the shape is built, for every shape kind.
    actor.setBullet(r.bullet != 0);
}

// ---- looks: texture replacements, body parts, animations, lights, tint ----

void decodeOldLooks(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    if (v >= 84) {
        const uint8_t count = in.p8();
        if (!in.fits(count, 2 * kMinTextBits)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            std::string from = in.text(kTextBuffer);
            std::string to = in.text(kTextBuffer);
            r.textureReplacements.emplace_back(std::move(from), std::move(to));
        }
    }
    // Body parts, animations and fade are stored for every kind but bots of 58 and later. Those
    // bots keep their current parts, because hasBodyParts stays false.
    if (r.type != ActorBot || v < 58) {
        r.hasBodyParts = true;
        const int8_t stored = in.p8s();
        const uint32_t count = stored > 0 ? static_cast<uint32_t>(stored) : 0;
        if (!in.fits(count, 8)) return;
        // The body part count is a signed byte with a floor of 0, checked at 8 bits each before
        // the parts are sized.
        r.bodyParts.resize(count);
        for (uint32_t i = 0; i < count && in.ok(); ++i) decodeBodyPartOld(in, v, r.bodyParts[i]);
        decodeAnimationsOld(in, v, r.animations);
        if (v >= 57) {
            r.fadeFactor = in.f32();
            r.fadeTarget = in.f32();
            r.fadeTimeLeft = in.f32();
        }
        if (v >= 149) r.alpha = in.f32();
    }
    if (v >= 77) {
        r.hasLights = true;
        const uint8_t count = in.p8();
        if (!in.fits(count, kMinLightBits)) return;
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            DynamicLight light;
            light.bodyPartId = -1;
            light.offsetX = light.offsetY = light.heightOffset = 0.0f;
            // Light colours are i16 from 138 and packed bytes before that.
            if (v >= 138) {
                light.red = in.i16();
                light.green = in.i16();
                light.blue = in.i16();
            } else {
                light.red = in.p8();
                light.green = in.p8();
                light.blue = in.p8();
            }
            // The radius is stored as f64, narrowed to float, and also becomes the target radius.
            light.radius = static_cast<float>(in.f64());
            light.targetRadius = light.radius;
            light.shadowFlag = in.bit() ? 1 : 0;
            r.lights.push_back(light);
        }
    }
    if (v >= 80) {
        r.hasTint = true;
        r.tintTime = static_cast<float>(in.f64());
        r.tintRed = in.i32();
        r.tintGreen = in.i32();
        r.tintBlue = in.i32();
    }
}

void applyOldLooks(Actor& actor, OldActorValues& r) {
    const uint16_t v = r.version;
    actor.textureReplacements = r.textureReplacements;

    if (r.hasBodyParts) {
        // The old parts are removed before the stored ones are applied, so parts are replaced, not
        // merged.
        actor.removeAllBodyParts();
        // nodesEnabled is held at 0 while the parts and animations are applied, then put back to
        // its earlier value.
        const uint8_t nodesEnabled = actor.nodesEnabled;
        actor.nodesEnabled = 0;
        for (const OldBodyPart& part : r.bodyParts) applyBodyPartOld(actor, part, v, false, -1);
        applyAnimationsOld(actor, std::move(r.animations));
        actor.nodesEnabled = nodesEnabled;
        actor.fadeFactor = r.fadeFactor;
        actor.fadeTarget = r.fadeTarget;
        actor.fadeTimeLeft = r.fadeTimeLeft;
        actor.alpha = r.alpha;
    }
    if (r.hasLights) actor.attachedLights = r.lights;
    if (r.hasTint) {
        actor.tintTime = r.tintTime;
        actor.tintRed = r.tintRed;
        actor.tintGreen = r.tintGreen;
        actor.tintBlue = r.tintBlue;
    }
}

// ---- tail: position, joints, density ----

void decodeOldJoints(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    r.hasJoints = true;
    const uint8_t count = in.p8();
    if (!in.fits(count, kMinJointBits)) return;
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        ActorJoint joint;
        joint.kind = in.p8();
        joint.partnerId = in.p16();
        joint.anchorAX = in.f32();
        joint.anchorAY = in.f32();
        joint.anchorBX = in.f32();
        joint.anchorBY = in.f32();
        joint.lengthOrAngle = in.f32();
        joint.builtByPartner = v >= 59 && in.bit() ? 1 : 0;
        if (joint.kind == JointRevolute) {
            if (v >= 53) {
                joint.lowerAngle = in.f32();
                joint.upperAngle = in.f32();
            }
            if (v >= 54) {
                joint.springAngle = in.f32();
                joint.frequency = in.f32();
                joint.motorSpeed = in.f32();
            }
        } else if (joint.kind == JointDistance && v >= 69) {
            joint.frequency = in.f32();
        }
        r.joints.push_back(joint);
    }
}

void decodeOldTail(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    // Position and angle are always read, whatever the version, and non-finite coordinates damage
    // the record below.
    r.x = in.f32();
    r.y = in.f32();
    if (!std::isfinite(r.x) || !std::isfinite(r.y)) in.fail();  // no place on any map
    r.angle = in.f32();
    if (v >= 146) {
        r.hasGroundElevation = true;
        r.groundElevation = in.f32();
    }
    // canRotate is read for every version, before the joints.
    r.canRotate = in.bit() ? 1 : 0;
    if (v >= 52) decodeOldJoints(in, v, r);
    if (v >= 54) r.density = in.f32();
    if (v >= 139) r.damping = in.f32();
    if (v >= 156) r.bounciness = in.f64();
    in.b8();  // the end marker, not compared
}

void applyOldTail(Actor& actor, const OldActorValues& r) {
    actorrecord::applyPosition(actor, r.x, r.y, r.angle);
    if (r.hasGroundElevation) {
        actor.groundElevation = r.groundElevation;
        actor.resetElevationCache();
    }
    actor.canRotate = r.canRotate;
    if (r.hasJoints) {
        // removeJoint takes a record's Box2D joints down with it, so none keeps its address.
        while (!actor.joints.empty()) actor.removeJoint(static_cast<int32_t>(actor.joints.size()) - 1);
        // Only a hidden actor that gets at least one joint shows the message and is unhidden. A
        // hidden actor with no joints stays hidden.
        if (!r.joints.empty() && actor.hidden) {
            reportError(kHiddenJointsMessage, true);
            actor.hidden = 0;
        }
        // The stored joints are added only after all old ones are gone, each through
        // addJointRecord.
        for (const ActorJoint& joint : r.joints) actor.addJointRecord(joint);
    }
    actor.density = r.density;
    actor.damping = r.damping;
    actor.bounciness = r.bounciness;
}

// ---- the whole record ----

// Reads the whole record after its version into `r`; leaves the reader failed on damage.
void decodeOldActor(OldFieldReader& in, uint16_t v, OldActorValues& r) {
    // The steps must run in this order, since each reads on from where the last stopped in the
    // stream. After a failure the later steps are skipped.
    r.version = v;
    decodeOldHeader(in, v, r);
    if (in.ok()) decodeOldInventory(in, v, r);
    if (in.ok()) decodeOldKind(in, v, r);
    if (in.ok()) decodeOldState(in, v, r);
    if (in.ok()) decodeOldScripts(in, v, r);
    if (in.ok()) decodeOldShape(in, v, r);
    if (in.ok()) decodeOldLooks(in, v, r);
    if (in.ok()) decodeOldTail(in, v, r);
}

// Runs only on a fully decoded record. The apply order matters in places: the type is set before
// the kind's fields, and the shape before setBullet. finishAppliedRecord comes last.
void applyOldActor(Actor& actor, OldActorValues& r, bool rebuildPhysics) {
    applyOldHeader(actor, r);
    applyOldKind(actor, r);
    applyOldState(actor, r);
    applyOldScripts(actor, r);
    applyOldShape(actor, r);
    applyOldLooks(actor, r);
    applyOldTail(actor, r);
    actorrecord::finishAppliedRecord(actor, r.type, rebuildPhysics);
}

}  // namespace

// Skips one record of the layout read here: two 64-bit fields, a packed 16-bit value and a name
// text. The result is whether all of them could be read.
bool readOldDiscardedRecord(BitStream& in) {
    OldFieldReader reader(in);
    reader.b64();
    reader.b64();
    reader.p16();
    reader.text(oldrecord::kNameBuffer);
    return reader.ok();
}

RecordReadResult unserializeOld(Actor& actor, BitStream& in, bool rebuildPhysics) {
    // The profiler section spans the whole read, apply included.
    actorprofile::Section section(actorrecord::kSectionUnserialize);
    OldFieldReader reader(in);
    const uint8_t first = reader.b8();
    // A first byte below 128 is the version itself. The byte 111 means a 16-bit version follows,
    // so versions that need more than a byte are stored in that longer form.
    uint16_t version = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(first)));
    if (first == 111) version = reader.b16();
    if (!reader.ok()) return RecordReadResult::Damaged;
    if (version > kNewestOldReadableVersion) {
        // A newer record is reported to the player and returns Newer. Unlike checkOldActorRecord,
        // this path reports it.
        reportError(actorrecord::kNewerVersionMessage, false);
        return RecordReadResult::Newer;
    }
    OldActorValues values;
    decodeOldActor(reader, version, values);
    // A damaged decode returns here, before apply, so the actor keeps all of its previous state.
    if (!reader.ok()) return RecordReadResult::Damaged;
    applyOldActor(actor, values, rebuildPhysics);
    return RecordReadResult::Done;
}

// Decodes the record into a throwaway OldActorValues with no actor and no message, only to learn
// whether it would load.
RecordReadResult checkOldActorRecord(BitStream& in) {
    OldFieldReader reader(in);
    const uint8_t first = reader.b8();
    uint16_t version = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(first)));
    if (first == 111) version = reader.b16();
    if (!reader.ok()) return RecordReadResult::Damaged;
    if (version > kNewestOldReadableVersion) return RecordReadResult::Newer;
    OldActorValues values;
    decodeOldActor(reader, version, values);
    return reader.ok() ? RecordReadResult::Done : RecordReadResult::Damaged;
}

int32_t unserializeOldFromMemory(Actor& actor, const uint8_t* bytes, int32_t length, bool skipHeader) {
    // The upper bound keeps length times 8, the stream's size in bits, within int32_t.
    if (!bytes || length <= 0 || length > INT32_MAX / 8) return -1;
    BitStream in;
    in.initFromData(bytes, length);
    if (skipHeader) {
        // The skipped header is a packed byte, a packed 16-bit value and three b32 fields. If any
        // of them cannot be read, the result is -1.
        OldFieldReader header(in);
        header.p8();
        header.p16();
        header.b32();
        header.b32();
        header.b32();
        if (!header.ok()) return -1;
    }
    // The result is -1 for a damaged or newer record. On success it is the stream's read offset
    // after the record, header included when one was skipped.
    if (unserializeOld(actor, in, true) != RecordReadResult::Done) return -1;
    return in.readOffset();
}
