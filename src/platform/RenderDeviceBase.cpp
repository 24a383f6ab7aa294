/*
 * Mirrors the bookkeeping of a Direct3D-style rendering device: it checks each call, keeps
 * textures, buffers, depth surfaces, shaders and state blocks in id-keyed tables, and hands the
 * real work to the doCreate, doReset, doClear, doDraw, doPresent, read* and on*Released hooks. Use
 * runs create, then beginScene, state setters and draws, endScene and present; after a loss, reset
 * succeeds only once every Default-pool resource has been released. The current pipeline state
 * lives in cur_, and stateSerial_ is bumped on most changes to it. Between beginStateBlock and
 * endStateBlock, the recordable setters write into the block instead of cur_.
 */
#include "platform/RenderDeviceBase.h"

#include "platform/DirectXErrors.h"

namespace platform {

// Computes the bytes per vertex from the FVF bits, adding a fixed size per element; for example
// Xyz|Normal|Diffuse|Tex1 gives 12+12+4+8 = 36. A format with neither position bit gives 0, which
// checkDrawStates rejects.
uint32_t vertexStride(uint32_t fvf) {
    uint32_t stride = 0;
    // Xyz wins over XyzRhw when both bits are set, because of the else-if.
    if (fvf & Fvf::Xyz) stride = 12;
    else if (fvf & Fvf::XyzRhw) stride = 16;
    else return 0;
    if (fvf & Fvf::Normal) stride += 12;
    if (fvf & Fvf::Diffuse) stride += 4;
    // Tex2 takes precedence over Tex1, so setting both counts 16 bytes, not 24.
    if (fvf & Fvf::Tex2) stride += 16;
    else if (fvf & Fvf::Tex1) stride += 8;
    return stride;
}

// Converts a primitive count into the number of vertices or indices it consumes; for example 4
// triangles need 12 as a list but 6 as a strip or fan.
uint32_t verticesForPrimitives(PrimitiveType type, uint32_t count) {
    // A count of 0 gives 0, and so does an unlisted type; the draw calls tell these apart by
    // checking whether primitiveCount was 0, which makes an empty draw a no-op that succeeds.
    if (count == 0) return 0;
    switch (type) {
    case PrimitiveType::PointList: return count;
    case PrimitiveType::LineList: return count * 2;
    case PrimitiveType::LineStrip: return count + 1;
    case PrimitiveType::TriangleList: return count * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return count + 2;
    }
    return 0;
}

namespace {

bool isColourFormat(PixelFormat f) { return f == PixelFormat::A8R8G8B8 || f == PixelFormat::X8R8G8B8; }
bool isDepthFormat(PixelFormat f) {
    return f == PixelFormat::D16 || f == PixelFormat::D24X8 || f == PixelFormat::D24S8 || f == PixelFormat::D32;
}
// Counts the levels of a full mip chain by halving the larger side until it reaches 1; for 256x64
// the loop runs on 256, 128, 64, 32, 16, 8, 4 and 2, so n ends at 9. A 1x1 texture has one level.
uint32_t fullChain(uint32_t w, uint32_t h) {
    uint32_t n = 1;
    for (uint32_t s = std::max(w, h); s > 1; s >>= 1) ++n;
    return n;
}
// Values stored per level in Texture::lockedLevels; 0 means unlocked, so any nonzero value counts
// as locked, and the read-only kind lets unlockTexture skip marking the level dirty.
constexpr uint8_t LockedReadWrite = 1;
constexpr uint8_t LockedReadOnly = 2;

} // namespace

// Starts with the same defaults that create and reset install, so getters answer sensibly before a
// device exists.
RenderDeviceBase::RenderDeviceBase() { resetStates(); }
RenderDeviceBase::~RenderDeviceBase() = default;

// Builds a complete fresh DeviceStates and swaps it in at the end, so any state set earlier,
// including texture, shader, stream and target bindings, is dropped. Because the viewport is sized
// from params_, callers must store the new params_ before calling this.
void RenderDeviceBase::resetStates() {
    DeviceStates s;
    auto set = [&](RenderState r, uint32_t v) { s.render[static_cast<int>(r)] = v; };
    set(RenderState::ZEnable, 1);
    set(RenderState::ZWriteEnable, 1);
    set(RenderState::ZFunc, rs(CompareFunc::LessEqual));
    set(RenderState::FillMode, rs(FillMode::Solid));
    set(RenderState::ShadeMode, rs(ShadeMode::Gouraud));
    set(RenderState::CullMode, rs(CullMode::CounterClockwise));
    set(RenderState::AlphaTestEnable, 0);
    set(RenderState::AlphaRef, 0);
    set(RenderState::AlphaFunc, rs(CompareFunc::Always));
    set(RenderState::AlphaBlendEnable, 0);
    set(RenderState::SrcBlend, rs(Blend::One));
    set(RenderState::DestBlend, rs(Blend::Zero));
    set(RenderState::FogEnable, 0);
    set(RenderState::FogColor, 0);
    set(RenderState::FogVertexMode, rs(FogMode::None));
    set(RenderState::FogTableMode, rs(FogMode::None));
    set(RenderState::FogStart, floatBits(0.0f));
    set(RenderState::FogEnd, floatBits(1.0f));
    set(RenderState::RangeFogEnable, 0);
    set(RenderState::TextureFactor, 0xFFFFFFFFu);
    set(RenderState::Lighting, 1);
    set(RenderState::Ambient, 0);
    set(RenderState::SpecularEnable, 0);
    set(RenderState::ColorVertex, 1);
    set(RenderState::NormalizeNormals, 0);
    set(RenderState::DiffuseMaterialSource, rs(MaterialSource::Color1));
    set(RenderState::AmbientMaterialSource, rs(MaterialSource::Material));
    set(RenderState::EmissiveMaterialSource, rs(MaterialSource::Material));
    set(RenderState::DepthBias, floatBits(0.0f));
    set(RenderState::SlopeScaleDepthBias, floatBits(0.0f));
    // Stage 0 modulates the texture with the incoming colour and takes alpha from the texture;
    // every later stage starts disabled. Each stage reads the texture coordinate set with its own
    // number.
    for (int st = 0; st < MaxTextureStages; ++st) {
        auto& t = s.stage[st];
        t[static_cast<int>(TextureStageState::ColorOp)] = rs(st == 0 ? TextureOp::Modulate : TextureOp::Disable);
        t[static_cast<int>(TextureStageState::ColorArg1)] = rs(TextureArg::Texture);
        t[static_cast<int>(TextureStageState::ColorArg2)] = rs(TextureArg::Current);
        t[static_cast<int>(TextureStageState::AlphaOp)] = rs(st == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
        t[static_cast<int>(TextureStageState::AlphaArg1)] = rs(TextureArg::Texture);
        t[static_cast<int>(TextureStageState::AlphaArg2)] = rs(TextureArg::Current);
        t[static_cast<int>(TextureStageState::TexCoordIndex)] = static_cast<uint32_t>(st);
        t[static_cast<int>(TextureStageState::Constant)] = 0;
        auto& m = s.sampler[st];
        m[static_cast<int>(SamplerState::AddressU)] = rs(TextureAddress::Wrap);
        m[static_cast<int>(SamplerState::AddressV)] = rs(TextureAddress::Wrap);
        m[static_cast<int>(SamplerState::MagFilter)] = rs(TextureFilter::Point);
        m[static_cast<int>(SamplerState::MinFilter)] = rs(TextureFilter::Point);
        m[static_cast<int>(SamplerState::MipFilter)] = rs(TextureFilter::None);
        m[static_cast<int>(SamplerState::MipMapLodBias)] = floatBits(0.0f);
    }
    // Every light slot gets a valid directional type with white diffuse; whether a light is
    // enabled is left at the DeviceStates default.
    for (auto& l : s.lights) {
        l.type = LightType::Directional;
        l.diffuse = {1, 1, 1, 0};
    }
    // The depth binding goes back to the automatic surface, and the viewport covers the whole back
    // buffer, with negative sizes clamped to 0.
    s.depthSurface = automaticDepthSurface();
    s.viewport.width = static_cast<uint32_t>(std::max(0, params_.backBufferWidth));
    s.viewport.height = static_cast<uint32_t>(std::max(0, params_.backBufferHeight));
    cur_ = s;
    // Bumped so anything that compares serials sees the wholesale change.
    ++stateSerial_;
}

// --- device ---

const char* pixelFormatName(PixelFormat format) {
    // Gives a printable name for each format; a value outside the listed ones yields "?".
    switch (format) {
    case PixelFormat::Unknown: return "Unknown";
    case PixelFormat::A8R8G8B8: return "A8R8G8B8";
    case PixelFormat::X8R8G8B8: return "X8R8G8B8";
    case PixelFormat::D16: return "D16";
    case PixelFormat::D24X8: return "D24X8";
    case PixelFormat::D24S8: return "D24S8";
    case PixelFormat::D32: return "D32";
    }
    return "?";
}

// Builds a one-line summary for messages, such as "800 x 600 windowed, back buffer of the
// desktop's format, depth D24S8"; an Unknown back-buffer format is described as the desktop's.
std::string describePresentParameters(const PresentParameters& params) {
    return std::to_string(params.backBufferWidth) + " x " + std::to_string(params.backBufferHeight) +
           (params.windowed ? " windowed" : " full screen") + ", back buffer " +
           (params.backBufferFormat == PixelFormat::Unknown ? std::string("of the desktop's format")
                                                            : std::string(pixelFormatName(params.backBufferFormat))) +
           ", depth " + pixelFormatName(params.depthFormat);
}

// Creates or re-creates the device. Invalid sizes fail before params_ is touched. doCreate
// returning D3D_OK or D3DERR_DEVICELOST counts as success, and the device then exists; any other
// code leaves created_ false and keeps the first recorded failure reason.
int32_t RenderDeviceBase::create(const PresentParameters& params) {
    // Cleared first so createFailureReason_ describes only this attempt.
    createFailureReason_.clear();
    if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) {
        created_ = false;
        noteCreateFailure("a back buffer of " + std::to_string(params.backBufferWidth) + " x " +
                          std::to_string(params.backBufferHeight) + " pixels cannot be made");
        return D3DERR_INVALIDCALL;
    }
    // params_ must be stored before resetStates, which sizes the viewport from it, and before
    // doCreate runs.
    params_ = params;
    resetStates();
    const int32_t r = doCreate(params);
    if (r != D3D_OK && r != D3DERR_DEVICELOST) {
        created_ = false;
        // A reason noted by doCreate itself is kept in preference to the generic error name.
        if (createFailureReason_.empty())
            noteCreateFailure(std::string("the device answered ") + directXErrorName(r));
        return r;
    }
    // A device lost during creation still counts as made, but the reason is recorded and loss_
    // becomes NeedsReset below, so the caller must reset before presenting.
    if (r == D3DERR_DEVICELOST) noteCreateFailure("the device was lost as it was made and needs a reset");
    created_ = true;
    // Registers, or overwrites on a repeat create, the device-owned depth surface at back-buffer
    // size; release refuses to remove it, and defaultPoolResourceCount skips it.
    depthSurfaces_[automaticDepthSurface().id] =
        DepthSurface{static_cast<uint32_t>(params.backBufferWidth), static_cast<uint32_t>(params.backBufferHeight),
                     params.depthFormat, 0};
    loss_ = r == D3DERR_DEVICELOST ? Loss::NeedsReset : Loss::None;
    inScene_ = false;
    return r;
}

// Reports the simulated loss state. While Lost, each call counts lostAnswers_ down, and at zero
// the state moves on to NeedsReset. For example, after simulateDeviceLoss(2) the first two calls
// return D3DERR_DEVICELOST and the third returns D3DERR_DEVICENOTRESET.
int32_t RenderDeviceBase::testCooperativeLevel() {
    if (!created_) return D3DERR_INVALIDCALL;
    switch (loss_) {
    case Loss::None: return D3D_OK;
    case Loss::Lost:
        if (--lostAnswers_ <= 0) loss_ = Loss::NeedsReset;
        return D3DERR_DEVICELOST;
    case Loss::NeedsReset: return D3DERR_DEVICENOTRESET;
    }
    return D3D_OK;
}

// Has no effect before create. A count of zero or less skips the Lost phase and demands a reset at
// once.
void RenderDeviceBase::simulateDeviceLoss(int lostAnswers) {
    if (!created_) return;
    if (lostAnswers > 0) {
        loss_ = Loss::Lost;
        lostAnswers_ = lostAnswers;
    } else {
        loss_ = Loss::NeedsReset;
    }
}

// Makes the next `failures` calls to reset fail with D3DERR_DEVICELOST; negative counts are
// clamped to 0.
void RenderDeviceBase::simulateResetFailures(int failures) { resetFailures_ = std::max(0, failures); }

// Counts what reset requires to be released first: every Default-pool texture and buffer, and
// every depth surface except the automatic one. Managed and system-memory resources are not
// counted.
int RenderDeviceBase::defaultPoolResourceCount() const {
    int n = 0;
    for (const auto& [id, t] : textures_) n += t.desc.pool == Pool::Default;
    for (const auto& [id, b] : vertexBuffers_) n += b.pool == Pool::Default;
    for (const auto& [id, b] : indexBuffers_) n += b.pool == Pool::Default;
    // Depth surfaces carry no pool here, so each one made with createDepthStencilSurface counts.
    for (const auto& [id, d] : depthSurfaces_) n += id != automaticDepthSurface().id;
    return n;
}

// The checks run in a fixed order: device state, sizes, outstanding resources, simulated failures,
// then doReset. Each failure after the size check leaves loss_ at NeedsReset and params_
// unchanged, so the caller can release resources and try again.
int32_t RenderDeviceBase::reset(const PresentParameters& params) {
    if (!created_ || recording_) return D3DERR_INVALIDCALL;
    if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) return D3DERR_INVALIDCALL;
    // As with Direct3D: whatever does not survive a reset must be released by its owner first.
    if (defaultPoolResourceCount() > 0) {
        loss_ = Loss::NeedsReset;
        return D3DERR_INVALIDCALL;
    }
    // A simulated failure is consumed before doReset runs, so the hook never sees these attempts.
    if (resetFailures_ > 0) {
        --resetFailures_;
        loss_ = Loss::NeedsReset;
        return D3DERR_DEVICELOST;
    }
    const int32_t r = doReset(params);
    if (r != D3D_OK) {
        loss_ = Loss::NeedsReset;
        return r;
    }
    // Only a successful reset updates params_, resizes the automatic depth surface and reinstalls
    // default states, so every state set before the reset is lost.
    params_ = params;
    // operator[] also inserts the automatic entry if it is missing; the remaining fields keep
    // their earlier values.
    auto& automatic = depthSurfaces_[automaticDepthSurface().id];
    automatic.width = static_cast<uint32_t>(params.backBufferWidth);
    automatic.height = static_cast<uint32_t>(params.backBufferHeight);
    automatic.format = params.depthFormat;
    resetStates();
    loss_ = Loss::None;
    inScene_ = false;
    return D3D_OK;
}

