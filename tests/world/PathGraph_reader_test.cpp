// The path graph through the map file (nodes, links and areas back after a save and a
// load; a removed node is not saved), and queued requests outliving nothing they point
// at: a bot destroyed with a request in the queue, a world torn down with requests
// pending. Run under the sanitizers with the readers.
#include <filesystem>

#include "PathFinderFixture.h"
#include "combat/Brain.h"
#include "world/MapFile.h"

namespace pathtest {
namespace {

class PathGraphFileTest : public PathFinderFixture {
protected:
    void SetUp() override {
        PathFinderFixture::SetUp();
        std::filesystem::create_directories("maps");
    }
    // A bot with a body, standing at the point.
    Actor* makeBot(int32_t id, float x, float y) {
        Actor* bot = make(id, ActorBot);
        bot->x = x;
        bot->y = y;
        bot->shapeKind = ShapeCircle;
        bot->shapeWidth = bot->shapeHeight = 0.5f;
        ActorRecreatePhysics(bot);
        return bot;
    }
};

TEST_F(PathGraphFileTest, ASavedMapGetsItsGraphAndAreasBack) {
    build({{0.0, 0.0}, {15.0, 0.0}, {30.0, 0.0}, {80.0, 80.0}, {90.0, 80.0}, {-50.0, -50.0}});
    ASSERT_EQ(node(0).areaId, node(2).areaId);
    paths().removeNode(1); // (0, 0) and (30, 0) are 30 apart without it
    ASSERT_TRUE(saveWorld(world_, "maps/paths.map", false, nullptr));

    World* loaded = freshWorld();
    ASSERT_TRUE(loadWorld(loaded, "maps/paths.map"));
    const PathFinder& graph = loaded->pathFinder;
    ASSERT_EQ(graph.used, 5);
    EXPECT_EQ(graph.capacity, 5 + PathFinder::kSpareSlots);
    const float expected[5][2] = {{0.0f, 0.0f}, {30.0f, 0.0f}, {80.0f, 80.0f}, {90.0f, 80.0f}, {-50.0f, -50.0f}};
    const uint16_t areas[5] = {1, 2, 3, 3, 4};
    for (int32_t slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(node(slot).x, expected[slot][0]);
        EXPECT_EQ(node(slot).y, expected[slot][1]);
        EXPECT_EQ(node(slot).areaId, areas[slot]);
        EXPECT_EQ(node(slot).linkCount, slot == 2 || slot == 3 ? 1 : 0);
    }
    EXPECT_TRUE(links(node(2), node(3)));
    EXPECT_TRUE(paths().isReachable(80.0f, 81.0f, 90.0f, 79.0f));
    EXPECT_FALSE(paths().isReachable(0.0f, 1.0f, 30.0f, 1.0f));
}

TEST_F(PathGraphFileTest, ABotDestroyedWithAQueuedRequestTakesItAlong) {
    build({});
    Actor* first = makeBot(1, 0.0f, -20.0f);
    Actor* second = makeBot(2, 0.0f, 20.0f);
    ASSERT_NE(first->aiBrain, nullptr);
    first->aiBrain->requestPath(0.0f, -20.0f, 10.0f, -20.0f);
    second->aiBrain->requestPath(0.0f, 20.0f, 10.0f, 20.0f);
    ASSERT_EQ(first->aiBrain->pathRequestState, 1);
    ASSERT_EQ(paths().requests.size(), 2u);
    // A new request first hands back the old one.
    first->aiBrain->requestPath(0.0f, -20.0f, 12.0f, -20.0f);
    ASSERT_EQ(paths().requests.size(), 2u);
    EXPECT_EQ(paths().requests[1].x2, 12.0f);

    world_->removeActor(first);
    world_release_scheduled_actors();
    ASSERT_EQ(world_->getActor(1), nullptr);
    ASSERT_EQ(paths().requests.size(), 1u);
    EXPECT_EQ(paths().requests[0].path, &second->aiBrain->path);
    for (int i = 0; i < 3; ++i) pathfinder();
    EXPECT_EQ(second->aiBrain->pathRequestState, 0);
    EXPECT_EQ(second->aiBrain->path.size(), 3u);
    EXPECT_EQ(freeTemporarySlots(), PathFinder::kTemporarySlots);
}

TEST_F(PathGraphFileTest, AWorldTornDownWithRequestsPendingFreesThemBeforeItsActors) {
    World* world = freshWorld();
    world->pathFinder.newPaths({{0.0, 0.0}, {15.0, 0.0}}, 2);
    for (int32_t id = 1; id <= 20; ++id) {
        Actor* bot = makeBot(id, static_cast<float>(id), -1.0f);
        bot->aiBrain->requestPath(static_cast<float>(id), -1.0f, 14.0f, 2.0f);
    }
    ASSERT_EQ(world->pathFinder.requests.size(), 20u);
    pathfinder(); // the first one is under way
    getGameLog().flush();
    currentWorld = nullptr;
    delete world;
    world_ = nullptr;
    const std::string log = getGameLog().text();
    EXPECT_LT(log.find("Delete pathfinder.\n"), log.find("Delete actors.\n"));
    world_ = new World(view_, false); // for the fixture's tear-down
    currentWorld = world_;
}

} // namespace
} // namespace pathtest
