/*
 * Files actors into per-cell, per-layer singly linked lists and reads them back by rectangle or by
 * cell. updateActor unlinks an actor through the GridCellRef list it carries, then files it again
 * by its position and type, so the refs on the actor and the nodes in the pools stay paired;
 * removeActor does the same unlink without filing again. Nodes come from per-layer pools: freed
 * indices are reused before new ones, and index 0 marks the end of every list. Queries load an
 * ActorGridIterator with a clamped cell range that settle and next walk cell by cell. resize must
 * run first; until then updateActor only unlinks and every query comes back empty.
 */
#include "world/ActorGrid.h"

#include <algorithm>

#include "actor/Actor.h"
#include "engine/Profiler.h"

namespace {
// Profiler section ids.
constexpr int32_t kSectionUpdate1 = 119;         // ActorGridUpdate1
constexpr int32_t kSectionUpdate2 = 120;         // ActorGridUpdate2
constexpr int32_t kSectionEnsureArraySize = 133; // ensureArraySize
constexpr int32_t kSectionAddToGrid = 134;       // ActorGridaddActorToGrid
constexpr int32_t kSectionCover = 135;           // ActorGridUpdateCover
constexpr int32_t kSectionTypeNormal = 163;      // ActorGridaddActorTypeNormal
constexpr int32_t kSectionTypeBot = 164;         // ActorGridaddActorTypeBot
constexpr int32_t kSectionTypeItem = 165;        // ActorGridaddActorTypeItem
constexpr int32_t kSectionTypeTerrain = 225;     // ActorGridaddActorTypeTerrain

} // namespace

// Example: size 100 gives N = 55, a 110 x 110 grid and 72,600 list heads, all 0 (empty). Every
// pool starts over with no index used, so nodes filed before the call are dropped.
void ActorGrid::resize(int32_t size) {
    halfCells = size / 2 + 5;
    if (halfCells < 1) halfCells = 1;
    const size_t side = static_cast<size_t>(2 * halfCells);
    cells.assign(side * side * kLayerCount, 0);
    for (Pool& pool : pools) {
        pool.nodes.assign(kInitialPoolCapacity, Node{});
        pool.capacity = kInitialPoolCapacity;
        pool.used = 0;
        pool.freeNodes.clear();
    }
}

int32_t ActorGrid::cellCoord(float v) const {
    const float t = v / static_cast<float>(cellSize) + static_cast<float>(halfCells);
    const int32_t last = 2 * halfCells - 1;
    if (!(t >= 0.0f)) return 0; // below the grid (and NaN)
    if (t >= static_cast<float>(2 * halfCells)) return last;
    return std::min(static_cast<int32_t>(t), last);
}

// Only the layer and the presence of a grid are checked, so cellX and cellY must already lie in
// 0..2N-1. Returning 0 for none works because a pool never hands out index 0.
int32_t ActorGrid::findNode(const Actor* actor, int32_t layer, int32_t cellX, int32_t cellY) const {
    if (cells.empty() || layer < 0 || layer >= kLayerCount) return 0;
    const Pool& pool = pools[layer];
    for (int32_t index = headAt(cellX, cellY, layer); index != 0; index = pool.nodes[index].next)
        if (pool.nodes[index].actor == actor) return index;
    return 0;
}

// Needs a built grid and a layer in 0..5. The most recently freed index is reused first; otherwise
// used counts up from 1.
void ActorGrid::addToCell(int32_t layer, Actor* actor, int32_t cellX, int32_t cellY) {
    Pool& pool = pools[layer];
    int32_t index;
    if (!pool.freeNodes.empty()) {
        index = pool.freeNodes.back();
        pool.freeNodes.pop_back();
    } else {
        index = ++pool.used;
    }
    // Each call asks for at most one index past used, so one doubling always makes room. At
    // capacity 2000, index 2000 needs 2001 slots and the pool grows to 4000.
    if (index + 1 > pool.capacity) {
        ProfilerScope section(kSectionEnsureArraySize);
        pool.capacity *= 2;
        pool.nodes.resize(static_cast<size_t>(pool.capacity)); // keeps nodes 0..used-1
    }
    // next is reset because a recycled node still holds its old link.
    pool.nodes[index] = Node{actor, 0};
    // The node goes on at the tail, so a cell lists its actors in filing order.
    int32_t& first = head(cellX, cellY, layer);
    if (first == 0) {
        first = index;
    } else {
        int32_t last = first;
        while (pool.nodes[last].next != 0) last = pool.nodes[last].next;
        pool.nodes[last].next = index;
    }
    // unlink later finds this node through this ref. Filing the same actor twice in one cell gives
    // two nodes and two refs.
    actor->gridCells.push_back(GridCellRef{cellX, cellY, layer});
}

// Every cell from the clamped lower corner to the clamped upper corner, inclusive, gets one node.
// With N = 55, x0 = 7 and x1 = 13 give columns 58 to 61, and parts off the map land in border
// cells.
void ActorGrid::addToCells(int32_t layer, Actor* actor, float x0, float y0, float x1, float y1) {
    const int32_t firstX = cellCoord(x0), lastX = cellCoord(x1);
    const int32_t firstY = cellCoord(y0), lastY = cellCoord(y1);
    for (int32_t cx = firstX; cx <= lastX; ++cx)
        for (int32_t cy = firstY; cy <= lastY; ++cy) addToCell(layer, actor, cx, cy);
}

