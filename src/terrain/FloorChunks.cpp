// The floor is drawn in chunks of 6 x 6 cells.
//
// A chunk keeps its 7 x 7 vertices in a list and in a dynamic vertex buffer (refilled with
// the lighting), a bounding sphere for culling, a water quad where some vertex lies under
// the sea level, and one layer per terrain that shows in it. A layer is the terrain's
// ground texture drawn through an 8 x 8 alpha texture over the squares where it is
// noticeable: at each vertex (and one vertex of margin) the terrains of the neighbouring
// cells are weighed, the two strongest kept, and their shares written into the alpha
// textures from the highest terrain index down; the first layer drawn covers the whole
// chunk opaquely, the others blend over it. A chunk of one terrain draws the white
// texture over all 72 triangles of the shared pattern; a chunk touching an "invisible"
// cell draws no ground at all.
//
// The render is called twice per frame (the floor hangs in layers 0 and 2): the ground,
// the children and the water on one call, the decorations on the other. It takes the
// chunk rectangle under the screen at three heights, lets far chunks go (game worlds
// only), builds chunks in a spiral from the centre (one per call in the editor), relights
// the visible chunks and draws them. Vertex buffers live in the default pool: they go
// before a device reset and the chunks are rebuilt after it. Main thread only.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "platform/DirectXErrors.h"
#include "engine/MathHelpers.h"
#include "engine/Profiler.h"
#include "graphics/Camera.h"
#include "graphics/GuiDrawCommand.h"
#include "graphics/LoadedTexture.h"
#include "graphics/RenderStatePresets.h"
#include "graphics/View.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

using namespace platform;

namespace {

// Profiler section ids passed to ProfilerScope. A scope times the rest of its enclosing block, so
// the two inner lighting ids nest inside kSectionLights, and the innermost one runs once for each
// chunk lit.
constexpr int32_t kSectionRelease = 71;       // floorcalcRelease
constexpr int32_t kSectionCreateFloor = 77;   // createFloor
constexpr int32_t kSectionFloorNode = 78;     // FloorSceneNode_
constexpr int32_t kSectionGround = 80;        // floorrender
constexpr int32_t kSectionLights = 81;        // floorrenderDynamicLights
constexpr int32_t kSectionWater = 82;         // floorrenderWater
constexpr int32_t kSectionLightsInner = 218;  // DynamicLights
constexpr int32_t kSectionLightsInner2 = 288; // DynamicLights2

// Vertex count handed to every ground draw call. The index pattern addresses rows of seven
// vertices, so square (r, c) starts at vertex r * 7 + c.
constexpr int32_t kChunkVertices = 49;
// Six by six squares of two triangles each. A single-terrain layer draws all of them from index 0
// of the shared buffer.
constexpr int32_t kPatternTriangles = 72;
// Side of a layer's alpha texture. Texel 0 holds the margin vertex before the chunk and texel k +
// 1 holds chunk vertex k, so vertex rows 0..6 plus the margin fill eight texels.
constexpr int32_t kAlphaMapSize = 8;
// Layer slots are indexed directly by terrain index. Each chunk keeps at least this many, or one
// per terrain table entry when the table is longer.
constexpr int32_t kMinLayerSlots = 100;
// A built chunk lying more than two chunks outside the visible rectangle lets its decorations go
// only after clock_ has moved this far past its last draw.
constexpr float kFarReleaseSeconds = 2.0f;
constexpr int kLabelFont = 5; // labels
// Used when no water texture path is set. The lookup also names a fallback texture in case the
// load fails.
constexpr const char* kDefaultWater = "graphics/terrain/water4.png";

// The six indexes of square (r, c) of a chunk in the shared pattern.
void squareIndexes(int32_t r, int32_t c, std::vector<uint16_t>& out) {
    // v is the square's top-left vertex: +1 is the next column, +7 the next row and +8 the
    // diagonal.
    const uint16_t v = static_cast<uint16_t>(r * 7 + c);
    // Squares whose row and column share parity split along the v to v + 8 diagonal, the others
    // along v + 1 to v + 7, so the diagonals alternate in a checkerboard. Square (0, 0) gives 0 1
    // 8 0 8 7; square (0, 1) gives 1 2 8 8 2 9.
    if ((r & 1) == (c & 1)) {
        for (const int d : {0, 1, 8, 0, 8, 7}) out.push_back(static_cast<uint16_t>(v + d));
    } else {
        for (const int d : {0, 1, 7, 7, 1, 8}) out.push_back(static_cast<uint16_t>(v + d));
    }
}

// Falls back to the global view when the world is null or has no view of its own. The result can
// still be null, and the callers check it.
View* viewOf(World* world) {
    return world && world->view ? world->view : theView;
}

// Floors, then clamps to plus or minus 1e8 before the cast, so very large projected coordinates
// stay inside the int32 range.
int32_t floorToInt(double value) {
    return static_cast<int32_t>(std::clamp(std::floor(value), -1.0e8, 1.0e8));
}

} // namespace

// Stage 0 multiplies the ground texture by the vertex diffuse colour and takes its alpha from the
// diffuse. Stage 1 passes that colour on but takes alpha from its own texture, the layer's alpha
// map read through texture coordinate set 1. Stages 2 and 3 are off. With source-alpha blending, a
// layer therefore shows the lit ground scaled by its alpha texel.
void applyFloorTextureStages(RenderDevice* device) {
    if (!device) return;
    for (int stage = 2; stage <= 3; ++stage) {
        device->setTextureStageState(stage, TextureStageState::ColorOp, rs(TextureOp::Disable));
        device->setTextureStageState(stage, TextureStageState::AlphaOp, rs(TextureOp::Disable));
    }
    device->setTextureStageState(0, TextureStageState::ColorOp, rs(TextureOp::Modulate));
    device->setTextureStageState(0, TextureStageState::ColorArg1, rs(TextureArg::Texture));
    device->setTextureStageState(0, TextureStageState::ColorArg2, rs(TextureArg::Diffuse));
    device->setTextureStageState(0, TextureStageState::AlphaOp, rs(TextureOp::SelectArg1));
    device->setTextureStageState(0, TextureStageState::AlphaArg1, rs(TextureArg::Diffuse));
    device->setTextureStageState(1, TextureStageState::ColorOp, rs(TextureOp::SelectArg1));
    device->setTextureStageState(1, TextureStageState::ColorArg1, rs(TextureArg::Current));
    device->setTextureStageState(1, TextureStageState::AlphaOp, rs(TextureOp::SelectArg1));
    device->setTextureStageState(1, TextureStageState::AlphaArg1, rs(TextureArg::Texture));
    device->setTextureStageState(1, TextureStageState::TexCoordIndex, 1);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, rs(Blend::SrcAlpha));
    device->setRenderState(RenderState::DestBlend, rs(Blend::InvSrcAlpha));
}

