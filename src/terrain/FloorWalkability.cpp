// Which vertices of the floor can be walked on, which terrain each cell shows, and the
// physical border between the two kinds of ground.
//
// Walkability is a byte per vertex: deep water (height past 7.2, heights grow downwards)
// and cliffs (a step of more than 3.5 to a neighbour in the flat array) are blocked unless
// a visible bridge terrain actor near the vertex has the point inside its surface. A cell
// shows a terrain of its painted set chosen by its corner heights and its distance to open
// water. Once per map load the cells whose corners mix blocked and free vertices give
// short edges between the midpoints of their sides, cut so that the blocked diagonal stays
// connected; every edge is a wall of the world's segment index and a two-sided Box2D edge
// on the world's floor-edge body. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <box2d/box2d.h>

#include "actor/Actor.h"
#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "terrain/FloorSceneNode.h"
#include "terrain/ScenerySceneNode.h"
#include "world/ActorGrid.h"
#include "world/World.h"

namespace {

constexpr float kSlopeStep = 3.5f;
constexpr float kSeaMargin = 0.7f;
constexpr float kBridgeRadius = 20.0f;
constexpr int32_t kTerrainLayer = 5;
constexpr int32_t kSectionAddWaterLine = 312; // AddWaterLine

// The first terrain of a list, else the first of the ground list.
Terrain* firstOf(const std::vector<Terrain*>& list, const TerrainSet& set) {
    if (!list.empty() && list[0]) return list[0];
    return set.ground.empty() ? nullptr : set.ground[0];
}

// A visible, non-roof bridge terrain actor whose surface holds the point.
bool onBridge(World* world, float x, float y) {
    if (!world) return false;
    for (Actor* actor : world->getActorsInRadius(kTerrainLayer, x, y, kBridgeRadius, nullptr)) {
        if (!actor || actor->isHidden() || actor->isRoof() || !actor->isBridge()) continue;
        LayeringSceneNode* root = actor->getRootNode();
        if (!root) continue;
        for (LayeringSceneNode* child : root->getChildren()) {
            if (!child || child->getType() != SceneNodeScenery) continue;
            float height = 0.0f;
            if (static_cast<ScenerySceneNode*>(child)->getHeightAt(x, y, height)) return true;
        }
    }
    return false;
}

// The bridge terrain actors onBridge could find anywhere (visible, not roofs). Most maps
// have none or a few; a vertex beyond kBridgeRadius of all of them is on no bridge, which
// spares the grid query onBridge makes. Past kMaxBridgeCandidates the list is not kept and
// every vertex asks onBridge.
constexpr size_t kMaxBridgeCandidates = 64;

bool listBridgeCandidates(World* world, std::vector<const Actor*>& candidates) {
    candidates.clear();
    if (!world) return true;
    for (const Actor* actor : world->actors) {
        if (!actor || actor->isHidden() || actor->isRoof() || !actor->isBridge()) continue;
        if (candidates.size() == kMaxBridgeCandidates) return false;
        candidates.push_back(actor);
    }
    return true;
}

// Whether a candidate lies within kBridgeRadius of the point, measured as
// World::getActorsInRadius measures it.
bool nearBridgeCandidate(const World* world, const std::vector<const Actor*>& candidates, float x, float y) {
    if (candidates.empty()) return false;
    x = std::clamp(x, -world->getMapSize(), world->getMapSize());
    y = std::clamp(y, -world->getMapSize(), world->getMapSize());
    const float limit = kBridgeRadius * kBridgeRadius;
    for (const Actor* actor : candidates) {
        const float dx = actor->x - x, dy = actor->y - y;
        if (dx * dx + dy * dy <= limit) return true;
    }
    return false;
}

// Side midpoints of a cell in grid units from its lower corner: a, b, c, d.
constexpr float kSideOffsets[4][2] = {{0.5f, 0.0f}, {1.0f, 0.5f}, {0.5f, 1.0f}, {0.0f, 0.5f}};
enum Side { A = 0, B = 1, C = 2, D = 3 };

// The edges of a cell by its blocked corners: bit 0 (r, c), bit 1 (r + 1, c), bit 2
// (r, c + 1), bit 3 (r + 1, c + 1). Up to two edges of (from, to); -1 ends the list.
constexpr int8_t kCellEdges[16][4] = {
    {-1, -1, -1, -1}, // none
    {A, D, -1, -1},   // (r, c)
    {B, A, -1, -1},   // (r + 1, c)
    {B, D, -1, -1},   // (r, c), (r + 1, c)
    {D, C, -1, -1},   // (r, c + 1)
    {A, C, -1, -1},   // (r, c), (r, c + 1)
    {D, A, B, C},     // (r + 1, c), (r, c + 1): the two free corners cut off apart
    {B, C, -1, -1},   // all but (r + 1, c + 1)
    {C, B, -1, -1},   // (r + 1, c + 1)
    {A, B, C, D},     // (r, c), (r + 1, c + 1): likewise
    {C, A, -1, -1},   // (r + 1, c), (r + 1, c + 1)
    {C, D, -1, -1},   // all but (r, c + 1)
    {D, B, -1, -1},   // (r, c + 1), (r + 1, c + 1)
    {A, B, -1, -1},   // all but (r + 1, c)
    {D, A, -1, -1},   // all but (r, c)
    {-1, -1, -1, -1}, // all four
};

} // namespace

