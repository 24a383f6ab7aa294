// The player file into its plain value and back: a rich value round-trips byte for byte,
// the byte versions 43 to 51 and the bit versions 1 to 42 fill each field from its version
// on (the files come from the test-side writers), the header gives the map and position,
// and cut, inflated, refused and newer files fail with the value left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>

#include "actor/ActorFixture.h"
#include "actor/ActorRecord.h"
#include "singleplayer/PlayerFile.h"
#include "singleplayer/PlayerFileWriters.h"
#include "singleplayer/fuzz/PlayerFileFuzz.h"
#include "support/FuzzReplay.h"

namespace {

using namespace playerfile;
using playerfiletest::oldPayload;
using playerfiletest::OldExtras;
using playerfiletest::versionedPayload;

std::vector<uint8_t> recordBytes(const Actor& actor) {
    // Serializes the actor in the current byte form; these bytes are the follower records a value
    // holds, compared byte for byte after a round trip.
    ByteStream out;
    actorSerialize(actor, out);
    return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
}

ParticleEffectRecord effect(int32_t slot, int32_t typeId, int32_t actorId) {
    // Offsets, velocity and lifetime get distinct non-zero values, so a field read in the wrong
    // place shows; lifetime 3.25 is checked after the round trip.
    ParticleEffectRecord e;
    e.slot = slot;
    e.particleTypeId = typeId;
    e.offsetX = 0.5;
    e.velocityZ = -2.0;
    e.actorId = actorId;
    e.lifetime = 3.25;
    e.bodyPart = -1;
    return e;
}

MapScript playerScript() {
    // One action with one text parameter, "hello", which the round-trip test reads back.
    MapScript script;
    script.id = 7;
    script.name = "on the road";
    script.activationType = 3;
    script.minInterval = 1.0f;
    script.maxInterval = 2.0f;
    ScriptComponent action;
    action.definitionId = 12;
    action.parameters.push_back({1, "hello"});
    script.actions.push_back(action);
    return script;
}

// A value with something in every list; followers carry real actor records.
PlayerFileData richValue(const std::vector<const Actor*>& followers) {
    // Values differ from the reader's presets where the version tests compare with them, such as
    // cameraSpeed 2.5 against 1.0 and minimapVisible 0 against 1.
    PlayerFileData d;
    d.description = "Mira - Level 3 - 2026/12/13 - 42 min.";
    d.mapName = "village.map";
    d.x = 12.5;
    d.y = -3.25;
    d.minimapVisible = 0;
    d.minimapRevealOn = 0;
    d.levelUpFlag = 0;
    d.idlePause = 1.5f;
    d.timedValue = 0.75f;
    d.timedValueCountdown = 9.0f;
    d.stunTime = 2.0f;
    d.tintTime = 4.0f;
    d.tintRed = 10;
    d.tintGreen = -20;
    d.tintBlue = 30;
    d.cameraTilt = 0.4f;
    d.cameraActorId = 9;
    d.cameraSpeed = 2.5f;
    d.cameraSpeedUnlimited = 0;
    d.cameraHeightOverride = 14.0f;
    d.selectedAmmo = {{40, 2}, {41, 0}};
    d.difficulty = 2;
    d.cameraZoom = -3.0;
    d.travelAllowed = 0;
    d.timedSaveTimer = 55.5;
    d.highlightToggled = 1;
    d.executedSingleActions = {3, 17, 99};
    d.rememberedMeleeWeapon = 21;
    d.rememberedRangedWeapon = 22;
    d.queuedSkills = {"fireball", "heal"};
    d.poison = {{4, 1.5f, 6.0f}};
    d.statusEffects = {{12.0, "blessed", "Blessed", "bless.png", "more"}, {0.0, "cursed", "", "", ""}};
    d.skills = {{"fireball", 1.25, 3, 1}, {"sneak", 0.0, 0, 0}};
    d.markers = {{"Well", "village.map", 1.0, 2.0, 1}, {"Cave", "hills.map", -5.0, 7.5, 0}};
    d.areas = {{"North", 1}, {"South", 0}};
    d.topCaption = "Chapter two";
    d.clock = 43210.5;
    d.playTime = 2520.0;
    d.minimapZoom = 7.5f;
    // 65535, the largest uint16, shows unique item ids keep their whole range.
    d.uniqueItems = {5, 65535};
    // Keys count up from 1000, so the second follower's key is 1001.
    int32_t key = 1000;
    for (const Actor* follower : followers) {
        StoredFollower f;
        f.key = key++;
        f.record = recordBytes(*follower);
        // Each follower's effect names the follower's own id as its actor.
        f.effects = {effect(3, 2, follower->id)};
        d.followers.push_back(std::move(f));
    }
    d.playerName = "Mira";
    d.talents = {"toughness", "swiftness"};
    d.hudAnchorX = 0.8;
    d.hudAnchorY = 0.1;
    d.inventoryCount = 3;
    // Fields per slot: index, item type, count, amount, wielded, flags, value, linked slot; slot 0
    // is empty, with count -1 and no link.
    d.inventory = {{0, 0, -1, 1.0, 0, 1, 0.0, -1}, {1, 40, 1, 0.5, 1, 0, 2.5, 3}, {2, 41, 20, 1.0, 0, 1, 0.0, -1}};
    d.playerEffects = {effect(1, 2, 0), effect(2, 3, 0)};
    d.variables = {{12, 350.0}, {31, 20.5}};
    d.quests = {{"rats", "killed", 1, 0}, {"well", "", 0, 1}};
    d.globalFlags = {{"bridgeOpen", 1.0}, {"gold", 250.0}};
    d.mapScripts = {playerScript()};
    WaitingScript waiting;
    waiting.elapsed = 1.5;
    waiting.callerId = 4;
    // Aimed at the player's reserved id, which the writers pass when storing waiting scripts.
    waiting.targetId = kPlayerActorId;
    ScriptComponent step;
    step.definitionId = 9;
    step.waitSeconds = 2.0;
    step.parameters.push_back({0, "later"});
    waiting.components.push_back(step);
    d.waitingScripts = {waiting};
    return d;
}

std::vector<uint8_t> payloadOf(const PlayerFileData& d) {
    ByteStream out;
    // The game's writer, against which versionedPayload at version 51 is checked.
    writePlayerFilePayload(d, out);
    return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
}

ReadResult parse(const std::vector<uint8_t>& payload, PlayerFileData& d) {
    return readPlayerFilePayload(payload.data(), payload.size(), d);
}

// Where a unique byte pattern lies in the payload.
size_t find(const std::vector<uint8_t>& bytes, const void* pattern, size_t size) {
    // The first match wins, so patterns must occur once; on a miss the test fails and offset 0
    // comes back.
    for (size_t at = 0; at + size <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, pattern, size) == 0) return at;
    ADD_FAILURE() << "pattern not found";
    return 0;
}
// Looks for the value's bytes in native order, the order the writers use for numbers.
template <class T>
size_t findValue(const std::vector<uint8_t>& bytes, T value) {
    return find(bytes, &value, sizeof value);
}
// Overwrites sizeof(T) bytes at offset at in native order; callers pass offsets inside the
// payload.
template <class T>
void put(std::vector<uint8_t>& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

class PlayerFileReaderTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        addRace(1, "Human");
        // Slot 5 holds a bot named Rolf and slot 6 an object; both become followers of rich_, so
        // records of two actor types are covered.
        bot_ = world_->createBot(5, 1, 2.0, 3.0);
        box_ = make(6, ActorObject);
        ASSERT_TRUE(bot_ && box_);
        bot_->setName("Rolf");
        rich_ = richValue({bot_, box_});
    }
    Actor* bot_ = nullptr;
    Actor* box_ = nullptr;
    PlayerFileData rich_;
};

