// The world's queries on the real grid and index: actors near a point, items, the nearest
// actor and enemy, the light lists, the terrain outlines the wall index is built from
// (through a map saved and loaded), the overlay pass and the light recalculation.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "actor/ActorFixture.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "world/MapFile.h"

namespace {

class WorldQueries : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        getSinglePlayer().playerId = -1;
    }
    void TearDown() override {
        getSinglePlayer().playerId = -1;
        ActorFixture::TearDown();
    }

    static std::vector<int32_t> ids(const std::vector<Actor*>& actors) {
        std::vector<int32_t> out;
        for (const Actor* a : actors) out.push_back(a->id);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(WorldQueries, ActorsInRadiusClampTheCentreAndIncludeTheBoundary) {
    placed(1, ActorBot, 3.0f, 4.0f);       // exactly 5 from the origin
    placed(2, ActorBot, 3.0f, 4.01f);      // just beyond
    Actor* hidden = placed(3, ActorBot, 1.0f, 0.0f);
    hidden->hidden = 1;
    Actor* self = placed(4, ActorBot, 0.0f, 1.0f);
    placed(5, ActorItem, 1.0f, 1.0f);      // another layer
    EXPECT_EQ(ids(world_->getActorsInRadius(2, 0.0f, 0.0f, 5.0f, self)), (std::vector<int32_t>{1}));
    EXPECT_EQ(ids(world_->getActorsInRadius(2, 0.0f, 0.0f, 5.0f, nullptr)), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(ids(world_->getActorsInRadius(4, 0.0f, 0.0f, 5.0f, nullptr)), (std::vector<int32_t>{5}));

    // A centre beyond the map edge searches around the nearest point of the edge.
    placed(6, ActorBot, 119.0f, -119.0f);
    EXPECT_EQ(ids(world_->getActorsInRadius(2, 500.0f, -900.0f, 2.0f, nullptr)), (std::vector<int32_t>{6}));
    EXPECT_TRUE(world_->getActorsInRadius(2, 500.0f, -900.0f, 1.0f, nullptr).empty());
}

TEST_F(WorldQueries, TerrainActorsInARectangle) {
    placed(1, ActorTerrain, 2.0f, 2.0f);
    placed(2, ActorTerrain, 9.0f, 2.0f);
    placed(3, ActorTerrain, 3.0f, 3.0f)->hidden = 1;
    EXPECT_EQ(ids(world_->getTerrainActorsInRect(0.0f, 0.0f, 4.0f, 4.0f)), (std::vector<int32_t>{1}));
}

TEST_F(WorldQueries, HiddenItemsAreCountedButNotFound) {
    placed(1, ActorItem, 0, 0)->itemTypeId = 7;
    Actor* hidden = placed(2, ActorItem, 0, 0);
    hidden->itemTypeId = 7;
    hidden->hidden = 1;
    placed(3, ActorItem, 0, 0)->itemTypeId = 8;
    placed(4, ActorItem, 0, 0)->itemTypeId = 7;
    placed(5, ActorObject, 0, 0)->itemTypeId = 7;
    EXPECT_EQ(world_->countItems(7), 3);
    EXPECT_EQ(world_->countItems(-1), 4);
    EXPECT_EQ(world_->countItems(9), 0);
    EXPECT_EQ(world_->findItemOnGround(7, 0)->id, 1);
    EXPECT_EQ(world_->findItemOnGround(7, 1)->id, 4);
    EXPECT_EQ(world_->findItemOnGround(7, 2), nullptr);
    EXPECT_EQ(world_->findItemOnGround(-1, 1)->id, 3);
}

TEST_F(WorldQueries, NearestActorThroughAFilterFirstFoundOnTies) {
    placed(1, ActorBot, 2.0f, 0.0f);
    placed(2, ActorBot, 0.0f, 2.0f); // as near as 1; filed in a later row of the grid
    placed(3, ActorBot, 1.0f, 0.0f)->markForRemoval();
    placed(4, ActorBot, 0.5f, 0.0f)->hidden = 1;
    placed(5, ActorBot, 0.0f, 1.5f);
    placed(6, ActorBot, 3.0f, 3.0f); // in the square, beyond the radius
    const auto odd = [](Actor* a, void*) { return a->id % 2 == 1; };
    int32_t wanted = 6;
    const auto only = [](Actor* a, void* data) { return a->id == *static_cast<int32_t*>(data); };
    EXPECT_EQ(world_->findNearestActor(2, odd, nullptr, 0.0, 0.0, 4.0)->id, 5);
    EXPECT_EQ(world_->findNearestActor(2, nullptr, nullptr, 0.0, 0.0, 4.0)->id, 5);
    EXPECT_EQ(world_->findNearestActor(2, only, &wanted, 0.0, 0.0, 4.0), nullptr);
    EXPECT_EQ(world_->findNearestActor(2, only, &wanted, 0.0, 0.0, 4.25), world_->getActor(6));
    world_->getActor(5)->hidden = 1;
    EXPECT_EQ(world_->findNearestActor(2, nullptr, nullptr, 0.0, 0.0, 4.0)->id, 1);
}

TEST_F(WorldQueries, NearestEnemyWithinTenUnits) {
    addRace(1, "Wolf");                   // no showName: must be hostile to the player too
    addRace(2, "Bandit").showName = true; // shows its name: its side's relation decides
    Actor* player = placed(0, ActorBot, 50.0f, 50.0f);
    player->side = 4;
    getSinglePlayer().playerId = 0;
    const auto bot = [&](int32_t id, int32_t race, float x, double towardSide3, double towardPlayer) {
        Actor* b = placed(id, ActorBot, x, 0.0f);
        b->raceId = race;
        b->setRelationToSide(3, false, towardSide3);
        b->setRelationToSide(4, false, towardPlayer);
        return b;
    };
    bot(1, 1, 3.0f, -1.0, 0.5);   // a wolf at peace with the player
    bot(2, 2, 6.0f, -1.0, 0.5);   // a bandit hostile to side 3
    bot(3, 1, 9.0f, -1.0, -1.0);  // a wolf hostile to both
    bot(4, 2, 10.5f, -1.0, -1.0); // in the square, beyond 10
    EXPECT_EQ(world_->findNearestEnemy(3, 0.0, 0.0)->id, 2);
    world_->getActor(2)->hidden = 1;
    EXPECT_EQ(world_->findNearestEnemy(3, 0.0, 0.0)->id, 3);
    world_->getActor(3)->x = 10.0f;
    world_->actorGrid.updateActor(world_->getActor(3));
    EXPECT_EQ(world_->findNearestEnemy(3, 0.0, 0.0)->id, 3) << "exactly 10 away";
    world_->getActor(3)->x = 10.01f;
    world_->actorGrid.updateActor(world_->getActor(3));
    EXPECT_EQ(world_->findNearestEnemy(3, 0.0, 0.0), nullptr);
}

TEST_F(WorldQueries, LightLists) {
    world_->frameLights.clear();
    world_->addLight(1, false, 0, 5, 255, 0, 0, 10.0f, 10.0f, 0.0f);
    world_->addLight(2, false, 0, 0, 255, 0, 0, 1.0f, 1.0f, 0.0f); // radius 0: never
    world_->addLight(3, false, 0, 2, 255, 0, 0, -3.0f, 0.0f, 0.0f);
    const auto lit = [&](double x, double y, double w, double h) {
        std::vector<int32_t> out;
        for (const World::FrameLight* light : world_->getLightsInRect(x, y, w, h)) out.push_back(light->id);
        return out;
    };
    EXPECT_EQ(lit(0, 0, 0, 0), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(lit(0, 0, 5, 5), (std::vector<int32_t>{1}));   // light 1 reaches down to 5, 5
    EXPECT_EQ(lit(-1, -1, 2, 2), (std::vector<int32_t>{3})); // light 3 reaches to x = -1
    EXPECT_EQ(lit(-0.99, 0, 2, 2), (std::vector<int32_t>{}));

    Actor* lamp = placed(4, ActorLight, 2.0f, 3.0f);
    lamp->lightArea = 6.0;
    lamp->lightRed = 200;
    Actor* off = placed(5, ActorLight, 0.0f, 0.0f);
    off->hidden = 1;
    placed(6, ActorObject, 0.0f, 0.0f);
    std::vector<DynamicLight>& lights = world_->collectLights(false);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].lightId, 4);
    EXPECT_EQ(lights[0].radius, 6.0f);
    EXPECT_EQ(lights[0].red, 200);
    EXPECT_EQ(world_->collectLights(true).size(), 2u);
    EXPECT_EQ(&lights, &world_->staticLights);
}

TEST_F(WorldQueries, TerrainOutlinesGiveOpenSegmentsInWorldCoordinates) {
    Actor* terrain = make(3, ActorTerrain);
    terrain->graphicsOutline.addVertex(0.0f, 0.0f, 0.0f);
    terrain->graphicsOutline.addVertex(2.0f, 0.0f, 0.0f);
    terrain->graphicsOutline.addVertex(2.0f, 1.0f, 0.0f);
    terrain->x = 10.0f;
    terrain->y = 5.0f;
    terrain->angle = static_cast<float>(M_PI / 2);
    terrain->tallObject = 0;
    make(4, ActorObject)->graphicsOutline.addVertex(1.0f, 1.0f, 0.0f);
    const std::vector<World::TerrainSegment> segments = world_->collectTerrainSegments();
    ASSERT_EQ(segments.size(), 2u); // A-B and B-C, no C-A
    EXPECT_NEAR(segments[0].x1, 10.0f, 1e-5f);
    EXPECT_NEAR(segments[0].y1, 5.0f, 1e-5f);
    EXPECT_NEAR(segments[0].x2, 10.0f, 1e-5f); // turned a quarter: +x becomes +y
    EXPECT_NEAR(segments[0].y2, 7.0f, 1e-5f);
    EXPECT_NEAR(segments[1].x2, 9.0f, 1e-5f);
    EXPECT_NEAR(segments[1].y2, 7.0f, 1e-5f);
    EXPECT_EQ(segments[0].ownerActor, 3);
    EXPECT_EQ(segments[0].floorEdge, 0);
    EXPECT_EQ(segments[0].tallWall, 0);
}

// The path players take: a map saved and loaded gets its walls back from the terrain
// outlines, and a destroyed terrain actor takes its walls with it.
TEST_F(WorldQueries, AMapSavedAndLoadedGetsItsWallsBack) {
    std::filesystem::create_directories("maps");
    Actor* wall = make(3, ActorTerrain);
    wall->x = 0.0f;
    wall->y = 0.0f;
    // The map keeps a terrain outline as its chain shape: A, B, C, D.
    Polygon outline;
    for (const auto& [x, y] : {std::pair{-2.0f, 5.0f}, {2.0f, 5.0f}, {2.0f, 9.0f}, {-2.0f, 9.0f}})
        outline.addVertex(x, y, 0.0f);
    wall->makeChainShape(outline, 1.0f);
    ASSERT_TRUE(saveWorld(world_, "maps/walls.map", false, nullptr));

    currentWorld = nullptr;
    delete world_;
    world_ = new World(view_, false);
    currentWorld = world_;
    ASSERT_TRUE(loadWorld(world_, "maps/walls.map"));
    const FreeLine& index = *world_->freeLine;
    ASSERT_TRUE(index.hasCells());
    EXPECT_EQ(index.getSegmentCount(), 3);
    EXPECT_FALSE(world_->isLineFree(0.0f, 0.0f, 0.0f, 8.0f, nullptr, true, false, nullptr, false, false));
    EXPECT_FALSE(world_->isLineFree(1.0f, 7.0f, 3.0f, 7.0f, nullptr, true, false, nullptr, false, false));
    EXPECT_FALSE(world_->isLineFree(0.0f, 6.0f, 0.0f, 10.0f, nullptr, true, false, nullptr, false, false));
    EXPECT_TRUE(world_->isLineFree(-3.0f, 7.0f, -1.0f, 7.0f, nullptr, true, false, nullptr, false, false))
        << "no closing edge from D back to A";
    float hx = 0, hy = 0, nx = 0, ny = 0;
    EXPECT_EQ(raycast(0.0f, 0.0f, 0.0f, 8.0f, {}, nullptr, hx, hy, nx, ny, true, true, true, false),
              world_->getActor(3));
    EXPECT_FLOAT_EQ(hy, 5.0f);

    world_->destroyActor(world_->getActor(3));
    EXPECT_TRUE(world_->isLineFree(0.0f, 0.0f, 0.0f, 8.0f, nullptr, true, false, nullptr, false, false));
    EXPECT_TRUE(world_->isLineFree(1.0f, 7.0f, 3.0f, 7.0f, nullptr, true, false, nullptr, false, false));
    EXPECT_EQ(index.getFreeSegmentCount(), 3);
}

// A load that fails leaves no walls of the map before behind.
TEST_F(WorldQueries, AFailedLoadLeavesNoWalls) {
    std::filesystem::create_directories("maps");
    world_->freeLine->reset(world_);
    world_->freeLine->FreeLineAddLine(-1, 2, 1, 2, -1, 1, 0);
    testsupport::writeFile("maps/broken.map", std::string("\x17\x05\x00", 3));
    EXPECT_FALSE(loadWorld(world_, "maps/broken.map"));
    EXPECT_FALSE(world_->freeLine->hasCells());
    EXPECT_TRUE(world_->isLineFree(0, 0, 0, 4, nullptr, true, false, nullptr, false, false));
}

TEST_F(WorldQueries, OverlaysOfBotsThenObjectsThenItemsInTheVisibleArea) {
    CameraBounds = CameraRect{-10.0f, -10.0f, 10.0f, 10.0f};
    const auto labelled = [&](int32_t id, int32_t type, float x, const char* text) {
        Actor* a = placed(id, type, x, 0.0f);
        a->labelOn = 1;
        a->labelText = text;
        return a;
    };
    labelled(1, ActorItem, 0.0f, "item");
    labelled(2, ActorObject, 1.0f, "object");
    labelled(3, ActorBot, 10.5f, "bot");         // within the rectangle grown by 1
    labelled(4, ActorBot, 12.5f, "far bot");     // beyond it
    labelled(5, ActorTerrain, 0.0f, "terrain");  // not an overlay layer
    view_->clearDrawLayersForTests();
    world_->drawActorOverlays(0.016f);
    const std::set<std::string> labels{"item", "object", "bot", "far bot", "terrain"};
    std::vector<std::string> texts;
    for (int layer = 0; layer < 3; ++layer)
        for (const GuiDrawCommand& command : view_->queuedCommandsForTests(layer))
            if (labels.count(command.text)) texts.push_back(command.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"bot", "object", "item"}));
    CameraBounds = CameraRect{};
}

// Recalculating the light marks every actor's root node for a lighting update.
TEST_F(WorldQueries, RecalculatingLightsInvalidatesEveryRootNode) {
    Actor* a = make(1, ActorObject);
    Actor* b = make(2, ActorTerrain);
    a->getRootNode()->lightingDirty = false;
    b->getRootNode()->lightingDirty = false;
    world_->recalculateLights();
    EXPECT_TRUE(a->getRootNode()->lightingDirty);
    EXPECT_TRUE(b->getRootNode()->lightingDirty);
}

TEST_F(WorldQueries, CountsAwakeBodies) {
    EXPECT_EQ(world_->countActiveBodies(), 0); // static bodies never wake
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    b2Body* body = world_->physicsWorld->CreateBody(&definition);
    world_->physicsWorld->CreateBody(&definition);
    EXPECT_EQ(world_->countActiveBodies(), 2);
    body->SetAwake(false);
    EXPECT_EQ(world_->countActiveBodies(), 1);
}

} // namespace
