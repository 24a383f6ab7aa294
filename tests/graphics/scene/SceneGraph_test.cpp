// The scene graph base: flat lists through the nearest layering ancestor, the depth sort,
// culling and highlighted parents, device states around each node, transforms, the walk
// of release and restore, and ownership (a destroyed node never destroys its children).
// Drawn on the recording device of a scripted view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "platform/RecordingRenderDevice.h"

using platform::RenderState;

namespace {

// What a probe saw when it was drawn.
struct Drawn {
    std::string name;
    bool sameType = false;
    bool parentIsLayering = false;
    float depthBias = 0.0f;
    uint32_t cullMode = 0;
};

// A drawable node of a chosen type that notes its draws, frustum answer and device calls.
class Probe : public LayeringSceneNode {
public:
    Probe(platform::RenderDevice* device, std::vector<Drawn>* log, const std::string& label, int32_t type = 6)
        : LayeringSceneNode(device), log_(log), type_(type) {
        name = label;
    }
    int32_t getType() const override { return type_; }
    bool isInFrustum() override { return inFrustum; }
    void render(int32_t, bool parentIsLayering, bool sameTypeAsPrevious, int32_t) override {
        CameraBounds.nodeType = type_;
        Drawn d;
        d.name = name;
        d.sameType = sameTypeAsPrevious;
        d.parentIsLayering = parentIsLayering;
        if (device) {
            d.depthBias = platform::bitsFloat(device->getRenderState(RenderState::DepthBias));
            d.cullMode = device->getRenderState(RenderState::CullMode);
        }
        log_->push_back(d);
    }
    void releaseDeviceObjects() override {
        ++released;
        LayeringSceneNode::releaseDeviceObjects();
    }
    void restoreDeviceObjects() override {
        ++restored;
        LayeringSceneNode::restoreDeviceObjects();
    }
    bool inFrustum = true;
    int released = 0, restored = 0;

private:
    std::vector<Drawn>* log_;
    int32_t type_;
};

class SceneGraph : public testing::Test {
protected:
    void SetUp() override {
        useScriptedViewForTests(ScriptedView{});
        view_ = std::make_unique<View>();
        ASSERT_TRUE(view_->ready);
        device_ = view_->device;
    }
    void TearDown() override {
        view_.reset();
        useScriptedViewForTests(std::nullopt);
        CameraBounds = CameraRect{};
    }
    Probe* probe(const std::string& label, int32_t type = 6) {
        owned_.push_back(std::make_unique<Probe>(device_, &drawn_, label, type));
        return owned_.back().get();
    }
    LayeringSceneNode* plain() {
        plain_.push_back(std::make_unique<LayeringSceneNode>(device_));
        return plain_.back().get();
    }
    static void placeAtDepth(LayeringSceneNode* node, float z) { node->setLocalMatrix(vmath::translation(0, 0, z)); }
    std::vector<std::string> drawnNames() const {
        std::vector<std::string> names;
        for (const Drawn& d : drawn_) names.push_back(d.name);
        return names;
    }
    // One frame of the node, with fresh world matrices.
    void frame(LayeringSceneNode& node) {
        drawn_.clear();
        node.updateTransforms();
        node.render(0, false, false, 0);
    }

