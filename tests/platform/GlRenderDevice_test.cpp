// Pixel tests of the OpenGL device: each draws a small frame, presents it and reads the
// presented copy back. They need a display (run under xvfb-run, or SDL_VIDEODRIVER=offscreen)
// and skip only when no GL 3.3 window can be opened at all.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/DirectXErrors.h"
#include "platform/gl/GlRenderDevice.h"
#include "platform/gl/GlWindow.h"

using namespace platform;

namespace {

// The back buffer and window size. Every test reads pixels at fractions of these, so W / 2 = 32
// and H / 2 = 24 is the centre, and W / 4 = 16 lies in the left half.
constexpr int W = 64, H = 48;

// Position followed by a packed ARGB colour, in the order Fvf::Xyz | Fvf::Diffuse expects.
// drawPrimitiveUP takes the stride from sizeof, so no padding may slip in.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};
// Position, normal and then colour, the order of Fvf::Xyz | Fvf::Normal | Fvf::Diffuse. It is used
// both for the lit triangle and for the managed vertex buffer of the point-light test.
struct LitVertex {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
};
// A pre-transformed vertex: x and y in pixels, z as the depth written, rhw, colour and one texture
// coordinate pair. The field order must match ScreenFvf below.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
struct WorldTexVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// Pre-transformed position, diffuse colour and one texture set, in the same order as the
// ScreenVertex fields.
constexpr uint32_t ScreenFvf = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1;

// Shift 16 gives red, 8 green and 0 blue. For example, 0xFF204060 with shift 8 gives 0x40 = 64.
int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

::testing::AssertionResult near(uint32_t actual, int r, int g, int b, int tolerance = 3) {
    // Alpha is never compared. Each of red, green and blue must lie within the tolerance,
    // inclusive. For example, 0xFF214161 against (0x20, 0x40, 0x60) is off by 1 on each channel
    // and passes at the default 3.
    const int ar = channel(actual, 16), ag = channel(actual, 8), ab = channel(actual, 0);
    if (std::abs(ar - r) <= tolerance && std::abs(ag - g) <= tolerance && std::abs(ab - b) <= tolerance)
        return ::testing::AssertionSuccess();
    // The failure names both the read and the expected triplet, so a failed pixel check shows what
    // was on screen.
    return ::testing::AssertionFailure() << "pixel (" << ar << ", " << ag << ", " << ab << ") expected (" << r << ", "
                                         << g << ", " << b << ")";
}

// Reads a whole file from the data folder under the source directory. A file that cannot be opened
// streams no characters, so the result is an empty string; the shader test asserts against that.
std::string readDataFile(const char* name) {
    const auto path = std::filesystem::path(TALLOWFEN_SOURCE_DIR) / "data" / name;
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a fresh W×H window and device. SetUp skips the test when no window can be made,
// and stops it when the device cannot be created on that window.
class GlRenderDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // GTEST_SKIP returns from SetUp, and the test body then does not run.
        if (!window.create("Tallowfen", W, H, false, false, error))
            GTEST_SKIP() << "no GL 3.3 window here: " << error;
        // The device is built on the window, which is why TearDown releases the device before
        // destroying the window.
        device = std::make_unique<GlRenderDevice>(window);
        // The back buffer matches the window, so readPresentedFrame reports exactly W×H.
        params.backBufferWidth = W;
        params.backBufferHeight = H;
        // params is kept as a member because the loss and render-target tests pass the same
        // parameters to reset().
        ASSERT_EQ(device->create(params), D3D_OK);
    }
    void TearDown() override {
        // The device goes first because it was created from the window.
        device.reset();
        window.destroy();
    }

    // Fixed-function set-up for untextured colour: the vertex colour straight through.
    void colourStates() {
        // Lighting is off so the vertex colour is not replaced by a lit one. Stage 0 then selects
        // the diffuse colour for both colour and alpha, so no bound texture can change the result.
        device->setRenderState(RenderState::Lighting, 0);
        device->setTextureStageState(0, TextureStageState::ColorOp, rs(TextureOp::SelectArg1));
        device->setTextureStageState(0, TextureStageState::ColorArg1, rs(TextureArg::Diffuse));
        device->setTextureStageState(0, TextureStageState::AlphaOp, rs(TextureOp::SelectArg1));
        device->setTextureStageState(0, TextureStageState::AlphaArg1, rs(TextureArg::Diffuse));
    }

