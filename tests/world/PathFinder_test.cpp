// The path graph: link distance, floor samples and walls on links, areas after a rebuild
// and for an added node, the one-way link of a full node and its clean removal, points
// outside the map, the slot capacity, the temporary slots running out and the debug lines.
#include <cmath>
#include <limits>

#include "PathFinderFixture.h"
#include "world/DebugView.h"

namespace pathtest {
namespace {

class PathGraphTest : public PathFinderFixture {};

TEST_F(PathGraphTest, NodesWithinTwentyUnitsLinkBothWays) {
    struct Case {
        float distance;
        bool linked;
    };
    const Case cases[] = {{19.9f, true}, {20.0f, true}, {20.1f, false}, {0.05f, true}, {7.0f, true}};
    std::vector<PathPoint> points;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const float y = -100.0f + 45.0f * static_cast<float>(i); // pairs far apart
        points.push_back(PathPoint{-50.0, y});
        points.push_back(PathPoint{-50.0 + cases[i].distance, y});
    }
    build(points);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].distance);
        const PathNode& a = node(int32_t(2 * i));
        const PathNode& b = node(int32_t(2 * i + 1));
        EXPECT_EQ(links(a, b), cases[i].linked);
        EXPECT_EQ(links(b, a), cases[i].linked);
        EXPECT_EQ(a.areaId == b.areaId, cases[i].linked);
    }
}

TEST_F(PathGraphTest, ABlockedFloorSampleOrAWallOnTheLineKeepsNodesApart) {
    // Free floor: linked.
    build({{0.0, 0.0}, {10.0, 0.0}});
    EXPECT_TRUE(links(node(0), node(1)));
    // A blocked vertex under the whole-unit sample at (6, 0), no wall.
    blockFloorAt(6.0f, 0.0f);
    build({{0.0, 0.0}, {10.0, 0.0}, {0.0, 30.0}, {10.0, 30.0}});
    EXPECT_FALSE(links(node(0), node(1)));
    EXPECT_FALSE(links(node(1), node(0)));
    EXPECT_NE(node(0).areaId, node(1).areaId);
    EXPECT_TRUE(links(node(2), node(3))); // the floor elsewhere is free
    // A wall across the second pair.
    addWall(5.0f, 25.0f, 5.0f, 35.0f);
    build({{0.0, 30.0}, {10.0, 30.0}});
    EXPECT_EQ(node(0).linkCount, 0);
    EXPECT_EQ(node(1).linkCount, 0);
    // Nodes closer than 0.1 link even on blocked floor.
    build({{6.0, 0.0}, {6.05, 0.0}});
    EXPECT_TRUE(links(node(0), node(1)));
}

TEST_F(PathGraphTest, ARebuildNumbersTheConnectedPartsFromTheLowestSlot) {
    addWall(20.0f, -50.0f, 20.0f, 50.0f);
    // Slots 0, 2, 4 left of the wall; 1, 3 right of it; 5 alone far away.
    build({{10.0, 0.0}, {30.0, 0.0}, {10.0, 15.0}, {30.0, 15.0}, {5.0, 25.0}, {-100.0, -100.0}});
    EXPECT_EQ(node(0).areaId, 1);
    EXPECT_EQ(node(2).areaId, 1);
    EXPECT_EQ(node(4).areaId, 1);
    EXPECT_EQ(node(1).areaId, 2);
    EXPECT_EQ(node(3).areaId, 2);
    EXPECT_EQ(node(5).areaId, 3);
    EXPECT_EQ(node(6).areaId, PathNode::kFree); // never handed out
}

