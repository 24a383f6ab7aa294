// A lit Wall with rims and a Bump top drawn by the GL device under the test display: the
// wall's red top, its green rim along the edges and the Bump's blue top show where they
// stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "terrain/FloorSceneNode.h"
#include "terrain/ScenerySceneNode.h"
#include "world/World.h"
#include "PixelWorldFixture.h"

namespace {

// One pixel's red, green and blue, each 0..255, unpacked from the read-back ARGB frame.
struct SceneryRgb {
    int r, g, b;
};

class SceneryPixels : public terraintest::PixelWorldFixture {
protected:
    // The pictures are written inside the callback because setUpPixelWorld makes the main content
    // active only after it has run; default.png is the fallback name handed to lookForTexture
    // below.
    void SetUp() override {
        const bool shown = setUpPixelWorld("tallowfen-scenerypixels-", [this] {
            testsupport::writeFile(picturePath("graphics/red.png"), testsupport::solidPng(8, 8, 255, 0, 0, 255));
            testsupport::writeFile(picturePath("graphics/blue.png"), testsupport::solidPng(8, 8, 0, 0, 255, 255));
            testsupport::writeFile(picturePath("graphics/edges/stone.png"), testsupport::solidPng(8, 8, 0, 255, 0, 255));
            testsupport::writeFile(picturePath("graphics/default.png"), testsupport::solidPng(8, 8, 128, 128, 128, 255));
        });
        if (!shown) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
};

// An axis-aligned rectangle outline at height 0, corners (x1,y1), (x2,y1), (x2,y2), (x1,y2), every
// vertex carrying the same edge texture; the Bump box passes an empty name.
Polygon sceneryBox(float x1, float y1, float x2, float y2, const std::string& edge) {
    Polygon polygon;
    polygon.addVertex(x1, y1, 0);
    polygon.addVertex(x2, y1, 0);
    polygon.addVertex(x2, y2, 0);
    polygon.addVertex(x1, y2, 0);
    for (PolygonVertex& vertex : polygon.vertices) vertex.edgeTexture = edge;
    return polygon;
}

TEST_F(SceneryPixels, LitWallWithRimsAndBumpTopShow) {
    View view;
    ASSERT_TRUE(view.ready);
    theView = &view;
    {
        World world(&view, false);
        currentWorld = &world;
        world.floor->setUniformLighting(false);  // white light everywhere

        ScenerySettings wall;
        wall.effect = Terrain3dWall;
        wall.height = 3.0f;
        wall.world = &world;
        wall.texture = view.lookForTexture("graphics/red.png", false, "graphics/default.png");
        // The wall spans x -9..-1 and the Bump x 2..9, both over y -4..4, so the two stand apart
        // either side of the origin the camera looks at.
        ScenerySceneNode wallNode(sceneryBox(-9, -4, -1, 4, "graphics/edges/stone.png"), wall, view.device);
        ScenerySettings bump;
        bump.effect = Terrain3dBump;
        bump.world = &world;
        bump.texture = view.lookForTexture("graphics/blue.png", false, "graphics/default.png");
        ScenerySceneNode bumpNode(sceneryBox(2, -4, 9, 4, ""), bump, view.device);
        ASSERT_TRUE(wallNode.hasRims());
        // The layer holds pointers to these stack nodes, so they are removed from it before the
        // block ends and the nodes are destroyed.
        view.renderLayers[1].addChild(&wallNode);
        view.renderLayers[1].addChild(&bumpNode);
        // The camera sits at z -25 looking straight down at the origin; smaller z is higher here,
        // as the wall top of height 3 lies at z -3.
        view.setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);

        platform::RenderDevice& device = *view.device;
        std::vector<uint32_t> argb;
        int width = 0, height = 0;
        // Two frames are drawn, and the checks read only the last one presented.
        for (int frame = 0; frame < 2; ++frame) {
            device.clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff000000u, 1.0f, 0);
            device.beginScene();
            view.renderScene(0.016f);
            device.endScene();
            device.present();
        }
        ASSERT_TRUE(device.readPresentedFrame(argb, width, height));
        // Projects a world point to the screen, scales the result by the frame's width and height
        // and clamps it into the buffer; the pixel is ARGB, so red is bits 16..23 and blue the low
        // byte.
        const auto at = [&](float x, float y, float z) {
            const ScreenPoint p = view.worldToScreen(vmath::Vector3{x, y, z});
            const int px = std::clamp(static_cast<int>(p.x * static_cast<float>(width)), 0, width - 1);
            const int py = std::clamp(static_cast<int>(p.y * static_cast<float>(height)), 0, height - 1);
            const uint32_t c = argb[size_t(py) * size_t(width) + size_t(px)];
            return SceneryRgb{int((c >> 16) & 0xff), int((c >> 8) & 0xff), int(c & 0xff)};
        };
        // The middle of the wall, at its top z -3.
        const SceneryRgb top = at(-5.0f, 0.0f, -3.0f);
        EXPECT_GT(top.r, 200);
        EXPECT_LT(top.g, 40);
        // y -3.6 is 0.4 inside the wall's edge at y -4, so the green edge texture shows there
        // instead of the red top.
        const SceneryRgb rim = at(-5.0f, -3.6f, -3.0f);  // within the 1.5-wide rim
        EXPECT_GT(rim.g, 200);
        EXPECT_LT(rim.r, 40);
        // The Bump's top is sampled at z -3 as well; only its blue colour is checked.
        const SceneryRgb bumpTop = at(5.5f, 0.0f, -3.0f);
        EXPECT_GT(bumpTop.b, 150);
        EXPECT_LT(bumpTop.r, 40);

        view.renderLayers[1].removeAllChildren();
        // Each texture from lookForTexture is released once, after the nodes left the layer.
        wall.texture->release();
        bump.texture->release();
        currentWorld = nullptr;
    }
    // theView is cleared only after the world and both nodes have gone out of scope.
    theView = nullptr;
}

} // namespace