    std::unique_ptr<View> view_;
    platform::RenderDevice* device_ = nullptr;
    std::vector<Drawn> drawn_;
    // Declared after the view's members go first: nodes are destroyed before the plain
    // nodes they may hang in and in any order, which the ownership rule allows.
    std::vector<std::unique_ptr<LayeringSceneNode>> plain_;
    std::vector<std::unique_ptr<Probe>> owned_;
};

using List = std::vector<LayeringSceneNode*>;

TEST_F(SceneGraph, FlatListsFollowAddMoveAndRemoveThroughTheNearestLayeringAncestor) {
    LayeringSceneNode* layer = plain();
    layer->setLayering(true);
    LayeringSceneNode* other = plain();
    other->setLayering(true);
    LayeringSceneNode* actorRoot = plain();  // type 0: never listed
    Probe* body = probe("body");
    Probe* hand = probe("hand");
    actorRoot->addChild(body);
    body->addChild(hand);

    // A model two levels under the layering node is listed; the plain root is not.
    layer->addChild(actorRoot);
    EXPECT_EQ(layer->flatList, (List{body, hand}));
    EXPECT_EQ(actorRoot->flatList, List{});

    // Adding to its own parent again changes nothing.
    layer->addChild(actorRoot);
    EXPECT_EQ(layer->children, List{actorRoot});
    EXPECT_EQ(layer->flatList, (List{body, hand}));

    // A node added below an already listed subtree joins the list.
    Probe* ring = probe("ring");
    hand->addChild(ring);
    EXPECT_EQ(layer->flatList, (List{body, hand, ring}));

    // Another parent moves the subtree's entries to the new layering ancestor.
    other->addChild(actorRoot);
    EXPECT_EQ(actorRoot->getParent(), other);
    EXPECT_EQ(layer->children, List{});
    EXPECT_EQ(layer->flatList, List{});
    EXPECT_EQ(other->flatList, (List{body, hand, ring}));

    // Removing the actor root removes every entry below it.
    EXPECT_TRUE(other->removeChild(actorRoot));
    EXPECT_FALSE(other->removeChild(actorRoot));
    EXPECT_EQ(actorRoot->getParent(), nullptr);
    EXPECT_EQ(other->flatList, List{});
    EXPECT_EQ(body->getParent(), actorRoot) << "the subtree stays whole";

    // After removeAllChildren a former child can be added to the same node again.
    layer->addChild(body);
    layer->addChild(actorRoot);
    layer->removeAllChildren();
    EXPECT_EQ(layer->flatList, List{});
    EXPECT_EQ(body->getParent(), nullptr);
    layer->addChild(body);
    EXPECT_EQ(body->getParent(), layer);
    EXPECT_EQ(layer->flatList, (List{body, hand, ring}));

    // Null is ignored everywhere.
    layer->addChild(nullptr);
    layer->addFlat(nullptr);
    layer->removeFlat(nullptr);
    EXPECT_EQ(layer->children, List{body});
}

TEST_F(SceneGraph, LayeringSetLateListsOnlyNodesAddedAfterwards) {
    LayeringSceneNode* node = plain();
    Probe* early = probe("early");
    node->addChild(early);
    node->setLayering(true);
    EXPECT_EQ(node->flatList, List{});
    Probe* late = probe("late");
    node->addChild(late);
    EXPECT_EQ(node->flatList, List{late});
}

TEST_F(SceneGraph, ADestroyedNodeLeavesItsParentAndFreesItsChildrenWithoutDestroyingThem) {
    const int32_t before = liveSceneNodeCount;
    LayeringSceneNode layer(device_);
    layer.setLayering(true);
    auto root = std::make_unique<LayeringSceneNode>(device_);
    Probe* model = probe("model");
    Probe* sprite = probe("sprite", 1);
    root->addChild(model);
    model->addChild(sprite);
    layer.addChild(root.get());
    EXPECT_EQ(liveSceneNodeCount, before + 4);
    ASSERT_EQ(layer.flatList.size(), 2u);

    root.reset();
    EXPECT_EQ(layer.children, List{});
    EXPECT_EQ(layer.flatList, List{}) << "the descendants left the list with it";
    EXPECT_EQ(model->getParent(), nullptr);
    EXPECT_EQ(sprite->getParent(), model) << "grandchildren keep their parent";
    EXPECT_EQ(liveSceneNodeCount, before + 3);

    // A second reference (the floor drawn again from layer 2) keeps its real parent when
    // the layer holding the reference goes.
    LayeringSceneNode realParent(device_);
    realParent.addChild(model);
    {
        LayeringSceneNode second(device_);
        second.appendChildReference(model);
        EXPECT_EQ(second.children, List{model});
        second.removeAllChildren();
        EXPECT_EQ(model->getParent(), &realParent);
        second.appendChildReference(model);
    }
    EXPECT_EQ(model->getParent(), &realParent);
}

TEST_F(SceneGraph, StableDepthSortDrawsTheFarthestFirstAndKeepsTiesInLastFramesOrder) {
    LayeringSceneNode* layer = plain();
    layer->setLayering(true);
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    Probe* d = probe("d");
    for (Probe* p : {a, b, c, d}) layer->addChild(p);
    placeAtDepth(a, 1.0f);
    placeAtDepth(b, 3.0f);
    placeAtDepth(c, 1.0f);
    placeAtDepth(d, 2.0f);
    frame(*layer);
    // z grows away from the camera: largest z first; a and c tie and keep their order.
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"b", "d", "a", "c"}));

    // Ties keep the order of the previous frame, not the insertion order.
    placeAtDepth(c, 5.0f);
    frame(*layer);
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"c", "b", "d", "a"}));
    placeAtDepth(c, 1.0f);
    placeAtDepth(a, 1.0f);
    frame(*layer);
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"b", "d", "c", "a"}));

    // A zOffset of -1 draws a node after one 0.5 nearer the camera.
    LayeringSceneNode* layer2 = plain();
    layer2->setLayering(true);
    Probe* lifted = probe("lifted");
    Probe* nearer = probe("nearer");
    layer2->addChild(nearer);
    layer2->addChild(lifted);
    placeAtDepth(lifted, 0.0f);
    lifted->setZOffset(-1.0f);
    placeAtDepth(nearer, -0.5f);
    frame(*layer2);
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"nearer", "lifted"}));
    EXPECT_TRUE(drawn_[0].parentIsLayering);
}

