/*
 * Keeps a square grid of per-vertex floor data (heights, cells, lighting values and flags)
 * together with a list of terrain-set textures and a table of terrain ground textures. resize
 * fills each per-vertex array for a new map size and rebuilds the chunk records, and releaseGrids
 * frees those arrays again. The queries turn world coordinates into grid indices by dividing by
 * kCellSize and adding halfSize_. The white texture, index buffer and state blocks are released
 * and restored in pairs, guarded by deviceObjects_. Heights are stored as floats and map to 8-bit
 * levels on 255 steps between kLowLimit and kHighLimit.
 */
#include "terrain/FloorSceneNode.h"

#include <cmath>

#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/RandomGenerator.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "world/World.h"

namespace {

constexpr const char* kDefaultTerrainSet = "default.jpg";
constexpr const char* kFirstTexture = "stone.jpg";
constexpr const char* kFallbackTexture = "graphics/default.png";

// Strips a single leading backslash so that "\name" and "name" compare and look up the same; an
// empty name is returned unchanged.
std::string withoutLeadingBackslash(const std::string& name) {
    return !name.empty() && name[0] == '\\' ? name.substr(1) : name;
}

// Frees a vector's memory as well as its contents.
template <typename T>
void freeVector(std::vector<T>& values) {
    // Swapping with an empty temporary also gives up the capacity, which clear() would keep.
    std::vector<T>().swap(values);
}

} // namespace

FloorSceneNode::FloorSceneNode(World* world, platform::RenderDevice* device)
    : LayeringSceneNode(device), world_(world) {
    terrainTable_.reserve(100);
    createWhiteTexture();
    createSharedIndexBuffer();
    // Set here so that the first releaseDeviceObjects really frees, and restoreDeviceObjects does
    // nothing until then.
    deviceObjects_ = true;
}

FloorSceneNode::~FloorSceneNode() {
    GameLog& log = getGameLog();
    if (waterTexture_) waterTexture_->release();
    waterTexture_ = nullptr;
    log.writeText("Delete floor: indexes.\n");
    if (device) device->release(indexBuffer_);
    log.writeText("Delete floor: uninitialize.\n");
    // releaseGrids frees the chunks and the terrain-set textures before the terrain table's ground
    // textures are released.
    releaseGrids();
    log.writeText("Delete floor: textures.\n");
    releaseTerrainTable();
    log.writeText("Delete floor: stateblocks.\n");
    releaseStateBlocks();
    releaseWhiteTexture();
}

// ---- size and grids ----

void FloorSceneNode::resize(int32_t size) {
    // A negative size becomes 0 and a size over kLargestMapSize becomes that limit; either case is
    // logged.
    if (size < 0 || size > kLargestMapSize) {
        const int32_t used = size < 0 ? 0 : kLargestMapSize;
        getGameLog().writeText("Floor: map size ").writeInt(size).writeText(" is out of range, using ").writeInt(used).writeText("\n");
        size = used;
    }
    mapSize_ = size;
    releaseTerrainTable();
    // Truncated toward zero: a size of 300 gives 300 / 1.5 + 5 = 205.
    halfSize_ = static_cast<int32_t>(static_cast<float>(size) / 1.5f + 5.0f);
    // The texture list is not cleared here, so if stone.jpg is already listed its existing index
    // is reused.
    const uint16_t texture = static_cast<uint16_t>(addTexture(kFirstTexture));
    frameParity_ = false;
    seed_ = static_cast<uint16_t>(randomInt(0, 10000));

    const size_t count = size_t(getVertexCount());
    // Each array is replaced with a freshly sized one. Cells start flat at kFlatLevel's height,
    // with sun values at 1 and every flag clear. lightSums_ holds three entries per vertex.
    std::vector<uint32_t>(count, 0xFF000000u).swap(litColours_);
    std::vector<float>(count, levelToHeight(kFlatLevel)).swap(heights_);
    std::vector<FloorCell>(count, FloorCell{texture, 0}).swap(cells_);
    std::vector<uint8_t>(count, 0).swap(colourComputed_);
    std::vector<uint8_t>(count, 0).swap(roofFlags_);
    std::vector<uint8_t>(count, 0).swap(shadowFlags_);
    std::vector<uint8_t>(count, 0).swap(unavailableSquaresMap);
    std::vector<uint8_t>(count, 0).swap(lightSumValid_);
    std::vector<float>(count, 1.0f).swap(sunFactors_);
    std::vector<float>(count, 1.0f).swap(sunLevels_);
    std::vector<uint16_t>(count * 3, 0).swap(lightSums_);

    releaseChunks();
    createChunkRecords();

    // Availability and chunks are rebuilt over the whole grid only when the world's rebuildFlag is
    // set.
    if (world_ && world_->rebuildFlag) {
        updateAllAvailability();
        rebuildChunks(0, 0, getGridSize(), getGridSize());
    }
}