TEST_F(PlayerFileReaderTest, RichValueReadsBackAndWritesTheSameBytes) {
    // The payload is parsed and written again; identical bytes show every field read lands where
    // the writer would put it.
    const std::vector<uint8_t> payload = payloadOf(rich_);
    PlayerFileData back;
    ASSERT_EQ(parse(payload, back), ReadResult::Done);
    const std::vector<uint8_t> again = payloadOf(back);
    ASSERT_EQ(again.size(), payload.size());
    // On a difference the message gives the index of the first byte that differs.
    EXPECT_TRUE(again == payload) << "first difference at byte "
                                  << std::mismatch(again.begin(), again.end(), payload.begin()).first - again.begin();
    // 51 is the version the game writes.
    EXPECT_EQ(back.version, 51);
    EXPECT_EQ(back.mapName, "village.map");
    EXPECT_EQ(back.statusEffects, rich_.statusEffects);
    EXPECT_EQ(back.skills, rich_.skills);
    EXPECT_EQ(back.markers, rich_.markers);
    EXPECT_EQ(back.inventory, rich_.inventory);
    EXPECT_EQ(back.quests, rich_.quests);
    EXPECT_EQ(back.globalFlags, rich_.globalFlags);
    ASSERT_EQ(back.followers.size(), 2u);
    EXPECT_EQ(back.followers[1].key, 1001);
    EXPECT_EQ(back.followers[0].record, rich_.followers[0].record);
    EXPECT_EQ(back.followers[0].effects[0].lifetime, 3.25);
    ASSERT_EQ(back.mapScripts.size(), 1u);
    EXPECT_EQ(back.mapScripts[0].actions[0].parameters[0].text, "hello");
    ASSERT_EQ(back.waitingScripts.size(), 1u);
    EXPECT_EQ(back.waitingScripts[0].targetId, kPlayerActorId);
    EXPECT_EQ(back.waitingScripts[0].components[0].parameters[0].text, "later");

    // The whole file: the length, then the payload.
    const std::vector<uint8_t> file = playerFileBytes(rich_);
    const uint8_t* inner = nullptr;
    size_t length = 0;
    ASSERT_TRUE(splitPlayerFile(file, inner, length));
    EXPECT_EQ(std::vector<uint8_t>(inner, inner + length), payload);
}