// ---- chunk records ----

void FloorSceneNode::createChunkRecords() {
    // Chunks per side are the grid size divided by six, plus one. A grid size of 61 gives 11 per
    // side and 121 records.
    const int32_t perSide = getGridSize() / kChunkSize + 1;
    const size_t count = size_t(perSide) * size_t(perSide);
    chunks_.resize(count);
    // A record's number is also its index into chunkLayers_, and buildChunkLayers relies on that.
    for (size_t i = 0; i < count; ++i) chunks_[i].number = static_cast<int32_t>(i);
    chunkLayers_.resize(count); // slots come when a chunk is built
    // Cached here and refreshed again by every render call.
    chunkLimit_ = getChunkLimit();
}

void FloorSceneNode::releaseChunks() {
    releaseChunkResources();
    // Swapping with empty vectors frees the capacity too, not only the elements. Until
    // createChunkRecords runs again, rebuildChunks and render return at once.
    std::vector<FloorChunk>().swap(chunks_);
    std::vector<FloorChunkLayers>().swap(chunkLayers_);
    builtChunks_.clear();
}

void FloorSceneNode::releaseChunkLayers(FloorChunkLayers& block) {
    for (FloorChunkLayer& layer : block.layers) {
        // An alpha texture that is still locked is unlocked before it is released. The shared
        // white texture belongs to the node and is never released here.
        if (layer.lock.bits && device) device->unlockTexture(layer.alphaTexture, 0);
        if (!layer.sharedWhite && device) device->release(layer.alphaTexture);
        // Resetting the layer nulls its alpha texture, and drawGround uses exactly that to skip an
        // absent layer.
        layer = FloorChunkLayer{};
    }
    // With no index buffer of its own, the chunk is drawn from the shared pattern buffer instead.
    if (device) device->release(block.indexBuffer);
    block.indexBuffer = IndexBufferHandle{};
}

void FloorSceneNode::releaseChunkResources() {
    // Ground caches go first, then each chunk's decorations and default-pool vertex buffer, then
    // every layer block. The records and their vertex lists remain, so rebuildChunks can fill them
    // again.
    releaseGroundCaches();
    for (FloorChunk& chunk : chunks_) {
        releaseChunkDecorations(chunk);
        if (device) device->release(chunk.vertexBuffer);
        chunk.vertexBuffer = VertexBufferHandle{};
    }
    for (FloorChunkLayers& block : chunkLayers_) releaseChunkLayers(block);
}

void FloorSceneNode::createSharedIndexBuffer() {
    // Built once: a second call keeps the existing buffer. The pattern holds 36 squares of six
    // indexes, 216 in all (432 bytes), in the managed pool.
    if (!device || indexBuffer_) return;
    std::vector<uint16_t> indexes;
    for (int32_t r = 0; r < kChunkSize; ++r)
        for (int32_t c = 0; c < kChunkSize; ++c) squareIndexes(r, c, indexes);
    const uint32_t bytes = static_cast<uint32_t>(indexes.size() * sizeof(uint16_t));
    int32_t result = device->createIndexBuffer(bytes, UsageWriteOnly, IndexFormat::Index16, Pool::Managed, indexBuffer_);
    void* data = nullptr;
    // The buffer is locked only if creation succeeded. Either failure is reported and leaves the
    // buffer unfilled.
    if (result == D3D_OK) result = device->lockIndexBuffer(indexBuffer_, 0, bytes, data, 0);
    if (result != D3D_OK || !data) {
        reportDirectXError(result, __FILE__, __LINE__);
        return;
    }
    std::copy(indexes.begin(), indexes.end(), static_cast<uint16_t*>(data));
    device->unlockIndexBuffer(indexBuffer_);
}

// ---- building ----

void FloorSceneNode::rebuildChunks(int32_t rowStart, int32_t columnStart, int32_t rowEnd, int32_t columnEnd) {
    // Nothing to do before createChunkRecords has run.
    if (chunks_.empty()) return;
    const int32_t limit = getChunkLimit();
    // Cell rows and columns become chunks, with one chunk of margin before, because a chunk's
    // layers also read the cells one before it. Rows 12..13 give chunks 1 and 2 (from 12 / 6 - 1 =
    // 1 up to 13 / 6 + 1 = 3, exclusive): chunk 1 ends on vertex row 12, and chunk 2 reads from
    // row 11.
    const int32_t i1 = std::min(limit, rowEnd / kChunkSize + 1), j1 = std::min(limit, columnEnd / kChunkSize + 1);
    for (int32_t i = std::max(0, rowStart / kChunkSize - 1); i < i1; ++i)
        for (int32_t j = std::max(0, columnStart / kChunkSize - 1); j < j1; ++j) {
            FloorChunk& chunk = chunks_[size_t(chunkIndex(i, j))];
            buildChunkLayers(chunk, i * kChunkSize, j * kChunkSize);
            buildChunkGeometry(chunk, i * kChunkSize, j * kChunkSize);
        }
}