// --- lookups ---

RenderDeviceBase::Texture* RenderDeviceBase::findTexture(TextureHandle h) {
    // Each lookup returns a pointer into its table, or nullptr for an unknown or empty handle.
    // Pointers into an unordered_map stay valid across later insertions, and they remain usable
    // until that entry is erased by release.
    auto it = textures_.find(h.id);
    return it == textures_.end() ? nullptr : &it->second;
}
const RenderDeviceBase::Texture* RenderDeviceBase::findTexture(TextureHandle h) const {
    auto it = textures_.find(h.id);
    return it == textures_.end() ? nullptr : &it->second;
}
RenderDeviceBase::Buffer* RenderDeviceBase::findVertexBuffer(VertexBufferHandle h) {
    auto it = vertexBuffers_.find(h.id);
    return it == vertexBuffers_.end() ? nullptr : &it->second;
}
RenderDeviceBase::Buffer* RenderDeviceBase::findIndexBuffer(IndexBufferHandle h) {
    auto it = indexBuffers_.find(h.id);
    return it == indexBuffers_.end() ? nullptr : &it->second;
}
RenderDeviceBase::DepthSurface* RenderDeviceBase::findDepthSurface(DepthSurfaceHandle h) {
    auto it = depthSurfaces_.find(h.id);
    return it == depthSurfaces_.end() ? nullptr : &it->second;
}
RenderDeviceBase::PixelShader* RenderDeviceBase::findPixelShader(PixelShaderHandle h) {
    auto it = shaders_.find(h.id);
    return it == shaders_.end() ? nullptr : &it->second;
}

