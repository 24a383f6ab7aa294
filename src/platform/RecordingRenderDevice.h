#pragma once
// A RenderDevice without a window, for headless tests and benchmarks: it keeps every
// resource and state as the GL device does, records each call and draw (with the states it
// was drawn with and a copy of its vertices), clears its back buffer and render targets in
// memory, and presents by copying the back buffer. Hooks let tests make creation, resets
// and draws fail.
// While only whole-buffer clears have touched the back buffer (most frames of most tests:
// draws are recorded, never rasterised), it is kept as that one colour and neither it nor a
// presented frame is written out pixel by pixel until a partial clear or a reader needs it.
#include <optional>
#include <string>
#include <vector>

#include "platform/RenderDeviceBase.h"

namespace platform {

struct RecordedDraw {
    PrimitiveType type = PrimitiveType::TriangleList;
    uint32_t primitiveCount = 0;
    uint32_t fvf = 0;
    uint32_t stride = 0;
    bool indexed = false;
    bool fromMemory = false;   // an "UP" draw
    std::vector<uint8_t> vertices;   // the vertices read (for indexed draws, 0 .. highest index)
    std::vector<uint32_t> indices;   // indexed draws: the indices with the base vertex added
    DeviceStates states;             // the states at the time of the draw

    uint32_t vertexCount() const { return stride ? static_cast<uint32_t>(vertices.size() / stride) : 0; }
    // Position (x, y, z) and diffuse colour (white when the format has none) of vertex i.
    vmath::Vector3 position(uint32_t i) const;
    uint32_t diffuse(uint32_t i) const;
};

class RecordingRenderDevice : public RenderDeviceBase {
public:
    RecordingRenderDevice();

    const DeviceCaps& caps() const override { return caps_; }
    std::string adapterDescription() const override { return "Recording device"; }
    uint64_t availableTextureMemory() const override { return 0; }
    bool readPresentedFrame(std::vector<uint32_t>& argb, int& width, int& height) override;

    // Hooks.
    DeviceCaps& mutableCaps() { return caps_; }
    // The next `count` creations answer `result` (D3DERR_DEVICELOST: the device exists but
    // needs a reset).
    void failCreate(int32_t result, int count = 1);
    // The next `count` draws answer `result` and draw nothing.
    void failDraws(int32_t result, int count = 1);
    // The next `count` texture creations answer `result` and make nothing; the next
    // `lockCount` texture locks answer `result` too.
    void failTextureCreation(int32_t result, int count = 1, int lockCount = 0);
    // The next `count` BeginScene calls answer `result` and begin nothing (a device that
    // cannot draw this frame; GL never fails there).
    void failBeginScene(int32_t result, int count = 1);
    // Off: draws are counted but neither vertices, states nor the call list are kept
    // (benchmarks).
    void setKeepDraws(bool keep) { keepDraws_ = keep; }

    // What happened.
    const std::vector<std::string>& calls() const { return calls_; }
    const std::vector<RecordedDraw>& draws() const { return draws_; }
    uint64_t drawCount() const { return drawCount_; }
    int presentCount() const { return presentCount_; }
    int resetCount() const { return resetCount_; }
    void clearRecord();
    // The back buffer as cleared so far (ARGB, rows top to bottom).
    const std::vector<uint32_t>& backBuffer() const {
        writeOutBackBuffer();
        return backBuffer_;
    }

    int32_t reset(const PresentParameters& params) override;
    int32_t beginScene() override;
    int32_t endScene() override;
    int32_t setRenderTarget(TextureHandle target, uint32_t level = 0) override;
    int32_t createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, PixelFormat format,
                          Pool pool, TextureHandle& out) override;
    int32_t lockTexture(TextureHandle texture, uint32_t level, LockedRect& out, uint32_t flags) override;
    int32_t applyStateBlock(StateBlockHandle block) override;

protected:
    int32_t doCreate(const PresentParameters& params) override;
    int32_t doReset(const PresentParameters& params) override;
    int32_t doClear(const std::vector<ClearRect>& rects, uint32_t flags, uint32_t argb, float z,
                    uint32_t stencil) override;
    int32_t doDraw(const DrawCall& call) override;
    int32_t doPresent() override;
    bool readRenderTarget(TextureHandle target, std::vector<uint8_t>& bgra) override;
    int32_t compilePixelShader(PixelShader& shader) override;

private:
    DeviceCaps caps_;
    std::vector<std::string> calls_;
    std::vector<RecordedDraw> draws_;
    uint64_t drawCount_ = 0;
    int presentCount_ = 0;
    int resetCount_ = 0;
    int32_t createFailure_ = 0;
    int createFailures_ = 0;
    int32_t drawFailure_ = 0;
    int drawFailures_ = 0;
    int32_t textureFailure_ = 0;
    int textureCreateFailures_ = 0;
    int textureLockFailures_ = 0;
    int32_t beginSceneFailure_ = 0;
    int beginSceneFailures_ = 0;
    bool keepDraws_ = true;
    // Set while every pixel of the back buffer has this colour; backBuffer_ is then stale.
    mutable std::optional<uint32_t> backBufferFill_;
    mutable std::vector<uint32_t> backBuffer_;
    size_t backBufferPixels_ = 0;
    // The last presented frame: all presentedFill_ when set, else presented_.
    std::optional<uint32_t> presentedFill_;
    std::vector<uint32_t> presented_;
    size_t presentedPixels_ = 0;
    int presentedWidth_ = 0, presentedHeight_ = 0;

    // Writes the back buffer's one colour into its pixels (before a partial clear or a read).
    void writeOutBackBuffer() const;
    void startBackBuffer(const PresentParameters& params);
};

} // namespace platform
