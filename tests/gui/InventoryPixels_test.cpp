// The open inventory window with a trade side through the real OpenGL device under the test
// display: the bag's picture, an item's icon in its cell and the trader's panel appear where
// the window places them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "actor/Actor.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "support/PictureFiles.h"
#include "support/SmallRealWindow.h"
#include "support/PixelTestContent.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "world/World.h"

namespace inventorypixels {
namespace {

TEST(InventoryPixels, TheOpenWindowShowsBagItemAndTraderPanels) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testsupport::PixelTestContent content("tallowfen-inventory-pixels-");
    auto write = [&content](const std::string& relative, const std::string& bytes) { content.write(relative, bytes); };
    write("graphics/default.png", testsupport::solidPng(4, 4, 0, 0, 0, 0));
    write("gui/inventoryback.png", testsupport::solidPng(256, 512, 200, 40, 40, 255));
    write("gui/shop.png", testsupport::solidPng(256, 512, 40, 200, 40, 255));
    write("gui/quickslots.png", testsupport::solidPng(1024, 128, 40, 40, 200, 255));
    write("graphics/items/apple.png", testsupport::solidPng(8, 8, 240, 240, 0, 255));
    testsupport::activateMainModForTests();
    testsupport::useSmallRealWindow();
    raceTable.assign(1, Race{});
    raceTable[0].isPlaceholder = false;
    raceTable[0].defaultHealth = 100.0f;
    itemTypes.clear();
    ItemType apple;
    apple.id = 1;
    apple.name = apple.sectionName = apple.visibleName = "Apple";
    apple.picture = "apple.png";
    itemTypes.store(apple);
    {
        testsupport::SmallWindowWorld stage;
        ASSERT_TRUE(stage.view.ready);
        View& view = stage.view;
        World* world = stage.world;
        Actor* player = world->createActorInSlot(kPlayerId, ActorBot);
        player->raceId = 0;
        player->setVariable(VarHealth, 100.0);
        player->ensureInventorySize(200);
        player->inventory[16].itemTypeId = 1;  // the bag's fourth row, first cell
        player->inventory[16].count = 1;
        Actor* trader = world->createActorInSlot(6, ActorBot);
        trader->raceId = 0;
        getSinglePlayer().playerId = kPlayerId;
        {
            FerrowsGUI gui(&view, kPlayerId);
            gui.renderInventory(-1, trader->id, false, false, -1, 0.016f, false, true, false);
            view.drawSceneFrame(0.016f);
        }
        std::vector<uint32_t> argb;
        int w = 0, h = 0;
        ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        // A pixel at a point given in px at font scale 1 (x from the left, y from the top).
        const float s = view.getFontScale();
        auto pixel = [&](float x, float y) {
            const int px = static_cast<int>(x), py = static_cast<int>(y);
            return argb[static_cast<size_t>(py) * w + px] & 0xFFFFFFu;
        };
        auto near = [](uint32_t a, uint32_t b) {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8)
                    return false;
            return true;
        };
        const float top = 120.0f - 256.0f * s;
        // The item over the bag's picture (the bag reaches beyond this small screen).
        const float cellX = (25.6f + 6.0f + 24.5f) * s, cellY = top + (11.0f + 3.0f * 49.0f + 24.5f) * s;
        EXPECT_TRUE(near(pixel(cellX, cellY), 0xF0F000u)) << std::hex << pixel(cellX, cellY);
        // The next cell is empty: the bag's picture shows through.
        EXPECT_TRUE(near(pixel(cellX + 49.0f * s, cellY), 0xC82828u)) << std::hex << pixel(cellX + 49.0f * s, cellY);
        // The trader's panel at the right edge of the screen.
        const float shopX = 320.0f - 281.6f * s + 200.0f * s, shopY = top + 300.0f * s;
        EXPECT_TRUE(near(pixel(shopX, shopY), 0x28C828u)) << std::hex << pixel(shopX, shopY);
    }
    itemTypes.clear();
    raceTable.clear();
    getSinglePlayer().playerId = -1;
}

} // namespace
} // namespace inventorypixels
