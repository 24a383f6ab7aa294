#pragma once
// The RenderDevice over OpenGL 3.3 core, drawing into the GlWindow's context. The fixed
// function runs in shader variants: one small program per combination of the states that
// decide what a fragment computes, linked when first drawn with and kept; uniforms and GL
// states are sent only when they change. Every picture is drawn into an offscreen
// colour buffer, which `present` copies to the window and to the readable copy of the last
// presented frame. Direct3D's depth range, its top-row-first targets and its pixel centres
// are converted in the vertex shader and nowhere else.
//
// Managed textures and buffers keep a memory copy and are uploaded when first drawn after a
// change, so they survive the loss of the context. Main thread only; the window's context
// must be current.
#include <cstdint>
#include <memory>

#include "platform/RenderDeviceBase.h"

namespace platform {

class GlWindow;
struct GlVariantKey;

class GlRenderDevice : public RenderDeviceBase {
public:
    explicit GlRenderDevice(GlWindow& window);
    ~GlRenderDevice() override;

    const DeviceCaps& caps() const override;
    std::string adapterDescription() const override;
    uint64_t availableTextureMemory() const override;
    bool readPresentedFrame(std::vector<uint32_t>& argb, int& width, int& height) override;
    // A dynamic buffer locked with LockDiscard is orphaned: its next upload gives GL fresh
    // storage with the whole new contents instead of writing into storage a draw may still
    // read.
    int32_t lockVertexBuffer(VertexBufferHandle buffer, uint32_t offset, uint32_t size, void*& data,
                             uint32_t flags) override;

    // The window's context was made anew: every GL object went with the
    // old one. The device answers "lost" until the next reset, which rebuilds its own
    // objects; managed resources are uploaded again from their memory copies.
    void contextRecreated();
    // Test hook: deletes every GL object, as losing the context does, then
    // `contextRecreated`.
    void simulateContextLoss();

    // What the device has handed GL since it was made: draw-call memory streamed for one
    // draw (`drawPrimitiveUP`, `drawIndexedPrimitiveUP`) and buffer contents sent in full or
    // in part (a new or orphaned buffer, a changed range). A mesh kept in device buffers
    // adds nothing to either once it has been drawn.
    struct Uploads {
        uint64_t streamed = 0;
        uint64_t buffers = 0;
    };
    const Uploads& uploads() const { return uploads_; }

    // A debug counter for overdraw, off in normal play: while on, every frame's fragments
    // that pass the depth and stencil tests (render targets included) are counted by an
    // occlusion query from the first draw after a present to the next present, whose
    // result waits for the frame to finish. `fragmentsLastFrame` is the count of the last
    // presented frame (0 before one was counted).
    void countFragments(bool on);
    bool countingFragments() const;
    uint64_t fragmentsLastFrame() const;

protected:
    int32_t doCreate(const PresentParameters& params) override;
    int32_t doReset(const PresentParameters& params) override;
    int32_t doClear(const std::vector<ClearRect>& rects, uint32_t flags, uint32_t argb, float z,
                    uint32_t stencil) override;
    int32_t doDraw(const DrawCall& call) override;
    int32_t doPresent() override;
    bool readRenderTarget(TextureHandle target, std::vector<uint8_t>& bgra) override;
    int32_t compilePixelShader(PixelShader& shader) override;
    bool keepsSystemCopy(const TextureDesc& desc) const override;
    void onTextureReleased(Texture& texture) override;
    void onBufferReleased(Buffer& buffer) override;
    void onDepthSurfaceReleased(DepthSurface& surface) override;
    void onPixelShaderReleased(PixelShader& shader) override;

private:
    struct Gl;
    struct Program;
    bool createGlObjects(const PresentParameters& params);
    void deleteGlObjects();
    void forgetGlObjects();
    bool makeBackBuffer(const PresentParameters& params);
    void bindTarget();
    void applyStates(Program& program);
    uint32_t textureName(Texture& texture);
    uint32_t bufferName(Buffer& buffer, uint32_t target);
    uint32_t depthName(DepthSurface& surface);
    // The variant for the current states and pixel effect, linked when first asked for;
    // null when it cannot be linked (the draw is skipped).
    Program* programFor(PixelShaderHandle shader);
    Program* variantFor(const GlVariantKey& key, const std::string& effect, std::string& log);

    std::unique_ptr<Gl> gl_;
    Uploads uploads_;
};

} // namespace platform
