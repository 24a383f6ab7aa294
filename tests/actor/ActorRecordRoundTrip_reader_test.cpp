// Actor records through the players' paths, several times over: a bot's wielded bonuses
// (stored without them, live with them), a skill of an old record, the brain's idle
// activity preset and a stored sound-scape strength survive saveWorld/loadWorld and object
// files unchanged; so does a loop sound that cannot play where the map is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "actor/ActorRecord.h"
#include "actor/ActorTemplates.h"
#include "actor/Inventory.h"
#include "actor/ObjectFile.h"
#include "actor/OldActorRecord.h"
#include "actor/Weapons.h"
#include "combat/Brain.h"
#include "content/ObjectCache.h"
#include "engine/BitStream.h"
#include "engine/ByteStream.h"
#include "engine/TextCompressor.h"
#include "script/ScriptRuntime.h"
#include "sound/SoundEngine.h"
#include "support/SoundsForTests.h"
#include "support/OldActorRecordWriter.h"
#include "world/MapFile.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kOrc = 1;
constexpr int32_t kShield = 30;

std::vector<uint8_t> recordOf(const Actor& actor) {
    ByteStream out;
    actorSerialize(actor, out);
    return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
}

class ActorRecordRoundTrip : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        TextCompressor::addReference();
        clearPreloadedObjFiles();
        getSinglePlayer().playerId = -1;
        scripthooks::setTextRunner([](int32_t, const std::string&, int32_t) { return true; });
        fs::create_directories("maps");
        fs::create_directories(root_ + "/mainmod/objects");
    }
    void TearDown() override {
        scripthooks::setTextRunner({});
        clearPreloadedObjFiles();
        TextCompressor::removeReference();
        ActorFixture::TearDown();
    }

    // The object cache and the content index see files written since.
    void refreshContent() {
        getModConfig().buildFileIndex();
        clearPreloadedObjFiles();
    }

    // A race whose body is one part, and a shield worth 2 armour and 0.25 block.
    void addOrcAndShield() {
        Actor* body = make(90, ActorObject);
        BodyPartRecord part;
        part.id = 1;
        part.texturePath = "graphics/body.png";
        actor_add_body_part(body, part);
        ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/orc.ob2", {body}));
        world_->removeActor(body);
        world_release_scheduled_actors();
        refreshContent();
        Race& race = addRace(kOrc, "Orc");
        race.name = "Orc";
        race.objectName = "orc";
        ItemType& shield = addItemType(kShield, "Shield", "Shields");
        shield.AIHint = "shield";
        shield.armor = 2.0f;
        shield.blockChance = 0.25f;
    }

    // A bot of the race with 1 armour of its own, then the shield wielded: 3 and 0.25 live.
    Actor* botWithShield() {
        Actor* bot = world_->createBot(-1, kOrc, 4.0, 5.0);
        bot->setVariable(VarArmor, 1.0);
        const int32_t slot = ActorGiveItem(bot, kShield, 1, -1, false, false, -1, 1.0, 0.0);
        EXPECT_GE(slot, 0);
        bot->wieldItem(&bot->inventory[size_t(slot)], true, false);
        return bot;
    }

    // Saves the world, loads it into a new one; the first bot there.
    Actor* throughMap() {
        EXPECT_TRUE(saveWorld(world_, "maps/trip.map", false, nullptr));
        freshWorld();
        EXPECT_TRUE(loadWorld(world_, "maps/trip.map"));
        return firstOfType(ActorBot);
    }

    // Saves the actor as a group file and makes the group again in its place.
    Actor* throughObjectFile(Actor* actor) {
        const std::string file = root_ + "/mainmod/objects/trip.ob2";
        EXPECT_TRUE(saveObjectFile(file, {actor}));
        world_->removeActor(actor);
        world_release_scheduled_actors();
        refreshContent();
        const std::vector<int32_t> ids = WorldCreateActorsFromFile(world_, "objects/trip.ob2", 4.0, 5.0);
        EXPECT_EQ(ids.size(), 1u);
        return ids.empty() ? nullptr : world_->getActor(ids[0]);
    }

    Actor* firstOfType(int32_t type) const {
        for (Actor* actor : world_->actors)
            if (actor && actor->type == type && !actor->removeRequested) return actor;
        return nullptr;
    }

    static void expectShieldWieldedOnce(const Actor& bot) {
        EXPECT_EQ(bot.variables[VarArmor], 3.0f);
        EXPECT_EQ(bot.variables[VarBlock], 0.25f);
        const int32_t slot = bot.findItemSlot(kShield);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(bot.inventory[size_t(slot)].wielded, 1);
        EXPECT_EQ(bot.countItems(kShield), 1);
    }
};