// Gives the size of whatever drawing currently goes to: the bound level of a render-target texture
// if one is bound and still exists, otherwise the back buffer, with negative sizes clamped to 0.
// setRenderTarget, setViewport and release all size the viewport from this.
void RenderDeviceBase::targetSize(uint32_t& width, uint32_t& height) const {
    if (const Texture* t = findTexture(cur_.renderTarget)) {
        width = levelWidth(t->desc, cur_.renderTargetLevel);
        height = levelHeight(t->desc, cur_.renderTargetLevel);
    } else {
        width = static_cast<uint32_t>(std::max(0, params_.backBufferWidth));
        height = static_cast<uint32_t>(std::max(0, params_.backBufferHeight));
    }
}

// --- textures ---

int32_t RenderDeviceBase::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                        PixelFormat format, Pool pool, TextureHandle& out) {
    // The handle is cleared first, so every failure path leaves the caller with an empty handle.
    out = {};
    if (!created_) return D3DERR_INVALIDCALL;
    if (width == 0 || height == 0 || !isColourFormat(format)) return D3DERR_INVALIDCALL;
    if (width > static_cast<uint32_t>(caps().maxTextureWidth) || height > static_cast<uint32_t>(caps().maxTextureHeight))
        return D3DERR_INVALIDCALL;
    // Depth usage is never accepted on a texture, and render targets must live in the Default
    // pool.
    if ((usage & UsageDepthStencil) || ((usage & UsageRenderTarget) && pool != Pool::Default)) return D3DERR_INVALIDCALL;
    const uint32_t chain = fullChain(width, height);
    // A levels value of 0 asks for the full chain, so 256x64 gets 9 levels; asking for more than
    // the full chain fails.
    if (levels == 0) levels = chain;
    if (levels > chain) return D3DERR_INVALIDCALL;
    Texture t;
    t.desc = TextureDesc{width, height, format, usage, pool, levels};
    t.levels.resize(levels);
    // Only textures for which keepsSystemCopy holds get CPU storage of 4 bytes per pixel per
    // level, zero-filled; the others keep empty level vectors.
    if (keepsSystemCopy(t.desc))
        for (uint32_t l = 0; l < levels; ++l)
            t.levels[l].assign(static_cast<size_t>(levelWidth(t.desc, l)) * levelHeight(t.desc, l) * 4, 0);
    t.lockedLevels.assign(levels, 0);
    // Every level starts unlocked and dirty.
    t.dirtyLevels.assign(levels, true);
    const uint32_t id = newId();
    textures_.emplace(id, std::move(t));
    out.id = id;
    return D3D_OK;
}

// Reports the texture's description with the width and height of the requested level; the other
// fields, levels included, describe the whole texture.
int32_t RenderDeviceBase::getTextureDesc(TextureHandle texture, uint32_t level, TextureDesc& out) const {
    const Texture* t = findTexture(texture);
    if (!t || level >= t->desc.levels) return D3DERR_INVALIDCALL;
    out = t->desc;
    out.width = levelWidth(t->desc, level);
    out.height = levelHeight(t->desc, level);
    return D3D_OK;
}

// Hands out a pointer straight into the level's CPU copy, with rows packed at width times 4 bytes.
// The pointer stays valid only until the level's storage is replaced or the texture is released. A
// level can be locked only once at a time.
int32_t RenderDeviceBase::lockTexture(TextureHandle texture, uint32_t level, LockedRect& out, uint32_t flags) {
    out = {};
    Texture* t = findTexture(texture);
    if (!t || level >= t->desc.levels || t->lockedLevels[level]) return D3DERR_INVALIDCALL;
    // Render targets and static default-pool textures live on the card only.
    if ((t->desc.usage & UsageRenderTarget) || (t->desc.pool == Pool::Default && !(t->desc.usage & UsageDynamic)))
        return D3DERR_INVALIDCALL;
    // Read-only locks are remembered so that unlocking them does not mark the level dirty.
    t->lockedLevels[level] = (flags & LockReadOnly) ? LockedReadOnly : LockedReadWrite;
    out.bits = t->levels[level].data();
    out.pitch = static_cast<int>(levelWidth(t->desc, level) * 4);
    return D3D_OK;
}

int32_t RenderDeviceBase::unlockTexture(TextureHandle texture, uint32_t level) {
    Texture* t = findTexture(texture);
    if (!t || level >= t->desc.levels || !t->lockedLevels[level]) return D3DERR_INVALIDCALL;
    // Only a read-write lock may have changed the bytes, so only that kind marks the level dirty.
    if (t->lockedLevels[level] == LockedReadWrite) t->dirtyLevels[level] = true;
    t->lockedLevels[level] = 0;
    return D3D_OK;
}

