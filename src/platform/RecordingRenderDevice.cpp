/*
 * Records what a render device is asked to do so the calls can be checked afterwards. Each call's
 * name is kept in `calls_` only while draws are kept, except create and reset, which are always
 * kept. Kept draws get a copy of their vertex and index data in `draws_`. Failures can be armed to
 * make the next few creates, draws, texture creates or locks, or beginScene calls fail. The back
 * buffer is tracked lazily: a full clear stores one fill colour, and pixels are written out only
 * when a partial clear or a read needs them. Present snapshots that state for readPresentedFrame.
 */
#include "platform/RecordingRenderDevice.h"

#include "platform/DirectXErrors.h"

namespace platform {

vmath::Vector3 RecordedDraw::position(uint32_t i) const {
    vmath::Vector3 p;
    // Vertex i spans bytes [i*stride, (i+1)*stride). With stride 24 and 72 bytes, i=2 ends at 72
    // and is read, while i=3 would end at 96, so a default vector is returned instead.
    if (static_cast<uint64_t>(i + 1) * stride > vertices.size()) return p;
    std::memcpy(&p, vertices.data() + static_cast<size_t>(i) * stride, sizeof p);
    return p;
}

uint32_t RecordedDraw::diffuse(uint32_t i) const {
    if (!(fvf & Fvf::Diffuse) || static_cast<uint64_t>(i + 1) * stride > vertices.size()) return 0xFFFFFFFFu;
    // The colour follows the position, which is 12 bytes for xyz or 16 with rhw, plus a 12-byte
    // normal when present. For xyz+normal+diffuse the offset is 24. A vertex without diffuse reads
    // as opaque white.
    size_t offset = (fvf & Fvf::XyzRhw) ? 16 : 12;
    if (fvf & Fvf::Normal) offset += 12;
    uint32_t c;
    std::memcpy(&c, vertices.data() + static_cast<size_t>(i) * stride + offset, 4);
    return c;
}

RecordingRenderDevice::RecordingRenderDevice() = default;

// The next `count` creates consume one failure each and return `result`.
void RecordingRenderDevice::failCreate(int32_t result, int count) {
    createFailure_ = result;
    createFailures_ = count;
}

void RecordingRenderDevice::failDraws(int32_t result, int count) {
    drawFailure_ = result;
    drawFailures_ = count;
}

// Creates and locks are counted separately but share the one result code.
void RecordingRenderDevice::failTextureCreation(int32_t result, int count, int lockCount) {
    textureFailure_ = result;
    textureCreateFailures_ = count;
    textureLockFailures_ = lockCount;
}

int32_t RecordingRenderDevice::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                             PixelFormat format, Pool pool, TextureHandle& out) {
    if (keepDraws_) calls_.push_back("createTexture");
    if (textureCreateFailures_ > 0) {
        --textureCreateFailures_;
        // The handle is cleared so a failed create never leaves a usable texture behind.
        out = {};
        return textureFailure_;
    }
    return RenderDeviceBase::createTexture(width, height, levels, usage, format, pool, out);
}

int32_t RecordingRenderDevice::lockTexture(TextureHandle texture, uint32_t level, LockedRect& out, uint32_t flags) {
    if (textureLockFailures_ > 0) {
        --textureLockFailures_;
        return textureFailure_;
    }
    return RenderDeviceBase::lockTexture(texture, level, out, flags);
}

int32_t RecordingRenderDevice::applyStateBlock(StateBlockHandle block) {
    if (keepDraws_) calls_.push_back("applyStateBlock");
    return RenderDeviceBase::applyStateBlock(block);
}

// Only the record is cleared: present and reset counts and armed failures stay.
void RecordingRenderDevice::clearRecord() {
    calls_.clear();
    draws_.clear();
    drawCount_ = 0;
}

int32_t RecordingRenderDevice::doCreate(const PresentParameters& params) {
    calls_.push_back("create");
    if (createFailures_ > 0) {
        --createFailures_;
        // A failure armed with D3D_OK still uses up a count but lets the create go through.
        if (createFailure_ != D3D_OK) return createFailure_;
    }
    startBackBuffer(params);
    return D3D_OK;
}

