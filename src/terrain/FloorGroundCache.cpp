// The ground cache: a chunk of several terrains has its ground layers drawn once into a
// texture of its own, and each frame the chunk is drawn in one pass from that texture instead
// of one pass per layer.
//
// The layers' blend does not depend on the light: every floor vertex is opaque, so each
// layer gives ground x light, and light x (first layer blended with the later ones) is the
// same picture. The cache holds that blend at the ground pictures' own texel centres, in
// their size, for every level of their chains (the chunk's quad drawn into each level
// samples the ground at that level), so near or zoomed out the sampler reads the cache's
// levels where it would read the ground pictures'. A chunk is drawn from its cache only when
// its first layer covers the whole chunk and no square of it is seen edge-on; otherwise, in
// the light preview and past the cache budget the layers are drawn as before.
//
// A frame draws at most kGroundCacheBuildsPerFrame caches; the chunks whose cache is missing
// or stale past them are drawn layer by layer (the same picture to rounding) and get theirs
// in the next frames.
//
// A cache goes with the chunk's layers (a rebuild), with a change of the ground pictures,
// when its chunk leaves the drawn rectangle with a chunk to spare, and before a device
// reset. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/GameLog.h"
#include "graphics/LoadedTexture.h"
#include "graphics/RenderStatePresets.h"
#include "platform/DirectXErrors.h"
#include "terrain/FloorSceneNode.h"

using namespace platform;

namespace {

constexpr size_t kMaxGroundCaches = 128;   // 45 MB of 256 x 256 pictures with their levels
constexpr uint32_t kLargestCacheSide = 1024;
constexpr int32_t kWholeChunkTriangles = 72;
constexpr int32_t kVerticesPerChunk = 49;
// Drawing a cache costs its chunk's layers over the whole picture, several times what the
// chunk covers on the screen: a frame draws at most this many, and the chunks past them are
// drawn layer by layer until a later frame has drawn theirs. A map's first frame then costs
// about what a frame without caches costs.
constexpr int32_t kGroundCacheBuildsPerFrame = 4;

// A chunk vertex placed on the cache picture: the pixel centres of a level are the ground
// picture's texel centres of that level.
struct CacheVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    uint32_t diffuse = 0xFFFFFFFFu;
    float gu = 0, gv = 0, au = 0, av = 0;
};
constexpr uint32_t kCacheVertexFormat = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex2;

bool saneLayer(const FloorChunkLayer& layer) {
    return layer.ready == FloorChunkLayer::kComplete && layer.startIndex >= 0 && layer.startIndex <= 1999 &&
           layer.triangleCount >= 1 && layer.triangleCount <= 499;
}

bool powerOfTwo(uint32_t n) { return n >= 8 && (n & (n - 1)) == 0; }

// The levels of a cache: the whole chain, as the ground pictures have (a zoomed-out chunk
// samples the levels its ground pictures would be sampled at).
uint32_t cacheLevels(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
    return levels;
}

uint64_t mixKey(uint64_t key, uint64_t value) {
    key ^= value + 0x9E3779B97F4A7C15ull + (key << 6) + (key >> 2);
    return key;
}

} // namespace

// The cache's size and key for the chunk's layers: 0 when the chunk is not one to cache
// (a single layer, a first layer that leaves squares out, a layer not ready, ground pictures
// missing or of other sizes).
uint64_t FloorSceneNode::groundCacheKey(const FloorChunkLayers& block, uint32_t& width, uint32_t& height) {
    width = height = 0;
    uint64_t key = 0;
    int32_t layers = 0;
    const size_t count = std::min(terrainTable_.size(), block.layers.size());
    for (size_t t = 0; t < count; ++t) {
        const FloorChunkLayer& layer = block.layers[t];
        if (!layer.alphaTexture) continue;
        if (!saneLayer(layer)) return 0;
        if (layers == 0 && layer.triangleCount != kWholeChunkTriangles) return 0;
        LoadedTexture* ground = terrainTable_[t].groundTexture;
        const TextureHandle picture = ground ? ground->getD3DTexture(true) : TextureHandle{};
        if (!picture) return 0;
        const uint32_t w = static_cast<uint32_t>(ground->width), h = static_cast<uint32_t>(ground->height);
        if (layers == 0) {
            width = w;
            height = h;
        }
        if (w != width || h != height) return 0;
        key = mixKey(key, t);
        key = mixKey(key, layer.alphaTexture.id);
        key = mixKey(key, picture.id);
        key = mixKey(key, static_cast<uint64_t>(layer.startIndex) << 32 | static_cast<uint32_t>(layer.triangleCount));
        ++layers;
    }
    if (layers < 2 || !powerOfTwo(width) || !powerOfTwo(height) || width > kLargestCacheSide ||
        height > kLargestCacheSide)
        return 0;
    return mixKey(mixKey(key, width), height) | 1u;
}