void FloorSceneNode::buildChunkGeometry(FloorChunk& chunk, int32_t r0, int32_t c0) {
    const int32_t w = getGridSize();
    const int32_t r1 = r0 + kChunkSize, c1 = c0 + kChunkSize;
    chunk.vertices.clear();
    chunk.waterIndexes.clear();
    chunk.waterVertices.clear();
    // The top height starts at the low limit and rises to the highest vertex. widenedVisibleRange
    // uses it to project the screen at the terrain's top.
    chunk.topHeight = static_cast<float>(kLowLimit);
    chunk.nextLightUpdate = 0.0f; // the new buffer holds no light yet: lit at its next draw
    // The old buffer goes before a new one is created into the same handle.
    if (device) device->release(chunk.vertexBuffer);
    const auto height = [&](int32_t r, int32_t c) { return heights_[size_t(r) * size_t(w) + size_t(c)]; };
    chunk.sphere.clear();
    // x follows rows and y follows columns, shifted by halfSize_ so the grid centre sits at the
    // origin. z starts at the first corner's height, and addPoint then grows the sphere around
    // every vertex.
    chunk.sphere.localCenter[0] = (static_cast<float>(r0 + r1) / 2.0f - static_cast<float>(halfSize_)) * kCellSize;
    chunk.sphere.localCenter[1] = (static_cast<float>(c0 + c1) / 2.0f - static_cast<float>(halfSize_)) * kCellSize;
    chunk.sphere.localCenter[2] = height(r0, c0);
    chunk.sphere.updateCenterLength();
    bool water = false;
    chunk.vertices.reserve(kChunkVertices);
    for (int32_t a = 0; a <= kChunkSize; ++a)
        for (int32_t b = 0; b <= kChunkSize; ++b) {
            FloorVertex vertex;
            vertex.x = static_cast<float>(r0 + a - halfSize_) * kCellSize;
            vertex.y = static_cast<float>(c0 + b - halfSize_) * kCellSize;
            vertex.z = height(r0 + a, c0 + b);
            // The ground texture runs 0..1 across the chunk, with v flipped. The alpha coordinates
            // map vertex 0..6 onto 0.125..0.875, so a = 3 gives 0.5.
            vertex.gu = static_cast<float>(a) / 6.0f;
            vertex.gv = 1.0f - static_cast<float>(b) / 6.0f;
            vertex.au = static_cast<float>(a) / 6.0f * 0.75f + 0.125f;
            vertex.av = static_cast<float>(b) / 6.0f * 0.75f + 0.125f;
            chunk.vertices.push_back(vertex);
            chunk.sphere.addPoint(vertex.x, vertex.y, vertex.z);
            chunk.topHeight = std::max(chunk.topHeight, vertex.z);
            // The water quad is added when any vertex's height exceeds kSeaLevel.
            if (vertex.z > kSeaLevel) water = true;
        }

    if (device) {
        const uint32_t bytes = static_cast<uint32_t>(chunk.vertices.size() * sizeof(FloorVertex));
        // A dynamic, write-only, default-pool buffer, locked with discard for the whole fill. On
        // failure the error is reported and the chunk keeps only its vertex list.
        int32_t result = device->createVertexBuffer(bytes, UsageDynamic | UsageWriteOnly, kFloorVertexFormat,
                                                    Pool::Default, chunk.vertexBuffer);
        void* data = nullptr;
        if (result == D3D_OK) result = device->lockVertexBuffer(chunk.vertexBuffer, 0, bytes, data, LockDiscard);
        if (result == D3D_OK && data) {
            std::copy(chunk.vertices.begin(), chunk.vertices.end(), static_cast<FloorVertex*>(data));
            device->unlockVertexBuffer(chunk.vertexBuffer);
        } else {
            reportDirectXError(result, __FILE__, __LINE__);
        }
    }

    if (water) {
        // All four water vertices take the lit colour of the cell at the chunk's far corner (r1,
        // c1).
        const uint32_t colour = litColours_[size_t(r1) * size_t(w) + size_t(c1)];
        const int32_t corners[4][2] = {{r0, c0}, {r1, c0}, {r1, c1}, {r0, c1}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            FloorWaterVertex vertex;
            vertex.x = static_cast<float>(corners[k][0] - halfSize_) * kCellSize;
            vertex.y = static_cast<float>(corners[k][1] - halfSize_) * kCellSize;
            vertex.z = kSeaLevel;
            vertex.diffuse = colour;
            vertex.u = uv[k][0];
            vertex.v = uv[k][1];
            chunk.waterVertices.push_back(vertex);
        }
        // Two triangles over the corners in the order (r0, c0), (r1, c0), (r1, c1), (r0, c1), both
        // wound the same way.
        chunk.waterIndexes = {0, 2, 1, 0, 3, 2};
    }
}

namespace {

// The squares of one layer (with a one-square margin) where it shows, per layer slot.
using ChunkCoverage = std::vector<std::array<std::array<uint8_t, 8>, 8>>;

// One terrain's summed weight at a vertex. A vertex's 3 x 3 neighbourhood yields at most nine of
// these, which sizes the arrays below.
struct ChunkTerrainWeight {
    uint16_t terrain;
    float weight;
};

// A chunk of one terrain: that layer draws the white texture over the whole pattern.
void useWhiteLayerForChunk(FloorChunkLayers& block, uint16_t terrain, TextureHandle whiteTexture) {
    // The slot list grows when the terrain index lies past its end, so every terrain index gets a
    // slot here.
    if (terrain >= block.layers.size()) block.layers.resize(size_t(terrain) + 1);
    FloorChunkLayer& layer = block.layers[terrain];
    layer.alphaTexture = whiteTexture;
    // sharedWhite stops releaseChunkLayers from releasing the node's white texture. No index
    // buffer of its own is made, so the draw uses the shared pattern.
    layer.sharedWhite = true;
    layer.startIndex = 0;
    layer.triangleCount = kPatternTriangles;
    layer.ready = FloorChunkLayer::kComplete;
}

// The weights of the neighbouring cells' terrains, kept sorted by terrain index; gives
// their count.
template <typename TerrainAt, typename Visibility>
int weighNeighbourTerrains(TerrainAt terrainAt, Visibility visibility, int32_t w, int32_t r, int32_t c,
                           ChunkTerrainWeight* weights) {
    int count = 0;
    for (int32_t u = -1; u <= 1; ++u)
        for (int32_t k = -1; k <= 1; ++k) {
            const int32_t nr = r + u, nc = c + k;
            // Neighbours off the grid add nothing, so edge vertices are weighed from fewer cells.
            if (nr < 0 || nc < 0 || nr >= w || nc >= w) continue;
            // The weight is 1.5 minus the distance: 1.5 for the vertex's own cell, 0.5 for edge
            // neighbours and about 0.086 for diagonals, each scaled by the terrain's visibility.
            // If the own cell and the diagonals are terrain 2 and the four edge neighbours are
            // terrain 5, terrain 2 gets about 1.84 and terrain 5 exactly 2.0.
            const float wt = 1.5f - std::sqrt(static_cast<float>(u * u + k * k));
            if (!(wt > 0.0f)) continue;
            const uint16_t terrain = terrainAt(nr, nc);
            int i = 0;
            while (i < count && weights[i].terrain < terrain) ++i;
            // Insertion keeps the list sorted by terrain index, which writeTerrainShares relies on
            // to go from the highest index down. A terrain seen again adds to its existing entry.
            if (i < count && weights[i].terrain == terrain) {
                weights[i].weight += wt * visibility(terrain);
            } else {
                for (int m = count; m > i; --m) weights[m] = weights[m - 1];
                weights[i] = ChunkTerrainWeight{terrain, wt * visibility(terrain)};
                ++count;
            }
        }
    return count;
}

// Only the two largest stay: the smallest go first, the lower index first among equals.
void keepTwoStrongestWeights(ChunkTerrainWeight* weights, int count) {
    // Entries are zeroed, not removed, so count and the terrain order stay as they were. The later
    // steps skip zero weights.
    int kept = count;
    while (kept > 2) {
        int smallest = -1;
        for (int i = 0; i < count; ++i)
            if (weights[i].weight > 0.0f && (smallest < 0 || weights[i].weight < weights[smallest].weight))
                smallest = i;
        // When every weight is already zero, there is nothing left to drop.
        if (smallest < 0) break;
        weights[smallest].weight = 0.0f;
        --kept;
    }
}

// Squared, small ones dropped; gives their sum.
float squareWeightsDroppingSmall(ChunkTerrainWeight* weights, int count) {
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        // Squaring sharpens the contrast. A weight under 0.1 ends up below 0.01 and is dropped, so
        // a lone diagonal neighbour (0.086 squared, about 0.0074) never shows.
        weights[i].weight *= weights[i].weight;
        if (weights[i].weight < 0.01f) weights[i].weight = 0.0f;
        sum += weights[i].weight;
    }
    return sum;
}

