// The wall-segment index: adding and removing segments, line tests and rays over the
// cells of a segment, and the world's line-of-sight forward.
#include "world/FreeLine.h"

#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/Profiler.h"
#include "world/World.h"

namespace {

constexpr int32_t kSectionRaycastTerrain = 115;
constexpr int32_t kSectionAddLine = 311;
constexpr int32_t kSectionIsClearLine = 316;
// The tolerance passed to every segment intersection test here.
constexpr float kTolerance = 0.000001f;

// A null list holds nothing, so callers may pass null for "exclude none".
bool contains(const std::vector<int32_t>* ids, int32_t id) {
    return ids && std::find(ids->begin(), ids->end(), id) != ids->end();
}

} // namespace

// The best hit of a cell or of the whole ray: the actor, its squared distance from the
// start, the point and the normal.
struct FreeLine::Hit {
    // When the hit is a wall, actor stays null if its owner is not found, and cellNearestWall then
    // clears found.
    Actor* actor = nullptr;
    bool found = false;
    float distanceSquared = 0.0f;
    float x = 0.0f, y = 0.0f;
    float normalX = 0.0f, normalY = 0.0f;

    // Takes the point when it is nearer than the one held (the held one wins ties).
    bool offer(float x1, float y1, float px, float py) {
        const float dx = px - x1, dy = py - y1;
        const float d = dx * dx + dy * dy;
        // The comparison is written as !(d < held), so a NaN distance is also refused once a point
        // is held.
        if (found && !(d < distanceSquared)) return false;
        found = true;
        distanceSquared = d;
        x = px, y = py;
        return true;
    }
};

FreeLine::FreeLine() = default;
FreeLine::~FreeLine() = default;

void FreeLine::reset(World* w) {
    world = w;
    cellSize = 2;
    const float size = w ? w->getMapSize() : 0.0f;
    // Example: a map size of 100 gives trunc(50 + 5) = 55, so the grid is 110 × 110 = 12100 cells
    // of 2 units.
    halfCells = freeline_detail::truncCell(size * 0.5f + 5.0f);
    segmentCount = 0;
    freeSegmentCount = 0;
    boundLogged_ = false;
    // The old block is dropped before the bound check, so a map that fails the bound is left with
    // no cells at all.
    arena_.reset();
    // The side is computed in 64 bits so that its square cannot overflow. For example, size 790
    // gives 400 half cells, 800 × 800 = 640000 cells, over the bound.
    const int64_t side = 2 * static_cast<int64_t>(halfCells);
    if (halfCells < 1 || side * side > kMaxCells) {
        getGameLog()
            .writeText("FreeLine: a map of size ")
            .writeDouble(size)
            .writeText(" needs more than 160000 cells; walls are not indexed.\n");
        // With halfCells 0, inGrid refuses every cell and lineWalk's last column is -1.
        halfCells = 0;
        return;
    }
    // The block is made for the largest grid; only this map's cell heads start empty. A
    // node is written when it is handed out and a free node when it is given back, so
    // the rest is never read before it is written (zeroing all of it cost every load
    // 700 KB of fresh pages).
    arena_.reset(new uint16_t[kArenaWords]);
    // Only the heads of this map's 2N × 2N cells are cleared, because head() indexes cx × 2N + cy,
    // which stays below that count.
    std::fill_n(heads(), static_cast<size_t>(side * side), uint16_t{0});
    ListNode& end = nodes()[0];
    end.segment = kNoIndex;
    end.next = 0;
    // Counting starts at 1, so handed-out nodes start at 1 and a next or head of 0 always means
    // the end of a list.
    nodeCount() = 1;
    freeNodeCount() = 0;
}

// Without a world nothing is added. The index that each add returns is dropped, so a refused
// segment goes only to the log.
void FreeLine::newPaths() {
    if (!world) return;
    for (const World::TerrainSegment& s : world->collectTerrainSegments())
        FreeLineAddLine(s.x1, s.y1, s.x2, s.y2, s.ownerActor, s.floorEdge, s.tallWall);
}

