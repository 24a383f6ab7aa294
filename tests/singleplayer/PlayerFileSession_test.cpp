// The player file on a running game: a rich session written with SavePlayerData comes back
// through LoadPlayerData on a fresh world and player equal but for the documented
// differences; the player is the same before and after writing (talents and wielded items
// are taken off only while the variables are read); followers return under their reserved
// ids; the byte version 43 and old files fill their presets and move old inventory slots;
// a damaged file applies nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "actor/ActorFixture.h"
#include "combat/Brain.h"
#include "content/ParticleType.h"
#include "content/Talent.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/PlayerFile.h"
#include "singleplayer/PlayerFileWriters.h"
#include "support/SessionHelpers.h"
#include "world/ParticleEffect.h"

namespace {

using namespace playerfile;
namespace fs = std::filesystem;

// The talent's scripts add 10 to this variable on "mightOn" and take 10 off on "mightOff", so 10
// means the talent is applied once and 0 means its share is out; the id next to it is set directly
// and shows that ordinary variables survive the save.
constexpr int32_t kMightVariable = 40;  // raised by the talent "might" while it counts

// Writes the bytes exactly as given, replacing any file at path and adding no length, so callers
// pass a whole file from withLength or playerFileBytes; the stream is a temporary and closes at
// the end of the statement, so the file is complete before the next line loads it.
void writeSessionFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Every test starts from a fresh session holding a Human race, a shield with 5 armor, an arrow
// type, a smoke particle type under id 3, the single talent "might" and a script runner that
// records each text it runs; TearDown takes the runner and the tables away again.
class PlayerFileSessionTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        testsupport::freshSession();
        // 600 seconds of play time is what the save turns into " - 10 min." in the description and
        // what playTimeStored holds after a load.
        testsupport::setPlayTime(600.0);
        addRace(1, "Human");
        ItemType& shield = addNamedItemType(50, "shield");
        // Wielding the shield adds its 5 to the wearer's armor: the player's own 2 become 7, the
        // value checked before and after saving.
        shield.armor = 5.0f;
        addNamedItemType(51, "arrow");
        ParticleType smoke;
        smoke.id = 3;
        smoke.name = "smoke";
        // Effects are created with the type text "3", which names this entry; the save stores them
        // and the load finds the type here again.
        particleTypeTable[3] = smoke;
        Talent might;
        might.id = "might";
        might.wieldScript = "mightOn";
        might.unWieldScript = "mightOff";
        // Only "might" is in the table, so "nobody" in the last test has no scripts to run.
        talentTable = {might};
        // The talent's scripts move one variable, so that their runs show in the values.
        scripthooks::setTextRunner([this](int32_t target, const std::string& text, int32_t) {
            // Runs are kept in call order, so tests compare the exact sequence, such as "mightOff"
            // then "mightOn" during a save.
            scriptRuns.push_back(text);
            // The target is looked up through the world on each run, so after restart the new
            // player is the one changed; an unknown target is only recorded.
            Actor* actor = world_->getActor(target);
            if (actor && text == "mightOn") actor->setVariable(kMightVariable, actor->getVariable(kMightVariable) + 10.0);
            if (actor && text == "mightOff") actor->setVariable(kMightVariable, actor->getVariable(kMightVariable) - 10.0);
            return true;
        });
        player = startPlayer();
    }
    void TearDown() override {
        // The runner captures this fixture, so an empty runner is set before the fixture goes away
        // and no later script run can reach it.
        scripthooks::setTextRunner({});
        talentTable.clear();
        particleTypeTable.clear();
        testsupport::freshSession();
        ActorFixture::TearDown();
    }

    // The player of a started game: slot 0, the session pointing at it.
    Actor* startPlayer() {
        // Race 1 is the Human added in SetUp.
        Actor* actor = world_->createBot(kPlayerId, 1, 1.0, 2.0);
        // The session holds the actor as its player; SavePlayerData and LoadPlayerData are handed
        // the session, not the actor.
        getSinglePlayer().setPlayer(actor);
        getSinglePlayer().mapName = "village.map";
        return actor;
    }

    // A session with something everywhere the player file reaches.
    void fillSession() {
        SinglePlayer& s = getSinglePlayer();
        // Values unlike the fresh session's, so each one that comes back through the file shows it
        // was stored.
        s.minimapVisible = 0;
        s.levelUpFlag = 0;
        s.cameraTilt = 0.3f;
        s.cameraActorId = 4;
        s.cameraSpeed = 2.0f;
        s.difficulty = 1;
        s.cameraZoom = -2.0;
        s.travelAllowed = 0;
        s.timedSaveTimer = 30.0;
        s.rememberedMeleeWeapon = 50;
        s.quests = {{"rats", "killed", true, false}, {"well", "", false, true}};
        s.globalFlags = {{"bridge", 1.0}, {"gold", 25.5}};
        s.mapMarkers = {{"village.map", "Well", 3.0, 4.0, 1}};
        s.openedAreas = {{"North", 1}};
        // Two status effects, the second then marked finished; after loading only "blessed" is
        // expected, so finished effects are not carried over.
        s.addStatusEffect("blessed", "Blessed", "bless.png", 12.0f, "", false);
        s.addStatusEffect("gone", "", "", 1.0f, "", false);
        s.statusEffects[1].finished = 1;
        s.uniqueItemsFound = {51};
        s.topCaption = "Chapter two";
        s.talents = {"might"};
        // Runs "mightOn" through the recording runner, raising kMightVariable from 0 to 10.
        s.applyTalent("might");
        player->setVariable(VarArmor, 2.0);
        player->setVariable(kMightVariable + 1, 7.0);
        // Slot 1 gets one wielded shield and slot 2 twenty arrows; slot 0 stays empty.
        player->ensureInventorySize(3);
        player->inventory[1].itemTypeId = 50;
        player->inventory[1].count = 1;
        player->inventory[1].amount = 1.0f;
        player->wieldItem(&player->inventory[1], true, false);
        player->inventory[2].itemTypeId = 51;
        player->inventory[2].count = 20;
        player->inventory[2].amount = 1.0f;
        player->skills.push_back({"fireball", 1.5, 0, 0.0, "", 1, 1});
        player->poisonEntries.push_back({1.5f, 4.0f, 3});
        // Weapon type 50 with selected ammo index 2, read back with at(50) after loading.
        player->setSelectedAmmoMap({{50, 2}});
        player->setExecutedSingleActions({7, 9});
        player->setName("Mira");
        MapScript script;
        script.name = "road";
        script.minInterval = 1.0f;
        script.maxInterval = 1.0f;
        // One map script and one waiting script aimed at the player; exactly one of each is
        // expected back.
        player->mapScripts.push_back(script);
        WaitingScript waiting;
        waiting.targetId = kPlayerId;
        waiting.elapsed = 0.5;
        player->waitingScripts.push_back(waiting);
        // The world clock of 1000 is stored and set again by the load.
        world_->setClock(1000.0f);
        // An effect of type "3" on the player; the fresh world after restart has none, so the one
        // counted after loading comes from the file.
        world_->addParticleEffect("3", kPlayerId, 8.0f, -1, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0);
    }

    // A follower in slot `id` with a reservation under its key, an effect and a joint to the player.
    Actor* addFollower(int32_t id) {
        // The world gives the new actor its key; setReservedActorId ties that key to slot id, and
        // the file stores the key so the load can look the slot up again.
        Actor* follower = world_->createBot(id, 1, 5.0, 5.0);
        follower->setName("Rolf");
        // The player leads the follower; after loading the same leader is expected.
        follower->aiBrain->setLeader(kPlayerId);
        world_->setReservedActorId(follower->key, id);
        world_->addParticleEffect("3", id, 5.0f, -1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        ActorJoint joint;
        // A distance joint of length 2 to partner 0; after loading the player must carry the
        // mirrored joint whose partner is the follower's id.
        joint.kind = JointDistance;
        joint.partnerId = 0;
        joint.lengthOrAngle = 2.0f;
        follower->addJointRecord(joint);
        return follower;
    }

    // The next game: a fresh world and session with a new player, as the start leaves them.
    void restart() {
        // The fresh world has no actors, effects or reservations, so tests that want a follower
        // back in its slot set the reservation again after this call.
        freshWorld();
        testsupport::freshSession();
        // The old player actor went with the world, so the pointer is replaced.
        player = startPlayer();
    }

    Actor* player = nullptr;
    std::vector<std::string> scriptRuns;
};

