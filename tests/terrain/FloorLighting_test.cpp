// The floor's light: static lights of light actors (fall-off, slope, shadows from the ray
// start 0.6 towards the light, saturation, alpha, lighting off), the reach of a light,
// roofs by the even-odd rule, the queries, and the per-frame lighting of drawn chunks on
// the recording device (rolling window, refresh, one chunk's shadows per frame, easing,
// dynamic lights, border vertices).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

#include "platform/DirectXErrors.h"
#include "platform/RecordingRenderDevice.h"
#include "terrain/FloorFixture.h"

namespace {

using floortest::FloorFixture;

class FloorLighting : public FloorFixture {
protected:
    void SetUp() override {
        FloorFixture::SetUp();
        floor().resize(20); // N = 18, W = 36
        n = floor().getHalfSize();
        w = floor().getGridSize();
        world_->freeLine->reset(world_);
    }
    int32_t vertex(int32_t r, int32_t c) const { return r * w + c; }
    // The vertex at a world point on the grid.
    int32_t vertexAt(float x, float y) const {
        return vertex(static_cast<int32_t>(std::lround(x / 1.5f)) + n, static_cast<int32_t>(std::lround(y / 1.5f)) + n);
    }
    Actor* light(int32_t id, float x, float y, double radius, int32_t r, int32_t g, int32_t b, bool shadows) {
        Actor* a = placed(id, ActorLight, x, y);
        a->lightArea = radius;
        a->lightRed = r;
        a->lightGreen = g;
        a->lightBlue = b;
        a->lightNoShadows = shadows ? 1 : 0; // the actor hands this byte on as the shadow flag
        return a;
    }
    uint32_t lit(float x, float y) { return floor().getLitColour(vertexAt(x, y)); }
    // A wall that blocks sight and light.
    void tallWall(float x1, float y1, float x2, float y2) { world_->freeLine->FreeLineAddLine(x1, y1, x2, y2, -1, 0, 1); }
    int32_t n = 0, w = 0;
};

TEST_F(FloorLighting, StaticLightsFallOffSlopeShadowAndSaturate) {
    struct Case {
        const char* name;
        std::function<void()> scene;
        float x, y;
        uint32_t expected;
    };
    const auto flat = [&] {
        for (int32_t v = 0; v < w * w; ++v) floor().setVertexHeight(v, 0.0f);
    };
    const Case cases[] = {
        {"no light: opaque black", [] {}, 3.0f, 0.0f, 0xFF000000u},
        {"half the colour halfway", [&] { light(1, 0, 0, 12, 200, 100, 0, false); }, 6.0f, 0.0f, 0xCD643200u},
        {"the light's own vertex", [&] { light(1, 0, 0, 12, 200, 100, 0, false); }, 0.0f, 0.0f, 0x9BC86400u},
        {"beyond the radius", [&] { light(1, 0, 0, 12, 200, 100, 0, false); }, 13.5f, 0.0f, 0xFF000000u},
        {"radius 0 has no fall-off", [&] { light(1, 0, 0, 0, 90, 90, 90, false); }, -21.0f, 18.0f, 0xA55A5A5Au},
        {"a black light adds nothing", [&] { light(1, 0, 0, 0, 0, 0, 0, false), light(2, 0, 0, 12, 200, 100, 0, false); },
         6.0f, 0.0f, 0xCD643200u},
        {"two lights saturate", [&] { light(1, 0, 0, 0, 200, 0, 0, false), light(2, 3, 3, 0, 200, 0, 0, false); },
         1.5f, 1.5f, 0xAAFF0000u},
        {"white has no alpha", [&] { light(1, 0, 0, 0, 255, 255, 255, false); }, 1.5f, 1.5f, 0x00FFFFFFu},
        {"a wall between", [&] { tallWall(2.0f, -5, 2.0f, 5), light(1, 0, 0, 0, 90, 90, 90, true); }, 3.0f, 0.0f,
         0xFF000000u},
        {"just in front of the wall", [&] { tallWall(2.0f, -5, 2.0f, 5), light(1, 0, 0, 0, 90, 90, 90, true); }, 1.5f,
         0.0f, 0xA55A5A5Au},
        // The ray starts 0.6 towards the light, past a wall 0.2 behind the vertex.
        {"a wall within 0.6", [&] { tallWall(2.8f, -5, 2.8f, 5), light(1, 0, 0, 0, 90, 90, 90, true); }, 3.0f, 0.0f,
         0xA55A5A5Au},
        {"a light without shadows", [&] { tallWall(2.0f, -5, 2.0f, 5), light(1, 0, 0, 0, 90, 90, 90, false); }, 3.0f,
         0.0f, 0xA55A5A5Au},
        {"a low wall casts no shadow",
         [&] { world_->freeLine->FreeLineAddLine(2.0f, -5, 2.0f, 5, -1, 1, 0), light(1, 0, 0, 0, 90, 90, 90, true); },
         3.0f, 0.0f, 0xA55A5A5Au},
    };
    for (const Case& c : cases) {
        freshWorld();
        floor().resize(20);
        world_->freeLine->reset(world_);
        flat();
        c.scene();
        world_->recalculateLights();
        EXPECT_EQ(lit(c.x, c.y), c.expected) << c.name << std::hex << " got " << lit(c.x, c.y);
    }

    // The slope: ground falling away from the light (levels growing along x) gets less.
    freshWorld();
    floor().resize(20);
    world_->freeLine->reset(world_);
    for (int32_t r = 0; r < w; ++r)
        for (int32_t c = 0; c < w; ++c) floor().setVertexHeight(vertex(r, c), FloorSceneNode::levelToHeight(uint8_t(40 + 4 * r)));
    light(1, -6.0f, 0.0f, 0, 200, 200, 200, false);
    world_->recalculateLights();
    const int32_t v = vertexAt(0.0f, 0.0f);
    const float gx = float(floor().getHeightLevel(v + w) - floor().getHeightLevel(v - w)) / 256.0f;
    EXPECT_NEAR(gx, 8.0f / 256.0f, 1.5f / 256.0f);
    EXPECT_EQ((lit(0, 0) >> 16) & 0xFF, static_cast<uint32_t>(200.0f * (1.0f - gx)));
    // A range relit on its own (as a query relights a missing corner) gets the same colours.
    std::vector<uint32_t> whole;
    for (int32_t k = 0; k < w * w; ++k) whole.push_back(floor().getLitColour(k));
    calculateLights(&floor(), 3, 5, 9, 14);
    for (int32_t k = 0; k < w * w; ++k) ASSERT_EQ(floor().getLitColour(k), whole[size_t(k)]) << "vertex " << k;
    // Towards the light the ground rises: more light, saturating at 255 only past it.
    EXPECT_GT((lit(-12.0f, 0) >> 16) & 0xFF, 200u);
    // The border gets no slope term.
    EXPECT_EQ((floor().getLitColour(vertex(0, 5)) >> 16) & 0xFF, 200u);

    // Lighting off: opaque white everywhere, sun factors back to 1.
    world_->setFloorUniformLighting(false);
    for (const int32_t k : {0, v, w * w - 1}) EXPECT_EQ(floor().getLitColour(k), 0xFFFFFFFFu);
}

TEST_F(FloorLighting, TheReachOfALightIsClamped) {
    struct Case {
        float x, y, radius;
        FloorRange expected; // row start, row end, column start, column end
    };
    // N = 18: row = 18 + truncate(coordinate / 1.5), the end one more, within 0 .. 35.
    const Case cases[] = {
        {0, 0, 0, {0, 35, 0, 35}},
        {0, 0, 3, {16, 21, 16, 21}},
        {-0.5f, 0.5f, 1, {17, 19, 18, 20}}, // truncation towards zero on both sides
        {-26, 26, 3, {0, 4, 33, 35}},
        {-40, 40, 3, {0, 0, 35, 35}},
        {100, -100, 1000, {0, 35, 0, 35}},
    };
    for (const Case& c : cases) {
        DynamicLight l;
        l.x = c.x, l.y = c.y, l.radius = c.radius;
        const FloorRange got = floor().getLightCellRange(l);
        EXPECT_EQ(got.rowStart, c.expected.rowStart) << c.x << " " << c.y << " " << c.radius;
        EXPECT_EQ(got.rowEnd, c.expected.rowEnd) << c.x << " " << c.y << " " << c.radius;
        EXPECT_EQ(got.columnStart, c.expected.columnStart) << c.x << " " << c.y << " " << c.radius;
        EXPECT_EQ(got.columnEnd, c.expected.columnEnd) << c.x << " " << c.y << " " << c.radius;
    }
    // A removed light's range relights only that range.
    light(1, 0, 0, 3, 90, 90, 90, false);
    world_->recalculateLights();
    EXPECT_EQ(lit(0, 0), 0xA55A5A5Au);
    EXPECT_TRUE(floor().isColourComputed(vertex(30, 30)));
    calculateLights(&floor(), -7, -7, 0, 0); // negative starts and end 0: the whole floor
    EXPECT_EQ(lit(0, 0), 0xA55A5A5Au);
}

TEST_F(FloorLighting, RoofsFollowTheEvenOddRuleAndKeepTheLowestFiltering) {
    // A five-pointed star drawn in one stroke: its centre pentagon lies inside the
    // outline twice, so by the even-odd rule it is not under the roof.
    Actor* star = placed(1, ActorTerrain, 3.0f, 0.0f); // moved by its world matrix
    star->roof = 1;
    star->sunlightFiltering = 0.2f;
    const float pi = 3.14159265f;
    for (int k = 0; k <= 5; ++k) {
        const float a = pi / 2 + k * 4 * pi / 5;
        star->graphicsOutline.addVertex(12.0f * std::cos(a), 12.0f * std::sin(a), 0.0f);
    }
    floor().attachTerrainActor(star);
    EXPECT_FALSE(floor().isUnderRoof(vertexAt(3.0f, 0.0f))) << "the centre";
    EXPECT_TRUE(floor().isUnderRoof(vertexAt(3.0f, 9.0f))) << "the top point";
    EXPECT_FALSE(floor().isUnderRoof(vertexAt(-10.5f, 0.0f))) << "outside";
    EXPECT_FLOAT_EQ(floor().getSunFactor(vertexAt(3.0f, 9.0f)), 0.2f);
    EXPECT_FLOAT_EQ(floor().getSunFactor(vertexAt(3.0f, 0.0f)), 1.0f);

    // A second roof with 0.5 over the same ground keeps 0.2; it lowers what was open.
    Actor* square = placed(2, ActorTerrain, 0.0f, 0.0f);
    square->roof = 1;
    square->sunlightFiltering = 0.5f;
    for (const auto& [x, y] : {std::pair{-20.0f, -20.0f}, {26.0f, -20.0f}, {26.0f, 20.0f}, {-20.0f, 20.0f}, {-20.0f, -20.0f}})
        square->graphicsOutline.addVertex(x, y, 0.0f);
    floor().attachTerrainActor(square);
    EXPECT_FLOAT_EQ(floor().getSunFactor(vertexAt(3.0f, 9.0f)), 0.2f);
    EXPECT_FLOAT_EQ(floor().getSunFactor(vertexAt(3.0f, 0.0f)), 0.5f);
    // Lighting off resets the sun factors, not the roof flags.
    world_->setFloorUniformLighting(false);
    EXPECT_FLOAT_EQ(floor().getSunFactor(vertexAt(3.0f, 9.0f)), 1.0f);
    EXPECT_TRUE(floor().isUnderRoof(vertexAt(3.0f, 9.0f)));
}

TEST_F(FloorLighting, QueriesBlendLazilyAndAnswerUnlitWhenLightingIsOff) {
    light(1, 0, 0, 12, 240, 0, 0, false);
    // Nothing computed yet: the query lights the four vertices around the point first.
    int32_t r = 0, g = 0, b = 0;
    EXPECT_FALSE(floor().isColourComputed(vertexAt(0, 0)));
    floor().getLitColourAt(0.75f, 0.75f, r, g, b);
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {1.5f, 0.0f}, {0.0f, 1.5f}, {1.5f, 1.5f}})
        EXPECT_TRUE(floor().isColourComputed(vertexAt(x, y)));
    EXPECT_FALSE(floor().isColourComputed(vertexAt(3.0f, 3.0f))) << "the range ends before ix + 2";
    EXPECT_FALSE(floor().isColourComputed(vertexAt(4.5f, 0.0f)));
    // Corners 240, 210, 210 and 197: 225 and 203 along y, then 214 along x.
    EXPECT_EQ(r, 214);
    EXPECT_EQ(g + b, 0);
    floor().getLitColourAt(0.75f, 0.0f, r, g, b);
    EXPECT_EQ(r, 225);
    floor().getLitColourAt(0.0f, 0.0f, r, g, b);
    EXPECT_EQ(r, 240);
    world_->getFloorLitColourAt(0.0f, 0.0f, r, g, b);
    EXPECT_EQ(r, 240);

    // Light sums: none yet, so the world's light colour.
    world_->lightR = 40, world_->lightG = 50, world_->lightB = 60;
    floor().getLightSumAt(0.0f, 0.0f, r, g, b);
    EXPECT_EQ(std::tie(r, g, b), std::make_tuple(40, 50, 60));
    EXPECT_EQ(floor().getPackedLightSumAt(0.0f, 0.0f), 0xFF28323Cu);
    // Light levels answer the nearest lower vertex, clamped into the grid.
    EXPECT_EQ(floor().getLightLevelAt(0.0f, 0.0f), 1.0f);

    world_->setFloorUniformLighting(false);
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {-900.0f, 900.0f}}) {
        floor().getLitColourAt(x, y, r, g, b);
        EXPECT_EQ(std::tie(r, g, b), std::make_tuple(255, 255, 255));
        floor().getLightSumAt(x, y, r, g, b);
        EXPECT_EQ(std::tie(r, g, b), std::make_tuple(0, 0, 0));
        EXPECT_EQ(floor().getLightLevelAt(x, y), 1.0f);
    }
}

