#pragma once
// Writes actor records in the bit-packed form of the game's older versions (below 167), for
// the tests of their readers. The writer is driven by the record's version: every field is
// written only from the version that introduced it, exactly as the old layout lists it, so a
// wrong version gate in the reader shows as a wrong value or a record that ends in the wrong
// place. The game itself never writes this form.
//
// The values are plain data; the writer converts them to their stored widths (fixed-size,
// packed, single bits, compressed texts) the way the old game stored them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/OldFormatWriter.h"

namespace testsupport {

struct OldParameter {
    bool flag = false;
    std::string text;
};

struct OldComponent {
    uint8_t definitionId = 0;
    float waitSeconds = 0.0f;
    bool negated = false;  // conditions only
    bool single = false;   // actions only
    uint32_t singleId = 0; // actions only: b16 from script version 5, b32 from 15
    std::vector<OldParameter> parameters;
};

// An old map script; `sv` is its own script version.
struct OldMapScript {
    uint8_t sv = 15;
    int32_t id = 0;
    std::string name;
    float minInterval = 0.0f;  // script version 12 and later
    float maxInterval = 0.0f;
    uint16_t minTenths = 0;    // before script version 12: tenths of a second
    uint16_t maxTenths = 0;    // script versions 8 to 11
    bool staggerStart = false;
    int32_t runLimit = 0;
    uint8_t activationType = 1;  // before script version 7 only Use (2) or not is stored
    double timer = 0.0;
    uint16_t timesRun = 0;
    std::vector<std::vector<OldComponent>> conditionGroups;  // one group before version 9
    std::vector<OldComponent> actions;
    std::vector<OldComponent> elseActions;  // script version 9 and later
};

struct OldDialogueNode {
    uint16_t id = 0;
    bool firstFlag = false;
    bool editorFlag = false;
    bool secondFlag = false;  // 83
    double editorValueA = 0.0;  // 82
    double editorValueB = 0.0;
    bool thirdFlag = false;   // 86
    int32_t lastNumber = 0;   // 113
    std::string text;
    std::vector<uint16_t> replyIds;
    std::vector<OldMapScript> scripts;
};

struct OldWaitingScript {
    int32_t callerId = -1;
    int32_t targetId = -1;
    double elapsed = 0.0;
    std::vector<OldComponent> components;
};

struct OldVertex {
    float x = 0.0f;
    float y = 0.0f;
    float height = 0.0f;   // 101
    std::string texture;   // body parts from 51; chains: from every vertex whose flag is 0
    bool sameTexture = false;  // chains, from 142
};

struct OldBodyPart {
    uint32_t id = 0;
    uint32_t parentId = 0;
    uint8_t effect3d = 0;  // 51
    std::string texturePath;
    float textureOffsetX = 0.0f;
    float textureOffsetY = 0.0f;
    float textureScaleX = 0.0f;
    bool terrainStyle = false;
    bool twoSided = false;
    bool additive = false;    // 63
    bool castShadow = false;  // 105
    uint16_t slotNumber = 0;  // 131
    float extraValue = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float angleX = 0.0f;  // 159
    float angleY = 0.0f;
    float angleZ = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float height = 0.0f;    // 71
    float altitude = 0.0f;  // 75
    float size = 1.0f;
    bool ownOutline = false;
    // Before 39 the stored count is the point count n and (n + 1) / 2 points follow.
    int16_t storedVertexCount = -1;  // -1: the size of `outline` (from 39) or 2 x size - 1 (before)
    std::vector<OldVertex> outline;
    std::vector<OldBodyPart> children;
};

struct OldKeyframe {
    int32_t frame = 0;
    int16_t offsetX100 = 0;
    int16_t offsetY100 = 0;
    float valueOne = 0.0f;     // 158
    uint16_t angleX100 = 0;    // 159
    uint16_t angleY100 = 0;
    int32_t angleZ100 = 0;     // p16 (signed before 18)
    float valueTwo = 0.0f;     // 56
    float valueThree = 0.0f;
    float valueFour = 1.0f;    // 96
    std::string texturePath;   // 60
};

struct OldTrack {
    int8_t row = 0;
    std::vector<OldKeyframe> keyframes;
};

struct OldAnimation {
    bool playing = false;
    std::string name;  // 16
    int8_t slot = -1;
    bool loop = false;
    int16_t phase100 = 0;
    int16_t speed100 = 0;
    int32_t followUp = -1;  // 90
    bool rewind = false;
    bool hold = false;
    uint16_t length = 0;  // p8 from 15, p16 from 103
    std::vector<OldTrack> tracks;
};

struct OldAnimations {
    bool animationsFlag = false;
    std::vector<OldAnimation> animations;
};

struct OldBrainTask {
    uint8_t type = 0;
    int32_t targetId = -1;
    float x = 0.0f;
    float y = 0.0f;
    float param = 0.0f;
};

struct OldBrain {
    int32_t leaderId = -1;         // 93
    bool steeredByPointer = false; // 122
    uint8_t droppedBelow50 = 0;    // below 50
    uint8_t idleActivity = 0;      // 111
    float idleActivityTime = 0.0f;
    float formationAngle = 0.0f;   // 119
    float formationDistance = 0.0f;
    float pause = 0.0f;            // 134
    bool scanWhileBusy = true;     // 155
    bool savedCollidesWithPlayer = true;  // 172
    std::vector<OldBrainTask> tasks;      // 111
};

struct OldSlot {
    bool empty = false;  // from 137
    int32_t itemTypeId = 0;
    int32_t count = 0;
    double amount = 0.0;
    double value = 0.0;   // 106
    bool wielded = false; // 97
    bool noStack = false; // 104
    int16_t linkedSlot = -1;  // 136
};

struct OldLight {
    int16_t red = 0;  // b16 from 138, else p8
    int16_t green = 0;
    int16_t blue = 0;
    double radius = 0.0;
    bool shadow = false;
};

struct OldJoint {
    uint8_t kind = 0;
    uint16_t partnerId = 0;
    float numbers[10] = {};  // numbers 1 to 10
    bool flag = false;       // 59
};

struct OldTimedForce {
    bool fade = false;
    float forceX = 0.0f;
    float forceY = 0.0f;
    float secondsLeft = 0.0f;
    float totalSeconds = 0.0f;
};

struct OldDiscarded {
    uint64_t a = 0;
    uint64_t b = 0;
    uint16_t c = 0;
    std::string text;
};

// Every value an old record can hold; which of them are written depends on the version.
struct OldActor {
    uint16_t version = 166;
    bool forceMarker = false;  // write 111 and the version even when one byte would do
    int16_t storedId = 0;
    uint32_t key = 0;          // 150
    bool droppedBit19 = false;
    bool hidden = false;       // 66
    bool editorMark = false;   // 87
    bool draggable = true;     // 88
    bool started = false;      // 115
    uint8_t graphicsEffect = 0;  // 120
    bool fixedElevation = false; // 124
    uint8_t soundscapeId = 0;    // 128
    float soundscapeStrength = 1.0f;  // 133
    float pulseDuration = 0.0f;       // 154
    float pulseFrequency = 1.0f;
    bool shake = false;               // 141
    float shakeRadius = 0.0f, shakeStrength = 0.0f, shakeTimeLeft = 0.0f, shakeDuration = 0.0f;
    std::string labelText;  // 118
    bool labelOn = false;
    int32_t holderId = -1;  // 116
    struct Attachment {
        uint32_t actorId = 0;
        float angle = 0.0f, x = 0.0f, y = 0.0f;
    };
    std::vector<Attachment> attachments;
    std::vector<OldSlot> inventory;  // 89; bots of 68 to 88 store their own
    bool droppedBitUpTo25 = false;
    bool makePropOnHit = false;   // 29
    bool encounterSpawn = false;  // 79
    int8_t type = 0;