// A new back buffer is black; its pixels are written only when something needs them.
void RecordingRenderDevice::startBackBuffer(const PresentParameters& params) {
    // A 640x480 buffer stands for 307200 pixels that are not allocated until written out; fill 0
    // means black, still pending.
    backBufferPixels_ = static_cast<size_t>(params.backBufferWidth) * params.backBufferHeight;
    backBufferFill_ = 0u;
}

void RecordingRenderDevice::writeOutBackBuffer() const {
    // Expands a pending fill into real pixels, after which `backBuffer_` alone holds the picture.
    if (!backBufferFill_) return;
    backBuffer_.assign(backBufferPixels_, *backBufferFill_);
    backBufferFill_.reset();
}

int32_t RecordingRenderDevice::reset(const PresentParameters& params) {
    calls_.push_back("reset");
    const int32_t r = RenderDeviceBase::reset(params);
    // Only successful resets are counted; doReset starts a new black back buffer.
    if (r == D3D_OK) ++resetCount_;
    return r;
}

int32_t RecordingRenderDevice::doReset(const PresentParameters& params) {
    startBackBuffer(params);
    return D3D_OK;
}

void RecordingRenderDevice::failBeginScene(int32_t result, int count) {
    beginSceneFailure_ = result;
    beginSceneFailures_ = count;
}

int32_t RecordingRenderDevice::beginScene() {
    if (keepDraws_) calls_.push_back("beginScene");
    if (beginSceneFailures_ > 0) {
        --beginSceneFailures_;
        return beginSceneFailure_;
    }
    return RenderDeviceBase::beginScene();
}

int32_t RecordingRenderDevice::endScene() {
    if (keepDraws_) calls_.push_back("endScene");
    return RenderDeviceBase::endScene();
}

int32_t RecordingRenderDevice::setRenderTarget(TextureHandle target, uint32_t level) {
    if (keepDraws_) calls_.push_back("setRenderTarget");
    return RenderDeviceBase::setRenderTarget(target, level);
}

int32_t RecordingRenderDevice::doClear(const std::vector<ClearRect>& rects, uint32_t flags, uint32_t argb, float,
                                       uint32_t) {
    if (keepDraws_) calls_.push_back("clear");
    if (!(flags & ClearTarget)) return D3D_OK;
    uint32_t w, h;
    targetSize(w, h);
    Texture* target = findTexture(cur_.renderTarget);
    // X8R8G8B8 has no alpha, so its cleared pixels get alpha forced to opaque.
    if (target && target->desc.format == PixelFormat::X8R8G8B8) argb |= 0xFF000000u;
    const Viewport& vp = cur_.viewport;
    // A clear of the back buffer whose viewport covers it entirely (say an 800x600 viewport at 0,0
    // on 800x600) only records the colour.
    if (!target && rects.empty() && vp.x == 0 && vp.y == 0 && vp.width >= w && vp.height >= h) {
        backBufferFill_ = argb; // every pixel: no need to write them
        return D3D_OK;
    }
    // A partial clear must first write out any pending fill, or the pixels outside the rectangle
    // would lose it.
    if (!target) writeOutBackBuffer();
    // Each rectangle is clipped to the viewport. The 64-bit arithmetic keeps x + width from
    // overflowing. Texture pixels are stored as bytes blue, green, red, alpha.
    auto fill = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        x1 = std::max<int64_t>(x1, vp.x);
        y1 = std::max<int64_t>(y1, vp.y);
        x2 = std::min<int64_t>(x2, static_cast<int64_t>(vp.x) + vp.width);
        y2 = std::min<int64_t>(y2, static_cast<int64_t>(vp.y) + vp.height);
        for (int64_t y = y1; y < y2; ++y)
            for (int64_t x = x1; x < x2; ++x) {
                const size_t i = static_cast<size_t>(y) * w + static_cast<size_t>(x);
                if (target) {
                    uint8_t* p = target->levels[cur_.renderTargetLevel].data() + i * 4;
                    p[0] = argb & 0xFF;
                    p[1] = (argb >> 8) & 0xFF;
                    p[2] = (argb >> 16) & 0xFF;
                    p[3] = argb >> 24;
                } else if (i < backBuffer_.size()) {
                    backBuffer_[i] = argb;
                }
            }
    };
    // No rectangles means the whole target, still clipped to the viewport.
    if (rects.empty()) fill(0, 0, w, h);
    for (const ClearRect& r : rects) fill(r.x1, r.y1, r.x2, r.y2);
    if (target) target->dirtyLevels[cur_.renderTargetLevel] = true;
    return D3D_OK;
}

