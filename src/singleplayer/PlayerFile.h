#pragma once
// The player file "player.dat": everything of a game that is not a map - the player
// character's own state, the session's lists and timers, the followers with their effects.
//
// The file is a u32 payload length and the payload. Version 43 and later (today 51) is a
// byte stream; versions 1 to 42 were a bit stream with Huffman-coded texts and are only read.
// Reading is two-phase: the whole payload is parsed into a `PlayerFileData` (actor, effect
// and script records through their own decode steps) and nothing of the game changes unless
// every field parsed; PlayerFileSession.cpp then applies the value to the session, the world
// and the player. Every count is checked against the bytes (or bits) its entries need before
// anything is sized; a cut file, an inflated length or count, or a refused text is damage.
//
// The writer cuts what the stored form cannot hold (texts to 4998 bytes, lists counted in
// 8 or 16 bits to 255 or 65535 entries) and logs the cut, so every file it writes reads back.
// Main thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "actor/ActorRecords.h"
#include "world/MapFile.h"

class ByteStream;
class SinglePlayer;

namespace playerfile {

// The player character always has actor id 0.
constexpr int32_t kPlayerActorId = 0;
constexpr uint8_t kPlayerFileVersion = 51;
constexpr uint8_t kOldestBytePlayerFile = 43;
constexpr uint16_t kWrittenActorRecordVersion = 195;
constexpr uint8_t kWrittenMapFileVersion = 23;
// Texts are read into a buffer of this size: at most 4998 bytes.
constexpr int32_t kTextBuffer = 5000;
constexpr int32_t kLongestText = kTextBuffer - 2;
// Above these a count is damage, whatever the bytes left.
constexpr uint32_t kMaxInventorySlots = 65536;
constexpr uint32_t kMaxFollowers = 10000;
// The largest player file read into memory.
constexpr uint64_t kMaxPlayerFileBytes = uint64_t(256) * 1024 * 1024;

inline const char* const kBrokenMessage = "Unfortunately this saved file is broken.";
inline const char* const kNewerMessage =
    "This game was saved with a newer version of the game. Please update your version.";

struct StoredStatusEffect {
    double timeLeft = 0.0;
    std::string name, text, picture, furtherText;
    bool operator==(const StoredStatusEffect&) const = default;
};
struct StoredSkill {
    std::string name;
    double cooldown = 0.0;
    uint8_t flags = 0;
    uint8_t learned = 1;
    bool operator==(const StoredSkill&) const = default;
};
struct StoredMarker {
    std::string name, mapName;
    double x = 0.0, y = 0.0;
    uint8_t silent = 0;
    bool operator==(const StoredMarker&) const = default;
};
struct StoredArea {
    std::string name;
    uint8_t visited = 0;
    bool operator==(const StoredArea&) const = default;
};
struct StoredQuest {
    std::string name, state;
    uint8_t completed = 0;
    uint8_t active = 0;
    bool operator==(const StoredQuest&) const = default;
};
struct StoredSlot {
    int32_t index = 0;  // the stored position (old files may move it, see the apply step)
    int32_t itemTypeId = 0;
    int32_t count = 0;
    double amount = 1.0;
    uint8_t wielded = 0;
    uint8_t flags = 1;
    double value = 0.0;
    int16_t linkedSlot = -1;
    bool operator==(const StoredSlot&) const = default;
};
struct StoredPoison {
    int32_t sourceId = -1;
    float damage = 0.0f;
    float secondsLeft = 0.0f;
    bool operator==(const StoredPoison&) const = default;
};
// One follower: its key, its actor record as stored (already checked to decode), and the
// effects bound to it. Old files carry a bit-stream record (`oldRecordBits` > 0) and, before
// version 39, no key.
struct StoredFollower {
    bool hasKey = true;
    int32_t key = 0;
    std::vector<uint8_t> record;
    int32_t oldRecordBits = 0;
    std::vector<ParticleEffectRecord> effects;
};

// The parsed file. Flags named `has...` tell whether an (old or gated) file stored that
// field; a field it did not store keeps the preset given here, which the apply step uses.
struct PlayerFileData {
    uint8_t version = kPlayerFileVersion;
    uint16_t actorRecordVersion = kWrittenActorRecordVersion;
    uint8_t mapFileVersion = kWrittenMapFileVersion;
    std::string description;
    std::string mapName;
    double x = 0.0, y = 0.0;