TEST_F(PlayerFileReaderTest, EmptyListsStillMakeAWholeFile) {
    PlayerFileData empty;
    // Only the map name is set; every list stays empty and the payload must still parse whole.
    empty.mapName = "a.map";
    PlayerFileData back;
    ASSERT_EQ(parse(payloadOf(empty), back), ReadResult::Done);
    EXPECT_TRUE(back.followers.empty());
    EXPECT_TRUE(back.waitingScripts.empty());
    EXPECT_EQ(back.inventoryCount, 0);
}

TEST_F(PlayerFileReaderTest, EachByteVersionFillsItsFieldsOrTheirPresets) {
    // For each byte version the later fields hold either the rich values or the reader's presets:
    // tint 0, camera actor 0, speed 1.0, unlimited 1, height -1, learned 1, silent 0, no ammo map
    // and no map scripts.
    for (uint8_t v = 43; v <= 51; ++v) {
        SCOPED_TRACE(int(v));
        PlayerFileData back;
        ASSERT_EQ(parse(versionedPayload(rich_, v), back), ReadResult::Done);
        EXPECT_EQ(back.version, v);
        EXPECT_EQ(back.hasStunAndTint, v >= 46);
        EXPECT_EQ(back.tintGreen, v >= 46 ? -20 : 0);
        EXPECT_EQ(back.hasCameraTilt, v >= 48);
        EXPECT_EQ(back.cameraActorId, v >= 50 ? 9 : 0);
        EXPECT_EQ(back.cameraSpeed, v >= 50 ? 2.5f : 1.0f);
        EXPECT_EQ(back.cameraSpeedUnlimited, v >= 50 ? 0 : 1);
        EXPECT_EQ(back.cameraHeightOverride, v >= 50 ? 14.0f : -1.0f);
        EXPECT_EQ(back.hasSelectedAmmo, v >= 45);
        EXPECT_EQ(back.selectedAmmo.size(), v >= 45 ? 2u : 0u);
        // skills[1] is stored with learned 0, so a 1 can only come from the preset.
        EXPECT_EQ(back.skills[1].learned, v >= 47 ? 0 : 1);
        EXPECT_EQ(back.markers[0].silent, v >= 44 ? 1 : 0);
        EXPECT_EQ(back.hasMapScripts, v >= 51);
        EXPECT_EQ(back.mapScripts.size(), v >= 51 ? 1u : 0u);
        // The fields every version has, the waiting scripts at the end included.
        EXPECT_EQ(back.quests, rich_.quests);
        EXPECT_EQ(back.inventory, rich_.inventory);
        EXPECT_EQ(back.followers.size(), 2u);
        EXPECT_EQ(back.waitingScripts.size(), 1u);
    }
    // The game's writer is the table's version 51.
    EXPECT_EQ(versionedPayload(rich_, 51), payloadOf(rich_));
}

