// The floor grid: sizes, the flat new floor and its seed, the height, walkability and
// footstep queries (on, between and beyond the vertices), the texture list and the terrain
// table (also past 100 terrains), the level conversions (every level read back is written
// as itself), the world's forwards, device release and restore, and the log lines of
// destruction.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "engine/RandomGenerator.h"
#include "graphics/LoadedTexture.h"
#include "platform/RecordingRenderDevice.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"
#include "terrain/FloorFixture.h"

namespace {

using floortest::FloorFixture;

class FloorTest : public FloorFixture {};

TEST_F(FloorTest, ResizeGivesTheGridOfTheMapSize) {
    struct Case {
        int32_t size;
        int32_t n;
        size_t chunks;
    };
    // N = truncate(size / 1.5 + 5); chunk records (2N / 6 + 1)^2.
    const Case cases[] = {{0, 5, 4}, {1, 5, 4}, {2, 6, 9}, {100, 71, 576}, {120, 85, 841}, {391, 265, 7921}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        seedRandom(77);
        const uint32_t expectedSeed = randomInt(0, 10000);
        seedRandom(77);
        floor().resize(c.size);
        EXPECT_EQ(floor().getHalfSize(), c.n);
        EXPECT_EQ(floor().getSize(), c.size);
        EXPECT_EQ(floor().getVertexCount(), 4 * c.n * c.n);
        EXPECT_EQ(floor().getChunks().size(), c.chunks);
        EXPECT_EQ(floor().getChunks().back().number, static_cast<int32_t>(c.chunks) - 1);
        EXPECT_EQ(floor().getSeed(), expectedSeed);
        ASSERT_FALSE(floor().getTextures().empty());
        EXPECT_EQ(floor().getTextures()[0].name, "stone.jpg");
        EXPECT_TRUE(floor().getTerrainTable().empty());
        const float flat = FloorSceneNode::levelToHeight(142);
        for (int32_t v = 0; v < floor().getVertexCount(); ++v) {
            ASSERT_EQ(floor().getVertexHeight(v), flat) << v;
            ASSERT_EQ(floor().getHeightLevel(v), 142) << v;
            ASSERT_EQ(floor().getCell(v).texture, 0) << v;
            ASSERT_EQ(floor().getUnavailable(v), 0) << v;
        }
        // Vertex (r, c) stands at ((r - N) * 1.5, (c - N) * 1.5).
        const int32_t side = 2 * c.n;
        const int32_t r = side - 3, col = 2;
        floor().setVertexHeight(r * side + col, -4.0f);
        EXPECT_EQ(floor().getHeightAt(float(r - c.n) * 1.5f, float(col - c.n) * 1.5f), -4.0f);
    }
    EXPECT_NEAR(FloorSceneNode::levelToHeight(142), 0.0235294f, 1e-6f);
    // Seeds stay below 10000.
    for (int i = 0; i < 50; ++i) {
        floor().resize(10);
        EXPECT_LT(floor().getSeed(), 10000);
    }
}

TEST_F(FloorTest, ResizeKeepsToTheMapSizesAMapMayHave) {
    for (const int32_t size : {-5, -2147483647, 392, 2147483647}) {
        getGameLog().flush();
        floor().resize(size);
        EXPECT_EQ(floor().getHalfSize(), size < 0 ? 5 : 265) << size;
        EXPECT_NE(getGameLog().text().find("Floor: map size "), std::string::npos);
    }
}

TEST_F(FloorTest, HeightWalkabilityAndFootstepQueries) {
    floor().resize(0); // N = 5: vertices from -7.5 to 6 on each axis
    const int32_t n = 5, side = 10;
    // Heights that change linearly along the rows and the columns, so a blend is exact.
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c) floor().setVertexHeight(r * side + c, 0.5f * float(r) - 0.25f * float(c));
    auto vertexHeight = [&](int32_t r, int32_t c) { return floor().getVertexHeight(r * side + c); };
    auto at = [&](float gridX, float gridY) { return floor().getHeightAt((gridX - n) * 1.5f, (gridY - n) * 1.5f); };