void FloorSceneNode::releaseGrids() {
    GameLog& log = getGameLog();
    log.writeText("Delete floor: grids 1.\n");
    releaseChunks();
    releaseTextureList();
    log.writeText("Delete floor: grids 2.\n");
    freeVector(litColours_);
    freeVector(sunFactors_);
    freeVector(roofFlags_);
    freeVector(colourComputed_);
    freeVector(heights_);
    freeVector(sunLevels_);
    freeVector(shadowFlags_);
    freeVector(unavailableSquaresMap);
    freeVector(cells_);
    freeVector(lightSums_);
    freeVector(lightSumValid_);
    halfSize_ = 0;
}

// clock_ accumulates all steps, while lastStep_ keeps only the latest one.
void FloorSceneNode::advanceClock(float dt) {
    clock_ += dt;
    lastStep_ = dt;
}

// ---- texture list and terrain table ----

TerrainSet* floorTerrainSetOf(const std::string& textureName) {
    const std::string name = withoutLeadingBackslash(textureName);
    // If the named set is not found, the default set is looked up; that lookup can still give
    // null.
    if (TerrainSet* set = InfoHandler::getTerrainSet(name)) return set;
    return InfoHandler::getTerrainSet(kDefaultTerrainSet);
}

int32_t FloorSceneNode::addTexture(const std::string& requested) {
    const std::string name = withoutLeadingBackslash(requested);
    // A linear search makes names unique: adding a name twice returns the first index and loads
    // its set's textures only once.
    for (size_t i = 0; i < textures_.size(); ++i)
        if (textures_[i].name == name) return static_cast<int32_t>(i);
    FloorTexture entry;
    entry.name = name;
    entry.set = floorTerrainSetOf(name);
    if (entry.set) entry.set->loadTextures();
    textures_.push_back(std::move(entry));
    return static_cast<int32_t>(textures_.size() - 1);
}

void FloorSceneNode::releaseTextureList() {
    for (FloorTexture& entry : textures_)
        if (entry.set) entry.set->releaseTextures();
    freeVector(textures_);
}

void FloorSceneNode::keepTextureListFilled() {
    // Restores index 0 after the list has been freed while the grid still has cells.
    if (textures_.empty() && !cells_.empty()) addTexture(kFirstTexture);
}

int32_t FloorSceneNode::addTerrain(Terrain* terrain) {
    // A null terrain gives index 0 without adding an entry.
    if (!terrain) return 0;
    for (size_t i = 0; i < terrainTable_.size(); ++i)
        if (terrainTable_[i].terrain == terrain) return static_cast<int32_t>(i);
    FloorTerrainEntry entry;
    entry.terrain = terrain;
    // The world's own view is preferred over theView.
    View* view = world_ && world_->view ? world_->view : theView;
    if (view) {
        entry.groundTexture = view->lookForTexture("graphics/terrain/" + withoutLeadingBackslash(terrain->name), false,
                                                   kFallbackTexture);
        // Called with true for its effect; the returned handle is not kept.
        if (entry.groundTexture) entry.groundTexture->getD3DTexture(true);
    }
    terrainTable_.push_back(entry);
    return static_cast<int32_t>(terrainTable_.size() - 1);
}

