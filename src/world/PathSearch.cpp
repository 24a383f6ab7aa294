/*
 * Runs one A* search over the path graph in fixed memory. The constructor allocates one block that
 * holds the node pool, the open heap and the position index. `start` seeds the search with the
 * start node, and each `step` pops the lowest-f node, stops when its position equals the goal's,
 * and otherwise expands it. Expansion casts a Box2D ray along each link with the requester's
 * filter. It first skips links that cannot improve a node already found through the index. Once
 * the goal is reached, one walk back along `parent` sets the `child` pointers so the solution
 * reads forward from the start.
 */
#include "world/PathSearch.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "world/World.h"

namespace {

// The pool holds at most 1000 nodes and each is indexed once, so the table stays under half full.
// The probes in find and insertIndex therefore always reach an empty slot, and the wrap is a mask.
constexpr int32_t kIndexSize = 2048; // a power of two, over twice the pool
constexpr float kHeavyMass = 10000.0f;
constexpr float kMassCostFactor = 10.0f;
// Compared per axis against dx*dx, so a link is treated as zero-length when both offsets are under
// 0.01; for example, dx 0.005 gives 0.000025.
constexpr float kSamePosition = 0.0001f; // squared difference per axis
constexpr int32_t kMaxSolutionLength = PathSearch::kPoolSize;

// Box2D's default contact filter on two filters.
bool shouldCollide(const CollisionFilter& a, const b2Filter& b) {
    // A shared nonzero group decides alone: positive always collides and negative never does,
    // whatever the bits.
    if (a.groupIndex == b.groupIndex && a.groupIndex != 0) return a.groupIndex > 0;
    return (a.maskBits & b.categoryBits) != 0 && (a.categoryBits & b.maskBits) != 0;
}

// Reports whether a body the requester collides with blocks the ray, and the highest cost
// of the movable ones it passes.
class PathFindRayCastCallBack : public b2RayCastCallback {
public:
    explicit PathFindRayCastCallBack(const CollisionFilter& filter) : filter_(filter) {}
    float ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float) override {
        // Returning 1 keeps the ray at full length, so every fixture along the link is reported,
        // not just the nearest.
        if (!shouldCollide(filter_, fixture->GetFilterData())) return 1.0f; // passed over
        const float mass = fixture->GetBody()->GetMass();
        // Mass 0 is what Box2D reports for static and kinematic bodies, so those block, as do very
        // heavy ones; returning 0 ends the cast.
        if (mass <= 0.0f || mass > kHeavyMass) {
            blocked = true;
            return 0.0f;
        }
        // Only the heaviest movable body counts. Mass 5 gives cost 50, so a link of length 4 costs
        // 4 * (1 + 50) = 204 in expand.
        cost = std::max(cost, mass * kMassCostFactor);
        return 1.0f; // go on without shortening the ray
    }
    bool blocked = false;
    float cost = 0.0f;

private:
    CollisionFilter filter_;
};