// Copies one whole level from a SystemMem texture into a Default-pool texture of the same format
// and level size, and marks the destination level dirty. The same texture on both sides, or a
// locked level on either side, is refused.
int32_t RenderDeviceBase::updateSurface(TextureHandle source, uint32_t sourceLevel, TextureHandle destination,
                                        uint32_t destinationLevel) {
    Texture* s = findTexture(source);
    Texture* d = findTexture(destination);
    if (!s || !d || s == d || sourceLevel >= s->desc.levels || destinationLevel >= d->desc.levels)
        return D3DERR_INVALIDCALL;
    if (s->desc.pool != Pool::SystemMem || d->desc.pool != Pool::Default || s->desc.format != d->desc.format)
        return D3DERR_INVALIDCALL;
    if (levelWidth(s->desc, sourceLevel) != levelWidth(d->desc, destinationLevel) ||
        levelHeight(s->desc, sourceLevel) != levelHeight(d->desc, destinationLevel))
        return D3DERR_INVALIDCALL;
    if (s->lockedLevels[sourceLevel] || d->lockedLevels[destinationLevel]) return D3DERR_INVALIDCALL;
    d->levels[destinationLevel] = s->levels[sourceLevel];
    d->dirtyLevels[destinationLevel] = true;
    return D3D_OK;
}

// Reads a render target back into level 0 of a SystemMem texture. An empty renderTarget handle
// means the back buffer. The destination's top-level size must match the source exactly.
int32_t RenderDeviceBase::getRenderTargetData(TextureHandle renderTarget, TextureHandle destination) {
    Texture* d = findTexture(destination);
    if (!d || d->desc.pool != Pool::SystemMem || d->lockedLevels[0]) return D3DERR_INVALIDCALL;
    uint32_t w, h;
    if (renderTarget) {
        const Texture* s = findTexture(renderTarget);
        if (!s || !(s->desc.usage & UsageRenderTarget) || s->desc.format != d->desc.format) return D3DERR_INVALIDCALL;
        w = s->desc.width;
        h = s->desc.height;
    } else {
        w = static_cast<uint32_t>(params_.backBufferWidth);
        h = static_cast<uint32_t>(params_.backBufferHeight);
    }
    if (d->desc.width != w || d->desc.height != h) return D3DERR_INVALIDCALL;
    // While lost, argument errors are still reported before the loss, because this check runs
    // after validation.
    if (isLost()) return D3DERR_DEVICELOST;
    std::vector<uint8_t> pixels;
    // readRenderTarget must produce exactly as many bytes as the destination's level 0 holds; any
    // other size fails without touching the texture.
    if (!readRenderTarget(renderTarget, pixels) || pixels.size() != d->levels[0].size()) return E_FAIL;
    d->levels[0] = std::move(pixels);
    d->dirtyLevels[0] = true;
    return D3D_OK;
}

// Copies the last presented frame into level 0 of a SystemMem or Scratch A8R8G8B8 texture. The
// copy is clipped to the smaller of the two sizes: a 1024x768 frame into an 800x600 texture fills
// all 800x600, and texels outside the copied area keep their old contents.
int32_t RenderDeviceBase::getFrontBufferData(TextureHandle destination) {
    Texture* d = findTexture(destination);
    if (!d || (d->desc.pool != Pool::SystemMem && d->desc.pool != Pool::Scratch) ||
        d->desc.format != PixelFormat::A8R8G8B8 || d->lockedLevels[0])
        return D3DERR_INVALIDCALL;
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    if (!readPresentedFrame(frame, w, h)) return E_FAIL;
    const int cw = std::min<int>(w, static_cast<int>(d->desc.width));
    const int ch = std::min<int>(h, static_cast<int>(d->desc.height));
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            // Frame rows are w pixels apart, while texture rows are desc.width pixels apart.
            const uint32_t p = frame[static_cast<size_t>(y) * w + x];
            uint8_t* o = d->levels[0].data() + (static_cast<size_t>(y) * d->desc.width + x) * 4;
            // Each 32-bit pixel is written lowest byte first, which is the A8R8G8B8 memory layout
            // on a little-endian machine.
            o[0] = p & 0xFF;
            o[1] = (p >> 8) & 0xFF;
            o[2] = (p >> 16) & 0xFF;
            o[3] = (p >> 24) & 0xFF;
        }
    d->dirtyLevels[0] = true;
    return D3D_OK;
}

// --- buffers ---

int32_t RenderDeviceBase::createVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                                             VertexBufferHandle& out) {
    // The handle is cleared first; addBuffer fills in its id on success.
    out = {};
    Buffer b;
    b.fvf = fvf;
    return addBuffer(vertexBuffers_, std::move(b), bytes, usage, pool, out.id);
}

int32_t RenderDeviceBase::createIndexBuffer(uint32_t bytes, uint32_t usage, IndexFormat format, Pool pool,
                                            IndexBufferHandle& out) {
    out = {};
    Buffer b;
    b.indexFormat = format;
    return addBuffer(indexBuffers_, std::move(b), bytes, usage, pool, out.id);
}

// Shared by both buffer kinds; the caller presets the kind-specific fields. Creation fails before
// a device exists, on zero size, or for the Scratch pool.
int32_t RenderDeviceBase::addBuffer(std::unordered_map<uint32_t, Buffer>& table, Buffer b, uint32_t bytes,
                                    uint32_t usage, Pool pool, uint32_t& outId) {
    if (!created_ || bytes == 0 || pool == Pool::Scratch) return D3DERR_INVALIDCALL;
    b.usage = usage;
    b.pool = pool;
    // The contents start zeroed, and dirtyEnd is set to the buffer size so the dirty range reaches
    // the end of the buffer.
    b.data.assign(bytes, 0);
    b.dirtyEnd = bytes;
    outId = newId();
    table.emplace(outId, std::move(b));
    return D3D_OK;
}

// Returns a pointer into the buffer's own storage. A size of 0 means from offset to the end: a
// 100-byte buffer locked at offset 40 with size 0 yields 60 bytes, while offset 40 with size 70
// fails because 110 exceeds 100. Only one lock at a time is allowed.
int32_t RenderDeviceBase::lockBuffer(Buffer* b, uint32_t offset, uint32_t size, void*& data, uint32_t flags) {
    data = nullptr;
    if (!b || b->locked) return D3DERR_INVALIDCALL;
    const uint64_t total = b->data.size();
    if (offset > total) return D3DERR_INVALIDCALL;
    if (size == 0) size = static_cast<uint32_t>(total - offset);
    // The sum is taken in 64 bits so a large offset plus size cannot wrap past the check.
    if (static_cast<uint64_t>(offset) + size > total) return D3DERR_INVALIDCALL;
    b->locked = true;
    b->lockOffset = offset;
    // A read-only lock records a size of 0 so that unlockBuffer adds nothing to the dirty range.
    b->lockSize = (flags & LockReadOnly) ? 0 : size;
    data = b->data.data() + offset;
    return D3D_OK;
}

// Widens the dirty range to cover the bytes written under the lock. An empty range is replaced
// outright; otherwise the range becomes the union's bounding span. For example, dirty [10,20) plus
// a write to [40,60) gives [10,60), which also covers the untouched gap between them.
int32_t RenderDeviceBase::unlockBuffer(Buffer* b) {
    if (!b || !b->locked) return D3DERR_INVALIDCALL;
    b->locked = false;
    if (b->lockSize > 0) {
        const uint32_t begin = b->lockOffset, end = b->lockOffset + b->lockSize;
        if (b->dirtyBegin == b->dirtyEnd) {
            b->dirtyBegin = begin;
            b->dirtyEnd = end;
        } else {
            b->dirtyBegin = std::min(b->dirtyBegin, begin);
            b->dirtyEnd = std::max(b->dirtyEnd, end);
        }
    }
    return D3D_OK;
}