void FloorSceneNode::releaseTerrainTable() {
    for (FloorTerrainEntry& entry : terrainTable_)
        if (entry.groundTexture) entry.groundTexture->release();
    // clear() keeps the reserved capacity for the next map.
    terrainTable_.clear();
}

// ---- device resources ----

void FloorSceneNode::createWhiteTexture() {
    View* view = world_ && world_->view ? world_->view : theView;
    // With no view or no device, whiteTexture_ is left as it was.
    if (!view || !device) return;
    LoadedTexture* entry = view->lookForTexture("graphics/terrain/white.jpg", false, kFallbackTexture);
    if (!entry) return;
    // The node takes the picture over: the store's entry forgets it, so only the node
    // releases it.
    whiteTexture_ = entry->getD3DTexture(false);
    entry->texture = platform::TextureHandle{};
    entry->release();
}

void FloorSceneNode::releaseWhiteTexture() {
    if (device) device->release(whiteTexture_);
    whiteTexture_ = platform::TextureHandle{};
}

void FloorSceneNode::releaseStateBlocks() {
    for (platform::StateBlockHandle& block : stateBlocks_) {
        if (device) device->release(block);
        block = platform::StateBlockHandle{};
    }
}

void FloorSceneNode::releaseDeviceObjects() {
    // The flag makes a second release a no-op and lets restore act only after a release.
    if (!deviceObjects_) return;
    deviceObjects_ = false;
    LayeringSceneNode::releaseDeviceObjects();
    releaseChunkResources();
    releaseWhiteTexture();
    releaseStateBlocks();
}

void FloorSceneNode::restoreDeviceObjects() {
    if (deviceObjects_) return;
    deviceObjects_ = true;
    createWhiteTexture();
    LayeringSceneNode::restoreDeviceObjects();
    // Chunk resources were freed on release, so every chunk is rebuilt.
    rebuildChunks(0, 0, getGridSize(), getGridSize());
}

void FloorSceneNode::highlightOn() {
    LayeringSceneNode::highlightOn();
}

void FloorSceneNode::highlightOff() {
    LayeringSceneNode::highlightOff();
}

// ---- queries ----

int32_t FloorSceneNode::cellIndex(float coordinate) const {
    // The result is clamped to [0, gridSize - 2] so that index + 1 is still a valid vertex. A
    // coordinate of 0 maps to halfSize_.
    int32_t index = clampToIntF(coordinate / kCellSize + static_cast<float>(halfSize_));
    if (index < 0) index = 0;
    if (index > getGridSize() - 2) index = getGridSize() - 2;
    return index;
}

float FloorSceneNode::getHeightAt(float x, float y) const {
    if (cells_.empty()) return 0.0f;
    const float limit = static_cast<float>(halfSize_) * kCellSize;
    // Written as !(x >= -limit) so that a NaN coordinate also clamps to -limit.
    if (!(x >= -limit)) x = -limit;
    if (x > limit) x = limit;
    if (!(y >= -limit)) y = -limit;
    if (y > limit) y = limit;
    const float gx = x / kCellSize + static_cast<float>(halfSize_);
    const float gy = y / kCellSize + static_cast<float>(halfSize_);
    int32_t ix = std::max(static_cast<int32_t>(gx), 0);
    int32_t iy = std::max(static_cast<int32_t>(gy), 0);
    const float fx = gx - static_cast<float>(ix);
    const float fy = gy - static_cast<float>(iy);
    const int32_t side = getGridSize();
    ix = std::min(ix, side - 2);
    iy = std::min(iy, side - 2);
    // heights_ is laid out with the x index as the row and the y index as the column.
    auto h = [&](int32_t r, int32_t c) { return heights_[size_t(r) * size_t(side) + size_t(c)]; };
    // Bilinear blend, first along y and then along x. With fx = 0.25 and fy = 0 this gives 0.75 *
    // h(ix, iy) + 0.25 * h(ix + 1, iy).
    return (h(ix, iy + 1) * fy + h(ix, iy) * (1.0f - fy)) * (1.0f - fx) +
           (h(ix + 1, iy + 1) * fy + h(ix + 1, iy) * (1.0f - fy)) * fx;
}