// A layer's alpha texture, made and locked with every texel cleared the first time the
// layer shows in the chunk.
void createClearedAlphaTexture(RenderDevice* device, FloorChunkLayer& layer) {
    // One mip level, 8 x 8, A8R8G8B8, in the managed pool.
    int32_t result = device->createTexture(kAlphaMapSize, kAlphaMapSize, 1, 0, PixelFormat::A8R8G8B8, Pool::Managed,
                                           layer.alphaTexture);
    if (result != D3D_OK) {
        reportDirectXError(result, __FILE__, __LINE__);
        return;
    }
    LockedRect rect;
    result = device->lockTexture(layer.alphaTexture, 0, rect, 0);
    if (result == D3D_OK && rect.bits) {
        // The lock stays open in layer.lock for the whole build, and finishLayerIndexes unlocks
        // it. A failed lock leaves layer.lock empty, so no texel is written and finishLayerIndexes
        // passes the layer by.
        layer.lock = rect;
        // Each row is cleared through the pitch, eight texels of four bytes each.
        for (int32_t y = 0; y < kAlphaMapSize; ++y) std::fill_n(rect.bits + y * rect.pitch, kAlphaMapSize * 4, uint8_t(0));
    } else {
        getGameLog().writeText("Couldn't lock alpha texture").writeText("\n");
    }
}

// The squares around texel (tx, ty) a share makes the layer show in: the 3 x 3 block from
// 0.2, the cross from 0.15, the square itself from 0.07.
void markShareCoverage(std::array<std::array<uint8_t, 8>, 8>& covered, int32_t tx, int32_t ty, float share) {
    const auto flag = [&](int32_t x, int32_t y) {
        // Flags past the texture's edges are dropped. covered is indexed by grid-row texel first,
        // then grid-column texel.
        if (x >= 0 && y >= 0 && x < kAlphaMapSize && y < kAlphaMapSize) covered[size_t(x)][size_t(y)] = 1;
    };
    if (share >= 0.2f) {
        for (int32_t u = -1; u <= 1; ++u)
            for (int32_t k = -1; k <= 1; ++k) flag(tx + u, ty + k);
    } else if (share >= 0.15f) {
        flag(tx, ty);
        flag(tx - 1, ty);
        flag(tx + 1, ty);
        flag(tx, ty - 1);
        flag(tx, ty + 1);
    } else if (share >= 0.07f) {
        flag(tx, ty);
    }
}

// The shares into the alpha textures at texel (tx, ty), from the highest terrain index
// down.
void writeTerrainShares(RenderDevice* device, FloorChunkLayers& block, ChunkCoverage& coverage,
                        const ChunkTerrainWeight* weights, int count, float sum, int32_t tx, int32_t ty) {
    // remaining is the part of the vertex not yet claimed by higher terrain indexes; dividing by
    // it makes the lowest terrain present reach 1. Weights of 4.0 (terrain 5) and 3.40 (terrain 2)
    // give terrain 5 a share of 0.54 (alpha about 138), and terrain 2 gets 0.46 / 0.46 = 1 (alpha
    // 255). Terrain 2, drawn first, covers the vertex, and terrain 5 blends 54 percent over it.
    float remaining = 1.0f;
    for (int i = count - 1; i >= 0; --i) {
        if (weights[i].weight == 0.0f) continue;
        FloorChunkLayer& layer = block.layers[weights[i].terrain];
        // The texture is made on the terrain's first nonzero share in the chunk, so a terrain that
        // never carries weight gets no layer. Without a device nothing is made or written.
        if (!layer.alphaTexture && device) createClearedAlphaTexture(device, layer);
        const float share = (weights[i].weight / sum) / remaining;
        if (layer.lock.bits)
            layer.lock.bits[ty * layer.lock.pitch + tx * 4 + 3] =
                static_cast<uint8_t>(std::clamp(clampToIntF(255.0f * share), 0, 255));
        remaining -= weights[i].weight / sum;
        // Coverage uses the share relative to the remaining part, the same value written as alpha.
        markShareCoverage(coverage[weights[i].terrain], tx, ty, share);
        ++layer.vertexUses;
    }
}

// The index list: the first layer everywhere, the later ones where they show. Each
// written layer is unlocked; one that shows nowhere lets its texture go.
std::vector<uint16_t> finishLayerIndexes(RenderDevice* device, FloorChunkLayers& block, const ChunkCoverage& coverage) {
    std::vector<uint16_t> indexes;
    // Layers go in ascending terrain index, the order drawGround draws them. The first written
    // layer gets all 36 squares so the chunk is fully covered; later layers get only the squares
    // whose top-left vertex texel was flagged.
    bool firstLayer = true;
    for (size_t t = 0; t < block.layers.size(); ++t) {
        FloorChunkLayer& layer = block.layers[t];
        // Only layers locked during this build take part.
        if (!layer.lock.bits) continue;
        device->unlockTexture(layer.alphaTexture, 0);
        layer.lock = LockedRect{};
        // startIndex and triangleCount address this layer's run inside the single list that
        // becomes the chunk's index buffer.
        layer.startIndex = static_cast<int32_t>(indexes.size());
        for (int32_t r = 0; r < FloorSceneNode::kChunkSize; ++r)
            for (int32_t c = 0; c < FloorSceneNode::kChunkSize; ++c)
                if (firstLayer || coverage[t][size_t(r + 1)][size_t(c + 1)]) squareIndexes(r, c, indexes);
        layer.triangleCount = (static_cast<int32_t>(indexes.size()) - layer.startIndex) / 3;
        layer.ready = FloorChunkLayer::kComplete;
        firstLayer = false;
        // A later layer that covers no square gives its texture back and has its slot reset, so
        // drawGround skips it.
        if (layer.triangleCount == 0) {
            device->release(layer.alphaTexture);
            layer = FloorChunkLayer{};
        }
    }
    return indexes;
}