    struct Case {
        const char* name;
        float x, y; // in grid units
        float expected;
    };
    const Case cases[] = {
        {"on a vertex", 3, 4, vertexHeight(3, 4)},
        {"halfway along a row", 3, 4.5f, (vertexHeight(3, 4) + vertexHeight(3, 5)) / 2},
        {"halfway along a column", 3.5f, 4, (vertexHeight(3, 4) + vertexHeight(4, 4)) / 2},
        {"a cell's centre", 6.5f, 2.5f, (vertexHeight(6, 2) + vertexHeight(6, 3) + vertexHeight(7, 2) + vertexHeight(7, 3)) / 4},
        {"the first vertex", 0, 0, vertexHeight(0, 0)},
        {"before the grid", -40, -3, vertexHeight(0, 0)},
        // Past the last full cell the blend keeps the fraction of the unclamped index.
        {"inside the last cell", 9.5f, 1, 0.5f * vertexHeight(8, 1) + 0.5f * vertexHeight(9, 1)},
        {"at the far border", 10, 1, vertexHeight(8, 1)},
        {"beyond the far border", 50, 50, vertexHeight(8, 8)},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(at(c.x, c.y), c.expected) << c.name;
    EXPECT_FLOAT_EQ(floor().getHeightDifference(-3.0f, -1.5f, 0.0f, 0.0f), at(3, 4) - at(5, 5));
    EXPECT_EQ(world_->getFloorHeightAt(-3.0f, -1.5f), at(3, 4));

    // The vertex nearest the point: 0.7 past a vertex answers for it, 0.8 past for the next.
    floor().unavailableSquaresMap[3 * side + 4] = 1;
    const float vx = -3.0f, vy = -1.5f; // vertex (3, 4)
    struct Blocked {
        float x, y;
        bool blocked;
    };
    const Blocked blocked[] = {{vx, vy, true},          {vx + 0.7f, vy, true},  {vx + 0.8f, vy, false},
                               {vx - 0.7f, vy, true},   {vx - 0.8f, vy, false}, {vx, vy + 0.7f, true},
                               {vx, vy + 0.8f, false},  {vx, vy - 0.7f, true},  {vx, vy - 0.8f, false}};
    for (const Blocked& b : blocked) {
        EXPECT_EQ(floor().isBlockedAt(b.x, b.y) != 0, b.blocked) << b.x << " " << b.y;
        EXPECT_EQ(world_->isFloorBlockedAt(b.x, b.y), b.blocked) << b.x << " " << b.y;
    }
    floor().unavailableSquaresMap[0] = 1;
    EXPECT_NE(floor().isBlockedAt(-500.0f, -500.0f), 0); // the nearest border vertex
    floor().unavailableSquaresMap[8 * side + 8] = 1;
    EXPECT_NE(floor().isBlockedAt(500.0f, 500.0f), 0);

    // Footsteps: the terrain of the cell, "walkdefault" without a sound or a table entry.
    EXPECT_EQ(floor().getWalkSound(0.0f, 0.0f), "walkdefault");
    EXPECT_EQ(floor().addTerrain(&terrains[0]), 0); // "reed_rustle"
    EXPECT_EQ(floor().getWalkSound(0.0f, 0.0f), "reed_rustle");
    EXPECT_EQ(floor().getWalkSound(900.0f, -900.0f), "reed_rustle");
    EXPECT_EQ(world_->getWalkSound(1.0f, 1.0f), "reed_rustle");
    floor().resize(0);
    EXPECT_EQ(floor().addTerrain(&terrains[1]), 0); // no sound
    EXPECT_EQ(floor().getWalkSound(0.0f, 0.0f), "walkdefault");
}

TEST_F(FloorTest, AFloorWithoutGridsAnswersFlat) {
    floor().resize(10);
    floor().releaseGrids();
    EXPECT_EQ(floor().getVertexCount(), 0);
    EXPECT_EQ(floor().getHeightAt(3.0f, 4.0f), 0.0f);
    EXPECT_EQ(floor().isBlockedAt(3.0f, 4.0f), 0);
    EXPECT_EQ(floor().getWalkSound(3.0f, 4.0f), "walkdefault");
    EXPECT_TRUE(floor().getTextures().empty());
    floor().updateAllAvailability();
}

TEST_F(FloorTest, TextureListFindsNamesAndFallsBackToTheDefaultSet) {
    floor().resize(0);
    const TerrainProp& prop = terrains[0].props[0];
    EXPECT_EQ(floor().addTexture("\\stone.jpg"), 0);
    EXPECT_EQ(floor().addTexture("sand.jpg"), 1);
    EXPECT_EQ(floor().getTextures()[1].set, &terrainSets[1]);
    ASSERT_NE(prop.floorPropTexture, nullptr); // the set's textures were taken
    terrains[0].releaseTextures();
    // The same name (with or without a backslash) loads nothing again.
    EXPECT_EQ(floor().addTexture("sand.jpg"), 1);
    EXPECT_EQ(floor().addTexture("\\sand.jpg"), 1);
    EXPECT_EQ(prop.floorPropTexture, nullptr);
    // An unknown name keeps its name and shows the set "default.jpg".
    EXPECT_EQ(floor().addTexture("bog.jpg"), 2);
    EXPECT_EQ(floor().getTextures()[2].name, "bog.jpg");
    EXPECT_EQ(floor().getTextures()[2].set, &terrainSets[2]);
    EXPECT_EQ(floor().getTextures().size(), 3u);
    // Without a default set too the entry still stands.
    terrainSets.erase(terrainSets.begin() + 2);
    EXPECT_EQ(floor().addTexture("marl.jpg"), 3);
    EXPECT_EQ(floor().getTextures()[3].set, nullptr);
}

TEST_F(FloorTest, TerrainTableTakesGroundTexturesAndGrowsPast100) {
    floor().resize(0);
    EXPECT_EQ(floor().addTerrain(nullptr), 0);
    EXPECT_TRUE(floor().getTerrainTable().empty());
    EXPECT_EQ(floor().addTerrain(&terrains[0]), 0);
    EXPECT_EQ(floor().addTerrain(&terrains[2]), 1);
    EXPECT_EQ(floor().addTerrain(&terrains[0]), 0);
    const LoadedTexture* ground = floor().getTerrainTable()[0].groundTexture;
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->requestedPath, "graphics/terrain/Reed Marsh");
    EXPECT_EQ(ground->fallbackPath, "graphics/default.png");
    EXPECT_EQ(ground->referenceCount, 1);

