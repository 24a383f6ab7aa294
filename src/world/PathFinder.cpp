// The path graph (nodes, cells, links, areas, temporary nodes, debug drawing) and the
// request queue with its per-frame update and the reachability test.
#include "world/PathFinder.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/Profiler.h"
#include "graphics/View.h"
#include "world/DebugView.h"
#include "world/PathSearch.h"
#include "world/World.h"

namespace {

constexpr int32_t kSectionPathfinder = 84;         // pathfinder
constexpr int32_t kSectionPathfinderNewPaths = 85; // pathfinderNewPaths
// A squared link range of 400 means nodes up to 20 units apart are candidates for a link.
constexpr float kLinkRangeSquared = 400.0f;
constexpr float kUntestedLinkSquared = 0.01f;      // nodes closer than 0.1 link untested
constexpr uint32_t kDebugLinkColour = 0x80FF0000u;
constexpr uint16_t kLastAreaNumber = 0xFFFE;       // 0xFFFF marks a free slot
constexpr float kFarOutside = 1.0e6f;              // grid coordinates beyond any map

// With no fixture, the filter keeps CollisionFilter's defaults.
CollisionFilter filterOf(const b2Fixture* fixture) {
    CollisionFilter filter;
    if (fixture) {
        const b2Filter& data = fixture->GetFilterData();
        filter.categoryBits = data.categoryBits;
        filter.maskBits = data.maskBits;
        filter.groupIndex = data.groupIndex;
    }
    return filter;
}

} // namespace

// Links beyond kMaxLinks are dropped, so tryLink can leave a link that is recorded on one side
// only.
void PathNode::addLink(PathNode* other) {
    if (linkCount < kMaxLinks) links[linkCount++] = other;
}

// Compacts the list in place, keeping order, and nulls the freed tail.
void PathNode::removeLinksTo(const PathNode* other) {
    uint16_t kept = 0;
    for (uint16_t i = 0; i < linkCount; ++i)
        if (links[i] != other) links[kept++] = links[i];
    for (uint16_t i = kept; i < linkCount; ++i) links[i] = nullptr;
    linkCount = kept;
}

PathFinder::PathFinder(World* world, View* view)
    : temporaryNodes(size_t(kTemporarySlots)), world_(world), view_(view) {
    requests.reserve(30);
}

PathFinder::~PathFinder() {
    clear();
}

void PathFinder::clear() {
    // Destroying each request destroys its search before the nodes it walks go away.
    requests.clear(); // each search goes with its request
    nodes.clear();
    nodes.shrink_to_fit();
    cells.clear();
    cells.shrink_to_fit();
    capacity = 0;
    used = 0;
    freeSlotCount_ = 0;
    halfCells = 0;
    // Temporary nodes are reset without unlinking, since the nodes they could link to are already
    // gone.
    for (PathNode& node : temporaryNodes) node = PathNode{};
}

// With no world, every line counts as free.
bool PathFinder::isWallFree(float x1, float y1, float x2, float y2) const {
    // Walls of every kind, nothing ignored, no filters.
    return !world_ || world_->isLineFree(x1, y1, x2, y2, nullptr, true, false, nullptr, false, false);
}

bool PathFinder::cellOf(float x, float y, int32_t& cx, int32_t& cy) const {
    if (cells.empty()) return false;
    // The grid is shifted by halfCells so that world origin lands mid-grid. Truncation toward zero
    // puts any gx in (-1, 1) in column 0. Indices outside the grid are still returned, so callers
    // check them against the side.
    const float gx = x / static_cast<float>(cellSize) + static_cast<float>(halfCells);
    const float gy = y / static_cast<float>(cellSize) + static_cast<float>(halfCells);
    // Also rejects NaN, since the comparison is false for it.
    if (!(std::fabs(gx) < kFarOutside) || !(std::fabs(gy) < kFarOutside)) return false;
    cx = static_cast<int32_t>(gx);
    cy = static_cast<int32_t>(gy);
    return true;
}

bool PathFinder::isTemporary(const PathNode* node) const {
    return node >= temporaryNodes.data() && node < temporaryNodes.data() + temporaryNodes.size();
}

// ---- the graph ----