bool FreeLine::addToCell(int32_t cx, int32_t cy, uint16_t index) {
    uint16_t node;
    // Freed nodes are reused, last freed first, before any fresh node is taken.
    if (freeNodeCount() > 0) {
        node = freeNodes()[--freeNodeCount()];
    } else if (nodeCount() < kMaxNodes) {
        node = nodeCount()++;
    } else {
        return false;
    }
    ListNode* list = nodes();
    list[node].segment = index;
    list[node].next = 0;
    // The node goes at the tail, so a cell lists its segments in the order they were added; the
    // walk costs the length of the list.
    uint16_t& first = head(cx, cy);
    if (first == 0) {
        first = node;
    } else {
        uint16_t at = first;
        while (list[at].next != 0) at = list[at].next;
        list[at].next = node;
    }
    return true;
}

// Only the first node holding the index is unlinked, and it goes on the free stack that addToCell
// takes from first.
void FreeLine::removeFromCell(int32_t cx, int32_t cy, uint16_t index) {
    ListNode* list = nodes();
    uint16_t& first = head(cx, cy);
    uint16_t previous = 0;
    for (uint16_t at = first; at != 0; previous = at, at = list[at].next) {
        if (list[at].segment != index) continue;
        if (previous == 0)
            first = list[at].next;
        else
            list[previous].next = list[at].next;
        if (freeNodeCount() < kMaxNodes) freeNodes()[freeNodeCount()++] = at;
        return;
    }
}

uint16_t FreeLine::FreeLineAddLine(float x1, float y1, float x2, float y2, int32_t ownerActor, uint8_t floorEdge,
                                   uint8_t tallWall) {
    ProfilerScope section(kSectionAddLine);
    uint16_t index;
    // A freed index is reused before a fresh one is taken; the rollback below puts the index back
    // where it came from.
    const bool reused = freeSegmentCount > 0;
    if (reused) {
        index = freeSegments[--freeSegmentCount];
    } else if (segmentCount < kMaxSegments) {
        index = segmentCount++;
    } else {
        if (!boundLogged_) getGameLog().writeText("FreeLine: more than 65000 wall segments; the rest are not kept.\n");
        boundLogged_ = true;
        return kNoIndex;
    }
    // The record is written even without cells, so getSegment still reads it, but no line test
    // ever finds it.
    segments[index] = WallSegment{x1, y1, x2, y2, ownerActor, floorEdge, tallWall};
    if (!arena_) return index;
    int32_t failedX = -1, failedY = -1;
    // lineWalk stops at the first cell that returns true, so failedX and failedY mark the one cell
    // that got no node.
    const bool full = lineWalk(x1, y1, x2, y2, [&](int32_t cx, int32_t cy) {
        if (addToCell(cx, cy, index)) return false;
        failedX = cx, failedY = cy;
        return true;
    });
    if (!full) return index;
    // Out of list nodes: the cells filed so far give theirs back and the index goes back.
    lineWalk(x1, y1, x2, y2, [&](int32_t cx, int32_t cy) {
        if (cx == failedX && cy == failedY) return true;
        removeFromCell(cx, cy, index);
        return false;
    });
    if (reused)
        freeSegments[freeSegmentCount++] = index;
    else
        --segmentCount;
    if (!boundLogged_)
        getGameLog().writeText("FreeLine: the wall index ran out of cell entries; a segment is not kept.\n");
    boundLogged_ = true;
    return kNoIndex;
}

void FreeLine::removeLine(uint16_t index) {
    // Indexes at or above segmentCount were never handed out and are ignored.
    if (index == kNoIndex || index >= segmentCount) return;
    if (freeSegmentCount < kMaxSegments) freeSegments[freeSegmentCount++] = index;
    if (!arena_) return;
    // The record keeps its coordinates until the index is reused, so this walk covers the same
    // cells the add filed.
    const WallSegment& s = segments[index];
    lineWalk(s.x1, s.y1, s.x2, s.y2, [&](int32_t cx, int32_t cy) {
        removeFromCell(cx, cy, index);
        return false;
    });
}

void FreeLine::removeActorLines(int32_t actorId) {
    // The loop covers every index handed out, freed ones included. Setting the owner to -1 before
    // the removal leaves a reused-looking record that no longer matches the actor.
    for (uint16_t i = 0; i < segmentCount; ++i) {
        if (segments[i].ownerActor != actorId) continue;
        segments[i].ownerActor = -1;
        removeLine(i);
    }
}

std::vector<uint16_t> FreeLine::cellSegments(int32_t cx, int32_t cy) const {
    std::vector<uint16_t> out;
    if (!arena_ || !inGrid(cx, cy)) return out;
    for (uint16_t at = head(cx, cy); at != 0; at = nodes()[at].next) out.push_back(nodes()[at].segment);
    return out;
}

