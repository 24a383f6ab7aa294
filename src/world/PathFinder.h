#pragma once
// The world's path graph and its queued A* requests.
//
// Bots find their way over path nodes the map's author places. Every pair of permanent
// nodes within 20 units that can be walked between in a straight line (floor sampled every
// unit, walls tested) is linked, and the connected parts of the graph are numbered (areas),
// so whether one point can reach another is a comparison of two numbers. Beside the
// permanent nodes there are 1000 temporary slots: the two ends of a path request or of a
// reachability test, and the editor's preview of a new node. Links are pointers into the
// two fixed arrays, which never move between rebuilds; whoever frees a node takes every
// link to it out of the graph, so no live node ever points at a free slot.
//
// Requests are queued and searched a few A* steps per frame (PathSearch.h); the world's
// actor pass calls pathfinder() once a frame. Main thread only, no locks.
#include <cstdint>
#include <memory>
#include <vector>

class b2Fixture;
class PathSearch;
class View;
class World;

// A point of a delivered path, and a node position handed to PathFinder::newPaths.
struct PathPoint {
    double x = 0.0;
    double y = 0.0;
};

// A node of the graph: permanent (the map's) or temporary.
struct PathNode {
    static constexpr uint16_t kFree = 0xFFFF; // areaId of a free slot
    static constexpr uint16_t kMaxLinks = 32;

    float x = 0.0f;
    float y = 0.0f;
    // 0: not numbered yet (a new node, or a temporary node linked to nothing); from 1 the
    // connected part of the graph as the last rebuild numbered it.
    uint16_t areaId = kFree;
    // The cost the last search gave the link into this node (PathSearch).
    float extraCost = 0.0f;
    uint16_t linkCount = 0;
    PathNode* links[kMaxLinks] = {};

    bool isFree() const { return areaId == kFree; }
    // Appends the link while there is room; a full node records nothing (so a link can be
    // one-way).
    void addLink(PathNode* other);
    // Takes every occurrence of `other` out of the link list, keeping the order.
    void removeLinksTo(const PathNode* other);
};

// A copy of a fixture's Box2D collision filter (Box2D's defaults when there is none).
struct CollisionFilter {
    uint16_t categoryBits = 0x0001;
    uint16_t maskBits = 0xFFFF;
    int16_t groupIndex = 0;
};

// A queued path request. The requester's path list identifies it for cancelling; its
// status word reads 1 while queued, 0 once a path is delivered, 2 when none was found.
struct PathRequest {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    int32_t* status = nullptr;
    std::vector<PathPoint>* path = nullptr;
    std::unique_ptr<PathSearch> search;
    PathNode* startNode = nullptr; // temporary
    PathNode* endNode = nullptr;   // temporary
};

class PathFinder {
public:
    static constexpr int32_t kTemporarySlots = 1000;
    static constexpr int32_t kSpareSlots = 2000;     // permanent slots beyond the rebuild's nodes
    static constexpr int32_t kStepsPerFrame = 7;
    static constexpr int32_t kCellSize = 20;
    static constexpr float kLinkRange = 20.0f;

    // An empty graph (no nodes, no cells); every temporary slot free.
    PathFinder(World* world, View* view);
    ~PathFinder();
    PathFinder(const PathFinder&) = delete;
    PathFinder& operator=(const PathFinder&) = delete;

    // The world's take-down: every queued request dropped without delivery, the graph and
    // the cells freed, every temporary slot free.
    void clear();

    // Rebuilds the graph from the first `count` positions: room for count + 2000 nodes,
    // every point added (points outside the map are dropped), then the areas numbered in
    // the order of their lowest slot. Queued requests are answered as failed first, since
    // their nodes go with the old graph.
    void newPaths(const std::vector<PathPoint>& points, int32_t count);
    // A permanent node in the first free slot (or the next unused one while fewer than
    // capacity - 1 are in use), linked to its neighbours and filed in its cell. A point
    // outside the map (or not finite) or no free slot adds nothing. Outside a rebuild the
    // node takes the area of the node it linked to last; the areas are not renumbered.
    void addNode(float x, float y);
    // Frees a permanent node: every link to it leaves the graph and its slot leaves its
    // cell. Its own link list stays as it was; `used` does not shrink.
    void removeNode(int32_t slot);
    // The first free temporary slot at (x, y), area 0, linked like a new permanent node;
    // null when every slot is taken or the point is not finite.
    PathNode* insertTemporaryNode(float x, float y);
    // Frees a temporary node and takes every link to it out of the graph.
    void removeTemporaryNode(PathNode* node);
    // Tries a link to every permanent node within 20 units in the 3 x 3 cells around the
    // node's cell (column by column, each cell's list in order).
    void linkNearbyNodes(PathNode* node);
    // Links a and b both ways (a takes b's area) unless the floor is blocked at a
    // whole-unit sample of the line or a wall crosses it; nodes closer than 0.1 are linked
    // without a test.
    void tryLink(PathNode& a, PathNode& b);
    // With debugDraw on: every link of the live nodes near the view's centre as a debug line.
    void drawDebug();

    // ---- requests ----
    // Empties `path`, sets *status to 1, and queues a search between the two points, or
    // answers at once with *status 2 and an empty path: ends in different areas, an end
    // with no link, or no temporary slot left. The search tests links against what the
    // requester's fixture (null: Box2D's default filter) would collide with.
    void requestPath(std::vector<PathPoint>* path, float x1, float y1, float x2, float y2, int32_t* status,
                     b2Fixture* requesterFixture);
    // Drops the first queued request for this path list; its status word is left alone.
    void cancelRequest(const std::vector<PathPoint>* path);
    // Whether the second point can be reached from the first: the same area, or, when
    // neither point links to the graph, a straight line free of walls. False when no
    // temporary slot is free or a point is not finite.
    bool isReachable(float x1, float y1, float x2, float y2);
    // The frame's work: up to 7 search steps of the oldest request, then its delivery when
    // the search ended. Answers the number of steps made.
    int32_t update();

    uint8_t debugDraw = 0;
    // Permanent nodes: `capacity` slots, of which the first `used` were handed out (free
    // ones among them have areaId kFree). Saved with the map.
    std::vector<PathNode> nodes;
    int32_t capacity = 0;
    int32_t used = 0;
    int32_t cellSize = kCellSize;
    int32_t halfCells = 0;
    // (2N)^2 lists of permanent slot numbers; cell (cx, cy) is element cx * 2N + cy.
    std::vector<std::vector<int32_t>> cells;
    std::vector<PathRequest> requests;
    std::vector<PathNode> temporaryNodes;

    World* getWorld() const { return world_; }

private:
    // The line crosses no wall of any kind (the one call into the wall index).
    bool isWallFree(float x1, float y1, float x2, float y2) const;
    // The cell column and row of a point; false when the point is far outside any grid.
    bool cellOf(float x, float y, int32_t& cx, int32_t& cy) const;
    // Takes every link to `node` out of the live nodes that can hold one.
    void unlinkFromGraph(PathNode* node);
    // Frees the request's temporary nodes and takes it off the queue.
    void dropRequest(size_t index);
    bool isTemporary(const PathNode* node) const;

    World* world_ = nullptr;
    View* view_ = nullptr;
    int32_t freeSlotCount_ = 0; // free slots below `used`
};

// The per-frame update of the current world's path finder (once a frame from the world's
// actor pass); answers the search steps made.
int32_t pathfinder();
