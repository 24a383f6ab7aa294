#pragma once
// The world's spatial index of actors: a square grid of 2-unit cells over the map with six
// lists of actors per cell, one per layer (0 objects, 1 object shapes, 2 bots, 3 bot
// discs, 4 items, 5 terrain). Lists are linked through per-layer node pools by int32
// index, so filing and removing allocate nothing once the pools have grown. Main thread
// only.
#include <cstdint>
#include <functional>
#include <vector>

class Actor;

// One node of the grid that holds an actor: its cell and layer. Each actor keeps a list
// of them (Actor::gridCells) so it can be taken out again.
struct GridCellRef {
    int32_t cellX = 0;
    int32_t cellY = 0;
    int32_t layer = 0;
};

class ActorGridIterator;

class ActorGrid {
public:
    static constexpr int32_t kLayerCount = 6;
    // The layers by what they hold (lights are never filed).
    static constexpr int32_t kLayerObjects = 0;
    static constexpr int32_t kLayerObjectShapes = 1;
    static constexpr int32_t kLayerBots = 2;
    static constexpr int32_t kLayerBotDiscs = 3;
    static constexpr int32_t kLayerItems = 4;
    static constexpr int32_t kLayerTerrain = 5;
    static constexpr int32_t kInitialPoolCapacity = 2000;

    ActorGrid() = default; // empty: resize before use
    ~ActorGrid() = default;
    ActorGrid(const ActorGrid&) = delete;
    ActorGrid& operator=(const ActorGrid&) = delete;

    // Forgets every filing and builds an empty grid for a map of half-width `size`:
    // N = size / 2 + 5 cells from the centre to an edge, pools of 2000 nodes. Actors' own
    // gridCells lists are left as they are.
    void resize(int32_t size);
    // Takes the actor out of every cell it is in, then files it again by its type.
    void updateActor(Actor* actor);
    // Takes the actor out of every cell it is in and empties its gridCells.
    void removeActor(Actor* actor);
    // Starts a query of one layer over the cells of the rectangle and places the iterator
    // on the first actor (null when there is none).
    void query(ActorGridIterator& it, int32_t layer, float xMin, float yMin, float xMax, float yMax) const;
    // The same over one cell by its grid coordinates (none outside the grid); the wall
    // index reads its cells' objects and bots this way.
    void queryCell(ActorGridIterator& it, int32_t layer, int32_t cellX, int32_t cellY) const;

    // The cell of a coordinate, clamped into the grid.
    int32_t cellCoord(float v) const;
    int32_t getHalfCells() const { return halfCells; }
    int32_t getCellSize() const { return cellSize; }
    // Node pool figures of a layer, for tests and benchmarks.
    int32_t getPoolCapacity(int32_t layer) const { return pools[layer].capacity; }
    int32_t getPoolUsed(int32_t layer) const { return pools[layer].used; }
    int32_t getFreeNodeCount(int32_t layer) const { return static_cast<int32_t>(pools[layer].freeNodes.size()); }
    // The node index that holds the actor first in that cell and layer; 0 when none.
    int32_t findNode(const Actor* actor, int32_t layer, int32_t cellX, int32_t cellY) const;

    // Called with the actor at each removal when set (tests look at the actor then).
    std::function<void(const Actor*)> onRemove;

private:
    friend class ActorGridIterator;
    struct Node {
        Actor* actor = nullptr;
        int32_t next = 0; // 0: end of the list
    };
    struct Pool {
        std::vector<Node> nodes;
        int32_t capacity = 0;
        int32_t used = 0; // the highest index handed out; index 0 is never used
        std::vector<int32_t> freeNodes;
    };

    int32_t& head(int32_t cellX, int32_t cellY, int32_t layer) {
        return cells[(static_cast<size_t>(cellX) * (2 * halfCells) + cellY) * kLayerCount + layer];
    }
    int32_t headAt(int32_t cellX, int32_t cellY, int32_t layer) const {
        return cells[(static_cast<size_t>(cellX) * (2 * halfCells) + cellY) * kLayerCount + layer];
    }
    void addToCell(int32_t layer, Actor* actor, int32_t cellX, int32_t cellY);
    void addToCells(int32_t layer, Actor* actor, float x0, float y0, float x1, float y1);
    void unlink(Actor* actor);

    int32_t cellSize = 2;
    int32_t halfCells = 0;
    std::vector<int32_t> cells; // (2N)^2 cells x 6 list heads; cell (cx, cy) is cx * 2N + cy
    Pool pools[kLayerCount];
};

// One query's state: cell numbers only, valid while no actor of the layer is filed or
// removed. Loop: query, then while (it.actor) { use it.actor; it.next(); }.
class ActorGridIterator {
public:
    Actor* actor = nullptr; // the current actor; null when the rectangle is exhausted
    void next();

private:
    friend class ActorGrid;
    void settle(); // moves on from the current node index to the next actor
    const ActorGrid* grid = nullptr;
    int32_t layer = 0;
    int32_t firstX = 0, lastX = -1, firstY = 0, lastY = -1;
    int32_t cellX = 0, cellY = 0;
    int32_t node = 0;
};