// The per-frame lighting runs in the floor's render on the recording device; the camera
// sees the whole floor of 5 x 5 chunks.
class FloorFrameLighting : public FloorLighting {
protected:
    void SetUp() override {
        FloorLighting::SetUp();
        world_->dayCycle = 0;
        world_->lightR = world_->lightG = world_->lightB = 100;
        view_->setCamera({0.0f, 0.0f, -90.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        for (int32_t v = 0; v < w * w; ++v) floor().setVertexHeight(v, 0.0f);
        floor().rebuildChunks(0, 0, w, w);
        static_cast<platform::RecordingRenderDevice*>(view_->device)->setKeepDraws(false);
    }
    // One frame: the ground call and the decoration call.
    void frame(float dt) {
        floor().advanceClock(dt);
        world_->frameLights.clear();
        for (const World::FrameLight& l : lights) world_->frameLights.push_back(l);
        view_->device->beginScene();
        floor().render(0, false, false, 0);
        floor().render(0, false, false, 0);
        view_->device->endScene();
    }
    // Chunk numbers (row-major over the 5 x 5) lit at the current clock.
    std::vector<int32_t> litNow() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < 5; ++i)
            for (int32_t j = 0; j < 5; ++j)
                if (floor().chunkAt(floor().chunkIndex(i, j)).nextLightUpdate == floor().getClock() + 0.2f)
                    out.push_back(i * 5 + j);
        return out;
    }
    // The vertex of chunk (i, j) at local row a, column b.
    int32_t chunkVertex(int32_t i, int32_t j, int32_t a, int32_t b) const { return vertex(6 * i + a, 6 * j + b); }
    std::vector<World::FrameLight> lights;
};