// The chunk's own index buffer.
void uploadChunkIndexes(RenderDevice* device, FloorChunkLayers& block, const std::vector<uint16_t>& indexes) {
    // An empty list (no device, or no layer written) leaves the chunk without its own buffer, and
    // drawGround then binds the shared pattern.
    if (indexes.empty() || !device) return;
    const uint32_t bytes = static_cast<uint32_t>(indexes.size() * sizeof(uint16_t));
    int32_t result = device->createIndexBuffer(bytes, UsageWriteOnly, IndexFormat::Index16, Pool::Managed, block.indexBuffer);
    void* data = nullptr;
    if (result == D3D_OK) result = device->lockIndexBuffer(block.indexBuffer, 0, bytes, data, 0);
    if (result != D3D_OK || !data) {
        reportDirectXError(result, __FILE__, __LINE__);
        return;
    }
    std::copy(indexes.begin(), indexes.end(), static_cast<uint16_t*>(data));
    device->unlockIndexBuffer(block.indexBuffer);
}

} // namespace

void FloorSceneNode::buildChunkLayers(FloorChunk& chunk, int32_t r0, int32_t c0) {
    FloorChunkLayers& block = chunkLayers_[size_t(chunk.number)];
    // The ground cache and the old layers go first, so nothing from the previous build is drawn or
    // reused.
    releaseGroundCache(chunk);
    releaseChunkLayers(block);
    // Slots are the larger of 100 and the terrain table's size. The list never shrinks here.
    const size_t slots = std::max<size_t>(kMinLayerSlots, terrainTable_.size());
    if (block.layers.size() < slots) block.layers.resize(slots);
    const int32_t w = getGridSize();
    const int32_t r1 = r0 + kChunkSize, c1 = c0 + kChunkSize;
    // The examined rectangle is the chunk's seven vertex rows and columns plus one before each,
    // clamped to the grid. re and ce are inclusive.
    const int32_t rs = std::max(0, r0 - 1), re = std::min(w - 1, r1), cs = std::max(0, c0 - 1), ce = std::min(w - 1, c1);
    const auto cell = [&](int32_t r, int32_t c) -> const FloorCell& { return cells_[size_t(r) * size_t(w) + size_t(c)]; };

    bool invisible = false, single = true;
    const uint16_t first = cell(rs, cs).terrain;
    for (int32_t r = rs; r <= re; ++r)
        for (int32_t c = cs; c <= ce; ++c) {
            const FloorCell& here = cell(r, c);
            // A single cell whose texture is named "invisible" leaves the chunk with no layer at
            // all, so no ground is drawn there.
            if (here.texture < textures_.size() && textures_[here.texture].name == "invisible") invisible = true;
            // single compares terrains only, over the same margin rectangle. One border cell of
            // another terrain is enough to need alpha layers.
            if (here.terrain != first) single = false;
        }
    if (invisible) return;
    if (single) {
        useWhiteLayerForChunk(block, first, whiteTexture_);
        return;
    }

    const auto terrainAt = [&](int32_t r, int32_t c) { return cell(r, c).terrain; };
    const auto visibility = [&](uint16_t terrain) {
        const Terrain* t = terrain < terrainTable_.size() ? terrainTable_[terrain].terrain : nullptr;
        // A missing terrain entry weighs as 1.0.
        return t ? t->visibilityMultiplier : 1.0f;
    };
    // One coverage map per slot, all starting at zero.
    ChunkCoverage coverage(block.layers.size());
    ChunkTerrainWeight weights[9];
    for (int32_t r = rs; r <= re; ++r)
        for (int32_t c = cs; c <= ce; ++c) {
            const int count = weighNeighbourTerrains(terrainAt, visibility, w, r, c, weights);
            keepTwoStrongestWeights(weights, count);
            const float sum = squareWeightsDroppingSmall(weights, count);
            // A vertex whose weights were all dropped writes nothing, so its texels stay cleared.
            if (!(sum > 0.0f)) continue;
            // The texel and coverage square of the vertex.
            writeTerrainShares(device, block, coverage, weights, count, sum, r - r0 + 1, c - c0 + 1);
        }
    uploadChunkIndexes(device, block, finishLayerIndexes(device, block, coverage));
}

// ---- the visible rectangle ----

FloorRange FloorSceneNode::getVisibleChunkRange(float height) const {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const View* view = viewOf(world_);
    // In light preview the whole map counts as visible. Without a view, and outside preview, the
    // range is empty.
    if (isLightPreview() || !view) {
        const double size = world_ ? world_->getMapSize() : static_cast<double>(halfSize_) * kCellSize;
        if (!isLightPreview()) return FloorRange{};
        minX = minY = -size;
        maxX = maxY = size;
    } else {
        const float width = static_cast<float>(view->width()), tall = static_cast<float>(view->height());
        // The four screen corners are projected onto the plane z = height.
        const vmath::Vector3 p0 = view->screenToWorld(0, 0, height), p1 = view->screenToWorld(width, 0, height);
        const vmath::Vector3 p2 = view->screenToWorld(0, tall, height), p3 = view->screenToWorld(width, tall, height);
        // The box around the four corners: the camera looks along +z with +y up the
        // screen, so the top corners hold the larger y.
        minX = std::min({p0.x, p1.x, p2.x, p3.x});
        maxX = std::max({p0.x, p1.x, p2.x, p3.x});
        minY = std::min({p0.y, p1.y, p2.y, p3.y});
        maxY = std::max({p0.y, p1.y, p2.y, p3.y});
    }
    const int32_t limit = getChunkLimit();
    FloorRange range;
    // x gives rows and y gives columns: coordinates become cells, are shifted by halfSize_ and are
    // divided into chunks, with the end exclusive. With halfSize_ 30, minX at -3.2 cells and maxX
    // at 10.5 cells: floor gives -4, + 30 = 26, / 6 = 4; ceil gives 11, - 1 + 30 = 40, / 6 + 1 =
    // 7. The result is rows 4 to 6.
    range.rowStart = std::max(0, (floorToInt(minX / kCellSize) + halfSize_) / kChunkSize);
    range.rowEnd = std::min(limit, (floorToInt(std::ceil(maxX / kCellSize)) - 1 + halfSize_) / kChunkSize + 1);
    range.columnStart = std::max(0, (floorToInt(minY / kCellSize) + halfSize_) / kChunkSize);
    range.columnEnd = std::min(limit, (floorToInt(std::ceil(maxY / kCellSize)) - 1 + halfSize_) / kChunkSize + 1);
    return range;
}

// ---- render ----

