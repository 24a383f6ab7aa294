// The editor's floor brushes through the World's forwards: the brush square, single-vertex
// bounds and height limits as a table of strokes with exact heights; what a stroke keeps in
// step (walkability, cell terrains, the chunks and decorations of the touched area only,
// never lights or physics edges); painting; the two 4-connected fills against a plain
// flood fill; smoothing in place; and the overlay on the view's draw layer.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/GuiDrawCommand.h"
#include "terrain/FloorFixture.h"
#include "world/FreeLine.h"

namespace {

using floortest::FloorFixture;

class FloorBrushes : public FloorFixture {
protected:
    void SetUp() override {
        FloorFixture::SetUp();
        terrainSets.reserve(40); // the floor's texture entries point into it
    }
    int32_t tableIndex(const Terrain* terrain) {
        const auto& table = floor().getTerrainTable();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].terrain == terrain) return static_cast<int32_t>(i);
        return -1;
    }
    // A floor of half size N = truncate(size / 1.5 + 5) with every vertex at height 0.
    void makeFloor(int32_t size) {
        floor().resize(size);
        flat(0.0f);
    }
    void flat(float height) {
        for (int32_t v = 0; v < floor().getVertexCount(); ++v) floor().setVertexHeight(v, height);
    }
    int32_t side() { return floor().getGridSize(); }
    int32_t vertex(int32_t r, int32_t c) { return r * side() + c; }
    float height(int32_t r, int32_t c) { return floor().getVertexHeight(vertex(r, c)); }
    void setHeight(int32_t r, int32_t c, float h) { floor().setVertexHeight(vertex(r, c), h); }
    // A world point whose vertex is (r, c).
    float px(int32_t r) { return static_cast<float>(r - floor().getHalfSize()) * 1.5f + 0.1f; }
    std::vector<float> heights() {
        std::vector<float> out;
        for (int32_t v = 0; v < floor().getVertexCount(); ++v) out.push_back(floor().getVertexHeight(v));
        return out;
    }
    std::vector<uint16_t> textures() {
        std::vector<uint16_t> out;
        for (int32_t v = 0; v < floor().getVertexCount(); ++v) out.push_back(floor().getCell(v).texture);
        return out;
    }
    // Builds the decorations of every chunk that is drawn.
    void buildAllDecorations() {
        const int32_t limit = floor().getChunkLimit();
        for (int32_t i = 0; i < limit; ++i)
            for (int32_t j = 0; j < limit; ++j) floor().buildChunkDecorations(floor().chunkAt(floor().chunkIndex(i, j)), i, j);
    }
    // An ASCII picture of a W x W floor, row r on line r: each letter one cell texture or
    // height.
    template <typename Apply>
    void fromPicture(const std::vector<std::string>& lines, Apply&& apply) {
        ASSERT_EQ(static_cast<int32_t>(lines.size()), side());
        for (int32_t r = 0; r < side(); ++r)
            for (int32_t c = 0; c < side(); ++c) apply(r, c, lines[size_t(r)][size_t(c)]);
    }
    // The 4-connected region of the letter at (r, c), by a plain breadth-first search.
    static std::set<std::pair<int32_t, int32_t>> region(const std::vector<std::string>& lines, int32_t r, int32_t c) {
        const char letter = lines[size_t(r)][size_t(c)];
        const int32_t n = static_cast<int32_t>(lines.size());
        std::set<std::pair<int32_t, int32_t>> seen{{r, c}};
        std::vector<std::pair<int32_t, int32_t>> open{{r, c}};
        while (!open.empty()) {
            const auto [a, b] = open.back();
            open.pop_back();
            for (const auto& [da, db] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int32_t x = a + da, y = b + db;
                if (x < 0 || y < 0 || x >= n || y >= n || lines[size_t(x)][size_t(y)] != letter) continue;
                if (seen.insert({x, y}).second) open.emplace_back(x, y);
            }
        }
        return seen;
    }
};

