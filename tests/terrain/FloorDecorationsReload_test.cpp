// The shipped home map after a height stroke in the editor beside its pool: every cell's
// terrain and every decoration (willows, cotton grass, reeds, lily pads, peat stones) equal
// what the saved map shows when it is loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "terrain/FloorSceneNode.h"
#include "world/MapFile.h"
#include "world/World.h"

namespace {

namespace fs = std::filesystem;

// A decoration: its kind (tree, rock, flat prop), place, size and height or angle.
using Decoration = std::tuple<int, float, float, float, float>;

// What the floor shows: each cell's terrain by name, then every chunk's decorations built
// anew (in chunk order, as each chunk places them).
struct FloorShows {
    std::vector<std::string> terrains;
    std::vector<Decoration> decorations;
};

FloorShows floorShows(FloorSceneNode& floor) {
    FloorShows out;
    const std::vector<FloorTerrainEntry>& table = floor.getTerrainTable();
    for (int32_t v = 0; v < floor.getVertexCount(); ++v) {
        const uint16_t entry = floor.getCell(v).terrain;
        out.terrains.push_back(entry < table.size() && table[entry].terrain ? table[entry].terrain->name : "");
    }
    const int32_t limit = floor.getChunkLimit();
    for (int32_t i = 0; i < limit; ++i)
        for (int32_t j = 0; j < limit; ++j) {
            FloorChunk& chunk = floor.chunkAt(floor.chunkIndex(i, j));
            floor.buildChunkDecorations(chunk, i, j);
            for (const FloorTree& t : chunk.trees) out.decorations.emplace_back(0, t.x, t.y, t.size, t.z);
            for (const FloorRock& r : chunk.rocks) out.decorations.emplace_back(1, r.x, r.y, r.size, r.angle);
            for (const FloorDecorationNode& d : chunk.decorationNodes)
                out.decorations.emplace_back(2, d.x, d.y, d.size, d.z);
        }
    return out;
}

class FloorDecorationsReload : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-decor-reload-");
        fs::copy(fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod", fs::path(root_) / "mainmod", fs::copy_options::recursive);
        oldCwd_ = fs::current_path();
        fs::current_path(root_);
        testsupport::activateMainModForTests();
        InfoHandler::loadTerrain();
        getGameLog().flush();
    }
    void TearDown() override {
        currentWorld = nullptr;
        terrainSets.clear();
        terrains.clear();
        getGameLog().flush();
        getModConfig().initializeMod(ModInfo());
        fs::current_path(oldCwd_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string root_;
    fs::path oldCwd_;
};

// The Make-height-equal tool sinks two vertices beside the pool south-west of the yard to a
// depth under the water. The cells within a beach window of them turn beach, upper beach or
// ground by their distance to the water, so their terrains and props change with the stroke
// as they do in the reload (they kept the old terrain, cotton grass where a reload grows
// willows). The map's heights are first made those a save keeps: the file stores a height
// as its level rounded up, so a few levels move on over the first saves.
TEST_F(FloorDecorationsReload, AHeightStrokeBesideWaterShowsTheTerrainsAndPropsOfTheReload) {
    std::string map = "mainmod/maps/home.map";
    for (int cycle = 0; cycle < 6; ++cycle) {
        World world(nullptr, true);
        currentWorld = &world;
        ASSERT_TRUE(loadWorld(&world, map));
        map = root_ + "/cycle" + std::to_string(cycle) + ".map";
        ASSERT_TRUE(saveWorld(&world, map, false, nullptr));
        currentWorld = nullptr;
    }
    // A depth under the open water that a save keeps as it is.
    int deep = 255;
    while (deep > 0 && !(FloorSceneNode::heightToLevel(FloorSceneNode::levelToHeight(uint8_t(deep))) == deep &&
                         FloorSceneNode::levelToHeight(uint8_t(deep)) < 7.9f))
        --deep;
    const float depth = FloorSceneNode::levelToHeight(uint8_t(deep));
    ASSERT_GT(depth, FloorSceneNode::kDeepLevel);

    FloorShows before, stroked;
    {
        World world(nullptr, true);
        currentWorld = &world;
        ASSERT_TRUE(loadWorld(&world, map));
        before = floorShows(*world.floor);
        world.setFloorHeight(-23.0f, -16.0f, 1, depth);
        stroked = floorShows(*world.floor);
        ASSERT_TRUE(saveWorld(&world, root_ + "/stroked.map", false, nullptr));
        currentWorld = nullptr;
    }
    FloorShows reloaded;
    {
        World world(nullptr, true);
        currentWorld = &world;
        ASSERT_TRUE(loadWorld(&world, root_ + "/stroked.map"));
        reloaded = floorShows(*world.floor);
        currentWorld = nullptr;
    }
    ASSERT_NE(before.terrains, reloaded.terrains) << "the stroke changed no cell's terrain";
    ASSERT_EQ(stroked.terrains.size(), reloaded.terrains.size());
    int differ = 0;
    std::string first;
    const int32_t side = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(stroked.terrains.size()))));
    for (size_t v = 0; v < stroked.terrains.size(); ++v) {
        if (stroked.terrains[v] == reloaded.terrains[v]) continue;
        if (differ++ == 0)
            first = "cell " + std::to_string(v / side) + ", " + std::to_string(v % side) + ": " + stroked.terrains[v] +
                    " after the stroke, " + reloaded.terrains[v] + " after the reload";
    }
    EXPECT_EQ(differ, 0) << first;
    EXPECT_EQ(stroked.decorations.size(), reloaded.decorations.size());
    const size_t common = std::min(stroked.decorations.size(), reloaded.decorations.size());
    size_t same = 0;
    while (same < common && stroked.decorations[same] == reloaded.decorations[same]) ++same;
    EXPECT_EQ(same, common) << "the decorations differ from the " << same + 1 << "th on";
}

} // namespace
