#pragma once
// The floor scene node: the ground of a map. A square grid of 2N x 2N vertices 1.5 units
// apart (vertex (r, c) at x = (r - N) * 1.5, y = (c - N) * 1.5, index r * 2N + c) with a
// height, a painted texture and a terrain per vertex, the texture list and the terrain
// table the cells index, water settings and the floor's section of the map file
// (FloorSection.cpp). Owned by the World, hung under scene layer 0 and referenced again
// from layer 2. Walkability and physics edges (FloorWalkability.cpp), lighting
// (FloorLighting.cpp) and the chunked drawing (FloorChunks.cpp) live beside it. Main thread
// only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/scene/BoundingSphere.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "platform/RenderDevice.h"

class Actor;
class b2Body;
struct DynamicLight;
class ByteStream;
class LoadedTexture;
class World;
struct Terrain;
struct TerrainProp;
struct TerrainSet;

// The texture and terrain of the cell whose lower corner is the vertex.
struct FloorCell {
    uint16_t texture = 0; // index into the texture list
    uint16_t terrain = 0; // index into the terrain table; derived, never stored in a map
};

// One painted texture: a terrain set by name. The set's textures stay loaded while the
// entry exists.
struct FloorTexture {
    std::string name;
    TerrainSet* set = nullptr;
};

// One terrain in use, with its ground texture (one reference held).
struct FloorTerrainEntry {
    Terrain* terrain = nullptr;
    LoadedTexture* groundTexture = nullptr;
};

// One vertex of a chunk's ground (32 bytes: position, diffuse, two texture coordinate
// sets): the ground texture's and the alpha texture's coordinates.
struct FloorVertex {
    float x = 0, y = 0, z = 0;
    uint32_t diffuse = 0xFF000000u;
    float gu = 0, gv = 0;
    float au = 0, av = 0;
};
static_assert(sizeof(FloorVertex) == 32);
constexpr uint32_t kFloorVertexFormat = platform::Fvf::Xyz | platform::Fvf::Diffuse | platform::Fvf::Tex2;

// One corner of a chunk's water quad (36 bytes: position, normal, diffuse, one set).
struct FloorWaterVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    uint32_t diffuse = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(FloorWaterVertex) == 36);
constexpr uint32_t kFloorWaterVertexFormat =
    platform::Fvf::Xyz | platform::Fvf::Normal | platform::Fvf::Diffuse | platform::Fvf::Tex1;

// One terrain's layer in one chunk: its alpha texture (8 x 8, or the floor's white texture
// for a one-terrain chunk) and its part of the chunk's index list. (Where it covers is
// worked out while the chunk is built and not kept.)
struct FloorChunkLayer {
    static constexpr int32_t kReset = 531251;
    static constexpr int32_t kComplete = 9999999;
    platform::TextureHandle alphaTexture;
    bool sharedWhite = false; // the alpha texture is the floor's white texture (never released here)
    int32_t ready = kReset;
    platform::LockedRect lock; // bits non-null while locked
    int32_t vertexUses = 0;
    int32_t startIndex = 0;
    int32_t triangleCount = 0;
};

// The layer slots of one chunk (indexed by the terrain table, at least 100 once the chunk
// was built; none before) and the chunk's own index buffer (none: the shared pattern).
struct FloorChunkLayers {
    std::vector<FloorChunkLayer> layers;
    platform::IndexBufferHandle indexBuffer;
};