TEST_F(ActorRecordRoundTrip, WieldedBonusesCountOnceThroughMapsAgainAndAgain) {
    addOrcAndShield();
    Actor* bot = botWithShield();
    expectShieldWieldedOnce(*bot);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        bot = throughMap();
        ASSERT_NE(bot, nullptr);
        expectShieldWieldedOnce(*bot);
        // The record keeps the values without the shield.
        const WieldFreeValues stored = valuesWithoutWieldedItems(*bot);
        EXPECT_EQ(stored.armor, 1.0f);
        EXPECT_EQ(stored.block, 0.0f);
    }
}

TEST_F(ActorRecordRoundTrip, WieldedBonusesCountOnceThroughObjectFilesAgainAndAgain) {
    addOrcAndShield();
    Actor* bot = botWithShield();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        bot = throughObjectFile(bot);
        ASSERT_NE(bot, nullptr);
        ASSERT_EQ(bot->type, ActorBot);
        expectShieldWieldedOnce(*bot);
    }
    // A rebuild from the race (a script changing it, say) keeps them too.
    makeBot(world_, bot, kOrc, false);
    expectShieldWieldedOnce(*bot);
}

TEST_F(ActorRecordRoundTrip, ASoundscapeStrengthBesideIdZeroIsKept) {
    Actor* object = make(3, ActorObject);
    object->soundscapeId = 0;
    object->soundscapeStrength = 0.25f;
    const std::vector<uint8_t> before = recordOf(*object);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(saveWorld(world_, "maps/trip.map", false, nullptr));
        freshWorld();
        ASSERT_TRUE(loadWorld(world_, "maps/trip.map"));
        object = world_->getActor(3);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->soundscapeStrength, 0.25f);
        // The record's bytes up to and with the strength (marker, version, id, key, a
        // spare byte, six flags, the sound-scape id and strength) survive.
        constexpr size_t kThroughStrength = 1 + 2 + 4 + 4 + 1 + 6 + 1 + 4;
        const std::vector<uint8_t> after = recordOf(*object);
        ASSERT_GE(after.size(), kThroughStrength);
        EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + kThroughStrength),
                  std::vector<uint8_t>(before.begin(), before.begin() + kThroughStrength));
    }
}

// A loop the actor cannot play where its map is read (no sound device; a sound the content
// does not define) stays on the actor, silent, with one log line: the next save keeps it,
// and once the sound can be heard again the loop plays.
TEST_F(ActorRecordRoundTrip, ALoopSoundThatCannotStartIsKeptThroughMaps) {
    struct Case {
        const char* name;
        const char* sound;
        bool silenceDevice;  // else the sound has no definition here
    };
    const Case cases[] = {
        {"no sound device", "mill_wheel", true},
        {"a sound the content lacks", "lantern_hum_not_defined", false},
    };
    const auto countIn = [](const std::string& text, const std::string& part) {
        int found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        testsupport::playableSoundsForTests({"mill_wheel"});
        Actor* mill = make(3, ActorObject);
        // As the map was written where the loop played.
        if (mill->startLoopSound(c.sound) < 0) mill->loopSounds.push_back(ActorLoopSound{c.sound, -1});
        ASSERT_TRUE(saveWorld(world_, "maps/trip.map", false, nullptr));
        if (c.silenceDevice) getSoundEngine().shutdown();
        const std::string logLine = std::string("Loop sound \"") + c.sound + "\"";
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            freshWorld();
            getGameLog().flush();
            ASSERT_TRUE(loadWorld(world_, round == 1 ? "maps/trip.map" : "maps/again.map"));
            EXPECT_EQ(countIn(logText(), logLine), 1);
            mill = world_->getActor(3);
            ASSERT_NE(mill, nullptr);
            ASSERT_EQ(mill->loopSounds.size(), 1u);
            EXPECT_EQ(mill->loopSounds[0].name, c.sound);
            EXPECT_EQ(mill->loopSounds[0].soundId, -1);
            ASSERT_TRUE(saveWorld(world_, "maps/again.map", false, nullptr));
        }
        if (!c.silenceDevice) continue;
        // The device is back: the kept loop plays at the next load.
        testsupport::playableSoundsForTests({"mill_wheel"});
        freshWorld();
        getGameLog().flush();
        ASSERT_TRUE(loadWorld(world_, "maps/again.map"));
        EXPECT_EQ(countIn(logText(), logLine), 0);
        mill = world_->getActor(3);
        ASSERT_NE(mill, nullptr);
        ASSERT_EQ(mill->loopSounds.size(), 1u);
        EXPECT_TRUE(getSoundEngine().isPlaying(mill->loopSounds[0].soundId));
        EXPECT_EQ(getSoundEngine().playingSounds().at(mill->loopSounds[0].soundId).actorId, 3);
    }
}

