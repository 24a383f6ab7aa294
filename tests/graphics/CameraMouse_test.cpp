// The mouse's world point over scenery: terrain and objects near the mouse are asked for
// the eye-to-ground segment, the highest surface above the floor wins, and hidden,
// skipped and floor-attached actors, other node types and hits below the floor count
// for nothing.
#include <gtest/gtest.h>

#include "actor/ActorFixture.h"
#include "graphics/scene/LayeringSceneNode.h"

namespace {

// A scenery surface at a fixed height: every segment hits it there.
class SurfaceNode : public LayeringSceneNode {
public:
    SurfaceNode(float height, int32_t type) : height_(height), type_(type) {}
    int32_t getType() const override { return type_; }
    float intersectRay(const vmath::Vector3& start, const vmath::Vector3& end, float& x, float& y, float& z,
                       bool flag) override {
        ++asked;
        lastStart = start;
        lastEnd = end;
        lastFlag = flag;
        x = end.x;
        y = end.y;
        z = height_;
        return 0.5f;
    }
    int asked = 0;
    vmath::Vector3 lastStart, lastEnd;
    bool lastFlag = false;

private:
    float height_;
    int32_t type_;
};

class CameraMouse : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        setFloorHeights([](float, float) { return -1.0f; });
        view_->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        view_->setMouseForTests(640, 360);  // over (0, 0)
    }
    void TearDown() override {
        for (auto& [actor, node] : surfaces) actor->getRootNode()->removeChild(node.get());
        surfaces.clear();
        ActorFixture::TearDown();
    }
    SurfaceNode* withSurface(int32_t id, int32_t type, float x, float height, int32_t nodeType = SceneNodeScenery) {
        Actor* actor = make(id, type);
        actor->x = x;
        actor->y = 0.0f;
        world_->actorGrid.updateActor(actor);
        auto node = std::make_unique<SurfaceNode>(height, nodeType);
        SurfaceNode* raw = node.get();
        actor->getRootNode()->addChild(raw);
        surfaces.emplace_back(actor, std::move(node));
        return raw;
    }
    float mouseHeight(const std::vector<int32_t>& skip = {}) {
        return view_->getMouseWorldPosition(0.0f, skip).z;
    }
    std::vector<std::pair<Actor*, std::unique_ptr<SurfaceNode>>> surfaces;
};

TEST_F(CameraMouse, TheHighestSceneryAboveTheFloorHoldsTheMouse) {
    EXPECT_EQ(mouseHeight(), -1.0f);  // the floor alone

    SurfaceNode* rock = withSurface(1, ActorObject, 2.0f, -3.0f);
    const vmath::Vector3 mouse = view_->getMouseWorldPosition(0.0f, {});
    EXPECT_EQ(mouse.z, -3.0f);
    const vmath::Vector3 expected = view_->screenToWorld(640.0f, 360.0f, -3.0f);
    EXPECT_EQ(mouse.x, expected.x);
    EXPECT_EQ(mouse.y, expected.y);
    // The segment runs from the eye to the ground point, with the flag set.
    EXPECT_EQ(rock->lastStart.z, -25.0f);
    EXPECT_NEAR(rock->lastEnd.z, 0.0f, 1e-5f);
    EXPECT_TRUE(rock->lastFlag);

    withSurface(2, ActorTerrain, -4.0f, -6.0f);
    EXPECT_EQ(mouseHeight(), -6.0f);  // the higher surface
    EXPECT_EQ(mouseHeight({2}), -3.0f);  // skipped by id
    surfaces[1].first->hidden = 1;
    EXPECT_EQ(mouseHeight(), -3.0f);
    surfaces[1].first->hidden = 0;
    surfaces[1].first->roof = 1;  // floor-attached terrain
    EXPECT_EQ(mouseHeight(), -3.0f);
}

TEST_F(CameraMouse, OtherNodesFarActorsAndHitsBelowTheFloorCountForNothing) {
    SurfaceNode* model = withSurface(1, ActorObject, 1.0f, -8.0f, SceneNodeModel);
    SurfaceNode* far = withSurface(2, ActorObject, 30.0f, -8.0f);
    withSurface(3, ActorObject, -1.0f, 0.5f);  // below the floor (-1)
    EXPECT_EQ(mouseHeight(), -1.0f);
    EXPECT_EQ(model->asked, 0);
    EXPECT_EQ(far->asked, 0);
    Actor* item = make(4, ActorItem);  // items are not searched
    world_->actorGrid.updateActor(item);
    auto node = std::make_unique<SurfaceNode>(-9.0f, SceneNodeScenery);
    item->getRootNode()->addChild(node.get());
    EXPECT_EQ(mouseHeight(), -1.0f);
    EXPECT_EQ(node->asked, 0);
    item->getRootNode()->removeChild(node.get());
}

} // namespace