// A tricky 10 x 10 picture: concave runs above and below, diagonal-only contacts, borders.
const std::vector<std::string> kPicture = {
    "aaaaabaaaa", //
    "abbbabaaba", //
    "abaaabaaba", //
    "abababbbba", //
    "abababaaaa", //
    "aaabaabbbb", //
    "bbbbbaabaa", //
    "aaaabaabab", //
    "abbaaabbab", //
    "aaaabaaaba", //
};

TEST_F(FloorBrushes, BrushSquareReachesFurtherToTheNegativeSideForLargeRadii) {
    makeFloor(20);
    const struct {
        int32_t radius;
        int32_t first, last; // offsets in steps on both axes
    } cases[] = {{-1, 1, 0}, {0, 0, 0}, {1, -1, 1}, {2, -2, 2}, {3, -3, 2}, {4, -4, 3}, {6, -6, 4}};
    for (const auto& k : cases) {
        std::vector<std::pair<int32_t, int32_t>> seen, expected;
        floor().forEachBrushPoint(3.0f, -4.5f, k.radius, [&](float u, float v) {
            seen.emplace_back(static_cast<int32_t>(std::lround((u - 3.0f) / 1.5f)),
                              static_cast<int32_t>(std::lround((v + 4.5f) / 1.5f)));
        });
        for (int32_t a = k.first; a <= k.last; ++a)
            for (int32_t b = k.first; b <= k.last; ++b) expected.emplace_back(a, b);
        EXPECT_EQ(seen, expected) << "radius " << k.radius;
    }
    // Far or broken points give no square at all (no endless walk of a float that stops growing).
    int32_t count = 0;
    for (const float far : {1.0e9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        floor().forEachBrushPoint(far, 0.0f, 3, [&](float, float) { ++count; });
    EXPECT_EQ(count, 0);
}

TEST_F(FloorBrushes, StrokesChangeExactlyTheirVerticesWithinTheLimits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void()> stroke;
        std::map<std::pair<int32_t, int32_t>, float> changed; // every other vertex stays 0
    };
    std::map<std::pair<int32_t, int32_t>, float> square1, square2, square4, set3;
    for (int32_t r = 9; r <= 11; ++r)
        for (int32_t c = 9; c <= 11; ++c) square1[{r, c}] = 1.0f, set3[{r, c}] = 8.0f;
    for (int32_t r = 8; r <= 12; ++r)
        for (int32_t c = 8; c <= 12; ++c) square2[{r, c}] = -0.5f;
    for (int32_t r = 6; r <= 13; ++r)
        for (int32_t c = 6; c <= 13; ++c) square4[{r, c}] = 2.0f;
    World& world = *world_;
    const Case cases[] = {
        {"single vertex", [&] { world.raiseFloor(px(10), px(10), 0, -2.5f); }, {{{10, 10}, -2.5f}}},
        {"radius 1", [&] { world.raiseFloor(px(10), px(10), 1, 1.0f); }, square1},
        {"radius 2", [&] { world.raiseFloor(px(10), px(10), 2, -0.5f); }, square2},
        {"radius 4 reaches -4 .. +3", [&] { world.raiseFloor(px(10), px(10), 4, 2.0f); }, square4},
        {"set clamps to the low ground limit", [&] { world.setFloorHeight(px(10), px(10), 1, 100.0f); }, set3},
        {"set clamps to the high ground limit", [&] { world.setFloorHeight(px(3), px(4), 0, -50.0f); },
         {{{3, 4}, -10.0f}}},
        {"raise past the top stays at -10",
         [&] { world.setFloorHeight(px(3), px(4), 0, -10.0f); world.raiseFloor(px(3), px(4), 0, -1.0f); },
         {{{3, 4}, -10.0f}}},
        {"7.9 lowered by 0.5 gives 8",
         [&] { world.setFloorHeight(px(3), px(4), 0, 7.9f); world.raiseFloor(px(3), px(4), 0, 0.5f); },
         {{{3, 4}, 8.0f}}},
        {"the first corner: only the points on the grid",
         [&] { world.raiseFloor(px(0), px(0), 1, 1.0f); },
         {{{0, 0}, 1.0f}, {{0, 1}, 1.0f}, {{1, 0}, 1.0f}, {{1, 1}, 1.0f}}},
        {"the last corner", [&] { world.raiseFloor(px(35), px(35), 1, 1.0f); },
         {{{34, 34}, 1.0f}, {{34, 35}, 1.0f}, {{35, 34}, 1.0f}, {{35, 35}, 1.0f}}},
        {"x at N * 1.5 is outside", [&] { world.raiseFloor(27.0f, 0.0f, 0, 1.0f); }, {}},
        {"x at -N * 1.5 is outside", [&] { world.setFloorHeight(-27.0f, 0.0f, 0, 1.0f); }, {}},
        {"y outside", [&] { world.raiseFloor(0.0f, 30.0f, 0, 1.0f); }, {}},
        {"a far point", [&] { world.raiseFloor(1.0e30f, 0.0f, 2, 1.0f); }, {}},
        {"a point that is not a number", [&] { world.raiseFloor(nan, 0.0f, 0, 1.0f); }, {}},
        {"an amount that is not a number", [&] { world.raiseFloor(px(10), px(10), 1, nan); }, {}},
        {"an infinite height", [&] { world.setFloorHeight(px(10), px(10), 0, -INFINITY); }, {}},
    };
    makeFloor(20); // N = 18, 36 x 36 vertices
    for (const Case& k : cases) {
        flat(0.0f);
        k.stroke();
        for (int32_t r = 0; r < side(); ++r)
            for (int32_t c = 0; c < side(); ++c) {
                const auto found = k.changed.find({r, c});
                EXPECT_EQ(height(r, c), found == k.changed.end() ? 0.0f : found->second)
                    << k.name << " at " << r << ", " << c;
            }
    }
}

TEST_F(FloorBrushes, AStrokeKeepsItsAreaInStepButNotLightsOrEdges) {
    makeFloor(20);
    // A set whose steep cells show a terrain of their own.
    TerrainSet& set = terrainSets.emplace_back();
    set.name = "Peat Bank";
    set.ground = {&terrains[1]};
    set.slope = {&terrains[0]};
    const uint16_t bank = static_cast<uint16_t>(floor().addTexture("Peat Bank"));
    for (int32_t v = 0; v < floor().getVertexCount(); ++v) floor().setCellTexture(v, bank);
    // Deep water along the far rows gives physics edges.
    for (int32_t r = 28; r < 36; ++r)
        for (int32_t c = 0; c < 36; ++c) setHeight(r, c, 7.6f);
    floor().updateAllAvailability();
    floor().rebuildChunks(0, 0, 36, 36);
    floor().calculateLights(0, 0, 36, 36);
    world_->freeLine->reset(world_);
    floor().createPhysicsGrid();
    buildAllDecorations();
    auto fixtures = [&] {
        int32_t n = 0;
        for (b2Fixture* f = world_->floorEdgeBody->GetFixtureList(); f; f = f->GetNext()) ++n;
        return n;
    };
    const int32_t segments = world_->freeLine->getSegmentCount(), edgeFixtures = fixtures();
    ASSERT_GT(segments, 0);
    std::vector<uint32_t> lights;
    for (int32_t v = 0; v < floor().getVertexCount(); ++v) lights.push_back(floor().getLitColour(v));
    std::vector<platform::VertexBufferHandle> buffers;
    for (const FloorChunk& chunk : floor().getChunks()) buffers.push_back(chunk.vertexBuffer);
    const int32_t peat = tableIndex(&terrains[1]);
    EXPECT_EQ(floor().getCell(vertex(10, 10)).terrain, peat);

    world_->raiseFloor(px(10), px(10), 0, 4.0f); // a pit 4 deep: its step is too steep to walk

    for (const auto& [r, c, blocked] : {std::tuple{10, 10, true}, {9, 10, true}, {11, 10, true}, {10, 9, true},
                                        {10, 11, true}, {9, 9, false}, {12, 10, false}})
        EXPECT_EQ(floor().getUnavailable(vertex(r, c)) != 0, blocked) << r << ", " << c;
    const int32_t marsh = tableIndex(&terrains[0]);
    ASSERT_GE(marsh, 0);
    EXPECT_EQ(floor().getCell(vertex(10, 10)).terrain, marsh);
    EXPECT_EQ(floor().getCell(vertex(9, 10)).terrain, marsh);
    EXPECT_EQ(floor().getCell(vertex(11, 11)).terrain, peat);
    // Chunks 0..2 on both axes are rebuilt (new vertex buffers, the pit in their geometry)
    // and lose their decorations; the others keep both.
    const int32_t limit = floor().getChunkLimit();
    for (int32_t i = 0; i < limit; ++i)
        for (int32_t j = 0; j < limit; ++j) {
            const FloorChunk& chunk = floor().getChunks()[size_t(floor().chunkIndex(i, j))];
            const bool near = i <= 2 && j <= 2;
            EXPECT_EQ(chunk.vertexBuffer != buffers[size_t(chunk.number)], near) << i << ", " << j;
            EXPECT_EQ(chunk.built, !near) << i << ", " << j;
        }
    EXPECT_EQ(floor().getChunks()[size_t(floor().chunkIndex(1, 1))].vertices[4 * 7 + 4].z, 4.0f);
    std::set<int32_t> built;
    for (const int32_t number : floor().getBuiltChunks()) {
        EXPECT_TRUE(floor().chunkAt(number).built);
        EXPECT_TRUE(built.insert(number).second) << "chunk " << number << " listed twice";
    }
    EXPECT_EQ(built.size(), size_t(limit * limit - 9));
    // Lights and edges stay as they were.
    for (int32_t v = 0; v < floor().getVertexCount(); ++v) ASSERT_EQ(floor().getLitColour(v), lights[size_t(v)]) << v;
    EXPECT_EQ(world_->freeLine->getSegmentCount(), segments);
    EXPECT_EQ(fixtures(), edgeFixtures);
}

TEST_F(FloorBrushes, PaintingStoresTheTextureOnlyWhereItDiffers) {
    makeFloor(20);
    floor().updateAllAvailability();
    floor().rebuildChunks(0, 0, 36, 36);
    buildAllDecorations();
    const std::vector<uint16_t> before = textures();
    const FloorChunk& chunk = floor().getChunks()[size_t(floor().chunkIndex(1, 1))];
    const platform::VertexBufferHandle buffer = chunk.vertexBuffer;

    // The cell's own texture: nothing is stored, dropped or rebuilt.
    world_->paintFloorTexture("stone.jpg", px(10), px(10), 1, false);
    EXPECT_EQ(textures(), before);
    EXPECT_TRUE(chunk.built);
    EXPECT_EQ(chunk.vertexBuffer, buffer);

    world_->paintFloorTexture("sand.jpg", px(10), px(10), 1, false);
    const int32_t sand = floor().addTexture("sand.jpg");
    for (int32_t r = 0; r < 36; ++r)
        for (int32_t c = 0; c < 36; ++c)
            EXPECT_EQ(floor().getCellTexture(r, c), (r >= 9 && r <= 11 && c >= 9 && c <= 11) ? sand : 0) << r << ", " << c;
    EXPECT_EQ(floor().getTerrainTable()[floor().getCell(vertex(10, 10)).terrain].terrain, &terrains[0]);
    EXPECT_FALSE(chunk.built);
    EXPECT_NE(chunk.vertexBuffer, buffer);
    // Outside the grid nothing is painted.
    world_->paintFloorTexture("Tallowfen Marsh", 27.0f, 0.0f, 0, false);
    world_->paintFloorTexture("Tallowfen Marsh", 27.0f, 0.0f, 0, true);
    EXPECT_EQ(floor().getCellTexture(35, 18), 0);
}

TEST_F(FloorBrushes, TextureFillPaintsThe4ConnectedCellsOfTheClickedTexture) {
    makeFloor(0); // N = 5, 10 x 10
    const int32_t a = 0, b = floor().addTexture("sand.jpg");
    const std::string fillName = "Tallowfen Marsh";
    struct Case {
        const char* name;
        std::vector<std::string> picture;
        int32_t r, c;
    };
    const Case cases[] = {
        {"one texture everywhere", std::vector<std::string>(10, "aaaaaaaaaa"), 4, 7},
        {"the open region", kPicture, 0, 0},
        {"a pocket inside a ring", kPicture, 2, 2},
        {"a region reaching both borders", kPicture, 7, 9},
        {"the other texture", kPicture, 6, 0},
        {"a column between rings", kPicture, 4, 4},
    };
    for (const Case& k : cases) {
        fromPicture(k.picture, [&](int32_t r, int32_t c, char letter) {
            floor().setCellTexture(vertex(r, c), static_cast<uint16_t>(letter == 'a' ? a : b));
        });
        buildAllDecorations();
        world_->paintFloorTexture(fillName, px(k.r), px(k.c), 2, true);
        const int32_t filled = floor().addTexture(fillName);
        const auto inside = region(k.picture, k.r, k.c);
        for (int32_t r = 0; r < 10; ++r)
            for (int32_t c = 0; c < 10; ++c) {
                const int32_t expected = inside.count({r, c}) ? filled : (k.picture[size_t(r)][size_t(c)] == 'a' ? a : b);
                ASSERT_EQ(floor().getCellTexture(r, c), expected) << k.name << " at " << r << ", " << c;
            }
        for (const FloorChunk& chunk : floor().getChunks()) EXPECT_FALSE(chunk.built) << k.name;
        EXPECT_TRUE(floor().getBuiltChunks().empty());
    }
    // Filling with the clicked cell's own texture does nothing at all.
    buildAllDecorations();
    const std::vector<uint16_t> before = textures();
    world_->paintFloorTexture(fillName, px(4), px(4), 0, true); // filled just now
    EXPECT_EQ(textures(), before);
    EXPECT_TRUE(floor().getChunks()[0].built);
}

TEST_F(FloorBrushes, HeightFillMovesThe4ConnectedVerticesOfExactlyThatHeight) {
    makeFloor(0);
    const auto shape = [&] {
        fromPicture(kPicture, [&](int32_t r, int32_t c, char letter) { setHeight(r, c, letter == 'a' ? 1.0f : 3.0f); });
    };
    // Moves by the amount towards higher ground.
    shape();
    world_->fillFloorHeight(px(2), px(2), 1.5f);
    const auto area = region(kPicture, 2, 2);
    for (int32_t r = 0; r < 10; ++r)
        for (int32_t c = 0; c < 10; ++c)
            ASSERT_EQ(height(r, c), area.count({r, c}) ? -0.5f : (kPicture[size_t(r)][size_t(c)] == 'a' ? 1.0f : 3.0f))
                << r << ", " << c;
    shape();
    world_->fillFloorHeight(px(6), px(0), -9.0f); // 3 + 9 is past the lowest ground
    const auto band = region(kPicture, 6, 0);
    for (const auto& [r, c] : band) EXPECT_EQ(height(r, c), 8.0f);
    EXPECT_EQ(height(0, 0), 1.0f);

    // Nothing moves: no amount, at a limit towards it, a step below the height's precision,
    // amounts that are not numbers, a point outside the grid.
    struct Case {
        const char* name;
        float level, amount, x;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case still[] = {
        {"amount 0", 1.0f, 0.0f, px(2)},      {"the top raised", -10.0f, 1.0f, px(2)},
        {"the bottom lowered", 8.0f, -1.0f, px(2)}, {"a tiny step", 1.0f, 1.0e-9f, px(2)},
        {"not a number", 1.0f, nan, px(2)},     {"outside", 1.0f, 1.0f, 7.5f},
    };
    for (const Case& k : still) {
        shape();
        for (const auto& [r, c] : area) setHeight(r, c, k.level);
        buildAllDecorations();
        const std::vector<float> before = heights();
        world_->fillFloorHeight(k.x, px(2), k.amount);
        EXPECT_EQ(heights(), before) << k.name;
        EXPECT_TRUE(floor().getChunks()[0].built) << k.name;
    }
}

TEST_F(FloorBrushes, HeightFillRemakesTheTerrainsBeforeTheChunks) {
    makeFloor(20);
    const uint16_t marsh = static_cast<uint16_t>(floor().addTexture("Tallowfen Marsh"));
    terrainSets.back().sea = {&terrains[2]}; // open water under the sea
    for (int32_t v = 0; v < floor().getVertexCount(); ++v) floor().setCellTexture(v, marsh);
    floor().updateAllAvailability();
    floor().rebuildChunks(0, 0, 36, 36);
    world_->fillFloorHeight(px(10), px(10), -7.9f); // the whole flat floor sinks to 7.9
    const int32_t water = floor().getCell(vertex(10, 10)).terrain;
    ASSERT_EQ(water, tableIndex(&terrains[2]));
    const FloorChunkLayers& layers = floor().getChunkLayers(floor().chunkIndex(2, 2));
    ASSERT_GT(layers.layers.size(), size_t(water));
    EXPECT_EQ(layers.layers[size_t(water)].triangleCount, 72); // the chunk shows the water terrain
}

TEST_F(FloorBrushes, SmoothingWorksInPlaceOverItsRange) {
    makeFloor(0); // 10 x 10
    struct Case {
        const char* name;
        std::function<void()> shape;
        int32_t radius, r, c;
        float strength;
        std::map<std::pair<int32_t, int32_t>, float> expected; // the rest as shaped
    };
    const auto bump = [&] { setHeight(5, 5, 8.0f); };
    const Case cases[] = {
        // Rows and columns 4 and 5 only (the end is exclusive); each sees the ones before.
        {"in place, strength 1", bump, 1, 5, 5, 1.0f,
         {{{4, 4}, 1.0f}, {{4, 5}, 1.125f}, {{5, 4}, 1.265625f}, {{5, 5}, 0.423828125f}}},
        {"strength 0 changes nothing", bump, 1, 5, 5, 0.0f, {{{5, 5}, 8.0f}}},
        {"half strength", bump, 1, 6, 6, 0.5f,
         {{{5, 5}, 4.0f}, {{5, 6}, 0.25f}, {{6, 5}, 0.265625f}, {{6, 6}, 0.2822265625f}}},
        // The corner counts only neighbours with row and column from 1.
        {"the corner", [&] { setHeight(1, 1, 6.0f); setHeight(0, 1, 2.0f); setHeight(1, 0, 4.0f); }, 1, 0, 0, 1.0f,
         {{{0, 0}, 6.0f}, {{1, 1}, 6.0f}, {{0, 1}, 2.0f}, {{1, 0}, 4.0f}}},
        {"an overshooting strength stays within the limits",
         [&] { for (int32_t r = 3; r <= 5; ++r) for (int32_t c = 3; c <= 5; ++c) setHeight(r, c, 8.0f); setHeight(4, 4, 0.0f); },
         1, 5, 5, 3.0f, {{{4, 4}, 8.0f}, {{4, 5}, -1.0f}, {{5, 4}, -4.375f}, {{5, 5}, -10.0f}}},
        {"a point past the grid reaches nothing", bump, 1, 12, 12, 1.0f, {{{5, 5}, 8.0f}}},
    };
    for (const Case& k : cases) {
        flat(0.0f);
        k.shape();
        std::vector<float> expected = heights();
        for (const auto& [at, value] : k.expected) expected[size_t(vertex(at.first, at.second))] = value;
        world_->smoothFloor(k.radius, px(k.r), px(k.c), k.strength);
        const std::vector<float> after = heights();
        for (size_t v = 0; v < after.size(); ++v)
            EXPECT_EQ(after[v], expected[v]) << k.name << " at " << v / 10 << ", " << v % 10;
    }
    // A negative radius smooths the whole grid: a level floor stays level, a bump spreads.
    flat(2.0f);
    world_->smoothFloor(-1, 1.0e9f, 0.0f, 1.0f);
    for (const float h : heights()) EXPECT_EQ(h, 2.0f);
    flat(0.0f);
    bump();
    world_->smoothFloor(-1, 0.0f, 0.0f, 1.0f);
    EXPECT_GT(height(9, 9), 0.0f); // the smoothing carried the bump to the far corner
    EXPECT_LT(height(5, 5), 8.0f);
}

class FloorOverlay : public FloorBrushes {
protected:
    void SetUp() override {
        FloorBrushes::SetUp();
        // Far enough that every label of the overlay lies in the window.
        view_->setCamera({0.0f, 0.0f, -120.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        makeFloor(20);
        floor().updateAllAvailability();
        view_->clearDrawLayersForTests();
    }
    std::vector<GuiDrawCommand> queued() { return view_->queuedCommandsForTests(view_->drawLayer); }
    // The screen point of a world point at height 0.
    std::pair<float, float> screen(float x, float y) {
        return {view_->worldToScreenX({x, y, 0.0f}), view_->worldToScreenY({x, y, 0.0f})};
    }
    float wx(int32_t r) { return static_cast<float>(r - 18) * 1.5f; }
    static std::pair<float, float> centre(const GuiDrawCommand& c) {
        return {(c.points[0].x + c.points[1].x) / 2, (c.points[0].y + c.points[1].y) / 2};
    }
};

TEST_F(FloorOverlay, HeightViewShadesVerticesAndMarksUnwalkableOnesRed) {
    setHeight(10, 10, -10.0f);
    setHeight(10, 11, 8.0f);
    floor().unavailableSquaresMap[size_t(vertex(11, 10))] = 1;
    world_->drawFloorLayerCounts(px(10), px(10), true, 0, false);
    const std::vector<GuiDrawCommand> list = queued();
    // Vertices 0..19 on both axes, row and column 0 left out: a rectangle and a label of two
    // texts each, then the one brush rectangle.
    ASSERT_EQ(list.size(), size_t(19 * 19 * 3 + 1));
    const auto find = [&](int32_t r, int32_t c) -> size_t {
        const auto [sx, sy] = screen(wx(r), wx(c));
        for (size_t i = 0; i + 1 < list.size(); i += 3) {
            const auto [cx, cy] = centre(list[i]);
            if (std::fabs(cx - sx) < 1e-4f && std::fabs(cy - sy) < 1e-4f) return i;
        }
        return list.size();
    };
    const struct {
        int32_t r, c;
        uint32_t fill;
        const char* label;
    } cases[] = {
        {10, 10, 0xC8FFFFFFu, "255"},         // the highest ground, centred on its vertex
        {10, 11, 0xC8000000u, "0"},           // the lowest
        {11, 10, 0xC8710000u, "113"},         // height 0 is 10/18 down: grey 113, red here
        {12, 12, 0xC8717171u, "113"},
        {1, 1, 0xC8717171u, "113"},
        {19, 19, 0xC8717171u, "113"},
    };
    for (const auto& k : cases) {
        const size_t i = find(k.r, k.c);
        ASSERT_LT(i, list.size()) << k.r << ", " << k.c;
        EXPECT_EQ(list[i].kind, GuiDrawKind::Rect);
        EXPECT_EQ(list[i].color, k.fill) << k.r << ", " << k.c;
        EXPECT_EQ(list[i].outlineColor, 0u);
        EXPECT_EQ(list[i + 1].text, k.label);
        EXPECT_EQ(list[i + 1].outlineColor, 0xFF000000u); // the shadow first
        EXPECT_EQ(list[i + 2].text, k.label);
        EXPECT_EQ(list[i + 2].outlineColor, 0xFFFFFFFFu);
    }
    EXPECT_EQ(find(0, 10), list.size());
    EXPECT_EQ(find(20, 10), list.size());
}

// A label is a white text over its black shadow (queued as a shadow, so the layout check
// takes it for none); a label that would leave the window, or lie under a panel queued in a
// higher layer, is left out (its cell's rectangle stays).
TEST_F(FloorOverlay, LabelsPastTheWindowOrUnderAPanelAreLeftOutAndShadowsAreMarked) {
    view_->setCamera({0.0f, 0.0f, -40.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    view_->drawLayer = 1;
    view_->drawRect(0.6f, 0.0f, 1.0f, 1.0f, 0, 0xC8808080u);  // a panel at the right
    view_->drawLayer = 0;
    world_->drawFloorLayerCounts(px(10), px(10), true, 0, false);
    int rects = 0, whites = 0, shadows = 0;
    for (const GuiDrawCommand& c : queued()) {
        if (c.kind == GuiDrawKind::Rect) ++rects;
        if (c.kind != GuiDrawKind::Text) continue;
        const float halfWidth = view_->getTextWidth(c.text, c.font) / 2, halfHeight = view_->getFontHeight(c.font) / 2;
        EXPECT_GE(c.points[0].x - halfWidth, 0.0f) << c.text;
        EXPECT_LE(c.points[0].x + halfWidth, 0.6f + 0.01f) << c.text << " under the panel";
        EXPECT_GE(c.points[0].y - halfHeight, 0.0f) << c.text;
        EXPECT_LE(c.points[0].y + halfHeight, 1.0f + 0.01f) << c.text;
        if (c.outlineColor == 0xFF000000u) {
            EXPECT_EQ(c.role, GuiDrawRole::Shadow);
            ++shadows;
        } else {
            EXPECT_EQ(c.role, GuiDrawRole::Page);
            ++whites;
        }
    }
    EXPECT_EQ(rects, 19 * 19 + 1) << "every cell keeps its rectangle, and the brush its one";
    EXPECT_GT(whites, 0);
    EXPECT_LT(whites, 19 * 19);
    EXPECT_EQ(shadows, whites);
}

TEST_F(FloorOverlay, TextureViewShowsTheTerrainsAroundTheChunkAndTheBrushSquare) {
    const uint16_t marsh = static_cast<uint16_t>(floor().addTexture("Tallowfen Marsh"));
    for (int32_t v = 0; v < floor().getVertexCount(); ++v) floor().setCellTexture(v, marsh);
    floor().updateAllAvailability();
    const int32_t terrain = floor().getCell(vertex(8, 8)).terrain;
    ASSERT_NE(floor().getTerrainTable()[size_t(terrain)].groundTexture, nullptr);

    world_->drawFloorLayerCounts(px(10), px(11), false, 1, true);
    std::vector<GuiDrawCommand> images, brush;
    int32_t labels = 0;
    for (const GuiDrawCommand& c : queued()) {
        if (c.kind == GuiDrawKind::Image) images.push_back(c);
        if (c.kind == GuiDrawKind::Rect) brush.push_back(c);
        if (c.kind == GuiDrawKind::Text) {
            EXPECT_EQ(c.text, std::to_string(terrain));
            ++labels;
        }
    }
    // The chunk of vertex (10, 11) spans rows and columns 6 .. 11; two cells more each side.
    ASSERT_EQ(images.size(), size_t(10 * 10));
    EXPECT_EQ(labels, 2 * 100);
    for (const GuiDrawCommand& c : images) {
        EXPECT_EQ(c.texture, floor().getTerrainTable()[size_t(terrain)].groundTexture);
        EXPECT_FLOAT_EQ(c.alpha, 0.85f);
    }
    // The brush: one rectangle over the cell of each of the 3 x 3 vertices.
    ASSERT_EQ(brush.size(), size_t(9));
    std::set<std::pair<int32_t, int32_t>> cells;
    for (const GuiDrawCommand& c : brush) {
        EXPECT_EQ(c.color, 0x20FFFFFFu);
        EXPECT_EQ(c.outlineColor, 0xFF000000u);
        for (int32_t r = 9; r <= 11; ++r)
            for (int32_t k = 10; k <= 12; ++k) {
                const auto [sx, sy] = screen(wx(r) + 0.75f, wx(k) + 0.75f);
                const auto [cx, cy] = centre(c);
                if (std::fabs(cx - sx) < 1e-4f && std::fabs(cy - sy) < 1e-4f) cells.insert({r, k});
            }
    }
    EXPECT_EQ(cells.size(), size_t(9));

    // At the grid's first corner only the vertices past row and column 0 get a rectangle.
    view_->clearDrawLayersForTests();
    world_->drawFloorLayerCounts(px(1), px(1), false, 1, false);
    EXPECT_EQ(queued().size(), size_t(4));
}

} // namespace