void FloorSceneNode::render(int32_t pass, bool parentIsLayering, bool sameTypeAsPrevious, int32_t timeMs) {
    View* view = viewOf(world_);
    // A lost device skips the whole call, before the parity flips.
    if (view && view->deviceLost) return;
    // The parity flips on every call, and calls where it ends up false draw only decorations. This
    // is how the two calls per frame split the work.
    frameParity_ = !frameParity_;
    chunkLimit_ = getChunkLimit();
    // Also refreshed here, because widenedVisibleRange reads the limit.
    if (!visible || chunks_.empty()) return;
    if (!frameParity_) {
        drawDecorations();
        return;
    }
    ProfilerScope section(kSectionFloorNode);

    const FloorRange visible = widenedVisibleRange();
    if (visible.rowStart >= visible.rowEnd || visible.columnStart >= visible.columnEnd) return;
    // Far chunks let their decorations go (game worlds only).
    if (!(world_ && world_->rebuildFlag)) releaseFarChunks(visible);
    buildChunksInSpiral(visible);
    lightVisibleChunks(visible);

    drawGround(visible);

    // Lighting is on only for the children. drawWater, which blends with depth writes off, then
    // goes over them and leaves lighting on.
    if (device) device->setRenderState(RenderState::Lighting, 1);
    LayeringSceneNode::render(pass, parentIsLayering, sameTypeAsPrevious, timeMs);
    if (device) device->setRenderState(RenderState::Lighting, 0);

    drawWater(visible);
}

// The visible rectangle over three heights, widened by one chunk.
FloorRange FloorSceneNode::widenedVisibleRange() {
    // Starts at the high limit, then widens by the rectangles at the highest top height found
    // there and at the low limit, since the screen corners meet different planes at different
    // heights.
    FloorRange visible = getVisibleChunkRange(static_cast<float>(kHighLimit));
    float top = static_cast<float>(kLowLimit);
    for (int32_t i = visible.rowStart; i < visible.rowEnd; ++i)
        for (int32_t j = visible.columnStart; j < visible.columnEnd; ++j)
            top = std::max(top, chunks_[size_t(chunkIndex(i, j))].topHeight);
    for (const float height : {top, static_cast<float>(kLowLimit)}) {
        const FloorRange more = getVisibleChunkRange(height);
        if (more.rowStart >= more.rowEnd || more.columnStart >= more.columnEnd) continue;
        // An empty first rectangle is replaced rather than joined, so its zeros don't stretch the
        // union.
        if (visible.rowStart >= visible.rowEnd || visible.columnStart >= visible.columnEnd) {
            visible = more;
            continue;
        }
        visible.rowStart = std::min(visible.rowStart, more.rowStart);
        visible.rowEnd = std::max(visible.rowEnd, more.rowEnd);
        visible.columnStart = std::min(visible.columnStart, more.columnStart);
        visible.columnEnd = std::max(visible.columnEnd, more.columnEnd);
    }
    if (visible.rowStart >= visible.rowEnd || visible.columnStart >= visible.columnEnd) return FloorRange{};
    // One chunk of margin on each side, clamped to [0, chunkLimit_).
    visible.rowStart = std::max(0, visible.rowStart - 1);
    visible.columnStart = std::max(0, visible.columnStart - 1);
    visible.rowEnd = std::min(chunkLimit_, visible.rowEnd + 1);
    visible.columnEnd = std::min(chunkLimit_, visible.columnEnd + 1);
    return visible;
}

void FloorSceneNode::releaseFarChunks(const FloorRange& visible) {
    ProfilerScope release(kSectionRelease);
    // Compacts builtChunks_ in place, keeping its order; kept counts the survivors.
    size_t kept = 0;
    for (size_t i = 0; i < builtChunks_.size(); ++i) {
        FloorChunk& chunk = chunks_[size_t(builtChunks_[i])];
        // Entries whose chunk isn't built are dropped from the list without a release.
        if (!chunk.built) continue;
        // Far means more than two chunks past the rectangle. For visible rows 10 to 15 (rowEnd
        // 16), rows 8 to 17 count as near.
        const bool farRow = chunk.chunkRow < visible.rowStart - 2 || chunk.chunkRow > visible.rowEnd - 1 + 2;
        const bool farColumn =
            chunk.chunkColumn < visible.columnStart - 2 || chunk.chunkColumn > visible.columnEnd - 1 + 2;
        // Both tests must hold: a far chunk drawn within the last 2.0 of clock_ stays.
        if ((farRow || farColumn) && clock_ - chunk.lastDrawn > kFarReleaseSeconds) {
            releaseChunkDecorations(chunk);
            continue;
        }
        builtChunks_[kept++] = builtChunks_[i];
    }
    builtChunks_.resize(kept);
}

// Building, in a square spiral from the centre chunk (one chunk per call in a world with the
// rebuild flag: the editor and the title screen).
void FloorSceneNode::buildChunksInSpiral(const FloorRange& visible) {
    ProfilerScope building(kSectionCreateFloor);
    const int32_t rows = visible.rowEnd - visible.rowStart, columns = visible.columnEnd - visible.columnStart;
    const int32_t total = rows * columns;
    // One build per call happens only with the rebuild flag set and outside light preview.
    // Otherwise every unbuilt chunk in range is built in a single call.
    const bool onePerCall = world_ && world_->rebuildFlag && !isLightPreview();
    int32_t i = (visible.rowStart + visible.rowEnd) / 2, j = (visible.columnStart + visible.columnEnd) / 2;
    int32_t visited = 0, step = 1, direction = 0;
    // Direction 0 steps columns up, 1 rows up, 2 columns down and 3 rows down, in legs of 1, 1, 2,
    // 2, 3, 3 and so on. From (5, 5) the spiral goes (5, 6), (6, 6), (6, 5), (6, 4), (5, 4), (4,
    // 4), (4, 5), (4, 6), (4, 7)...
    const int32_t di[4] = {0, 1, 0, -1}, dj[4] = {1, 0, -1, 0};
    const auto visit = [&](int32_t row, int32_t column) {
        if (row < visible.rowStart || row >= visible.rowEnd || column < visible.columnStart ||
            column >= visible.columnEnd)
            return false;
        // visited counts every in-range chunk, built or not, so the loop ends once the spiral has
        // passed all rows times columns of them. Steps out of range don't count.
        ++visited;
        FloorChunk& chunk = chunks_[size_t(chunkIndex(row, column))];
        if (chunk.built) return false;
        const double rowStart = row * kChunkSize - halfSize_, rowEnd = row * kChunkSize + kChunkSize - halfSize_;
        const double columnStart = column * kChunkSize - halfSize_;
        const double columnEnd = column * kChunkSize + kChunkSize - halfSize_;
        const double* borders = world_ ? world_->borders : nullptr;
        // With world borders, a chunk is built only when its cell span lies within them, widened
        // by six cells. Borders 0 and 2 bound columns; borders 3 and 1 bound rows.
        if (borders && !(columnStart >= borders[0] - 6 && columnEnd <= borders[2] + 6 &&
                         rowStart >= borders[3] - 6 && rowEnd <= borders[1] + 6))
            return false;
        buildChunkDecorations(chunk, row, column);
        // Returning true stops the spiral, so the editor builds the chunk nearest the centre first
        // and moves outward one chunk per call.
        return onePerCall;
    };
    bool stop = visit(i, j);
    while (!stop && visited < total) {
        for (int leg = 0; leg < 2 && !stop && visited < total; ++leg) {
            for (int32_t s = 0; s < step && !stop && visited < total; ++s) {
                i += di[direction];
                j += dj[direction];
                stop = visit(i, j);
            }
            direction = (direction + 1) % 4;
        }
        ++step;
    }
}