TEST_F(PlayerFileSessionTest, ARichSessionComesBackAsItWasSaved) {
    fillSession();
    Actor* follower = addFollower(12);
    // The key is kept because restart drops the follower; the reservation is set again under this
    // same key.
    const int32_t followerKey = follower->key;
    const double armorBefore = player->getVariable(VarArmor);
    const double mightBefore = player->getVariable(kMightVariable);
    ASSERT_EQ(armorBefore, 7.0);  // 2 of its own, 5 from the wielded shield
    ASSERT_EQ(mightBefore, 10.0);
    // Cleared so that only the runs made by the save are compared.
    scriptRuns.clear();

    ASSERT_TRUE(SavePlayerData(&getSinglePlayer(), "player.dat"));
    // The player is as it was; the talent was taken off and put back once.
    EXPECT_EQ(player->getVariable(VarArmor), armorBefore);
    EXPECT_EQ(player->getVariable(kMightVariable), mightBefore);
    EXPECT_EQ(player->inventory[1].wielded, 1);
    // The save takes the talent off before reading the variables and puts it back after, once
    // each; a second "mightOn" would leave the value at 20.
    EXPECT_EQ(scriptRuns, (std::vector<std::string>{"mightOff", "mightOn"}));
    // The save writes to the path plus ".tmp" first, as the failed-write test's log shows; after
    // success no such file is left.
    EXPECT_FALSE(fs::exists("player.dat.tmp"));

    // The stored variables are the player's own.
    PlayerFileData stored;
    std::vector<uint8_t> file;
    {
        // Reads the raw file; splitPlayerFile then checks the four-byte length at its head and
        // points at the payload behind it.
        std::ifstream in("player.dat", std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    const uint8_t* payload = nullptr;
    size_t length = 0;
    ASSERT_TRUE(splitPlayerFile(file, payload, length));
    ASSERT_EQ(readPlayerFilePayload(payload, length, stored), ReadResult::Done);
    // Armor is stored without the shield's 5 and might without the talent's 10, so the load, which
    // wields and applies them again, ends at 7 and 10 and not at 12 and 20.
    for (const auto& [id, value] : stored.variables) {
        if (id == VarArmor) {
            EXPECT_EQ(value, 2.0);
        }
        if (id == kMightVariable) {
            EXPECT_EQ(value, 0.0);
        }
    }
    // The description starts with the player's name and level and ends with the play time, 600
    // seconds giving " - 10 min.".
    EXPECT_EQ(stored.description.rfind("Mira - Level 1 - ", 0), 0u) << stored.description;
    EXPECT_NE(stored.description.find(" - 10 min."), std::string::npos);

    restart();
    // Under the saved key the reservation points at slot 12 again, so the follower returns there.
    world_->setReservedActorId(followerKey, 12);
    LoadPlayerData(&getSinglePlayer(), "player.dat");
    SinglePlayer& s = getSinglePlayer();
    EXPECT_EQ(s.minimapVisible, 0);
    EXPECT_EQ(s.levelUpFlag, 0);
    EXPECT_EQ(s.cameraTilt, 0.3f);
    // The current tilt is set to the stored one too; the float 0.3 is widened to double for the
    // compare.
    EXPECT_EQ(s.cameraTiltCurrent, double(0.3f));
    EXPECT_EQ(s.cameraActorId, 4);
    EXPECT_EQ(s.cameraSpeed, 2.0f);
    EXPECT_EQ(s.difficulty, 1);
    EXPECT_EQ(s.travelAllowed, 0);
    EXPECT_EQ(s.rememberedMeleeWeapon, 50);
    ASSERT_EQ(s.quests.size(), 2u);
    EXPECT_TRUE(s.quests[0].completed);
    EXPECT_TRUE(s.quests[1].active);
    EXPECT_EQ(s.globalFlags.at("gold"), 25.5);
    ASSERT_EQ(s.mapMarkers.size(), 1u);
    EXPECT_EQ(s.mapMarkers[0].mapFileName, "village.map");
    EXPECT_EQ(s.mapMarkers[0].silent, 1);
    ASSERT_EQ(s.openedAreas.size(), 1u);
    // The finished status effect is gone.
    ASSERT_EQ(s.statusEffects.size(), 1u);
    EXPECT_EQ(s.statusEffects[0].name, "blessed");
    EXPECT_EQ(s.uniqueItemsFound, (std::vector<uint16_t>{51}));
    EXPECT_EQ(s.topCaption, "Chapter two");
    EXPECT_EQ(s.talents, (std::vector<std::string>{"might"}));
    EXPECT_NEAR(s.playTimeStored, 600.0, 0.01);
    EXPECT_NEAR(world_->getClock(), 1000.0, 0.01);

    // The player: own values plus the talent and the shield again.
    EXPECT_EQ(player->getVariable(VarArmor), armorBefore);
    EXPECT_EQ(player->getVariable(kMightVariable), mightBefore);
    EXPECT_EQ(player->getVariable(kMightVariable + 1), 7.0);
    EXPECT_EQ(player->name, "Mira");
    ASSERT_EQ(player->inventory.size(), 4u);  // the slots the file held, no spare one
    EXPECT_EQ(player->inventory[1].wielded, 1);
    EXPECT_EQ(player->inventory[2].count, 20);
    EXPECT_EQ(player->skills.size(), 1u);
    EXPECT_EQ(player->poisonEntries.size(), 1u);
    EXPECT_EQ(player->getSelectedAmmoMap().at(50), 2);
    EXPECT_EQ(player->getExecutedSingleActions(), (std::vector<int32_t>{7, 9}));
    ASSERT_EQ(player->mapScripts.size(), 1u);
    EXPECT_EQ(player->mapScripts[0].name, "road");
    EXPECT_EQ(player->waitingScripts.size(), 1u);

    // The follower is back under its reserved id, led by the player, with its effect and
    // the mirrored joint on the player.
    Actor* back = world_->getActor(12);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, "Rolf");
    EXPECT_EQ(back->aiBrain->leaderId, kPlayerId);
    // Counted by owner: one each shows the stored effects are added once by the load and not
    // doubled.
    int32_t followerEffects = 0, playerEffects = 0;
    for (const auto& effect : world_->particleEffects) {
        if (effect && effect->actorId == 12) ++followerEffects;
        if (effect && effect->actorId == kPlayerId) ++playerEffects;
    }
    EXPECT_EQ(followerEffects, 1);
    EXPECT_EQ(playerEffects, 1);
    bool mirrored = false;
    // Null entries are skipped; any joint whose partner is 12 counts as the mirror.
    for (const ActorJoint* joint : player->joints)
        if (joint && joint->partnerId == 12) mirrored = true;
    EXPECT_TRUE(mirrored);
}

TEST_F(PlayerFileSessionTest, AFollowerWhoseReservedSlotIsTakenGetsANewReservedId) {
    Actor* follower = addFollower(12);
    const int32_t key = follower->key;
    ASSERT_TRUE(SavePlayerData(&getSinglePlayer(), "player.dat"));
    restart();
    world_->setReservedActorId(key, 12);
    // Slot 12 now holds an object, so the reserved id cannot be used.
    world_->createActorInSlot(12, ActorObject);  // someone else stands there now
    LoadPlayerData(&getSinglePlayer(), "player.dat");
    // The loader picks another id and moves the reservation under the same key to it, so the key
    // now names the slot holding Rolf.
    const int32_t newId = world_->getReservedActorId(key);
    EXPECT_NE(newId, 12);
    ASSERT_NE(world_->getActor(newId), nullptr);
    EXPECT_EQ(world_->getActor(newId)->name, "Rolf");

    // Without a reservation it gets a free id, which becomes its reservation.
    restart();
    // After restart the key has no reservation; the load gives the follower a free id and records
    // that id under the key.
    LoadPlayerData(&getSinglePlayer(), "player.dat");
    const int32_t fresh = world_->getReservedActorId(key);
    ASSERT_NE(world_->getActor(fresh), nullptr);
    EXPECT_EQ(world_->getActor(fresh)->name, "Rolf");
}

TEST_F(PlayerFileSessionTest, Version43FillsThePresets) {
    // Version 43 stores no camera tilt, which is written from 48 on, so the loader takes this mod
    // preset instead of the value's 0.9.
    getModConfig().tiltDefault = 0.25;
    PlayerFileData d;
    d.mapName = "village.map";
    d.cameraTilt = 0.9f;
    d.cameraSpeed = 3.0f;
    d.markers = {{"Well", "village.map", 1.0, 2.0, 1}};
    d.skills = {{"fireball", 0.0, 0, 0}};
    d.mapScripts.resize(1);
    d.waitingScripts.resize(1);
    // Ammo selection is stored only from 45 on; the map set here must survive the load untouched.
    player->setSelectedAmmoMap({{50, 1}});
    player->stunTime = 0.0f;
    // Both calls build the same bytes from the same value and version, and both temporaries live
    // until the end of the statement, so the data of one and the size of the other describe one
    // payload.
    writeSessionFile("player.dat", playerfiletest::withLength(playerfiletest::versionedPayload(d, 43).data(),
                                                        playerfiletest::versionedPayload(d, 43).size()));
    LoadPlayerData(&getSinglePlayer(), "player.dat");
    SinglePlayer& s = getSinglePlayer();
    EXPECT_EQ(s.cameraTilt, 0.25f);
    // The camera fields come from 50 on, so the value's 3.0 is never written and the presets 1.0,
    // 0, 1 and -1 apply.
    EXPECT_EQ(s.cameraSpeed, 1.0f);
    EXPECT_EQ(s.cameraActorId, 0);
    EXPECT_EQ(s.cameraSpeedUnlimited, 1);
    EXPECT_EQ(s.cameraHeightOverride, -1.0f);
    EXPECT_EQ(player->getSelectedAmmoMap().at(50), 1);  // untouched
    // Marker silence is stored from 44, the learned state of skills from 47 and map scripts from
    // 51, so the presets 0, 1 and empty apply.
    EXPECT_EQ(s.mapMarkers.at(0).silent, 0);
    EXPECT_EQ(player->skills.at(0).learned, 1);
    EXPECT_TRUE(player->mapScripts.empty());
    EXPECT_EQ(player->waitingScripts.size(), 1u);  // still read
    // Put back so that later tests see 0.
    getModConfig().tiltDefault = 0.0;
}

TEST_F(PlayerFileSessionTest, OldInventoriesMoveToTodaysSlots) {
    struct Case {
        uint8_t version;
        int32_t storedSlot;
        int32_t expectedSlot;
    };
    // In version 17 an item stored in slot 55 lands in slot 3, while 18 keeps it at 55; in version
    // 32 slot 101 moves to 151, while 33 keeps it at 101.
    for (const Case c : {Case{17, 55, 3}, Case{32, 101, 151}, Case{33, 101, 101}, Case{18, 55, 55}}) {
        SCOPED_TRACE(int(c.version));
        // A fresh player for each case, so slots left by the previous case do not count.
        restart();
        PlayerFileData d;
        d.mapName = "village.map";
        // Slots 0 to 2 hold one arrow each and the rest stay empty up to the stored slot, whose
        // record is then replaced.
        d.inventory.resize(size_t(c.storedSlot) + 1);
        for (int32_t i = 0; i <= c.storedSlot; ++i) {
            d.inventory[size_t(i)].itemTypeId = i < 3 ? 51 : 0;
            d.inventory[size_t(i)].count = i < 3 ? 1 : 0;
        }
        // Fields in order: slot index, item type 51, count 7, amount, wielded, flags, value,
        // linked slot; the count of 7 is what is looked for after the move.
        d.inventory.back() = {c.storedSlot, 51, 7, 1.0, 0, 1, 0.0, -1};
        const std::vector<uint8_t> old = playerfiletest::oldPayload(d, c.version);
        writeSessionFile("player.dat", playerfiletest::withLength(old.data(), old.size()));
        LoadPlayerData(&getSinglePlayer(), "player.dat");
        // The inventory must reach the expected slot before it is indexed.
        ASSERT_GT(player->inventory.size(), size_t(c.expectedSlot));
        EXPECT_EQ(player->inventory[size_t(c.expectedSlot)].count, 7);
    }
}

TEST_F(PlayerFileSessionTest, AnUnknownItemTypeKeepsItsIdWithCountZero) {
    PlayerFileData d;
    d.mapName = "village.map";
    // Type 999 is in no item table; slot 0 is an empty slot.
    d.inventory = {{0, 0, -1, 1.0, 0, 1, 0.0, -1}, {1, 999, 4, 1.0, 1, 1, 0.0, -1}};
    d.inventoryCount = 2;
    writeSessionFile("player.dat", playerFileBytes(d));
    LoadPlayerData(&getSinglePlayer(), "player.dat");
    // The id survives but the count drops to 0, so the slot holds nothing usable yet keeps the
    // type the file named.
    EXPECT_EQ(player->inventory.at(1).itemTypeId, 999);
    EXPECT_EQ(player->inventory.at(1).count, 0);
}

TEST_F(PlayerFileSessionTest, ADamagedFileAppliesNothingAndAMissingOneIsQuiet) {
    fillSession();
    ASSERT_TRUE(SavePlayerData(&getSinglePlayer(), "player.dat"));
    std::vector<uint8_t> file;
    {
        std::ifstream in("player.dat", std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Five bytes fewer: the length at the file's head now claims five more bytes than follow it.
    file.resize(file.size() - 5);  // cut: the stored length runs past the end
    writeSessionFile("player.dat", file);
    restart();
    // Flushing drops earlier messages, so the text compared comes from this load alone.
    getGameLog().flush();
    LoadPlayerData(&getSinglePlayer(), "player.dat");
    // Quests, talents and name stay as restart left them: nothing from the damaged file is
    // applied.
    EXPECT_TRUE(getSinglePlayer().quests.empty());
    EXPECT_TRUE(getSinglePlayer().talents.empty());
    EXPECT_NE(player->name, "Mira");
    EXPECT_NE(getGameLog().text().find("Unfortunately this saved file is broken."), std::string::npos);

    getGameLog().flush();
    LoadPlayerData(&getSinglePlayer(), "missing.dat");
    EXPECT_EQ(getGameLog().text(), "");
}

TEST_F(PlayerFileSessionTest, AFailedWriteKeepsTheOldFileAndThePlayer) {
    fillSession();
    ASSERT_TRUE(SavePlayerData(&getSinglePlayer(), "player.dat"));
    std::ifstream in("player.dat", std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    // A changed caption makes any newly written file differ from the bytes kept in before.
    getSinglePlayer().topCaption = "changed";
    // A folder where the file should go: the write cannot take its place.
    fs::create_directories("blocked.dat");
    getGameLog().flush();
    // The save fails and logs the temporary path it was writing; the shield's armor and the
    // wielded slot show that what the save took off was put back even on failure.
    EXPECT_FALSE(SavePlayerData(&getSinglePlayer(), "blocked.dat"));
    EXPECT_NE(getGameLog().text().find("saving to blocked.dat.tmp"), std::string::npos);
    EXPECT_EQ(player->getVariable(VarArmor), 7.0);
    EXPECT_EQ(player->inventory[1].wielded, 1);
    std::ifstream again("player.dat", std::ios::binary);
    // The earlier file is unchanged byte for byte.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
}

TEST_F(PlayerFileSessionTest, TalentsRunTheirScriptsOnlyWhenDefined) {
    scriptRuns.clear();
    // Applying and removing a talent from the table runs its two scripts in that order; "nobody"
    // has no entry, so nothing runs for it, and the list ends empty.
    getSinglePlayer().applyTalent("might");
    getSinglePlayer().removeTalent("might");
    getSinglePlayer().applyTalent("nobody");
    getSinglePlayer().removeTalent("nobody");
    EXPECT_EQ(scriptRuns, (std::vector<std::string>{"mightOn", "mightOff"}));
    EXPECT_TRUE(getSinglePlayer().talents.empty());
}

}  // namespace
