#pragma once
// The small records an Actor keeps in its lists. Data only: the operations on them live
// with the actor code that uses them (skills, speech, inventory, scripts, physics).
#include <cstdint>
#include <string>
#include <vector>

// A looping sound started at the actor; at most one entry per sound name.
struct ActorLoopSound {
    std::string name;
    int32_t soundId = -1;
};

// A skill the actor has.
struct ActorSkill {
    std::string name;
    double cooldown = 0.0;
    uint8_t unavailable = 0;
    double recheckTime = 0.0;
    std::string failureMessage;
    uint8_t fromRace = 0;
    uint8_t learned = 0;
};

// An actor carried by this one, placed in the holder's frame (x along its facing).
struct ActorAttachment {
    int32_t actorId = -1;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float angleOffset = 0.0f; // radians: the held actor's facing minus the holder's
};

// A light: carried by an actor, or the light of a light actor.
struct DynamicLight {
    float targetRadius = 0.0f;
    float radius = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float height = 0.0f;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    uint8_t shadowFlag = 0;
    uint8_t extraFlag = 0;
    int32_t bodyPartId = -1; // -1: the actor itself
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float heightOffset = 0.0f;
    int32_t lightId = 0;
};

// One queued line of speech.
struct SpeechLine {
    std::string text;
    float duration = 0.0f; // 0 or less: follows from the text length
    uint8_t removable = 0;
};

// One line of a conversation log.
struct ConversationLogEntry {
    std::string text;
    std::string speakerName;
    uint8_t lineFlag = 0;
    float lineValue = 0.0f;
    uint8_t conversationEnd = 0;
};

// An active poisoning.
struct PoisonEntry {
    float damagePerSecond = 0.0f;
    float secondsLeft = 0.0f;
    int32_t sourceId = -1;
};

// One inventory slot. A slot appended by the inventory's growth has item type 0, count -1.
struct InventorySlot {
    int32_t itemTypeId = 0;
    int32_t count = -1; // empty when 0 or less
    float amount = 0.0f;
    uint8_t wielded = 0;
    int32_t slotIndex = 0;
    double value = 0.0;
    uint8_t noDrop = 0;
    int16_t linkedSlot = -1;
    uint8_t used = 0; // set by every activation that is not silent; not stored
};

// A stored script parameter: a flag byte and the text.
struct StoredScriptParameter {
    uint8_t flag = 0;
    std::string text;
};

// One condition or action of a map script.
struct ScriptComponent {
    int32_t definitionId = 0;
    double waitSeconds = 0.0;
    uint8_t negated = 0;
    uint8_t single = 0;
    int32_t singleId = 0;
    std::vector<StoredScriptParameter> parameters;
};

// An AND list of conditions; the groups of a script are joined by OR.
struct ScriptConditionGroup {
    std::vector<ScriptComponent> components;
};

// A script of an actor, a dialogue node or a map.
struct MapScript {
    int32_t id = 0;
    std::string name;
    double timer = 0.0;
    float minInterval = 0.0f;
    float maxInterval = 0.0f;
    uint8_t staggerStart = 0;
    int32_t runLimit = 0;
    int32_t activationType = 0;
    int32_t timesRun = 0;
    std::vector<ScriptConditionGroup> conditionGroups;
    std::vector<ScriptComponent> actions;
    std::vector<ScriptComponent> elseActions;

    // Copies every field and the three component lists.
    void assign(const MapScript& other) { *this = other; }
};

// A queued list of actions still to run.
struct WaitingScript {
    double elapsed = 0.0;
    int32_t callerId = -1;
    int32_t targetId = -1;
    std::vector<ScriptComponent> components;
    // In memory only, never stored: tells the script runner which queued list it was
    // executing after an action changed the list (0 until the runner first runs it).
    uint32_t serial = 0;
};

// One node of an actor's dialogue.
struct DialogueNode {
    int32_t id = 0;
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
    std::string text;
    std::vector<MapScript> scripts;
    std::vector<int32_t> replyIds;
    uint8_t editorFlag = 0;
    double editorValueA = 0.0;
    double editorValueB = 0.0;
    uint8_t thirdFlag = 0;
    int32_t lastNumber = -1;
};

// Joint kinds.
enum JointKind : int32_t {
    JointDistance = 0,
    JointRevolute = 1,
    JointNoCollision = 2,
    JointWeld = 3,
};

// One joint of an actor to a partner actor.
struct ActorJoint {
    int32_t kind = JointDistance;
    uint16_t partnerId = 0;
    float anchorAX = 0.0f;
    float anchorAY = 0.0f;
    float anchorBX = 0.0f;
    float anchorBY = 0.0f;
    float lengthOrAngle = 0.0f;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    float frequency = 0.0f;
    float motorSpeed = 0.0f;
    float springAngle = 0.0f;
    uint8_t builtByPartner = 0;
};

// A force added to the pending force each update until it runs out.
struct TimedForce {
    float forceX = 0.0f;
    float forceY = 0.0f;
    float secondsLeft = 0.0f;
    float totalSeconds = 0.0f;
    uint8_t fade = 0;
};

// An impulse applied to the body at the next update.
struct QueuedImpulse {
    double impulseX = 0.0;
    double impulseY = 0.0;
    double pointX = 0.0;
    double pointY = 0.0;
};

// The ids of the actors in contact, one bit per id in 32-bit words.
struct TouchingSet {
    std::vector<uint32_t> words;
};