// Lighting of the visible chunks: those due, those in this frame's window, and the one
// whose turn it is for shadows.
void FloorSceneNode::lightVisibleChunks(const FloorRange& visible) {
    ProfilerScope lighting(kSectionLights);
    ProfilerScope inner(kSectionLightsInner);
    const int32_t total = (visible.rowEnd - visible.rowStart) * (visible.columnEnd - visible.columnStart);
    // The window start and the shadow chunk wrap to 0 once they pass the current count, which also
    // covers a rectangle that has shrunk.
    if (lightWindowStart_ >= total) lightWindowStart_ = 0;
    if (shadowChunk_ >= total) shadowChunk_ = 0;
    // The window's length grows with the chunk count and with lastStep_.
    const int32_t window = clampToIntF(static_cast<float>(clampToIntF(static_cast<float>(total) * 30.000029f)) *
                                           lastStep_ + 1.0f);
    int32_t n = 0;
    for (int32_t i = visible.rowStart; i < visible.rowEnd; ++i)
        for (int32_t j = visible.columnStart; j < visible.columnEnd; ++j, ++n) {
            FloorChunk& chunk = chunks_[size_t(chunkIndex(i, j))];
            if (isLightPreview() || clock_ >= chunk.nextLightUpdate ||
                (n >= lightWindowStart_ && n < lightWindowStart_ + window)) {
                ProfilerScope one(kSectionLightsInner2);
                // The shadow flag reaches chunk shadowChunk_ only when that chunk is lit this call
                // for one of the reasons above.
                lightChunk(chunk, n == shadowChunk_);
            }
        }
    // Both counters advance on every call, so the window sweeps the rectangle over several calls
    // and the shadow turn moves on by one chunk each call.
    lightWindowStart_ += window;
    shadowChunk_ += 1;
}

void FloorSceneNode::drawGround(const FloorRange& visible) {
    if (!device) return;
    ProfilerScope section(kSectionGround);
    device->setTransform(TransformKind::World, vmath::identity());
    device->setFVF(kFloorVertexFormat);
    // The ground states are recorded into a state block once and replayed on every call. Sampler 0
    // mirrors the ground texture, and sampler 1 wraps the alpha map.
    if (!stateBlocks_[0]) {
        device->beginStateBlock();
        for (int sampler = 0; sampler <= 1; ++sampler) {
            device->setSamplerState(sampler, SamplerState::MinFilter, rs(TextureFilter::Linear));
            device->setSamplerState(sampler, SamplerState::MagFilter, rs(TextureFilter::Linear));
            const TextureAddress address = sampler == 0 ? TextureAddress::Mirror : TextureAddress::Wrap;
            device->setSamplerState(sampler, SamplerState::AddressU, rs(address));
            device->setSamplerState(sampler, SamplerState::AddressV, rs(address));
        }
        device->setRenderState(RenderState::ZEnable, 1);
        device->setRenderState(RenderState::ZWriteEnable, 1);
        device->setRenderState(RenderState::Lighting, 0);
        applyFloorTextureStages(device);
        device->endStateBlock(stateBlocks_[0]);
    }
    device->applyStateBlock(stateBlocks_[0]);

    const bool preview = isLightPreview();
    GameLog& log = getGameLog();
    startGroundCacheFrame();
    bool cachePassStates = false;  // the last chunk came from its ground cache
    for (int32_t i = visible.rowStart; i < visible.rowEnd; ++i)
        for (int32_t j = visible.columnStart; j < visible.columnEnd; ++j) {
            const int32_t number = chunkIndex(i, j);
            if (number < 0 || size_t(number) >= chunks_.size()) {
                log.writeText("Floor render error in index").writeInt(number).writeText("\n");
                continue;
            }
            FloorChunk& chunk = chunks_[size_t(number)];
            // Outside light preview, a chunk whose sphere fails the frustum test is skipped before
            // its time stamp, so releaseFarChunks sees it as undrawn.
            if (!preview && !FrustumCullTest(chunk.sphere, nullptr, false)) continue;
            const FloorChunkLayers& block = chunkLayers_[size_t(number)];
            chunk.layersDrawn = 0;
            chunk.lastDrawn = clock_;
            // A chunk drawn from its ground cache still counts its layers, for the layer labels.
            if (drawChunkFromGroundCache(chunk, block, i, j)) {
                for (size_t t = 0; t < std::min(terrainTable_.size(), block.layers.size()); ++t)
                    if (block.layers[t].alphaTexture) {
                        chunk.lastLayer = static_cast<int32_t>(t);
                        ++chunk.layersDrawn;
                    }
                cachePassStates = true;
                continue;
            }
            // Leaving a run of cached chunks calls useCachePassStates(false) once before direct
            // drawing resumes; the same call follows the loop.
            if (cachePassStates) useCachePassStates(false);
            cachePassStates = false;
            device->setStreamSource(chunk.vertexBuffer, 0, sizeof(FloorVertex));
            // Multi-layer chunks use their own index buffer; the others fall back to the shared
            // pattern.
            device->setIndices(block.indexBuffer ? block.indexBuffer : indexBuffer_);
            // Only slots with a terrain table entry are drawn, since the ground texture comes from
            // that entry.
            const size_t layers = std::min(terrainTable_.size(), block.layers.size());
            for (size_t t = 0; t < layers; ++t) {
                const FloorChunkLayer& layer = block.layers[t];
                if (!layer.alphaTexture) continue;
                if (layer.ready != FloorChunkLayer::kComplete) {
                    log.writeText("Floor render error (type 3) in index").writeInt(number).writeText("\n");
                    continue;
                }
                LoadedTexture* ground = terrainTable_[t].groundTexture;
                device->setTexture(0, ground ? ground->getD3DTexture(true) : TextureHandle{});
                // Disabling stage 1 colour ends the stage chain after stage 0, so the first layer
                // takes its alpha from the diffuse colour and covers the chunk. From the second
                // layer on, stage 1 is back and the alpha map sets the opacity. The stage 1 state
                // then stays until the next chunk's first layer.
                if (chunk.layersDrawn == 0)
                    device->setTextureStageState(1, TextureStageState::ColorOp, rs(TextureOp::Disable));
                else if (chunk.layersDrawn == 1)
                    device->setTextureStageState(1, TextureStageState::ColorOp, rs(TextureOp::SelectArg1));
                if (chunk.layersDrawn >= 1) device->setTexture(1, layer.alphaTexture);
                // A run outside these bounds is logged and not drawn, but it is still counted
                // below.
                const bool sane = layer.startIndex >= 0 && layer.startIndex <= 1999 && layer.triangleCount >= 1 &&
                                  layer.triangleCount <= 499;
                if (sane) {
                    const int32_t result =
                        device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, kChunkVertices,
                                                     static_cast<uint32_t>(layer.startIndex),
                                                     static_cast<uint32_t>(layer.triangleCount));
                    if (result != D3D_OK) reportDirectXError(result, __FILE__, __LINE__);
                } else {
                    log.writeText("Floor render error (type 2) in index").writeInt(number).writeText("\n");
                }
                chunk.lastLayer = static_cast<int32_t>(t);
                ++chunk.layersDrawn;
            }
        }
    if (cachePassStates) useCachePassStates(false);
    // Unbinding the alpha map keeps it from staying on stage 1 for whatever is drawn next.
    device->setTexture(1, TextureHandle{});
    releaseDistantGroundCaches(visible);
}

