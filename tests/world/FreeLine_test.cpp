// The wall-segment index: the cells of the line walk, filing and unfiling segments, the
// bounds of its fixed arrays, line tests with their filters and rays over walls, bots and
// objects, on a world of half-width 120 (N = 65: the grid spans -130..130).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "actor/ActorFixture.h"
#include "world/FreeLine.h"

// Allocations made by this test program, so a test can see that none happen.
namespace {
size_t allocationCount = 0;
} // namespace

// The release goes through a pointer GCC cannot follow: it would otherwise take a block of
// the replaced operator new, inlined into a caller, for one that free() may not release.
namespace {
void (*volatile releaseBlock)(void*) = std::free;
} // namespace

void* operator new(size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    releaseBlock(p);
}
void operator delete(void* p, size_t) noexcept {
    releaseBlock(p);
}
// The nothrow forms too (temporary buffers of stable sorts), so that every allocation and
// its release go through the same pair, also under AddressSanitizer.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    ++allocationCount;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    releaseBlock(p);
}

namespace {

using WalkCells = std::vector<std::pair<int32_t, int32_t>>;

class FreeLineTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        index().reset(world_);
    }

    FreeLine& index() { return *world_->freeLine; }

    WalkCells walk(float x1, float y1, float x2, float y2) {
        WalkCells cells;
        index().lineWalk(x1, y1, x2, y2, [&](int32_t cx, int32_t cy) {
            cells.emplace_back(cx, cy);
            return false;
        });
        return cells;
    }

    bool clear(float x1, float y1, float x2, float y2, const Actor* ignore = nullptr, bool testWalls = true,
               bool testObjects = false, const std::vector<int32_t>* excluded = nullptr, bool sightFilter = false,
               bool tallOnly = false) {
        return index().IsClearLine(x1, y1, x2, y2, ignore, testWalls, testObjects, excluded, sightFilter, tallOnly);
    }

    Actor* circleObject(int32_t id, float x, float y, float radius) {
        Actor* object = make(id, ActorObject);
        object->x = x, object->y = y;
        object->shapeKind = ShapeCircle;
        object->shapeWidth = radius;
        object->shapeHeight = radius;
        world_->actorGrid.updateActor(object);
        return object;
    }
    Actor* botAt(int32_t id, float x, float y, float radius) {
        Actor* bot = make(id, ActorBot);
        bot->x = x, bot->y = y;
        bot->shapeWidth = radius;
        world_->actorGrid.updateActor(bot);
        return bot;
    }
};

TEST_F(FreeLineTest, LineWalkVisitsTheCellsUnderTheSegment) {
    ASSERT_EQ(index().getHalfCells(), 65);
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        WalkCells cells;
    };
    const Case cases[] = {
        {"vertical", 0, 0, 0, 4, {{65, 65}, {65, 66}, {65, 67}}},
        {"vertical upward", 0, 4, 0, 0, {{65, 65}, {65, 66}, {65, 67}}},
        {"shallow", 1, 1, 5, 2, {{65, 65}, {66, 65}, {67, 65}, {67, 66}}},
        {"shallow reversed", 5, 2, 1, 1, {{65, 65}, {66, 65}, {67, 65}, {67, 66}}},
        {"steep", 0.5f, 0.5f, 1.5f, 6.5f, {{65, 65}, {65, 66}, {65, 67}, {65, 68}}},
        {"falling", 1, 5, 5, 1, {{65, 67}, {66, 66}, {66, 67}, {67, 65}, {67, 66}}},
        {"on a row edge", 0, 0, 4, 0, {{65, 65}, {66, 65}, {67, 65}}},
        {"on a column edge", 2, 1, 2, 3, {{66, 65}, {66, 66}}},
        {"in from the left edge", -133, 1, -127, 1, {{0, 65}, {1, 65}}},
        {"out at a corner", 128, 128, 140, 140, {{129, 129}}},
        {"wholly outside", 200, 0, 210, 5, {}},
        {"not a number", std::nanf(""), 0, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(walk(c.x1, c.y1, c.x2, c.y2), c.cells);
    }
    // A segment across the whole map (and far beyond it) visits each column once.
    const WalkCells across = walk(-100000.0f, 0.5f, 100000.0f, 0.5f);
    ASSERT_EQ(across.size(), 130u);
    for (int32_t c = 0; c < 130; ++c) EXPECT_EQ(across[size_t(c)], std::make_pair(c, 65));
}