    // items
    int16_t itemTypeId = 0;
    uint16_t itemCount = 0;   // 64
    double itemAmount = 0.0;  // 67
    double itemValue = 0.0;   // 106
    int32_t ownerId = -1;     // 110

    // bots
    uint8_t autoDifficulty = 0;  // 129
    std::string relationGroup;   // 123
    std::string footStepImageLeft, footStepImageRight;  // 132
    std::string portrait;        // 143
    uint32_t raceId = 0;         // 32: p8 before 151
    bool aiAwake = false;        // 33
    bool invulnerable = false;   // 125
    OldBrain brain;              // 37
    std::vector<OldDialogueNode> dialogue;  // 43
    uint8_t side = 0;            // 49
    std::vector<float> sideRelations;
    uint64_t droppedStunWord = 0;  // 107 to 129
    double stunTime = 0.0;         // 107
    bool talkDisabled = false;     // 108
    float speedBoostFactor = 0.0f, speedBoostTime = 0.0f;  // 117
    struct Poison {
        int32_t sourceId = -1;
        float damage = 0.0f, seconds = 0.0f;
    };
    std::vector<Poison> poison;            // 114
    std::vector<int32_t> removedBodyParts;  // 152
    std::vector<int32_t> harmlessActors;    // 161
    struct Skill {
        std::string name;
        double cooldown = 0.0;
        bool flag = false;
    };
    std::vector<Skill> skills;  // 164
    struct LogLine {
        std::string text, speaker;
        bool flag = false;
    };
    std::vector<LogLine> conversationLog;  // 166

