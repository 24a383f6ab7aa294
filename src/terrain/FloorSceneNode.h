#pragma once
// The floor scene node: the ground of a map. A square grid of 2N x 2N vertices 1.5 units
// apart (vertex (r, c) at x = (r - N) * 1.5, y = (c - N) * 1.5, index r * 2N + c) with a
// height, a painted texture and a terrain per vertex, the texture list and the terrain
// table the cells index, water settings and the floor's section of the map file
// (FloorSection.cpp). Owned by the World, hung under scene layer 0 and referenced again
// from layer 2. Walkability, lighting and drawing answer as a flat, walkable, unlit floor
// until their parts are built. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/scene/LayeringSceneNode.h"
#include "platform/RenderDevice.h"

class Actor;
class ByteStream;
class LoadedTexture;
class World;
struct Terrain;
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

// One chunk of 6 x 6 cells; its geometry comes with the renderer.
struct FloorChunk {
    int32_t number = 0;
    bool built = false;
    platform::VertexBufferHandle vertexBuffer;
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

    // Walkability and cell terrains (every cell walkable at terrain 0 for now), the
    // physics edges along blocked cells, roof terrain actors.
    void updateAllAvailability();
    void updateAvailability(int32_t rowStart, int32_t rowEnd, int32_t columnStart, int32_t columnEnd);
    void updateCellTerrains(int32_t rowStart, int32_t rowEnd, int32_t columnStart, int32_t columnEnd);
    void createPhysicsGrid();
    void attachTerrainActor(Actor* actor);
    // The lighting flag (on after construction).
    void setUniformLighting(bool on);
    bool getUniformLighting() const { return lightingFlag_; }
    // The highlight, set while the view captures the minimap: the light preview, during
    // which the world's day fraction answers 0.25.
    bool isLightPreview() const { return highlighted; }

    // Draws nothing yet: the chunks and the water come with the floor renderer.
    void render(int32_t pass, bool parentIsLayering, bool sameTypeAsPrevious, int32_t timeMs) override;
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
    void getLitColourAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const;
    void getLightSumAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const;
    // Non-zero: not walkable (the vertex nearest the point).
    int32_t isBlockedAt(float x, float y) const;
    // The footstep sound of the cell's terrain, "walkdefault" when it has none.
    std::string getWalkSound(float x, float y) const;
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
    float getVertexHeight(int32_t vertex) const { return heights_[size_t(vertex)]; }
    void setVertexHeight(int32_t vertex, float height) { heights_[size_t(vertex)] = height; }
    const FloorCell& getCell(int32_t vertex) const { return cells_[size_t(vertex)]; }
    void setCellTexture(int32_t vertex, uint16_t texture) { cells_[size_t(vertex)].texture = texture; }
    uint8_t getUnavailable(int32_t vertex) const { return unavailableSquaresMap[size_t(vertex)]; }
    const std::vector<FloorTexture>& getTextures() const { return textures_; }
    const std::vector<FloorTerrainEntry>& getTerrainTable() const { return terrainTable_; }
    const std::vector<FloorChunk>& getChunks() const { return chunks_; }
    platform::TextureHandle getWhiteTexture() const { return whiteTexture_; }

    // Non-zero where the floor is not walkable, per vertex.
    std::vector<uint8_t> unavailableSquaresMap;

private:
    // Row (or column) index of a world coordinate, clamped to 0 .. 2N - 2.
    int32_t cellIndex(float coordinate) const;
    void createWhiteTexture();
    void releaseWhiteTexture();
    void releaseChunks();
    void releaseStateBlocks();
    void releaseTextureList();
    // The texture list is never empty once the floor has grids: cells index it.
    void keepTextureListFilled();

    bool showLayerCount_ = false;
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
    platform::StateBlockHandle stateBlocks_[3];

};

// Recomputes the floor lighting of a cell range from the world's lights (nothing yet: the
// floor answers unlit).
void calculateLights(FloorSceneNode* floor, int32_t firstX, int32_t firstY, int32_t lastX, int32_t lastY);