// Each ref frees only the first node in its cell that holds the actor, so one ref pairs with one
// node. Refs outside the current layer range or grid are skipped. After any resize every list is
// empty, so old refs find nothing.
void ActorGrid::unlink(Actor* actor) {
    if (!cells.empty()) {
        for (const GridCellRef& ref : actor->gridCells) {
            if (ref.layer < 0 || ref.layer >= kLayerCount) continue;
            const int32_t side = 2 * halfCells;
            if (ref.cellX < 0 || ref.cellX >= side || ref.cellY < 0 || ref.cellY >= side) continue;
            Pool& pool = pools[ref.layer];
            int32_t& first = head(ref.cellX, ref.cellY, ref.layer);
            int32_t previous = 0;
            for (int32_t index = first; index != 0; previous = index, index = pool.nodes[index].next) {
                if (pool.nodes[index].actor != actor) continue;
                pool.freeNodes.push_back(index);
                if (previous == 0)
                    first = pool.nodes[index].next;
                else
                    pool.nodes[previous].next = pool.nodes[index].next;
                // The freed node keeps its stale next, so the walk must stop here.
                break;
            }
        }
    }
    // This runs even without a grid, so the actor never keeps refs to nodes it no longer owns.
    actor->gridCells.clear();
}

void ActorGrid::removeActor(Actor* actor) {
    if (!actor) return;
    unlink(actor);
    // This runs after unlink, so the callback sees the actor with an empty gridCells.
    if (onRemove) onRemove(actor);
}

void ActorGrid::updateActor(Actor* actor) {
    if (!actor) return;
    {
        ProfilerScope section(kSectionUpdate1);
        unlink(actor);
    }
    if (cells.empty()) return;
    ProfilerScope section(kSectionUpdate2);
    const float x = actor->x;
    const float y = actor->y;
    // Each type goes to its own layer by the cell of its centre. Objects with a shape and bots are
    // also filed in every cell of a box around the centre, so a single actor can sit in many cells
    // of layers 1 and 3.
    switch (actor->type) {
    case ActorObject: {
        ProfilerScope typeSection(kSectionTypeNormal);
        addToCell(0, actor, cellCoord(x), cellCoord(y));
        if (actor->shapeKind == ShapeRayPhysics || actor->shapeKind == ShapeNone) break;
        float ex, ey;
        {
            ProfilerScope cover(kSectionCover);
            // Example: a 2 by 1 rectangle gets a half-extent of 2.88 on both axes. Other shapes
            // use width and height as the x and y half-extents.
            if (actor->shapeKind == ShapeRectangle) {
                ex = std::max(actor->shapeWidth, actor->shapeHeight) * 1.44f;
                ey = ex;
            } else {
                ex = actor->shapeWidth;
                ey = actor->shapeHeight;
            }
        }
        ProfilerScope toGrid(kSectionAddToGrid);
        addToCells(1, actor, x - ex, y - ey, x + ex, y + ey);
        break;
    }
    case ActorItem: {
        ProfilerScope typeSection(kSectionTypeItem);
        addToCell(4, actor, cellCoord(x), cellCoord(y));
        break;
    }
    case ActorTerrain: {
        ProfilerScope typeSection(kSectionTypeTerrain);
        addToCell(5, actor, cellCoord(x), cellCoord(y));
        break;
    }
    case ActorBot: {
        ProfilerScope typeSection(kSectionTypeBot);
        addToCell(2, actor, cellCoord(x), cellCoord(y));
        const float r = actor->shapeWidth;
        addToCells(3, actor, x - r, y - r, x + r, y + r);
        break;
    }
    default: // lights and unknown types are not filed
        break;
    }
}

// The corners are clamped like any coordinate, so a rectangle wholly off the map still reads the
// border cells. An actor filed in several of the covered cells is returned once per cell.
void ActorGrid::query(ActorGridIterator& it, int32_t layer, float xMin, float yMin, float xMax, float yMax) const {
    it = ActorGridIterator{};
    if (cells.empty() || layer < 0 || layer >= kLayerCount) return;
    it.grid = this;
    it.layer = layer;
    it.firstX = cellCoord(xMin);
    it.lastX = cellCoord(xMax);
    it.firstY = cellCoord(yMin);
    it.lastY = cellCoord(yMax);
    it.cellX = it.firstX;
    it.cellY = it.firstY;
    // Only an inverted rectangle stops here, and the iterator then keeps actor null.
    if (it.firstX > it.lastX || it.firstY > it.lastY) return;
    it.node = headAt(it.cellX, it.cellY, layer);
    it.settle();
}

void ActorGrid::queryCell(ActorGridIterator& it, int32_t layer, int32_t cellX, int32_t cellY) const {
    it = ActorGridIterator{};
    const int32_t side = 2 * halfCells;
    if (cells.empty() || layer < 0 || layer >= kLayerCount || cellX < 0 || cellY < 0 || cellX >= side ||
        cellY >= side)
        return;
    it.grid = this;
    it.layer = layer;
    it.firstX = it.lastX = it.cellX = cellX;
    it.firstY = it.lastY = it.cellY = cellY;
    it.node = headAt(cellX, cellY, layer);
    it.settle();
}

void ActorGridIterator::settle() {
    // Rows of y, then x; inside a cell the list from its head.
    while (node == 0) {
        if (++cellX > lastX) {
            cellX = firstX;
            if (++cellY > lastY) {
                actor = nullptr;
                return;
            }
        }
        node = grid->headAt(cellX, cellY, layer);
    }
    actor = grid->pools[layer].nodes[node].actor;
}

void ActorGridIterator::next() {
    // A call on an exhausted or never-started iterator just keeps actor null.
    if (!grid || !actor) {
        actor = nullptr;
        return;
    }
    node = grid->pools[layer].nodes[node].next;
    settle();
}