    uint8_t minimapVisible = 1, minimapRevealOn = 1, levelUpFlag = 1;
    bool hasTimers = true;  // idle pause, timed value and its countdown
    float idlePause = 0.0f, timedValue = 0.0f, timedValueCountdown = 0.0f;
    bool hasStunAndTint = true;
    float stunTime = 0.0f, tintTime = 0.0f;
    int32_t tintRed = 0, tintGreen = 0, tintBlue = 0;
    bool hasCameraTilt = true;
    float cameraTilt = 0.0f;
    int32_t cameraActorId = 0;
    float cameraSpeed = 1.0f;
    int32_t cameraSpeedUnlimited = 1;
    float cameraHeightOverride = -1.0f;
    bool hasSelectedAmmo = true;
    std::vector<std::pair<int32_t, int32_t>> selectedAmmo;  // weapon item type, ammunition index
    int32_t difficulty = 0;
    double cameraZoom = 0.0;
    uint8_t travelAllowed = 1;
    double timedSaveTimer = 0.0;
    uint8_t highlightToggled = 0;
    bool hasExecutedSingleActions = true;
    std::vector<int32_t> executedSingleActions;
    bool hasRememberedWeapons = true;
    int32_t rememberedMeleeWeapon = 0, rememberedRangedWeapon = 0;
    bool hasQueuedSkills = true;
    std::vector<std::string> queuedSkills;
    bool hasPoison = true;
    std::vector<StoredPoison> poison;
    std::vector<StoredStatusEffect> statusEffects;
    bool hasSkills = true;
    std::vector<StoredSkill> skills;
    std::vector<StoredMarker> markers;
    std::vector<StoredArea> areas;
    std::string topCaption;
    bool hasClock = true;
    double clock = 0.0;
    double playTime = 0.0;
    bool hasMinimapZoom = true;
    float minimapZoom = 5.0f;
    std::vector<uint16_t> uniqueItems;
    std::vector<StoredFollower> followers;
    bool hasPlayerName = true;
    std::string playerName;
    std::vector<std::string> talents;
    bool hasHudAnchor = true;
    double hudAnchorX = 0.0, hudAnchorY = 0.0;
    int32_t inventoryCount = 0;  // the stored count N (the inventory is made to hold N slots)
    std::vector<StoredSlot> inventory;
    std::vector<ParticleEffectRecord> playerEffects;
    bool hasVariables = true;
    std::vector<std::pair<int32_t, double>> variables;
    std::vector<StoredQuest> quests;
    std::vector<std::pair<std::string, double>> globalFlags;
    bool hasMapScripts = true;
    std::vector<MapScript> mapScripts;
    bool hasWaitingScripts = true;
    std::vector<WaitingScript> waitingScripts;
};

enum class ReadResult {
    Done,
    Damaged,  // cut short, a length or count beyond what is left, a refused text or record
    Newer,    // a file, actor record or map version above what this game writes
};

// The version and sub-versions at the start of a payload (both forms), with the saved map
// name and position. Used to check a slot before anything is touched. Damaged when they
// cannot be read or the map name is not a plain map path.
struct PlayerFileHeader {
    uint8_t version = 0;
    bool hasSubVersions = false;  // 35 and later
    uint16_t actorRecordVersion = 0;
    uint8_t mapFileVersion = 0;
    bool hasMap = false;  // 6 and later
    std::string mapName;
    double x = 0.0, y = 0.0;
};
ReadResult readPlayerFileHeader(const uint8_t* payload, size_t length, PlayerFileHeader& header);

// Parses a whole payload (the bytes after the u32 length) of either form into `data`
// (made anew). `data` is filled only on Done.
ReadResult readPlayerFilePayload(const uint8_t* payload, size_t length, PlayerFileData& data);
// Splits a whole file into its payload: false when the stored length runs past the file.
// Bytes after the payload are ignored.
bool splitPlayerFile(const std::vector<uint8_t>& file, const uint8_t*& payload, size_t& length);

// The current form (version 51) of the value, payload only; texts and lists that do not fit
// their stored form are cut and logged. Followers with an old record are left out.
void writePlayerFilePayload(const PlayerFileData& data, ByteStream& out);
// The whole file: the u32 length, then the payload.
std::vector<uint8_t> playerFileBytes(const PlayerFileData& data);

// The parsers by form, for the tests and the fuzz target.
ReadResult readCurrentPayload(const uint8_t* payload, size_t length, PlayerFileData& data);
ReadResult readOldPayload(const uint8_t* payload, size_t length, PlayerFileData& data);

}  // namespace playerfile

// The running game as a player file (PlayerFileSession.cpp): false without a player or a
// world. Talents and wielded items are taken off for the variables and put back.
bool gatherPlayerFile(SinglePlayer& session, playerfile::PlayerFileData& data);