void FloorSceneNode::updateAllAvailability() {
    updateAvailability(0, getGridSize(), 0, getGridSize());
}

void FloorSceneNode::updateAvailability(int32_t rowStart, int32_t rowEnd, int32_t columnStart, int32_t columnEnd) {
    const int32_t side = getGridSize();
    if (cells_.empty()) return;
    const int32_t r1 = std::min(rowEnd, side) - 2, c1 = std::min(columnEnd, side) - 2;
    std::vector<const Actor*> bridges;
    const bool listed = listBridgeCandidates(world_, bridges);
    for (int32_t r = std::max(rowStart, 0); r <= r1; ++r)
        for (int32_t c = std::max(columnStart, 0); c <= c1; ++c) {
            const int32_t vertex = r * side + c;
            const float x = static_cast<float>(r - halfSize_) * kCellSize;
            const float y = static_cast<float>(c - halfSize_) * kCellSize;
            uint8_t blocked = 0;
            const bool mayBeOnBridge = !listed || nearBridgeCandidate(world_, bridges, x, y);
            if (!mayBeOnBridge || !onBridge(world_, x, y))
                blocked = (heights_[size_t(vertex)] > kDeepLevel || isVertexSteep(vertex)) ? 1 : 0;
            unavailableSquaresMap[size_t(vertex)] = blocked;
            cells_[size_t(vertex)].terrain = static_cast<uint16_t>(pickCellTerrain(cells_[size_t(vertex)].texture, r, c));
        }
}

void FloorSceneNode::updateCellTerrains(int32_t rowStart, int32_t rowEnd, int32_t columnStart, int32_t columnEnd) {
    const int32_t side = getGridSize();
    if (cells_.empty()) return;
    const int32_t r1 = std::min(rowEnd, side) - 2, c1 = std::min(columnEnd, side) - 2;
    for (int32_t r = std::max(rowStart, 0); r <= r1; ++r)
        for (int32_t c = std::max(columnStart, 0); c <= c1; ++c) {
            FloorCell& cell = cells_[size_t(r) * size_t(side) + size_t(c)];
            cell.terrain = static_cast<uint16_t>(pickCellTerrain(cell.texture, r, c));
        }
}

bool FloorSceneNode::isVertexSteep(int32_t e) const {
    const int32_t w = getGridSize();
    // The last row has no row after it: e + W = W * W already lies past the grid.
    if (e - w < 0 || e + w >= w * w) return false;
    const float h = heights_[size_t(e)];
    for (const int32_t n : {e - w, e + w, e - 1, e + 1})
        if (std::fabs(h - heights_[size_t(n)]) > kSlopeStep) return true;
    return false;
}

bool FloorSceneNode::isCellSlope(int32_t e) const {
    const int32_t w = getGridSize();
    if (e - w < 0 || e + 2 * w > w * w) return false;
    const float h = heights_[size_t(e)];
    return std::fabs(h - heights_[size_t(e + w)]) > kSlopeStep || std::fabs(h - heights_[size_t(e + 1)]) > kSlopeStep;
}

