// A small floor drawn by the GL device under the test display: red clay on one half, green
// moss on the other with a blend between them, and half-transparent blue water over a
// flooded strip. A few pixels show each, again after a forced device loss and reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "graphics/View.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "terrain/FloorSceneNode.h"
#include "world/MapFile.h"
#include "world/World.h"
#include "PixelWorldFixture.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(uint32_t argb) {
    return Rgb{int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff)};
}

class FloorPixels : public terraintest::PixelWorldFixture {
protected:
    void SetUp() override {
        const bool shown = setUpPixelWorld("tallowfen-floorpixels-", [this] {
            const std::string terrain = "graphics/terrain/";
            testsupport::writeFile(picturePath(terrain + "clay.png"), testsupport::solidPng(8, 8, 255, 0, 0, 255));
            testsupport::writeFile(picturePath(terrain + "moss.png"), testsupport::solidPng(8, 8, 0, 255, 0, 255));
            testsupport::writeFile(picturePath(terrain + "water4.png"), testsupport::solidPng(8, 8, 0, 0, 255, 128));
            testsupport::writeFile(picturePath(terrain + "white.jpg"),
                                   testsupport::encodeJpegPicture(8, 8, 1, std::vector<uint8_t>(64, 255), 95));
            testsupport::writeFile(picturePath("graphics/default.png"), testsupport::solidPng(8, 8, 128, 128, 128, 255));
            // Two detailed grounds for the cache's comparison: a texel pattern shows any shift
            // or blur, and the colours differ in every channel.
            for (const int kind : {0, 1}) {
                testsupport::PngPicture picture;
                picture.width = picture.height = 64;
                picture.colourType = 2;
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x) {
                        const int v = kind == 0 ? ((x * 7 + y * 13) % 32) * 8 : ((x / 2 + y / 3) % 2) * 200 + (x % 5) * 10;
                        picture.rows.push_back(static_cast<uint8_t>(kind == 0 ? v : 255 - v));
                        picture.rows.push_back(static_cast<uint8_t>((x * 4) % 256));
                        picture.rows.push_back(static_cast<uint8_t>(kind == 0 ? (y * 4) % 256 : v / 2));
                    }
                testsupport::writeFile(picturePath(terrain + (kind == 0 ? "weave.png" : "gravel.png")),
                                       testsupport::encodePng(picture));
            }
        });
        if (!shown) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        terrains.clear();
        terrainSets.clear();
        terrains.reserve(8);
        terrainSets.reserve(8);
        for (const char* name : {"clay.png", "moss.png", "weave.png", "gravel.png"}) {
            Terrain t;
            t.index = static_cast<int32_t>(terrains.size());
            t.name = name;
            terrains.push_back(t);
            TerrainSet set;
            set.name = name;
            set.single = true;
            set.ground = {&terrains.back()};
            terrainSets.push_back(set);
        }
    }
    void TearDown() override {
        terrainSets.clear();
        terrains.clear();
        PixelWorldFixture::TearDown();
    }
    // Every vertex lit white (or, with the floor's lighting on and no light actors, by the
    // world's light alone), walkability derived, the chunks built.
    static void lightWhiteAndBuild(FloorSceneNode& floor, bool white = true) {
        const int32_t w = floor.getGridSize();
        floor.setUniformLighting(!white);
        floor.updateAllAvailability();
        calculateLights(&floor, 0, 0, 0, 0);
        floor.rebuildChunks(0, 0, w, w);
    }
    static int cachedChunks(const FloorSceneNode& floor) {
        int n = 0;
        for (int32_t i = 0; i <= floor.getChunkLimit(); ++i)
            for (int32_t j = 0; j <= floor.getChunkLimit(); ++j) n += floor.cachesGround(floor.chunkIndex(i, j));
        return n;
    }
    // The largest difference of a channel between two pictures (and where), and the mean.
    struct Difference {
        int worst = 0;
        size_t at = 0;
        double mean = 0.0;
    };
    // A floor of the given size in weave where `isWeave(row, column, half size)` holds and in
    // gravel elsewhere, under the world's orange light, lit white and built.
    template <class Pattern>
    static void weaveAndGravelUnderOrangeLight(World& world, int32_t size, Pattern isWeave) {
        FloorSceneNode& floor = *world.floor;
        floor.resize(size);
        const int32_t n = floor.getHalfSize(), w = floor.getGridSize();
        const uint16_t weave = static_cast<uint16_t>(floor.addTexture("weave.png"));
        const uint16_t gravel = static_cast<uint16_t>(floor.addTexture("gravel.png"));
        for (int32_t r = 0; r < w; ++r)
            for (int32_t c = 0; c < w; ++c) floor.setCellTexture(r * w + c, isWeave(r, c, n) ? weave : gravel);
        world.lightR = 230;
        world.lightG = 150;
        world.lightB = 70;
        lightWhiteAndBuild(floor, false);
    }
    static Difference differenceOf(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        Difference out;
        double total = 0.0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (const int shift : {0, 8, 16}) {
                const int d = std::abs(int((a[i] >> shift) & 0xff) - int((b[i] >> shift) & 0xff));
                total += d;
                if (d > out.worst) {
                    out.worst = d;
                    out.at = i;
                }
            }
        out.mean = a.empty() ? 0.0 : total / static_cast<double>(a.size() * 3);
        return out;
    }
    // Two frames of the scene presented (the first builds what the floor builds on its first
    // draw); the last one read back (160 x 120).
    static std::vector<uint32_t> presentFrames(View& view) {
        platform::RenderDevice& device = *view.device;
        for (int frame = 0; frame < 2; ++frame) {
            device.clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff000000u, 1.0f, 0);
            device.beginScene();
            view.renderScene(0.016f);
            device.endScene();
            device.present();
        }
        std::vector<uint32_t> argb;
        int width = 0, height = 0;
        EXPECT_TRUE(device.readPresentedFrame(argb, width, height));
        EXPECT_EQ(width, 160);
        EXPECT_EQ(height, 120);
        argb.resize(160 * 120);
        return argb;
    }
};