    // A screen-space quad from (x1, y1) to (x2, y2) pixels at depth z.
    void quad(float x1, float y1, float x2, float y2, float z, uint32_t colour) {
        // Strip order is top-left, top-right, bottom-left, bottom-right, giving two triangles that
        // cover the rectangle. rhw is 1, and u and v run over 0..1, so a bound texture maps
        // exactly once across the quad.
        const ScreenVertex v[4] = {{x1, y1, z, 1, colour, 0, 0},
                                   {x2, y1, z, 1, colour, 1, 0},
                                   {x1, y2, z, 1, colour, 0, 1},
                                   {x2, y2, z, 1, colour, 1, 1}};
        device->setFVF(ScreenFvf);
        // Two triangles come from a strip of four vertices.
        EXPECT_EQ(device->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(ScreenVertex)), D3D_OK);
    }

    // Presents, then reads back the presented copy and checks its size. The resize keeps at()
    // inside the vector even when the read failed, in which case the expectations above have
    // already reported it.
    std::vector<uint32_t> presentAndRead() {
        EXPECT_EQ(device->present(), D3D_OK);
        std::vector<uint32_t> frame;
        int w = 0, h = 0;
        EXPECT_TRUE(device->readPresentedFrame(frame, w, h));
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);
        frame.resize(static_cast<size_t>(W) * H);
        return frame;
    }

    // Row-major with the top row first. For example, (2, 2) is index 2 × 64 + 2 = 130.
    static uint32_t at(const std::vector<uint32_t>& f, int x, int y) { return f[static_cast<size_t>(y) * W + x]; }

    // The sun-lit triangle in the upper half and a debug line in the lower half, seen by a
    // perspective camera from z -10.
    void drawSunScene() {
        // The clear colour is 0x204060, which checkSunScene expects in the corner and below the
        // triangle. Depth is cleared to 1.
        device->clear({}, ClearTarget | ClearZBuffer, 0xFF204060u, 1.0f, 0);
        ASSERT_EQ(device->beginScene(), D3D_OK);
        // A left-handed camera at z -10 looks at the origin with y up. The field of view is 0.9
        // rad, the aspect is 64 / 48, and the near and far planes are 1 and 100.
        device->setTransform(TransformKind::World, vmath::identity());
        device->setTransform(TransformKind::View, vmath::lookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
        device->setTransform(TransformKind::Projection,
                             vmath::perspectiveFovLH(0.9f, static_cast<float>(W) / H, 1.0f, 100.0f));
        // Global ambient and sun ambient are both 0, so only the diffuse term lights the triangle.
        // The normal (0, 0, -1) faces the sun's direction (0, 0, 1) head-on, giving material (1,
        // 1, 1) × sun (1, 0.5, 0) = (255, 127.5, 0), which is checked as (255, 128, 0) within 3.
        device->setRenderState(RenderState::Lighting, 1);
        device->setRenderState(RenderState::Ambient, 0);
        // With no culling, the triangle's winding does not decide whether it is drawn.
        device->setRenderState(RenderState::CullMode, rs(CullMode::None));
        Light sun;
        sun.type = LightType::Directional;
        sun.direction = {0, 0, 1};
        sun.diffuse = {1.0f, 0.5f, 0.0f, 1};
        sun.ambient = {0, 0, 0, 1};
        device->setLight(0, sun);
        device->lightEnable(0, true);
        Material m;
        m.diffuse = {1, 1, 1, 1};
        device->setMaterial(m);
        // The material is taken as the diffuse source, so the white vertex colour does not feed
        // the lighting; only the material does.
        device->setRenderState(RenderState::DiffuseMaterialSource, rs(MaterialSource::Material));
        // The triangle spans world y 0.5 to 4, which is above the centre row, where the check six
        // rows up finds it.
        const LitVertex tri[3] = {{-3, 0.5f, 0, 0, 0, -1, 0xFFFFFFFF},
                                  {0, 4, 0, 0, 0, -1, 0xFFFFFFFF},
                                  {3, 0.5f, 0, 0, 0, -1, 0xFFFFFFFF}};
        device->setFVF(Fvf::Xyz | Fvf::Normal | Fvf::Diffuse);
        EXPECT_EQ(device->drawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(LitVertex)), D3D_OK);
        // Lighting goes off again before the line, so its green vertex colour shows unlit.
        colourStates();
        // The line lies at world y -2, below the centre, and is looked for only in the lower half.
        const ColourVertex line[2] = {{-6, -2, 0, 0xFF00FF00u}, {6, -2, 0, 0xFF00FF00u}};
        device->setFVF(Fvf::Xyz | Fvf::Diffuse);
        EXPECT_EQ(device->drawPrimitiveUP(PrimitiveType::LineList, 1, line, sizeof(ColourVertex)), D3D_OK);
        ASSERT_EQ(device->endScene(), D3D_OK);
    }

    void checkSunScene(const std::vector<uint32_t>& f) {
        // The pixel six rows below the centre must show the clear colour: neither the triangle nor
        // the line may reach it.
        EXPECT_TRUE(near(at(f, 2, 2), 0x20, 0x40, 0x60));          // clear colour in a corner
        EXPECT_TRUE(near(at(f, W / 2, H / 2 - 6), 255, 128, 0));   // the triangle: sun colour, upper half
        EXPECT_TRUE(near(at(f, W / 2, H / 2 + 6), 0x20, 0x40, 0x60));
        int lineRows = 0;
        // The loop scans the centre column from the middle row down, counting pure green pixels
        // within a tolerance of 2. One or two rows are accepted, so the line may rasterise into a
        // single row or straddle two.
        for (int y = H / 2; y < H; ++y) lineRows += near(at(f, W / 2, y), 0, 255, 0, 2) ? 1 : 0;
        EXPECT_GE(lineRows, 1);  // the debug line, below the middle
        EXPECT_LE(lineRows, 2);
    }

    GlWindow window;
    std::unique_ptr<GlRenderDevice> device;
    PresentParameters params;
};

