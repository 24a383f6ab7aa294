#pragma once
// The actor record by section. The record is a row of sections in a fixed order; each has
// a plain value that a reader decodes into, and three steps kept side by side in the
// section's own file: `encode...` (the writer's bytes from the live actor), `decode...`
// (the bytes into the value; the first failed read fails the reader) and `apply...` (the
// value onto the actor, only after the whole record decoded). A field is added to one
// section: its member in the section's value here, then one line each in the section
// file's encode, decode (behind the new version) and apply.
//
//   section            file                      bytes
//   header             RecordHeader.cpp          version, id, flags, label, holder, attachments
//   inventory          RecordInventory.cpp       the slots
//   kind blocks        RecordKindBlocks.cpp      two flags, the kind, then the item, terrain,
//                      RecordBotBlock.cpp        light or object block, or the bot's
//   state              RecordScripts.cpp         links, altitude, visibility, names
//   variables, scripts RecordScripts.cpp         variables, loop sounds, tags, map and waiting scripts
//   physics            RecordPhysics.cpp         shape, projectile flags, forces, outline
//   looks              RecordLooks.cpp           texture replacements, body parts, animations,
//                                                fade, carried lights, tint
//   tail               RecordTail.cpp            position, joints, density, end marker
//
// The bit-stream reader of old records (OldActorRecord.cpp) follows the same sections and
// shares the apply steps that do not depend on the form: the bot's inventory padding, the
// position, loop sounds and tags, and the newer-version message. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actor/ActorRecords.h"
#include "actor/AnimationRecord.h"
#include "actor/BodyPartTreeRecord.h"
#include "actor/RecordCoding.h"
#include "combat/BrainRecord.h"
#include "engine/Polygon.h"

class Actor;
class ByteStream;

