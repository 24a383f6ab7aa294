// Picking through the real camera (eye 25 above the origin, the mouse at the centre of a
// 1280 x 720 view): each picker's rules, pixel radii from the projection, the object
// picker shortening the mouse ray, the nearest answer in pixels and the highest terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "actor/ActorFixture.h"
#include "combat/Brain.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "terrain/ScenerySceneNode.h"

namespace {

// A surface every segment meets at a fixed fraction and height.
class SurfaceNode : public LayeringSceneNode {
public:
    SurfaceNode(float fraction, float height, int32_t type) : fraction_(fraction), height_(height), type_(type) {}
    int32_t getType() const override { return type_; }
    float intersectRay(const vmath::Vector3&, const vmath::Vector3& end, float& x, float& y, float& z,
                       bool flag) override {
        lastFlag = flag;
        x = end.x, y = end.y, z = height_;
        return fraction_;
    }
    bool lastFlag = false;

private:
    float fraction_, height_;
    int32_t type_;
};

class WorldPicking : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        world_->freeLine->reset(world_);
        view_->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        view_->setMouseForTests(640, 360);
        addRace(1, "Guard").showName = true;
        addRace(2, "Wolf");
        player = bot(0, 1, 20.0f, 0.0f);
        player->side = 1;
        getSinglePlayer().playerId = 0;
        ItemType& coin = addItemType(5, "Coin", "Coins");
        (void)coin;
        addItemType(6, "Marker", "Markers").onlyInEditor = true;
        addItemType(7, "Anchor", "Anchors").impossibleToPick = true;
    }
    void TearDown() override {
        for (auto& [actor, node] : nodes)
            if (actor && actor->getRootNode()) actor->getRootNode()->removeChild(node.get());
        nodes.clear();
        getSinglePlayer().playerId = -1;
        ActorFixture::TearDown();
    }

    Actor* bot(int32_t id, int32_t race, float x, float y) {
        Actor* b = placed(id, ActorBot, x, y);
        b->raceId = race;
        return b;
    }
    // A bot that likes (or hates) the player's side 1.
    Actor* friendly(int32_t id, float x) {
        Actor* b = bot(id, 1, x, 0.0f);
        b->setRelationToSide(1, false, 0.5);
        return b;
    }
    Actor* hostile(int32_t id, int32_t race, float x) {
        Actor* b = bot(id, race, x, 0.0f);
        b->setRelationToSide(1, false, -1.0);
        return b;
    }
    template <typename Node>
    Node* attach(Actor* actor, std::unique_ptr<Node> node) {
        Node* raw = node.get();
        actor->getRootNode()->addChild(raw);
        nodes.emplace_back(actor, std::move(node));
        return raw;
    }

    // The horizontal pixels of one world unit at the actor's top point.
    float pixelRadius(Actor* actor) {
        const vmath::Vector3 top{actor->x, actor->y, actor->getElevation() + actor->getCenterHeight()};
        int px, py, qx, qy;
        view_->worldToPixel(top, px, py);
        view_->worldToPixel(top + vmath::Vector3{1.0f, 0.0f, 0.0f}, qx, qy);
        return static_cast<float>(std::abs(qx - px));
    }

    Actor* pick(bool objects = true, bool bots = true) {
        rayStart[0] = 0.0f, rayStart[1] = 0.0f, rayStart[2] = -25.0f;
        rayEnd[0] = 0.0f, rayEnd[1] = 0.0f, rayEnd[2] = 0.0f;
        return world_->pickActorAtCursor(player, objects, bots, rayStart, rayEnd, 0.0, 0.0, 0.0, 0.0);
    }

    Actor* player = nullptr;
    float rayStart[3] = {}, rayEnd[3] = {};
    std::vector<std::pair<Actor*, std::unique_ptr<LayeringSceneNode>>> nodes;
};

TEST_F(WorldPicking, AHostileBotInSightIsTheAnswerAtOnce) {
    Actor* wolf = hostile(1, 2, 0.0f);
    wolf->setRelationToSide(1, false, -1.0);
    EXPECT_EQ(pick(), wolf);
    EXPECT_EQ(pick(true, false), nullptr) << "bots not picked";

    // A race without showName must be hostile to the session player's side too: it is.
    // A tall wall between the player and the bot hides it from the picker.
    Actor* rock = placed(9, ActorTerrain, 10.0f, 0.0f);
    world_->freeLine->FreeLineAddLine(10.0f, -5.0f, 10.0f, 5.0f, rock->id, 0, 1);
    EXPECT_EQ(pick(), nullptr);
    // A floor edge does not block the sight line.
    world_->freeLine->removeActorLines(rock->id);
    world_->freeLine->FreeLineAddLine(10.0f, -5.0f, 10.0f, 5.0f, -1, 1, 0);
    EXPECT_EQ(pick(), wolf);
    // Hidden bots are not picked.
    wolf->hidden = 1;
    EXPECT_EQ(pick(), nullptr);
}