TEST_F(PlayerFileReaderTest, HeaderGivesVersionsMapAndPosition) {
    PlayerFileHeader header;
    const std::vector<uint8_t> current = payloadOf(rich_);
    ASSERT_EQ(readPlayerFileHeader(current.data(), current.size(), header), ReadResult::Done);
    // The current payload carries actor record version 195.
    EXPECT_TRUE(header.hasSubVersions);
    EXPECT_EQ(header.actorRecordVersion, 195);
    EXPECT_EQ(header.mapName, "village.map");
    EXPECT_EQ(header.y, -3.25);
    // 34 is the last version without sub-versions, 35 the first with them, and 42 the last bit
    // version.
    for (uint8_t v : {uint8_t(34), uint8_t(35), uint8_t(42)}) {
        const std::vector<uint8_t> old = oldPayload(rich_, v);
        ASSERT_EQ(readPlayerFileHeader(old.data(), old.size(), header), ReadResult::Done);
        EXPECT_EQ(header.version, v);
        EXPECT_EQ(header.hasSubVersions, v >= 35);
        EXPECT_EQ(header.mapName, "village.map");
        EXPECT_EQ(header.x, 12.5);
    }
}

// Each case changes a good payload; the parse must fail that way and leave the value alone.
struct BadCase {
    // A label for SCOPED_TRACE, the change made to a copy of the good payload, and the result the
    // parse must give.
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    ReadResult expected;
};

TEST_F(PlayerFileReaderTest, DamagedAndNewerFilesAreRefusedAndChangeNothing) {
    // Unique values to find the fields by.
    rich_.inventory[1].itemTypeId = 0x5A5A5A5A;
    rich_.followers[0].key = 0x6B6B6B6B;
    rich_.statusEffects[0].timeLeft = 1234.5678;
    rich_.topCaption = "CAPTION-MARK";
    const std::vector<uint8_t> good = payloadOf(rich_);
    // The marker is slot 1's item type; each slot takes 28 bytes (4 type, 4 count, 8 amount, 1
    // wielded, 1 flags, 8 value, 2 linked slot), so 28 back is slot 0 and 4 more is the inventory
    // count.
    const size_t slotAt = findValue(good, int32_t(0x5A5A5A5A)) - 4 - 28;  // the inventory count
    // The key comes right after the four-byte follower count.
    const size_t followerAt = findValue(good, int32_t(0x6B6B6B6B)) - 4;   // the follower count
    // The first status effect opens with its time left, right after the two-byte count.
    const size_t effectsAt = findValue(good, 1234.5678) - 2;               // the status effect count
    const size_t captionAt = find(good, "CAPTION-MARK", 12) - 4;           // the caption's length
    // Past the count's 4 bytes and the key's 4 lies the record's first byte, then its 16-bit
    // version.
    const size_t recordAt = followerAt + 8;                                // the first follower record
    // 52 is above version 51 and 196 above record version 195; 65537 and 10001 pass the fixed
    // ceilings, while 60000 and 9000 stay under them but ask for more than the remaining bytes;
    // "../../x.map" has the length of "village.map", so only the name is wrong.
    const std::vector<BadCase> cases = {
        {"newer file", [](auto& b) { b[0] = 52; }, ReadResult::Newer},
        {"newer actor records", [](auto& b) { put<uint16_t>(b, 1, 196); }, ReadResult::Newer},
        {"newer map files", [](auto& b) { b[3] = 24; }, ReadResult::Newer},
        {"version 0", [](auto& b) { b[0] = 0; }, ReadResult::Damaged},
        {"description length past the end", [](auto& b) { put<int32_t>(b, 4, 0x7FFFFFFF); }, ReadResult::Damaged},
        {"negative text length", [](auto& b) { put<int32_t>(b, 4, -1); }, ReadResult::Damaged},
        {"caption of 4999 bytes", [&](auto& b) { put<int32_t>(b, captionAt, 4999); }, ReadResult::Damaged},
        {"map name outside maps/", [](auto& b) { std::memcpy(b.data() + find(b, "village.map", 11), "../../x.map", 11); },
         ReadResult::Damaged},
        {"inventory above 65536", [&](auto& b) { put<int32_t>(b, slotAt, 65537); }, ReadResult::Damaged},
        {"inventory beyond the bytes", [&](auto& b) { put<int32_t>(b, slotAt, 60000); }, ReadResult::Damaged},
        {"negative inventory count", [&](auto& b) { put<int32_t>(b, slotAt, -3); }, ReadResult::Damaged},
        {"followers above 10000", [&](auto& b) { put<int32_t>(b, followerAt, 10001); }, ReadResult::Damaged},
        {"followers beyond the bytes", [&](auto& b) { put<int32_t>(b, followerAt, 9000); }, ReadResult::Damaged},
        {"status effects beyond the bytes", [&](auto& b) { put<uint16_t>(b, effectsAt, 65535); }, ReadResult::Damaged},
        {"follower record of a newer version", [&](auto& b) { put<uint16_t>(b, recordAt + 1, 196); }, ReadResult::Newer},
        {"follower record in the bit form", [&](auto& b) { b[recordAt] = 0; }, ReadResult::Damaged},
        {"bytes after the waiting scripts are cut", [](auto& b) { b.resize(b.size() - 1); }, ReadResult::Damaged},
    };
    // Each case works on its own copy; the caption set to "untouched" and the empty follower list
    // show the value is written only when the whole parse succeeds.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        PlayerFileData value;
        value.topCaption = "untouched";
        EXPECT_EQ(parse(bytes, value), c.expected);
        EXPECT_EQ(value.topCaption, "untouched");
        EXPECT_TRUE(value.followers.empty());
    }
}

