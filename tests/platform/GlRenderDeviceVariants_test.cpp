// The OpenGL device's shader variants and what it keeps from draw to draw: every
// combination of texture stages draws what the fixed function computes, a value changed
// while another variant drew reaches the first one when it draws again, a draw that takes no
// texture ignores whatever its coordinates hold, a texture or pixel effect made after a
// released one is the one drawn, and the overdraw counter counts the
// fragments that pass the depth test only while it is on. They need a display (run under
// xvfb-run) and skip only when no GL 3.3 window can be opened at all.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "platform/DirectXErrors.h"
#include "platform/gl/GlRenderDevice.h"
#include "platform/gl/GlWindow.h"

using namespace platform;

namespace {

constexpr int kW = 64, kH = 48;

struct VariantVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

int channelOf(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

::testing::AssertionResult rgbNear(uint32_t actual, uint32_t rgb, int tolerance = 3) {
    for (int shift : {16, 8, 0})
        if (std::abs(channelOf(actual, shift) - channelOf(rgb, shift)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << (actual & 0xFFFFFF) << " expected 0x"
                                                 << (rgb & 0xFFFFFF);
    return ::testing::AssertionSuccess();
}

std::string effectFile(const char* name) {
    std::ifstream in(std::filesystem::path(TALLOWFEN_SOURCE_DIR) / "data" / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GlDeviceVariantsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!window.create("Tallowfen", kW, kH, false, false, error))
            GTEST_SKIP() << "no GL 3.3 window here: " << error;
        device = std::make_unique<GlRenderDevice>(window);
        params.backBufferWidth = kW;
        params.backBufferHeight = kH;
        ASSERT_EQ(device->create(params), D3D_OK);
        device->setRenderState(RenderState::Lighting, 0);
    }
    void TearDown() override {
        device.reset();
        window.destroy();
    }

    // A one-colour 2 x 2 texture.
    TextureHandle plainTexture(uint32_t argb) {
        TextureHandle t;
        EXPECT_EQ(device->createTexture(2, 2, 1, 0, PixelFormat::A8R8G8B8, Pool::Managed, t), D3D_OK);
        LockedRect r;
        if (device->lockTexture(t, 0, r, 0) == D3D_OK) {
            for (int i = 0; i < 4; ++i) std::memcpy(r.bits + (i / 2) * r.pitch + (i % 2) * 4, &argb, 4);
            device->unlockTexture(t, 0);
        }
        return t;
    }

    void stage(int i, TextureOp op, TextureArg a1, TextureArg a2) {
        device->setTextureStageState(i, TextureStageState::ColorOp, rs(op));
        device->setTextureStageState(i, TextureStageState::ColorArg1, rs(a1));
        device->setTextureStageState(i, TextureStageState::ColorArg2, rs(a2));
        device->setTextureStageState(i, TextureStageState::AlphaOp, rs(op));
        device->setTextureStageState(i, TextureStageState::AlphaArg1, rs(a1));
        device->setTextureStageState(i, TextureStageState::AlphaArg2, rs(a2));
    }

    // A screen-space quad over columns x1 .. x2, the whole height, at depth z.
    void band(float x1, float x2, float z, uint32_t colour) {
        const VariantVertex v[4] = {{x1, 0, z, 1, colour, 0, 0},
                                    {x2, 0, z, 1, colour, 1, 0},
                                    {x1, kH, z, 1, colour, 0, 1},
                                    {x2, kH, z, 1, colour, 1, 1}};
        device->setFVF(Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1);
        EXPECT_EQ(device->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(VariantVertex)), D3D_OK);
    }

    std::vector<uint32_t> presentAndRead() {
        EXPECT_EQ(device->present(), D3D_OK);
        std::vector<uint32_t> frame;
        int w = 0, h = 0;
        EXPECT_TRUE(device->readPresentedFrame(frame, w, h));
        frame.resize(static_cast<size_t>(kW) * kH);
        return frame;
    }
    static uint32_t pixel(const std::vector<uint32_t>& f, int x) { return f[static_cast<size_t>(kH / 2) * kW + x]; }

    GlWindow window;
    std::unique_ptr<GlRenderDevice> device;
    PresentParameters params;
};

// Diffuse red, texture factor green, stage 0's texture blue at half alpha, stage 1's grey.
TEST_F(GlDeviceVariantsTest, EachCombinationOfTextureStagesDrawsWhatTheFixedFunctionComputes) {
    struct Case {
        const char* name;
        TextureOp op0;
        TextureArg a0, b0;
        TextureOp op1;
        TextureArg a1, b1;
        bool alphaTest;
        uint32_t expected;
    };
    const Case cases[] = {
        {"diffuse only", TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Texture, TextureOp::Disable,
         TextureArg::Current, TextureArg::Current, false, 0xC00000},
        {"texture as second argument", TextureOp::SelectArg2, TextureArg::Diffuse, TextureArg::Texture,
         TextureOp::Disable, TextureArg::Current, TextureArg::Current, false, 0x0000FF},
        {"texture factor", TextureOp::SelectArg1, TextureArg::TFactor, TextureArg::Diffuse, TextureOp::Disable,
         TextureArg::Current, TextureArg::Current, false, 0x00FF00},
        {"texture times diffuse", TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse, TextureOp::Disable,
         TextureArg::Current, TextureArg::Current, false, 0x000000},
        {"second stage modulates the first", TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current,
         TextureOp::Modulate, TextureArg::Texture, TextureArg::Current, false, 0x600000},
        {"second stage after a disabled first is not run", TextureOp::Disable, TextureArg::Diffuse,
         TextureArg::Current, TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Current, false, 0xC00000},
        // Stage 0's texture alpha is 128: the alpha test (at least 200) drops it.
        {"alpha test on the texture's alpha", TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Diffuse,
         TextureOp::Disable, TextureArg::Current, TextureArg::Current, true, 0x101010},
    };
    TextureHandle blue = plainTexture(0x800000FFu), grey = plainTexture(0xFF808080u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->clear({}, ClearTarget | ClearZBuffer, 0xFF101010u, 1, 0);
        device->beginScene();
        device->setTexture(0, blue);
        device->setTexture(1, grey);
        device->setRenderState(RenderState::TextureFactor, 0xFF00FF00u);
        device->setRenderState(RenderState::AlphaTestEnable, c.alphaTest);
        device->setRenderState(RenderState::AlphaFunc, rs(CompareFunc::GreaterEqual));
        device->setRenderState(RenderState::AlphaRef, 200);
        stage(0, c.op0, c.a0, c.b0);
        stage(1, c.op1, c.a1, c.b1);
        band(0, kW, 0.5f, 0xFFC00000u);
        device->endScene();
        EXPECT_TRUE(rgbNear(pixel(presentAndRead(), kW / 2), c.expected));
    }
    stage(1, TextureOp::Disable, TextureArg::Current, TextureArg::Current);
    device->release(blue);
    device->release(grey);
}

// Each variant holds the uniforms it was last given; a value that changed while another
// variant drew must still reach it.
TEST_F(GlDeviceVariantsTest, AValueChangedWhileAnotherVariantDrewReachesTheFirstAgain) {
    device->clear({}, ClearTarget | ClearZBuffer, 0xFF000000u, 1, 0);
    device->beginScene();
    device->setRenderState(RenderState::TextureFactor, 0xFFFF0000u);
    stage(0, TextureOp::SelectArg1, TextureArg::TFactor, TextureArg::Diffuse);
    band(0, kW / 3, 0.5f, 0xFFFFFFFFu);
    // Another variant (the vertex colour) draws while the factor changes.
    stage(0, TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current);
    device->setRenderState(RenderState::TextureFactor, 0xFF0000FFu);
    band(kW / 3, 2 * kW / 3, 0.5f, 0xFF00FF00u);
    stage(0, TextureOp::SelectArg1, TextureArg::TFactor, TextureArg::Diffuse);
    band(2 * kW / 3, kW, 0.5f, 0xFFFFFFFFu);
    device->endScene();
    const auto f = presentAndRead();
    EXPECT_TRUE(rgbNear(pixel(f, kW / 6), 0xFF0000));
    EXPECT_TRUE(rgbNear(pixel(f, kW / 2), 0x00FF00));
    EXPECT_TRUE(rgbNear(pixel(f, 5 * kW / 6), 0x0000FF));
}

// A draw whose stages take no texture still carries its coordinates into the shader (so its
// inputs match the textured draws'); whatever they hold, not-a-number and infinities too,
// they change neither the colour nor the alpha it blends with.
TEST_F(GlDeviceVariantsTest, AnUntexturedDrawIgnoresWhateverItsCoordinatesHold) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float cases[][2] = {{0, 0}, {nan, nan}, {inf, -inf}, {-inf, 1e30f}, {nan, 2}};
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, rs(Blend::SrcAlpha));
    device->setRenderState(RenderState::DestBlend, rs(Blend::InvSrcAlpha));
    stage(0, TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current);
    device->setFVF(Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1);
    for (const auto& uv : cases) {
        SCOPED_TRACE(testing::Message() << "coordinates " << uv[0] << ", " << uv[1]);
        device->clear({}, ClearTarget | ClearZBuffer, 0xFF000000u, 1, 0);
        device->beginScene();
        const uint32_t halfWhite = 0x80FFFFFFu;
        const VariantVertex v[4] = {{0, 0, 0.5f, 1, halfWhite, uv[0], uv[1]},
                                    {kW, 0, 0.5f, 1, halfWhite, uv[1], uv[0]},
                                    {0, kH, 0.5f, 1, halfWhite, uv[0], uv[0]},
                                    {kW, kH, 0.5f, 1, halfWhite, uv[1], uv[1]}};
        EXPECT_EQ(device->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(VariantVertex)), D3D_OK);
        device->endScene();
        const auto f = presentAndRead();
        EXPECT_TRUE(rgbNear(pixel(f, kW / 2), 0x808080, 1));
    }
}