TEST_F(SceneGraph, CulledChildrenAreDrawnOnlyUnderAHighlightedParentAndInvisibleOnesNever) {
    LayeringSceneNode* parent = plain();
    Probe* inside = probe("inside");
    Probe* outside = probe("outside");
    outside->inFrustum = false;
    parent->addChild(inside);
    parent->addChild(outside);
    frame(*parent);
    EXPECT_EQ(drawnNames(), std::vector<std::string>{"inside"});
    EXPECT_FALSE(drawn_[0].parentIsLayering);

    parent->highlightOn();
    EXPECT_TRUE(outside->highlighted) << "the whole subtree";
    frame(*parent);
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"inside", "outside"}));
    parent->highlightOff();
    EXPECT_FALSE(inside->highlighted);

    // An invisible node draws nothing, and keeps its world matrix dirty.
    inside->setVisible(false);
    parent->setVisible(false);
    EXPECT_FALSE(inside->isVisible());
    parent->worldDirty = true;
    frame(*parent);
    EXPECT_TRUE(drawn_.empty());
    EXPECT_TRUE(parent->worldDirty);
}

TEST_F(SceneGraph, DepthBiasAndCullModeAreSetPerNodeAndRestoredAfterIt) {
    LayeringSceneNode* parent = plain();
    Probe* biased = probe("biased");
    Probe* twoSided = probe("twoSided", 1);
    Probe* plainModel = probe("plain", 1);
    biased->setDepthBias(2.0f);
    twoSided->setBackfaceCulling(false);
    for (Probe* p : {biased, twoSided, plainModel}) parent->addChild(p);
    device_->setRenderState(RenderState::CullMode, platform::rs(platform::CullMode::CounterClockwise));
    frame(*parent);
    ASSERT_EQ(drawn_.size(), 3u);
    EXPECT_FLOAT_EQ(drawn_[0].depthBias, 0.01f);
    EXPECT_EQ(drawn_[1].depthBias, 0.0f);
    EXPECT_EQ(drawn_[1].cullMode, platform::rs(platform::CullMode::None));
    EXPECT_EQ(drawn_[2].cullMode, platform::rs(platform::CullMode::CounterClockwise));
    EXPECT_EQ(device_->getRenderState(RenderState::DepthBias), platform::floatBits(0.0f));
    EXPECT_EQ(device_->getRenderState(RenderState::CullMode), platform::rs(platform::CullMode::CounterClockwise));

    // The same-type flag compares with the type the previous node left (the parent's own
    // type for the first), and drawn nodes have clean world matrices.
    EXPECT_FALSE(drawn_[0].sameType);
    EXPECT_FALSE(drawn_[1].sameType);
    EXPECT_TRUE(drawn_[2].sameType);
    EXPECT_EQ(CameraBounds.nodeType, 1);
    for (Probe* p : {biased, twoSided, plainModel}) EXPECT_FALSE(p->worldDirty);
    EXPECT_FALSE(parent->worldDirty);
}