int32_t FreeLine::getUsedNodeCount() const {
    // The end marker and the freed nodes are not counted: 11 nodes counted with 3 freed gives 11 -
    // 1 - 3 = 7.
    return arena_ ? nodeCount() - 1 - freeNodeCount() : 0;
}

// ---- the tests of one cell ----

bool FreeLine::wallSkipped(const WallSegment& wall, const Actor* ignore, bool sightFilter, bool tallOnly) const {
    // The tall filter applies to every wall. The owner checks apply only when an owner actor is
    // found; a wall with none skips them.
    if (tallOnly && wall.tallWall == 0) return true;
    const Actor* owner = world ? world->getActor(wall.ownerActor) : nullptr;
    if (owner && (owner->isHidden() || owner->terrainPhysics == 0 || owner == ignore || owner->isRoof())) return true;
    // The sight filter passes floor edges and the walls of owners that are not tall. An ownerless
    // wall that is not a floor edge still blocks.
    if (sightFilter && (wall.floorEdge || (owner && owner->tallObject == 0))) return true;
    return false;
}

bool FreeLine::cellWallsCross(int32_t cx, int32_t cy, float x1, float y1, float x2, float y2, const Actor* ignore,
                              bool sightFilter, bool tallOnly, int32_t* owner) const {
    // The first crossing in list order answers, and its owner id is reported even when no actor
    // has that id.
    const ListNode* list = nodes();
    const vmath::Vector2 a{x1, y1}, b{x2, y2};
    for (uint16_t at = head(cx, cy); at != 0; at = list[at].next) {
        const WallSegment& wall = segments[list[at].segment];
        if (wallSkipped(wall, ignore, sightFilter, tallOnly)) continue;
        if (segmentsIntersect(a, b, {wall.x1, wall.y1}, {wall.x2, wall.y2}, kTolerance)) {
            if (owner) *owner = wall.ownerActor;
            return true;
        }
    }
    return false;
}

void FreeLine::cellNearestWall(int32_t cx, int32_t cy, float x1, float y1, float x2, float y2, bool sightFilter,
                               Hit& hit) const {
    const ListNode* list = nodes();
    const vmath::Vector2 a{x1, y1}, b{x2, y2};
    // This tracks the wall whose crossing point was taken last. Hit may already hold a nearer
    // point from earlier in the same cell, in which case nearest stays null.
    const WallSegment* nearest = nullptr;
    for (uint16_t at = head(cx, cy); at != 0; at = list[at].next) {
        const WallSegment& wall = segments[list[at].segment];
        if (wallSkipped(wall, nullptr, sightFilter, false)) continue;
        vmath::Vector2 point;
        if (!getSegmentIntersection(a, b, {wall.x1, wall.y1}, {wall.x2, wall.y2}, kTolerance, &point)) continue;
        if (hit.offer(x1, y1, point.x, point.y)) nearest = &wall;
    }
    if (!nearest) return;
    hit.actor = world ? world->getActor(nearest->ownerActor) : nullptr;
    if (!hit.actor) {
        hit.found = false; // an ownerless wall hides what lies behind it in this cell
        return;
    }
    // The normal is the wall's direction turned a quarter, (dy, -dx), so its side depends on how
    // the wall was stored. For a wall from (0, 0) to (2, 0) it is (0, -2), normalised to (0, -1).
    float nx = nearest->y2 - nearest->y1, ny = nearest->x1 - nearest->x2;
    setVectorLength(nx, ny, 1.0f);
    hit.normalX = nx, hit.normalY = ny;
}