void PathFinder::newPaths(const std::vector<PathPoint>& points, int32_t count) {
    ProfilerScope section(kSectionPathfinderNewPaths);
    // The queued searches walk the old nodes: they end as not found before those go.
    while (!requests.empty()) {
        PathRequest& request = requests.front();
        request.path->clear();
        request.path->push_back(PathPoint{request.x1, request.y1});
        request.path->push_back(PathPoint{request.x2, request.y2});
        *request.status = 2;
        dropRequest(0);
    }
    for (PathNode& node : temporaryNodes)
        if (!node.isFree()) removeTemporaryNode(&node); // a preview left behind
    // Caps the count so that count + kSpareSlots still fits in int32_t.
    const int32_t pointCount = static_cast<int32_t>(std::min<size_t>(points.size(), size_t(INT32_MAX - kSpareSlots)));
    count = std::clamp(count, 0, pointCount);
    // The cell grid over the map.
    const float mapSize = world_ ? world_->mapSize : 0.0f;
    cellSize = kCellSize;
    // A map size of 100 gives 100 * 0.05 + 5 = 10, so the grid is 20 by 20 cells.
    halfCells = static_cast<int32_t>(mapSize * 0.05f + 5.0f);
    cells.assign(size_t(2 * halfCells) * size_t(2 * halfCells), {});
    // Room for the map's nodes and spare slots for the temporary ones.
    capacity = count + kSpareSlots;
    used = 0;
    freeSlotCount_ = 0;
    nodes.assign(size_t(capacity), PathNode{});
    // The map's nodes, each linked to its neighbours as it is added.
    for (int32_t i = 0; i < count; ++i)
        addNode(static_cast<float>(points[size_t(i)].x), static_cast<float>(points[size_t(i)].y));
    // Areas, breadth first from each node not yet numbered, in slot order.
    uint32_t area = 1;
    std::deque<PathNode*> queue;
    // Only slots below used are visited. Areas beyond 0xFFFE all share 0xFFFE, so distinct areas
    // may then compare equal.
    for (int32_t slot = 0; slot < used; ++slot) {
        PathNode& first = nodes[size_t(slot)];
        if (first.areaId != 0) continue;
        const uint16_t number = static_cast<uint16_t>(std::min<uint32_t>(area, kLastAreaNumber));
        first.areaId = number;
        queue.push_back(&first);
        while (!queue.empty()) {
            PathNode* node = queue.front();
            queue.pop_front();
            for (uint16_t i = 0; i < node->linkCount; ++i) {
                PathNode* linked = node->links[i];
                if (linked->areaId != 0) continue;
                linked->areaId = number;
                queue.push_back(linked);
            }
        }
        ++area;
    }
}

void PathFinder::addNode(float x, float y) {
    const float mapSize = world_ ? world_->mapSize : 0.0f;
    // A non-finite point, a point outside ±mapSize, or one outside the grid is dropped without a
    // slot.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (x < -mapSize || x > mapSize || y < -mapSize || y > mapSize) return;
    int32_t cx = 0, cy = 0;
    if (!cellOf(x, y, cx, cy)) return;
    int32_t slot = -1;
    if (freeSlotCount_ > 0) {
        // A freed slot is reused before a new one is taken; the search runs only while
        // freeSlotCount_ says one exists.
        for (int32_t i = 0; i < used; ++i)
            if (nodes[size_t(i)].isFree()) {
                slot = i;
                --freeSlotCount_;
                break;
            }
    }
    if (slot < 0) {
        // Stops at capacity - 1, so the last slot is never filled.
        if (used >= capacity - 1) return;
        slot = used++;
    }
    PathNode& node = nodes[size_t(slot)];
    node = PathNode{};
    node.x = x;
    node.y = y;
    // A fresh node has area 0 until tryLink copies a neighbour's area; during newPaths every node
    // stays 0 until the breadth-first numbering.
    node.areaId = 0;
    // Linking happens before the node enters its cell, so it never finds itself.
    linkNearbyNodes(&node);
    const int32_t side = 2 * halfCells;
    if (cx >= 0 && cy >= 0 && cx < side && cy < side) cells[size_t(cx) * size_t(side) + size_t(cy)].push_back(slot);
}

void PathFinder::unlinkFromGraph(PathNode* node) {
    // Whoever links to the node lies within link range, so in the cells around it, or is
    // a temporary node it links to itself (a request's two ends).
    for (uint16_t i = 0; i < node->linkCount; ++i) node->links[i]->removeLinksTo(node);
    int32_t cx = 0, cy = 0;
    if (cellOf(node->x, node->y, cx, cy)) {
        const int32_t side = 2 * halfCells;
        for (int32_t column = cx - 1; column <= cx + 1; ++column)
            for (int32_t row = cy - 1; row <= cy + 1; ++row) {
                if (column < 0 || row < 0 || column >= side || row >= side) continue;
                for (int32_t slot : cells[size_t(column) * size_t(side) + size_t(row)])
                    nodes[size_t(slot)].removeLinksTo(node);
            }
    }
    // Temporary nodes that linked to a permanent node; a node that is full recorded no
    // link back, so its own list does not name them all.
    if (!isTemporary(node))
        for (PathNode& temporary : temporaryNodes)
            if (!temporary.isFree()) temporary.removeLinksTo(node);
}