    for (int32_t i = 0; i < 150; ++i) addTerrainDefinition("Terrain " + std::to_string(i), "");
    for (int32_t i = 0; i < 150; ++i) EXPECT_EQ(floor().addTerrain(&terrains[size_t(3 + i)]), 2 + i);
    ASSERT_EQ(floor().getTerrainTable().size(), 152u);

    // All of them are saved and come back.
    ByteStream stream;
    floor().save(stream);
    FloorSceneNode other(world_, nullptr);
    ASSERT_TRUE(other.load(stream, 0));
    // The loaded cells ("stone.jpg") derive their own terrain, which joins the table.
    ASSERT_EQ(other.getTerrainTable().size(), 153u);
    EXPECT_EQ(other.getTerrainTable()[0].terrain, &terrains[0]);
    EXPECT_EQ(other.getTerrainTable()[151].terrain, &terrains[152]);
    EXPECT_EQ(other.getTerrainTable()[152].terrain, &terrains[1]);
    EXPECT_EQ(other.getCell(0).terrain, 152);

    floor().releaseTerrainTable();
    EXPECT_TRUE(floor().getTerrainTable().empty());
    EXPECT_EQ(ground->referenceCount, 1); // the other floor's entry
}

TEST_F(FloorTest, EveryLevelReadBackIsWrittenAsItselfAndHeightsBetweenTakeTheCeiling) {
    EXPECT_EQ(FloorSceneNode::levelToHeight(0), -10.0f);
    EXPECT_EQ(FloorSceneNode::levelToHeight(255), 8.0f);
    EXPECT_EQ(FloorSceneNode::heightToLevel(-10.0f), 0);
    EXPECT_EQ(FloorSceneNode::heightToLevel(8.0f), 255);
    EXPECT_EQ(FloorSceneNode::heightToLevel(0.0f), 142); // the first level at or above 0
    // The table of all 256 levels: the height a level reads back as is written as that
    // level (29 levels, 4 among them, came back one over before), and a height between two
    // levels' heights is the upper level (the ceiling), also a hair below the upper one.
    for (int level = 0; level < 256; ++level) {
        SCOPED_TRACE(level);
        const float height = FloorSceneNode::levelToHeight(uint8_t(level));
        EXPECT_EQ(FloorSceneNode::heightToLevel(height), level);
        if (level == 255) continue;
        const float next = FloorSceneNode::levelToHeight(uint8_t(level + 1));
        EXPECT_EQ(FloorSceneNode::heightToLevel(0.5f * (height + next)), level + 1);
        EXPECT_EQ(FloorSceneNode::heightToLevel(std::nextafter(next, height)), level + 1);
    }
}