// A tree of a chunk: drawn by the floor itself (trunk and crown), with a static body and
// four walls of its trunk in game worlds.
struct FloorTree {
    LoadedTexture* foliageTexture = nullptr;
    LoadedTexture* trunkTexture = nullptr;
    float trunkHeight = 0, foliageHeight = 0, size = 0, angle = 0;
    float x = 0, y = 0, z = 0;
    b2Body* body = nullptr; // none in editor worlds and the light preview
    float sway = 0;
    uint16_t segments[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

// A rock of a chunk: a disc-mesh node, a static body and, on walkable cells, six walls.
struct FloorRock {
    LayeringSceneNode* node = nullptr;
    b2Body* body = nullptr;
    bool hasSegments = false;
    uint16_t segments[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    float x = 0, y = 0, size = 0, angle = 0;
};

// A flat ground prop: a sprite placed once when made.
struct FloorDecorationNode {
    LayeringSceneNode* node = nullptr;
    float x = 0, y = 0, z = 0, angle = 0;
    float size = 0; // four times the decoration size
    const TerrainProp* prop = nullptr;
};

// One vertex of a tree's trunk or crown (36 bytes, the water's layout).
using FloorTreeVertex = FloorWaterVertex;

// One chunk of 6 x 6 cells: 7 x 7 vertices in a dynamic buffer, a sphere for culling, the
// water quad where part of it lies under water.
struct FloorChunk {
    int32_t number = 0;
    int32_t chunkRow = 0, chunkColumn = 0; // set when its decorations are built
    bool built = false;                    // decorations built
    float lastDrawn = 0.0f;
    int32_t lastLayer = 0;
    int32_t layersDrawn = 0;
    float topHeight = static_cast<float>(-10);
    BoundingSphere sphere;
    platform::VertexBufferHandle vertexBuffer;
    std::vector<FloorVertex> vertices;
    float nextLightUpdate = 0.0f;
    std::vector<uint16_t> waterIndexes;
    std::vector<FloorWaterVertex> waterVertices;
    // Decorations (FloorDecorations.cpp), while built.
    std::vector<int32_t> objectIds;
    std::vector<uint64_t> objectSerials; // each object's creation serial, by objectIds' order
    std::vector<FloorTree> trees;
    std::vector<FloorRock> rocks;
    std::vector<FloorDecorationNode> decorationNodes;
    // The ground cache (FloorGroundCache.cpp): the layers drawn into a picture of their own,
    // and the key of the layers it holds (0: none).
    platform::TextureHandle groundCache;
    uint64_t groundCacheKey = 0;
};

// A rectangle of rows and columns (of vertices or of chunks), ends exclusive.
struct FloorRange {
    int32_t rowStart = 0, rowEnd = 0, columnStart = 0, columnEnd = 0;
};

class FloorSceneNode : public LayeringSceneNode {
public:
    static constexpr uint16_t kSectionMagic = 25421;
    static constexpr uint16_t kSectionVersion = 7;
    static constexpr float kCellSize = 1.5f;
    static constexpr int32_t kChunkSize = 6;
    static constexpr int32_t kHighLimit = 8;
    static constexpr int32_t kLowLimit = -10;
    static constexpr float kSeaLevel = 7.0f;
    static constexpr float kDeepLevel = 7.2f;
    // How far a cell looks for water under its texture's beach and upper beach (vertices
    // either way): a height changed at one vertex changes the terrains of the cells this
    // far around it.
    static constexpr int32_t kBeachWindow = 4;
    // The level of a new floor: the first level at or above height 0.
    static constexpr uint8_t kFlatLevel = 142;
    // The largest map half width a map file may hold (its size is below 392).
    static constexpr int32_t kLargestMapSize = 391;

    FloorSceneNode(World* world, platform::RenderDevice* device);
    ~FloorSceneNode() override;
    int32_t getType() const override { return SceneNodeFloor; }

    // Re-creates the grids for a map of half width `size` (0 to kLargestMapSize; other
    // values are logged and brought into that range): N = truncate(size / 1.5 + 5), every
    // vertex at the flat level with "stone.jpg", a new seed, an empty terrain table.
    void resize(int32_t size);
    // Frees the grids, the chunks and the texture list before a map is loaded; the floor
    // answers as an empty one until the next resize.
    void releaseGrids();
    // clock += dt, last step = dt.
    void advanceClock(float dt);

    // The index of the texture of that name (a leading backslash dropped), appended when
    // new with the terrain set of that name, else the set "default.jpg".
    int32_t addTexture(const std::string& name);
    // The index of the table entry of the terrain, appended when new with its ground
    // texture "graphics/terrain/<name>" loaded; 0 for none.
    int32_t addTerrain(Terrain* terrain);
    void releaseTerrainTable();

    // ---- walkability, cell terrains and physics edges (FloorWalkability.cpp) ----
    // Walkability and cell terrain of rows rowStart .. rowEnd - 2 and columns columnStart ..
    // columnEnd - 2: deep water and steep vertices are blocked unless a visible bridge
    // terrain actor within 20 units has the point inside its surface.
    void updateAllAvailability();
    void updateAvailability(int32_t rowStart, int32_t rowEnd, int32_t columnStart, int32_t columnEnd);
    // Only the cell terrains, over the same kind of range.
    void updateCellTerrains(int32_t rowStart, int32_t rowEnd, int32_t columnStart, int32_t columnEnd);
    // The terrain-table index of a cell painted with the texture (added when new): the
    // slope, sea, coral, beach, upper-beach or ground terrain of the texture's set; an
    // empty list falls back to the ground list.
    int32_t pickCellTerrain(int32_t texture, int32_t row, int32_t column);
    // A neighbour in the flat array differs by more than 3.5 (never in the first row or
    // where a neighbour would lie past the grid).
    bool isVertexSteep(int32_t vertex) const;
    // The vertex and its neighbours at e + 2N or e + 1 differ by more than 3.5.
    bool isCellSlope(int32_t vertex) const;
    // Walls in the world's segment index and two-sided Box2D edges on its floor-edge body
    // along the border of the walkable ground. Earlier edges stay.
    void createPhysicsGrid();

    // ---- lighting (FloorLighting.cpp) ----
    // Recomputes the lit colours of rows rowStart .. rowEnd - 1 and columns columnStart ..
    // columnEnd - 1 from the world's light actors (negative starts become 0, an end of 0 or
    // past 2N becomes 2N).
    void calculateLights(int32_t rowStart, int32_t columnStart, int32_t rowEnd, int32_t columnEnd);
    // The vertices a light can reach: row start, column start, row end, column end.
    FloorRange getLightCellRange(const DynamicLight& light) const;
    // A roof terrain actor: the vertices inside its outline get the roof flag and at most
    // its sunlight filtering as sun factor.
    void attachTerrainActor(Actor* actor);
    // The lighting flag (on after construction).
    void setUniformLighting(bool on);
    bool getUniformLighting() const { return lightingFlag_; }
    // The highlight, set while the view captures the minimap: the light preview, during
    // which the world's day fraction answers 0.25.
    bool isLightPreview() const { return highlighted; }
    void setShowLayerCount(bool on) { showLayerCount_ = on; }
    bool getShowLayerCount() const { return showLayerCount_; }
    // The ground cache (on from the start): off, every chunk draws its layers each frame, the
    // picture the cache stands in for (its caches go at the next draw).
    void useGroundCache(bool on) { groundCacheOn_ = on; }
    bool cachesGround(int32_t chunk) const { return chunks_[size_t(chunk)].groundCache.id != 0; }

    // ---- chunks and drawing (FloorChunks.cpp) ----
    // Draws the ground, the children and the water on every second call and the
    // decorations on the others (the floor hangs in two layers).
    void render(int32_t pass, bool parentIsLayering, bool sameTypeAsPrevious, int32_t timeMs) override;
    // Builds the layers, then the geometry, of the chunks around the vertex rectangle.
    void rebuildChunks(int32_t rowStart, int32_t columnStart, int32_t rowEnd, int32_t columnEnd);
    void buildChunkGeometry(FloorChunk& chunk, int32_t r0, int32_t c0);
    void buildChunkLayers(FloorChunk& chunk, int32_t r0, int32_t c0);
    // ---- editor brushes and overlay (FloorBrushes.cpp) ----
    // Brush points are world coordinates; the vertex of a point is row truncate(x / 1.5 + N),
    // column truncate(y / 1.5 + N). A single-vertex brush (radius 0) acts only when
    // -N < truncate(x / 1.5) < N on both axes. A radius of 1 or more applies the single
    // brush at every point of the brush square (forEachBrushPoint). Heights stay within the
    // limits -10 .. 8 and finite (a non-finite amount, height or strength changes nothing).
    // Each brush drops the decorations of the chunks it touched, recomputes walkability and
    // cell terrains and rebuilds the chunks there; never the lights or the physics edges.
    void paintTexture(const std::string& name, float x, float y, int32_t radius, bool fill);
    void raiseHeight(float x, float y, int32_t radius, float amount);
    void setHeight(float x, float y, int32_t radius, float height);
    // The 4-connected vertices of exactly the clicked vertex's height move to that height
    // minus the amount (a positive amount is higher ground), clamped.
    void fillHeight(float x, float y, float amount);
    // Vertices (r, c) with r0 <= r < r1, c0 <= c < c1 (r0, r1 = ix -+ radius, ends clamped to
    // 0 .. 2N; a negative radius: the whole grid) each become, in place, strength times the
    // mean of their counted neighbours plus (1 - strength) times their height.
    void smoothHeight(int32_t radius, float x, float y, float strength);
    // The editor's overlay, queued into the view's current draw layer: vertex heights as
    // grey (red where not walkable) with their level, the cell terrains of the chunk under
    // the point, and the brush square.
    void drawLayerCounts(float x, float y, bool heightView, int32_t radius, bool textureView);
    // The editor's layer counts while the floor shows them: each visible chunk's number of
    // texture layers (3 or more) at its middle, over the world's other overlays; a count
    // that would leave the window or lie under a panel is left out. The editor calls it once
    // a frame after the scene and its overlays.
    void drawLayerCountLabels();
    // The texture index of a cell.
    int32_t getCellTexture(int32_t row, int32_t column) const {
        return cells_[size_t(row) * size_t(getGridSize()) + size_t(column)].texture;
    }
    // The points of the brush square of radius R around (x, y): u from x - 1.5 R in steps of
    // 1.5 (single precision) while u < x + 1.5 (R + 1) - 0.5 R (double precision), v likewise;
    // 3 and 5 points a side for radius 1 and 2, one point for 0, none below. Larger radii
    // reach further to the negative side (radius 4: -4 .. +3 steps). The radius is capped at
    // twice the grid side, and points beyond a million units give no square.
    template <typename Visit>
    void forEachBrushPoint(float x, float y, int32_t radius, Visit&& visit) const;

    // ---- heightmap and texture-map exchange (FloorExchange.cpp) ----
    // 2N x 2N BMP pictures; a file that cannot be read or written gives its message and
    // changes nothing. Imports remake the cell terrains and the chunks.
    void exportHeightmap(const std::string& path);
    void importHeightmap(const std::string& path);
    void exportTextureMap(const std::string& path);
    void importTextureMap(const std::string& path);

    // ---- decorations (FloorDecorations.cpp) ----
    // The props of the chunk's cells: objects, rocks, flat props and trees; every cell
    // reseeds the generator from the floor's seed and the cell, so a rebuild places the
    // same props (unless a new disc mesh reseeds it on the way).
    void buildChunkDecorations(FloorChunk& chunk, int32_t row, int32_t column);
    // Removes the chunk's flat-prop and rock nodes, object actors, bodies and walls.
    void releaseChunkDecorations(FloorChunk& chunk);
    // Before the world's physics world is made again: every chunk's bodies, walls and
    // nodes go; the object actors are left to the world (a load replaces them), only
    // forgotten. The chunks build again when drawn.
    void releaseAllDecorations();
    // The trees of the visible chunks: trunks, then swaying crowns.
    void renderDecorations();
    // Sets the flat prop's local matrix once: scaled, turned and nudged by its sway.
    void placeSwayingNode(FloorDecorationNode& record);

    // Frees every chunk's vertex buffer, decorations, alpha textures and index buffer.
    void releaseChunkResources();
    // The chunk rectangle under the screen at a height (the whole map in the light preview).
    FloorRange getVisibleChunkRange(float height) const;
    // The record of chunk row i, column j.
    int32_t chunkIndex(int32_t row, int32_t column) const { return (row * getGridSize()) / kChunkSize + column; }
    int32_t getChunkLimit() const { return (getGridSize() - 1) / kChunkSize; }
    const FloorChunkLayers& getChunkLayers(int32_t chunk) const { return chunkLayers_[size_t(chunk)]; }
    FloorChunk& chunkAt(int32_t index) { return chunks_[size_t(index)]; }
    const std::vector<int32_t>& getBuiltChunks() const { return builtChunks_; }
    platform::IndexBufferHandle getSharedIndexBuffer() const { return indexBuffer_; }
    bool getFrameParity() const { return frameParity_; }

    // Device resources: each runs only when the other ran last.
    void releaseDeviceObjects() override;
    void restoreDeviceObjects() override;
    bool holdsDeviceObjects() const { return deviceObjects_; }
    // Forward to the base: the highlight is the light preview.
    void highlightOn() override;
    void highlightOff() override;

    // Queries in world coordinates; outside the grid they answer for the nearest border.
    float getHeightAt(float x, float y) const;
    float getHeightDifference(float x1, float y1, float x2, float y2) const;
    // The static light at a point, bilinear between the four vertices around it (computed
    // first where missing); 255, 255, 255 with the lighting flag off.
    void getLitColourAt(float x, float y, int32_t& r, int32_t& g, int32_t& b);
    // The frame's light sum at a point (the world's light colour where the vertices have
    // none yet); 0, 0, 0 with the lighting flag off.
    void getLightSumAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const;
    uint32_t getPackedLightSumAt(float x, float y) const;
    // Non-zero: not walkable (the vertex nearest the point).
    int32_t isBlockedAt(float x, float y) const;
    // The footstep sound of the cell's terrain, "walkdefault" when it has none.
    std::string getWalkSound(float x, float y) const;
    // The sun level of the vertex at the point; 1.0 with the lighting flag off.
    float getLightLevelAt(float x, float y) const;

    // Heights and the 8-bit levels of the map file.
    static uint8_t heightToLevel(float height);
    static float levelToHeight(uint8_t level);
    uint8_t getHeightLevel(int32_t vertex) const;

    std::string getWaterTexture() const { return waterTexturePath_; }
    // Stores the path and lets the loaded water texture go (the next draw loads the new one).
    void setWaterTexture(const std::string& path);
    float getWaterSpeed() const { return waterSpeed_; }
    void setWaterSpeed(float speed) { waterSpeed_ = speed; }

    // The section of the map file (FloorSection.cpp). save appends the version-7 form;
    // load re-creates the floor for `mapSize` and reads any version or the legacy form at
    // the read position, leaving the position after the section. False when the section
    // is damaged (the caller makes the floor flat again with resize).
    void save(ByteStream& stream) const;
    bool load(ByteStream& stream, int32_t mapSize);

    World* getWorld() const { return world_; }
    platform::RenderDevice* getDevice() const { return device; }
    int32_t getHalfSize() const { return halfSize_; }
    // 2N, the vertices per side.
    int32_t getGridSize() const { return 2 * halfSize_; }
    int32_t getVertexCount() const { return 4 * halfSize_ * halfSize_; }
    // The map size of the last resize.
    int32_t getSize() const { return mapSize_; }
    uint16_t getSeed() const { return seed_; }
    float getClock() const { return clock_; }
    float getLastStep() const { return lastStep_; }
    // The lowest and highest vertex heights (0 without cells): every finite height getHeightAt
    // reads lies between them. NaN when every height is NaN.
    void getHeightRange(float& lowest, float& highest) const;
    float getVertexHeight(int32_t vertex) const { return heights_[size_t(vertex)]; }
    void setVertexHeight(int32_t vertex, float height) { heights_[size_t(vertex)] = height; }
    const FloorCell& getCell(int32_t vertex) const { return cells_[size_t(vertex)]; }
    void setCellTexture(int32_t vertex, uint16_t texture) { cells_[size_t(vertex)].texture = texture; }
    uint8_t getUnavailable(int32_t vertex) const { return unavailableSquaresMap[size_t(vertex)]; }
    const std::vector<FloorTexture>& getTextures() const { return textures_; }
    const std::vector<FloorTerrainEntry>& getTerrainTable() const { return terrainTable_; }
    const std::vector<FloorChunk>& getChunks() const { return chunks_; }
    platform::TextureHandle getWhiteTexture() const { return whiteTexture_; }
    uint32_t getLitColour(int32_t vertex) const { return litColours_[size_t(vertex)]; }
    bool isColourComputed(int32_t vertex) const { return colourComputed_[size_t(vertex)] != 0; }
    float getSunFactor(int32_t vertex) const { return sunFactors_[size_t(vertex)]; }
    bool isUnderRoof(int32_t vertex) const { return roofFlags_[size_t(vertex)] != 0; }
    float getSunLevel(int32_t vertex) const { return sunLevels_[size_t(vertex)]; }
    bool isShadowed(int32_t vertex) const { return shadowFlags_[size_t(vertex)] != 0; }
    bool hasLightSum(int32_t vertex) const { return lightSumValid_[size_t(vertex)] != 0; }
    const uint16_t* getLightSum(int32_t vertex) const { return &lightSums_[size_t(vertex) * 3]; }

    // Non-zero where the floor is not walkable, per vertex.
    std::vector<uint8_t> unavailableSquaresMap;

private:
    // Row (or column) index of a world coordinate, clamped to 0 .. 2N - 2.
    int32_t cellIndex(float coordinate) const;
    void createWhiteTexture();
    void releaseWhiteTexture();
    void releaseChunks();
    // One physics edge between two side midpoints of the cell (sides 0..3: a, b, c, d).
    void AddWaterLine(int32_t row, int32_t column, int32_t sideA, int32_t sideB);
    // The sun, shadow and frame lights of one drawn chunk, and its vertex buffer refilled.
    void lightChunk(FloorChunk& chunk, bool shadows);
    // Decorations (FloorDecorations.cpp).
    void drawDecorations() { renderDecorations(); }
    void placeRock(FloorChunk& chunk, const TerrainProp& prop, float x, float y, float size, float angle, float u,
                   bool walkable);
    void placeFlatProp(FloorChunk& chunk, const TerrainProp& prop, float x, float y, float size, float angle);
    void placeTree(FloorChunk& chunk, const TerrainProp& prop, float x, float y, float size, float angle);
    void placeObject(FloorChunk& chunk, const TerrainProp& prop, float x, float y, float size, float angle);
    // A static circle body at the point (none in editor worlds, the light preview or
    // without a physics world).
    b2Body* createDecorationBody(float x, float y, float angle, float radius);
    void createChunkRecords();
    void createSharedIndexBuffer();
    void releaseChunkLayers(FloorChunkLayers& block);
    // The render's steps: the chunk rectangle under the screen (empty: nothing to draw), far
    // chunks let go, chunks built in a spiral from the centre, the visible chunks relit.
    FloorRange widenedVisibleRange();
    void releaseFarChunks(const FloorRange& visible);
    void buildChunksInSpiral(const FloorRange& visible);
    void lightVisibleChunks(const FloorRange& visible);
    void drawGround(const FloorRange& visible);
    // The ground cache (FloorGroundCache.cpp).
    bool drawChunkFromGroundCache(FloorChunk& chunk, const FloorChunkLayers& block, int32_t row, int32_t column);
    void useCachePassStates(bool on);
    uint64_t groundCacheKey(const FloorChunkLayers& block, uint32_t& width, uint32_t& height);
    bool groundCacheLevelsSuffice(const FloorChunk& chunk) const;
    bool buildGroundCache(FloorChunk& chunk, const FloorChunkLayers& block, uint32_t width, uint32_t height,
                          int32_t row, int32_t column);
    void releaseGroundCache(FloorChunk& chunk);
    void releaseGroundCaches();
    void releaseDistantGroundCaches(const FloorRange& visible);
    void startGroundCacheFrame();
    // The last step of lightChunk: the lit colours written into the chunk's vertex buffer.
    void uploadChunkColours(FloorChunk& chunk);
    // The steps of load: the section of the current form (after its mark), its runs of
    // cells, and the legacy form (which begins with its texture count).
    bool readSectionBody(ByteStream& stream, size_t cellCount);
    bool readSectionRuns(ByteStream& stream, uint16_t version, uint16_t textureCount, size_t cellCount);
    bool readLegacySection(ByteStream& stream, uint16_t textureCount);
    // The steps of renderDecorations: the trees' render states, and a tree's colour from
    // the world's light and the lit colour of its cell.
    void applyDecorationStates();
    uint32_t treeLightColour(const FloorTree& tree) const;
    // The steps of calculateLights over a range of cells: all white without lighting, or
    // black and then each light added with the height gradients of the range.
    void lightRange(const FloorRange& range);
    void markRangeUnlit(const FloorRange& range);
    // The water quads of the chunks whose last vertex lies in the range take its lit colour
    // again (a chunk built before its lights keeps no stale colour).
    void refreshWaterColours(const FloorRange& range);
    void clearRangeLight(const FloorRange& range);
    const std::vector<float>& heightGradients(const FloorRange& range);
    void addLightToRange(const DynamicLight& light, const FloorRange& range, const std::vector<float>& gradients);
    void drawWater(const FloorRange& visible);
    void drawChunkLayerCounts(const FloorRange& visible);
    // Brushes (FloorBrushes.cpp): the vertex of a point inside the single-vertex bounds;
    // the common tail after one vertex changed; the decorations of an inclusive chunk
    // rectangle dropped (clamped to 0 .. 2N / 6 - 1); one 4-connected scan-line fill.
    bool brushVertex(float x, float y, int32_t& row, int32_t& column) const;
    void finishVertexBrush(int32_t row, int32_t column, bool painted);
    void dropDecorations(int32_t rowFirst, int32_t rowLast, int32_t columnFirst, int32_t columnLast);
    template <typename Matches, typename Change>
    void scanLineFill(int32_t row, int32_t column, Matches&& matches, Change&& change);
    void releaseStateBlocks();
    void releaseTextureList();
    // The texture list is never empty once the floor has grids: cells index it.
    void keepTextureListFilled();

    bool showLayerCount_ = false;
    bool groundCacheOn_ = true;
    World* world_;
    int32_t mapSize_ = 0;
    int32_t halfSize_ = 0;
    bool lightingFlag_ = true;
    std::vector<uint32_t> litColours_;
    std::vector<float> sunFactors_;
    std::vector<uint8_t> roofFlags_;
    std::vector<uint8_t> colourComputed_;
    std::vector<float> heights_;
    std::vector<float> sunLevels_;
    std::vector<uint8_t> shadowFlags_;
    std::vector<FloorCell> cells_;
    std::vector<FloorChunk> chunks_;
    std::vector<FloorTerrainEntry> terrainTable_;
    std::vector<FloorTexture> textures_;
    float clock_ = 0.0f;
    float lastStep_ = 0.0f;
    float waterWaveFactor_ = 0.2f;
    bool frameParity_ = false;
    std::vector<uint16_t> lightSums_; // red, green, blue per vertex
    std::vector<uint8_t> lightSumValid_;
    LoadedTexture* waterTexture_ = nullptr;
    uint16_t seed_ = 0;
    platform::TextureHandle whiteTexture_;
    platform::IndexBufferHandle indexBuffer_;
    bool deviceObjects_ = false;
    std::string waterTexturePath_;
    float waterSpeed_ = 1.0f;
    platform::StateBlockHandle stateBlocks_[3]; // ground, water, decorations
    std::vector<FloorChunkLayers> chunkLayers_;
    struct CachedChunk {
        int32_t number, row, column;
    };
    std::vector<CachedChunk> cachedChunks_;          // chunks holding a ground cache
    int32_t groundCacheBuildsLeft_ = 0;              // caches this frame may still draw
    platform::VertexBufferHandle cacheVertexBuffer_;  // a chunk's vertices placed on its cache
    std::vector<int32_t> builtChunks_;
    int32_t chunkLimit_ = 0;
    int32_t lightWindowStart_ = 0;
    int32_t shadowChunk_ = 0;

};

template <typename Visit>
void FloorSceneNode::forEachBrushPoint(float x, float y, int32_t radius, Visit&& visit) const {
    if (!(std::fabs(x) <= 1.0e6f) || !(std::fabs(y) <= 1.0e6f)) return; // also NaN
    radius = std::min(radius, 2 * getGridSize());
    const float first = 1.5f * static_cast<float>(radius);
    const double reach = 1.5 * (static_cast<double>(radius) + 1.0) - 0.5 * static_cast<double>(radius);
    const double uEnd = static_cast<double>(x) + reach, vEnd = static_cast<double>(y) + reach;
    for (float u = x - first; static_cast<double>(u) < uEnd; u += 1.5f)
        for (float v = y - first; static_cast<double>(v) < vEnd; v += 1.5f) visit(u, v);
}

// The decorations' value noise: a lattice value in -1..1, cosine blending between two
// values, and the blended lattice at a point.
float cellNoise(int32_t i, int32_t j);
float cosineInterpolate(float a, float b, float t);
float smoothNoise(float x, float y);

// The terrain set the floor paints for a texture name (a leading backslash dropped): the set
// of that name, else the set "default.jpg"; null when neither is defined.
TerrainSet* floorTerrainSetOf(const std::string& textureName);

// FloorSceneNode::calculateLights of the floor (none: nothing).
void calculateLights(FloorSceneNode* floor, int32_t rowStart, int32_t columnStart, int32_t rowEnd, int32_t columnEnd);
// The floor's two texture stages: the ground texture times the vertex colour, then the
// alpha texture's alpha; alpha blending on.
void applyFloorTextureStages(platform::RenderDevice* device);
uint32_t packColour(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue);
// Each channel of a * (1 - t) + b * t truncated, t clamped to 0..1.
uint32_t lerpColour(uint32_t a, uint32_t b, float t);
