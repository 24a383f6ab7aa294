#pragma once
// The world's index of wall segments: every wall of a map (terrain outlines, the edges of
// blocked floor cells, the rings around the floor's blocking props) filed in a grid of
// 2-unit cells, so a line is tested only against the walls of the cells it crosses.
//
// Memory: fixed arrays inside the object (65000 segments, a free-index stack) and one
// cell block allocated by reset (160000 cell heads, 65000 list nodes of 16-bit segment
// index and 16-bit next node, the node count and a free-node stack). Adding, removing,
// testing and ray casting allocate nothing after reset. Node 0 is the end marker; 0xFFFF
// is "no index".
//
// Bounds: a segment that would pass 65000 segments or find no free list node is not
// stored (the nodes it took go back) and its add answers 0xFFFF, logged once per map; a
// map whose grid would need more than 160000 cells keeps no cells (every line is clear).
//
// One line walk (lineWalk) serves adding, removing, testing and rays: cells of a segment
// in single precision, toward growing x; cells outside the grid are skipped. Object and
// bot tests read the same cells of the world's ActorGrid (layers 1 and 3).
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

class Actor;
class World;

// One wall of the index.
struct WallSegment {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    int32_t ownerActor = -1; // -1: none (floor edges, prop rings, segments of removed actors)
    uint8_t floorEdge = 0;   // 1: an edge between blocked and free floor cells
    uint8_t tallWall = 0;    // the owner's tall flag when the segment was added
};

class FreeLine {
public:
    static constexpr int32_t kMaxSegments = 65000;
    static constexpr int32_t kMaxNodes = 65000; // node 0 is the end marker
    static constexpr int32_t kMaxCells = 160000;
    static constexpr uint16_t kNoIndex = 0xFFFF;

    // No cells yet: every line is clear and every ray hits nothing until reset.
    FreeLine();
    ~FreeLine();
    FreeLine(const FreeLine&) = delete;
    FreeLine& operator=(const FreeLine&) = delete;

    // Forgets every segment and makes an empty cell block for the world's map size
    // (N = trunc(size x 0.5 + 5), 2N x 2N cells of 2 units).
    void reset(World* world);
    // Adds the outline segments of every terrain actor (World::collectTerrainSegments).
    void newPaths();
    // Stores a segment and files it in every cell of its walk; its index, or 0xFFFF when
    // a bound is reached (nothing stored).
    uint16_t FreeLineAddLine(float x1, float y1, float x2, float y2, int32_t ownerActor, uint8_t floorEdge,
                             uint8_t tallWall);
    // Gives the index back and takes it out of its cells; the record keeps its values
    // until the index is reused. 0xFFFF and indexes never handed out do nothing.
    void removeLine(uint16_t index);
    // Every segment the actor owns loses its owner and is removed.
    void removeActorLines(int32_t actorId);

    // True when no tested wall or object crosses the segment. Walls: `tallOnly` keeps only
    // tall walls; hidden, physics-off and roof owners and `ignore` never block;
    // `sightFilter` lets floor edges and walls of owners that are not tall through.
    bool IsClearLine(float x1, float y1, float x2, float y2, const Actor* ignore, bool testWalls, bool testObjects,
                     const std::vector<int32_t>* excludedIds, bool sightFilter, bool tallOnly) const;
    // The actor hit first along the segment from (x1, y1), or null. With `hitPoint` and
    // `hitNormal` (two floats each; both or neither) the nearest hit over walls, bots and
    // objects with its point and unit normal; without them the first hit found.
    Actor* raycastTerrain(float x1, float y1, float x2, float y2, const std::vector<int32_t>* excludedIds,
                          const Actor* ignore, float* hitPoint, float* hitNormal, bool testWalls, bool testBots,
                          bool testObjects, bool sightFilter) const;

    // Calls visit(cx, cy) for every cell of the segment's walk inside the grid, in walk
    // order, until it answers true; true when it did.
    template <typename Visit>
    bool lineWalk(float x1, float y1, float x2, float y2, Visit&& visit) const;

    // Inspection (tests, benchmarks, the floor).
    bool hasCells() const { return arena_ != nullptr; }
    int32_t getHalfCells() const { return halfCells; }
    int32_t getCellSize() const { return cellSize; }
    uint16_t getSegmentCount() const { return segmentCount; }
    uint16_t getFreeSegmentCount() const { return freeSegmentCount; }
    const WallSegment& getSegment(uint16_t index) const { return segments[index]; }
    // The segment indexes listed in a cell, in list order (empty outside the grid).
    std::vector<uint16_t> cellSegments(int32_t cx, int32_t cy) const;
    // List nodes handed out and not given back.
    int32_t getUsedNodeCount() const;

private:
    struct ListNode {
        uint16_t segment;
        uint16_t next;
    };
    // Offsets (in 16-bit words) into the cell block.
    static constexpr size_t kHeadsOffset = 0;
    static constexpr size_t kNodesOffset = kHeadsOffset + kMaxCells;
    static constexpr size_t kNodeCountOffset = kNodesOffset + 2 * static_cast<size_t>(kMaxNodes);
    static constexpr size_t kFreeNodesOffset = kNodeCountOffset + 1;
    static constexpr size_t kFreeNodeCountOffset = kFreeNodesOffset + kMaxNodes;
    static constexpr size_t kArenaWords = kFreeNodeCountOffset + 1; // 710004 bytes