// GL may give a released texture's or program's name to the next one made: what was bound
// under that name before must not stand in for the new one.
TEST_F(GlDeviceVariantsTest, ATextureOrEffectMadeAfterAReleasedOneIsTheOneDrawn) {
    stage(0, TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Diffuse);
    TextureHandle first = plainTexture(0xFFFF0000u);
    PixelShaderHandle effect;
    ASSERT_EQ(device->createPixelShader(effectFile("grayscaleshader.ext"), effect), D3D_OK);
    device->clear({}, ClearTarget | ClearZBuffer, 0xFF000000u, 1, 0);
    device->beginScene();
    device->setTexture(0, first);
    band(0, kW / 2, 0.5f, 0xFFFFFFFFu);
    device->setPixelShader(effect);
    band(kW / 2, kW, 0.5f, 0xFFFFFFFFu);
    device->endScene();
    auto f = presentAndRead();
    EXPECT_TRUE(rgbNear(pixel(f, kW / 4), 0xFF0000));
    EXPECT_TRUE(rgbNear(pixel(f, 3 * kW / 4), 0x4C4C4C));

    device->setPixelShader({});
    device->release(first);
    device->release(effect);
    TextureHandle second = plainTexture(0xFF00FF00u);
    ASSERT_EQ(device->createPixelShader(effectFile("goldshader.ext"), effect), D3D_OK);
    device->clear({}, ClearTarget | ClearZBuffer, 0xFF000000u, 1, 0);
    device->beginScene();
    // The new texture goes to GL through stage 1 first (a draw that does not read it), so
    // stage 0 must bind it itself.
    device->setTexture(1, second);
    band(0, kW / 2, 0.5f, 0xFFFFFFFFu);
    device->setTexture(1, {});
    device->setTexture(0, second);
    band(0, kW / 2, 0.5f, 0xFFFFFFFFu);
    device->setPixelShader(effect);
    band(kW / 2, kW, 0.5f, 0xFFFFFFFFu);
    device->setPixelShader({});
    device->endScene();
    f = presentAndRead();
    EXPECT_TRUE(rgbNear(pixel(f, kW / 4), 0x00FF00));
    const uint32_t gold = pixel(f, 3 * kW / 4);  // warm: red over green over blue
    EXPECT_GT(channelOf(gold, 16), channelOf(gold, 8));
    EXPECT_GT(channelOf(gold, 8), channelOf(gold, 0));
    device->release(second);
    device->release(effect);
}

