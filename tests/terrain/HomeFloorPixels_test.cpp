// The shipped "home" map drawn by the GL device under the test display, as the editor shows
// it, over the east pond: loaded, saved under a new name with no edit and loaded again, it
// draws the same picture, its lily pads on the water where they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/LoadInfo.h"
#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "graphics/View.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDefinitions.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "terrain/FloorSceneNode.h"
#include "world/MapFile.h"
#include "world/World.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHomeShotWidth = 320, kHomeShotHeight = 240;
// The middle of home's north-east pond, east of the causeway. Its lily pads are not
// placed by the map: the floor draws them at load, cell by cell, from the floor's seed and the
// cell's number in the grid, so a map of another size draws them elsewhere. At home's size 62
// this pond shows pads floating on the water; the pond south-east of the yard (30, -10) keeps
// its pads under the water.
constexpr float kEastPondX = 44.0f, kEastPondY = 26.0f;

class HomeFloorPixels : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        root_ = testsupport::makeTempFolder("tallowfen-home-floor-");
        fs::copy(fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod", fs::path(root_) / "mainmod", fs::copy_options::recursive);
        oldCwd_ = fs::current_path();
        fs::current_path(root_);
        testsupport::activateMainModForTests();
        const std::string exeFolder = getModConfig().exeFolder;
        getModConfig().exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
        getScriptDefinitions().load();
        installScriptCatalogue();
        getModConfig().exeFolder = exeFolder;
        load_info();
        testsupport::useSmallWindowForTests(kHomeShotWidth, kHomeShotHeight);
        shown_ = true;
    }
    void TearDown() override {
        if (!shown_) return;
        currentWorld = nullptr;
        theView = nullptr;
        terrainSets.clear();
        terrains.clear();
        getGameLog().flush();
        getModConfig().initializeMod(ModInfo());
        fs::current_path(oldCwd_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The map loaded into an editor world and drawn as the editor shows it (the world's light
    // off), looking down on the east pond: the last frame, read back. The lily pads
    // of the pond that float (drawn over the water) are counted into `floating`.
    std::vector<uint32_t> eastPondOf(View& view, const std::string& map, int* floating = nullptr) {
        World world(&view, true);
        currentWorld = &world;
        EXPECT_TRUE(loadWorld(&world, map));
        world.setFloorUniformLighting(false);
        view.setCamera({kEastPondX, kEastPondY, -30.0f}, {kEastPondX, kEastPondY, 0.0f}, 0.0f, 0.0f);
        platform::RenderDevice& device = *view.device;
        // The editor's world builds one chunk a draw: enough frames for every chunk in view.
        for (int frame = 0; frame < 40; ++frame) {
            device.clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff000000u, 1.0f, 0);
            device.beginScene();
            view.renderScene(0.016f);
            device.endScene();
            device.present();
        }
        std::vector<uint32_t> argb;
        int width = 0, height = 0;
        EXPECT_TRUE(device.readPresentedFrame(argb, width, height));
        EXPECT_EQ(width, kHomeShotWidth);
        EXPECT_EQ(height, kHomeShotHeight);
        argb.resize(size_t(kHomeShotWidth) * kHomeShotHeight);
        if (floating) {
            *floating = 0;
            for (const FloorChunk& chunk : world.floor->getChunks())
                for (const FloorDecorationNode& pad : chunk.decorationNodes)
                    if (pad.prop && pad.prop->name == "Lily Pads" && std::abs(pad.x - kEastPondX) < 6.0f &&
                        std::abs(pad.y - kEastPondY) < 6.0f && pad.z <= FloorSceneNode::kSeaLevel)
                        ++*floating;
        }
        currentWorld = nullptr;
        return argb;
    }

    std::string root_;
    fs::path oldCwd_;
    bool shown_ = false;
};

TEST_F(HomeFloorPixels, HomeSavedWithNoEditDrawsItsEastPondAndLilyPadsAsTheShippedMap) {
    View view;
    ASSERT_TRUE(view.ready);
    theView = &view;
    const std::string shipped = "mainmod/maps/home.map", copy = "mainmod/maps/again_home.map";
    // A first load warms what a first draw makes (the decorations' meshes), then the copy is
    // saved from it as the editor's Save As does, with no edit.
    {
        World world(&view, true);
        currentWorld = &world;
        ASSERT_TRUE(loadWorld(&world, shipped));
        ASSERT_TRUE(saveWorld(&world, copy, false, nullptr));
        currentWorld = nullptr;
    }
    eastPondOf(view, shipped);
    int floatingBefore = 0, floatingAfter = 0;
    const std::vector<uint32_t> before = eastPondOf(view, shipped, &floatingBefore);
    const std::vector<uint32_t> after = eastPondOf(view, copy, &floatingAfter);
    EXPECT_GE(floatingBefore, 1) << "the shipped pond shows no floating lily pad";
    EXPECT_EQ(floatingAfter, floatingBefore) << "lily pads of the pond sank under the water";
    ASSERT_EQ(before.size(), after.size());
    int worst = 0, differing = 0;
    size_t at = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        int most = 0;
        for (const int shift : {0, 8, 16})
            most = std::max(most, std::abs(int((before[i] >> shift) & 0xff) - int((after[i] >> shift) & 0xff)));
        differing += most > 12;
        if (most > worst) {
            worst = most;
            at = i;
        }
    }
    // The two draws agree to a few pixels of rounding (the save drowned a pad and moved the
    // pond's banks: some 440 pixels).
    EXPECT_LE(differing, 4) << "worst at pixel " << at % kHomeShotWidth << ", " << at / kHomeShotWidth << ": "
                            << std::hex << before[at] << " shipped, " << after[at] << " after the save";
}

} // namespace