TEST_F(PathGraphTest, AnAddedNodeJoinsTwoAreasButCarriesTheLastOnesNumber) {
    build({{0.0, 0.0}, {30.0, 0.0}});
    ASSERT_EQ(node(0).areaId, 1);
    ASSERT_EQ(node(1).areaId, 2);
    paths().addNode(15.0f, 0.0f); // links to slot 0 (column 11), then slot 1 (column 12)
    ASSERT_EQ(paths().used, 3);
    EXPECT_TRUE(links(node(2), node(0)));
    EXPECT_TRUE(links(node(2), node(1)));
    EXPECT_EQ(node(2).areaId, 2);
    EXPECT_EQ(node(0).areaId, 1); // not renumbered before the next rebuild
    EXPECT_EQ(node(1).areaId, 2);
    build({{0.0, 0.0}, {30.0, 0.0}, {15.0, 0.0}});
    EXPECT_EQ(node(1).areaId, 1);
    EXPECT_TRUE(paths().isReachable(0.0f, 0.0f, 30.0f, 0.0f));
}

// 33 nodes on a circle of radius 19 around a hub added last.
std::vector<PathPoint> hubAndRing() {
    std::vector<PathPoint> points;
    for (int i = 0; i < 33; ++i) {
        const double angle = 2.0 * M_PI * i / 33.0;
        points.push_back(PathPoint{19.0 * std::cos(angle), 19.0 * std::sin(angle)});
    }
    points.push_back(PathPoint{0.0, 0.0});
    return points;
}

TEST_F(PathGraphTest, AFullNodeRecordsNoThirtyThirdLinkButTheOtherSideDoes) {
    build(hubAndRing());
    const PathNode& hub = node(33);
    EXPECT_EQ(hub.linkCount, PathNode::kMaxLinks);
    int32_t holders = 0, oneWay = 0;
    for (int32_t slot = 0; slot < 33; ++slot) {
        holders += links(node(slot), hub) ? 1 : 0;
        oneWay += links(node(slot), hub) && !links(hub, node(slot)) ? 1 : 0;
    }
    EXPECT_EQ(holders, 33);
    EXPECT_EQ(oneWay, 1);
}

TEST_F(PathGraphTest, RemovingAFullNodeLeavesNoLinkToItAnywhere) {
    build(hubAndRing());
    PathNode& hub = node(33);
    paths().removeNode(33);
    EXPECT_TRUE(hub.isFree());
    for (int32_t slot = 0; slot < 33; ++slot) EXPECT_FALSE(links(node(slot), hub)) << slot;
    // The slot is reused first; the cell lists it once.
    paths().addNode(0.0f, 1.0f);
    EXPECT_EQ(paths().used, 34);
    EXPECT_FALSE(hub.isFree());
    EXPECT_EQ(hub.y, 1.0f);

    // A full temporary node in the same place: after its removal no node names the slot.
    paths().removeNode(33);
    PathNode* temporary = paths().insertTemporaryNode(0.0f, 0.0f);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->linkCount, PathNode::kMaxLinks);
    paths().removeTemporaryNode(temporary);
    EXPECT_TRUE(temporary->isFree());
    for (int32_t slot = 0; slot < 33; ++slot) EXPECT_FALSE(links(node(slot), *temporary)) << slot;
}

TEST_F(PathGraphTest, PointsOutsideTheMapAreNotAdded) {
    build({});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x, y;
        bool added;
    } cases[] = {{120.0f, -120.0f, true}, {120.5f, 0.0f, false}, {0.0f, -121.0f, false},
                 {nan, 0.0f, false},     {0.0f, inf, false},     {-119.0f, 119.0f, true}};
    int32_t expected = 0;
    for (const auto& c : cases) {
        paths().addNode(c.x, c.y);
        expected += c.added ? 1 : 0;
        EXPECT_EQ(paths().used, expected) << c.x << ", " << c.y;
    }
    // A rebuild drops them the same way.
    build({{500.0, 0.0}, {1.0, 1.0}});
    EXPECT_EQ(paths().used, 1);
    EXPECT_EQ(node(0).x, 1.0f);
}