TEST_F(FloorTest, ClockWaterAndLighting) {
    floor().advanceClock(0.25f);
    floor().advanceClock(0.5f);
    EXPECT_EQ(floor().getClock(), 0.75f);
    EXPECT_EQ(floor().getLastStep(), 0.5f);
    EXPECT_EQ(floor().getWaterTexture(), "");
    floor().setWaterTexture("graphics/terrain/bog.png");
    EXPECT_EQ(floor().getWaterTexture(), "graphics/terrain/bog.png");
    EXPECT_EQ(floor().getWaterSpeed(), 1.0f);

    EXPECT_TRUE(floor().getUniformLighting());
    EXPECT_TRUE(world_->isFloorLightPreview());
    world_->setFloorUniformLighting(false);
    EXPECT_FALSE(floor().getUniformLighting());
    EXPECT_FALSE(world_->isFloorLightPreview());
    floor().highlightOn();
    EXPECT_TRUE(floor().isLightPreview());
    EXPECT_TRUE(world_->isFloorLightPreview());
    floor().highlightOff();
    EXPECT_FALSE(world_->isFloorLightPreview());
}

// Counts the device calls the floor passes on to its children.
class CountingNode : public LayeringSceneNode {
public:
    int released = 0, restored = 0;
    void releaseDeviceObjects() override { ++released; }
    void restoreDeviceObjects() override { ++restored; }
};

TEST_F(FloorTest, DeviceObjectsAreReleasedAndRestoredOnce) {
    auto* child = new CountingNode;
    floor().addChild(child);
    EXPECT_TRUE(floor().holdsDeviceObjects());
    floor().restoreDeviceObjects(); // holds them already
    EXPECT_EQ(child->restored, 0);
    floor().releaseDeviceObjects();
    floor().releaseDeviceObjects();
    EXPECT_EQ(child->released, 1);
    EXPECT_FALSE(floor().holdsDeviceObjects());
    EXPECT_FALSE(floor().getWhiteTexture());
    floor().restoreDeviceObjects();
    floor().restoreDeviceObjects();
    EXPECT_EQ(child->restored, 1);
    EXPECT_TRUE(floor().holdsDeviceObjects());
    floor().removeChild(child);
    delete child;
}

TEST_F(FloorTest, TheWhiteTextureIsTheFloorsOwn) {
    testsupport::writeFile(root_ + "/mainmod/graphics/terrain/white.jpg",
                           testsupport::encodeJpegPicture(8, 8, 1, std::vector<uint8_t>(64, 255), 100));
    getModConfig().buildFileIndex();
    auto& device = *static_cast<platform::RecordingRenderDevice*>(view_->device);
    const int before = device.textureCount();
    auto* floorNode = new FloorSceneNode(world_, view_->device);
    ASSERT_TRUE(floorNode->getWhiteTexture());
    EXPECT_EQ(device.textureCount(), before + 1);
    // The store's record no longer holds it.
    LoadedTexture* record = view_->lookForTexture("graphics/terrain/white.jpg", false, "graphics/default.png");
    EXPECT_FALSE(record->texture);
    record->release();
    floorNode->releaseDeviceObjects();
    floorNode->releaseDeviceObjects();
    EXPECT_EQ(device.textureCount(), before);
    floorNode->restoreDeviceObjects();
    floorNode->restoreDeviceObjects();
    EXPECT_EQ(device.textureCount(), before + 1);
    delete floorNode;
    EXPECT_EQ(device.textureCount(), before);
}

TEST_F(FloorTest, DestructionLogsItsSixSteps) {
    auto* floorNode = new FloorSceneNode(world_, nullptr);
    floorNode->resize(20);
    floorNode->addTerrain(&terrains[0]);
    getGameLog().flush();
    delete floorNode;
    EXPECT_EQ(getGameLog().text(), "Delete floor: indexes.\n"
                                   "Delete floor: uninitialize.\n"
                                   "Delete floor: grids 1.\n"
                                   "Delete floor: grids 2.\n"
                                   "Delete floor: textures.\n"
                                   "Delete floor: stateblocks.\n");
}

} // namespace