TEST_F(WorldPicking, OtherBotsAndFollowersByTheirRules) {
    Actor* guard = friendly(1, 0.0f);
    const float r = pixelRadius(guard);
    ASSERT_GT(r, 4.0f);
    EXPECT_EQ(pick(), guard);

    struct Case {
        const char* what;
        bool follows, steered, noTalk, showName;
        float mouseOffset; // in pixel radii
        bool picked;
    };
    const Case cases[] = {
        {"friendly, inside its radius", false, false, false, true, 0.75f, true},
        {"friendly, outside its radius", false, false, false, true, 1.25f, false},
        {"no conversation", false, false, true, true, 0.0f, false},
        {"race without showName", false, false, false, false, 0.0f, false},
        {"follower at half size", true, false, false, true, 0.4f, true},
        {"follower beyond half size", true, false, false, true, 0.75f, false},
        {"steered follower at a quarter", true, true, false, true, 0.2f, true},
        {"steered follower beyond a quarter", true, true, false, true, 0.4f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        guard->aiBrain->leaderId = c.follows ? 0 : -1;
        guard->aiBrain->steeredByPointer = c.steered;
        guard->talkDisabled = c.noTalk;
        guard->raceId = c.showName ? 1 : 2;
        view_->setMouseForTests(640 + static_cast<int>(std::lround(c.mouseOffset * r)), 360);
        EXPECT_EQ(pick(), c.picked ? guard : nullptr);
    }
}

TEST_F(WorldPicking, ItemsByTheirItemTypeAndNotUnderScenery) {
    Actor* item = placed(1, ActorItem, 0.0f, 0.0f);
    for (const auto& [type, picked] : {std::pair{5, true}, {6, false}, {7, false}, {99, false}}) {
        SCOPED_TRACE(type);
        item->itemTypeId = type;
        EXPECT_EQ(pick(), picked ? item : nullptr);
    }
    item->itemTypeId = 5;
    // Under a scenery roof of a nearby object it is not picked.
    Actor* shelter = make(2, ActorObject);
    shelter->x = 6.0f;
    shelter->shapeKind = ShapeCircle;
    shelter->shapeWidth = 0.5f;
    world_->actorGrid.updateActor(shelter);
    Polygon roof;
    for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
        roof.addVertex(x, y, -3.0f);
    ScenerySceneNode* node =
        attach(shelter, std::make_unique<ScenerySceneNode>(roof, 1.0f, 0.0f, 0, 0.0f, 0.0f, false));
    float height = 0.0f;
    ASSERT_TRUE(node->getHeightAt(0.5f, 0.5f, height));
    EXPECT_EQ(height, -3.0f);
    EXPECT_FALSE(node->getHeightAt(1.5f, 0.0f, height));
    EXPECT_EQ(pick(), nullptr);
    // On top of it, it is.
    item->fixedElevation = 1;
    item->altitude = 3.5;
    EXPECT_EQ(pick(), item);
}

TEST_F(WorldPicking, TheObjectPickerShortensTheRayToItsHit) {
    Actor* crate = make(1, ActorObject);
    crate->shapeKind = ShapeCircle;
    crate->shapeWidth = 0.5f;
    ActorRecreatePhysics(crate);
    ASSERT_NE(crate->body, nullptr);
    world_->actorGrid.updateActor(crate);
    SurfaceNode* top = attach(crate, std::make_unique<SurfaceNode>(0.5f, -2.0f, SceneNodeModel));
    EXPECT_EQ(pick(), crate);
    EXPECT_TRUE(top->lastFlag);
    EXPECT_FLOAT_EQ(rayEnd[2], -12.5f);
    EXPECT_EQ(pick(false, true), nullptr) << "objects not picked";
    EXPECT_EQ(rayEnd[2], 0.0f);

    // Not draggable and without a use script: not a candidate.
    crate->draggable = 0;
    EXPECT_EQ(pick(), nullptr);
    crate->draggable = 1;

    // Of two objects the one hit nearer along the ray wins, even far from the ground point.
    Actor* tower = make(2, ActorObject);
    tower->x = 3.0f;
    tower->shapeKind = ShapeCircle;
    tower->shapeWidth = 0.5f;
    ActorRecreatePhysics(tower);
    world_->actorGrid.updateActor(tower);
    attach(tower, std::make_unique<SurfaceNode>(0.25f, -6.0f, SceneNodeScenery));
    EXPECT_EQ(pick(), tower);
    EXPECT_FLOAT_EQ(rayEnd[2], -18.75f);
}

TEST_F(WorldPicking, TheAnswerNearestToTheMouseInPixelsWins) {
    Actor* coin = placed(1, ActorItem, 0.0f, 0.0f);
    coin->itemTypeId = 5;
    Actor* guard = friendly(2, 0.5f);
    const float r = pixelRadius(guard);
    EXPECT_EQ(pick(), coin);
    view_->setMouseForTests(640 + static_cast<int>(std::lround(0.4f * r)), 360);
    EXPECT_EQ(pick(), guard);
}

TEST_F(WorldPicking, TheHighestTerrainUnderTheMouse) {
    EXPECT_EQ(world_->pickTerrainActor(false), nullptr);
    Actor* low = make(1, ActorTerrain);
    attach(low, std::make_unique<SurfaceNode>(0.5f, -1.0f, SceneNodeScenery));
    Actor* high = make(2, ActorTerrain);
    SurfaceNode* highNode = attach(high, std::make_unique<SurfaceNode>(0.5f, -3.0f, SceneNodeScenery));
    Actor* missed = make(3, ActorTerrain);
    attach(missed, std::make_unique<SurfaceNode>(0.0f, -9.0f, SceneNodeScenery));
    make(4, ActorObject); // not terrain
    EXPECT_EQ(world_->pickTerrainActor(false), high);
    EXPECT_TRUE(highNode->lastFlag);
    // Floor-attached terrain is skipped when asked.
    high->roof = 1;
    EXPECT_EQ(world_->pickTerrainActor(true), low);
    EXPECT_EQ(world_->pickTerrainActor(false), high);
    // A later hit at the same height replaces an earlier one.
    Actor* same = make(5, ActorTerrain);
    attach(same, std::make_unique<SurfaceNode>(0.5f, -3.0f, SceneNodeScenery));
    EXPECT_EQ(world_->pickTerrainActor(false), same);
}

} // namespace