TEST_F(FloorPixels, TwoTerrainsABlendAndWaterShowAndComeBackAfterADeviceReset) {
    View view;
    ASSERT_TRUE(view.ready);
    theView = &view;
    {
        World world(&view, false);
        currentWorld = &world;
        FloorSceneNode& floor = *world.floor;
        floor.resize(10); // N = 11: x and y from -16.5 to 15
        const int32_t n = floor.getHalfSize(), w = floor.getGridSize();
        const uint16_t clay = static_cast<uint16_t>(floor.addTexture("clay.png"));
        const uint16_t moss = static_cast<uint16_t>(floor.addTexture("moss.png"));
        for (int32_t r = 0; r < w; ++r)
            for (int32_t c = 0; c < w; ++c) {
                const int32_t v = r * w + c;
                floor.setCellTexture(v, r < n ? clay : moss); // clay where x < 0
                floor.setVertexHeight(v, c >= n + 3 ? 7.6f : 0.0f); // flooded where y >= 4.5
            }
        lightWhiteAndBuild(floor);
        view.setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);

        std::vector<uint32_t> argb;
        const int width = 160, height = 120;
        const auto draw = [&] { argb = presentFrames(view); };
        const auto at = [&](float x, float y, float z) {
            const ScreenPoint p = view.worldToScreen(vmath::Vector3{x, y, z});
            const int px = static_cast<int>(p.x * static_cast<float>(width));
            const int py = static_cast<int>(p.y * static_cast<float>(height));
            EXPECT_TRUE(px >= 0 && px < width && py >= 0 && py < height) << x << " " << y;
            return rgbOf(argb[size_t(std::clamp(py, 0, height - 1)) * size_t(width) + size_t(std::clamp(px, 0, width - 1))]);
        };
        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            const Rgb red = at(-6.0f, -3.0f, 0.0f);
            EXPECT_GT(red.r, 230);
            EXPECT_LT(red.g, 25);
            const Rgb green = at(6.0f, -3.0f, 0.0f);
            EXPECT_GT(green.g, 230);
            EXPECT_LT(green.r, 25);
            // Between them, a pixel that holds both.
            bool blended = false;
            for (float x = -3.0f; x <= 3.0f; x += 0.1f) {
                const Rgb p = at(x, -3.0f, 0.0f);
                blended = blended || (p.r > 60 && p.g > 60);
            }
            EXPECT_TRUE(blended);
            // Water: half blue over the moss of the flooded strip (its chunk's quad lies
            // behind the dry ground beside it).
            const Rgb water = at(6.0f, 8.0f, 7.0f);
            EXPECT_GT(water.b, 90);
            EXPECT_LT(water.b, 170);
            EXPECT_LT(water.r, 25);
            const Rgb dry = at(6.0f, 2.0f, 0.0f);
            EXPECT_LT(dry.b, 25);
        };
        draw();
        check("first frames");

        // A forced loss: the view releases the scene's device objects (the floor's vertex
        // buffers and ground caches among them, or the reset would be refused), resets and
        // restores.
        EXPECT_GT(cachedChunks(floor), 0);
        view.forceDeviceLoss(2);
        for (int i = 0; i < 4 && (view.deviceLost || i < 3); ++i) view.pumpMessages();
        ASSERT_FALSE(view.deviceLost);
        EXPECT_NE(getGameLog().text().find("Device reset complete."), std::string::npos);
        ASSERT_TRUE(floor.holdsDeviceObjects());
        draw();
        check("after the reset");
        currentWorld = nullptr;
    }
    theView = nullptr;
}