TEST_F(PlayerFileReaderTest, EveryCutOfEitherFormIsDamage) {
    OldExtras extras;
    extras.followers.resize(1);
    extras.followers[0].type = ActorObject;
    // The current form, version 42 with one follower record, and version 7 with an empty follower
    // list.
    for (const std::vector<uint8_t>& good : {payloadOf(rich_), oldPayload(rich_, 42, extras), oldPayload(rich_, 7)}) {
        // Every prefix, the empty one included, must read as damage.
        for (size_t cut = 0; cut < good.size(); ++cut) {
            const std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
            PlayerFileData value;
            value.topCaption = "untouched";
            ASSERT_EQ(parse(bytes, value), ReadResult::Damaged) << "cut at " << cut << " of " << good.size();
            ASSERT_EQ(value.topCaption, "untouched");
        }
    }
    // The outer length may not run past the file.
    std::vector<uint8_t> file = playerFileBytes(rich_);
    // One byte short, so the stored length runs one byte past the end.
    file.pop_back();
    const uint8_t* payload = nullptr;
    size_t length = 0;
    EXPECT_FALSE(splitPlayerFile(file, payload, length));
    // Two bytes cannot hold the four-byte length.
    EXPECT_FALSE(splitPlayerFile({1, 0}, payload, length));
}

TEST_F(PlayerFileReaderTest, OverlongTextsAndListsAreCutAndTheRestReadsBack) {
    PlayerFileData big = rich_;
    // 6000 characters come back as 4998, while a stored length of 4999 is refused in the
    // damaged-file test.
    big.topCaption = std::string(6000, 'c');
    // 65539 status effects come back as 65535, the largest 16-bit count, and 300 player effects as
    // 255, the largest 8-bit count.
    big.statusEffects.assign(65536 + 3, StoredStatusEffect{1.0, "e", "", "", ""});
    big.playerEffects.assign(300, effect(1, 2, 0));
    big.talents.push_back(std::string(5000, 't'));
    PlayerFileData back;
    ASSERT_EQ(parse(payloadOf(big), back), ReadResult::Done);
    EXPECT_EQ(back.topCaption, std::string(4998, 'c'));
    EXPECT_EQ(back.statusEffects.size(), 65535u);
    EXPECT_EQ(back.playerEffects.size(), 255u);
    EXPECT_EQ(back.talents.back(), std::string(4998, 't'));
    // What follows the cut lists is intact.
    EXPECT_EQ(back.skills, rich_.skills);
    EXPECT_EQ(back.variables, rich_.variables);
    EXPECT_EQ(back.waitingScripts.size(), 1u);
}