TEST_F(GlRenderDeviceTest, SunLitTriangleAndDebugLineAlsoAfterLossAndReset) {
    EXPECT_NE(device->adapterDescription().find("3."), std::string::npos);
    // The shown code expects eight lights to be reported.
    EXPECT_EQ(device->caps().maxActiveLights, 8);
    drawSunScene();
    checkSunScene(presentAndRead());

    // A forced loss: frames are refused until the reset, then the same scene draws the same.
    device->simulateDeviceLoss();
    // After a simulated loss, the first query reports DEVICELOST and the next DEVICENOTRESET.
    // Presenting is refused in the meantime.
    EXPECT_EQ(device->testCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->testCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->present(), D3DERR_DEVICELOST);
    ASSERT_EQ(device->reset(params), D3D_OK);
    EXPECT_EQ(device->testCooperativeLevel(), D3D_OK);
    // Lighting reads 1 and light 0 is disabled after the reset, so states are back at their
    // defaults. This is why drawSunScene sets every state it needs again instead of relying on the
    // first frame.
    EXPECT_EQ(device->getRenderState(RenderState::Lighting), 1u);  // states back at their defaults
    EXPECT_FALSE(device->isLightEnabled(0));
    drawSunScene();
    checkSunScene(presentAndRead());

    // The context itself goes away: every GL object is made anew at the reset.
    device->simulateContextLoss();
    // Losing the context also reports DEVICELOST. The reset that follows must rebuild everything
    // before the same scene can match.
    EXPECT_EQ(device->testCooperativeLevel(), D3DERR_DEVICELOST);
    ASSERT_EQ(device->reset(params), D3D_OK);
    drawSunScene();
    checkSunScene(presentAndRead());
}

TEST_F(GlRenderDeviceTest, BlendKindsCombineSourceAndDestinationAsDirect3D) {
    // Destination (0.2, 0.4, 0.6); source (0.8, 0.6, 0.2) with alpha 0.5.
    struct Case {
        Blend src, dst;
        float expect[3];
    };
    // These are the clear colour 0x336699 and the quad colour 0xCC9933 as fractions, with alpha
    // 0x80 / 255 ≈ 0.502. For example, SrcAlpha/InvSrcAlpha red is 0.8 × 0.502 + 0.2 × 0.498 ≈
    // 0.501, which rounds to 128.
    const float d[3] = {0x33 / 255.f, 0x66 / 255.f, 0x99 / 255.f};
    const float s[3] = {0xCC / 255.f, 0x99 / 255.f, 0x33 / 255.f};
    const float a = 0x80 / 255.f;
    std::vector<Case> cases;
    Case c{};
    // Each case pairs a source and a destination factor with the result of source × srcFactor +
    // destination × dstFactor per channel.
    c = {Blend::SrcAlpha, Blend::InvSrcAlpha, {}};
    for (int i = 0; i < 3; ++i) c.expect[i] = s[i] * a + d[i] * (1 - a);
    cases.push_back(c);
    // For red, 0.8 + 0.2 × (1 − 0.8) = 0.84, which becomes 214.
    c = {Blend::One, Blend::InvSrcColor, {}};
    for (int i = 0; i < 3; ++i) c.expect[i] = s[i] + d[i] * (1 - s[i]);
    cases.push_back(c);
    c = {Blend::SrcColor, Blend::InvSrcColor, {}};
    // The source colour serves as its own factor, so each channel is squared.
    for (int i = 0; i < 3; ++i) c.expect[i] = s[i] * s[i] + d[i] * (1 - s[i]);
    cases.push_back(c);
    c = {Blend::Zero, Blend::InvSrcColor, {}};
    // Only the destination, darkened by the inverted source colour, remains.
    for (int i = 0; i < 3; ++i) c.expect[i] = d[i] * (1 - s[i]);
    cases.push_back(c);
    for (const Case& k : cases) {
        // The screen is cleared on every pass, so each case blends against the same destination.
        device->clear({}, ClearTarget | ClearZBuffer, 0xFF336699u, 1, 0);
        device->beginScene();
        colourStates();
        device->setRenderState(RenderState::AlphaBlendEnable, 1);
        device->setRenderState(RenderState::SrcBlend, rs(k.src));
        device->setRenderState(RenderState::DestBlend, rs(k.dst));
        // A full-screen quad at depth 0.5 passes the depth test against the cleared 1.
        quad(0, 0, W, H, 0.5f, 0x80CC9933u);
        device->endScene();
        const auto f = presentAndRead();
        // The expected fractions are rounded to 0..255 and compared within 3. A failure names the
        // blend pair.
        EXPECT_TRUE(near(at(f, W / 2, H / 2), static_cast<int>(std::lround(k.expect[0] * 255)),
                         static_cast<int>(std::lround(k.expect[1] * 255)), static_cast<int>(std::lround(k.expect[2] * 255))))
            << "blend " << rs(k.src) << "/" << rs(k.dst);
    }
}