    // terrain (the root body part)
    float textureScaleX = 0.0f;  // 91
    float textureOffsetX = 0.0f, textureOffsetY = 0.0f;  // 153
    float rootAngleX = 0.0f, rootAngleY = 0.0f;          // 162
    uint8_t rootEffect3d = 0;     // 45 (p8); 40 to 44 a bit
    float rootHeight = 0.0f;      // 72
    bool tallObject = false;      // terrain 74; objects 98
    bool terrainPhysics = false;  // 99
    bool roof = false;            // 100
    bool bridge = false;          // 144
    bool subdivision = false;     // 145
    float sunlightFiltering = 0.0f;  // 126
    std::string rootTexturePath;     // 44

    // lights
    uint8_t lightRed = 0, lightGreen = 0, lightBlue = 0;
    float lightArea = 0.0f;
    bool lightNoShadows = false;  // 46

    // objects
    bool collideBots = true, collideObjects = true, collideTerrain = true;  // 76
    bool collidePlayer = true;  // 102
    std::string hitScript;      // 135

    std::vector<uint32_t> linkedIds;  // 62
    float altitude = 0.0f;  // see the altitude rule: f32, or p8 (signed from 65) for old objects
    bool visible = true;    // 34
    float lifetime = 0.0f;  // 78
    std::string objectFile; // 31
    std::string name;
    int16_t pairFirst100 = 0, pairSecond100 = 0;

    std::vector<std::pair<int32_t, double>> variablesById;          // 109 and later
    std::vector<std::pair<std::string, double>> variablesByName;    // 85 to 108
    std::vector<std::pair<uint8_t, uint16_t>> variablesDropped;     // older
    float projectileRange = 0.0f;  // 47
    std::vector<uint32_t> executedSingleActions;  // 94: b16 each before 165
    std::vector<std::string> loopSounds;          // 95
    std::vector<std::string> tags;                // 81
    std::vector<OldDiscarded> discardedA, discardedB;  // 35 to 46
    std::vector<OldMapScript> mapScripts;           // 19; sv from 42
    std::vector<OldWaitingScript> waitingScripts;   // 92

    int8_t shapeKind = 4;
    uint8_t droppedShapeByte = 0;
    bool bullet = false, hasMass = true;
    bool faceFlightDirection = false;   // 24
    bool droppedBit25 = false;          // 25
    bool projectileAffectedByGravity = true;  // 26
    bool firedProjectile = true;        // 41
    bool deflectable = false;           // 140
    bool movementAxisOn = false;        // 147
    float movementAxisAngle = 0.0f;
    std::vector<uint16_t> rayIgnoredActors;   // 23, with mass
    std::vector<OldTimedForce> timedForces;   // 157
    float shapeWidth = 0.0f, shapeHeight = 0.0f;
    float chainWidth = 0.0f;
    int16_t storedChainCount = -1;  // -1: from the vertices (2 x size - 1 before 39)
    std::vector<OldVertex> chain;
    std::vector<std::pair<std::string, std::string>> textureReplacements;  // 84

    std::vector<OldBodyPart> bodyParts;  // all but bots; bots before 58
    OldAnimations animations;
    float fadeFactor = 1.0f, fadeTarget = 1.0f, fadeTimeLeft = 0.0f;  // 57
    float alpha = 1.0f;  // 149
    std::vector<OldLight> lights;  // 77
    double tintTime = 0.0;         // 80
    int32_t tintRed = 0, tintGreen = 0, tintBlue = 0;
    float x = 0.0f, y = 0.0f, angle = 0.0f;
    float groundElevation = 0.0f;  // 146
    bool canRotate = true;
    std::vector<OldJoint> joints;  // 52
    float density = 1.0f;     // 54
    float damping = 1.7f;     // 139
    double bounciness = -1.0; // 156
    uint8_t endMarker = 170;
};

// The sub-records, each at the writer's position; `version` is the enclosing actor record's.
void writeOldMapScript(OldFormatWriter& out, const OldMapScript& script, bool carriesVersion);
void writeOldDialogue(OldFormatWriter& out, const std::vector<OldDialogueNode>& nodes, uint16_t version);
void writeOldWaitingScripts(OldFormatWriter& out, const std::vector<OldWaitingScript>& scripts);
void writeOldBodyPart(OldFormatWriter& out, const OldBodyPart& part, uint16_t version);
void writeOldAnimations(OldFormatWriter& out, const OldAnimations& block, uint16_t version);
void writeOldBrain(OldFormatWriter& out, const OldBrain& brain, uint16_t version);

// The whole record of `actor.version`.
void writeOldActorRecord(OldFormatWriter& out, const OldActor& actor);
std::vector<uint8_t> oldActorRecordBytes(const OldActor& actor);

// The header old object files put before a record: p8, p16 and three b32.
void writeOldObjectHeader(OldFormatWriter& out, uint8_t a, uint16_t b, uint32_t c, uint32_t d, uint32_t e);

}  // namespace testsupport