TEST_F(PlayerFileReaderTest, EachBitVersionReadsItsFieldsFromItsVersionOn) {
    OldExtras extras;
    extras.followers.resize(2);
    extras.followers[0].type = ActorObject;
    extras.followers[1].type = ActorObject;
    // Only versions 4 to 10 write these named variables.
    extras.namedVariables = {{"health", 80.0}, {"mood", 2.0}};
    for (uint8_t v = 1; v <= 42; ++v) {
        SCOPED_TRACE(int(v));
        PlayerFileData back;
        ASSERT_EQ(parse(oldPayload(rich_, v, extras), back), ReadResult::Done);
        EXPECT_EQ(back.version, v);
        EXPECT_EQ(back.topCaption, "Chapter two");
        EXPECT_EQ(back.inventory.size(), 3u);
        EXPECT_EQ(back.inventory[1].amount, 0.5);
        EXPECT_EQ(back.inventory[1].wielded, v >= 3 ? 1 : 0);
        // The slot's flags of 0 are a 0 bit from 8 on, and before that the reader's preset is 1;
        // the linked slot's preset before 23 is -1.
        EXPECT_EQ(back.inventory[1].flags, v >= 8 ? 0 : 1);
        EXPECT_EQ(back.inventory[1].linkedSlot, v >= 23 ? 3 : -1);
        EXPECT_EQ(back.quests, rich_.quests);
        EXPECT_EQ(back.hudAnchorX, v >= 2 ? 0.8 : 0.0);
        EXPECT_EQ(back.globalFlags.size(), v >= 4 ? 2u : 0u);
        EXPECT_EQ(back.talents.size(), v >= 5 ? 2u : 0u);
        EXPECT_EQ(back.hasPlayerName, v >= 6);
        EXPECT_EQ(back.followers.size(), v >= 7 ? 2u : 0u);
        if (v >= 7) {
            EXPECT_EQ(back.followers[0].hasKey, v >= 39);
            EXPECT_GT(back.followers[0].oldRecordBits, 0);
            EXPECT_EQ(back.followers[1].effects.size(), v >= 37 ? 1u : 0u);
        }
        EXPECT_EQ(back.uniqueItems.size(), v >= 10 ? 2u : 0u);
        if (v >= 11) {
            EXPECT_EQ(back.variables, rich_.variables);
        } else if (v >= 4) {
            ASSERT_EQ(back.variables.size(), 2u);
            // Named variables become ids through getVariableIdentifier, in file order.
            EXPECT_EQ(back.variables[0].first, getVariableIdentifier("health"));
            EXPECT_EQ(back.variables[1].first, getVariableIdentifier("mood"));
        }
        EXPECT_EQ(back.hasVariables, v >= 4);
        // Where a field is absent the presets are minimap zoom 5.0, travel allowed 1, minimap
        // visible 1, reveal on 1 and level-up flag 1.
        EXPECT_EQ(back.minimapZoom, v >= 12 ? 7.5f : 5.0f);
        EXPECT_EQ(back.areas.size(), v >= 13 ? 2u : 0u);
        if (v >= 13) {
            EXPECT_EQ(back.areas[0].visited, v >= 21 ? 1 : 0);
        }
        EXPECT_EQ(back.difficulty, v >= 14 ? 2 : 0);
        EXPECT_EQ(back.playTime, v >= 15 ? 2520.0 : 0.0);
        EXPECT_EQ(back.cameraZoom, v >= 16 ? -3.0 : 0.0);
        EXPECT_EQ(back.hasSkills, v >= 17);
        if (v >= 17) {
            EXPECT_EQ(back.skills[0].flags, v >= 40 ? 1 : 0);
        }
        EXPECT_EQ(back.markers.size(), v >= 19 ? 2u : 0u);
        if (v >= 19) {
            EXPECT_EQ(back.markers[0].silent, 0);
        }
        EXPECT_EQ(back.travelAllowed, v >= 20 ? 0 : 1);
        EXPECT_EQ(back.hasWaitingScripts, v >= 25);
        EXPECT_EQ(back.minimapVisible, v >= 26 ? 0 : 1);
        EXPECT_EQ(back.rememberedRangedWeapon, v >= 27 ? 22 : 0);
        EXPECT_EQ(back.timedSaveTimer, v >= 28 ? 55.5 : 0.0);
        EXPECT_EQ(back.poison.size(), v >= 29 ? 1u : 0u);
        EXPECT_EQ(back.statusEffects.size(), v >= 30 ? 2u : 0u);
        EXPECT_EQ(back.queuedSkills.size(), v >= 31 ? 2u : 0u);
        EXPECT_EQ(back.minimapRevealOn, v >= 32 ? 0 : 1);
        EXPECT_EQ(back.highlightToggled, v >= 34 ? 1 : 0);
        EXPECT_EQ(back.levelUpFlag, v >= 36 ? 0 : 1);
        EXPECT_EQ(back.playerEffects.size(), v >= 37 ? 2u : 0u);
        EXPECT_EQ(back.hasTimers, v >= 38);
        EXPECT_EQ(back.executedSingleActions.size(), v >= 42 ? 3u : 0u);
        // Never stored in the bit form.
        EXPECT_FALSE(back.hasStunAndTint || back.hasCameraTilt || back.hasSelectedAmmo || back.hasMapScripts);
        EXPECT_EQ(back.cameraSpeed, 1.0f);
        EXPECT_EQ(back.cameraHeightOverride, -1.0f);
    }
}

