// The floor's section of the map file: the version-7 layout the floor writes, every older
// version and the legacy form read from fixtures, and damaged sections refused through the
// map loader with the map file left as it was; a map saved and loaded again keeps its floor.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/GameLog.h"
#include "support/MapFloorBytes.h"
#include "support/TempFolder.h"
#include "terrain/FloorFixture.h"
#include "terrain/FloorSectionWriter.h"
#include "world/MapFile.h"

namespace {

using namespace floortest;
namespace fs = std::filesystem;

// Adds to FloorFixture the helpers every floor section test uses: loading raw bytes into the
// world's floor, saving the floor back to bytes, and reading back its textures and derived
// terrains.
class FloorSectionTest : public FloorFixture {
protected:
    void SetUp() override {
        // The base SetUp runs first so the world and its floor exist. The "maps" folder is where
        // the map-file tests save and read their files, and create_directories leaves an existing
        // folder alone.
        FloorFixture::SetUp();
        fs::create_directories("maps");
    }

    // Loads the section into the world's floor for a map of half width `mapSize`.
    bool load(const std::string& bytes, int32_t mapSize) {
        ByteStream stream;
        // The stream is set to read exactly the given bytes, so a section must end where the
        // string ends.
        stream.initFromData(bytes.data(), static_cast<int32_t>(bytes.size()));
        const bool ok = floor().load(stream, mapSize);
        if (ok) {
            // A successful load must consume the whole section, so a reader that skips a field or
            // stops short leaves bytes and fails here. A failed load is not checked, since it may
            // stop anywhere.
            EXPECT_EQ(stream.bytesLeft(), 0);
        }
        return ok;
    }
    // Serialises the floor as it is now and returns the raw bytes. Tests walk them with valueAt
    // and nameAt or compare them with writeSection output.
    std::string saved() {
        ByteStream stream;
        floor().save(stream);
        return bytesOf(stream);
    }
    std::vector<std::string> textureNames() {
        std::vector<std::string> names;
        // Names come in the floor's texture-list order; after a load the tests compare it with the
        // order the section listed.
        for (const FloorTexture& texture : floor().getTextures()) names.push_back(texture.name);
        return names;
    }
    // Resolves the cell's texture index through the texture list, so a save that renumbers
    // textures still compares by name.
    std::string textureOf(int32_t vertex) { return floor().getTextures()[floor().getCell(vertex).texture].name; }
    // Every derived cell (the last row and column are not) shows the ground terrain of its
    // texture's set: the fixture's sets have only ground lists.
    void expectDerivedTerrains() {
        // w is the grid's side. Both loops stop one short because the last row and column are not
        // derived.
        const int32_t w = floor().getGridSize();
        for (int32_t r = 0; r < w - 1; ++r)
            for (int32_t c = 0; c < w - 1; ++c) {
                const FloorCell& cell = floor().getCell(r * w + c);
                const TerrainSet* set = floor().getTextures()[cell.texture].set;
                ASSERT_NE(set, nullptr);
                // The terrain index is bound-checked before the table is indexed, so a cell
                // pointing past the table fails the test instead of reading out of range.
                ASSERT_LT(cell.terrain, floor().getTerrainTable().size());
                ASSERT_EQ(floor().getTerrainTable()[cell.terrain].terrain, set->ground[0]) << r << " " << c;
            }
    }
};

// Copies sizeof(T) bytes at offset `at` in host byte order and advances `at`. memcpy avoids an
// unaligned read. Callers must keep at + sizeof(T) within the string.
template <typename T>
T valueAt(const std::string& bytes, size_t& at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return value;
}

// Mirrors writeName: a uint16 length, then that many bytes. substr stops at the string's end, so a
// length past the end yields a shorter name and an `at` past size().
std::string nameAt(const std::string& bytes, size_t& at) {
    const uint16_t length = valueAt<uint16_t>(bytes, at);
    const std::string name = bytes.substr(at, length);
    at += length;
    return name;
}

// An unedited floor has one texture and one level, so its cells pack into runs of the 65535
// maximum: 280900 = 4 * 65535 + 18760.
TEST_F(FloorSectionTest, AnUneditedFloorSavesOneTextureInRunsOf65535) {
    world_->mapSize = 391.0f;
    floor().resize(391); // N = 265: 280900 cells
    const std::string bytes = saved();
    size_t at = 0;
    // Header fields follow writeSection's order: the section magic, version 7, the seed, the
    // default water speed 1.0, an empty terrain table, one texture name and the water texture
    // name.
    EXPECT_EQ(valueAt<uint16_t>(bytes, at), 25421);
    EXPECT_EQ(valueAt<uint16_t>(bytes, at), 7);
    EXPECT_EQ(valueAt<uint16_t>(bytes, at), floor().getSeed());
    EXPECT_EQ(valueAt<float>(bytes, at), 1.0f);
    EXPECT_EQ(valueAt<int32_t>(bytes, at), 0);
    EXPECT_EQ(valueAt<uint16_t>(bytes, at), 1);
    EXPECT_EQ(nameAt(bytes, at), "stone.jpg");
    EXPECT_EQ(nameAt(bytes, at), "");
    EXPECT_EQ(valueAt<uint32_t>(bytes, at), 280900u);
    for (const uint16_t length : {65535, 65535, 65535, 65535, 18760}) {
        EXPECT_EQ(valueAt<uint16_t>(bytes, at), length);
        EXPECT_EQ(valueAt<uint16_t>(bytes, at), 0);
        // Each run carries texture index 0 and the unedited floor's level 142.
        EXPECT_EQ(valueAt<uint8_t>(bytes, at), 142);
    }
    EXPECT_EQ(at, bytes.size());
}

// The save orders textures by how many cells use them, highest first, with ties kept in list order
// and unused textures dropped. Runs break wherever the texture or the height level changes.
TEST_F(FloorSectionTest, SaveWritesUsedTexturesByUseInStableOrderAndRunsOfEqualLevel) {
    floor().resize(0); // 100 cells
    // stone.jpg already holds index 0, so added textures take 1, 2 and 3.
    EXPECT_EQ(floor().addTexture("sand.jpg"), 1);
    EXPECT_EQ(floor().addTexture("unused.jpg"), 2);
    EXPECT_EQ(floor().addTexture("mud.jpg"), 3);
    floor().addTerrain(&terrains[2]);
    floor().addTerrain(&terrains[1]);
    floor().setWaterTexture("graphics/terrain/bog.png");
    floor().setWaterSpeed(0.5f);
    // 30 stone, then 35 sand and 35 mud: sand and mud tie and keep their list order.
    for (int32_t v = 30; v < 65; ++v) floor().setCellTexture(v, 1);
    // Cells 0-29 keep stone, 30-64 take sand and 65-99 take mud. Sand and mud tie at 35 and stone
    // has 30, so the saved order is sand 0, mud 1, stone 2, and unused.jpg is left out.
    for (int32_t v = 65; v < 100; ++v) floor().setCellTexture(v, 3);
    // Two heights of one level share a run; another level starts a new one.
    floor().setVertexHeight(31, FloorSceneNode::levelToHeight(142) - 0.01f);
    floor().setVertexHeight(40, FloorSceneNode::levelToHeight(200));
    // A height just under levelToHeight(142) still reads as level 142, which lets vertex 31 share
    // the run of its neighbours.
    ASSERT_EQ(floor().getHeightLevel(31), 142);

    const std::string bytes = saved();
    // Offset 6 skips the magic, the version and the seed, three uint16 fields.
    size_t at = 6;
    EXPECT_EQ(valueAt<float>(bytes, at), 0.5f);
    // The terrain table lists the two added terrains in the order addTerrain took them.
    EXPECT_EQ(valueAt<int32_t>(bytes, at), 2);
    EXPECT_EQ(nameAt(bytes, at), "Open Water"); // every cell's terrain is 0 for now
    EXPECT_EQ(nameAt(bytes, at), "Black Peat");
    EXPECT_EQ(valueAt<uint16_t>(bytes, at), 3);
    EXPECT_EQ(nameAt(bytes, at), "sand.jpg");
    EXPECT_EQ(nameAt(bytes, at), "mud.jpg");
    EXPECT_EQ(nameAt(bytes, at), "stone.jpg");
    EXPECT_EQ(nameAt(bytes, at), "graphics/terrain/bog.png");
    EXPECT_EQ(valueAt<uint32_t>(bytes, at), 100u);
    struct Expected {
        uint16_t length, texture;
        uint8_t level;
    };
    // Traced: stone cells 0-29 make {30, 2, 142}. Sand cells 30-39 make {10, 0, 142}, with vertex
    // 31 inside. Vertex 40 at level 200 makes {1, 0, 200}. Sand cells 41-64 make {24, 0, 142}, and
    // mud cells 65-99 make {35, 1, 142}.
    const Expected runs[] = {{30, 2, 142}, {10, 0, 142}, {1, 0, 200}, {24, 0, 142}, {35, 1, 142}};
    for (const Expected& run : runs) {
        EXPECT_EQ(valueAt<uint16_t>(bytes, at), run.length);
        EXPECT_EQ(valueAt<uint16_t>(bytes, at), run.texture);
        EXPECT_EQ(valueAt<uint8_t>(bytes, at), run.level);
    }
    EXPECT_EQ(at, bytes.size());
}

// The name length is a uint16, so a 70000-byte water texture name is saved as its first 65535
// bytes with a log line, and the load reads back exactly that.
TEST_F(FloorSectionTest, ALongNameIsCutTo65535BytesWithALogLine) {
    floor().resize(0);
    floor().setWaterTexture(std::string(70000, 'w'));
    getGameLog().flush();
    const std::string bytes = saved();
    EXPECT_NE(getGameLog().text().find("cut to 65535 bytes"), std::string::npos);
    ASSERT_TRUE(load(bytes, 0));
    EXPECT_EQ(floor().getWaterTexture(), std::string(65535, 'w'));
}

// Each case writes the same section at one version with writeSection, which emits only that
// version's fields. It then checks which values are read and which take defaults.
TEST_F(FloorSectionTest, EveryVersionReadsItsFields) {
    // A map of half width 0: N = 5, 100 cells.
    struct Case {
        uint16_t version;
        bool seedRead, levelsRead;
        std::vector<std::string> names; // as loaded
        std::string water;
        float speed;
        size_t terrainCount;
    };
    // Versions 1 to 3 load "marsh.png" as "marsh.jpg"; from version 4 on, the stored name is kept.
    const std::vector<std::string> pngAsJpg = {"marsh.jpg", "sand.jpg"};
    const std::vector<std::string> pngKept = {"marsh.png", "sand.jpg"};
    // Absent fields take defaults: an empty water texture name before version 5, water speed 1.0
    // before version 6, and no stored terrain table before version 7.
    const Case cases[] = {
        {1, false, false, pngAsJpg, "", 1.0f, 0},
        {2, false, true, pngAsJpg, "", 1.0f, 0},
        {3, true, true, pngAsJpg, "", 1.0f, 0},
        {4, true, true, pngKept, "", 1.0f, 0},
        {5, true, true, pngKept, "graphics/terrain/swamp.png", 1.0f, 0},
        {6, true, true, pngKept, "graphics/terrain/swamp.png", 2.5f, 0},
        {7, true, true, pngKept, "graphics/terrain/swamp.png", 2.5f, 2},
        {9, true, true, pngKept, "graphics/terrain/swamp.png", 2.5f, 2}, // newer reads like 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Section s;
        s.version = c.version;
        s.seed = 4321;
        // The unknown middle name takes no place in the table, so "Open Water" (terrains[2]) lands
        // at index 1 behind "Reed Marsh".
        s.terrains = {"Reed Marsh", "No Such Terrain", "Open Water"};
        s.textures = {"marsh.png", "sand.jpg"};
        s.cells = 100;
        // The runs cover cells 0-39, 40-59 and 60-99. The 20 cells with texture 7 fall back to
        // index 0, as cell 45 shows.
        s.runs = {{40, 1, 30}, {20, 7, 60}, {40, 0, 255}}; // index 7 is past the list
        // Versions without a seed draw one with randomInt(0, 10000). Seeding with 5 twice lets the
        // test draw that value first and then give the load the same generator state.
        seedRandom(5);
        const uint16_t drawnSeed = static_cast<uint16_t>(randomInt(0, 10000));
        seedRandom(5);
        getGameLog().flush();
        ASSERT_TRUE(load(writeSection(s), 0));
        EXPECT_EQ(floor().getHalfSize(), 5);
        // Versions 1 and 2 hold no seed, so they take the drawn one.
        EXPECT_EQ(floor().getSeed(), c.seedRead ? 4321 : drawnSeed);
        EXPECT_EQ(textureNames(), c.names);
        EXPECT_EQ(floor().getWaterTexture(), c.water);
        EXPECT_EQ(floor().getWaterSpeed(), c.speed);
        // The stored table comes first; the cells' derived terrains join it.
        ASSERT_GE(floor().getTerrainTable().size(), c.terrainCount);
        if (c.terrainCount) {
            EXPECT_EQ(floor().getTerrainTable()[1].terrain, &terrains[2]);
        }
        expectDerivedTerrains();
        EXPECT_EQ(floor().getCell(0).texture, 1);
        EXPECT_EQ(floor().getCell(45).texture, 0);
        EXPECT_EQ(floor().getCell(99).texture, 0);
        const uint8_t levels[3] = {30, 60, 255};
        for (int32_t v : {0, 45, 99})
            EXPECT_EQ(floor().getVertexHeight(v), c.levelsRead ? FloorSceneNode::levelToHeight(levels[v / 40 > 1 ? 2 : v / 40 == 1 ? 1 : 0]) : -10.0f) << v;
        const std::string log = getGameLog().text();
        // The load logs its two stages and then its time, in that order.
        const size_t one = log.find("Floor Load 1 "), two = log.find("Floor Load 2 "), took = log.find("Floor Load took ");
        ASSERT_NE(one, std::string::npos);
        ASSERT_NE(two, std::string::npos);
        ASSERT_NE(took, std::string::npos);
        EXPECT_LT(one, two);
        EXPECT_LT(two, took);
    }
}

TEST_F(FloorSectionTest, RunsPastTheGridAreSkippedAndAnEmptySectionKeepsItsFirstTexture) {
    Section s;
    s.textures = {"sand.jpg"};
    s.cells = 250; // a grid larger than this map's 100 cells
    // The first run covers cells 0-89 at level 10. The second starts at cell 90, so cells 90-99
    // take level 20 and its other 150 cells fall past the grid. Both runs are still read to the
    // end of the section, which load() checks.
    s.runs = {{90, 0, 10}, {160, 0, 20}};
    ASSERT_TRUE(load(writeSection(s), 0));
    EXPECT_EQ(floor().getVertexHeight(89), FloorSceneNode::levelToHeight(10));
    EXPECT_EQ(floor().getVertexHeight(99), FloorSceneNode::levelToHeight(20));

    // No textures and no cells: the cells keep the first texture "stone.jpg".
    Section empty;
    // A default Section has version 7, no textures, no cells and no runs, and it still loads.
    ASSERT_TRUE(load(writeSection(empty), 0));
    EXPECT_EQ(textureNames(), std::vector<std::string>{"stone.jpg"});
    // The legacy form with no textures, half size 0 and no indexes also loads and leaves the same
    // single texture.
    ASSERT_TRUE(load(writeLegacy({}, 0, {}), 0));
    EXPECT_EQ(textureNames(), std::vector<std::string>{"stone.jpg"});
}

// Old grids are placed at offset 5 - oldHalf. A 6 by 6 grid (oldHalf 3) starts at row and column 2
// with untouched cells around it. A 14 by 14 grid (oldHalf 7) starts at -2, so its outer two rows
// and columns are cut.
TEST_F(FloorSectionTest, LegacyGridsLandCentredOrCropped) {
    // The new grid has N = 5 (10 by 10); old grids of 6 by 6 and 14 by 14.
    const std::vector<std::string> names = {"a.png", "b.jpg", "c.jpg"};
    for (const uint16_t oldHalf : {uint16_t(3), uint16_t(7)}) {
        SCOPED_TRACE(oldHalf);
        const int32_t oldSide = 2 * oldHalf;
        std::vector<uint16_t> indexes;
        for (int32_t i = 0; i < oldSide; ++i)
            for (int32_t j = 0; j < oldSide; ++j) indexes.push_back(uint16_t(i == 1 && j == 1 ? 9 : (i + 2 * j) % 3));
        const std::string bytes = writeLegacy(names, oldHalf, indexes);
        // The first two bytes, read little-endian, are the texture count 3. This must differ from
        // the section magic for the reader to take the legacy path.
        const uint16_t first = uint16_t(bytes[0]) | uint16_t(uint8_t(bytes[1]) << 8);
        ASSERT_NE(first, 25421);
        ASSERT_TRUE(load(bytes, 0));
        EXPECT_EQ(textureNames(), names); // ".png" stays
        const int32_t offset = 5 - oldHalf;
        for (int32_t r = 0; r < 10; ++r) {
            for (int32_t c = 0; c < 10; ++c) {
                const int32_t i = r - offset, j = c - offset;
                // Traced for oldHalf 3: new cell (3, 3) is old (1, 1), whose 9 becomes 0, and new
                // cell (0, 0) lies outside the old grid and stays 0. For oldHalf 7, new cell (0,
                // 0) is old (2, 2), with index (2 + 4) % 3 = 0.
                uint16_t expected = 0;
                if (i >= 0 && j >= 0 && i < oldSide && j < oldSide) expected = indexes[size_t(i * oldSide + j)];
                if (expected >= names.size()) expected = 0;
                ASSERT_EQ(floor().getCell(r * 10 + c).texture, expected) << r << " " << c;
                // Legacy grids hold no heights, so every vertex keeps level 142.
                ASSERT_EQ(floor().getHeightLevel(r * 10 + c), 142);
            }
        }
    }
}

// ---- through the map file ----

class FloorMapTest : public FloorSectionTest {
protected:
    // A saved map of half width 1 (N = 5) whose floor section is replaced by `section`
    // (and the file cut after it when `cutAfter`).
    std::string mapWith(const std::string& section, bool cutAfter) {
        // Saves a small map, finds where its floor section starts and splices `section` in there,
        // keeping or dropping the rest of the file.
        world_->mapSize = 1.0f;
        world_->resizeSoundscapeGrid(1);
        floor().resize(1);
        EXPECT_TRUE(saveWorld(world_, "maps/base.map", false, nullptr));
        const std::string base = testsupport::readFile("maps/base.map");
        int32_t blockLength = 0;
        // The int32 at byte 1 is the length of the block before the floor section. The floor
        // starts after that first byte, the four length bytes and the block itself.
        std::memcpy(&blockLength, base.data() + 1, 4);
        const size_t floorAt = 5 + size_t(blockLength);
        const size_t floorLength = saved().size();
        // The floor's own save must match the bytes found there, which confirms the offset before
        // it is used for splicing.
        EXPECT_EQ(base.substr(floorAt, floorLength), saved());
        return base.substr(0, floorAt) + section + (cutAfter ? "" : base.substr(floorAt + floorLength));
    }
};

// Each damaged variant replaces the floor section of a valid map. The load must fail with the
// broken-file message, leave the file's bytes as written and give the world a flat floor.
TEST_F(FloorMapTest, DamagedSectionsFailTheLoadAndChangeNothing) {
    Section good;
    good.terrains = {"Reed Marsh", "Open Water"};
    good.textures = {"sand.jpg", "mud.jpg"};
    good.cells = 100;
    good.runs = {{60, 1, 100}, {40, 0, 120}};
    const std::string whole = writeSection(good);
    // The intact section loads for this map size, so each failure comes from the damage alone.
    ASSERT_TRUE(load(whole, 1));

    struct Case {
        std::string name;
        std::string section;
        bool cutAfter;
    };
    std::vector<Case> cases;
    // Every prefix shorter than the whole section is tried, with nothing after it in the file.
    for (size_t cut = 0; cut < whole.size(); ++cut) cases.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut), true});
    auto withTerrainCount = [&](int32_t count) {
        std::string bytes = whole;
        // Offset 10 is the terrain count: the magic, version and seed take 2 bytes each and the
        // water speed takes 4.
        std::memcpy(bytes.data() + 10, &count, 4);
        return bytes;
    };
    cases.push_back({"terrain count -1", withTerrainCount(-1), false});
    cases.push_back({"terrain count 65536", withTerrainCount(65536), false});
    cases.push_back({"terrain count huge", withTerrainCount(0x7FFFFFFF), false});
    {
        std::string bytes = whole;
        const uint16_t length = 0xFFFF;
        // The first terrain name's length follows the 4-byte count at offset 14, and 0xFFFF runs
        // past the cut file.
        std::memcpy(bytes.data() + 14, &length, 2); // the first terrain name
        cases.push_back({"name past the end", bytes, true});
    }
    {
        Section s = good;
        s.textures.clear();
        // These 100 cells have runs that point at texture indexes, but there is no texture list at
        // all.
        cases.push_back({"cells without textures", writeSection(s), false});
        s = good;
        s.runs = {{60, 1, 100}};
        // The runs cover 60 of the 100 cells, and the file ends right after them.
        cases.push_back({"runs ending early", writeSection(s), true});
        s.cells = 0xFFFFFFFF;
        // The cell count is 0xFFFFFFFF, but the runs cover only 300000 cells, split by evenRuns
        // into runs of at most 65535.
        s.runs = evenRuns(300000, 0, 9);
        cases.push_back({"more cells than runs", writeSection(s), false});
    }
    // Half size 1000 asks for a 2000 by 2000 grid of indexes, but only three follow.
    cases.push_back({"legacy grid larger than the file", writeLegacy({"a.jpg"}, 1000, {1, 2, 3}), false});
    // A 4 by 4 legacy grid (half size 2) holds 16 indexes but no texture names.
    cases.push_back({"legacy cells without textures", writeLegacy({}, 2, std::vector<uint16_t>(16, 0)), false});
    // Only the texture count and the name's length are kept, so the name itself is missing.
    cases.push_back({"legacy name past the end", writeLegacy({"a.jpg"}, 0, {}).substr(0, 4), true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = mapWith(c.section, c.cutAfter);
        testsupport::writeFile("maps/bad.map", bytes);
        // Each load goes into a fresh world, so state from the previous case cannot make it pass.
        World* w = freshWorld();
        getGameLog().flush();
        EXPECT_FALSE(loadWorld(w, "maps/bad.map"));
        EXPECT_NE(getGameLog().text().find("Unfortunately this saved file is broken."), std::string::npos);
        // Loading never writes to the map file.
        EXPECT_EQ(testsupport::readFile("maps/bad.map"), bytes);
        // The floor is flat again for the world's size.
        EXPECT_EQ(w->floor->getHalfSize(), 85);
        EXPECT_EQ(w->floor->getTextures()[w->floor->getCell(0).texture].name, "stone.jpg");
        for (int32_t v = 0; v < w->floor->getVertexCount(); v += 97) ASSERT_EQ(w->floor->getHeightLevel(v), 142);
    }
}

