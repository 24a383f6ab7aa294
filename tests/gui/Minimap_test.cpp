// The explored minimap on the recording device: the picture and its target, the circles
// painted into it (size, place, the fitted mapping), the copy read back and through a
// saved map, the rebuild after a device reset, and the round corner map (size, place,
// zoom, the click into the area map, sun and moon).
#include <cmath>
#include <memory>

#include "GuiObjectFixture.h"
#include "graphics/MinimapImage.h"
#include "world/MapFile.h"

namespace minimaptest {
namespace {

using guiobjecttest::GuiObjectFixture;

constexpr uint32_t kCircleFvf = platform::Fvf::Xyz | platform::Fvf::Diffuse | platform::Fvf::Tex2;

// A picture of w x h whose pixel (x, y) has blue x, green y and red 90.
MinimapImage patternImage(int32_t w, int32_t h) {
    MinimapImage image;
    image.width = w;
    image.height = h;
    image.bgra.resize(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &image.bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = static_cast<uint8_t>(x * 3);
            p[1] = static_cast<uint8_t>(y * 3);
            p[2] = 90;
            p[3] = 0;
        }
    return image;
}

// The colour bytes (blue, green, red) of two pictures match within the tolerance.
void expectSameColours(const MinimapImage& a, const MinimapImage& b, int tolerance) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int worst = 0;
    for (size_t i = 0; i < a.bgra.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(int(a.bgra[i]) - int(b.bgra[i])));
    EXPECT_LE(worst, tolerance);
}

class MinimapTest : public GuiObjectFixture {
protected:
    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        writeContent("maps/valley.png", testsupport::solidPng(64, 64, 40, 120, 60, 255));
        getSinglePlayer().minimapZoom = 5.0f;
        getSinglePlayer().areaMapOpen = 0;
    }
    void TearDown() override {
        getSinglePlayer().gui = nullptr;
        getSinglePlayer().areaMapOpen = 0;
        GuiObjectFixture::TearDown();
    }

    // The draws into the minimap target (the circles), in order.
    std::vector<platform::RecordedDraw> circleDraws() const {
        std::vector<platform::RecordedDraw> out;
        for (const platform::RecordedDraw& d : device->draws())
            if (gui->minimapTarget && d.states.renderTarget == gui->minimapTarget) out.push_back(d);
        return out;
    }
    // The corner map's draw: the target on stage 0, onto the screen.
    const platform::RecordedDraw* cornerDraw() const {
        for (const platform::RecordedDraw& d : device->draws())
            if (gui->minimapTarget && d.states.textures[0] == gui->minimapTarget && !d.states.renderTarget) return &d;
        return nullptr;
    }
    // Bounds of a circle's square in target pixels.
    static void squareBounds(const platform::RecordedDraw& d, float& x1, float& y1, float& x2, float& y2) {
        x1 = y1 = 1e9f;
        x2 = y2 = -1e9f;
        for (uint32_t i = 0; i < d.vertexCount(); ++i) {
            const vmath::Vector3 p = d.position(i);
            x1 = std::min(x1, p.x), x2 = std::max(x2, p.x), y1 = std::min(y1, p.y), y2 = std::max(y2, p.y);
        }
    }
    // The floats of vertex i of a draw from byte offset `at`.
    static float vertexFloat(const platform::RecordedDraw& d, uint32_t i, size_t at) {
        float f;
        std::memcpy(&f, d.vertices.data() + size_t(i) * d.stride + at, sizeof f);
        return f;
    }
    // The corner map inside a scene, as the frame's scene render draws it.
    void renderCorner(float u, float v, bool noClick) {
        device->beginScene();
        gui->renderMinimap(u, v, noClick);
        device->endScene();
    }
};