TEST_F(GlDeviceVariantsTest, TheFragmentCounterCountsWhatPassesTheDepthTestOnlyWhileOn) {
    stage(0, TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current);
    auto frame = [&] {
        device->clear({}, ClearTarget | ClearZBuffer, 0xFF000000u, 1, 0);
        device->beginScene();
        band(0, 10, 0.5f, 0xFFFF0000u);   // 10 x 48 in front
        band(0, 20, 0.7f, 0xFF00FF00u);   // 20 x 48 behind it: only its right half passes
        device->endScene();
        EXPECT_EQ(device->present(), D3D_OK);
    };
    EXPECT_FALSE(device->countingFragments());
    frame();
    EXPECT_EQ(device->fragmentsLastFrame(), 0u);
    device->countFragments(true);
    frame();
    EXPECT_EQ(device->fragmentsLastFrame(), static_cast<uint64_t>(20 * kH));
    // Nothing drawn in a frame counts nothing.
    device->clear({}, ClearTarget, 0xFF000000u, 1, 0);
    EXPECT_EQ(device->present(), D3D_OK);
    EXPECT_EQ(device->fragmentsLastFrame(), 0u);
    device->countFragments(false);
    frame();
    EXPECT_EQ(device->fragmentsLastFrame(), 0u);
}

} // namespace
