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

std::string withoutLeadingBackslash(const std::string& name) {
    return !name.empty() && name[0] == '\\' ? name.substr(1) : name;
}

// Frees a vector's memory as well as its contents.
template <typename T>
void freeVector(std::vector<T>& values) {
    std::vector<T>().swap(values);
}

} // namespace

FloorSceneNode::FloorSceneNode(World* world, platform::RenderDevice* device)
    : LayeringSceneNode(device), world_(world) {
    terrainTable_.reserve(100);
    createWhiteTexture();
    deviceObjects_ = true;
}

FloorSceneNode::~FloorSceneNode() {
    GameLog& log = getGameLog();
    if (waterTexture_) waterTexture_->release();
    waterTexture_ = nullptr;
    log.writeText("Delete floor: indexes.\n");
    if (device) device->release(indexBuffer_);
    log.writeText("Delete floor: uninitialize.\n");
    releaseGrids();
    log.writeText("Delete floor: textures.\n");
    releaseTerrainTable();
    log.writeText("Delete floor: stateblocks.\n");
    releaseStateBlocks();
    releaseWhiteTexture();
}

// ---- size and grids ----

void FloorSceneNode::resize(int32_t size) {
    if (size < 0 || size > kLargestMapSize) {
        const int32_t used = size < 0 ? 0 : kLargestMapSize;
        getGameLog().writeText("Floor: map size ").writeInt(size).writeText(" is out of range, using ").writeInt(used).writeText("\n");
        size = used;
    }
    mapSize_ = size;
    releaseTerrainTable();
    halfSize_ = static_cast<int32_t>(static_cast<float>(size) / 1.5f + 5.0f);
    const uint16_t texture = static_cast<uint16_t>(addTexture(kFirstTexture));
    frameParity_ = false;
    seed_ = static_cast<uint16_t>(randomInt(0, 10000));

    const size_t count = size_t(getVertexCount());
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
    const int32_t perSide = getGridSize() / kChunkSize + 1;
    chunks_.resize(size_t(perSide) * size_t(perSide));
    for (size_t i = 0; i < chunks_.size(); ++i) chunks_[i].number = static_cast<int32_t>(i);

    if (world_ && world_->editorFlag) updateAllAvailability();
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

void FloorSceneNode::releaseChunks() {
    if (device)
        for (FloorChunk& chunk : chunks_) device->release(chunk.vertexBuffer);
    freeVector(chunks_);
}

void FloorSceneNode::advanceClock(float dt) {
    clock_ += dt;
    lastStep_ = dt;
}

// ---- texture list and terrain table ----

int32_t FloorSceneNode::addTexture(const std::string& requested) {
    const std::string name = withoutLeadingBackslash(requested);
    for (size_t i = 0; i < textures_.size(); ++i)
        if (textures_[i].name == name) return static_cast<int32_t>(i);
    FloorTexture entry;
    entry.name = name;
    entry.set = InfoHandler::getTerrainSet(name);
    if (!entry.set) entry.set = InfoHandler::getTerrainSet(kDefaultTerrainSet);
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
    if (textures_.empty() && !cells_.empty()) addTexture(kFirstTexture);
}

int32_t FloorSceneNode::addTerrain(Terrain* terrain) {
    if (!terrain) return 0;
    for (size_t i = 0; i < terrainTable_.size(); ++i)
        if (terrainTable_[i].terrain == terrain) return static_cast<int32_t>(i);
    FloorTerrainEntry entry;
    entry.terrain = terrain;
    View* view = world_ && world_->view ? world_->view : theView;
    if (view) {
        entry.groundTexture = view->lookForTexture("graphics/terrain/" + withoutLeadingBackslash(terrain->name), false,
                                                   kFallbackTexture);
        if (entry.groundTexture) entry.groundTexture->getD3DTexture(true);
    }
    terrainTable_.push_back(entry);
    return static_cast<int32_t>(terrainTable_.size() - 1);
}

void FloorSceneNode::releaseTerrainTable() {
    for (FloorTerrainEntry& entry : terrainTable_)
        if (entry.groundTexture) entry.groundTexture->release();
    terrainTable_.clear();
}

// ---- walkability, physics edges and lighting (flat, walkable and unlit for now) ----

void FloorSceneNode::updateAllAvailability() {
    updateAvailability(0, getGridSize(), 0, getGridSize());
}

void FloorSceneNode::updateAvailability(int32_t rowStart, int32_t rowEnd, int32_t columnStart, int32_t columnEnd) {
    updateCellTerrains(rowStart, rowEnd, columnStart, columnEnd);
    const int32_t side = getGridSize();
    for (int32_t r = std::max(rowStart, 0); r <= std::min(rowEnd, side) - 2; ++r)
        for (int32_t c = std::max(columnStart, 0); c <= std::min(columnEnd, side) - 2; ++c)
            unavailableSquaresMap[size_t(r) * size_t(side) + size_t(c)] = 0;
}

void FloorSceneNode::updateCellTerrains(int32_t rowStart, int32_t rowEnd, int32_t columnStart, int32_t columnEnd) {
    const int32_t side = getGridSize();
    for (int32_t r = std::max(rowStart, 0); r <= std::min(rowEnd, side) - 2; ++r)
        for (int32_t c = std::max(columnStart, 0); c <= std::min(columnEnd, side) - 2; ++c)
            cells_[size_t(r) * size_t(side) + size_t(c)].terrain = 0;
}

void FloorSceneNode::createPhysicsGrid() {}

void FloorSceneNode::attachTerrainActor(Actor* actor) {
    (void)actor;
}

void FloorSceneNode::setUniformLighting(bool on) {
    lightingFlag_ = on;
}

void calculateLights(FloorSceneNode* floor, int32_t firstX, int32_t firstY, int32_t lastX, int32_t lastY) {
    (void)floor, (void)firstX, (void)firstY, (void)lastX, (void)lastY;
}

// ---- device resources ----

void FloorSceneNode::createWhiteTexture() {
    View* view = world_ && world_->view ? world_->view : theView;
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
    if (!deviceObjects_) return;
    deviceObjects_ = false;
    LayeringSceneNode::releaseDeviceObjects();
    if (device)
        for (FloorChunk& chunk : chunks_) device->release(chunk.vertexBuffer);
    for (FloorChunk& chunk : chunks_) chunk.built = false;
    releaseWhiteTexture();
    releaseStateBlocks();
}

void FloorSceneNode::restoreDeviceObjects() {
    if (deviceObjects_) return;
    deviceObjects_ = true;
    createWhiteTexture();
    LayeringSceneNode::restoreDeviceObjects();
}

void FloorSceneNode::highlightOn() {
    LayeringSceneNode::highlightOn();
}

void FloorSceneNode::highlightOff() {
    LayeringSceneNode::highlightOff();
}

// ---- queries ----

int32_t FloorSceneNode::cellIndex(float coordinate) const {
    int32_t index = clampToIntF(coordinate / kCellSize + static_cast<float>(halfSize_));
    if (index < 0) index = 0;
    if (index > getGridSize() - 2) index = getGridSize() - 2;
    return index;
}

float FloorSceneNode::getHeightAt(float x, float y) const {
    if (cells_.empty()) return 0.0f;
    const float limit = static_cast<float>(halfSize_) * kCellSize;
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
    auto h = [&](int32_t r, int32_t c) { return heights_[size_t(r) * size_t(side) + size_t(c)]; };
    return (h(ix, iy + 1) * fy + h(ix, iy) * (1.0f - fy)) * (1.0f - fx) +
           (h(ix + 1, iy + 1) * fy + h(ix + 1, iy) * (1.0f - fy)) * fx;
}

float FloorSceneNode::getHeightDifference(float x1, float y1, float x2, float y2) const {
    return getHeightAt(x1, y1) - getHeightAt(x2, y2);
}

void FloorSceneNode::getLitColourAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const {
    (void)x, (void)y;
    r = g = b = 255;
}

void FloorSceneNode::getLightSumAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const {
    (void)x, (void)y;
    r = g = b = 0;
}

float FloorSceneNode::getLightLevelAt(float x, float y) const {
    (void)x, (void)y;
    return 1.0f;
}

int32_t FloorSceneNode::isBlockedAt(float x, float y) const {
    if (cells_.empty()) return 0;
    const int32_t ix = cellIndex(x + kCellSize * 0.5f);
    const int32_t iy = cellIndex(y + kCellSize * 0.5f);
    return unavailableSquaresMap[size_t(ix) * size_t(getGridSize()) + size_t(iy)];
}

std::string FloorSceneNode::getWalkSound(float x, float y) const {
    if (cells_.empty()) return "walkdefault";
    const FloorCell& cell = cells_[size_t(cellIndex(x)) * size_t(getGridSize()) + size_t(cellIndex(y))];
    if (cell.terrain < terrainTable_.size()) {
        const Terrain* terrain = terrainTable_[cell.terrain].terrain;
        if (terrain && !terrain->footStepSound.empty()) return terrain->footStepSound;
    }
    return "walkdefault";
}

// ---- levels and water ----

uint8_t FloorSceneNode::heightToLevel(float height) {
    const float scaled = (height - static_cast<float>(kLowLimit)) * 255.0f / static_cast<float>(kHighLimit - kLowLimit);
    return static_cast<uint8_t>(clampToIntF(std::ceil(scaled)) & 0xFF);
}

float FloorSceneNode::levelToHeight(uint8_t level) {
    return static_cast<float>(static_cast<double>((kHighLimit - kLowLimit) * level) / 255.0 + kLowLimit);
}

uint8_t FloorSceneNode::getHeightLevel(int32_t vertex) const {
    return heightToLevel(heights_[size_t(vertex)]);
}

void FloorSceneNode::setWaterTexture(const std::string& path) {
    waterTexturePath_ = path;
    if (waterTexture_) waterTexture_->release();
    waterTexture_ = nullptr;
}

void FloorSceneNode::render(int32_t pass, bool parentIsLayering, bool sameTypeAsPrevious, int32_t timeMs) {
    (void)pass, (void)parentIsLayering, (void)sameTypeAsPrevious, (void)timeMs;
}