// A freed slot keeps its index below used; addNode reuses it later.
void PathFinder::removeNode(int32_t slot) {
    if (slot < 0 || slot >= used) return;
    PathNode& node = nodes[size_t(slot)];
    if (node.isFree()) return;
    unlinkFromGraph(&node);
    node.areaId = PathNode::kFree;
    ++freeSlotCount_;
    int32_t cx = 0, cy = 0;
    if (!cellOf(node.x, node.y, cx, cy)) return;
    const int32_t side = 2 * halfCells;
    if (cx < 0 || cy < 0 || cx >= side || cy >= side) return;
    std::vector<int32_t>& cell = cells[size_t(cx) * size_t(side) + size_t(cy)];
    const auto at = std::find(cell.begin(), cell.end(), slot);
    if (at != cell.end()) cell.erase(at);
}

// Takes the first free temporary slot, or returns null when all are in use.
PathNode* PathFinder::insertTemporaryNode(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return nullptr;
    for (PathNode& node : temporaryNodes) {
        if (!node.isFree()) continue;
        node = PathNode{};
        node.x = x;
        node.y = y;
        node.areaId = 0;
        // Temporary nodes are linked to nearby permanent nodes but never entered in a cell, so
        // later nodes cannot find them through the grid.
        linkNearbyNodes(&node);
        return &node;
    }
    return nullptr;
}

void PathFinder::removeTemporaryNode(PathNode* node) {
    if (!node || !isTemporary(node) || node->isFree()) return;
    unlinkFromGraph(node);
    node->areaId = PathNode::kFree;
    node->linkCount = 0;
}

void PathFinder::linkNearbyNodes(PathNode* node) {
    int32_t cx = 0, cy = 0;
    if (!cellOf(node->x, node->y, cx, cy)) return;
    const int32_t side = 2 * halfCells;
    for (int32_t column = cx - 1; column <= cx + 1; ++column)
        for (int32_t row = cy - 1; row <= cy + 1; ++row) {
            if (column < 0 || row < 0 || column >= side || row >= side) continue;
            for (int32_t slot : cells[size_t(column) * size_t(side) + size_t(row)]) {
                PathNode& other = nodes[size_t(slot)];
                const float dx = other.x - node->x;
                const float dy = other.y - node->y;
                if (dx * dx + dy * dy <= kLinkRangeSquared) tryLink(*node, other);
            }
        }
}

void PathFinder::tryLink(PathNode& a, PathNode& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float squared = dx * dx + dy * dy;
    // Pairs closer than 0.1 are linked untested. Otherwise the floor is sampled at every whole
    // unit along the line from t = 0, and then the walls are tested.
    if (squared > kUntestedLinkSquared) {
        const float length = std::sqrt(squared);
        const float ux = dx / length;
        const float uy = dy / length;
        if (world_)
            for (int32_t t = 0; static_cast<float>(t) <= length; ++t)
                if (world_->isFloorBlockedAt(a.x + ux * static_cast<float>(t), a.y + uy * static_cast<float>(t)))
                    return;
        if (!isWallFree(a.x, a.y, b.x, b.y)) return;
    }
    // a takes b's area, so a new node ends in the area of the last node it links to.
    a.areaId = b.areaId;
    a.addLink(&b);
    b.addLink(&a);
}

void PathFinder::drawDebug() {
    if (!debugDraw || !view_) return;
    const float x = view_->getCenterWorldX();
    const float y = view_->getCenterWorldY();
    // Free slots are skipped. Only nodes in a window from 15 below to 12 above the view centre on
    // each axis are drawn.
    for (int32_t slot = 0; slot < capacity; ++slot) {
        const PathNode& node = nodes[size_t(slot)];
        if (node.isFree()) continue;
        if (node.x < x - 15.0f || node.x > x + 12.0f || node.y < y - 15.0f || node.y > y + 12.0f) continue;
        for (uint16_t i = 0; i < node.linkCount; ++i)
            DebugView::addLine(vmath::Vector3{node.x, node.y, 0.0f},
                               vmath::Vector3{node.links[i]->x, node.links[i]->y, 0.0f}, kDebugLinkColour);
    }
}