// Lookup and locking are split so an unknown handle reaches lockBuffer as nullptr and fails there.
int32_t RenderDeviceBase::lockVertexBuffer(VertexBufferHandle buffer, uint32_t offset, uint32_t size, void*& data,
                                           uint32_t flags) {
    return lockBuffer(findVertexBuffer(buffer), offset, size, data, flags);
}
int32_t RenderDeviceBase::unlockVertexBuffer(VertexBufferHandle buffer) { return unlockBuffer(findVertexBuffer(buffer)); }
int32_t RenderDeviceBase::lockIndexBuffer(IndexBufferHandle buffer, uint32_t offset, uint32_t size, void*& data,
                                          uint32_t flags) {
    return lockBuffer(findIndexBuffer(buffer), offset, size, data, flags);
}
int32_t RenderDeviceBase::unlockIndexBuffer(IndexBufferHandle buffer) { return unlockBuffer(findIndexBuffer(buffer)); }

// --- depth surfaces and shaders ---

int32_t RenderDeviceBase::createDepthStencilSurface(uint32_t width, uint32_t height, PixelFormat format,
                                                    DepthSurfaceHandle& out) {
    // Only depth formats are accepted, and sizes are limited by the texture caps. Extra surfaces
    // count as Default-pool resources, so each one must be released before reset.
    out = {};
    if (!created_ || width == 0 || height == 0 || !isDepthFormat(format)) return D3DERR_INVALIDCALL;
    if (width > static_cast<uint32_t>(caps().maxTextureWidth) || height > static_cast<uint32_t>(caps().maxTextureHeight))
        return D3DERR_INVALIDCALL;
    const uint32_t id = newId();
    depthSurfaces_.emplace(id, DepthSurface{width, height, format, 0});
    out.id = id;
    return D3D_OK;
}

// compilePixelShader may fail; its code is returned unchanged, and no id or table entry is used.
int32_t RenderDeviceBase::createPixelShader(const std::string& source, PixelShaderHandle& out) {
    out = {};
    if (!created_ || source.empty()) return D3DERR_INVALIDCALL;
    PixelShader s;
    s.source = source;
    const int32_t r = compilePixelShader(s);
    if (r != D3D_OK) return r;
    const uint32_t id = newId();
    shaders_.emplace(id, std::move(s));
    out.id = id;
    return D3D_OK;
}

// --- release ---

void RenderDeviceBase::release(TextureHandle& texture) {
    // The caller's handle is cleared even when the id is unknown, so releasing twice is harmless.
    auto it = textures_.find(texture.id);
    texture = {};
    if (it == textures_.end()) return;
    const TextureHandle h{it->first};
    // Every stage bound to this texture is unbound, so cur_ never names a texture that no longer
    // exists.
    for (auto& t : cur_.textures)
        if (t == h) t = {};
    if (cur_.renderTarget == h) {
        // Drawing goes back to the back buffer rather than to a texture that is gone.
        cur_.renderTarget = {};
        cur_.renderTargetLevel = 0;
        uint32_t w, hgt;
        targetSize(w, hgt);
        // The viewport is resized to the back buffer with a 0..1 depth range, as setRenderTarget
        // does.
        cur_.viewport = Viewport{0, 0, w, hgt, 0, 1};
    }
    // The hook runs before the erase, so it still sees the texture's data.
    onTextureReleased(it->second);
    textures_.erase(it);
    ++stateSerial_;
}

void RenderDeviceBase::release(VertexBufferHandle& buffer) {
    auto it = vertexBuffers_.find(buffer.id);
    buffer = {};
    if (it == vertexBuffers_.end()) return;
    // Only the stream binding can refer to a vertex buffer, so clearing it when it matches is
    // enough.
    if (cur_.stream.id == it->first) cur_.stream = {};
    onBufferReleased(it->second);
    vertexBuffers_.erase(it);
}

void RenderDeviceBase::release(IndexBufferHandle& buffer) {
    auto it = indexBuffers_.find(buffer.id);
    buffer = {};
    if (it == indexBuffers_.end()) return;
    if (cur_.indices.id == it->first) cur_.indices = {};
    onBufferReleased(it->second);
    indexBuffers_.erase(it);
}

void RenderDeviceBase::release(DepthSurfaceHandle& surface) {
    const uint32_t id = surface.id;
    surface = {};
    // The automatic surface is never removed; the caller's handle is still cleared.
    if (id == automaticDepthSurface().id) return;  // belongs to the device
    auto it = depthSurfaces_.find(id);
    if (it == depthSurfaces_.end()) return;
    // A bound surface is unbound to an empty handle, not back to the automatic surface.
    if (cur_.depthSurface.id == id) cur_.depthSurface = {};
    onDepthSurfaceReleased(it->second);
    depthSurfaces_.erase(it);
    ++stateSerial_;
}

void RenderDeviceBase::release(StateBlockHandle& block) {
    // Unknown ids are ignored by erase.
    blocks_.erase(block.id);
    block = {};
}

void RenderDeviceBase::release(PixelShaderHandle& shader) {
    auto it = shaders_.find(shader.id);
    shader = {};
    if (it == shaders_.end()) return;
    if (cur_.pixelShader.id == it->first) cur_.pixelShader = {};
    onPixelShaderReleased(it->second);
    shaders_.erase(it);
    ++stateSerial_;
}

// --- targets ---

int32_t RenderDeviceBase::setRenderTarget(TextureHandle target, uint32_t level) {
    // An empty handle selects the back buffer, which has only level 0; otherwise the texture must
    // exist, be a render target and have the requested level.
    if (target) {
        const Texture* t = findTexture(target);
        if (!t || !(t->desc.usage & UsageRenderTarget) || level >= t->desc.levels) return D3DERR_INVALIDCALL;
    } else if (level != 0) {
        return D3DERR_INVALIDCALL;
    }
    cur_.renderTarget = target;
    cur_.renderTargetLevel = level;
    uint32_t w, h;
    targetSize(w, h);
    // Each call resets the viewport to the full target with depth 0..1, so set a custom viewport
    // after choosing the target. For example, with no texture bound and an 800x600 back buffer,
    // the viewport becomes 0,0,800,600.
    cur_.viewport = Viewport{0, 0, w, h, 0, 1};
    ++stateSerial_;
    return D3D_OK;
}

int32_t RenderDeviceBase::setDepthStencilSurface(DepthSurfaceHandle surface) {
    // An empty handle is accepted and leaves depth unbound; no size check against the render
    // target is made.
    if (surface && !findDepthSurface(surface)) return D3DERR_INVALIDCALL;
    cur_.depthSurface = surface;
    ++stateSerial_;
    return D3D_OK;
}

// The rectangle must be non-empty and lie within the current target; with an 800x600 target, x=700
// and width=200 reach 900 and fail. The sums are taken in 64 bits so they cannot wrap.
int32_t RenderDeviceBase::setViewport(const Viewport& viewport) {
    uint32_t w, h;
    targetSize(w, h);
    if (viewport.width == 0 || viewport.height == 0 || static_cast<uint64_t>(viewport.x) + viewport.width > w ||
        static_cast<uint64_t>(viewport.y) + viewport.height > h)
        return D3DERR_INVALIDCALL;
    cur_.viewport = viewport;
    ++stateSerial_;
    return D3D_OK;
}

