// The corner minimap and the area map through the real OpenGL device under the test
// display: a revealed circle of the picture shows, the unexplored rest stays black.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/SmallRealWindow.h"
#include "actor/Actor.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "support/PictureFiles.h"
#include "support/PixelTestContent.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "world/World.h"

namespace minimappixels {
namespace {

TEST(MinimapPixels, RevealedSquareShowsInTheCornerMapAndTheAreaMap) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testsupport::PixelTestContent content("tallowfen-minimap-pixels-");
    auto write = [&content](const std::string& relative, const std::string& bytes) { content.write(relative, bytes); };
    write("graphics/default.png", testsupport::solidPng(4, 4, 0, 0, 0, 0));
    write("maps/valley.png", testsupport::solidPng(64, 64, 230, 20, 20, 255));
    // Masks that let everything through, and an empty frame.
    write("gui/minimapreveal.png", testsupport::solidPng(8, 8, 255, 255, 255, 255));
    write("gui/minimapalpha.png", testsupport::solidPng(8, 8, 255, 255, 255, 255));
    write("gui/minimap.png", testsupport::solidPng(8, 8, 0, 0, 0, 0));
    testsupport::activateMainModForTests();
    testsupport::useSmallRealWindow();
    const float savedZoom = getSinglePlayer().minimapZoom;
    {
        testsupport::SmallWindowWorld stage;
        ASSERT_TRUE(stage.view.ready);
        View& view = stage.view;
        World* world = stage.world;
        ASSERT_EQ(view.width(), 320);
        world->minimapFitsBorders = 0;
        Actor* player = world->createActorInSlot(kPlayerId, ActorBot);
        player->setVariable(25, 4.0); // a circle of 5 x 5 % of the width: target pixels 16..48
        getSinglePlayer().minimapZoom = 40.0f; // half-width 0.5: the whole target shows
        std::vector<uint32_t> argb, areaMap;
        int w = 0, h = 0;
        auto near = [](uint32_t a, uint32_t b) {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 12)
                    return false;
            return true;
        };
        {
            FerrowsGUI gui(&view, kPlayerId);
            gui.loadMinimap("maps/valley.png");
            gui.revealMinimap(0.5f, 0.5f, 1.0f);
            ASSERT_TRUE(gui.minimapTarget);
            platform::RenderDevice& device = *view.device;
            device.clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff3050a0u, 1.0f, 0);
            device.beginScene();
            gui.renderMinimap(0.5f, 0.5f, true);
            view.renderGui();
            device.endScene();
            device.present();
            ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
            // The area map presents a frame of its own with the whole target in its square.
            gui.renderAreaMap(0.5f, 0.5f, 0.1f, {});
            ASSERT_TRUE(view.device->readPresentedFrame(areaMap, w, h));
        }
        auto pixel = [&](int x, int y) { return argb[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; };
        // Font scale 0.5: a square of 110 px from x 215.5, y -5.5; the target's centre at
        // (270.5, 49.5) is explored, a tenth of the way in from its left edge is not.
        const float s = 220.0f * view.getFontScale();
        const int left = static_cast<int>(320.0f - 0.95f * s), top = static_cast<int>(-0.05f * s);
        const int cx = left + static_cast<int>(0.5f * s), cy = top + static_cast<int>(0.5f * s);
        EXPECT_TRUE(near(pixel(cx, cy), 0xE61414u)) << std::hex << pixel(cx, cy);
        EXPECT_TRUE(near(pixel(left + static_cast<int>(0.1f * s), cy), 0x000000u))
            << std::hex << pixel(left + static_cast<int>(0.1f * s), cy);
        EXPECT_TRUE(near(pixel(cx, top + static_cast<int>(0.9f * s)), 0x000000u));
        // Outside the square the background is untouched.
        EXPECT_TRUE(near(pixel(100, 120), 0x3050A0u)) << std::hex << pixel(100, 120);

        // The area map's square: x 160 -+ 0.45 x 240, y 12 .. 228; explored in its middle.
        auto mapPixel = [&](int x, int y) { return areaMap[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; };
        EXPECT_TRUE(near(mapPixel(160, 120), 0xE61414u)) << std::hex << mapPixel(160, 120);
        EXPECT_TRUE(near(mapPixel(52 + 22, 120), 0x000000u)) << std::hex << mapPixel(52 + 22, 120);
    }
    getSinglePlayer().minimapZoom = savedZoom;
}

} // namespace
} // namespace minimappixels