TEST_F(MinimapTest, PictureTargetAndWhatNoPictureMeans) {
    gui->revealMinimap(0.5f, 0.5f, 1.0f); // before any picture: ignored
    EXPECT_TRUE(gui->revealedCircles.empty());
    EXPECT_FALSE(gui->minimapTarget);

    gui->loadMinimap("maps/valley.png");
    ASSERT_TRUE(gui->minimapPicture);
    EXPECT_EQ(gui->minimapPicturePath, "maps/valley.png");
    platform::TextureDesc desc;
    ASSERT_GE(device->getTextureDesc(gui->minimapPicture, 0, desc), 0);
    EXPECT_EQ(desc.width, 64u);
    // The store's record gave the picture up: the GUI alone owns it.
    for (const auto& [key, record] : view->textures)
        if (record->requestedPath == "maps/valley.png") {
            EXPECT_NE(record->texture, gui->minimapPicture);
        }

    // A map without a stored minimap: the first reveal makes a black target.
    gui->createMinimapTarget(nullptr);
    EXPECT_FALSE(gui->minimapTarget);
    gui->revealMinimap(0.5f, 0.5f, 1.0f);
    ASSERT_TRUE(gui->minimapTarget);
    ASSERT_GE(device->getTextureDesc(gui->minimapTarget, 0, desc), 0);
    EXPECT_EQ(desc.width, 64u);
    EXPECT_EQ(desc.height, 64u);
    EXPECT_EQ(desc.format, platform::PixelFormat::X8R8G8B8);
    EXPECT_EQ(desc.pool, platform::Pool::Default);
    EXPECT_TRUE(desc.usage & platform::UsageRenderTarget);
    std::unique_ptr<MinimapImage> grabbed = gui->grabMinimap();
    ASSERT_TRUE(grabbed);
    MinimapImage black;
    black.width = black.height = 64;
    black.bgra.assign(64 * 64 * 4, 0);
    expectSameColours(*grabbed, black, 0);

    // A new picture forgets the circles and the target; no picture: nothing drawn,
    // revealed or grabbed.
    gui->loadMinimap("");
    EXPECT_FALSE(gui->minimapPicture);
    EXPECT_FALSE(gui->minimapTarget);
    EXPECT_TRUE(gui->revealedCircles.empty());
    device->clearRecord();
    gui->revealMinimap(0.5f, 0.5f, 1.0f);
    renderCorner(0.5f, 0.5f, false);
    EXPECT_TRUE(gui->revealedCircles.empty());
    EXPECT_TRUE(device->draws().empty());
    EXPECT_TRUE(layer(view->drawLayer).empty());
    EXPECT_FALSE(gui->grabMinimap());
}

TEST_F(MinimapTest, CirclesGrowWithTheRevealVariableAndFollowTheFit) {
    struct Case {
        const char* name;
        double reveal;      // the player's "minimapreveal"
        float radius;       // the reveal's radius
        bool fitted;
        double playerX, playerY;
        float half;         // expected half side in pixels
        float centreX, centreY;
    };
    // Map size 120: fractions x / 240 + 0.5. Borders left -60, right 0, bottom 0, top 60:
    // the fitted square is 60 wide around (-30, 30), four times the whole map's scale.
    const Case cases[] = {
        {"base", 0.0, 1.0f, false, 0.0, 0.0, 3.0f, 32.0f, 32.0f},
        {"one more reveal", 1.0, 1.0f, false, 0.0, 0.0, 6.0f, 32.0f, 32.0f},
        {"script radius", 0.0, 2.5f, false, 60.0, -60.0, 8.0f, 48.0f, 16.0f},
        {"fitted centre", 0.0, 1.0f, true, -30.0, 30.0, 12.0f, 32.0f, 32.0f},
        {"fitted corner", 0.0, 1.0f, true, -60.0, 0.0, 12.0f, 0.0f, 0.0f},
    };
    world->borders[0] = 0.0, world->borders[1] = 0.0, world->borders[2] = 60.0, world->borders[3] = -60.0;
    ASSERT_EQ(world->getMapSize(), 120.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->minimapFitsBorders = c.fitted ? 1 : 0;
        player->setVariable(25, c.reveal);
        gui->loadMinimap("maps/valley.png");
        device->clearRecord();
        gui->revealMinimap(static_cast<float>(c.playerX / 240.0 + 0.5), static_cast<float>(c.playerY / 240.0 + 0.5),
                           c.radius);
        const std::vector<platform::RecordedDraw> draws = circleDraws();
        ASSERT_EQ(draws.size(), 1u);
        const platform::RecordedDraw& d = draws[0];
        EXPECT_EQ(d.fvf, kCircleFvf);
        EXPECT_EQ(d.states.textures[0], gui->minimapPicture);
        EXPECT_EQ(d.states.get(platform::RenderState::ShadeMode), platform::rs(platform::ShadeMode::Flat));
        EXPECT_EQ(d.states.get(platform::RenderState::ZEnable), 0u);
        float x1, y1, x2, y2;
        squareBounds(d, x1, y1, x2, y2);
        EXPECT_FLOAT_EQ((x2 - x1) * 0.5f, c.half);
        EXPECT_FLOAT_EQ((y2 - y1) * 0.5f, c.half);
        EXPECT_FLOAT_EQ((x1 + x2) * 0.5f, c.centreX);
        EXPECT_FLOAT_EQ((y1 + y2) * 0.5f, c.centreY);
        // The target is a render target again afterwards: the screen.
        EXPECT_FALSE(device->getRenderTarget());
    }
    world->minimapFitsBorders = 0;
    player->setVariable(25, 0.0);
}