// --- states ---

void RenderDeviceBase::record(StateEntry::Kind kind, int index, uint32_t state, uint32_t value) {
    for (auto& e : recording_->entries)
        if (e.kind == kind && e.index == index && e.state == state) {
            e.value = value;
            return;
        }
    recording_->entries.push_back(StateEntry{kind, static_cast<uint8_t>(index), static_cast<uint16_t>(state), value});
}

// Out-of-range states are refused. While recording, the value goes only into the block and cur_ is
// untouched. Otherwise stateSerial_ is bumped only when the value actually changes.
int32_t RenderDeviceBase::setRenderState(RenderState state, uint32_t value) {
    const int i = static_cast<int>(state);
    if (i < 0 || i >= static_cast<int>(RenderState::Count)) return D3DERR_INVALIDCALL;
    if (recording_) {
        record(StateEntry::Render, 0, static_cast<uint32_t>(i), value);
        return D3D_OK;
    }
    if (cur_.render[i] != value) {
        cur_.render[i] = value;
        ++stateSerial_;
    }
    return D3D_OK;
}

// Returns 0 for a state outside the table.
uint32_t RenderDeviceBase::getRenderState(RenderState state) const {
    const int i = static_cast<int>(state);
    return i >= 0 && i < static_cast<int>(RenderState::Count) ? cur_.render[i] : 0;
}

// Works like setRenderState, but with the stage index checked against MaxTextureStages as well.
int32_t RenderDeviceBase::setTextureStageState(int stage, TextureStageState state, uint32_t value) {
    const int i = static_cast<int>(state);
    if (stage < 0 || stage >= MaxTextureStages || i < 0 || i >= static_cast<int>(TextureStageState::Count))
        return D3DERR_INVALIDCALL;
    if (recording_) {
        record(StateEntry::Stage, stage, static_cast<uint32_t>(i), value);
        return D3D_OK;
    }
    if (cur_.stage[stage][i] != value) {
        cur_.stage[stage][i] = value;
        ++stateSerial_;
    }
    return D3D_OK;
}

// Returns 0 for an out-of-range stage or state.
uint32_t RenderDeviceBase::getTextureStageState(int stage, TextureStageState state) const {
    const int i = static_cast<int>(state);
    if (stage < 0 || stage >= MaxTextureStages || i < 0 || i >= static_cast<int>(TextureStageState::Count)) return 0;
    return cur_.stage[stage][i];
}

// Works like setTextureStageState, on the per-stage sampler table.
int32_t RenderDeviceBase::setSamplerState(int sampler, SamplerState state, uint32_t value) {
    const int i = static_cast<int>(state);
    if (sampler < 0 || sampler >= MaxTextureStages || i < 0 || i >= static_cast<int>(SamplerState::Count))
        return D3DERR_INVALIDCALL;
    if (recording_) {
        record(StateEntry::Sampler, sampler, static_cast<uint32_t>(i), value);
        return D3D_OK;
    }
    if (cur_.sampler[sampler][i] != value) {
        cur_.sampler[sampler][i] = value;
        ++stateSerial_;
    }
    return D3D_OK;
}

uint32_t RenderDeviceBase::getSamplerState(int sampler, SamplerState state) const {
    const int i = static_cast<int>(state);
    if (sampler < 0 || sampler >= MaxTextureStages || i < 0 || i >= static_cast<int>(SamplerState::Count)) return 0;
    return cur_.sampler[sampler][i];
}

// A non-empty handle must name an existing texture, even while recording; the block stores only
// the id.
int32_t RenderDeviceBase::setTexture(int stage, TextureHandle texture) {
    if (stage < 0 || stage >= MaxTextureStages) return D3DERR_INVALIDCALL;
    if (texture && !findTexture(texture)) return D3DERR_INVALIDCALL;
    if (recording_) {
        record(StateEntry::TextureBinding, stage, 0, texture.id);
        return D3D_OK;
    }
    if (cur_.textures[stage] != texture) {
        cur_.textures[stage] = texture;
        ++stateSerial_;
    }
    return D3D_OK;
}

TextureHandle RenderDeviceBase::getTexture(int stage) const {
    return stage >= 0 && stage < MaxTextureStages ? cur_.textures[stage] : TextureHandle{};
}

// Only the first three TransformKind values are accepted. Recording keeps one matrix per kind,
// with later calls overwriting earlier ones. Applying always bumps stateSerial_, whether or not
// the matrix changed.
int32_t RenderDeviceBase::setTransform(TransformKind kind, const vmath::Matrix4& matrix) {
    const int i = static_cast<int>(kind);
    if (i < 0 || i > 2) return D3DERR_INVALIDCALL;
    if (recording_) {
        for (auto& t : recording_->transforms)
            if (t.first == kind) {
                t.second = matrix;
                return D3D_OK;
            }
        recording_->transforms.emplace_back(kind, matrix);
        return D3D_OK;
    }
    cur_.transforms[i] = matrix;
    ++stateSerial_;
    return D3D_OK;
}

vmath::Matrix4 RenderDeviceBase::getTransform(TransformKind kind) const {
    const int i = static_cast<int>(kind);
    return i >= 0 && i <= 2 ? cur_.transforms[i] : vmath::Matrix4{};
}

// Only point and directional lights are accepted. While recording, one light is kept per index and
// later calls replace it.
int32_t RenderDeviceBase::setLight(int index, const Light& light) {
    if (index < 0 || index >= MaxLights) return D3DERR_INVALIDCALL;
    if (light.type != LightType::Point && light.type != LightType::Directional) return D3DERR_INVALIDCALL;
    if (recording_) {
        for (auto& l : recording_->lights)
            if (l.first == index) {
                l.second = light;
                return D3D_OK;
            }
        recording_->lights.emplace_back(index, light);
        return D3D_OK;
    }
    cur_.lights[index] = light;
    ++stateSerial_;
    return D3D_OK;
}

// Copies out the stored light, or fails for an index outside 0..MaxLights-1.
int32_t RenderDeviceBase::getLight(int index, Light& out) const {
    if (index < 0 || index >= MaxLights) return D3DERR_INVALIDCALL;
    out = cur_.lights[index];
    return D3D_OK;
}

// While recording, the switch is stored as a LightSwitch entry with value 1 or 0.
int32_t RenderDeviceBase::lightEnable(int index, bool enable) {
    if (index < 0 || index >= MaxLights) return D3DERR_INVALIDCALL;
    if (recording_) {
        record(StateEntry::LightSwitch, index, 0, enable ? 1 : 0);
        return D3D_OK;
    }
    if (cur_.lightEnabled[index] != enable) {
        cur_.lightEnabled[index] = enable;
        ++stateSerial_;
    }
    return D3D_OK;
}

// Returns false for any index outside the table.
bool RenderDeviceBase::isLightEnabled(int index) const {
    return index >= 0 && index < MaxLights && cur_.lightEnabled[index];
}

// The material is not checked; recording sets hasMaterial so that applyStateBlock and
// captureStateBlock know the block carries one.
int32_t RenderDeviceBase::setMaterial(const Material& material) {
    if (recording_) {
        recording_->hasMaterial = true;
        recording_->material = material;
        return D3D_OK;
    }
    cur_.material = material;
    ++stateSerial_;
    return D3D_OK;
}

