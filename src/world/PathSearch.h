#pragma once
// One A* search over the path graph, made for one path request and stepped a few times a
// frame by the path finder.
//
// Every link is tested against the physics world when its node is expanded: a Box2D ray
// from node to node meets the fixtures the requester would collide with; a static body or
// one heavier than 10000 blocks the link, a lighter one makes it cost (1 + mass x 10)
// times its length. A link into a node already known at no more than n's cost plus the
// link's length could not improve it whatever the ray says, so it is not cast. The search keeps its own nodes in one pool of 1000 allocated with it;
// a search node refers to the graph node it stands for and reads its links only when it
// is expanded (a graph node freed or moved since has none). Nodes are found by their exact
// position through a small hash index, and a better path to an open node lowers its key
// in place. Among nodes of equal f the heap's order decides. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/PathFinder.h"

class World;

// A node of one search. Pool slots are left uninitialised until handed out (every field
// is set then), so making a search costs no pass over its pool.
struct SearchNode {
    SearchNode* parent;
    SearchNode* child; // set along the solution once found
    float g;           // cost from the start
    float h;           // straight distance to the goal
    float f;           // g + h
    PathNode* node;    // the graph node it stands for
    float x, y;        // that node's position when it was reached
    int32_t heapIndex; // place in the open heap; -1 when not open
    uint8_t closed;
};

class PathSearch {
public:
    enum State : int32_t { kSearching = 1, kFound = 2, kFailed = 3 };
    static constexpr int32_t kPoolSize = 1000;

    // Links are tested in the world's physics world (none: nothing blocks) against what a
    // fixture with `filter` collides with by Box2D's default rule.
    PathSearch(World* world, const CollisionFilter& filter);
    PathSearch(const PathSearch&) = delete;
    PathSearch& operator=(const PathSearch&) = delete;

    // Starts over from `start` toward `goal`'s position.
    void start(PathNode* startNode, PathNode* goalNode);
    // One A* step; answers the state (found and failed stay as they are).
    int32_t step();
    // Every node back to the pool; the open heap and the index emptied.
    void freeAllNodes();

    // Once found: the start of the solution (follow `child`) and its cost.
    const SearchNode* solutionStart() const { return state == kFound ? startNode_ : nullptr; }
    float solutionCost() const { return state == kFound && goalNode_ ? goalNode_->g : 0.0f; }

    int32_t state = kFailed;
    int32_t steps = 0;
    int32_t allocatedCount = 0;

    // The link from (x1, y1) to (x2, y2) for the requester: false when blocked, else the
    // extra cost factor (0 when nothing movable lies on it).
    static bool testLink(World* world, const CollisionFilter& filter, float x1, float y1, float x2, float y2,
                         float& extraCost);

private:
    void expand(SearchNode* n);
    // Handles the successor m of n reached at cost newG; `known` is the search's node at
    // m's position, if any.
    void addSuccessor(SearchNode* n, PathNode* m, SearchNode* known, float newG);
    // A pool node for the graph node, cleared, or null when the pool is spent.
    SearchNode* newNode(PathNode* graphNode);
    SearchNode* find(float x, float y) const;
    void insertIndex(SearchNode* node);
    void push(SearchNode* node);
    SearchNode* popMin();
    void siftUp(int32_t index);
    void siftDown(int32_t index);

    World* world_ = nullptr;
    CollisionFilter filter_;
    float goalX_ = 0.0f, goalY_ = 0.0f;
    SearchNode* startNode_ = nullptr;
    SearchNode* goalNode_ = nullptr; // the node found at the goal's position
    // One block allocated with the search: the node pool, the open heap and the index.
    struct OpenEntry {
        float f; // the node's f, kept beside it
        SearchNode* node;
    };
    std::unique_ptr<unsigned char[]> block_;
    SearchNode* pool_ = nullptr;
    OpenEntry* openList_ = nullptr; // a binary heap on f, smallest first
    int32_t openCount_ = 0;
    int16_t* index_ = nullptr; // open addressing on the position, -1 empty (set by start)
};