// A chunk of several terrains is drawn from its ground cache: the same picture as its layers
// drawn one by one, to rounding, near (the first level) and far enough for the second level
// to mix in; the lit colours (here the world's orange light) apply over the cache as over the
// layers.
TEST_F(FloorPixels, TheGroundCacheDrawsTheLayersPictureToRounding) {
    View view;
    ASSERT_TRUE(view.ready);
    theView = &view;
    {
        World world(&view, false);
        currentWorld = &world;
        FloorSceneNode& floor = *world.floor;
        // A diagonal border and an island: several chunks hold both terrains.
        weaveAndGravelUnderOrangeLight(world, 10, [](int32_t r, int32_t c, int32_t n) {
            return r + c < 2 * n || (std::abs(r - n - 4) < 2 && std::abs(c - n + 5) < 2);
        });
        const auto frame = [&] { return presentFrames(view); };
        for (const float distance : {-12.0f, -25.0f, -40.0f}) {
            SCOPED_TRACE(distance);
            view.setCamera({1.0f, 0.5f, distance}, {1.0f, 0.5f, 0.0f}, 0.0f, 0.0f);
            floor.useGroundCache(false);
            const std::vector<uint32_t> layered = frame();
            floor.useGroundCache(true);
            const std::vector<uint32_t> cached = frame();
            if (distance > -30.0f) {
                EXPECT_GT(cachedChunks(floor), 2);
            }
            ASSERT_EQ(layered.size(), cached.size());
            // Where two layers blend the cache samples the blend between texels and the
            // layers blend the sampled texels: on these patterns, whose neighbouring texels
            // differ by up to 200, that moves a pixel by a few levels. A picture shifted or
            // blurred by part of a texel moves every patterned pixel by tens.
            const Difference d = differenceOf(layered, cached);
            EXPECT_LE(d.worst, 12) << "pixel " << d.at % 160 << ", " << d.at / 160;
            // The orange light shows over the cached chunks (white, blue would be about as strong
            // as red on these grounds).
            double red = 0, blue = 0;
            for (const uint32_t p : cached) {
                red += (p >> 16) & 0xff;
                blue += p & 0xff;
            }
            EXPECT_LT(blue * 3, red);
            EXPECT_LT(d.mean, 0.5);
        }
        currentWorld = nullptr;
    }
    theView = nullptr;
}

