// A saved game played the way a player plays it: a game started on one map, changed, saved
// into a slot, left for another map that is changed too, and the slot loaded through the
// engine. The session is back on the saved map with the saved flags, quests, variables,
// position and item places, and nothing done after the save survives; what the player had
// explored of the saved map's minimap comes back with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/GameEngine.h"
#include "graphics/MinimapImage.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SessionStartFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "support/EngineOnFixtureView.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"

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

// The explored minimap is part of the saved map: a game saved on the marsh, left for the
// ridge and loaded again shows the marsh's minimap as far as it had been explored, not
// black.
TEST_F(SaveLoadRoundTripTest, TheExploredMinimapComesBackWithTheSavedGame) {
    testsupport::writeFile(root_ + "/mainmod/maps/marsh.png", testsupport::solidPng(64, 64, 40, 120, 60, 255));
    makeMap("marsh.map", [](World& w) {
        w.minimapImage = "maps/marsh.png";
        item(w, kSpawnPoint, 2.0, 3.0);
    });
    makeMap("ridge.map", [](World& w) { item(w, kSpawnPoint, -4.0, 6.0); });
    makeEngine();
    SinglePlayer& s = getSinglePlayer();
    start("marsh.map");
    ASSERT_NE(s.gui, nullptr);
    ASSERT_TRUE(s.gui->minimapPicture);

    // What the player has explored: a picture of its own in the GUI's target (each pixel
    // (x, y) blue 3x, green 3y, red 90).
    MinimapImage explored;
    explored.width = explored.height = 64;
    explored.bgra.resize(64 * 64 * 4);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            uint8_t* p = &explored.bgra[size_t(y * 64 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 3);
            p[1] = static_cast<uint8_t>(y * 3);
            p[2] = 90;
        }
    s.gui->createMinimapTarget(&explored);
    ASSERT_TRUE(s.gui->minimapTarget);
    boxes.clear();
    ASSERT_TRUE(SaveGame(&s, 0));

    s.requestMapChange("ridge.map", 0, false, false);
    s.update(0.016f);
    ASSERT_EQ(s.mapName, "ridge.map");
    ASSERT_TRUE(LoadGame(&s, 0));
    ASSERT_EQ(s.mapName, "marsh.map");
    EXPECT_TRUE(boxes.empty());
    ASSERT_NE(s.gui, nullptr);
    const std::unique_ptr<MinimapImage> back = s.gui->grabMinimap();
    ASSERT_TRUE(back) << "the loaded map brought no explored minimap";
    ASSERT_EQ(back->width, 64);
    ASSERT_EQ(back->height, 64);
    int worst = 0;  // the map keeps the picture as a JPEG
    for (size_t i = 0; i < back->bgra.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(int(back->bgra[i]) - int(explored.bgra[i])));
    EXPECT_LE(worst, 6);
}

} // namespace
} // namespace saveloadroundtrip