TEST_F(GlRenderDeviceTest, AlphaTestGreaterOrEqualKeepsTheReferenceItself) {
    device->clear({}, ClearTarget | ClearZBuffer, 0xFF000000u, 1, 0);
    device->beginScene();
    colourStates();
    // The quad alpha is 0x64 = 100. GreaterEqual keeps it at reference 100 and drops it at 101, so
    // the left half is red and the right half stays black.
    device->setRenderState(RenderState::AlphaTestEnable, 1);
    device->setRenderState(RenderState::AlphaFunc, rs(CompareFunc::GreaterEqual));
    device->setRenderState(RenderState::AlphaRef, 100);
    quad(0, 0, W / 2, H, 0.5f, 0x64FF0000u);  // alpha 100: kept
    device->setRenderState(RenderState::AlphaRef, 101);
    quad(W / 2, 0, W, H, 0.5f, 0x64FF0000u);  // alpha 100 below 101: dropped
    device->endScene();
    const auto f = presentAndRead();
    EXPECT_TRUE(near(at(f, W / 4, H / 2), 255, 0, 0));
    EXPECT_TRUE(near(at(f, 3 * W / 4, H / 2), 0, 0, 0));
}

TEST_F(GlRenderDeviceTest, DepthTestDepthBiasAndTheZeroToOneRange) {
    device->clear({}, ClearTarget | ClearZBuffer, 0xFF000000u, 1, 0);
    device->beginScene();
    colourStates();
    // Red at depth 0.2 covers the whole screen first and sets the depth every later quad is
    // compared with.
    quad(0, 0, W, H, 0.2f, 0xFFFF0000u);                 // near: red
    quad(0, 0, W / 3, H, 0.8f, 0xFF00FF00u);             // farther: hidden
    // The bias is passed as the bits of a float. Green at 0.8 is expected to show in the middle
    // third, which requires the biased depth to come out below red's 0.2.
    device->setRenderState(RenderState::DepthBias, floatBits(-0.7f));
    quad(W / 3, 0, 2 * W / 3, H, 0.8f, 0xFF00FF00u);     // pulled in front by the bias
    // The bias is reset to 0 so the remaining quads are unaffected. With ZEnable 0, the blue at
    // 0.99 is drawn over the red without a test.
    device->setRenderState(RenderState::DepthBias, floatBits(0.0f));
    device->setRenderState(RenderState::ZEnable, 0);
    quad(2 * W / 3, 0, W, H / 2, 0.99f, 0xFF0000FFu);    // no depth test: drawn over
    device->setRenderState(RenderState::ZEnable, 1);
    // With the depth test back on, 0.999 is still a valid depth in 0..1 but loses to red's 0.2, so
    // the bottom of the right third stays red.
    quad(2 * W / 3, H / 2, W, H, 0.999f, 0xFF0000FFu);   // still inside 0..1, but behind
    device->endScene();
    const auto f = presentAndRead();
    // Sample points: W / 6 lies in the left third, W / 2 in the middle third, and 5 W / 6 in the
    // right third at a quarter and at three quarters of the height.
    EXPECT_TRUE(near(at(f, W / 6, H / 2), 255, 0, 0));
    EXPECT_TRUE(near(at(f, W / 2, H / 2), 0, 255, 0));
    EXPECT_TRUE(near(at(f, 5 * W / 6, H / 4), 0, 0, 255));
    EXPECT_TRUE(near(at(f, 5 * W / 6, 3 * H / 4), 255, 0, 0));
}