bool FreeLine::cellBotsCross(int32_t cx, int32_t cy, float x1, float y1, float x2, float y2, const Actor* ignore,
                             const std::vector<int32_t>* excludedIds, bool nearest, Hit* hit) const {
    if (!world) return false;
    const vmath::Vector2 a{x1, y1}, b{x2, y2};
    // A bot hit's normal is the ray's own unit direction, from the start toward the end, unlike
    // the reversed one objects use.
    float nx = x2 - x1, ny = y2 - y1;
    setVectorLength(nx, ny, 1.0f);
    bool any = false;
    ActorGridIterator it;
    // Bots are read from layer 3 of the actor grid, in the same cell coordinates as the wall grid.
    for (world->actorGrid.queryCell(it, 3, cx, cy); it.actor; it.next()) {
        Actor* bot = it.actor;
        if (bot->type != ActorBot || bot == ignore || bot->isHidden() || contains(excludedIds, bot->id)) continue;
        vmath::Vector2 first, second;
        // shapeWidth serves as the radius; the call gives 0, 1 or 2 crossing points.
        const int points = segmentCircleIntersection(a, b, {bot->x, bot->y}, bot->shapeWidth, first, second);
        if (points == 0) continue;
        // In first-found mode the first bot that crosses answers, and hit may be null. In nearest
        // mode hit must not be null, because every point is offered to it.
        if (!nearest) {
            if (hit) hit->actor = bot;
            return true;
        }
        for (int i = 0; i < points; ++i) {
            const vmath::Vector2 p = i == 0 ? first : second;
            if (hit->offer(x1, y1, p.x, p.y)) {
                hit->actor = bot;
                hit->normalX = nx, hit->normalY = ny;
                any = true;
            }
        }
    }
    return any;
}

bool FreeLine::objectSkipped(Actor* object, const Actor* ignore, const std::vector<int32_t>* excludedIds,
                             bool sightFilter, bool tallOnly) const {
    // Objects without a shape, the ignored actor, hidden objects and objects that do not collide
    // with bots never block.
    if (object->shapeKind == ShapeNone || object == ignore || object->isHidden() || object->collideBots == 0)
        return true;
    if ((sightFilter || tallOnly) && object->tallObject == 0) return true;
    if (contains(excludedIds, object->id)) return true;
    // An object that does not collide with objects is skipped as soon as any excluded id names an
    // object, whichever object that is.
    if (excludedIds && object->collideObjects == 0)
        for (int32_t id : *excludedIds) {
            const Actor* excluded = world->getActor(id);
            if (excluded && excluded->type == ActorObject) return true;
        }
    return false;
}

bool FreeLine::cellObjectsCross(int32_t cx, int32_t cy, float x1, float y1, float x2, float y2, const Actor* ignore,
                                const std::vector<int32_t>* excludedIds, bool sightFilter, bool tallOnly,
                                bool nearest, Hit* hit) const {
    if (!world) return false;
    const vmath::Vector2 a{x1, y1}, b{x2, y2};
    // An object hit's normal is the ray's reversed unit direction, pointing back toward the start.
    float nx = x1 - x2, ny = y1 - y2;
    setVectorLength(nx, ny, 1.0f);
    bool any = false;
    ActorGridIterator it;
    // Objects are read from layer 1 of the actor grid.
    for (world->actorGrid.queryCell(it, 1, cx, cy); it.actor; it.next()) {
        Actor* object = it.actor;
        if (objectSkipped(object, ignore, excludedIds, sightFilter, tallOnly)) continue;
        // Four slots are enough: a circle gives at most 2 points and a rectangle gives at most one
        // per edge.
        vmath::Vector2 points[4];
        int count = 0;
        if (object->shapeKind == ShapeCircle) {
            count = segmentCircleIntersection(a, b, {object->x, object->y}, object->shapeWidth, points[0], points[1]);
        } else if (object->shapeKind == ShapeRectangle) {
            // The world matrix's turn and position; the height does not matter here and
            // is not looked up (no elevation search inside a line test).
            const vmath::Matrix4 m =
                vmath::rotationZ(object->angle) * vmath::translation(object->x, object->y, 0.0f);
            const float w = object->shapeWidth, h = object->shapeHeight;
            // shapeWidth and shapeHeight are half extents, so the rectangle spans 2w by 2h. The
            // corners go around the outline in order, so (i + 1) % 4 pairs them into the four
            // edges.
            const float corners[4][2] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
            vmath::Vector2 c[4];
            for (int i = 0; i < 4; ++i) {
                const vmath::Vector3 p = vmath::transformCoord(vmath::Vector3{corners[i][0], corners[i][1], 0.0f}, m);
                c[i] = {p.x, p.y};
            }
            for (int i = 0; i < 4; ++i)
                if (getSegmentIntersection(a, b, c[i], c[(i + 1) % 4], kTolerance, &points[count])) ++count;
        }
        if (count == 0) continue;
        if (!nearest) {
            if (hit) hit->actor = object;
            return true;
        }
        for (int i = 0; i < count; ++i)
            if (hit->offer(x1, y1, points[i].x, points[i].y)) {
                hit->actor = object;
                hit->normalX = nx, hit->normalY = ny;
                any = true;
            }
    }
    return any;
}