TEST_F(FreeLineTest, AddRemoveAndReuseKeepTheCellListsExact) {
    const uint16_t a = index().FreeLineAddLine(1, 1, 5, 2, 7, 0, 1);
    const uint16_t b = index().FreeLineAddLine(0, 1.5f, 3, 1.5f, -1, 1, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(index().cellSegments(65, 65), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(index().cellSegments(66, 65), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(index().cellSegments(67, 66), (std::vector<uint16_t>{0}));
    EXPECT_EQ(index().getUsedNodeCount(), 6);

    // Removed: no cell lists it, its only cells are empty, the record is unchanged.
    index().removeLine(a);
    EXPECT_EQ(index().cellSegments(65, 65), (std::vector<uint16_t>{1}));
    EXPECT_EQ(index().cellSegments(67, 65), (std::vector<uint16_t>{}));
    EXPECT_EQ(index().cellSegments(67, 66), (std::vector<uint16_t>{}));
    EXPECT_EQ(index().getUsedNodeCount(), 2);
    EXPECT_EQ(index().getSegment(a).ownerActor, 7);
    EXPECT_EQ(index().getFreeSegmentCount(), 1);

    // The next segment takes the index back and goes to the end of the lists.
    const uint16_t c = index().FreeLineAddLine(0, 0.5f, 1, 0.5f, 9, 0, 0);
    EXPECT_EQ(c, a);
    EXPECT_EQ(index().getSegmentCount(), 2);
    EXPECT_EQ(index().cellSegments(65, 65), (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(index().getSegment(c).ownerActor, 9);

    // "No index" and indexes never handed out do nothing.
    index().removeLine(FreeLine::kNoIndex);
    index().removeLine(500);
    EXPECT_EQ(index().getFreeSegmentCount(), 0);
    EXPECT_EQ(index().getUsedNodeCount(), 3);

    // An actor's segments lose their owner and leave the cells; the others stay.
    index().removeActorLines(9);
    EXPECT_EQ(index().getSegment(c).ownerActor, -1);
    EXPECT_EQ(index().cellSegments(65, 65), (std::vector<uint16_t>{1}));
}

TEST_F(FreeLineTest, NoSegmentPastSixtyFiveThousand) {
    // Outside the grid a segment takes no list node.
    for (int32_t i = 0; i < FreeLine::kMaxSegments; ++i)
        ASSERT_EQ(index().FreeLineAddLine(500, 500, 501, 501, -1, 0, 0), i);
    getGameLog().flush();
    EXPECT_EQ(index().FreeLineAddLine(0, 0, 1, 1, 3, 0, 0), FreeLine::kNoIndex);
    EXPECT_EQ(index().FreeLineAddLine(0, 0, 1, 1, 3, 0, 0), FreeLine::kNoIndex);
    EXPECT_EQ(index().getSegmentCount(), 65000);
    EXPECT_EQ(index().getUsedNodeCount(), 0);
    const std::string log = logText();
    EXPECT_NE(log.find("more than 65000 wall segments"), std::string::npos);
    EXPECT_EQ(log.find("65000", log.find("65000") + 5), std::string::npos) << "logged once";
    // A freed index is taken again.
    index().removeLine(17);
    EXPECT_EQ(index().FreeLineAddLine(0, 0, 1, 1, 3, 0, 0), 17);
}

TEST_F(FreeLineTest, ASegmentThatFindsNoListNodeIsNotStored) {
    // One short segment (1 node), then 499 across the map (130 cells each): 128 of the
    // 64999 nodes are left.
    const uint16_t shortOne = index().FreeLineAddLine(0, 2.5f, 1, 2.5f, 4, 0, 1);
    for (int32_t i = 0; i < 499; ++i) ASSERT_NE(index().FreeLineAddLine(-200, 0.5f, 200, 0.5f, -1, 1, 0), 0xFFFF);
    EXPECT_EQ(index().getUsedNodeCount(), 1 + 499 * 130);
    const std::vector<uint16_t> before = index().cellSegments(3, 65);
    getGameLog().flush();
    EXPECT_EQ(index().FreeLineAddLine(-200, 2.5f, 200, 2.5f, 4, 0, 1), FreeLine::kNoIndex);
    EXPECT_EQ(index().getUsedNodeCount(), 1 + 499 * 130) << "the nodes it took went back";
    EXPECT_EQ(index().getSegmentCount(), 500);
    EXPECT_TRUE(index().cellSegments(0, 66).empty());
    EXPECT_EQ(index().cellSegments(65, 66), std::vector<uint16_t>{shortOne});
    EXPECT_EQ(index().cellSegments(3, 65), before);
    // A reused index that fails goes back to the free stack (1 + 128 nodes are not enough).
    index().removeLine(shortOne);
    EXPECT_EQ(index().FreeLineAddLine(-200, 2.5f, 200, 2.5f, 4, 0, 1), FreeLine::kNoIndex);
    EXPECT_EQ(index().getFreeSegmentCount(), 1);
    EXPECT_EQ(index().getUsedNodeCount(), 499 * 130);
    const std::string log = logText();
    EXPECT_NE(log.find("ran out of cell entries"), std::string::npos);
    EXPECT_EQ(log.find("ran out", log.find("ran out") + 1), std::string::npos) << "logged once per map";
    // A short one still fits, under the freed index.
    EXPECT_EQ(index().FreeLineAddLine(0, 2.5f, 1, 2.5f, 4, 0, 1), shortOne);
    // A new map logs again.
    index().reset(world_);
    EXPECT_EQ(index().getUsedNodeCount(), 0);
    EXPECT_EQ(index().getSegmentCount(), 0);
}

TEST_F(FreeLineTest, AGridOfMoreThan160000CellsKeepsNoCells) {
    world_->mapSize = 391.0f; // N = 200: exactly 160000 cells
    index().reset(world_);
    EXPECT_TRUE(index().hasCells());
    world_->mapSize = 400.0f; // N = 205
    getGameLog().flush();
    index().reset(world_);
    EXPECT_FALSE(index().hasCells());
    EXPECT_NE(logText().find("needs more than 160000 cells"), std::string::npos);
    index().FreeLineAddLine(0, -1, 0, 1, -1, 1, 0);
    EXPECT_TRUE(clear(-1, 0, 1, 0));
    EXPECT_EQ(index().raycastTerrain(-1, 0, 1, 0, nullptr, nullptr, nullptr, nullptr, true, true, true, false),
              nullptr);
}

TEST_F(FreeLineTest, AnIndexWithoutCellsIsClear) {
    const auto fresh = std::make_unique<FreeLine>(); // its fixed arrays are large for a stack
    EXPECT_FALSE(fresh->hasCells());
    EXPECT_TRUE(fresh->IsClearLine(-1, 0, 1, 0, nullptr, true, true, nullptr, false, false));
    float point[2], normal[2];
    EXPECT_EQ(fresh->raycastTerrain(-1, 0, 1, 0, nullptr, nullptr, point, normal, true, true, true, false), nullptr);
}

TEST_F(FreeLineTest, NothingIsAllocatedAfterReset) {
    Actor* wallOwner = placed(1, ActorTerrain, 0, 0);
    circleObject(2, 6, 0.2f, 0.5f);
    botAt(3, 8, 0, 0.5f);
    const std::vector<int32_t> excluded{4};
    float point[2], normal[2];
    // Warm-up: the profiler makes its section nodes on first use.
    index().removeLine(index().FreeLineAddLine(2, -1, 2, 1, 1, 0, 1));
    index().IsClearLine(0, 0, 10, 0, nullptr, true, true, &excluded, false, false);
    index().raycastTerrain(0, 0, 10, 0, &excluded, nullptr, point, normal, true, true, true, false);

    const size_t before = allocationCount;
    uint16_t added[50];
    for (int i = 0; i < 50; ++i) added[i] = index().FreeLineAddLine(float(i), -3, float(i) + 0.5f, 3, 1, 0, 1);
    const bool free = index().IsClearLine(-20, 0.1f, 20, 0.1f, nullptr, true, true, &excluded, true, false);
    Actor* hit =
        index().raycastTerrain(-20, 0.1f, 20, 0.1f, &excluded, nullptr, point, normal, true, true, true, false);
    Actor* first = index().raycastTerrain(-20, 0.1f, 20, 0.1f, &excluded, nullptr, nullptr, nullptr, true, true, true,
                                          false);
    for (uint16_t i : added) index().removeLine(i);
    index().removeActorLines(1);
    const size_t after = allocationCount;

    EXPECT_EQ(after, before);
    EXPECT_FALSE(free);
    EXPECT_EQ(hit, wallOwner);
    EXPECT_EQ(first, wallOwner);
    EXPECT_EQ(index().getUsedNodeCount(), 0);
}

// Line tests through walls (x = 2) and objects between (0, 0) and (4, 0).
TEST_F(FreeLineTest, IsClearLineFiltersWalls) {
    struct Case {
        const char* what;
        int32_t owner;      // -1 none, else actor 1 (terrain) with the flags below
        uint8_t floorEdge;
        uint8_t tallWall;   // copied from the owner's tall flag
        bool hidden, physicsOff, roof, ignored;
        bool testWalls, sightFilter, tallOnly;
        bool clear;
    };
    const Case cases[] = {
        {"a floor edge", -1, 1, 0, false, false, false, false, true, false, false, false},
        {"a floor edge, sight filter", -1, 1, 0, false, false, false, false, true, true, false, true},
        {"a floor edge, walls not tested", -1, 1, 0, false, false, false, false, false, false, false, true},
        {"a low wall", 1, 0, 0, false, false, false, false, true, false, false, false},
        {"a low wall, sight filter", 1, 0, 0, false, false, false, false, true, true, false, true},
        {"a low wall, tall only", 1, 0, 0, false, false, false, false, true, false, true, true},
        {"a tall wall, sight filter", 1, 0, 1, false, false, false, false, true, true, false, false},
        {"a tall wall, tall only", 1, 0, 1, false, false, false, false, true, false, true, false},
        {"hidden owner", 1, 0, 1, true, false, false, false, true, false, false, true},
        {"owner without physics", 1, 0, 1, false, true, false, false, true, false, false, true},
        {"roof owner", 1, 0, 1, false, false, true, false, true, false, false, true},
        {"ignored owner", 1, 0, 1, false, false, false, true, true, false, false, true},
        {"owner gone", 9, 0, 1, false, false, false, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        index().reset(world_);
        Actor* owner = make(1, ActorTerrain);
        owner->tallObject = c.tallWall;
        owner->hidden = c.hidden;
        owner->terrainPhysics = c.physicsOff ? 0 : 1;
        owner->roof = c.roof;
        index().FreeLineAddLine(2, -1, 2, 1, c.owner, c.floorEdge, c.tallWall);
        EXPECT_EQ(clear(0, 0, 4, 0, c.ignored ? owner : nullptr, c.testWalls, false, nullptr, c.sightFilter,
                        c.tallOnly),
                  c.clear);
        EXPECT_TRUE(clear(0, 2, 4, 2)) << "a line beside it";
    }
}

TEST_F(FreeLineTest, IsClearLineFiltersObjects) {
    enum Shape { Circle, Rectangle, TurnedRectangle, Chain, NoShape };
    struct Case {
        const char* what;
        Shape shape;
        bool hidden, ignored, collidesWithBots, tall, collidesWithObjects;
        bool sightFilter, tallOnly;
        int32_t excludedId; // -1 none; 1 itself; 5 an object; 6 a bot
        bool clear;
    };
    const Case cases[] = {
        {"circle", Circle, false, false, true, true, true, false, false, -1, false},
        {"rectangle beside the line", Rectangle, false, false, true, true, true, false, false, -1, true},
        {"turned rectangle across it", TurnedRectangle, false, false, true, true, true, false, false, -1, false},
        {"chain", Chain, false, false, true, true, true, false, false, -1, true},
        {"no shape", NoShape, false, false, true, true, true, false, false, -1, true},
        {"hidden", Circle, true, false, true, true, true, false, false, -1, true},
        {"ignored", Circle, false, true, true, true, true, false, false, -1, true},
        {"does not collide with bots", Circle, false, false, false, true, true, false, false, -1, true},
        {"low, sight filter", Circle, false, false, true, false, true, true, false, -1, true},
        {"low, tall only", Circle, false, false, true, false, true, false, true, -1, true},
        {"tall, sight filter", Circle, false, false, true, true, true, true, false, -1, false},
        {"excluded", Circle, false, false, true, true, true, false, false, 1, true},
        {"an object excluded, it collides with objects", Circle, false, false, true, true, true, false, false, 5,
         false},
        {"an object excluded, it does not collide with objects", Circle, false, false, true, true, false, false,
         false, 5, true},
        {"a bot excluded, it does not collide with objects", Circle, false, false, true, true, false, false, false,
         6, false},
    };
    make(5, ActorObject);
    make(6, ActorBot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actor* object = make(1, ActorObject);
        object->x = 2.0f;
        object->y = 0.9f;
        object->shapeWidth = 1.0f;
        object->shapeHeight = 0.1f;
        if (c.shape == Circle) object->shapeKind = ShapeCircle;
        if (c.shape == Rectangle || c.shape == TurnedRectangle) object->shapeKind = ShapeRectangle;
        if (c.shape == TurnedRectangle) object->angle = static_cast<float>(M_PI / 2);
        if (c.shape == Chain) object->shapeKind = ShapeChain;
        object->hidden = c.hidden;
        object->collideBots = c.collidesWithBots;
        object->collideObjects = c.collidesWithObjects;
        object->tallObject = c.tall;
        world_->actorGrid.updateActor(object);
        const std::vector<int32_t> excluded{c.excludedId};
        EXPECT_EQ(clear(0, 0, 4, 0, c.ignored ? object : nullptr, false, true, c.excludedId < 0 ? nullptr : &excluded,
                        c.sightFilter, c.tallOnly),
                  c.clear);
        EXPECT_TRUE(clear(0, 0, 4, 0, nullptr, true, false)) << "objects not tested";
        world_->actorGrid.removeActor(object);
    }
}

TEST_F(FreeLineTest, RaysFindTheNearestHitEitherWay) {
    Actor* wall = placed(1, ActorTerrain, 0, 0);
    index().FreeLineAddLine(3, -1, 4, 1, 1, 0, 1); // crosses y = 0 at x = 3.5
    Actor* bot = botAt(2, 6, 0, 0.5f);
    Actor* object = circleObject(3, 9, 0, 0.5f);
    float point[2], normal[2];
    const auto ray = [&](float x1, float x2, bool walls, bool bots, bool objects,
                         const std::vector<int32_t>* excluded = nullptr, const Actor* ignore = nullptr) {
        return index().raycastTerrain(x1, 0, x2, 0, excluded, ignore, point, normal, walls, bots, objects, false);
    };

    EXPECT_EQ(ray(0, 12, true, true, true), wall);
    EXPECT_FLOAT_EQ(point[0], 3.5f);
    EXPECT_FLOAT_EQ(point[1], 0.0f);
    EXPECT_NEAR(normal[0], 2.0f / std::sqrt(5.0f), 1e-6f); // (y2 - y1, x1 - x2) of the wall
    EXPECT_NEAR(normal[1], -1.0f / std::sqrt(5.0f), 1e-6f);

    EXPECT_EQ(ray(12, 0, true, true, true), object);
    EXPECT_FLOAT_EQ(point[0], 9.5f);
    EXPECT_EQ(normal[0], 1.0f); // the ray's reversed direction
    EXPECT_EQ(normal[1], 0.0f);

    EXPECT_EQ(ray(0, 12, false, true, true), bot);
    EXPECT_FLOAT_EQ(point[0], 5.5f);
    EXPECT_EQ(normal[0], 1.0f); // the ray's direction
    EXPECT_EQ(ray(7.2f, 0, true, true, true), bot);
    EXPECT_NEAR(point[0], 6.5f, 1e-5f);
    EXPECT_EQ(normal[0], -1.0f);

    // Bots and objects: excluded ids and the ignored actor pass; walls ignore both.
    const std::vector<int32_t> excluded{2};
    EXPECT_EQ(ray(5, 12, true, true, true, &excluded), object);
    EXPECT_EQ(ray(5, 12, true, true, true, nullptr, bot), object);
    EXPECT_EQ(ray(0, 12, true, true, true, nullptr, wall), wall);
    const std::vector<int32_t> wallId{1};
    EXPECT_EQ(ray(0, 12, true, true, true, &wallId), wall);
    bot->hidden = 1;
    EXPECT_EQ(ray(5, 12, true, true, true), object);
    EXPECT_EQ(ray(5, 8, true, true, false), nullptr);
    // The hit point is not written when nothing is hit.
    point[0] = 77.0f;
    EXPECT_EQ(ray(20, 30, true, true, true), nullptr);
    EXPECT_EQ(point[0], 77.0f);
}

TEST_F(FreeLineTest, WithoutAHitPointTheFirstHitInWalkOrderAnswers) {
    Actor* near = botAt(1, 3, 0, 0.5f);
    Actor* far = botAt(2, 7, 0, 0.5f);
    float point[2], normal[2];
    // With the point, the nearest to the start; without, the first cell of the walk
    // (which always runs toward growing x).
    EXPECT_EQ(index().raycastTerrain(10, 0, 0, 0, nullptr, nullptr, point, normal, false, true, false, false), far);
    EXPECT_EQ(index().raycastTerrain(10, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, false, true, false, false),
              near);
    EXPECT_EQ(raycast(10, 0, 0, 0, {}, nullptr, false, true, false, false), near);
    float hx = 0, hy = 0, nx = 0, ny = 0;
    EXPECT_EQ(raycast(10, 0, 0, 0, {}, nullptr, hx, hy, nx, ny, false, true, false, false), far);
    EXPECT_FLOAT_EQ(hx, 7.5f);
}

// A wall without owner (a floor edge) ends its cell: walls behind it in the cell, and with
// no hit point its bots and objects too, are not seen.
TEST_F(FreeLineTest, AnOwnerlessWallEndsItsCell) {
    placed(1, ActorTerrain, 0, 0);
    index().FreeLineAddLine(2.2f, -1, 2.2f, 1, -1, 1, 0); // column 66 holds x 2..4
    index().FreeLineAddLine(2.6f, -1, 2.6f, 1, 1, 0, 1);
    float point[2], normal[2];
    EXPECT_EQ(index().raycastTerrain(0, 0.5f, 10, 0.5f, nullptr, nullptr, point, normal, true, true, true, false),
              nullptr);
    Actor* bot = botAt(2, 3.2f, 0.5f, 0.3f);
    EXPECT_EQ(index().raycastTerrain(0, 0.5f, 10, 0.5f, nullptr, nullptr, point, normal, true, true, true, false),
              bot);
    EXPECT_EQ(index().raycastTerrain(0, 0.5f, 10, 0.5f, nullptr, nullptr, nullptr, nullptr, true, true, true, false),
              nullptr);
    // With the sight filter the floor edge is no wall: the owned wall behind it is hit.
    EXPECT_EQ(index().raycastTerrain(0, 0.5f, 10, 0.5f, nullptr, nullptr, point, normal, true, true, true, true),
              world_->getActor(1));
    EXPECT_FLOAT_EQ(point[0], 2.6f);
    // The line test sees the floor edge as a wall all the same.
    EXPECT_FALSE(clear(0, 0.5f, 10, 0.5f));
}

} // namespace