TEST_F(GlRenderDeviceTest, LinearFogMixesByViewDepthAndCullingDropsCounterClockwise) {
    device->clear({}, ClearTarget | ClearZBuffer, 0xFF000000u, 1, 0);
    device->beginScene();
    colourStates();
    device->setTransform(TransformKind::View, vmath::lookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
    device->setTransform(TransformKind::Projection, vmath::perspectiveFovLH(0.9f, static_cast<float>(W) / H, 1, 100));
    // Linear fog runs from view depth 0 to 20. The triangles at z 0, seen from z -10, are at depth
    // 10, so the factor is (20 − 10) / 20 = 0.5 and red mixes half and half with the blue fog,
    // giving about (128, 0, 127).
    device->setRenderState(RenderState::FogEnable, 1);
    device->setRenderState(RenderState::FogVertexMode, rs(FogMode::Linear));
    device->setRenderState(RenderState::FogColor, 0xFF0000FFu);
    device->setRenderState(RenderState::FogStart, floatBits(0.0f));
    device->setRenderState(RenderState::FogEnd, floatBits(20.0f));
    device->setFVF(Fvf::Xyz | Fvf::Diffuse);
    // Clockwise on screen (left half): drawn with the default culling, half fogged at depth 10.
    const ColourVertex clockwise[3] = {{-5, 3, 0, 0xFFFF0000u}, {-0.5f, 3, 0, 0xFFFF0000u}, {-5, -3, 0, 0xFFFF0000u}};
    EXPECT_EQ(device->drawPrimitiveUP(PrimitiveType::TriangleList, 1, clockwise, sizeof(ColourVertex)), D3D_OK);
    // Counter-clockwise (right half): culled.
    const ColourVertex counter[3] = {{0.5f, 3, 0, 0xFFFF0000u}, {0.5f, -3, 0, 0xFFFF0000u}, {5, 3, 0, 0xFFFF0000u}};
    EXPECT_EQ(device->drawPrimitiveUP(PrimitiveType::TriangleList, 1, counter, sizeof(ColourVertex)), D3D_OK);
    device->endScene();
    const auto f = presentAndRead();
    // (20, 20) lies inside the left, clockwise triangle and is checked within 4. (38, 18) lies
    // inside the right triangle, which must have been culled and so stays black.
    EXPECT_TRUE(near(at(f, W / 2 - 12, H / 2 - 4), 128, 0, 127, 4));
    EXPECT_TRUE(near(at(f, W / 2 + 6, H / 2 - 6), 0, 0, 0));
}

TEST_F(GlRenderDeviceTest, X8R8G8B8TexturesSampleWithAlphaOne) {
    TextureHandle x8, a8;
    // Both textures are 2×2 with one level in the managed pool and differ only in format. The same
    // bytes, alpha 0, go into each.
    ASSERT_EQ(device->createTexture(2, 2, 1, 0, PixelFormat::X8R8G8B8, Pool::Managed, x8), D3D_OK);
    ASSERT_EQ(device->createTexture(2, 2, 1, 0, PixelFormat::A8R8G8B8, Pool::Managed, a8), D3D_OK);
    for (TextureHandle t : {x8, a8}) {
        LockedRect r;
        ASSERT_EQ(device->lockTexture(t, 0, r, 0), D3D_OK);
        for (int i = 0; i < 4; ++i) {
            // Blue, green, red, alpha 0: red when alpha counts as 1.
            r.bits[i * 4 + 0] = 0x00;
            r.bits[i * 4 + 1] = 0x00;
            r.bits[i * 4 + 2] = 0xFF;
            r.bits[i * 4 + 3] = 0x00;
        }
        ASSERT_EQ(device->unlockTexture(t, 0), D3D_OK);
    }
    device->clear({}, ClearTarget | ClearZBuffer, 0xFF000000u, 1, 0);
    device->beginScene();
    // Blending is SrcAlpha/InvSrcAlpha. A texel whose alpha counts as 1 draws full red over the
    // black clear; alpha 0 leaves the black. So the X8 half must be red and the A8 half black.
    device->setRenderState(RenderState::Lighting, 0);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, rs(Blend::SrcAlpha));
    device->setRenderState(RenderState::DestBlend, rs(Blend::InvSrcAlpha));
    device->setTexture(0, x8);
    quad(0, 0, W / 2, H, 0.5f, 0xFFFFFFFFu);
    device->setTexture(0, a8);
    quad(W / 2, 0, W, H, 0.5f, 0xFFFFFFFFu);
    device->endScene();
    const auto f = presentAndRead();
    EXPECT_TRUE(near(at(f, W / 4, H / 2), 255, 0, 0));
    EXPECT_TRUE(near(at(f, 3 * W / 4, H / 2), 0, 0, 0));
    device->release(x8);
    device->release(a8);
}