// A non-empty handle must name an existing shader, even while recording.
int32_t RenderDeviceBase::setPixelShader(PixelShaderHandle shader) {
    if (shader && !findPixelShader(shader)) return D3DERR_INVALIDCALL;
    if (recording_) {
        record(StateEntry::Shader, 0, 0, shader.id);
        return D3D_OK;
    }
    if (cur_.pixelShader != shader) {
        cur_.pixelShader = shader;
        ++stateSerial_;
    }
    return D3D_OK;
}

// The format is not checked here; checkDrawStates checks it against the stride at draw time. This
// setter does not bump stateSerial_.
int32_t RenderDeviceBase::setFVF(uint32_t fvf) {
    if (recording_) {
        record(StateEntry::VertexFormat, 0, 0, fvf);
        return D3D_OK;
    }
    cur_.fvf = fvf;
    return D3D_OK;
}

// Stream bindings are never recorded into state blocks and take effect even while recording.
// Neither the offset nor the stride is checked until a draw.
int32_t RenderDeviceBase::setStreamSource(VertexBufferHandle buffer, uint32_t offsetBytes, uint32_t stride) {
    if (buffer && !findVertexBuffer(buffer)) return D3DERR_INVALIDCALL;
    cur_.stream = buffer;
    cur_.streamOffset = offsetBytes;
    cur_.streamStride = stride;
    return D3D_OK;
}

// Like the stream, the index binding is neither recorded nor checked beyond existence.
int32_t RenderDeviceBase::setIndices(IndexBufferHandle buffer) {
    if (buffer && !findIndexBuffer(buffer)) return D3DERR_INVALIDCALL;
    cur_.indices = buffer;
    return D3D_OK;
}

// --- state blocks ---

int32_t RenderDeviceBase::beginStateBlock() {
    // Nesting is refused. recording_ points at the single member block, and every recordable
    // setter checks it.
    if (!created_ || recording_) return D3DERR_INVALIDCALL;
    recordingBlock_ = StateBlock{};
    recording_ = &recordingBlock_;
    return D3D_OK;
}

int32_t RenderDeviceBase::endStateBlock(StateBlockHandle& out) {
    out = {};
    if (!recording_) return D3DERR_INVALIDCALL;
    // Recording is switched off before the block is stored, then the member is reset to empty
    // because the moved-from block's contents are unspecified.
    recording_ = nullptr;
    const uint32_t id = newId();
    blocks_.emplace(id, std::move(recordingBlock_));
    recordingBlock_ = StateBlock{};
    out.id = id;
    return D3D_OK;
}

// Replays the block through the public setters, so each value is checked again and stateSerial_
// moves as a direct call would move it. Entries run in recording order, then transforms, lights
// and the material. Refused while recording, because the setters would otherwise record instead of
// apply. The setters' results are not checked.
int32_t RenderDeviceBase::applyStateBlock(StateBlockHandle block) {
    if (recording_) return D3DERR_INVALIDCALL;
    auto it = blocks_.find(block.id);
    if (it == blocks_.end()) return D3DERR_INVALIDCALL;
    const StateBlock& b = it->second;
    for (const StateEntry& e : b.entries) {
        switch (e.kind) {
        case StateEntry::Render: setRenderState(static_cast<RenderState>(e.state), e.value); break;
        case StateEntry::Stage: setTextureStageState(e.index, static_cast<TextureStageState>(e.state), e.value); break;
        case StateEntry::Sampler: setSamplerState(e.index, static_cast<SamplerState>(e.state), e.value); break;
        case StateEntry::TextureBinding: {
            // A texture released since the block was recorded leaves the stage empty.
            const TextureHandle t{e.value};
            setTexture(e.index, findTexture(t) ? t : TextureHandle{});
            break;
        }
        // The FVF is applied through setFVF like any other entry.
        case StateEntry::VertexFormat: setFVF(e.value); break;
        case StateEntry::Shader: {
            // A shader released since recording leaves no shader bound, like the texture case
            // above.
            const PixelShaderHandle s{e.value};
            setPixelShader(findPixelShader(s) ? s : PixelShaderHandle{});
            break;
        }
        case StateEntry::LightSwitch: lightEnable(e.index, e.value != 0); break;
        }
    }
    for (const auto& [kind, m] : b.transforms) setTransform(kind, m);
    for (const auto& [index, l] : b.lights) setLight(index, l);
    if (b.hasMaterial) setMaterial(b.material);
    return D3D_OK;
}

// Refreshes the values of only the states the block already contains, from cur_; nothing is added
// or removed. The indices were range-checked when the entries were recorded, so they index cur_
// directly.
int32_t RenderDeviceBase::captureStateBlock(StateBlockHandle block) {
    if (recording_) return D3DERR_INVALIDCALL;
    auto it = blocks_.find(block.id);
    if (it == blocks_.end()) return D3DERR_INVALIDCALL;
    StateBlock& b = it->second;
    for (StateEntry& e : b.entries) {
        switch (e.kind) {
        case StateEntry::Render: e.value = cur_.render[e.state]; break;
        case StateEntry::Stage: e.value = cur_.stage[e.index][e.state]; break;
        case StateEntry::Sampler: e.value = cur_.sampler[e.index][e.state]; break;
        case StateEntry::TextureBinding: e.value = cur_.textures[e.index].id; break;
        case StateEntry::VertexFormat: e.value = cur_.fvf; break;
        case StateEntry::Shader: e.value = cur_.pixelShader.id; break;
        case StateEntry::LightSwitch: e.value = cur_.lightEnabled[e.index] ? 1 : 0; break;
        }
    }
    for (auto& [kind, m] : b.transforms) m = cur_.transforms[static_cast<int>(kind)];
    for (auto& [index, l] : b.lights) l = cur_.lights[index];
    if (b.hasMaterial) b.material = cur_.material;
    return D3D_OK;
}

// --- frame ---

int32_t RenderDeviceBase::clear(const std::vector<ClearRect>& rects, uint32_t flags, uint32_t argb, float z,
                                uint32_t stencil) {
    // At least one of the target, z-buffer or stencil flags is required. No open scene is needed.
    if (!created_ || (flags & (ClearTarget | ClearZBuffer | ClearStencil)) == 0) return D3DERR_INVALIDCALL;
    // While the device is lost, a clear succeeds without doing anything.
    if (isLost()) return D3D_OK;
    return doClear(rects, flags, argb, z, stencil);
}

