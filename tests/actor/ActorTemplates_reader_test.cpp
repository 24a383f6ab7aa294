// Bots rebuilt from their race's object file with the individual's state kept, new bots,
// items on the ground with their pictures, and prefab objects by name.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ActorFixture.h"
#include "actor/ActorTemplates.h"
#include "actor/Inventory.h"
#include "actor/ObjectFile.h"
#include "content/ObjectCache.h"
#include "script/ScriptRuntime.h"
#include "support/TempFolder.h"

namespace actortest {
namespace {

// Fixture that writes object files into the test mod and builds bots, items and prefabs from them.
class ActorTemplatesTest : public ActorFixture {
protected:
    // Preloaded files are cleared so each test reads the files it wrote, no actor is the player,
    // and any script text is reported as run successfully.
    void SetUp() override {
        ActorFixture::SetUp();
        clearPreloadedObjFiles();
        getSinglePlayer().playerId = -1;
        scripthooks::setTextRunner([](int32_t, const std::string&, int32_t) { return true; });
    }
    void TearDown() override {
        scripthooks::setTextRunner({});
        clearPreloadedObjFiles();
        ActorFixture::TearDown();
    }
    // After writing, the file index is rebuilt so the file is found by name, and the preload cache
    // is emptied so no older copy is used.
    void saveObject(const std::string& name, const std::vector<Actor*>& actors) {
        std::filesystem::create_directories(root_ + "/mainmod/objects");
        ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/" + name, actors));
        getModConfig().buildFileIndex();
        clearPreloadedObjFiles();
    }
    // A race body: part 1 (size 1 at x 1) with a child part 2 (size 1 at x 1); one Use script
    // with id 77 named "file".
    void saveBody() {
        // The body actor only carries the file's content and is removed from the world once saved.
        Actor* body = make(90, ActorObject);
        BodyPartRecord part;
        part.id = 1;
        part.x = 1.0f;
        part.texturePath = "graphics/body.png";
        actor_add_body_part(body, part);
        BodyPartRecord child;
        child.id = 2;
        child.parentId = 1;
        child.x = 1.0f;
        child.texturePath = "graphics/head.png";
        actor_add_body_part(body, child);
        MapScript script;
        script.id = 77;
        script.name = "file";
        body->mapScripts.push_back(script);
        saveObject("orc.ob2", {body});
        world_->removeActor(body);
    }
    Race& addOrc() {
        // objectName "orc" leads to objects/orc.ob2 written by saveBody; size 2 scales the body
        // and 40 becomes the default health.
        Race& race = addRace(1, "Orc");
        race.name = "Orc";
        race.objectName = "orc";
        race.size = 2.0f;
        race.defaultHealth = 40.0f;
        return race;
    }
};

TEST_F(ActorTemplatesTest, BotIsBuiltFromItsRaceAndKeepsWhatIsItsOwn) {
    saveBody();
    Race& race = addOrc();
    // "a=" is logged as an error and dropped; "=b" has an empty old name and is kept as the pair
    // ("", "b").
    race.replaceGraphics = {"a=", "=b"};
    ItemType& club = addItemType(30, "Club", "Clubs");
    club.AIHint = "weapon_melee";
    club.armor = 1.0f;
    race.defaultWeaponIds = {30};
    Actor* bot = make(3, ActorBot);
    bot->setPosition(5.0f, 6.0f);
    bot->setVariable(VarStrength, 12);
    MapScript own;
    own.id = 77;
    own.name = "own";
    bot->mapScripts.push_back(own);
    MapScript extra;
    extra.id = 78;
    bot->mapScripts.push_back(extra);
    bot->tags = {"brave"};

    makeBot(world_, bot, 1, false);
    EXPECT_NE(logText().find("Error in race: Orc replaceGraphics: a="), std::string::npos);
    EXPECT_EQ(bot->type, ActorBot);
    EXPECT_EQ(bot->getRaceId(), 1);
    EXPECT_FLOAT_EQ(bot->x, 5.0f);
    EXPECT_FLOAT_EQ(bot->y, 6.0f);
    EXPECT_DOUBLE_EQ(bot->getVariable(VarStrength), 12.0);
    EXPECT_EQ(bot->tags, std::vector<std::string>{"brave"});
    ASSERT_EQ(bot->textureReplacements.size(), 1u);
    EXPECT_EQ(bot->textureReplacements[0], (std::pair<std::string, std::string>{"", "b"}));
    // Only the root's direct children are scaled by the race's size.
    const BodyPart* part = bot->findBodyPart(1);
    const BodyPart* child = bot->findBodyPart(2);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(child, nullptr);
    // Part 1 gets size 1 × race size 2 = 2 and x 1 × 2 = 2, while its child keeps 1 and 1.
    EXPECT_FLOAT_EQ(part->size, 2.0f);
    EXPECT_FLOAT_EQ(part->x, 2.0f);
    EXPECT_FLOAT_EQ(child->size, 1.0f);
    EXPECT_FLOAT_EQ(child->x, 1.0f);
    // In game the file's script wins on an equal id; the bot's other scripts are appended.
    ASSERT_EQ(bot->mapScripts.size(), 2u);
    // The bot's own script 77 "own" gives way to the file's 77 "file"; 78 has no match in the file
    // and follows it.
    EXPECT_EQ(bot->mapScripts[0].name, "file");
    EXPECT_EQ(bot->mapScripts[1].id, 78);
    // The default weapon: a no-drop stack, wielded outside the editor, given once.
    EXPECT_EQ(bot->countItems(30), 1);
    const int32_t slot = bot->findItemSlot(30);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(bot->inventory[static_cast<size_t>(slot)].noDrop, 1);
    EXPECT_EQ(bot->inventory[static_cast<size_t>(slot)].wielded, 1);
    // The club's armor 1 shows in the armor variable.
    EXPECT_DOUBLE_EQ(bot->getVariable(VarArmor), 1.0);

    // A rebuild keeps the carried weapon (and its bonus once); the bot's own script wins
    // with discardFileScripts.
    makeBot(world_, bot, 1, true);
    // Still one club and armor 1: the weapon is not given again and its bonus is not counted
    // twice.
    EXPECT_EQ(bot->countItems(30), 1);
    EXPECT_DOUBLE_EQ(bot->getVariable(VarArmor), 1.0);
    ASSERT_EQ(bot->mapScripts.size(), 2u);
    // After the first build, the bot's id-77 script is already the file's copy, so it is still
    // named "file".
    EXPECT_EQ(bot->mapScripts[0].name, "file");
}

TEST_F(ActorTemplatesTest, MissingBodyFileLeavesTheBodyAndNoRaceLeavesTheActor) {
    Race& race = addOrc();
    race.objectName = "nothing";
    Actor* bot = make(3, ActorObject);
    makeBot(world_, bot, 1, false);
    // Both .ob2 and .obj are tried and each miss is logged, yet the actor still becomes a bot of
    // race 1.
    EXPECT_NE(logText().find("ERROR Load actor did not find file objects/nothing.ob2\n"), std::string::npos);
    EXPECT_NE(logText().find("ERROR Load actor did not find file objects/nothing.obj\n"), std::string::npos);
    EXPECT_EQ(bot->type, ActorBot);
    EXPECT_EQ(bot->getRaceId(), 1);

    // With the race table empty, makeBot changes neither the type nor the name.
    raceTable.clear();
    Actor* object = make(4, ActorObject);
    object->setName("crate");
    makeBot(world_, object, 1, false);
    EXPECT_EQ(object->type, ActorObject);
    EXPECT_EQ(object->name, "crate");
}

TEST_F(ActorTemplatesTest, CreateBotPutsThePlayerInSlotZeroWithTheRacesHealth) {
    saveBody();
    addOrc();
    // Id 0 fills slot 0 and the race's default health, 40, is given; id -1 lets the world pick a
    // positive id.
    Actor* player = world_->createBot(0, 1, 2.0, 3.0);
    EXPECT_EQ(player->id, 0);
    EXPECT_EQ(player->type, ActorBot);
    EXPECT_DOUBLE_EQ(player->getVariable(VarHealth), 40.0);
    EXPECT_FLOAT_EQ(player->x, 2.0f);
    Actor* other = world_->createBot(-1, 1, 0.0, 0.0);
    EXPECT_GT(other->id, 0);
}

TEST_F(ActorTemplatesTest, ItemOnTheGroundShowsAtMostTenScatteredPictures) {
    ItemType& coin = addItemType(40, "Coin", "Coins");
    coin.picture = "coin.png";
    coin.size = 0.5f;
    coin.itemOnGroundScript = "glint";
    // Fifteen items exceed the cap, so only ten pictures are made.
    Actor* item = world_->createItemOnGround(40, 15, 15.0, 1.0, 2.0, 0.0);
    EXPECT_EQ(item->type, ActorItem);
    EXPECT_FLOAT_EQ(static_cast<float>(item->altitude), 0.4f);
    const std::vector<BodyPart*> parts = item->collectBodyParts();
    ASSERT_EQ(parts.size(), 11u); // the root and ten pictures
    // The first picture sits on the root with no turn; the others are scattered.
    EXPECT_FLOAT_EQ(parts[1]->x, 0.0f);
    EXPECT_FLOAT_EQ(parts[1]->y, 0.0f);
    EXPECT_FLOAT_EQ(parts[1]->angleZ, 0.0f);
    // The scatter bound is the fourth root of 10 times 0.25, about 0.445.
    const float spread = std::sqrt(std::sqrt(10.0f)) * 0.25f;
    for (size_t i = 1; i < parts.size(); ++i) {
        // The picture name gets the graphics/items/ prefix.
        EXPECT_EQ(parts[i]->texturePath, "graphics/items/coin.png");
        EXPECT_FLOAT_EQ(parts[i]->size, 0.5f);
        EXPECT_FLOAT_EQ(parts[i]->altitude, -0.2f);
        EXPECT_EQ(parts[i]->castShadow, 1);
        EXPECT_LE(std::fabs(parts[i]->x), spread);
        EXPECT_LE(std::fabs(parts[i]->y), spread);
        EXPECT_LE(std::fabs(parts[i]->angleZ), 10.0f);
    }
    // The ground script is fed (the stand-in catalogue knows no "glint").
    EXPECT_NE(logText().find("feedScript: script not found: glint"), std::string::npos);

    // An unknown item type: the item goes.
    Actor* stray = world_->createItemOnGround(999, 1, 1.0, 0.0, 0.0, 0.0);
    // The actor is still returned, but it is flagged for removal.
    EXPECT_EQ(stray->removeRequested, 1);
}

TEST_F(ActorTemplatesTest, CreateObjectTriesTheGroupThenTheSingleFilesAndTurnsAGroup) {
    std::vector<int32_t> ids;
    ids = WorldCreateObject(world_, "crate.obj", 0.0, 0.0, 0.0, 0.0);
    EXPECT_TRUE(ids.empty());
    EXPECT_NE(logText().find("Could not create object: crate"), std::string::npos);
    // Any actor made along the way is flagged for removal.
    for (const Actor* actor : world_->actors) EXPECT_TRUE(!actor || actor->removeRequested);

    Actor* a = make(1, ActorObject);
    a->setPosition(0.0f, 0.0f);
    Actor* b = make(2, ActorObject);
    b->setPosition(2.0f, 0.0f);
    // a at x 0 and b at x 2 put the group's centre at (1, 0).
    saveObject("pair.ob2", {a, b});
    world_->removeActor(a);
    world_->removeActor(b);

    // Without an extension, the lookup finds pair.ob2.
    ids = WorldCreateObject(world_, "pair", 10.0, 10.0, 1.0, 0.0);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_DOUBLE_EQ(world_->getActor(ids[0])->altitude, 0.0); // no rotation: no raise

    // A quarter turn changes the offsets (-1, 0) and (1, 0) from the centre into (0, -1) and (0,
    // 1) around the point (10, 10).
    ids = WorldCreateObject(world_, "pair.ob2", 10.0, 10.0, 1.0, std::acos(-1.0) / 2.0);
    ASSERT_EQ(ids.size(), 2u);
    const Actor* first = world_->getActor(ids[0]);
    const Actor* second = world_->getActor(ids[1]);
    EXPECT_NEAR(first->x, 10.0f, 1e-5);
    EXPECT_NEAR(first->y, 9.0f, 1e-5);
    EXPECT_NEAR(second->x, 10.0f, 1e-5);
    EXPECT_NEAR(second->y, 11.0f, 1e-5);
    // With a rotation, the given 1.0 becomes the altitude.
    EXPECT_DOUBLE_EQ(first->altitude, 1.0);
}

TEST_F(ActorTemplatesTest, ADamagedGroupFileIsReportedOnce) {
    // Five actors announced, none there.
    const std::string content{char(27), char(1), char(5), char(0)};
    // The file is the content's 32-bit length in native byte order, followed by the content.
    const uint32_t length = uint32_t(content.size());
    std::string file(reinterpret_cast<const char*>(&length), sizeof length);
    file += content;
    std::filesystem::create_directories(root_ + "/mainmod/objects");
    testsupport::writeFile(root_ + "/mainmod/objects/broken.ob2", file);
    getModConfig().buildFileIndex();
    // Flushing first puts this test's lines into the log text.
    getGameLog().flush();

    EXPECT_TRUE(WorldCreateObject(world_, "broken", 0.0, 0.0, 0.0, 0.0).empty());
    const std::string log = logText();
    size_t damaged = 0;
    // Counts every occurrence of the message in the log.
    for (size_t at = log.find("Damaged object file: objects/broken.ob2"); at != std::string::npos;
         at = log.find("Damaged object file: objects/broken.ob2", at + 1))
        ++damaged;
    EXPECT_EQ(damaged, 1u); // one report: its line (the system box it shows adds none)
    EXPECT_EQ(log.find("Could not create object"), std::string::npos); // no second box
    for (const Actor* actor : world_->actors) EXPECT_TRUE(!actor || actor->removeRequested);
}

TEST_F(ActorTemplatesTest, AGroupBeyondTheCountsSixteenBitsIsNotSaved) {
    Actor* crate = make(1, ActorObject);
    const std::string path = root_ + "/mainmod/objects/huge.ob2";
    // The count is checked before anything is written: the same actor stands for all.
    const std::vector<Actor*> huge(65536, crate);
    EXPECT_FALSE(saveObjectFile(path, huge));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(logText().find("Could not save object file: " + path +
                             " (a group holds at most 65535 actors, this one 65536)"),
              std::string::npos);
}

} // namespace
} // namespace actortest