// ---- line tests and rays ----

bool FreeLine::IsClearLine(float x1, float y1, float x2, float y2, const Actor* ignore, bool testWalls,
                           bool testObjects, const std::vector<int32_t>* excludedIds, bool sightFilter,
                           bool tallOnly) const {
    ProfilerScope section(kSectionIsClearLine);
    // Without cells every line is clear.
    if (!arena_) return true;
    // The walk stops at the first cell where something blocks; walls are tested before objects in
    // each cell.
    const bool blocked = lineWalk(x1, y1, x2, y2, [&](int32_t cx, int32_t cy) {
        if (testWalls && cellWallsCross(cx, cy, x1, y1, x2, y2, ignore, sightFilter, tallOnly, nullptr)) return true;
        return testObjects &&
               cellObjectsCross(cx, cy, x1, y1, x2, y2, ignore, excludedIds, sightFilter, tallOnly, false, nullptr);
    });
    return !blocked;
}

Actor* FreeLine::raycastTerrain(float x1, float y1, float x2, float y2, const std::vector<int32_t>* excludedIds,
                                const Actor* ignore, float* hitPoint, float* hitNormal, bool testWalls,
                                bool testBots, bool testObjects, bool sightFilter) const {
    ProfilerScope section(kSectionRaycastTerrain);
    if (!arena_) return nullptr;
    // The walk runs toward growing x, not from (x1, y1), so the first cell that answers is not
    // always the one nearest the start. The ignored actor is never passed to the wall test.
    if (!hitPoint || !hitNormal) {
        // The first crossing found answers; a wall without owner ends its cell unanswered.
        Actor* answer = nullptr;
        lineWalk(x1, y1, x2, y2, [&](int32_t cx, int32_t cy) {
            if (testWalls) {
                int32_t owner = -1;
                if (cellWallsCross(cx, cy, x1, y1, x2, y2, nullptr, sightFilter, false, &owner)) {
                    answer = world ? world->getActor(owner) : nullptr;
                    return answer != nullptr;
                }
            }
            Hit hit;
            if (testBots && cellBotsCross(cx, cy, x1, y1, x2, y2, ignore, excludedIds, false, &hit)) {
                answer = hit.actor;
                return true;
            }
            if (testObjects &&
                cellObjectsCross(cx, cy, x1, y1, x2, y2, ignore, excludedIds, sightFilter, false, false, &hit)) {
                answer = hit.actor;
                return true;
            }
            return false;
        });
        return answer;
    }
    // In nearest mode every cell is visited, and each cell's best hit is compared by squared
    // distance from (x1, y1), so the direction of the walk does not matter. A wall filed in
    // several cells gives the same point each time, and the earlier one is kept.
    Hit best;
    lineWalk(x1, y1, x2, y2, [&](int32_t cx, int32_t cy) {
        Hit cell;
        if (testWalls) cellNearestWall(cx, cy, x1, y1, x2, y2, sightFilter, cell);
        if (testBots) cellBotsCross(cx, cy, x1, y1, x2, y2, ignore, excludedIds, true, &cell);
        if (testObjects) cellObjectsCross(cx, cy, x1, y1, x2, y2, ignore, excludedIds, sightFilter, false, true, &cell);
        if (cell.found && (!best.found || cell.distanceSquared < best.distanceSquared)) best = cell;
        return false;
    });
    // hitPoint and hitNormal are written only when something was hit.
    if (!best.found) return nullptr;
    hitPoint[0] = best.x, hitPoint[1] = best.y;
    hitNormal[0] = best.normalX, hitNormal[1] = best.normalY;
    return best.actor;
}

// ---- the world's forward ----

bool World::isLineFree(float x1, float y1, float x2, float y2, const Actor* ignore, bool testWalls, bool testObjects,
                       const std::vector<int32_t>* excludedIds, bool sightFilter, bool tallOnly) const {
    // A world without an index treats every line as clear.
    if (!freeLine) return true;
    return freeLine->IsClearLine(x1, y1, x2, y2, ignore, testWalls, testObjects, excludedIds, sightFilter, tallOnly);
}
