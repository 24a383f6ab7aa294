// A saved game played the way a player plays it: a game started on one map, changed, saved
// into a slot, left for another map that is changed too, and the slot loaded through the
// engine. The session is back on the saved map with the saved flags, quests, variables,
// position and item places, and nothing done after the save survives.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/GameEngine.h"
#include "singleplayer/SessionStartFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "support/EngineOnFixtureView.h"

namespace saveloadroundtrip {
namespace {

using namespace sessionstarttest;

constexpr int32_t kRoundTripVariable = 41;

// The first item of that type lying on the ground of the world; null when none.
Actor* firstGroundItem(World& world, int32_t itemTypeId) {
    for (Actor* actor : world.actors)
        if (actor && actor->type == ActorItem && actor->itemTypeId == itemTypeId && !actor->removeRequested &&
            actor->ownerId < 0)
            return actor;
    return nullptr;
}

class SaveLoadRoundTripTest : public SessionStartFixture {
protected:
    void TearDown() override {
        // The engine goes with its own view, after the world that may draw into the fixture's.
        World::stopWorld();
        testsupport::endEngineOnFixtureView(engine_);
        SessionStartFixture::TearDown();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
    }

    // A load restarts the game through the engine; its view is dropped for the fixture's.
    void makeEngine() {
        engine_ = testsupport::makeEngineOnFixtureView();
    }

    std::unique_ptr<GameEngine> engine_;
};

TEST_F(SaveLoadRoundTripTest, ALoadedSlotBringsBackTheSavedMapAndUndoesWhatCameAfter) {
    makeMap("marsh.map", [](World& w) {
        item(w, kSpawnPoint, 2.0, 3.0);
        item(w, kStone, 1.0, 1.0);
    });
    makeMap("ridge.map", [](World& w) {
        item(w, kSpawnPoint, -4.0, 6.0);
        item(w, kStone, 9.0, 9.0);
    });
    makeEngine();
    SinglePlayer& s = getSinglePlayer();

    start("marsh.map");
    ASSERT_NE(currentWorld, nullptr);
    ASSERT_EQ(s.mapName, "marsh.map");
    Actor* player = s.getPlayer();
    ASSERT_NE(player, nullptr);

    // What the save must keep.
    s.globalFlags["ferry"] = 2.5;
    ASSERT_NE(s.findOrStartQuest("eels", true), nullptr);
    s.findOrStartQuest("eels", false)->state = "caught";
    player->setPosition(5.0f, -2.0f);
    player->setVariable(kRoundTripVariable, 12.0);
    Actor* stone = firstGroundItem(*currentWorld, kStone);
    ASSERT_NE(stone, nullptr);
    stone->setPosition(7.0f, 8.0f);

    boxes.clear();
    ASSERT_TRUE(SaveGame(&s, 0));
    EXPECT_TRUE(boxes.empty());

    // Leave for the other map and change things there.
    s.requestMapChange("ridge.map", 0, false, false);
    s.update(0.016f);
    ASSERT_NE(currentWorld, nullptr);
    ASSERT_EQ(s.mapName, "ridge.map");
    player = s.getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getVariable(kRoundTripVariable), 12.0);  // the player came along
    s.globalFlags["ferry"] = 9.0;
    s.globalFlags["ridgeSeen"] = 1.0;
    s.findOrStartQuest("goats", true);
    player->setVariable(kRoundTripVariable, 99.0);
    Actor* ridgeStone = firstGroundItem(*currentWorld, kStone);
    ASSERT_NE(ridgeStone, nullptr);
    ridgeStone->setPosition(0.0f, -9.0f);
    s.difficulty = 2;

    ASSERT_TRUE(LoadGame(&s, 0));
    ASSERT_NE(currentWorld, nullptr);
    EXPECT_EQ(s.mapName, "marsh.map");
    EXPECT_EQ(engine_->lastMapName, "marsh.map");
    EXPECT_EQ(s.difficulty, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(s.globalFlags, (std::map<std::string, double>{{"ferry", 2.5}}));
    ASSERT_EQ(s.quests.size(), 1u);
    EXPECT_EQ(s.quests[0].name, "eels");
    EXPECT_EQ(s.quests[0].state, "caught");
    EXPECT_FALSE(s.hasQuest("goats"));
    player = s.getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->x, 5.0f);
    EXPECT_EQ(player->y, -2.0f);
    EXPECT_EQ(player->getVariable(kRoundTripVariable), 12.0);
    stone = firstGroundItem(*currentWorld, kStone);
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->x, 7.0f);
    EXPECT_EQ(stone->y, 8.0f);

    // The map left after the save was never saved: it is read fresh again.
    s.requestMapChange("ridge.map", 0, false, false);
    s.update(0.016f);
    ASSERT_EQ(s.mapName, "ridge.map");
    ASSERT_NE(s.getPlayer(), nullptr);
    EXPECT_EQ(s.getPlayer()->getVariable(kRoundTripVariable), 12.0);
    EXPECT_FALSE(s.hasQuest("goats"));
    ridgeStone = firstGroundItem(*currentWorld, kStone);
    ASSERT_NE(ridgeStone, nullptr);
    EXPECT_EQ(ridgeStone->x, 9.0f);
    EXPECT_EQ(ridgeStone->y, 9.0f);
    EXPECT_EQ(s.globalFlags.count("ridgeSeen"), 0u);
}

} // namespace
} // namespace saveloadroundtrip