// ---- requests ----

void PathFinder::requestPath(std::vector<PathPoint>* path, float x1, float y1, float x2, float y2, int32_t* status,
                             b2Fixture* requesterFixture) {
    if (!path || !status) return;
    // Searching, with an empty path.
    *status = 1;
    path->clear();
    // Temporary nodes at both ends (the end only when the start found a slot).
    PathNode* start = insertTemporaryNode(x1, y1);
    PathNode* end = start ? insertTemporaryNode(x2, y2) : nullptr;
    if (start && end) {
        // The two ends linked straight when nothing stands between them.
        tryLink(*start, *end);
        // Both ends linked into one area: the search starts and answers in a later update.
        if (start->areaId == end->areaId && start->linkCount > 0 && end->linkCount > 0) {
            PathRequest request;
            request.x1 = x1;
            request.y1 = y1;
            request.x2 = x2;
            request.y2 = y2;
            request.status = status;
            request.path = path;
            // The search gets the requester's collision filter, or the defaults when no fixture is
            // given.
            request.search = std::make_unique<PathSearch>(world_, filterOf(requesterFixture));
            request.search->start(start, end);
            request.startNode = start;
            request.endNode = end;
            requests.push_back(std::move(request));
            return;
        }
    }
    // No way to search for: the temporary nodes go back (also when no slot was left), and
    // the answer is "none".
    removeTemporaryNode(start);
    removeTemporaryNode(end);
    *status = 2;
}

void PathFinder::dropRequest(size_t index) {
    PathRequest& request = requests[index];
    // The search is destroyed before the temporary nodes it walks are freed.
    request.search.reset();
    removeTemporaryNode(request.startNode);
    removeTemporaryNode(request.endNode);
    requests.erase(requests.begin() + static_cast<std::ptrdiff_t>(index));
}

// Drops only the first request for the path, leaving the path and its status as they were.
void PathFinder::cancelRequest(const std::vector<PathPoint>* path) {
    for (size_t i = 0; i < requests.size(); ++i)
        if (requests[i].path == path) {
            dropRequest(i);
            return;
        }
}

bool PathFinder::isReachable(float x1, float y1, float x2, float y2) {
    PathNode* from = insertTemporaryNode(x1, y1);
    PathNode* to = from ? insertTemporaryNode(x2, y2) : nullptr;
    bool reachable = false;
    if (from && to) {
        // Two ends that joined no area are judged by a straight wall test; otherwise they need
        // equal areas. With no free temporary slots, the answer is false.
        if (from->areaId == 0 && to->areaId == 0)
            reachable = isWallFree(x1, y1, x2, y2);
        else
            reachable = from->areaId == to->areaId;
    }
    removeTemporaryNode(from);
    removeTemporaryNode(to);
    return reachable;
}

int32_t PathFinder::update() {
    // Only the front request advances, at most kStepsPerFrame steps per call; the return value is
    // the number of steps taken.
    if (requests.empty()) return 0;
    ProfilerScope section(kSectionPathfinder);
    PathRequest& request = requests.front();
    PathSearch& search = *request.search;
    int32_t state = search.state;
    int32_t steps = 0;
    while (steps < kStepsPerFrame) {
        state = search.step();
        ++steps;
        if (state != PathSearch::kSearching) break;
    }
    if (state == PathSearch::kSearching) return steps;
    std::vector<PathPoint>& path = *request.path;
    path.clear();
    if (state == PathSearch::kFound) {
        int32_t length = 0;
        // The solution is copied from solutionStart along each child, at most kPoolSize points,
        // and then the requested end point is appended.
        for (const SearchNode* node = search.solutionStart(); node && length < PathSearch::kPoolSize;
             node = node->child, ++length)
            path.push_back(PathPoint{node->x, node->y});
        *request.status = 0;
        path.push_back(PathPoint{request.x2, request.y2});
    } else {
        // A failed search answers with the straight two-point path and status 2.
        path.push_back(PathPoint{request.x1, request.y1});
        path.push_back(PathPoint{request.x2, request.y2});
        *request.status = 2;
    }
    dropRequest(0);
    return steps;
}

int32_t pathfinder() {
    // Returns 0 when no world is current.
    return currentWorld ? currentWorld->pathFinder.update() : 0;
}