void FloorSceneNode::getHeightRange(float& lowest, float& highest) const {
    lowest = highest = 0.0f;
    if (cells_.empty() || heights_.empty()) return;
    lowest = highest = heights_.front();
    for (float h : heights_) {
        // The self-inequality test catches NaN, so a NaN first height is replaced by the next one.
        if (h < lowest || lowest != lowest) lowest = h;
        if (h > highest || highest != highest) highest = h;
    }
}

float FloorSceneNode::getHeightDifference(float x1, float y1, float x2, float y2) const {
    return getHeightAt(x1, y1) - getHeightAt(x2, y2);
}

int32_t FloorSceneNode::isBlockedAt(float x, float y) const {
    if (cells_.empty()) return 0;
    // Both axes are shifted by half a cell before indexing, unlike in getWalkSound.
    const int32_t ix = cellIndex(x + kCellSize * 0.5f);
    const int32_t iy = cellIndex(y + kCellSize * 0.5f);
    return unavailableSquaresMap[size_t(ix) * size_t(getGridSize()) + size_t(iy)];
}

std::string FloorSceneNode::getWalkSound(float x, float y) const {
    if (cells_.empty()) return "walkdefault";
    const FloorCell& cell = cells_[size_t(cellIndex(x)) * size_t(getGridSize()) + size_t(cellIndex(y))];
    // An out-of-range terrain index, a null terrain or an empty sound all fall back to
    // "walkdefault".
    if (cell.terrain < terrainTable_.size()) {
        const Terrain* terrain = terrainTable_[cell.terrain].terrain;
        if (terrain && !terrain->footStepSound.empty()) return terrain->footStepSound;
    }
    return "walkdefault";
}

// ---- levels and water ----

// A height's level is the first level at or above it: the ceiling of its place on the 255
// steps between the limits. The single-precision product can put the very height a level
// reads back as (levelToHeight, in double precision) a hair past that level, and its ceiling
// one level over; a height at or below the level under the ceiling is that level, so every
// level read from a map file is written as itself again.
uint8_t FloorSceneNode::heightToLevel(float height) {
    // kLowLimit scales to 0 and kHighLimit to 255, with the levels spread evenly in between.
    const float scaled = (height - static_cast<float>(kLowLimit)) * 255.0f / static_cast<float>(kHighLimit - kLowLimit);
    int32_t level = clampToIntF(std::ceil(scaled));
    if (level >= 1 && level <= 255 && height <= levelToHeight(static_cast<uint8_t>(level - 1))) --level;
    return static_cast<uint8_t>(level & 0xFF);
}

float FloorSceneNode::levelToHeight(uint8_t level) {
    // Computed in double: level 0 gives kLowLimit and level 255 gives kHighLimit.
    return static_cast<float>(static_cast<double>((kHighLimit - kLowLimit) * level) / 255.0 + kLowLimit);
}

uint8_t FloorSceneNode::getHeightLevel(int32_t vertex) const {
    return heightToLevel(heights_[size_t(vertex)]);
}

void FloorSceneNode::setWaterTexture(const std::string& path) {
    waterTexturePath_ = path;
    // The texture loaded for the old path is dropped so that it cannot outlive the path change.
    if (waterTexture_) waterTexture_->release();
    waterTexture_ = nullptr;
}