TEST_F(PathGraphTest, ARebuildLeavesRoomForTwoThousandNodesLessOne) {
    build({{0.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}});
    EXPECT_EQ(paths().capacity, 3 + PathFinder::kSpareSlots);
    for (int32_t i = 0; i < PathFinder::kSpareSlots + 10; ++i)
        paths().addNode(-100.0f + static_cast<float>(i % 40) * 5.0f, -100.0f + static_cast<float>(i / 40) * 4.0f);
    EXPECT_EQ(paths().used, paths().capacity - 1);
    paths().removeNode(1);
    paths().addNode(50.0f, 50.0f);
    EXPECT_EQ(node(1).x, 50.0f);
    paths().addNode(51.0f, 50.0f);
    EXPECT_EQ(paths().used, paths().capacity - 1);
    // A slot out of range or free is left alone.
    paths().removeNode(-1);
    paths().removeNode(paths().used);
    paths().removeNode(1);
    paths().removeNode(1);
    EXPECT_TRUE(node(1).isFree());
}

TEST_F(PathGraphTest, WithEveryTemporarySlotTakenNothingIsReachableOrRequested) {
    build({{0.0, 0.0}, {10.0, 0.0}});
    std::vector<PathNode*> taken;
    for (int32_t i = 0; i < PathFinder::kTemporarySlots; ++i) taken.push_back(paths().insertTemporaryNode(1.0f, 1.0f));
    EXPECT_EQ(taken.back(), &paths().temporaryNodes.back());
    EXPECT_EQ(paths().insertTemporaryNode(2.0f, 2.0f), nullptr);
    EXPECT_FALSE(paths().isReachable(0.0f, 0.0f, 10.0f, 0.0f));
    // One slot free: the request takes it, cannot take a second, gives it back and fails.
    paths().removeTemporaryNode(taken[500]);
    std::vector<PathPoint> path{{9.0, 9.0}};
    int32_t status = 0;
    paths().requestPath(&path, 0.0f, 0.0f, 10.0f, 0.0f, &status, nullptr);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(paths().requests.empty());
    EXPECT_EQ(freeTemporarySlots(), 1);
    EXPECT_FALSE(paths().isReachable(0.0f, 0.0f, 10.0f, 0.0f));
    EXPECT_EQ(freeTemporarySlots(), 1);
    for (PathNode* node : taken) paths().removeTemporaryNode(node);
    EXPECT_EQ(freeTemporarySlots(), PathFinder::kTemporarySlots);
    EXPECT_TRUE(paths().isReachable(0.0f, 0.0f, 10.0f, 0.0f));
    EXPECT_EQ(node(0).linkCount, 1); // every temporary link went again
}

TEST_F(PathGraphTest, DebugDrawingShowsTheLinksNearTheViewCentreInRed) {
    const float cx = view_->getCenterWorldX();
    const float cy = view_->getCenterWorldY();
    // A linked pair at the centre; a pair beyond x + 12; a removed node at the centre.
    build({{cx, cy}, {cx + 5.0, cy}, {cx + 40.0, cy}, {cx + 45.0, cy}, {cx, cy + 1.0}});
    paths().removeNode(4);
    DebugView::clear();
    paths().drawDebug();
    EXPECT_TRUE(DebugView::lines().empty()); // off by default
    paths().debugDraw = 1;
    paths().drawDebug();
    const std::vector<DebugLine>& lines = DebugView::lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x1, node(0).x);
    EXPECT_EQ(lines[0].x2, node(1).x);
    EXPECT_EQ(lines[1].x1, node(1).x);
    EXPECT_EQ(lines[1].x2, node(0).x);
    for (const DebugLine& line : lines) {
        EXPECT_EQ(line.colour, 0x80FF0000u);
        EXPECT_EQ(line.z1, 0.0f);
        EXPECT_EQ(line.z2, 0.0f);
    }
    DebugView::clear();
}

} // namespace
} // namespace pathtest
