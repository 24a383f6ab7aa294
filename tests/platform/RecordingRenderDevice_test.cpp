// The recording device: the device model without a window (state blocks, loss and reset,
// resources, argument checks) and what it lets tests see of a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/DirectXErrors.h"
#include "platform/RecordingRenderDevice.h"

using namespace platform;

namespace {

// Laid out as Fvf::Xyz | Fvf::Diffuse expects: three floats, then a 32-bit colour, 16 bytes in
// all. The tests pass sizeof of this struct as the stride, and a stride of 12 counts as too short.
struct RecordedColourVertex {
    float x, y, z;
    uint32_t colour;
};

// Each test gets a device with an 8 x 4 back buffer, and later checks lean on it: the viewport
// width of 8 and the presented frame's width of 8 both come from these parameters. The ASSERT
// inside SetUp ends the test before its body runs if creation fails.
class RecordingRenderDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        params.backBufferWidth = 8;
        params.backBufferHeight = 4;
        ASSERT_EQ(device.create(params), D3D_OK);
    }
    RecordingRenderDevice device;
    PresentParameters params;
};

TEST(RecordingRenderDeviceCreate, HookedFailuresAndTheDeviceThatNeedsAResetFirst) {
    PresentParameters p;
    p.backBufferWidth = 4;
    p.backBufferHeight = 4;
    RecordingRenderDevice failing;
    // The hook makes the next create answer with this code. The device then refuses other calls
    // with D3DERR_INVALIDCALL until a creation succeeds.
    failing.failCreate(D3DERR_NOTAVAILABLE);
    EXPECT_EQ(failing.create(p), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(failing.createFailureReason(), "the device answered D3DERR_NOTAVAILABLE");
    TextureHandle t;
    EXPECT_EQ(failing.createTexture(4, 4, 1, 0, PixelFormat::A8R8G8B8, Pool::Managed, t), D3DERR_INVALIDCALL);
    EXPECT_EQ(failing.testCooperativeLevel(), D3DERR_INVALIDCALL);
    EXPECT_EQ(failing.create(p), D3D_OK);  // the hook held for one creation only
    EXPECT_EQ(failing.createFailureReason(), "");

    // A device that comes back lost is rescued by one reset, or stays unusable when it fails.
    RecordingRenderDevice reserved;
    // Creation that comes back lost still leaves a device: testCooperativeLevel reports that it
    // needs a reset, not that it is unusable.
    reserved.failCreate(D3DERR_DEVICELOST);
    EXPECT_EQ(reserved.create(p), D3DERR_DEVICELOST);
    EXPECT_EQ(reserved.testCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // One simulated failure makes the first reset answer D3DERR_DEVICELOST and the second succeed.
    // resetCount ends at 1 after two attempts, so the failed attempt is not counted.
    reserved.simulateResetFailures(1);
    EXPECT_EQ(reserved.reset(p), D3DERR_DEVICELOST);
    EXPECT_EQ(reserved.reset(p), D3D_OK);
    EXPECT_EQ(reserved.testCooperativeLevel(), D3D_OK);
    EXPECT_EQ(reserved.resetCount(), 1);

    // A back buffer without pixels is refused before the backend is asked, and says so.
    PresentParameters empty;
    RecordingRenderDevice unsized;
    // Default PresentParameters carry a 0 x 0 back buffer. The empty calls() log shows the refusal
    // happened before anything was recorded.
    EXPECT_EQ(unsized.create(empty), D3DERR_INVALIDCALL);
    EXPECT_EQ(unsized.createFailureReason(), "a back buffer of 0 x 0 pixels cannot be made");
    EXPECT_TRUE(unsized.calls().empty());
    // The other fields of p are left at their defaults, so this text also pins down the default
    // mode, format and depth.
    EXPECT_EQ(describePresentParameters(p), "4 x 4 windowed, back buffer of the desktop's format, depth D24S8");
}

TEST_F(RecordingRenderDeviceTest, StateBlocksRecordWithoutApplyingAndApplyLater) {
    TextureHandle tex;
    ASSERT_EQ(device.createTexture(4, 4, 0, 0, PixelFormat::A8R8G8B8, Pool::Managed, tex), D3D_OK);
    // A second begin while a block is already recording is refused.
    ASSERT_EQ(device.beginStateBlock(), D3D_OK);
    EXPECT_EQ(device.beginStateBlock(), D3DERR_INVALIDCALL);
    device.setRenderState(RenderState::AlphaBlendEnable, 1);
    device.setRenderState(RenderState::SrcBlend, rs(Blend::One));
    device.setRenderState(RenderState::SrcBlend, rs(Blend::SrcAlpha));  // the last value counts
    device.setTextureStageState(1, TextureStageState::ColorOp, rs(TextureOp::Disable));
    device.setSamplerState(0, SamplerState::AddressU, rs(TextureAddress::Clamp));
    device.setTexture(0, tex);
    Material m;
    m.diffuse = {1, 0, 0, 1};
    device.setMaterial(m);
    device.lightEnable(2, true);
    StateBlockHandle block;
    // Ending the recording yields a non-empty handle. The block holds only the states set between
    // begin and end.
    ASSERT_EQ(device.endStateBlock(block), D3D_OK);
    ASSERT_TRUE(block);
    // Nothing was applied while recording.
    EXPECT_EQ(device.getRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_FALSE(device.getTexture(0));
    EXPECT_FALSE(device.isLightEnabled(2));
    EXPECT_EQ(device.getMaterial().diffuse, Color4{});

    ASSERT_EQ(device.applyStateBlock(block), D3D_OK);
    EXPECT_EQ(device.getRenderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device.getRenderState(RenderState::SrcBlend), rs(Blend::SrcAlpha));
    EXPECT_EQ(device.getSamplerState(0, SamplerState::AddressU), rs(TextureAddress::Clamp));
    EXPECT_EQ(device.getTexture(0), tex);
    EXPECT_TRUE(device.isLightEnabled(2));
    EXPECT_EQ(device.getMaterial().diffuse, (Color4{1, 0, 0, 1}));
    // States the block does not hold stay as they are.
    device.setRenderState(RenderState::ZWriteEnable, 0);
    device.applyStateBlock(block);
    EXPECT_EQ(device.getRenderState(RenderState::ZWriteEnable), 0u);

    // Capture takes the current values of the recorded states.
    device.setRenderState(RenderState::SrcBlend, rs(Blend::Zero));
    // Capture refreshes the recorded states from the current ones. SrcBlend is Zero at capture
    // time, is set to One afterwards, and the apply brings Zero back.
    ASSERT_EQ(device.captureStateBlock(block), D3D_OK);
    device.setRenderState(RenderState::SrcBlend, rs(Blend::One));
    device.applyStateBlock(block);
    EXPECT_EQ(device.getRenderState(RenderState::SrcBlend), rs(Blend::Zero));

    // A texture released since leaves the stage empty when the block is applied.
    device.release(tex);
    EXPECT_FALSE(device.getTexture(0));
    device.setTexture(0, {});
    device.applyStateBlock(block);
    EXPECT_FALSE(device.getTexture(0));

    // Release empties the caller's handle. A handle the device never issued is refused.
    device.release(block);
    EXPECT_FALSE(block);
    EXPECT_EQ(device.applyStateBlock(StateBlockHandle{12345}), D3DERR_INVALIDCALL);
}

TEST_F(RecordingRenderDeviceTest, LossAndResetFollowTheDirect3DProtocol) {
    TextureHandle managed, target;
    VertexBufferHandle dynamic;
    ASSERT_EQ(device.createTexture(2, 2, 1, 0, PixelFormat::A8R8G8B8, Pool::Managed, managed), D3D_OK);
    LockedRect r;
    // 0x5A is written into the managed texture so that, after the reset, the test can check that
    // managed contents survive.
    ASSERT_EQ(device.lockTexture(managed, 0, r, 0), D3D_OK);
    r.bits[0] = 0x5A;
    device.unlockTexture(managed, 0);
    ASSERT_EQ(device.createTexture(4, 4, 1, UsageRenderTarget, PixelFormat::X8R8G8B8, Pool::Default, target), D3D_OK);
    ASSERT_EQ(device.createVertexBuffer(64, UsageDynamic | UsageWriteOnly, Fvf::Xyz, Pool::Default, dynamic), D3D_OK);
    device.setRenderState(RenderState::Lighting, 0);

    // The argument is the number of checks that report the loss. Here checks 1 and 2 answer
    // D3DERR_DEVICELOST and check 3 answers D3DERR_DEVICENOTRESET.
    device.simulateDeviceLoss(2);
    EXPECT_EQ(device.testCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device.testCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device.testCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // While lost, frames are dropped: draws succeed without drawing, presenting fails.
    ASSERT_EQ(device.beginScene(), D3D_OK);
    device.setFVF(Fvf::Xyz | Fvf::Diffuse);
    const RecordedColourVertex v[3] = {};
    // While lost, the draw is accepted but not recorded: drawCount stays 0 and only present
    // reports the loss.
    EXPECT_EQ(device.drawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(RecordedColourVertex)), D3D_OK);
    EXPECT_EQ(device.endScene(), D3D_OK);
    EXPECT_EQ(device.present(), D3DERR_DEVICELOST);
    EXPECT_EQ(device.drawCount(), 0u);

    // Default-pool resources block the reset until their owners release them.
    EXPECT_EQ(device.reset(params), D3DERR_INVALIDCALL);
    EXPECT_EQ(device.defaultPoolResourceCount(), 2);
    device.release(target);
    device.release(dynamic);
    // A failed reset is retried; nothing needs releasing twice.
    device.simulateResetFailures(1);
    EXPECT_EQ(device.reset(params), D3DERR_DEVICELOST);
    EXPECT_EQ(device.testCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device.reset(params), D3D_OK);
    EXPECT_EQ(device.testCooperativeLevel(), D3D_OK);

    // States are back at their defaults; managed contents survived.
    EXPECT_EQ(device.getRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(device.getDepthStencilSurface(), RenderDeviceBase::automaticDepthSurface());
    ASSERT_EQ(device.lockTexture(managed, 0, r, LockReadOnly), D3D_OK);
    EXPECT_EQ(r.bits[0], 0x5A);
    device.unlockTexture(managed, 0);
}

TEST_F(RecordingRenderDeviceTest, DrawsAreRecordedWithTheirVerticesAndStates) {
    VertexBufferHandle vb;
    IndexBufferHandle ib;
    // The buffers hold six 16-byte vertices and three 32-bit indices.
    ASSERT_EQ(device.createVertexBuffer(6 * sizeof(RecordedColourVertex), 0, Fvf::Xyz | Fvf::Diffuse, Pool::Managed, vb), D3D_OK);
    ASSERT_EQ(device.createIndexBuffer(3 * 4, 0, IndexFormat::Index32, Pool::Managed, ib), D3D_OK);
    void* data;
    // An offset and size of 0 lock the whole buffer, the Direct3D convention; the loop below
    // writes all six vertices through this lock.
    ASSERT_EQ(device.lockVertexBuffer(vb, 0, 0, data, 0), D3D_OK);
    auto* verts = static_cast<RecordedColourVertex*>(data);
    // Vertex i gets x = i and colour 0xFF000000 + i, so each recorded draw can be traced back to
    // its source vertices.
    for (int i = 0; i < 6; ++i) verts[i] = {static_cast<float>(i), 0, 0, 0xFF000000u + static_cast<uint32_t>(i)};
    device.unlockVertexBuffer(vb);
    ASSERT_EQ(device.lockIndexBuffer(ib, 0, 0, data, 0), D3D_OK);
    const uint32_t idx[3] = {2, 0, 1};
    std::memcpy(data, idx, sizeof idx);
    device.unlockIndexBuffer(ib);

    device.clear({}, ClearTarget, 0xFF112233u, 1, 0);
    ASSERT_EQ(device.beginScene(), D3D_OK);
    device.setFVF(Fvf::Xyz | Fvf::Diffuse);
    device.setRenderState(RenderState::ShadeMode, rs(ShadeMode::Flat));
    device.setStreamSource(vb, 0, sizeof(RecordedColourVertex));
    device.setIndices(ib);
    // The arguments are base vertex 3, min index 0, 3 vertices, start index 0 and 1 triangle. The
    // recorded indices have the base added: {2,0,1} becomes {5,3,4}, and position(5).x is 5.
    EXPECT_EQ(device.drawIndexedPrimitive(PrimitiveType::TriangleList, 3, 0, 3, 0, 1), D3D_OK);
    // A line strip of 2 lines uses 3 vertices, starting at vertex 1, so the first recorded x is 1.
    EXPECT_EQ(device.drawPrimitive(PrimitiveType::LineStrip, 1, 2), D3D_OK);
    const RecordedColourVertex line[2] = {{0, 0, 0, 0xFFFF0000u}, {1, 1, 0, 0xFF00FF00u}};
    // A draw from user memory is flagged fromMemory. Its vertices are kept as given, so vertex 1
    // reads back green.
    EXPECT_EQ(device.drawPrimitiveUP(PrimitiveType::LineList, 1, line, sizeof(RecordedColourVertex)), D3D_OK);
    ASSERT_EQ(device.endScene(), D3D_OK);
    ASSERT_EQ(device.present(), D3D_OK);

    ASSERT_EQ(device.draws().size(), 3u);
    const RecordedDraw& tri = device.draws()[0];
    EXPECT_TRUE(tri.indexed);
    EXPECT_EQ(tri.indices, (std::vector<uint32_t>{5, 3, 4}));  // base vertex 3 added
    EXPECT_EQ(tri.position(tri.indices[0]).x, 5.0f);
    EXPECT_EQ(tri.states.get(RenderState::ShadeMode), rs(ShadeMode::Flat));
    const RecordedDraw& strip = device.draws()[1];
    EXPECT_EQ(strip.vertexCount(), 3u);
    EXPECT_EQ(strip.position(0).x, 1.0f);
    const RecordedDraw& up = device.draws()[2];
    EXPECT_TRUE(up.fromMemory);
    EXPECT_EQ(up.diffuse(1), 0xFF00FF00u);
    EXPECT_EQ(device.calls().back(), "present");

    std::vector<uint32_t> frame;
    int w, h;
    // The presented frame holds the colour of the clear made before the scene, at the fixture's
    // width of 8.
    ASSERT_TRUE(device.readPresentedFrame(frame, w, h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(frame[0], 0xFF112233u);
}

TEST_F(RecordingRenderDeviceTest, BadCallsAreRefusedAndChangeNothing) {
    VertexBufferHandle vb;
    IndexBufferHandle ib;
    TextureHandle managed, target, sys;
    // The vertex buffer holds 3 vertices with no format of its own. The index buffer holds three
    // 16-bit indices, 6 bytes.
    ASSERT_EQ(device.createVertexBuffer(3 * sizeof(RecordedColourVertex), 0, 0, Pool::Managed, vb), D3D_OK);
    ASSERT_EQ(device.createIndexBuffer(6, 0, IndexFormat::Index16, Pool::Managed, ib), D3D_OK);
    void* data;
    ASSERT_EQ(device.lockIndexBuffer(ib, 0, 0, data, 0), D3D_OK);
    const uint16_t beyond[3] = {0, 1, 7};  // vertex 7 does not exist
    std::memcpy(data, beyond, sizeof beyond);
    device.unlockIndexBuffer(ib);
    ASSERT_EQ(device.createTexture(4, 4, 1, 0, PixelFormat::A8R8G8B8, Pool::Managed, managed), D3D_OK);
    ASSERT_EQ(device.createTexture(4, 4, 1, UsageRenderTarget, PixelFormat::X8R8G8B8, Pool::Default, target), D3D_OK);
    ASSERT_EQ(device.createTexture(2, 2, 1, 0, PixelFormat::X8R8G8B8, Pool::SystemMem, sys), D3D_OK);
    const RecordedColourVertex v[3] = {};
    LockedRect r;
    TextureHandle t;

    // The states are taken before the bad calls so the test can show afterwards that none of them
    // changed anything.
    const DeviceStates before = device.currentStates();
    struct Case {
        const char* what;
        std::function<int32_t()> call;
    };
    // Each case returns the call's code, and every case that begins a scene ends it again, so
    // later cases start outside one. The order matters: "draw without vertex format" relies on no
    // setFVF having run yet on this device. "Vertices beyond the buffer" relies on the format and
    // the 3-vertex stream set by earlier cases, since a triangle from vertex 1 needs vertices 1 to
    // 3.
    const std::vector<Case> cases = {
        {"draw outside a scene", [&] { return device.drawPrimitiveUP(PrimitiveType::TriangleList, 1, v, 16); }},
        {"draw without vertex format", [&] { device.beginScene(); int32_t e = device.drawPrimitiveUP(PrimitiveType::TriangleList, 1, v, 16); device.endScene(); return e; }},
        {"stride below the format", [&] { device.beginScene(); device.setFVF(Fvf::Xyz | Fvf::Diffuse); int32_t e = device.drawPrimitiveUP(PrimitiveType::TriangleList, 1, v, 12); device.endScene(); return e; }},
        {"index beyond the buffer", [&] { device.beginScene(); device.setStreamSource(vb, 0, 16); device.setIndices(ib); int32_t e = device.drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 0, 1); device.endScene(); return e; }},
        {"vertices beyond the buffer", [&] { device.beginScene(); int32_t e = device.drawPrimitive(PrimitiveType::TriangleList, 1, 1); device.endScene(); return e; }},
        {"second begin", [&] { device.beginScene(); int32_t e = device.beginScene(); device.endScene(); return e; }},
        {"present inside a scene", [&] { device.beginScene(); int32_t e = device.present(); device.endScene(); return e; }},
        {"lock a render target", [&] { return device.lockTexture(target, 0, r, 0); }},
        {"lock beyond the levels", [&] { return device.lockTexture(managed, 1, r, 0); }},
        {"unlock what is not locked", [&] { return device.unlockTexture(managed, 0); }},
        {"update from a managed texture", [&] { return device.updateSurface(managed, 0, target, 0); }},
        {"update with another size", [&] { return device.updateSurface(sys, 0, target, 0); }},
        {"read back into a managed texture", [&] { return device.getRenderTargetData(target, managed); }},
        {"render target not in the default pool", [&] { return device.createTexture(4, 4, 1, UsageRenderTarget, PixelFormat::X8R8G8B8, Pool::Managed, t); }},
        {"texture of size 0", [&] { return device.createTexture(0, 4, 1, 0, PixelFormat::A8R8G8B8, Pool::Managed, t); }},
        {"more levels than the chain", [&] { return device.createTexture(4, 4, 4, 0, PixelFormat::A8R8G8B8, Pool::Managed, t); }},
        {"depth format as texture", [&] { return device.createTexture(4, 4, 1, 0, PixelFormat::D16, Pool::Managed, t); }},
        {"set a normal texture as target", [&] { return device.setRenderTarget(managed); }},
        {"viewport beyond the target", [&] { return device.setViewport(Viewport{4, 0, 8, 4, 0, 1}); }},
        {"light slot 8", [&] { return device.lightEnable(8, true); }},
        {"unknown texture", [&] { return device.setTexture(0, TextureHandle{999}); }},
        {"stage 4", [&] { return device.setTextureStageState(4, TextureStageState::ColorOp, 1); }},
        {"pixel effect of another kind", [&] { PixelShaderHandle s; return device.createPixelShader("void main() {}", s); }},
    };
    // Each bad call must fail; the checks after the loop then show that none of them left a trace.
    for (const Case& c : cases) EXPECT_NE(c.call(), D3D_OK) << c.what;
    EXPECT_EQ(device.drawCount(), 0u);
    // The failed creations must leave t empty, and the texture count stays at the three made
    // above.
    EXPECT_FALSE(t);
    EXPECT_EQ(device.textureCount(), 3);
    EXPECT_FALSE(device.inScene());
    // The failed setRenderTarget leaves the back buffer current, shown as an empty handle, and the
    // viewport keeps its width of 8.
    EXPECT_EQ(device.getRenderTarget(), TextureHandle{});
    EXPECT_EQ(device.currentStates().get(RenderState::Lighting), before.get(RenderState::Lighting));
    EXPECT_EQ(device.getViewport().width, 8u);
}

TEST_F(RecordingRenderDeviceTest, RenderTargetsClearReadBackAndReleaseToTheBackBuffer) {
    TextureHandle target, copy, shot;
    ASSERT_EQ(device.createTexture(4, 2, 1, UsageRenderTarget, PixelFormat::X8R8G8B8, Pool::Default, target), D3D_OK);
    ASSERT_EQ(device.createTexture(4, 2, 1, 0, PixelFormat::X8R8G8B8, Pool::SystemMem, copy), D3D_OK);
    // Setting a target resizes the viewport to that target, 4 x 2.
    ASSERT_EQ(device.setRenderTarget(target), D3D_OK);
    EXPECT_EQ(device.getViewport().width, 4u);
    EXPECT_EQ(device.getViewport().height, 2u);
    // Four rectangles as the minimap capture clears its borders; only the viewport counts.
    device.clear({}, ClearTarget, 0xFF000000u, 1, 0);
    // Rectangles are clipped to the viewport. {0,0,1,2} covers column 0, and {3,0,9,9} is cut down
    // to column 3. The colour's zero alpha is stored as opaque because the format is X8R8G8B8.
    device.clear({ClearRect{0, 0, 1, 2}, ClearRect{3, 0, 9, 9}}, ClearTarget, 0x00FF0000u, 1, 0);
    ASSERT_EQ(device.getRenderTargetData(target, copy), D3D_OK);
    LockedRect r;
    ASSERT_EQ(device.lockTexture(copy, 0, r, LockReadOnly), D3D_OK);
    // Reads one pixel from the locked copy, using the row pitch and 4 bytes per pixel.
    auto texel = [&](int x, int y) {
        uint32_t c;
        std::memcpy(&c, r.bits + y * r.pitch + x * 4, 4);
        return c;
    };
    EXPECT_EQ(texel(0, 1), 0xFFFF0000u);  // X8R8G8B8 keeps alpha opaque
    // Column 1 lies outside both rectangles, so it keeps the black of the whole clear.
    EXPECT_EQ(texel(1, 1), 0xFF000000u);
    EXPECT_EQ(texel(3, 0), 0xFFFF0000u);
    device.unlockTexture(copy, 0);

    // Releasing the current target sends drawing back to the back buffer.
    device.release(target);
    EXPECT_FALSE(device.getRenderTarget());
    EXPECT_EQ(device.getViewport().width, 8u);

    // The front-buffer copy: the last presented picture, top-left aligned.
    device.clear({}, ClearTarget, 0xFF0000FFu, 1, 0);
    ASSERT_EQ(device.present(), D3D_OK);
    // The scratch texture is larger than the 8 x 4 picture. The front-buffer copy fills only its
    // top-left 8 x 4, so (7,3) is the picture's last pixel and (8,3) stays 0.
    ASSERT_EQ(device.createTexture(16, 16, 1, 0, PixelFormat::A8R8G8B8, Pool::Scratch, shot), D3D_OK);
    ASSERT_EQ(device.getFrontBufferData(shot), D3D_OK);
    ASSERT_EQ(device.lockTexture(shot, 0, r, LockReadOnly), D3D_OK);
    EXPECT_EQ(texel(7, 3), 0xFF0000FFu);
    EXPECT_EQ(texel(8, 3), 0u);  // beyond the picture: left alone
    device.unlockTexture(shot, 0);
}

// The back buffer and the presented frame through any mix of whole and partial clears,
// presents, resets and reads: the pixels are those of clearing every pixel by hand.
struct BackBufferStep {
    // Each kind is one action on the device mirrored in the model, except Check, which compares
    // the model with the device. colour and rect are used only by the kinds that clear.
    enum Kind { Whole, Rect, InViewport, Present, Reset, Check } kind;
    uint32_t colour = 0;
    ClearRect rect{};
};

// name becomes the test's name, so it must be unique within the suite and valid as a test name.
struct BackBufferCase {
    const char* name;
    std::vector<BackBufferStep> steps;
};

class RecordingBackBuffer : public ::testing::TestWithParam<BackBufferCase> {};

TEST_P(RecordingBackBuffer, PixelsAndPresentedFrameAreThoseOfEveryClear) {
    constexpr int kWidth = 8, kHeight = 4;
    PresentParameters params;
    params.backBufferWidth = kWidth;
    params.backBufferHeight = kHeight;
    RecordingRenderDevice device;
    ASSERT_EQ(device.create(params), D3D_OK);
    // back mirrors the device's back buffer, starting black. presented stays empty until the first
    // Present, which is how expectFrames knows that no frame has been presented yet.
    std::vector<uint32_t> back(kWidth * kHeight, 0), presented;
    // The fill clips to the buffer the way the device's clear is expected to. For example,
    // {6,0,99,99} fills only columns 6 and 7 of rows 0 to 3.
    auto fill = [&](int x1, int y1, int x2, int y2, uint32_t colour) {
        for (int y = std::max(y1, 0); y < std::min(y2, kHeight); ++y)
            for (int x = std::max(x1, 0); x < std::min(x2, kWidth); ++x) back[y * kWidth + x] = colour;
    };
    auto expectFrames = [&](size_t step) {
        EXPECT_EQ(device.backBuffer(), back) << "after step " << step;
        std::vector<uint32_t> frame;
        int w = 0, h = 0;
        // readPresentedFrame must return false before any present and true after one, so its
        // result is compared with whether the model holds a frame.
        ASSERT_EQ(device.readPresentedFrame(frame, w, h), !presented.empty()) << "after step " << step;
        if (presented.empty()) return;
        EXPECT_EQ(frame, presented) << "after step " << step;
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
    };
    const std::vector<BackBufferStep>& steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const BackBufferStep& step = steps[i];
        switch (step.kind) {
        case BackBufferStep::Whole:
            device.clear({}, ClearTarget, step.colour, 1, 0);
            fill(0, 0, kWidth, kHeight, step.colour);
            break;
        case BackBufferStep::Rect:
            device.clear({step.rect}, ClearTarget, step.colour, 1, 0);
            fill(step.rect.x1, step.rect.y1, step.rect.x2, step.rect.y2, step.colour);
            break;
        // The viewport is 3 x 2 at (2,1), covering x 2 to 4 and y 1 to 2, hence fill(2,1,5,3). The
        // full viewport is restored so that later whole clears cover the whole buffer again.
        case BackBufferStep::InViewport: {
            // The whole-target clear of a viewport smaller than the buffer: only the viewport.
            const Viewport full = device.getViewport();
            Viewport part = full;
            part.x = 2;
            part.y = 1;
            part.width = 3;
            part.height = 2;
            device.setViewport(part);
            device.clear({}, ClearTarget, step.colour, 1, 0);
            device.setViewport(full);
            fill(2, 1, 5, 3, step.colour);
            break;
        }
        case BackBufferStep::Present:
            ASSERT_EQ(device.present(), D3D_OK);
            // The presented frame is a copy: later clears change back but must leave presented as
            // it was.
            presented = back;
            break;
        // A reset blackens the back buffer but, as the cases check, keeps the last presented
        // frame.
        case BackBufferStep::Reset:
            ASSERT_EQ(device.reset(params), D3D_OK);
            back.assign(back.size(), 0);
            break;
        case BackBufferStep::Check:
            expectFrames(i);
            break;
        }
    }
    // A final comparison runs after every sequence, so cases that end with a clear are checked
    // too.
    expectFrames(steps.size());
}

using BB = BackBufferStep;
// The name generator uses each case's own name, so the names listed here must stay distinct.
INSTANTIATE_TEST_SUITE_P(Sequences, RecordingBackBuffer, ::testing::Values(
    BackBufferCase{"NewBufferIsBlack", {{BB::Check}, {BB::Present}}},
    BackBufferCase{"PartialClearAfterPresentKeepsThePresentedFrame",
        {{BB::Whole, 0xFF112233u}, {BB::Present}, {BB::Rect, 0xFF00FF00u, {1, 1, 3, 2}}, {BB::Check},
         {BB::Present}}},
    BackBufferCase{"WholeClearAfterPresentKeepsThePresentedFrame",
        {{BB::Rect, 0xFF0000FFu, {0, 0, 4, 4}}, {BB::Present}, {BB::Whole, 0xFFABCDEFu}, {BB::Check},
         {BB::Whole, 0xFF010203u}}},
    BackBufferCase{"WholeClearCoversAnEarlierReadAndPartialClear",
        {{BB::Whole, 0xFF444444u}, {BB::Rect, 0xFF00FF00u, {6, 0, 99, 99}}, {BB::Check},
         {BB::Whole, 0xFF555555u}, {BB::Present}, {BB::Rect, 0xFF666666u, {0, 3, 1, 4}}}},
    BackBufferCase{"ViewportLimitsAWholeTargetClear",
        {{BB::Whole, 0xFF202020u}, {BB::InViewport, 0xFFFF0000u}, {BB::Present}, {BB::Whole, 0xFF303030u}}},
    BackBufferCase{"ResetMakesABlackBufferAndKeepsThePresentedFrame",
        {{BB::Whole, 0xFF777777u}, {BB::Present}, {BB::Reset}, {BB::Check}, {BB::Rect, 0xFF888888u, {0, 0, 1, 1}},
         {BB::Present}, {BB::Reset}}},
    BackBufferCase{"ManyFramesEachPresentedAfterItsClears",
        {{BB::Whole, 0xFF000001u}, {BB::Present}, {BB::Whole, 0xFF000002u}, {BB::Present}, {BB::Check},
         {BB::Whole, 0xFF000003u}, {BB::Rect, 0xFF000004u, {7, 3, 8, 4}}, {BB::Present},
         {BB::Whole, 0xFF000005u}}}),
    [](const ::testing::TestParamInfo<BackBufferCase>& info) { return std::string(info.param.name); });

} // namespace