// Scenes are a flag only: they cannot nest, and draws and present check it.
int32_t RenderDeviceBase::beginScene() {
    if (!created_ || inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

int32_t RenderDeviceBase::endScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

// A scene still open fails; a lost device reports D3DERR_DEVICELOST instead of calling doPresent.
int32_t RenderDeviceBase::present() {
    if (!created_ || inScene_) return D3DERR_INVALIDCALL;
    if (isLost()) return D3DERR_DEVICELOST;
    return doPresent();
}

// Checks common to every draw: a device, an open scene, no recording, a valid FVF, and a stride at
// least as large as the FVF needs. For example, Xyz|Diffuse needs 16, so a stride of 12 fails and
// 20 passes.
int32_t RenderDeviceBase::checkDrawStates(uint32_t stride) const {
    if (!created_ || !inScene_ || recording_) return D3DERR_INVALIDCALL;
    const uint32_t need = vertexStride(cur_.fvf);
    if (need == 0 || stride < need) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

int32_t RenderDeviceBase::finishDraw(const DrawCall& call) {
    // Draws that pass validation still succeed while lost, but doDraw is not called.
    if (isLost()) return D3D_OK;  // frames are dropped while lost, as Direct3D does
    return doDraw(call);
}

namespace {

// Returns the largest of the first `count` indices; 16-bit {3,7,2} gives 7, and a count of 0 gives
// 0. memcpy reads each value without assuming the data is aligned.
uint32_t maxIndex(const uint8_t* data, IndexFormat format, uint32_t count) {
    uint32_t m = 0;
    if (format == IndexFormat::Index16) {
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, data + i * 2, 2);
            m = std::max<uint32_t>(m, v);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t v;
            std::memcpy(&v, data + i * 4, 4);
            m = std::max(m, v);
        }
    }
    return m;
}

uint32_t indexSize(IndexFormat f) { return f == IndexFormat::Index16 ? 2 : 4; }

} // namespace

// Draws n consecutive vertices from the bound stream. The last byte read must lie inside the
// buffer: with offset 0, stride 24, start 10 and a 2-triangle list, n is 6 and (10+6)*24 = 384
// bytes are needed. A locked buffer cannot be drawn from.
int32_t RenderDeviceBase::drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    if (int32_t r = checkDrawStates(cur_.streamStride); r != D3D_OK) return r;
    const Buffer* vb = findVertexBuffer(cur_.stream);
    if (!vb || vb->locked) return D3DERR_INVALIDCALL;
    const uint32_t n = verticesForPrimitives(type, primitiveCount);
    if (n == 0) return primitiveCount == 0 ? D3D_OK : D3DERR_INVALIDCALL;
    if (cur_.streamOffset + (static_cast<uint64_t>(startVertex) + n) * cur_.streamStride > vb->data.size())
        return D3DERR_INVALIDCALL;
    DrawCall c;
    c.type = type;
    c.primitiveCount = primitiveCount;
    c.vertexCount = n;
    c.stride = cur_.streamStride;
    c.vertexBuffer = cur_.stream;
    c.vertexOffset = cur_.streamOffset;
    c.firstVertex = startVertex;
    return finishDraw(c);
}

// minIndex and numVertices are ignored here; the vertex range is worked out from the actual
// indices instead.
int32_t RenderDeviceBase::drawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                               uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) {
    (void)minIndex;
    (void)numVertices;
    if (int32_t r = checkDrawStates(cur_.streamStride); r != D3D_OK) return r;
    const Buffer* vb = findVertexBuffer(cur_.stream);
    const Buffer* ib = findIndexBuffer(cur_.indices);
    if (!vb || !ib || vb->locked || ib->locked) return D3DERR_INVALIDCALL;
    const uint32_t n = verticesForPrimitives(type, primitiveCount);
    if (n == 0) return primitiveCount == 0 ? D3D_OK : D3DERR_INVALIDCALL;
    const uint32_t isz = indexSize(ib->indexFormat);
    // The index window starting at startIndex must fit in the index buffer, so maxIndex below
    // reads only valid bytes.
    if ((static_cast<uint64_t>(startIndex) + n) * isz > ib->data.size()) return D3DERR_INVALIDCALL;
    // Every index must name a vertex inside the buffer: the card would read past it otherwise.
    const int64_t top = static_cast<int64_t>(maxIndex(ib->data.data() + startIndex * isz, ib->indexFormat, n)) + baseVertexIndex;
    // A negative base vertex must not move the start of reading before the start of the buffer.
    if (baseVertexIndex < 0 && static_cast<int64_t>(cur_.streamOffset) + static_cast<int64_t>(baseVertexIndex) * cur_.streamStride < 0)
        return D3DERR_INVALIDCALL;
    // The highest vertex read is top; for example, indices up to 9 with base -2 give top 7, which
    // requires streamOffset + 8 * stride bytes.
    if (top < 0 || cur_.streamOffset + (static_cast<uint64_t>(top) + 1) * cur_.streamStride > vb->data.size())
        return D3DERR_INVALIDCALL;
    DrawCall c;
    c.type = type;
    c.primitiveCount = primitiveCount;
    c.vertexCount = n;
    c.stride = cur_.streamStride;
    c.indexed = true;
    c.vertexBuffer = cur_.stream;
    c.vertexOffset = cur_.streamOffset;
    // vertexRange tells doDraw how many vertices the indices can reach, counted from the base
    // vertex.
    c.vertexRange = static_cast<uint32_t>(top + 1);
    c.baseVertex = baseVertexIndex;
    c.indexBuffer = cur_.indices;
    c.indexFormat = ib->indexFormat;
    c.firstIndex = startIndex;
    return finishDraw(c);
}

// Draws from caller memory. The DrawCall holds the caller's pointer, and no length is known, so
// only the null pointer and the primitive count are checked.
int32_t RenderDeviceBase::drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                          uint32_t stride) {
    if (int32_t r = checkDrawStates(stride); r != D3D_OK) return r;
    if (!vertices) return D3DERR_INVALIDCALL;
    const uint32_t n = verticesForPrimitives(type, primitiveCount);
    if (n == 0) return primitiveCount == 0 ? D3D_OK : D3DERR_INVALIDCALL;
    // Drawing from memory unbinds the stream, as Direct3D does.
    cur_.stream = {};
    DrawCall c;
    c.type = type;
    c.primitiveCount = primitiveCount;
    c.vertexCount = n;
    c.stride = stride;
    c.vertexMemory = static_cast<const uint8_t*>(vertices);
    return finishDraw(c);
}

// Every index must fall below minIndex + numVertices. With minIndex 0 and numVertices 4, an index
// of 4 fails. Both the stream and the index binding are unbound afterwards.
int32_t RenderDeviceBase::drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                                 uint32_t primitiveCount, const void* indices,
                                                 IndexFormat indexFormat, const void* vertices, uint32_t stride) {
    if (int32_t r = checkDrawStates(stride); r != D3D_OK) return r;
    if (!vertices || !indices || numVertices == 0) return D3DERR_INVALIDCALL;
    const uint32_t n = verticesForPrimitives(type, primitiveCount);
    if (n == 0) return primitiveCount == 0 ? D3D_OK : D3DERR_INVALIDCALL;
    // Computed in 64 bits so a large minIndex plus numVertices cannot wrap below real indices.
    const uint64_t range = static_cast<uint64_t>(minIndex) + numVertices;
    if (maxIndex(static_cast<const uint8_t*>(indices), indexFormat, n) >= range) return D3DERR_INVALIDCALL;
    cur_.stream = {};
    cur_.indices = {};
    DrawCall c;
    c.type = type;
    c.primitiveCount = primitiveCount;
    c.vertexCount = n;
    c.stride = stride;
    c.indexed = true;
    c.vertexMemory = static_cast<const uint8_t*>(vertices);
    c.vertexRange = static_cast<uint32_t>(range);
    c.indexMemory = static_cast<const uint8_t*>(indices);
    c.indexFormat = indexFormat;
    return finishDraw(c);
}

} // namespace platform