TEST_F(MinimapTest, StoredMinimapComesBackThroughASavedMap) {
    gui->loadMinimap("maps/valley.png");
    const MinimapImage stored = patternImage(64, 64);
    gui->createMinimapTarget(&stored);
    ASSERT_TRUE(gui->minimapTarget);
    std::unique_ptr<MinimapImage> grabbed = gui->grabMinimap();
    ASSERT_TRUE(grabbed);
    expectSameColours(*grabbed, stored, 0);

    // Saved with the map and read back: the next GUI starts from the same picture.
    const std::string path = root_ + "/valley.map";
    ASSERT_TRUE(saveWorld(world, path, false, grabbed.get()));
    World loaded(view.get(), false);
    ASSERT_TRUE(loadWorld(&loaded, path));
    ASSERT_FALSE(loaded.minimapPicture.empty());
    FerrowsGUI next(view.get(), kPlayerId);
    next.loadMinimap("maps/valley.png");
    next.createMinimapTarget(&loaded.minimapPicture);
    std::unique_ptr<MinimapImage> again = next.grabMinimap();
    ASSERT_TRUE(again);
    expectSameColours(*again, stored, 6); // the map keeps it as a JPEG
    currentWorld = world;
}

TEST_F(MinimapTest, RebuiltAfterADeviceReset) {
    getSinglePlayer().gui = gui.get();
    gui->loadMinimap("maps/valley.png");
    const MinimapImage stored = patternImage(64, 64);
    gui->createMinimapTarget(&stored);
    device->clearRecord();
    gui->revealMinimap(0.25f, 0.5f, 1.0f);
    gui->revealMinimap(0.75f, 0.6f, 2.0f);
    const std::vector<platform::RecordedDraw> before = circleDraws();
    ASSERT_EQ(before.size(), 2u);
    std::unique_ptr<MinimapImage> beforeGrab = gui->grabMinimap();

    device->clearRecord();
    view->forceDeviceLoss(1);
    for (int i = 0; i < 3 && view->deviceLost; ++i) EXPECT_TRUE(view->pumpMessages());
    ASSERT_FALSE(view->deviceLost);
    ASSERT_TRUE(gui->minimapTarget);
    const std::vector<platform::RecordedDraw> after = circleDraws();
    ASSERT_EQ(after.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(after[i].vertices, before[i].vertices);
    std::unique_ptr<MinimapImage> afterGrab = gui->grabMinimap();
    ASSERT_TRUE(afterGrab);
    expectSameColours(*afterGrab, *beforeGrab, 0);

    // While lost there is no target: nothing is drawn or grabbed, and a reveal is only
    // kept; the reset paints it with the others.
    gui->onDeviceLost();
    view->deviceLost = true;
    EXPECT_FALSE(gui->minimapTarget);
    EXPECT_FALSE(gui->grabMinimap());
    device->clearRecord();
    renderCorner(0.5f, 0.5f, false);
    gui->revealMinimap(0.1f, 0.1f, 1.0f);
    EXPECT_TRUE(device->draws().empty());
    EXPECT_FALSE(gui->minimapTarget);
    EXPECT_EQ(gui->revealedCircles.size(), 3u);
    view->deviceLost = false;
    gui->onDeviceReset();
    EXPECT_TRUE(gui->minimapTarget);
    EXPECT_EQ(circleDraws().size(), 3u);
}

TEST_F(MinimapTest, CornerMapSizePlaceZoomAndSunAndMoon) {
    gui->loadMinimap("maps/valley.png");
    gui->revealMinimap(0.5f, 0.5f, 1.0f);
    struct Case {
        float zoom;
        float u, v;
        float halfWidth;  // of the shown part, in picture fractions
    };
    for (const Case& c : {Case{5.0f, 0.5f, 0.5f, 0.15f}, Case{10.0f, 0.3f, 0.8f, 0.2f}}) {
        SCOPED_TRACE(c.zoom);
        getSinglePlayer().minimapZoom = c.zoom;
        device->clearRecord();
        clearFrame();
        renderCorner(c.u, c.v, false);
        const platform::RecordedDraw* d = cornerDraw();
        ASSERT_NE(d, nullptr);
        // 220 px at font scale 1 on 1024 x 768, 5 % beyond the right and the top edge.
        float x1, y1, x2, y2;
        squareBounds(*d, x1, y1, x2, y2);
        EXPECT_FLOAT_EQ(x1, 1024.0f - 0.95f * 220.0f);
        EXPECT_FLOAT_EQ(x2, 1024.0f + 0.05f * 220.0f);
        EXPECT_FLOAT_EQ(y1, -0.05f * 220.0f);
        EXPECT_FLOAT_EQ(y2, 0.95f * 220.0f);
        // Stage-0 coordinates (after x, y, z, rhw and the colour) around the player.
        float u1 = 1e9f, u2 = -1e9f, v1 = 1e9f, v2 = -1e9f;
        for (uint32_t i = 0; i < d->vertexCount(); ++i) {
            u1 = std::min(u1, vertexFloat(*d, i, 20)), u2 = std::max(u2, vertexFloat(*d, i, 20));
            v1 = std::min(v1, vertexFloat(*d, i, 24)), v2 = std::max(v2, vertexFloat(*d, i, 24));
        }
        EXPECT_NEAR(u1, c.u - c.halfWidth, 1e-5);
        EXPECT_NEAR(u2, c.u + c.halfWidth, 1e-5);
        EXPECT_NEAR(v1, 1.0f - c.v - c.halfWidth, 1e-5);
        EXPECT_NEAR(v2, 1.0f - c.v + c.halfWidth, 1e-5);
    }

    // The frame over the square, and the sun and moon opposite each other on the ring.
    const float cx = (1.0f - 0.95f * 220.0f / 1024.0f + 1.0f + 0.05f * 220.0f / 1024.0f) * 0.5f;
    const float cy = (-0.05f * 220.0f / 768.0f + 0.95f * 220.0f / 768.0f) * 0.5f;
    GuiDrawCommand frame, sun, moon;
    for (const GuiDrawCommand& c : ofKind(view->drawLayer, GuiDrawKind::Image)) {
        if (c.texture == gui->texture(GuiTexture::MinimapFrame)) frame = c;
        if (c.texture == gui->texture(GuiTexture::Sun)) sun = c;
        if (c.texture == gui->texture(GuiTexture::Moon)) moon = c;
    }
    ASSERT_EQ(frame.kind, GuiDrawKind::Image);
    EXPECT_TRUE(frame.pixelSnap);
    EXPECT_FLOAT_EQ(frame.points[0].x, 1.0f - 0.95f * 220.0f / 1024.0f);
    ASSERT_EQ(sun.kind, GuiDrawKind::Image);
    ASSERT_EQ(moon.kind, GuiDrawKind::Image);
    auto centre = [](const GuiDrawCommand& c, float& x, float& y) {
        float x1 = 1e9f, x2 = -1e9f, y1 = 1e9f, y2 = -1e9f;
        for (const GuiPoint& p : c.points) { // the command counts y from the bottom
            x1 = std::min(x1, p.x), x2 = std::max(x2, p.x);
            y1 = std::min(y1, 1.0f - p.y), y2 = std::max(y2, 1.0f - p.y);
        }
        x = (x1 + x2) * 0.5f;
        y = (y1 + y2) * 0.5f;
        return x2 - x1;
    };
    float sx, sy, mx, my;
    EXPECT_NEAR(centre(sun, sx, sy), 0.02f, 1e-6);
    EXPECT_NEAR(centre(moon, mx, my), 0.017f, 1e-6);
    const double angle = (world->getTimeOfDay() / 24.0 + 0.25) * 2.0 * 3.14159265358979323846;
    EXPECT_NEAR(sx, cx + std::cos(angle) * 0.82 * 220.0 * 0.5 / 1024.0, 1e-5);
    EXPECT_NEAR(sy, cy + std::sin(angle) * 0.82 * 220.0 * 0.5 / 768.0, 1e-5);
    EXPECT_NEAR(mx - cx, -(sx - cx), 1e-5);
    EXPECT_NEAR(my - cy, -(sy - cy), 1e-5);
}

TEST_F(MinimapTest, ClickIntoTheAreaMap) {
    gui->loadMinimap("maps/valley.png");
    gui->revealMinimap(0.5f, 0.5f, 1.0f);
    // The round part's centre is 0.45 x 220 px from the right and the top; its radius 93.5 px.
    const int cx = 1024 - 99, cy = 99;
    struct Case {
        const char* name;
        int x, y;
        bool pressed, noClick, opens;
    };
    const Case cases[] = {
        {"press on it", cx, cy, true, false, true},
        {"press near the rim", cx - 90, cy, true, false, true},
        {"press in the square's corner", cx - 97, cy + 97, true, false, false},
        {"another window took the mouse", cx, cy, true, true, false},
        {"hover only", cx, cy, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getSinglePlayer().areaMapOpen = 0;
        setMouse(c.x, c.y);
        view->leftPressed = c.pressed;
        renderCorner(0.5f, 0.5f, c.noClick);
        view->leftPressed = false;
        EXPECT_EQ(getSinglePlayer().areaMapOpen != 0, c.opens);
    }
}

} // namespace
} // namespace minimaptest