int32_t FloorSceneNode::pickCellTerrain(int32_t texture, int32_t r, int32_t c) {
    if (texture < 0 || size_t(texture) >= textures_.size()) return 0;
    const TerrainSet* set = textures_[size_t(texture)].set;
    if (!set) return 0;
    if (set->single) return addTerrain(set->ground.empty() ? nullptr : set->ground[0]);
    const int32_t w = getGridSize();
    r = std::clamp(r, 0, w - 2);
    c = std::clamp(c, 0, w - 2);
    auto h = [&](int32_t i, int32_t k) { return heights_[size_t(i) * size_t(w) + size_t(k)]; };
    const float corners[4] = {h(r, c), h(r, c + 1), h(r + 1, c), h(r + 1, c + 1)};
    auto allAbove = [&](float level) {
        return std::all_of(std::begin(corners), std::end(corners), [level](float v) { return v > level; });
    };
    Terrain* chosen = nullptr;
    if (isCellSlope(r * w + c)) {
        chosen = firstOf(set->slope, *set);
    } else if (allAbove(kSeaLevel + kSeaMargin)) {
        chosen = firstOf(set->sea, *set);
    } else if (allAbove(kDeepLevel)) {
        chosen = firstOf(set->coral, *set);
    } else {
        // Distance from the cell's square to the nearest vertex under water.
        int32_t distance = 100000;
        const int32_t i1 = std::min(w - 1, r + kBeachWindow), k1 = std::min(w - 1, c + kBeachWindow);
        for (int32_t i = std::max(0, r - kBeachWindow); i <= i1; ++i)
            for (int32_t k = std::max(0, c - kBeachWindow); k <= k1; ++k) {
                if (!(h(i, k) > kSeaLevel)) continue;
                int32_t d = std::abs(i - r) + std::abs(k - c);
                if (i > r) --d;
                if (k > c) --d;
                distance = std::min(distance, d);
            }
        if (distance < 2) chosen = firstOf(set->beach, *set);
        else if (distance <= 3) chosen = firstOf(set->upperbeach, *set);
        else chosen = firstOf(set->ground, *set);
    }
    return addTerrain(chosen);
}

void FloorSceneNode::createPhysicsGrid() {
    if (unavailableSquaresMap.empty()) {
        getGameLog().writeText("createPhysicsGrid: unavailableSquaresMap is empty\n");
        return;
    }
    const int32_t w = getGridSize();
    auto blocked = [&](int32_t r, int32_t c) { return unavailableSquaresMap[size_t(r) * size_t(w) + size_t(c)] != 0; };
    for (int32_t r = 0; r <= w - 2; ++r)
        for (int32_t c = 0; c <= w - 2; ++c) {
            const int pattern = (blocked(r, c) ? 1 : 0) | (blocked(r + 1, c) ? 2 : 0) | (blocked(r, c + 1) ? 4 : 0) |
                                (blocked(r + 1, c + 1) ? 8 : 0);
            const int8_t* edges = kCellEdges[pattern];
            for (int e = 0; e < 4 && edges[e] >= 0; e += 2) AddWaterLine(r, c, edges[e], edges[e + 1]);
        }
}

void FloorSceneNode::AddWaterLine(int32_t row, int32_t column, int32_t sideA, int32_t sideB) {
    ProfilerScope section(kSectionAddWaterLine);
    const float x1 = (static_cast<float>(row - halfSize_) + kSideOffsets[sideA][0]) * kCellSize;
    const float y1 = (static_cast<float>(column - halfSize_) + kSideOffsets[sideA][1]) * kCellSize;
    const float x2 = (static_cast<float>(row - halfSize_) + kSideOffsets[sideB][0]) * kCellSize;
    const float y2 = (static_cast<float>(column - halfSize_) + kSideOffsets[sideB][1]) * kCellSize;
    if (!world_) return;
    if (world_->freeLine) world_->freeLine->FreeLineAddLine(x1, y1, x2, y2, -1, 1, 0);
    if (!world_->floorEdgeBody) return;
    b2EdgeShape shape;
    shape.SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    b2FixtureDef definition;
    definition.shape = &shape;
    definition.friction = 0.3f;
    definition.restitution = 0.0f;
    definition.density = 0.0f;
    definition.isSensor = false;
    definition.filter.categoryBits = 0x0020;
    definition.filter.maskBits = 0xFFFF;
    definition.filter.groupIndex = 0;
    definition.userData.pointer = 0; // no actor
    world_->floorEdgeBody->CreateFixture(&definition);
}