// Texture choice, every height level, the seed, the water texture and the water speed all survive
// a save and load through the map file.
TEST_F(FloorMapTest, ASavedMapKeepsItsFloor) {
    world_->mapSize = 60.0f;
    world_->resizeSoundscapeGrid(60);
    floor().resize(60); // N = 45: 8100 cells
    floor().addTexture("sand.jpg");
    floor().addTexture("never.jpg");
    floor().addTexture("marsh.png");
    floor().addTerrain(&terrains[0]);
    floor().setWaterTexture("graphics/terrain/bog.png");
    floor().setWaterSpeed(0.75f);
    const int32_t count = floor().getVertexCount();
    for (int32_t v = 0; v < count; ++v) {
        // Every 7th cell takes sand, other multiples of 5 take marsh.png, and the rest stay stone;
        // never.jpg is never used. Of 8100 cells, 1158 are sand and 1620 - 232 = 1388 are marsh,
        // which fixes the loaded order stone, marsh, sand.
        floor().setCellTexture(v, uint16_t(v % 7 == 0 ? 1 : v % 5 == 0 ? 3 : 0));
        // 7 and 256 share no factor, so every 256 consecutive vertices use each of the 256 levels
        // once.
        floor().setVertexHeight(v, FloorSceneNode::levelToHeight(uint8_t((v * 7) % 256)));
    }
    const uint16_t seed = floor().getSeed();
    ASSERT_TRUE(saveWorld(world_, "maps/floor.map", false, nullptr));
    std::vector<std::string> texture(static_cast<size_t>(count));
    std::vector<float> height(static_cast<size_t>(count));
    for (int32_t v = 0; v < count; ++v) {
        texture[size_t(v)] = textureOf(v);
        // What the file holds: the very level each height was read from (every one of the
        // 256 is used), read back in double precision.
        height[size_t(v)] = FloorSceneNode::levelToHeight(uint8_t((v * 7) % 256));
    }

    // The load goes into a fresh world, so nothing of the saved floor is left in memory.
    freshWorld();
    ASSERT_TRUE(loadWorld(world_, "maps/floor.map"));
    ASSERT_EQ(floor().getVertexCount(), count);
    EXPECT_EQ(floor().getSeed(), seed);
    EXPECT_EQ(floor().getWaterTexture(), "graphics/terrain/bog.png");
    EXPECT_EQ(floor().getWaterSpeed(), 0.75f);
    EXPECT_EQ(textureNames(), (std::vector<std::string>{"stone.jpg", "marsh.png", "sand.jpg"})); // by use
    ASSERT_GE(floor().getTerrainTable().size(), 1u);
    // The added terrain heads the table after the load.
    EXPECT_EQ(floor().getTerrainTable()[0].terrain, &terrains[0]);
    expectDerivedTerrains();
    for (int32_t v = 0; v < count; ++v) {
        ASSERT_EQ(textureOf(v), texture[size_t(v)]) << v;
        ASSERT_EQ(floor().getVertexHeight(v), height[size_t(v)]) << v;
    }
    // Loaded and saved again with no edit, and again: the floor's bytes stay the first save's
    // (but for the terrain table, which the load derives and the first save did not hold
    // whole), and from the first save of a loaded map on they stay as they are.
    const std::string first = testsupport::mapFloorSection(testsupport::readFile("maps/floor.map"), false);
    // The section of the first save is the reference for every later save.
    ASSERT_FALSE(first.empty());
    std::string loadedSave;
    for (const char* again : {"maps/floor2.map", "maps/floor3.map"}) {
        SCOPED_TRACE(again);
        ASSERT_TRUE(saveWorld(world_, again, false, nullptr));
        const std::string saved = testsupport::readFile(again);
        EXPECT_TRUE(testsupport::mapFloorSection(saved, false) == first);
        // The first re-save records its section with the single-argument call, and the second
        // re-save must match it.
        if (loadedSave.empty()) loadedSave = testsupport::mapFloorSection(saved);
        else EXPECT_TRUE(testsupport::mapFloorSection(saved) == loadedSave);
        // Each re-saved file is loaded again, so the second pass saves a map that was itself
        // loaded from a re-save.
        freshWorld();
        ASSERT_TRUE(loadWorld(world_, again));
    }
}

} // namespace