// The editor's default camera looks straight down from 45 units: there every chunk shows its
// ground smaller than half the ground picture's size, so the sampler reads the levels past
// the second. Chunks of several terrains still draw from their caches, whose every level
// holds the layers' blend at that level, and the picture is the layers' to the same rounding.
TEST_F(FloorPixels, AtTheEditorsDefaultDistanceTheGroundCacheDrawsTheLayersPicture) {
    View view;
    ASSERT_TRUE(view.ready);
    theView = &view;
    {
        World world(&view, false);
        currentWorld = &world;
        FloorSceneNode& floor = *world.floor;
        // Diagonal stripes and an island: most chunks in view hold both terrains.
        weaveAndGravelUnderOrangeLight(world, 40, [](int32_t r, int32_t c, int32_t n) {
            return (r + c) % 14 < 7 || (std::abs(r - n - 4) < 2 && std::abs(c - n + 5) < 2);
        });
        view.setCamera({1.0f, 0.5f, -45.0f}, {1.0f, 0.5f, 0.0f}, 0.0f, 0.0f);
        floor.useGroundCache(false);
        const std::vector<uint32_t> layered = presentFrames(view);
        floor.useGroundCache(true);
        std::vector<uint32_t> cached;
        for (int i = 0; i < 8; ++i) cached = presentFrames(view); // every cache in view drawn
        EXPECT_GT(cachedChunks(floor), 8);
        ASSERT_EQ(layered.size(), cached.size());
        const Difference d = differenceOf(layered, cached);
        EXPECT_LE(d.worst, 12) << "pixel " << d.at % 160 << ", " << d.at / 160;
        EXPECT_LT(d.mean, 0.5);
        currentWorld = nullptr;
    }
    theView = nullptr;
}

// A paint stroke in the editor beside water: the water of the repainted chunks keeps the
// colour it has after the map is saved and loaded again (no lighter block with a straight
// seam), and the whole picture equals the reloaded one to the cache test's rounding.
TEST_F(FloorPixels, AStrokeBesideWaterShowsWhatAReloadShows) {
    View view;
    ASSERT_TRUE(view.ready);
    theView = &view;
    // The editor's floor: the world's light off, every vertex lit white.
    const auto asTheEditorShows = [&](World& world) {
        world.setFloorUniformLighting(false);
        view.setCamera({4.0f, 4.0f, -25.0f}, {4.0f, 4.0f, 0.0f}, 0.0f, 0.0f);
        return presentFrames(view);
    };
    const auto reloaded = [&](const std::string& map) {
        World world(&view, false);
        currentWorld = &world;
        EXPECT_TRUE(loadWorld(&world, map));
        std::vector<uint32_t> picture = asTheEditorShows(world);
        currentWorld = nullptr;
        return picture;
    };
    {
        World world(&view, false);
        currentWorld = &world;
        FloorSceneNode& floor = *world.floor;
        floor.resize(10);
        const int32_t n = floor.getHalfSize(), w = floor.getGridSize();
        const uint16_t clay = static_cast<uint16_t>(floor.addTexture("clay.png"));
        const uint16_t moss = static_cast<uint16_t>(floor.addTexture("moss.png"));
        for (int32_t r = 0; r < w; ++r)
            for (int32_t c = 0; c < w; ++c) {
                floor.setCellTexture(r * w + c, r < n ? clay : moss);
                floor.setVertexHeight(r * w + c, c >= n + 3 ? 7.6f : 0.0f); // flooded where y >= 4.5
            }
        lightWhiteAndBuild(floor);
        ASSERT_TRUE(saveWorld(&world, root_ + "/before.map", false, nullptr));
        currentWorld = nullptr;
    }
    std::vector<uint32_t> stroked;
    {
        World world(&view, false);
        currentWorld = &world;
        ASSERT_TRUE(loadWorld(&world, root_ + "/before.map"));
        asTheEditorShows(world);
        // One stroke of clay into the moss at the water's edge.
        world.paintFloorTexture("clay.png", 6.0f, 3.0f, 1, false);
        stroked = asTheEditorShows(world);
        ASSERT_TRUE(saveWorld(&world, root_ + "/after.map", false, nullptr));
        currentWorld = nullptr;
    }
    {
        const std::vector<uint32_t> fresh = reloaded(root_ + "/after.map");
        ASSERT_EQ(stroked.size(), fresh.size());
        int worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < fresh.size(); ++i)
            for (const int shift : {0, 8, 16}) {
                const int d = std::abs(int((stroked[i] >> shift) & 0xff) - int((fresh[i] >> shift) & 0xff));
                if (d > worst) {
                    worst = d;
                    at = i;
                }
            }
        EXPECT_LE(worst, 12) << "pixel " << at % 160 << ", " << at / 160 << ": " << std::hex << stroked[at]
                             << " after the stroke, " << fresh[at] << " after the reload";
    }
    theView = nullptr;
}

} // namespace