    uint16_t* heads() const { return arena_.get() + kHeadsOffset; }
    ListNode* nodes() const { return reinterpret_cast<ListNode*>(arena_.get() + kNodesOffset); }
    uint16_t& nodeCount() const { return arena_[kNodeCountOffset]; }
    uint16_t* freeNodes() const { return arena_.get() + kFreeNodesOffset; }
    uint16_t& freeNodeCount() const { return arena_[kFreeNodeCountOffset]; }
    bool inGrid(int32_t cx, int32_t cy) const {
        return cx >= 0 && cy >= 0 && cx < 2 * halfCells && cy < 2 * halfCells;
    }
    uint16_t& head(int32_t cx, int32_t cy) const { return heads()[cx * 2 * halfCells + cy]; }
    // Appends the segment to the cell's list; false when no node is left.
    bool addToCell(int32_t cx, int32_t cy, uint16_t index);
    // Unlinks the first node of the cell that holds the index (nothing when none does).
    void removeFromCell(int32_t cx, int32_t cy, uint16_t index);

    // Per-cell tests (FreeLine.cpp).
    struct Hit;
    bool wallSkipped(const WallSegment& wall, const Actor* ignore, bool sightFilter, bool tallOnly) const;
    bool objectSkipped(Actor* object, const Actor* ignore, const std::vector<int32_t>* excludedIds, bool sightFilter,
                       bool tallOnly) const;
    bool cellWallsCross(int32_t cx, int32_t cy, float x1, float y1, float x2, float y2, const Actor* ignore,
                        bool sightFilter, bool tallOnly, int32_t* owner) const;
    bool cellObjectsCross(int32_t cx, int32_t cy, float x1, float y1, float x2, float y2, const Actor* ignore,
                          const std::vector<int32_t>* excludedIds, bool sightFilter, bool tallOnly, bool nearest,
                          Hit* hit) const;
    bool cellBotsCross(int32_t cx, int32_t cy, float x1, float y1, float x2, float y2, const Actor* ignore,
                       const std::vector<int32_t>* excludedIds, bool nearest, Hit* hit) const;
    void cellNearestWall(int32_t cx, int32_t cy, float x1, float y1, float x2, float y2, bool sightFilter,
                         Hit& hit) const;

    World* world = nullptr;
    int32_t cellSize = 2;
    int32_t halfCells = 0;
    WallSegment segments[kMaxSegments];
    uint16_t segmentCount = 0;
    uint16_t freeSegments[kMaxSegments];
    uint16_t freeSegmentCount = 0;
    std::unique_ptr<uint16_t[]> arena_; // the cell block; null: no cells
    bool boundLogged_ = false;          // the bound's log line, once per map
};

// ---- the line walk ----

namespace freeline_detail {
// Truncation toward zero, saturated far outside any grid (and NaN below it).
inline int32_t truncCell(float v) {
    if (!(v >= -1.0e8f)) return -100000000;
    if (v > 1.0e8f) return 100000000;
    return static_cast<int32_t>(v);
}
} // namespace freeline_detail

template <typename Visit>
bool FreeLine::lineWalk(float x1, float y1, float x2, float y2, Visit&& visit) const {
    using freeline_detail::truncCell;
    const float cell = static_cast<float>(cellSize);
    const float n = static_cast<float>(halfCells);
    const int32_t last = 2 * halfCells - 1;
    float gx1 = x1 / cell + n, gy1 = y1 / cell + n;
    float gx2 = x2 / cell + n, gy2 = y2 / cell + n;
    // Visits rows from..to of column c inside the grid (rows outside are skipped anyway).
    const auto rows = [&](int32_t c, int32_t from, int32_t to) {
        if (c < 0 || c > last) return false;
        for (int32_t r = from < 0 ? 0 : from; r <= to && r <= last; ++r)
            if (visit(c, r)) return true;
        return false;
    };
    if (gx2 - gx1 < 0.00001f && gx1 - gx2 < 0.00001f) {
        const int32_t c = truncCell(gx1);
        const float low = gy1 < gy2 ? gy1 : gy2;
        const float high = gy1 < gy2 ? gy2 : gy1;
        const int32_t r = truncCell(low);
        // Rows r, r + 1, ... while r <= high.
        int32_t to = truncCell(high);
        if (static_cast<float>(to) > high) --to;
        return rows(c, r, to);
    }
    if (gx1 > gx2) {
        float t = gx1;
        gx1 = gx2, gx2 = t;
        t = gy1;
        gy1 = gy2, gy2 = t;
    }
    const float k = (gy2 - gy1) / (gx2 - gx1);
    int32_t c = truncCell(gx1);
    float y = gy1 - (gx1 - static_cast<float>(c)) * k;
    // A start far left of the grid jumps to just before it (the columns between hold no cell).
    if (c < -4 * halfCells - 4) {
        const int32_t skip = -2 - c;
        y += static_cast<float>(skip) * k;
        c += skip;
    }
    int32_t rowFrom = truncCell(y);
    while (static_cast<float>(c) <= gx2 && c <= last) {
        y = y + k;
        int32_t rowTo = truncCell(y);
        const int32_t next = rowTo;
        if (k > 0.0f) {
            if (gy1 > static_cast<float>(rowFrom)) rowFrom = truncCell(gy1);
            if (static_cast<float>(rowTo) > gy2) rowTo = truncCell(gy2);
            if (rows(c, rowFrom, rowTo)) return true;
        } else {
            if (static_cast<float>(rowFrom) > gy1) rowFrom = truncCell(gy1);
            if (gy2 > static_cast<float>(rowTo)) rowTo = truncCell(gy2);
            if (rows(c, rowTo, rowFrom)) return true;
        }
        ++c;
        rowFrom = next;
    }
    return false;
}