void FloorSceneNode::drawLayerCountLabels() {
    // Works out its own widened range, so it can be called apart from render.
    if (!visible || chunks_.empty()) return;
    const FloorRange range = widenedVisibleRange();
    if (range.rowStart >= range.rowEnd || range.columnStart >= range.columnEnd) return;
    drawChunkLayerCounts(range);
}

void FloorSceneNode::drawChunkLayerCounts(const FloorRange& visible) {
    View* view = viewOf(world_);
    // Labels appear only in worlds with the rebuild flag, when showLayerCount_ is set and outside
    // light preview.
    if (isLightPreview() || !world_ || !world_->rebuildFlag || !showLayerCount_ || !view) return;
    for (int32_t i = visible.rowStart; i < visible.rowEnd; ++i)
        for (int32_t j = visible.columnStart; j < visible.columnEnd; ++j) {
            const FloorChunk& chunk = chunks_[size_t(chunkIndex(i, j))];
            // Only chunks with three or more layers are labelled. Vertex 24 is row 3, column 3 of
            // the 7 x 7 grid, the chunk's centre.
            if (chunk.layersDrawn < 3 || chunk.vertices.size() <= 24) continue;
            const FloorVertex& centre = chunk.vertices[24];
            const ScreenPoint at = view->worldToScreen(vmath::Vector3{centre.x, centre.y, centre.z});
            const std::string text = std::to_string(chunk.layersDrawn);
            // Screen positions here run 0..1, so one pixel is 1 / width across and 1 / height
            // down.
            const float px = 1.0f / static_cast<float>(std::max(1, view->width()));
            const float py = 1.0f / static_cast<float>(std::max(1, view->height()));
            // Only a count wholly in the window and clear of the panels is drawn.
            const float halfWidth = view->getTextWidth(text, kLabelFont) * 0.5f + px;
            const float halfHeight = view->getFontHeight(kLabelFont) * 0.5f + py;
            if (at.x - halfWidth < 0.0f || at.x + halfWidth > 1.0f || at.y - halfHeight < 0.0f ||
                at.y + halfHeight > 1.0f ||
                view->coveredFromAbove(at.x - halfWidth, at.y - halfHeight, at.x + halfWidth, at.y + halfHeight,
                                       view->drawLayer))
                continue;
            {
                // The black copy is the count's shadow, not a second count under it.
                DrawRoleScope shadow(*view, GuiDrawRole::Shadow);
                view->drawText(at.x + px, at.y + py, text, kLabelFont, true, true, 0xFF000000u, 0);
            }
            view->drawText(at.x, at.y, text, kLabelFont, true, true, 0xFFFFFFFFu, 0);
        }
}

void FloorSceneNode::drawWater(const FloorRange& visible) {
    if (!device) return;
    ProfilerScope section(kSectionWater);
    View* view = viewOf(world_);
    // The water texture is looked up once and kept. An empty path uses kDefaultWater.
    if (!waterTexture_ && view)
        waterTexture_ = view->lookForTexture(waterTexturePath_.empty() ? kDefaultWater : waterTexturePath_, false,
                                             "graphics/default.png");
    const TextureHandle texture = waterTexture_ ? waterTexture_->getD3DTexture(true) : TextureHandle{};
    // Without a texture no water is drawn, but lighting is still turned on, as at the end of a
    // normal draw.
    if (!texture) {
        device->setRenderState(RenderState::Lighting, 1);
        return;
    }
    device->setFVF(kFloorWaterVertexFormat);
    device->setTransform(TransformKind::World, vmath::identity());
    device->setTexture(0, texture);
    if (!stateBlocks_[1]) {
        device->beginStateBlock();
        device->setRenderState(RenderState::ZEnable, 1);
        // Depth is tested but not written, and alpha blending is set up. These states are recorded
        // once, like the ground's.
        device->setRenderState(RenderState::ZWriteEnable, 0);
        device->setSamplerState(0, SamplerState::AddressU, rs(TextureAddress::Wrap));
        device->setSamplerState(0, SamplerState::AddressV, rs(TextureAddress::Wrap));
        setAlphaBlendStates(*device);
        device->endStateBlock(stateBlocks_[1]);
    }
    device->applyStateBlock(stateBlocks_[1]);
    const float t = clock_;
    // scroll grows with clock_, and the same amount is added to both u and v, so the texture
    // drifts diagonally. The base coordinates are rewritten on each call, so the offset never
    // builds up.
    const float scroll = waterSpeed_ * t * 0.01f;
    const float base[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t i = visible.rowStart; i < visible.rowEnd; ++i)
        for (int32_t j = visible.columnStart; j < visible.columnEnd; ++j) {
            FloorChunk& chunk = chunks_[size_t(chunkIndex(i, j))];
            // Chunks without a water quad are skipped.
            if (chunk.waterVertices.size() != 4 || chunk.waterIndexes.size() != 6) continue;
            for (size_t k = 0; k < 4; ++k) {
                FloorWaterVertex& v = chunk.waterVertices[k];
                // The height is recomputed on each call from position and clock_: a wave of
                // amplitude waterWaveFactor_ plus a smaller one at twice the frequency. Only the
                // quad's four corners move; its inside stays flat.
                v.z = kSeaLevel + waterWaveFactor_ * std::sin(v.x + v.y + t) + 0.05f * std::sin(2 * v.x + 2 * v.y + 2.3f * t);
                v.u = base[k][0] + scroll;
                v.v = base[k][1] + scroll;
            }
            // Drawn straight from the chunk's own arrays: four vertices and two triangles per
            // chunk.
            const int32_t result =
                device->drawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, chunk.waterIndexes.data(),
                                               IndexFormat::Index16, chunk.waterVertices.data(), sizeof(FloorWaterVertex));
            if (result != D3D_OK) reportDirectXError(result, __FILE__, __LINE__);
        }
    device->setRenderState(RenderState::Lighting, 1);
}