TEST_F(GlRenderDeviceTest, RenderTargetIsDrawnReadBackAndSampledTopRowFirst) {
    TextureHandle target, copy, source;
    // The render target lives in the default pool; the read-back copy and the source picture live
    // in system memory.
    ASSERT_EQ(device->createTexture(16, 16, 1, UsageRenderTarget, PixelFormat::X8R8G8B8, Pool::Default, target), D3D_OK);
    ASSERT_EQ(device->createTexture(16, 16, 1, 0, PixelFormat::X8R8G8B8, Pool::SystemMem, copy), D3D_OK);
    ASSERT_EQ(device->createTexture(16, 16, 1, 0, PixelFormat::X8R8G8B8, Pool::SystemMem, source), D3D_OK);
    // Reset is refused while the render target lives: its owner releases it first.
    EXPECT_EQ(device->reset(params), D3DERR_INVALIDCALL);
    // After the refused reset, the device still waits for one.
    ASSERT_EQ(device->testCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // The system-memory picture goes in first: its top half blue.
    LockedRect r;
    ASSERT_EQ(device->lockTexture(source, 0, r, 0), D3D_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t c = y < 8 ? 0xFF0000FFu : 0xFF000000u;
            // Rows are written through the pitch, not the width. The top eight rows get
            // 0xFF0000FF, blue in ARGB, and the rest black.
            std::memcpy(r.bits + y * r.pitch + x * 4, &c, 4);
        }
    device->unlockTexture(source, 0);
    // Once the target is released, the reset succeeds, and the target is then made anew.
    device->release(target);
    ASSERT_EQ(device->reset(params), D3D_OK);
    ASSERT_EQ(device->createTexture(16, 16, 1, UsageRenderTarget, PixelFormat::X8R8G8B8, Pool::Default, target), D3D_OK);
    // Copies the system-memory picture into the new target, which is how the blue top half gets
    // there before the draw.
    ASSERT_EQ(device->updateSurface(source, 0, target, 0), D3D_OK);

    // Then a red quad over its top-left quarter, drawn into the target.
    ASSERT_EQ(device->setRenderTarget(target), D3D_OK);
    // Binding the target sets the viewport to the target's size, 16.
    EXPECT_EQ(device->getViewport().width, 16u);
    // The back buffer's depth surface is saved and unbound for the draw into the target, then put
    // back once the draw is done.
    const DepthSurfaceHandle depth = device->getDepthStencilSurface();
    device->setDepthStencilSurface({});
    device->beginScene();
    colourStates();
    // Pixels 0..8 of 16 cover the top-left quarter.
    quad(0, 0, 8, 8, 0.5f, 0xFFFF0000u);
    device->endScene();
    device->setRenderTarget({});
    device->setDepthStencilSurface(depth);

    // Copies the target into the system-memory texture. texel() reads through the pitch, with row
    // 0 as the top, so red at (2, 2), blue at (12, 2) and black at (12, 12) show that the top row
    // comes first.
    ASSERT_EQ(device->getRenderTargetData(target, copy), D3D_OK);
    ASSERT_EQ(device->lockTexture(copy, 0, r, LockReadOnly), D3D_OK);
    auto texel = [&](int x, int y) {
        uint32_t c;
        std::memcpy(&c, r.bits + y * r.pitch + x * 4, 4);
        return c;
    };
    EXPECT_EQ(texel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(texel(12, 2), 0xFF0000FFu);
    EXPECT_EQ(texel(12, 12), 0xFF000000u);
    device->unlockTexture(copy, 0);

    // Sampled over the whole screen: the red quarter lands top left.
    device->clear({}, ClearTarget | ClearZBuffer, 0xFF808080u, 1, 0);
    device->beginScene();
    device->setRenderState(RenderState::Lighting, 0);
    // The texture is modulated with white diffuse, so the texture colour shows unchanged.
    // Stretched over W×H, the red quarter is sampled at (W / 8, H / 8).
    device->setTextureStageState(0, TextureStageState::ColorOp, rs(TextureOp::Modulate));
    device->setTextureStageState(0, TextureStageState::ColorArg1, rs(TextureArg::Texture));
    device->setTextureStageState(0, TextureStageState::ColorArg2, rs(TextureArg::Diffuse));
    device->setTexture(0, target);
    quad(0, 0, W, H, 0.5f, 0xFFFFFFFFu);
    device->endScene();
    const auto f = presentAndRead();
    EXPECT_TRUE(near(at(f, W / 8, H / 8), 255, 0, 0));
    EXPECT_TRUE(near(at(f, 7 * W / 8, H / 8), 0, 0, 255));
    EXPECT_TRUE(near(at(f, 7 * W / 8, 7 * H / 8), 0, 0, 0));
    // The window shows it the right way up.
    std::vector<uint8_t> shown;
    int sw = 0, sh = 0;
    ASSERT_TRUE(window.readFrontBuffer(shown, sw, sh));
    ASSERT_EQ(sw, W);
    ASSERT_EQ(sh, H);
    const auto windowPixel = [&](int x, int y) {
        // readFrontBuffer gives three bytes per pixel, red, green and blue, indexed here with row
        // 0 at the top. windowPixel packs them into ARGB so near() can be reused.
        const uint8_t* p = shown.data() + (static_cast<size_t>(y) * W + x) * 3;
        return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
    };
    EXPECT_TRUE(near(windowPixel(W / 8, H / 8), 255, 0, 0));
    EXPECT_TRUE(near(windowPixel(7 * W / 8, H / 8), 0, 0, 255));
    EXPECT_TRUE(near(windowPixel(7 * W / 8, 7 * H / 8), 0, 0, 0));

    // The front-buffer copy for screenshots holds the same picture.
    TextureHandle shot;
    // A W×H scratch texture takes the front-buffer copy. texel() still reads through r, which now
    // holds this lock and its pitch.
    ASSERT_EQ(device->createTexture(W, H, 1, 0, PixelFormat::A8R8G8B8, Pool::Scratch, shot), D3D_OK);
    ASSERT_EQ(device->getFrontBufferData(shot), D3D_OK);
    ASSERT_EQ(device->lockTexture(shot, 0, r, LockReadOnly), D3D_OK);
    EXPECT_TRUE(near(texel(W / 8, H / 8), 255, 0, 0));
    device->unlockTexture(shot, 0);
    // Every texture this test created is released, the rebuilt target included.
    for (TextureHandle* t : {&target, &copy, &source, &shot}) device->release(*t);
}

// Each level of a render target's chain can be drawn into; a draw that shrinks the texture
// by half samples the second level.
TEST_F(GlRenderDeviceTest, EachLevelOfARenderTargetIsDrawnIntoAndSampledByItsSize) {
    TextureHandle target;
    // Two levels, 16×16 and 8×8.
    ASSERT_EQ(device->createTexture(16, 16, 2, UsageRenderTarget, PixelFormat::X8R8G8B8, Pool::Default, target), D3D_OK);
    // Level 2 does not exist, and a level other than 0 is refused when no texture is given.
    EXPECT_EQ(device->setRenderTarget(target, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->setRenderTarget({}, 1), D3DERR_INVALIDCALL);
    const DepthSurfaceHandle depth = device->getDepthStencilSurface();
    device->setDepthStencilSurface({});
    const uint32_t colours[2] = {0xFFFF0000u, 0xFF0000FFu};
    // Level 0 gets red and level 1 gets blue. The viewport follows the level: 16 >> 0 = 16, then
    // 16 >> 1 = 8.
    for (uint32_t level = 0; level < 2; ++level) {
        ASSERT_EQ(device->setRenderTarget(target, level), D3D_OK);
        EXPECT_EQ(device->getViewport().width, 16u >> level);
        device->beginScene();
        colourStates();
        // The same quad covers the whole level whether the level is 16 or 8 pixels wide.
        quad(-0.5f, -0.5f, 16.0f, 16.0f, 0.5f, colours[level]);
        device->endScene();
    }
    // Going back to the back buffer restores the W-wide viewport.
    ASSERT_EQ(device->setRenderTarget({}), D3D_OK);
    EXPECT_EQ(device->getViewport().width, static_cast<uint32_t>(W));
    device->setDepthStencilSurface(depth);

    device->clear({}, ClearTarget | ClearZBuffer, 0xFF808080u, 1, 0);
    device->beginScene();
    device->setRenderState(RenderState::Lighting, 0);
    device->setTextureStageState(0, TextureStageState::ColorOp, rs(TextureOp::SelectArg1));
    device->setTextureStageState(0, TextureStageState::ColorArg1, rs(TextureArg::Texture));
    // Point filtering for minification, magnification and mipmaps makes each pixel take one texel
    // from one level, so the colours of the two levels never mix.
    for (SamplerState s : {SamplerState::MinFilter, SamplerState::MagFilter})
        device->setSamplerState(0, s, rs(TextureFilter::Point));
    device->setSamplerState(0, SamplerState::MipFilter, rs(TextureFilter::Point));
    device->setTexture(0, target);
    // A 16×16 quad samples the 16×16 texture one texel per pixel and gets level 0, red at (8, 8).
    // The 8×8 quad halves it and gets level 1, blue at (36, 4).
    quad(0, 0, 16, 16, 0.5f, 0xFFFFFFFFu);   // one texel a pixel: level 0
    quad(32, 0, 40, 8, 0.5f, 0xFFFFFFFFu);   // two texels a pixel: level 1
    device->endScene();
    const auto f = presentAndRead();
    EXPECT_TRUE(near(at(f, 8, 8), 255, 0, 0));
    EXPECT_TRUE(near(at(f, 36, 4), 0, 0, 255));
    device->release(target);
}

TEST_F(GlRenderDeviceTest, PixelEffectsFromTheDataFilesAndFlatShadingFromTheFirstVertex) {
    // Both effect sources come from the data folder. Only the grey one is asserted to be
    // non-empty.
    const std::string grey = readDataFile("grayscaleshader.ext");
    const std::string gold = readDataFile("goldshader.ext");
    ASSERT_FALSE(grey.empty());
    PixelShaderHandle greyShader, goldShader, broken;
    ASSERT_EQ(device->createPixelShader(grey, greyShader), D3D_OK);
    ASSERT_EQ(device->createPixelShader(gold, goldShader), D3D_OK);
    // A source that does not compile gives INVALIDCALL and leaves the handle empty.
    EXPECT_EQ(device->createPixelShader("vec4 pixelEffect(vec4 c) { return nonsense; }", broken), D3DERR_INVALIDCALL);
    EXPECT_FALSE(broken);

    device->clear({}, ClearTarget | ClearZBuffer, 0xFF000000u, 1, 0);
    device->beginScene();
    colourStates();
    // Grey turns pure red into the uniform grey 76. Gold is checked only for the order red > green
    // > blue.
    device->setPixelShader(greyShader);
    quad(0, 0, W / 3, H, 0.5f, 0xFFFF0000u);
    device->setPixelShader(goldShader);
    quad(W / 3, 0, 2 * W / 3, H, 0.5f, 0xFFFF0000u);
    // An empty handle returns to the fixed function. Flat shading takes the first vertex's green
    // for the whole triangle even though the other two vertices are red and blue.
    device->setPixelShader({});
    device->setRenderState(RenderState::ShadeMode, rs(ShadeMode::Flat));
    const ScreenVertex tri[3] = {{2.0f * W / 3, 0, 0.5f, 1, 0xFF00FF00u, 0, 0},
                                 {W, 0, 0.5f, 1, 0xFFFF0000u, 0, 0},
                                 {2.0f * W / 3, H, 0.5f, 1, 0xFF0000FFu, 0, 0}};
    device->setFVF(ScreenFvf);
    device->drawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(ScreenVertex));
    device->endScene();
    const auto f = presentAndRead();
    EXPECT_TRUE(near(at(f, W / 6, H / 2), 76, 76, 76));
    const uint32_t g = at(f, W / 2, H / 2);
    EXPECT_GT(channel(g, 16), channel(g, 8));
    EXPECT_GT(channel(g, 8), channel(g, 0));
    // Both samples lie near the triangle's left edge, at the top and half way down, well inside
    // its green.
    EXPECT_TRUE(near(at(f, 2 * W / 3 + 3, 3), 0, 255, 0));
    EXPECT_TRUE(near(at(f, 2 * W / 3 + 2, H / 2), 0, 255, 0));
    // The broken shader was never made, so there is nothing to release for it.
    device->release(greyShader);
    device->release(goldShader);
}

TEST_F(GlRenderDeviceTest, PointLightReachesOnlyItsRangeAndManagedBuffersSurviveContextLoss) {
    // Two small world-space quads from managed buffers: one beside a point lamp, one out of
    // its range. Lighting is per vertex, as the fixed function's.
    VertexBufferHandle vb;
    IndexBufferHandle ib;
    // The vertex buffer holds 8 lit vertices and the index buffer 6 16-bit indices, 12 bytes. Both
    // are managed, which the second pass relies on.
    ASSERT_EQ(device->createVertexBuffer(8 * sizeof(LitVertex), UsageWriteOnly, Fvf::Xyz | Fvf::Normal | Fvf::Diffuse,
                                         Pool::Managed, vb), D3D_OK);
    ASSERT_EQ(device->createIndexBuffer(6 * 2, UsageWriteOnly, IndexFormat::Index16, Pool::Managed, ib), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(device->lockVertexBuffer(vb, 0, 0, data, 0), D3D_OK);
    const LitVertex quads[8] = {{-7, 1, 0, 0, 0, -1, 0xFFFFFFFF}, {-5, 1, 0, 0, 0, -1, 0xFFFFFFFF},
                                {-7, -1, 0, 0, 0, -1, 0xFFFFFFFF}, {-5, -1, 0, 0, 0, -1, 0xFFFFFFFF},
                                {5, 1, 0, 0, 0, -1, 0xFFFFFFFF}, {7, 1, 0, 0, 0, -1, 0xFFFFFFFF},
                                {5, -1, 0, 0, 0, -1, 0xFFFFFFFF}, {7, -1, 0, 0, 0, -1, 0xFFFFFFFF}};
    std::memcpy(data, quads, sizeof quads);
    device->unlockVertexBuffer(vb);
    ASSERT_EQ(device->lockIndexBuffer(ib, 0, 0, data, 0), D3D_OK);
    // 0, 1, 2 and 2, 1, 3 make two triangles from four vertices. Both quads share these indices
    // through the base vertex 0 or 4.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, indices, sizeof indices);
    device->unlockIndexBuffer(ib);

    // After pass 0 the context is lost and the device reset. Pass 1 draws from the same buffers
    // without refilling them, so their contents must come back on their own.
    for (int pass = 0; pass < 2; ++pass) {
        device->clear({}, ClearTarget | ClearZBuffer, 0xFF202020u, 1, 0);
        device->beginScene();
        // Transforms, light and material are set again on each pass because a reset returns states
        // to their defaults.
        device->setTransform(TransformKind::View, vmath::lookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
        device->setTransform(TransformKind::Projection,
                             vmath::perspectiveFovLH(1.2f, static_cast<float>(W) / H, 1, 100));
        device->setRenderState(RenderState::CullMode, rs(CullMode::None));
        Light lamp;
        lamp.type = LightType::Point;
        // The lamp sits one unit in front of the left quad's centre. attenuation0 1 alone means no
        // falloff with distance inside the range. Light index 3 is used instead of 0.
        lamp.position = {-6, 0, -1};
        lamp.range = 4;
        lamp.attenuation0 = 1;
        lamp.diffuse = {0, 1, 0, 1};
        device->setLight(3, lamp);
        device->lightEnable(3, true);
        Material m;
        m.diffuse = {1, 1, 1, 1};
        device->setMaterial(m);
        device->setFVF(Fvf::Xyz | Fvf::Normal | Fvf::Diffuse);
        device->setStreamSource(vb, 0, sizeof(LitVertex));
        device->setIndices(ib);
        // Base vertex 0, 4 vertices, start index 0 and 2 triangles draw the left quad. Base vertex
        // 4 draws the right one.
        EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), D3D_OK);
        EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 4, 0, 4, 0, 2), D3D_OK);
        device->endScene();
        const auto f = presentAndRead();
        // Projects world x on y = 0 through view × projection and maps clip x / w from −1..1 to
        // 0..W pixels.
        auto pixelOf = [&](float x) {
            const vmath::Vector4 p = vmath::transform(vmath::Vector3{x, 0, 0},
                                                      device->getTransform(TransformKind::View) *
                                                          device->getTransform(TransformKind::Projection));
            return static_cast<int>((p.x / p.w + 1) / 2 * W);
        };
        // Each corner is sqrt(3) from the lamp: green 255 / sqrt(3); the far quad unlit black.
        EXPECT_TRUE(near(at(f, pixelOf(-6), H / 2), 0, 147, 0, 4));
        // The right quad's nearest corners, (5, ±1, 0), are about 11.1 from the lamp, beyond its
        // range 4.
        EXPECT_TRUE(near(at(f, pixelOf(6), H / 2), 0, 0, 0));
        if (pass == 0) {
            // The loss happens only once, between the two passes.
            device->simulateContextLoss();
            ASSERT_EQ(device->reset(params), D3D_OK);
        }
    }
    device->release(vb);
    device->release(ib);
}

} // namespace