uint32_t bitsOf(float value) {
    // find compares positions with ==, under which -0 equals +0, so both must hash to the same
    // slot.
    value += 0.0f; // -0 and +0 are the same position
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint32_t slotOf(float x, float y) {
    // Mixes both coordinates' bit patterns, then folds high bits down, because the mask keeps only
    // the low 11 bits.
    uint32_t hash = bitsOf(x) * 0x9E3779B1u ^ bitsOf(y) * 0x85EBCA77u;
    hash ^= hash >> 15;
    return hash & (kIndexSize - 1);
}

float distance(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

namespace {
constexpr size_t kPoolBytes = sizeof(SearchNode) * PathSearch::kPoolSize;
} // namespace

PathSearch::PathSearch(World* world, const CollisionFilter& filter) : world_(world), filter_(filter) {
    static_assert(kPoolBytes % alignof(SearchNode*) == 0);
    const size_t openBytes = sizeof(OpenEntry) * kPoolSize;
    // The bytes start uninitialised: the index reads as garbage until freeAllNodes fills it, which
    // start does first.
    block_ = std::make_unique_for_overwrite<unsigned char[]>(kPoolBytes + openBytes + sizeof(int16_t) * kIndexSize);
    pool_ = reinterpret_cast<SearchNode*>(block_.get());
    openList_ = reinterpret_cast<OpenEntry*>(block_.get() + kPoolBytes);
    index_ = reinterpret_cast<int16_t*>(block_.get() + kPoolBytes + openBytes);
}

bool PathSearch::testLink(World* world, const CollisionFilter& filter, float x1, float y1, float x2, float y2,
                          float& extraCost) {
    extraCost = 0.0f;
    b2World* physics = world ? world->physicsWorld : nullptr;
    // With no physics world, every link is open at no extra cost.
    if (!physics) return true;
    PathFindRayCastCallBack callback(filter);
    physics->RayCast(&callback, b2Vec2(x1, y1), b2Vec2(x2, y2));
    extraCost = callback.cost;
    return !callback.blocked;
}

void PathSearch::start(PathNode* startNode, PathNode* goalNode) {
    freeAllNodes();
    steps = 0;
    goalNode_ = nullptr;
    startNode_ = nullptr;
    // A missing end fails at once; step then keeps answering kFailed.
    if (!startNode || !goalNode) {
        state = kFailed;
        return;
    }
    goalX_ = goalNode->x;
    goalY_ = goalNode->y;
    SearchNode* node = newNode(startNode);
    node->g = 0.0f;
    node->h = distance(node->x, node->y, goalX_, goalY_);
    node->f = node->g + node->h;
    startNode_ = node;
    insertIndex(node);
    push(node);
    state = kSearching;
}

void PathSearch::freeAllNodes() {
    allocatedCount = 0;
    openCount_ = 0;
    std::fill(index_, index_ + kIndexSize, int16_t(-1));
}

int32_t PathSearch::step() {
    if (state == kFound || state == kFailed) return state;
    // An empty heap means no remaining way to the goal among the nodes the pool could hold.
    if (openCount_ == 0) {
        freeAllNodes();
        startNode_ = nullptr;
        state = kFailed;
        return state;
    }
    ++steps;
    SearchNode* n = popMin();
    // The goal is recognised by exact position, not by graph node, so any search node at those
    // coordinates ends the search.
    if (n->x == goalX_ && n->y == goalY_) {
        goalNode_ = n;
        n->child = nullptr;
        int32_t walked = 0;
        // Bounds the walk at the pool size while linking each parent to its child from goal back
        // to start.
        for (SearchNode* node = n; node->parent && walked < kMaxSolutionLength; node = node->parent, ++walked)
            node->parent->child = node;
        state = kFound;
        return state;
    }
    expand(n);
    n->closed = 1;
    return state;
}

void PathSearch::expand(SearchNode* n) {
    const PathNode* graphNode = n->node;
    // A node freed or moved since it was reached has no links.
    if (!graphNode || graphNode->isFree() || graphNode->x != n->x || graphNode->y != n->y) return;
    for (uint16_t i = 0; i < graphNode->linkCount; ++i) {
        PathNode* m = graphNode->links[i];
        const float dx = m->x - n->x;
        const float dy = m->y - n->y;
        if (dx * dx < kSamePosition && dy * dy < kSamePosition) continue;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A link costs at least its length: when the node at its end is known at no more
        // than that, the link cannot matter and is not tested.
        SearchNode* known = find(m->x, m->y);
        if (known && known->g <= n->g + length) continue;
        float extraCost = 0.0f;
        if (!testLink(world_, filter_, n->x, n->y, m->x, m->y, extraCost)) continue;
        // Stored on the shared graph node, so the last search that tests a link into m overwrites
        // it.
        m->extraCost = extraCost;
        addSuccessor(n, m, known, n->g + length * (1.0f + extraCost));
    }
}

void PathSearch::addSuccessor(SearchNode* n, PathNode* m, SearchNode* known, float newG) {
    if (known) {
        if (known->g <= newG) return;
        known->parent = n;
        known->node = m;
        known->g = newG;
        known->f = newG + known->h;
        // The key only went down, so an open node sifts up in place.
        if (known->heapIndex >= 0) {
            siftUp(known->heapIndex);
        } else {
            known->closed = 0; // a better way into a closed node opens it again
            push(known);
        }
        return;
    }
    SearchNode* s = newNode(m);
    if (!s) return; // the pool is spent: the successor is dropped
    s->parent = n;
    s->g = newG;
    s->h = distance(s->x, s->y, goalX_, goalY_);
    s->f = s->g + s->h;
    insertIndex(s);
    push(s);
}

SearchNode* PathSearch::newNode(PathNode* graphNode) {
    // Nodes are handed out in order and only freeAllNodes returns them.
    if (allocatedCount >= kPoolSize) return nullptr;
    SearchNode* node = &pool_[allocatedCount++];
    node->parent = nullptr;
    node->child = nullptr;
    node->g = node->h = node->f = 0.0f;
    node->node = graphNode;
    node->x = graphNode->x;
    node->y = graphNode->y;
    node->heapIndex = -1;
    node->closed = 0;
    return node;
}

SearchNode* PathSearch::find(float x, float y) const {
    // Nothing is ever removed from the index, so a probe chain is never broken by a hole.
    for (uint32_t slot = slotOf(x, y);; slot = (slot + 1) & (kIndexSize - 1)) {
        const int16_t at = index_[slot];
        if (at < 0) return nullptr;
        SearchNode* node = &pool_[at];
        if (node->x == x && node->y == y) return node;
    }
}

void PathSearch::insertIndex(SearchNode* node) {
    uint32_t slot = slotOf(node->x, node->y);
    while (index_[slot] >= 0) slot = (slot + 1) & (kIndexSize - 1);
    index_[slot] = static_cast<int16_t>(node - pool_);
}

void PathSearch::push(SearchNode* node) {
    node->heapIndex = openCount_;
    openList_[openCount_++] = OpenEntry{node->f, node};
    siftUp(node->heapIndex);
}

// Requires a non-empty heap; step checks this before calling.
SearchNode* PathSearch::popMin() {
    SearchNode* top = openList_[0].node;
    // The last entry takes the root and sifts down, which keeps the heap complete.
    const OpenEntry last = openList_[--openCount_];
    top->heapIndex = -1;
    if (openCount_ > 0) {
        openList_[0] = last;
        last.node->heapIndex = 0;
        siftDown(0);
    }
    return top;
}

void PathSearch::siftUp(int32_t index) {
    OpenEntry entry = openList_[index];
    // addSuccessor changes node->f before calling, so the copy kept in the heap is refreshed here.
    entry.f = entry.node->f; // a lowered key
    while (index > 0) {
        const int32_t parent = (index - 1) / 2;
        const OpenEntry& above = openList_[parent];
        // On equal f the entry stops below its parent, so the earlier entry stays nearer the top.
        if (!(above.f > entry.f)) break;
        openList_[index] = above;
        above.node->heapIndex = index;
        index = parent;
    }
    openList_[index] = entry;
    entry.node->heapIndex = index;
}

void PathSearch::siftDown(int32_t index) {
    const int32_t count = openCount_;
    const OpenEntry entry = openList_[index];
    for (;;) {
        int32_t smallest = 2 * index + 1;
        if (smallest >= count) break;
        // On equal children the left one is taken.
        if (smallest + 1 < count && openList_[smallest].f > openList_[smallest + 1].f) ++smallest;
        const OpenEntry& below = openList_[smallest];
        if (!(entry.f > below.f)) break;
        openList_[index] = below;
        below.node->heapIndex = index;
        index = smallest;
    }
    openList_[index] = entry;
    entry.node->heapIndex = index;
}