TEST_F(PlayerFileReaderTest, OnlyVersions22And23HoldTheDroppedValue) {
    OldExtras extras;
    extras.droppedValue = 99.0;
    // 21 and 24 lack the double, 22 and 23 hold it; a caption read correctly in all four shows it
    // is skipped in exactly those two.
    for (uint8_t v : {uint8_t(21), uint8_t(22), uint8_t(23), uint8_t(24)}) {
        SCOPED_TRACE(int(v));
        PlayerFileData back;
        ASSERT_EQ(parse(oldPayload(rich_, v, extras), back), ReadResult::Done);
        // None of these versions reaches 27, so the melee weapon is 0 in each and the 99 never
        // lands there.
        EXPECT_EQ(back.rememberedMeleeWeapon, v >= 27 ? 21 : 0);
        EXPECT_EQ(back.topCaption, "Chapter two");
    }
}

TEST_F(PlayerFileReaderTest, OldFilesRefuseNewerSubVersionsAndBadFollowers) {
    PlayerFileData newer = rich_;
    newer.actorRecordVersion = 196;
    PlayerFileData back;
    back.topCaption = "untouched";
    // Record version 196 is above the 195 the reader knows; version 35 stores it, so the file is
    // refused as newer.
    EXPECT_EQ(parse(oldPayload(newer, 35), back), ReadResult::Newer);
    // Version 34 has no sub-versions to check.
    EXPECT_EQ(parse(oldPayload(newer, 34), back), ReadResult::Done);

    OldExtras extras;
    extras.followers.resize(1);
    // One old follower record claiming version 196, refused as newer in a version-40 file with the
    // value untouched.
    extras.followers[0].version = 196;
    extras.followers[0].forceMarker = true;
    // Reset, since the version-34 parse filled back.
    back = PlayerFileData();
    back.topCaption = "untouched";
    EXPECT_EQ(parse(oldPayload(rich_, 40, extras), back), ReadResult::Newer);
    EXPECT_EQ(back.topCaption, "untouched");
}

// The fuzz target over small valid files of both forms (written to TALLOWFEN_FUZZ_SEED_DIR as
// its seeds), their mutations and the saved crash inputs.
class PlayerFileReplay : public PlayerFileReaderTest {};

TEST_F(PlayerFileReplay, SeedsMutationsAndSavedCrashesReadCleanly) {
    OldExtras extras;
    extras.followers.resize(1);
    extras.followers[0].type = ActorObject;
    extras.namedVariables = {{"health", 3.0}};
    // One follower and one status effect keep the seeds small.
    PlayerFileData small = rich_;
    small.followers.resize(1);
    small.statusEffects.resize(1);
    std::vector<std::string> seeds;
    const auto add = [&](const std::vector<uint8_t>& file) { seeds.emplace_back(file.begin(), file.end()); };
    add(playerFileBytes(small));
    // As in the session test, both temporaries live to the end of the statement and build equal
    // bytes.
    add(playerfiletest::withLength(versionedPayload(small, 45).data(), versionedPayload(small, 45).size()));
    // Old forms at 42, 23 with the dropped value's place, 10 with named variables, and 1, each
    // given its outer length.
    for (uint8_t v : {uint8_t(42), uint8_t(23), uint8_t(10), uint8_t(1)}) {
        const std::vector<uint8_t> old = oldPayload(small, v, extras);
        add(playerfiletest::withLength(old.data(), old.size()));
    }
    testsupport::replayFuzzTarget("player_file", fuzzPlayerFileReader, mutatePlayerFile, seeds,
                                  "tests/singleplayer/fuzz/crashes");
}

}  // namespace