TEST_F(SceneGraph, TransformsFollowTheLocalMatricesAndSpheresTheWorldMatrix) {
    LayeringSceneNode* root = plain();
    LayeringSceneNode* child = plain();
    LayeringSceneNode* grandchild = plain();
    root->addChild(child);
    child->addChild(grandchild);
    root->setLocalMatrix(vmath::translation(10, 0, 0));
    EXPECT_EQ(root->getWorldMatrix().m[3][0], 10.0f) << "without a parent at once";
    child->setLocalMatrix(vmath::scaling(2, 2, 2));
    grandchild->setLocalMatrix(vmath::translation(1, 2, 3));
    grandchild->boundingSphere.localRadius = 1.5f;
    grandchild->boundingSphere.localCenter[1] = 1.0f;
    root->updateTransforms();
    const vmath::Vector3 at = grandchild->getWorldPosition();
    EXPECT_FLOAT_EQ(at.x, 12.0f);
    EXPECT_FLOAT_EQ(at.y, 4.0f);
    EXPECT_FLOAT_EQ(at.z, 6.0f);
    root->updateBoundingSphere();
    EXPECT_FLOAT_EQ(grandchild->boundingSphere.worldRadius, 3.0f);
    EXPECT_FLOAT_EQ(grandchild->boundingSphere.worldCenter[1], 6.0f);

    // A clean node is not recomputed; a new local matrix marks the subtree.
    grandchild->worldDirty = false;
    grandchild->moved = false;
    grandchild->worldMatrix = vmath::identity();
    root->updateTransforms();
    EXPECT_EQ(grandchild->getWorldPosition().x, 0.0f);
    child->setLocalMatrix(vmath::identity());
    EXPECT_TRUE(grandchild->worldDirty);
    EXPECT_TRUE(grandchild->moved);
    root->updateTransforms();
    EXPECT_FLOAT_EQ(grandchild->getWorldPosition().x, 11.0f);
}

TEST_F(SceneGraph, LightingColourAndEmissiveSettersMarkTheLightingDirty) {
    LayeringSceneNode* parent = plain();
    LayeringSceneNode* child = plain();
    parent->addChild(child);
    parent->lightingDirty = child->lightingDirty = false;
    parent->setColorOffset(0, 0, 0);
    EXPECT_FALSE(parent->lightingDirty) << "unchanged";
    parent->setColorOffset(5, -3, 2);
    EXPECT_TRUE(parent->lightingDirty);
    EXPECT_EQ(child->getColorOffsetGreen(), -3) << "passed to the children";
    EXPECT_TRUE(child->lightingDirty);
    child->lightingDirty = false;
    child->setEmissiveColor(0, 0, 0);
    EXPECT_FALSE(child->lightingDirty);
    child->setEmissiveColor(1, 0, 0);
    EXPECT_TRUE(child->lightingDirty);
    parent->lightingDirty = child->lightingDirty = false;
    parent->invalidateLighting();
    EXPECT_TRUE(child->lightingDirty);
}

TEST_F(SceneGraph, ReleaseAndRestoreWalkTheRealTreeAlsoBelowLayeringNodes) {
    LayeringSceneNode* layer = plain();
    layer->setLayering(true);
    LayeringSceneNode* actorRoot = plain();
    Probe* part = probe("part");
    Probe* under = probe("under");
    layer->addChild(actorRoot);
    actorRoot->addChild(part);
    part->addChild(under);
    layer->releaseDeviceObjects();
    layer->restoreDeviceObjects();
    EXPECT_EQ(part->released, 1);
    EXPECT_EQ(under->released, 1);
    EXPECT_EQ(under->restored, 1);

    // A second reference (the floor listed again in layer 2) is reached once.
    LayeringSceneNode second(device_);
    second.appendChildReference(part);
    layer->releaseDeviceObjects();
    second.releaseDeviceObjects();
    second.restoreDeviceObjects();
    EXPECT_EQ(part->released, 2);
    EXPECT_EQ(part->restored, 1);
    second.removeAllChildren();
    layer->restoreDeviceObjects();

    // The view's reset reaches the nodes in its layers.
    view_->renderLayers[1].addChild(layer);
    view_->releaseVolatiles();
    view_->recreateVolatiles();
    EXPECT_EQ(under->released, 3);
    EXPECT_EQ(under->restored, 3);
    view_->renderLayers[1].removeChild(layer);
}

TEST_F(SceneGraph, TheViewsLayersHangUnderItsRootAndTwoOfThemSort) {
    ASSERT_EQ(view_->rootNode.children.size(), static_cast<size_t>(kRenderLayerCount));
    for (int i = 0; i < kRenderLayerCount; ++i) {
        EXPECT_EQ(view_->renderLayers[i].getParent(), &view_->rootNode);
        EXPECT_EQ(view_->renderLayers[i].layering, i == 1 || i == 4) << "layer " << i;
        EXPECT_EQ(view_->renderLayers[i].device, view_->device);
    }
    // renderScene draws the layers in order through the root.
    Probe* floorLike = probe("floor", 3);
    Probe* actorPart = probe("actor");
    view_->renderLayers[1].addChild(actorPart);
    view_->renderLayers[0].addChild(floorLike);
    view_->renderScene(0.016f);
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"floor", "actor"}));
    view_->renderLayers[0].removeAllChildren();
    view_->renderLayers[1].removeAllChildren();
}

} // namespace
