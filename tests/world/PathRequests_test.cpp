// Path requests: answered at once, delivered through the world's frame, failed searches,
// the oldest request searched 7 steps a frame, cancelling, link costs by mass, blocking
// and passed bodies, and the reachability test by areas and by the wall line.
#include <box2d/box2d.h>

#include "PathFinderFixture.h"

namespace pathtest {
namespace {

class PathRequestTest : public PathFinderFixture {
protected:
    struct Requester {
        std::vector<PathPoint> path = std::vector<PathPoint>(1, PathPoint{99.0, 99.0}); // emptied by a request
        int32_t status = -1;
    };
    // Passes the addresses of the requester's path and status, and the queue keeps the path
    // pointer (requests[i].path is compared with &who.path below), so a Requester must stay alive
    // until it is answered or cancelled.
    void request(Requester& who, float x1, float y1, float x2, float y2, b2Fixture* fixture = nullptr) {
        paths().requestPath(&who.path, x1, y1, x2, y2, &who.status, fixture);
    }
    // Copies the path into plain pairs so a whole path can be compared with one EXPECT_EQ against
    // a Points list.
    static std::vector<std::pair<double, double>> pointsOf(const Requester& who) {
        std::vector<std::pair<double, double>> points;
        for (const PathPoint& point : who.path) points.emplace_back(point.x, point.y);
        return points;
    }
    // Frames of the path finder until the requester has an answer (at most `frames`).
    void runUntilAnswered(const Requester& who, int frames = 100) {
        // Status 1 means still queued, so the loop ends as soon as the finder writes 0 (found) or
        // 2 (not found); after `frames` updates it gives up, leaving status 1 for the caller's
        // check to fail instead of hanging.
        for (int i = 0; i < frames && who.status == 1; ++i) paths().update();
    }
    using Points = std::vector<std::pair<double, double>>;
    // A one-unit box of that mass at the point (mass 0: a static box) with the filter.
    b2Body* addBox(float x, float y, float mass, const b2Filter& filter = b2Filter()) {
        b2BodyDef definition;
        // Mass 0 selects a static body; any positive mass makes a dynamic one.
        definition.type = mass > 0.0f ? b2_dynamicBody : b2_staticBody;
        definition.position.Set(x, y);
        b2Body* body = world_->physicsWorld->CreateBody(&definition);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        b2FixtureDef fixture;
        fixture.shape = &box;
        // The box is 1 by 1, so its density equals the wanted mass (mass 5 gives density 5 and
        // GetMass() 5).
        fixture.density = mass > 0.0f ? mass : 0.0f; // area 1
        fixture.filter = filter;
        body->CreateFixture(&fixture);
        return body;
    }
};

// With no nodes, the request is still queued with status 1 and an emptied path; the finder then
// runs inside the world's actor update rather than through a direct paths().update().
TEST_F(PathRequestTest, AClearShortLineIsDeliveredAsStartEndEndAfterOneWorldFrame) {
    build({});
    Requester bot;
    request(bot, 0.0f, 0.0f, 10.0f, 0.0f);
    EXPECT_EQ(bot.status, 1);
    EXPECT_TRUE(bot.path.empty());
    ASSERT_EQ(paths().requests.size(), 1u);
    world_->updateActors(1.0f / 60.0f);
    EXPECT_EQ(bot.status, 0);
    EXPECT_EQ(pointsOf(bot), (Points{{0.0, 0.0}, {10.0, 0.0}, {10.0, 0.0}}));
    EXPECT_TRUE(paths().requests.empty());
    EXPECT_EQ(freeTemporarySlots(), PathFinder::kTemporarySlots);
}

// A failed check answers with status 2 inside requestPath itself, so nothing is queued and every
// temporary slot and link is already released on return.
TEST_F(PathRequestTest, DifferentAreasOrAnUnlinkedEndAreAnsweredAtOnce) {
    // Two parts of the graph on either side of a long wall.
    addWall(0.0f, -100.0f, 0.0f, 100.0f);
    // Nodes at x = -10 lie left of the wall and those at x = 10 right of it; each pair is 15
    // apart, so node 0 has exactly one link and the two pairs get different areas.
    build({{-10.0, 0.0}, {-10.0, 15.0}, {10.0, 0.0}, {10.0, 15.0}});
    ASSERT_NE(node(0).areaId, node(2).areaId);
    const struct {
        const char* what;
        float x1, y1, x2, y2;
    } cases[] = {
        {"ends in different areas", -12.0f, 2.0f, 12.0f, 2.0f},
        {"an end with no link", -12.0f, 2.0f, 80.0f, 80.0f},
        {"a start with no link", 80.0f, -80.0f, -12.0f, 2.0f},
    };
    addWall(30.0f, 30.0f, 90.0f, 30.0f); // no straight way out to the far points
    addWall(30.0f, -30.0f, 90.0f, -30.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Requester bot;
        request(bot, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(bot.status, 2);
        EXPECT_TRUE(bot.path.empty());
        EXPECT_TRUE(paths().requests.empty());
        EXPECT_EQ(freeTemporarySlots(), PathFinder::kTemporarySlots);
        EXPECT_EQ(node(0).linkCount, 1); // the temporary links went again
    }
    // Within one area the request is queued.
    Requester bot;
    // Both ends lie near the left pair, so the area check passes and only the search can answer.
    request(bot, -12.0f, 2.0f, -12.0f, 14.0f);
    EXPECT_EQ(bot.status, 1);
    EXPECT_EQ(paths().requests.size(), 1u);
}

// Nodes on y = 0 at x = 0, 15, 30; a wall between the two ends of the request below them.
class ThreeNodeRoute : public PathRequestTest {
protected:
    void SetUp() override {
        PathRequestTest::SetUp();
        // The wall crosses y = -5 at x = 15, so the straight line between the request's ends is
        // blocked while the nodes on y = 0 stay connected.
        addWall(15.0f, -8.0f, 15.0f, -2.0f);
        build({{0.0, 0.0}, {15.0, 0.0}, {30.0, 0.0}});
    }
};

TEST_F(ThreeNodeRoute, TheFoundPathRunsFromTheStartOverTheNodesToTheEndTwice) {
    Requester bot;
    request(bot, 0.0f, -5.0f, 30.0f, -5.0f);
    ASSERT_EQ(bot.status, 1);
    // update() returns the steps used this frame; this search needs 3, below the per-frame limit.
    EXPECT_EQ(paths().update(), 3);
    EXPECT_EQ(bot.status, 0);
    // The node at 15 is the only one on the path: start and end reach it directly, and the end
    // point is written twice when a path is found.
    EXPECT_EQ(pointsOf(bot), (Points{{0.0, -5.0}, {15.0, 0.0}, {30.0, -5.0}, {30.0, -5.0}}));
    EXPECT_EQ(freeTemporarySlots(), PathFinder::kTemporarySlots);
    EXPECT_EQ(node(1).linkCount, 2);
}

// A static box on the middle node cuts both of its links, so the search runs out and the failure
// path gives start and end once each, without the repeated end.
TEST_F(ThreeNodeRoute, ASearchThatFindsNothingGivesTheStartAndTheEnd) {
    addBox(15.0f, 0.0f, 0.0f); // a static box on the middle node
    Requester bot;
    request(bot, 0.0f, -5.0f, 30.0f, -5.0f);
    ASSERT_EQ(bot.status, 1);
    runUntilAnswered(bot);
    EXPECT_EQ(bot.status, 2);
    EXPECT_EQ(pointsOf(bot), (Points{{0.0, -5.0}, {30.0, -5.0}}));
    EXPECT_TRUE(paths().requests.empty());
}

// Fifteen nodes 15 apart along y = 0; the straight way below them is walled off at x = 0.
class LongRoute : public PathRequestTest {
protected:
    void SetUp() override {
        PathRequestTest::SetUp();
        addWall(0.0f, -8.0f, 0.0f, -2.0f);
        std::vector<PathPoint> points;
        // i = 0 gives x = -105 and i = 14 gives x = 105, so the end nodes sit right above the
        // request's ends.
        for (int i = 0; i < 15; ++i) points.push_back(PathPoint{-105.0 + 15.0 * i, 0.0});
        build(points);
    }
    void requestAcross(Requester& who) { request(who, -105.0f, -5.0f, 105.0f, -5.0f); }
};

TEST_F(LongRoute, OnlyTheOldestRequestIsSearchedSevenStepsAFrame) {
    Requester first, second;
    requestAcross(first);
    requestAcross(second);
    ASSERT_EQ(paths().requests.size(), 2u);
    PathSearch* secondSearch = paths().requests[1].search.get();
    // The oldest request takes the whole budget of 7 steps; the second request's search is not
    // touched.
    EXPECT_EQ(paths().update(), PathFinder::kStepsPerFrame);
    EXPECT_EQ(paths().requests[0].search->steps, 7);
    EXPECT_EQ(secondSearch->steps, 0);
    int frames = 1;
    // The cap of 20 frames keeps a search that never finishes from looping forever.
    while (first.status == 1 && frames < 20) {
        EXPECT_LE(paths().update(), PathFinder::kStepsPerFrame);
        ++frames;
    }
    EXPECT_EQ(first.status, 0);
    EXPECT_GE(frames, 3);
    ASSERT_EQ(paths().requests.size(), 1u);
    EXPECT_EQ(secondSearch->steps, 0); // the next request starts in the next frame
    EXPECT_EQ(second.status, 1);
    // The start, the 13 nodes from -90 to 90 (the end nodes are detours), the end's
    // position and the end again.
    ASSERT_EQ(first.path.size(), 16u);
    EXPECT_EQ(first.path[1].x, -90.0);
    EXPECT_EQ(first.path[13].x, 90.0);
    EXPECT_EQ(first.path[14].x, 105.0);
    runUntilAnswered(second);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(pointsOf(second), pointsOf(first));
}

TEST_F(LongRoute, CancellingOneRequestLeavesTheOthersSearchAlone) {
    Requester first, second, third;
    requestAcross(first);
    requestAcross(second);
    requestAcross(third);
    paths().update();
    // The first search's step count after one frame must survive the cancel of another request
    // unchanged.
    const int32_t firstSteps = paths().requests[0].search->steps;
    paths().cancelRequest(&second.path);
    ASSERT_EQ(paths().requests.size(), 2u);
    EXPECT_EQ(paths().requests[0].path, &first.path);
    EXPECT_EQ(paths().requests[0].search->steps, firstSteps);
    EXPECT_EQ(paths().requests[1].path, &third.path);
    EXPECT_EQ(second.status, 1); // the requester resets its own word
    // The two requests still queued hold 4 temporary slots between them; the cancelled one gave
    // its slots back.
    EXPECT_EQ(freeTemporarySlots(), PathFinder::kTemporarySlots - 4);
    std::vector<PathPoint> stranger;
    // Cancelling a path pointer that is not in the queue changes nothing.
    paths().cancelRequest(&stranger);
    EXPECT_EQ(paths().requests.size(), 2u);
    // Cancelling the request being searched: the next one starts fresh.
    paths().cancelRequest(&first.path);
    EXPECT_EQ(paths().requests[0].search->steps, 0);
    runUntilAnswered(third);
    EXPECT_EQ(third.status, 0);
    EXPECT_EQ(third.path.size(), 16u);
    EXPECT_EQ(freeTemporarySlots(), PathFinder::kTemporarySlots);
}

// Start (0, 0), end (10, 0); a detour node at (5, 8) unless left out; a body at (5, 0).
TEST_F(PathRequestTest, BodiesOnALinkRaiseItsCostByMassOrBlockIt) {
    // The link from (0, 0) to (10, 0) costs 10; the detour over (5, 8) costs about 9.43 twice,
    // 18.87. At mass 0.1 the link costs 20, so the detour wins; at 0.05 it costs 15, so the direct
    // link wins.
    const struct {
        const char* what;
        float mass; // 0: static
        bool detourNode;
        bool found;
        bool direct;
    } cases[] = {
        {"a crate of mass 5 costs 51 times the link", 5.0f, true, true, false},
        {"mass 0.1 costs twice, above the detour", 0.1f, true, true, false},
        {"mass 0.05 costs 1.5 times, below the detour", 0.05f, true, true, true},
        {"a static body blocks", 0.0f, true, true, false},
        {"a body above 10000 blocks", 10010.0f, true, true, false},
        {"nothing else: a static body leaves no way", 0.0f, false, false, false},
        {"nothing else: above 10000 leaves no way", 10010.0f, false, false, false},
        {"nothing else: below 10000 is only dear", 9990.0f, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The graph is rebuilt for each case so links and extra costs from the last body do not
        // carry over.
        if (c.detourNode)
            build({{0.0, 0.0}, {10.0, 0.0}, {5.0, 8.0}});
        else
            build({{0.0, 0.0}, {10.0, 0.0}});
        b2Body* crate = addBox(5.0f, 0.0f, c.mass);
        Requester bot;
        request(bot, 0.0f, 0.0f, 10.0f, 0.0f);
        ASSERT_EQ(bot.status, 1);
        runUntilAnswered(bot);
        EXPECT_EQ(bot.status, c.found ? 0 : 2);
        if (c.found && c.direct) {
            EXPECT_EQ(pointsOf(bot), (Points{{0.0, 0.0}, {10.0, 0.0}, {10.0, 0.0}}));
        } else if (c.found) {
            EXPECT_EQ(pointsOf(bot), (Points{{0.0, 0.0}, {5.0, 8.0}, {10.0, 0.0}, {10.0, 0.0}}));
        }
        if (!c.detourNode && c.found) {
            // A mass of 9990 is not blocking, so the direct link stays and the node's extra cost
            // is ten times the body's mass.
            EXPECT_FLOAT_EQ(node(1).extraCost, crate->GetMass() * 10.0f);
        }
        // The crate is removed so the next case starts without it.
        world_->physicsWorld->DestroyBody(crate);
    }
}

TEST_F(PathRequestTest, BodiesTheRequesterDoesNotCollideWithArePassed) {
    auto filter = [](uint16_t category, uint16_t mask, int16_t group) {
        b2Filter f;
        f.categoryBits = category;
        f.maskBits = mask;
        f.groupIndex = group;
        return f;
    };
    // The expected results follow Box2D's filter rule: a shared nonzero group decides alone
    // (negative never, positive always); otherwise each mask must contain the other's category
    // bits.
    const struct {
        const char* what;
        b2Filter requester, crate;
        bool passed;
    } cases[] = {
        {"default filters collide", b2Filter(), b2Filter(), false},
        {"the crate's mask leaves the requester out", filter(0x2, 0xFFFF, 0), filter(0x1, 0xFFFD, 0), true},
        {"the requester's mask leaves the crate out", filter(0x1, 0xFFFB, 0), filter(0x4, 0xFFFF, 0), true},
        {"the same negative group never collides", filter(0x1, 0xFFFF, -3), filter(0x1, 0xFFFF, -3), true},
        {"the same positive group always collides", filter(0x2, 0x0000, 3), filter(0x1, 0x0000, 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build({{0.0, 0.0}, {10.0, 0.0}, {5.0, 8.0}});
        b2Body* crate = addBox(5.0f, 0.0f, 5.0f, c.crate);
        // The requester's own box is placed far off the route at (60, 60), so only its filter
        // matters.
        b2Body* requester = addBox(60.0f, 60.0f, 1.0f, c.requester);
        Requester bot;
        request(bot, 0.0f, 0.0f, 10.0f, 0.0f, requester->GetFixtureList());
        // The request keeps a copy of the filter: the requester's body may go.
        world_->physicsWorld->DestroyBody(requester);
        runUntilAnswered(bot);
        EXPECT_EQ(bot.status, 0);
        // Three points is the direct way (start, end, end); four means the detour over (5, 8) was
        // taken around the crate.
        EXPECT_EQ(bot.path.size(), c.passed ? 3u : 4u);
        world_->physicsWorld->DestroyBody(crate);
    }
}

TEST_F(PathRequestTest, ReachabilityComparesAreasAndFallsBackToTheWallLine) {
    addWall(0.0f, -50.0f, 0.0f, 50.0f);
    // Nodes 0 and 1 link into one area left of the wall; node 2 alone right of it forms another.
    build({{-10.0, 0.0}, {-10.0, 15.0}, {10.0, 0.0}});
    const struct {
        const char* what;
        float x1, y1, x2, y2;
        bool reachable;
    } cases[] = {
        {"the same area", -12.0f, 1.0f, -11.0f, 16.0f, true},
        {"different areas", -12.0f, 1.0f, 12.0f, 1.0f, false},
        {"one end links, the other does not", -12.0f, 1.0f, -80.0f, 80.0f, false},
        {"neither links, the line is free", 60.0f, 60.0f, 90.0f, 90.0f, true},
        {"neither links, a wall crosses", -60.0f, 40.0f, 60.0f, 40.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(paths().isReachable(c.x1, c.y1, c.x2, c.y2), c.reachable);
        // The reachability check also adds temporary links and slots, and after each call they
        // must all be gone again.
        EXPECT_EQ(freeTemporarySlots(), PathFinder::kTemporarySlots);
        EXPECT_EQ(node(0).linkCount, 1);
    }
}

TEST_F(PathRequestTest, ARebuildAnswersTheQueuedRequestsAsNotFound) {
    build({});
    Requester bot;
    request(bot, 0.0f, 0.0f, 10.0f, 0.0f);
    ASSERT_EQ(bot.status, 1);
    // Rebuilding the graph while a request waits answers it as a failure (start and end only,
    // status 2) and empties the queue.
    build({{0.0, 0.0}});
    EXPECT_EQ(bot.status, 2);
    EXPECT_EQ(pointsOf(bot), (Points{{0.0, 0.0}, {10.0, 0.0}}));
    EXPECT_TRUE(paths().requests.empty());
    EXPECT_EQ(freeTemporarySlots(), PathFinder::kTemporarySlots);
}

} // namespace
} // namespace pathtest