int32_t RecordingRenderDevice::doDraw(const DrawCall& call) {
    // "UP" names a draw whose vertices come from caller memory rather than a buffer.
    if (keepDraws_)
        calls_.push_back(call.indexed ? (call.vertexMemory ? "drawIndexedPrimitiveUP" : "drawIndexedPrimitive")
                                      : (call.vertexMemory ? "drawPrimitiveUP" : "drawPrimitive"));
    if (drawFailures_ > 0) {
        --drawFailures_;
        // As with create, a D3D_OK failure only consumes a count; the draw is still counted.
        if (drawFailure_ != D3D_OK) return drawFailure_;
    }
    // Draws are counted even when they are not kept.
    ++drawCount_;
    if (!keepDraws_) return D3D_OK;
    RecordedDraw d;
    d.type = call.type;
    d.primitiveCount = call.primitiveCount;
    d.fvf = cur_.fvf;
    d.stride = call.stride;
    d.indexed = call.indexed;
    d.fromMemory = call.vertexMemory != nullptr;
    d.states = cur_;
    const uint8_t* base = call.vertexMemory;
    if (!base) base = findVertexBuffer(call.vertexBuffer)->data.data() + call.vertexOffset;
    if (!call.indexed) {
        // With stride 20, firstVertex 2 and vertexCount 3, bytes 40 to 100 are copied.
        const uint8_t* first = base + static_cast<size_t>(call.firstVertex) * call.stride;
        d.vertices.assign(first, first + static_cast<size_t>(call.vertexCount) * call.stride);
    } else {
        const uint8_t* idx = call.indexMemory;
        if (!idx) idx = findIndexBuffer(call.indexBuffer)->data.data();
        const size_t isz = call.indexFormat == IndexFormat::Index16 ? 2 : 4;
        idx += static_cast<size_t>(call.firstIndex) * isz;
        // For indexed draws, vertexCount indices of 2 or 4 bytes are read into a zeroed value and
        // shifted by baseVertex. The vertices are then copied from `base` unshifted, so index 5
        // with baseVertex 10 reads vertex 15.
        for (uint32_t i = 0; i < call.vertexCount; ++i) {
            uint32_t v = 0;
            std::memcpy(&v, idx + i * isz, isz);
            d.indices.push_back(static_cast<uint32_t>(static_cast<int64_t>(v) + call.baseVertex));
        }
        d.vertices.assign(base, base + static_cast<size_t>(call.vertexRange) * call.stride);
    }
    draws_.push_back(std::move(d));
    return D3D_OK;
}

int32_t RecordingRenderDevice::doPresent() {
    if (keepDraws_) calls_.push_back("present");
    ++presentCount_;
    // A pending fill is kept as a colour alone; otherwise the pixels themselves are copied.
    presentedFill_ = backBufferFill_;
    if (!presentedFill_) presented_ = backBuffer_;
    presentedPixels_ = backBufferPixels_;
    presentedWidth_ = params_.backBufferWidth;
    presentedHeight_ = params_.backBufferHeight;
    return D3D_OK;
}

bool RecordingRenderDevice::readPresentedFrame(std::vector<uint32_t>& argb, int& width, int& height) {
    // Nothing can be read before the first present.
    if (presentCount_ == 0) return false;
    if (presentedFill_)
        argb.assign(presentedPixels_, *presentedFill_);
    else
        argb = presented_;
    width = presentedWidth_;
    height = presentedHeight_;
    return true;
}

bool RecordingRenderDevice::readRenderTarget(TextureHandle target, std::vector<uint8_t>& bgra) {
    if (const Texture* t = findTexture(target)) {
        bgra = t->levels[0];
        return true;
    }
    // When the handle is not a texture, the back buffer is read, written out first and returned as
    // the bytes of its 32-bit pixels.
    writeOutBackBuffer();
    bgra.resize(backBuffer_.size() * 4);
    std::memcpy(bgra.data(), backBuffer_.data(), bgra.size());
    return true;
}

int32_t RecordingRenderDevice::compilePixelShader(PixelShader& shader) {
    // Only our own effect form is accepted, as the GL device would.
    return shader.source.find("pixelEffect") == std::string::npos ? D3DERR_INVALIDCALL : D3D_OK;
}

} // namespace platform