// The chunk lies in front of the camera and none of its squares is seen edge-on, so the
// sampler picks the cache's levels as it would pick the ground pictures'.
bool FloorSceneNode::groundCacheLevelsSuffice(const FloorChunk& chunk) const {
    if (chunk.vertices.size() != size_t(kVerticesPerChunk) || !device) return false;
    const vmath::Matrix4 toClip = device->getTransform(TransformKind::View) * device->getTransform(TransformKind::Projection);
    const Viewport viewport = device->getViewport();
    vmath::Vector2 screen[kVerticesPerChunk];
    for (int32_t i = 0; i < kVerticesPerChunk; ++i) {
        const FloorVertex& v = chunk.vertices[size_t(i)];
        const vmath::Vector4 clip = vmath::transform(vmath::Vector3{v.x, v.y, v.z}, toClip);
        if (!(clip.w > 1e-4f)) return false;
        screen[i] = {(clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(viewport.width),
                     (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(viewport.height)};
    }
    for (int32_t a = 0; a < kChunkSize; ++a)
        for (int32_t b = 0; b < kChunkSize; ++b) {
            const vmath::Vector2 p = screen[a * 7 + b];
            const vmath::Vector2 eu = screen[(a + 1) * 7 + b] - p, ev = screen[a * 7 + b + 1] - p;
            const float det = eu.x * ev.y - eu.y * ev.x;
            if (!(std::fabs(det) > 1e-3f)) return false;
        }
    return true;
}

// Draws the chunk's layers into every level of its cache, made when missing. False when the
// device refused (the chunk is then drawn layer by layer).
bool FloorSceneNode::buildGroundCache(FloorChunk& chunk, const FloorChunkLayers& block, uint32_t width, uint32_t height,
                                      int32_t row, int32_t column) {
    if (!chunk.groundCache) {
        if (cachedChunks_.size() >= kMaxGroundCaches) return false;
        if (device->createTexture(width, height, cacheLevels(width, height), UsageRenderTarget, PixelFormat::X8R8G8B8, Pool::Default,
                                  chunk.groundCache) != D3D_OK)
            return false;
        cachedChunks_.push_back(CachedChunk{chunk.number, row, column});
    }
    if (!cacheVertexBuffer_ &&
        device->createVertexBuffer(sizeof(CacheVertex) * kVerticesPerChunk, UsageDynamic | UsageWriteOnly, kCacheVertexFormat,
                                   Pool::Default, cacheVertexBuffer_) != D3D_OK)
        return false;

    const TextureHandle target = device->getRenderTarget();
    const DepthSurfaceHandle depth = device->getDepthStencilSurface();
    const Viewport viewport = device->getViewport();
    device->setDepthStencilSurface({});
    bool drawn = true;
    const uint32_t levels = cacheLevels(width, height);
    for (uint32_t level = 0; level < levels && drawn; ++level) {
        const float w = static_cast<float>(std::max(1u, width >> level));
        const float h = static_cast<float>(std::max(1u, height >> level));
        void* data = nullptr;
        if (device->setRenderTarget(chunk.groundCache, level) != D3D_OK ||
            device->lockVertexBuffer(cacheVertexBuffer_, 0, sizeof(CacheVertex) * kVerticesPerChunk, data, LockDiscard) !=
                D3D_OK ||
            !data) {
            drawn = false;
            break;
        }
        CacheVertex* out = static_cast<CacheVertex*>(data);
        for (size_t i = 0; i < size_t(kVerticesPerChunk); ++i) {
            const FloorVertex& v = chunk.vertices[i];
            out[i] = CacheVertex{v.gu * w - 0.5f, v.gv * h - 0.5f, 0.5f, 1.0f, 0xFFFFFFFFu, v.gu, v.gv, v.au, v.av};
        }
        device->unlockVertexBuffer(cacheVertexBuffer_);
        device->clear({}, ClearTarget, 0xFF000000u, 1.0f, 0);
        device->setFVF(kCacheVertexFormat);
        device->setStreamSource(cacheVertexBuffer_, 0, sizeof(CacheVertex));
        device->setIndices(block.indexBuffer ? block.indexBuffer : indexBuffer_);
        int32_t drawnLayers = 0;
        const size_t count = std::min(terrainTable_.size(), block.layers.size());
        for (size_t t = 0; t < count; ++t) {
            const FloorChunkLayer& layer = block.layers[t];
            if (!layer.alphaTexture) continue;
            device->setTexture(0, terrainTable_[t].groundTexture->getD3DTexture(true));
            device->setTextureStageState(1, TextureStageState::ColorOp,
                                         rs(drawnLayers == 0 ? TextureOp::Disable : TextureOp::SelectArg1));
            device->setTexture(1, drawnLayers == 0 ? TextureHandle{} : layer.alphaTexture);
            if (device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, kVerticesPerChunk,
                                             static_cast<uint32_t>(layer.startIndex),
                                             static_cast<uint32_t>(layer.triangleCount)) != D3D_OK)
                drawn = false;
            ++drawnLayers;
        }
    }
    device->setRenderTarget(target);
    device->setDepthStencilSurface(depth);
    device->setViewport(viewport);
    device->setTexture(1, TextureHandle{});
    device->setFVF(kFloorVertexFormat);
    if (!drawn) {
        releaseGroundCache(chunk);
        return false;
    }
    return true;
}

void FloorSceneNode::releaseGroundCache(FloorChunk& chunk) {
    chunk.groundCacheKey = 0;
    if (!chunk.groundCache) return;
    if (device) device->release(chunk.groundCache);
    chunk.groundCache = TextureHandle{};
    cachedChunks_.erase(std::remove_if(cachedChunks_.begin(), cachedChunks_.end(),
                                       [&](const CachedChunk& c) { return c.number == chunk.number; }),
                        cachedChunks_.end());
}

void FloorSceneNode::releaseGroundCaches() {
    for (FloorChunk& chunk : chunks_) releaseGroundCache(chunk);
    cachedChunks_.clear();
    if (device) device->release(cacheVertexBuffer_);
    cacheVertexBuffer_ = VertexBufferHandle{};
}

void FloorSceneNode::startGroundCacheFrame() {
    groundCacheBuildsLeft_ = kGroundCacheBuildsPerFrame;
}

// Caches of chunks more than one chunk outside the drawn rectangle go.
void FloorSceneNode::releaseDistantGroundCaches(const FloorRange& visible) {
    std::vector<int32_t> distant;
    for (const CachedChunk& c : cachedChunks_)
        if (c.row < visible.rowStart - 1 || c.row > visible.rowEnd || c.column < visible.columnStart - 1 ||
            c.column > visible.columnEnd)
            distant.push_back(c.number);
    for (const int32_t number : distant) releaseGroundCache(chunks_[size_t(number)]);
}

// Draws the chunk from its cache (building it first when its layers changed): false when the
// chunk is to be drawn layer by layer.
bool FloorSceneNode::drawChunkFromGroundCache(FloorChunk& chunk, const FloorChunkLayers& block, int32_t row,
                                              int32_t column) {
    if (!groundCacheOn_) {
        releaseGroundCache(chunk);
        return false;
    }
    if (isLightPreview() || !indexBuffer_) return false;
    uint32_t width = 0, height = 0;
    const uint64_t key = groundCacheKey(block, width, height);
    if (key == 0) {
        releaseGroundCache(chunk);
        return false;
    }
    if (!groundCacheLevelsSuffice(chunk)) return false;
    if (key != chunk.groundCacheKey || !chunk.groundCache) {
        if (groundCacheBuildsLeft_ <= 0) return false; // a later frame draws it
        --groundCacheBuildsLeft_;
        releaseGroundCache(chunk); // the pictures' size may have changed with them
        device->applyStateBlock(stateBlocks_[0]); // the layers blend, whatever the chunk before left
        if (!buildGroundCache(chunk, block, width, height, row, column)) return false;
        chunk.groundCacheKey = key;
        device->applyStateBlock(stateBlocks_[0]);
    }
    device->setStreamSource(chunk.vertexBuffer, 0, sizeof(FloorVertex));
    device->setIndices(indexBuffer_);
    device->setTexture(0, chunk.groundCache);
    device->setTextureStageState(1, TextureStageState::ColorOp, rs(TextureOp::Disable));
    useCachePassStates(true);
    const int32_t result =
        device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, kVerticesPerChunk, 0, kWholeChunkTriangles);
    if (result != D3D_OK) reportDirectXError(result, __FILE__, __LINE__);
    return true;
}

// The pass from a cache draws the same picture with cheaper states than the layers' first
// pass: its coordinates stay within the picture (0..1 over the chunk), where clamping reads the
// texels mirroring reads, and every floor vertex is opaque, so blending gives the source
// unchanged. Mesa's software driver filters a clamped picture of bytes on its faster 8-bit
// path (rounding apart, the same) and skips reading the target without blending. drawGround
// sets the layers' states back before the next chunk drawn layer by layer and at its end, so
// a run of cached chunks keeps the cache's states.
void FloorSceneNode::useCachePassStates(bool on) {
    const TextureAddress address = on ? TextureAddress::Clamp : TextureAddress::Mirror;
    device->setSamplerState(0, SamplerState::AddressU, rs(address));
    device->setSamplerState(0, SamplerState::AddressV, rs(address));
    device->setRenderState(RenderState::AlphaBlendEnable, on ? 0 : 1);
}