namespace actorrecord {

// The first byte of a record that carries its version in the next two bytes.
constexpr uint8_t kActorRecordMarker = 111;

// Reported by both readers for a record above the newest version.
inline const char* const kNewerVersionMessage =
    "This file was saved with a newer version of the game. Please update your installation.";

// What every section step may look at besides its own value.
struct RecordContext {
    uint16_t version = 0;
    int32_t type = 0;    // the record's kind, once the kind section has read it
    int32_t ownId = -1;  // the reading actor's id: a stored target of -2 becomes it
};

// ---- writing helpers shared by the sections ----

inline bool isZero(double value) {
    return value == 0.0;  // NaN counts as not 0
}
void writeRecordText(ByteStream& out, const std::string& text, const char* what, const Actor& actor);
template <typename List>
uint32_t writeCount8(ByteStream& out, const List& list, const char* what, int32_t ownerId) {
    const uint32_t count = storedCount(list.size(), 255, what, ownerId);
    out.writeUInt8(static_cast<uint8_t>(count));
    return count;
}

// ---- header and attachments ----

struct HeaderValues {
    int32_t storedId = 0;
    uint32_t key = 0;
    uint8_t hidden = 0, draggable = 1, started = 0, graphicsEffect = 0, fixedElevation = 0;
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
};
void encodeHeader(const Actor& actor, ByteStream& out);
void decodeHeader(RecordFieldReader& in, const RecordContext& c, HeaderValues& h);
void applyHeader(Actor& actor, const HeaderValues& h);

// ---- inventory ----

void encodeInventory(const Actor& actor, ByteStream& out);
void decodeInventory(RecordFieldReader& in, std::vector<InventorySlot>& slots);
// A bot's inventory reaches at least up to its last slot (inventoryLastSlot + 1 slots); the
// slots added are empty. Both readers, after the bot block.
void padBotInventory(Actor& actor);

// ---- the kind and its blocks ----

struct ItemValues {
    int32_t itemTypeId = -1;
    int32_t itemCount = 0;
    double itemAmount = 0.0, itemValue = 0.0;
    int32_t ownerId = -1;
};

struct BotValues {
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
};

// A terrain's root body part's look and its terrain flags.
struct TerrainValues {
    float textureScaleX = 0.0f, textureScaleY = 0.0f, textureOffsetX = 0.0f, textureOffsetY = 0.0f;
    std::optional<float> zBias, renderOrderBias;  // absent before 189: the root keeps its own
    float angleX = 0.0f, angleY = 0.0f;
    uint8_t effect3d = 0;
    float height = 3.0f;
    uint8_t tallObject = 1, terrainPhysics = 1, roof = 0, bridge = 0, subdivision = 0;
    float sunlightFiltering = 0.35f;
    std::string texturePath;
};

struct LightValues {
    int32_t red = 0, green = 0, blue = 0;
    double area = 0.0;
    double storedAltitude = 0.0;
    uint8_t noShadows = 0;
};

struct ObjectValues {
    uint8_t collideBots = 1, collideObjects = 1, collideTerrain = 1, collidePlayer = 1;
    uint8_t tallObject = 1;
    std::string hitScript;
};

struct KindValues {
    uint8_t makePropOnHit = 0, encounterSpawn = 0;
    int32_t type = 0;
    ItemValues item;
    BotValues bot;
    TerrainValues terrain;
    LightValues light;
    ObjectValues object;
};
void encodeKindBlocks(const Actor& actor, ByteStream& out);
// Fails the reader on a kind the game never had.
void decodeKindBlocks(RecordFieldReader& in, RecordContext& c, KindValues& k);
void applyKindBlocks(Actor& actor, const RecordContext& c, const KindValues& k);

void encodeBotBlock(const Actor& actor, ByteStream& out);
void decodeBotBlock(RecordFieldReader& in, const RecordContext& c, BotValues& b);
void applyBotBlock(Actor& actor, const BotValues& b);

// ---- the actor's state: links, altitude, visibility, names ----

struct StateValues {
    std::vector<int32_t> linkedIds;
    double altitude = 0.0;
    uint8_t visible = 1;
    float lifetime = 0.0f;
    std::string objectFile, name;
    int16_t storedPairFirst = 0, storedPairSecond = 0;
};
void encodeState(const Actor& actor, ByteStream& out);
void decodeState(RecordFieldReader& in, const RecordContext& c, StateValues& s);
void applyState(Actor& actor, const RecordContext& c, const StateValues& s);

// ---- variables and scripts ----

struct ScriptValues {
    std::vector<std::pair<int32_t, double>> variables;
    float projectileRange = 0.0f;
    std::vector<int32_t> executedSingleActions;
    std::vector<std::string> loopSounds, tags;
    std::vector<MapScript> mapScripts;
    std::vector<WaitingScript> waitingScripts;
};
void encodeVariables(const Actor& actor, ByteStream& out);
void encodeSoundsAndTags(const Actor& actor, ByteStream& out);
void encodeScripts(const Actor& actor, ByteStream& out);
void decodeVariablesAndScripts(RecordFieldReader& in, const RecordContext& c, ScriptValues& s);
void applyVariablesAndScripts(Actor& actor, const ScriptValues& s);
// Stops the loops still playing, starts the stored ones (but dragging) and sets the tags.
void applyLoopSoundsAndTags(Actor& actor, const std::vector<std::string>& loopSounds,
                            const std::vector<std::string>& tags);

// ---- physics: shape, projectile flags, forces, outline ----

struct ShapeValues {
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
};
void encodeShapeFlags(const Actor& actor, ByteStream& out);
void encodeShape(const Actor& actor, ByteStream& out);
void decodeShape(RecordFieldReader& in, ShapeValues& s);
void applyShape(Actor& actor, const ShapeValues& s);

// ---- looks: texture replacements, body parts, animations, fade, lights, tint ----

struct LookValues {
    std::vector<std::pair<std::string, std::string>> textureReplacements;
    std::vector<StoredBodyPart> bodyParts;
    StoredAnimations animations;
    float fadeFactor = 1.0f, fadeTarget = 1.0f, fadeTimeLeft = 0.0f, alpha = 1.0f;
    std::vector<DynamicLight> lights;
    float tintTime = 0.0f;
    int32_t tintRed = 0, tintGreen = 0, tintBlue = 0;
};
void encodeBodyLooks(const Actor& actor, ByteStream& out);
void encodeLightsAndTint(const Actor& actor, ByteStream& out);
void decodeLooks(RecordFieldReader& in, const RecordContext& c, LookValues& l);
void applyLooks(Actor& actor, const RecordContext& c, const LookValues& l);

// ---- tail: position, joints, density, end marker ----

struct TailValues {
    float x = 0.0f, y = 0.0f, angle = 0.0f;
    float groundElevation = 0.0f;
    uint8_t canRotate = 1;
    std::vector<ActorJoint> joints;
    float density = 1.0f, damping = 1.7f;
    double bounciness = -1.0;
};
void encodeTail(const Actor& actor, ByteStream& out);
void encodeEndMarker(ByteStream& out);
void decodeTail(RecordFieldReader& in, TailValues& t);
void applyTail(Actor& actor, const TailValues& t);
// Clamps the position to the map, marks an actor far outside it for removal, and places it.
void applyPosition(Actor& actor, float x, float y, float angle);
// The last steps of both readers: terrain graphics, the object's pose, the physics body.
void finishAppliedRecord(Actor& actor, int32_t type, bool rebuildPhysics);

}  // namespace actorrecord