TEST_F(ActorRecordRoundTrip, ABrainStartsChoosingItsIdleActivityAnew) {
    EXPECT_EQ(Brain(nullptr).idleActivity, 6);
    // A bot written without a brain reads back with a brain that has the preset.
    Actor* bot = make(3, ActorBot);
    delete bot->aiBrain;
    bot->aiBrain = nullptr;
    const std::vector<uint8_t> bytes = recordOf(*bot);
    Actor* read = make(4, ActorBot);
    delete read->aiBrain;
    read->aiBrain = nullptr;
    ByteStream in;
    in.initFromData(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(unserialize(*read, in, false), RecordReadResult::Done);
    ASSERT_NE(read->aiBrain, nullptr);
    EXPECT_EQ(read->aiBrain->idleActivity, 6);

    // An old bot record from before the idle activity was stored (version 111).
    testsupport::OldActor old;
    old.version = 110;
    old.type = ActorBot;
    testsupport::OldFormatWriter out;
    testsupport::writeOldActorRecord(out, old);
    const std::vector<uint8_t> oldBytes = out.bytes();
    Actor* oldBot = make(5, ActorBot);
    delete oldBot->aiBrain;
    oldBot->aiBrain = nullptr;
    BitStream bits;
    bits.initFromData(oldBytes.data(), int32_t(oldBytes.size()));
    ASSERT_EQ(unserializeOld(*oldBot, bits, false), RecordReadResult::Done);
    ASSERT_NE(oldBot->aiBrain, nullptr);
    EXPECT_EQ(oldBot->aiBrain->idleActivity, 6);
}

TEST_F(ActorRecordRoundTrip, AnOldSkillKeepsItsStoredFlagWhenWrittenAgain) {
    // An old bot record (bit stream, version 164) whose skill came with its race.
    testsupport::OldActor old;
    old.version = 164;
    old.type = ActorBot;
    old.skills = {{"fireball", 2.5, true}};
    testsupport::OldFormatWriter out;
    testsupport::writeOldActorRecord(out, old);
    const std::vector<uint8_t> bytes = out.bytes();
    Actor* bot = make(3, ActorBot);
    BitStream bits;
    bits.initFromData(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(unserializeOld(*bot, bits, false), RecordReadResult::Done);
    ASSERT_EQ(bot->skills.size(), 1u);
    EXPECT_EQ(bot->skills[0].fromRace, 1);
    EXPECT_EQ(bot->skills[0].unavailable, 1); // waits for its first check, as read skills do
    EXPECT_EQ(bot->skills[0].learned, 1);

    // Written in today's form and read back, the flag is the same.
    const std::vector<uint8_t> current = recordOf(*bot);
    Actor* again = make(4, ActorBot);
    ByteStream in;
    in.initFromData(current.data(), int32_t(current.size()));
    ASSERT_EQ(unserialize(*again, in, false), RecordReadResult::Done);
    ASSERT_EQ(again->skills.size(), 1u);
    EXPECT_EQ(again->skills[0].name, "fireball");
    EXPECT_EQ(again->skills[0].fromRace, 1);
    EXPECT_EQ(again->skills[0].unavailable, 1);
}

} // namespace
