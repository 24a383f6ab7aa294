// The pause menu through the real OpenGL device under the test display: its veil darkens
// the world behind it as black at alpha 160 does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/Terrain.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "frontend/GameMenu.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "support/PictureFiles.h"
#include "support/SessionHelpers.h"
#include "support/SmallRealWindow.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

struct MenuPixelRgb {
    int r, g, b;
};

// Skips rather than fails when DISPLAY is unset, since the real window needs an X display.
TEST(GameMenuPixels, PauseMenuDarkensTheWorldAsBlackAtAlpha160) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string root = testsupport::makeTempFolder("tallowfen-menupixels-");
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    // The mod files below are written with relative paths, so the working folder moves into the
    // temporary root; it is moved back at the end, before the root is removed.
    std::filesystem::current_path(root);
    std::filesystem::create_directories("mainmod/graphics/terrain");
    // The clay picture is solid red 200, green 120, blue 40, so the ground reads as clearly more
    // red than blue; the default picture is mid grey.
    testsupport::writeFile("mainmod/graphics/terrain/clay.png", testsupport::solidPng(8, 8, 200, 120, 40, 255));
    testsupport::writeFile("mainmod/graphics/default.png", testsupport::solidPng(8, 8, 128, 128, 128, 255));
    testsupport::activateMainModForTests();
    getModConfig().worldSize = 10.0;
    // One terrain and one single-terrain set that points at it; the set's pointer into terrains
    // stays valid only while nothing more is pushed onto terrains.
    terrains.clear();
    terrainSets.clear();
    Terrain clay;
    clay.index = 0;
    clay.name = "clay.png";
    terrains.push_back(clay);
    TerrainSet set;
    set.name = "clay.png";
    set.single = true;
    set.ground = {&terrains.back()};
    terrainSets.push_back(set);

    testsupport::useSmallRealWindow();
    {
        View view;
        ASSERT_TRUE(view.ready);
        theView = &view;
        {
            // The world: clay ground, lit white everywhere, seen from above.
            World world(&view, false);
            currentWorld = &world;
            FloorSceneNode& floor = *world.floor;
            floor.resize(10);
            const int32_t w = floor.getGridSize();
            const uint16_t texture = static_cast<uint16_t>(floor.addTexture("clay.png"));
            for (int32_t v = 0; v < w * w; ++v) floor.setCellTexture(v, texture);
            // Lighting is made non-uniform, then the light pass runs and every chunk over the
            // whole grid is rebuilt, so the drawn ground carries the computed light.
            floor.setUniformLighting(false);
            floor.updateAllAvailability();
            calculateLights(&floor, 0, 0, 0, 0);
            floor.rebuildChunks(0, 0, w, w);
            view.setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);

            testsupport::freshSession();
            SinglePlayer& session = getSinglePlayer();
            session.view = &view;
            // No fade is in progress, so only the menu's veil darkens the frame.
            session.fadeOpacity = 0.0;
            session.fadeTimeLeft = 0.0;

            std::vector<uint32_t> argb;
            int width = 0, height = 0;
            // A point at the left edge, away from the menu's column.
            const auto sample = [&] {
                EXPECT_TRUE(view.device->readPresentedFrame(argb, width, height));
                // Reads row height/2, column 12 of the presented frame as ARGB: red in bits 16 to
                // 23, green in 8 to 15, blue in 0 to 7.
                const uint32_t p = argb.at(static_cast<size_t>(height / 2) * static_cast<size_t>(width) + 12);
                return MenuPixelRgb{int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
            };
            session.render(0.016f);
            const MenuPixelRgb world0 = sample();
            EXPECT_GT(world0.r, 150); // the clay shows
            EXPECT_GT(world0.r, world0.b + 80);

            session.openMenu();
            session.menu->inGame = true;
            // Three frames of 0.25 s are enough for the veil to reach its cap of 160.
            for (int frame = 0; frame < 3; ++frame) session.render(0.25f); // the veil reaches 160
            EXPECT_EQ(session.menu->veilOpacity, 160.0);
            const MenuPixelRgb veiled = sample();
            // Black at alpha 160 over a colour keeps (255 - 160) / 255 of it: a red of 200 becomes
            // 200 * 95 / 255, about 74.5, allowed within 3 for rounding.
            const auto darkened = [](int c) { return c * (255 - 160) / 255.0; };
            EXPECT_NEAR(veiled.r, darkened(world0.r), 3.0);
            EXPECT_NEAR(veiled.g, darkened(world0.g), 3.0);
            EXPECT_NEAR(veiled.b, darkened(world0.b), 3.0);

            // The session and the world pointer are cleared while the world still exists;
            // afterwards the globals this test changed go back to the values other tests expect.
            testsupport::freshSession();
            currentWorld = nullptr;
        }
        theView = nullptr;
    }
    terrainSets.clear();
    terrains.clear();
    getOptions().screenWidth = 0;
    getOptions().screenHeight = 0;
    getModConfig().worldSize = 120.0;
    getModConfig().initializeMod(ModInfo());
    std::filesystem::current_path(oldCwd);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

} // namespace