TEST_F(FloorFrameLighting, RollingWindowRefreshAndOneChunksShadowsPerFrame) {
    ASSERT_EQ(floor().getChunkLimit(), 5);
    // Shadows fall away from the sun (1, 0): walls 1 unit before a vertex of chunk 0 and
    // one of chunk 1.
    const auto point = [&](int32_t v) { return std::pair{float(v / w - n) * 1.5f, float(v % w - n) * 1.5f}; };
    const int32_t shadowed0 = chunkVertex(0, 0, 3, 3), shadowed1 = chunkVertex(0, 1, 3, 3);
    for (const int32_t v : {shadowed0, shadowed1}) {
        const auto [x, y] = point(v);
        tallWall(x - 1.0f, y - 0.5f, x - 1.0f, y + 0.5f);
    }
    frame(0.0f);
    std::vector<int32_t> all(25);
    for (int32_t i = 0; i < 25; ++i) all[size_t(i)] = i;
    EXPECT_EQ(litNow(), all) << "every chunk is due at first";
    EXPECT_TRUE(floor().isShadowed(shadowed0));
    EXPECT_FALSE(floor().isShadowed(shadowed1)) << "only chunk 0 traced its shadows";
    EXPECT_FLOAT_EQ(floor().getSunLevel(shadowed0), 0.35f) << "a first update takes the target at once";

    // 4 ms: the window of truncate(truncate(25 * 30.000029) * 0.004 + 1) = 4 chunks from 1.
    frame(0.004f);
    EXPECT_EQ(litNow(), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(floor().isShadowed(shadowed1));
    frame(0.004f);
    EXPECT_EQ(litNow(), (std::vector<int32_t>{5, 6, 7, 8}));
    // At 0.2 s chunk 0 is due again; chunks 1 to 8 are not and the window goes on from 9.
    frame(0.192f);
    std::vector<int32_t> expected{0};
    for (int32_t i = 9; i < 25; ++i) expected.push_back(i);
    EXPECT_EQ(litNow(), expected);
}

TEST_F(FloorFrameLighting, SunLevelsEaseDynamicLightsAddAndBordersKeepTheirColour) {
    const int32_t v = chunkVertex(2, 2, 3, 3);
    const float x = float(v / w - n) * 1.5f, y = float(v % w - n) * 1.5f;
    lights.push_back(World::FrameLight{7, false, 0, 6, 120, 30, 0, x + 3.0f, y, 0.0f});
    frame(0.0f);
    // World light 100 x sun level 1, plus the dynamic light at half strength.
    EXPECT_EQ(floor().getLightSum(v)[0], 160);
    EXPECT_EQ(floor().getLightSum(v)[1], 115);
    EXPECT_EQ(floor().getLightSum(v)[2], 100);
    int32_t r = 0, g = 0, b = 0;
    floor().getLightSumAt(x, y, r, g, b);
    EXPECT_EQ(std::tie(r, g, b), std::make_tuple(160, 115, 100));
    // The vertex buffer: lit colour (black, no light actors) plus the light sum, opaque;
    // border vertices keep the vertex list's colour.
    const auto bufferColour = [&](int32_t i, int32_t j, int32_t k) {
        void* data = nullptr;
        platform::VertexBufferHandle buffer = floor().chunkAt(floor().chunkIndex(i, j)).vertexBuffer;
        EXPECT_EQ(floor().getDevice()->lockVertexBuffer(buffer, 0, 0, data, platform::LockReadOnly), platform::D3D_OK);
        const uint32_t colour = static_cast<const FloorVertex*>(data)[k].diffuse;
        floor().getDevice()->unlockVertexBuffer(buffer);
        return colour;
    };
    EXPECT_EQ(bufferColour(2, 2, 3 * 7 + 3), 0xFFA07364u);
    EXPECT_EQ(bufferColour(0, 0, 0), 0xFF000000u) << "the grid's first vertex";
    EXPECT_EQ(bufferColour(0, 0, 7 + 1), 0xFF646464u);
    EXPECT_EQ(bufferColour(0, 2, 3), 0xFF000000u) << "row 0";

    // A wall appears beside the vertex: once its chunk traces shadows the level eases by
    // one step per update, and settles within one step of 0.35.
    lights.clear();
    tallWall(x - 1.0f, y - 0.5f, x - 1.0f, y + 0.5f);
    int frames = 0;
    while (!floor().isShadowed(v) && frames < 30) frame(0.2f), ++frames;
    ASSERT_TRUE(floor().isShadowed(v));
    const float level = floor().getSunLevel(v);
    EXPECT_NEAR(level, 1.0f - 0.001666665f, 1e-6f);
    frame(0.2f);
    EXPECT_NEAR(floor().getSunLevel(v), level - 0.001666665f, 1e-6f);
    EXPECT_EQ(floor().getLightLevelAt(x, y), floor().getSunLevel(v));
    for (int i = 0; i < 400; ++i) frame(0.2f);
    EXPECT_NEAR(floor().getSunLevel(v), 0.35f, 0.001666665f);

    // Under a roof the level is its filtering at once.
    Actor* roof = placed(3, ActorTerrain, x, y);
    roof->roof = 1;
    roof->sunlightFiltering = 0.2f;
    for (const auto& [dx, dy] : {std::pair{-2.0f, -2.0f}, {2.0f, -2.0f}, {2.0f, 2.0f}, {-2.0f, 2.0f}})
        roof->graphicsOutline.addVertex(dx, dy, 0.0f);
    floor().attachTerrainActor(roof);
    frame(0.2f);
    EXPECT_FLOAT_EQ(floor().getSunLevel(v), 0.2f);
    EXPECT_FLOAT_EQ(floor().getLightLevelAt(x, y), 0.2f);
    // Outside the grid the level answers for the nearest vertex.
    EXPECT_EQ(floor().getLightLevelAt(-900.0f, -900.0f), floor().getSunLevel(0));
}

} // namespace
