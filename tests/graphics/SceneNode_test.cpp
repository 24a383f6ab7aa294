/*
 * Tests three scene node behaviours: parents own their children and a deleted node leaves its
 * parent; a child's world matrix is built from its parent's; and disc meshes are shared per
 * parameter pair.
 */
#include <gtest/gtest.h>

#include "graphics/scene/LayeringSceneNode.h"
#include "graphics/scene/ModelSceneNode.h"
#include "graphics/scene/SpriteSceneNode.h"

namespace {

TEST(SceneNode, ParentsOwnChildrenAndDeletedNodesDetach) {
    auto* layer = new LayeringSceneNode(nullptr);
    auto* root = new LayeringSceneNode(nullptr);
    // This sprite is first a grandchild of layer, so isBelow must look past its direct parent.
    auto* sprite = new SpriteSceneNode(nullptr, 4, true, false);
    layer->addChild(root);
    root->addChild(sprite);
    EXPECT_EQ(sprite->getParent(), root);
    EXPECT_TRUE(sprite->isBelow(layer));
    EXPECT_EQ(sprite->getType(), SceneNodeSprite);

    // Moving a node to another parent takes it from the first.
    auto* other = new LayeringSceneNode(nullptr);
    other->addChild(sprite);
    EXPECT_TRUE(root->getChildren().empty());
    delete sprite; // a deleted node leaves its parent
    EXPECT_TRUE(other->getChildren().empty());
    delete other;

    root->removeAllChildren();
    root->detachFromParent();
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_TRUE(layer->getChildren().empty());
    layer->addChild(root);
    // root is still a child of layer here, so deleting layer frees it too.
    delete layer; // and deletes its children
}

TEST(SceneNode, WorldMatricesFollowTheParents) {
    LayeringSceneNode layer(nullptr);
    auto* child = new LayeringSceneNode(nullptr);
    layer.addChild(child);
    layer.setLocalMatrix(vmath::translation(1.0f, 2.0f, 3.0f));
    child->setLocalMatrix(vmath::scaling(2.0f, 2.0f, 2.0f));
    // Called on the parent, this must update the child's world matrix before it is read.
    layer.updateTransforms();
    // The child's scaling is applied first, then the parent's translation: (1,0,0) becomes
    // (2,0,0), then (3,2,3).
    const vmath::Vector3 p = vmath::transformCoord(vmath::Vector3{1, 0, 0}, child->getWorldMatrix());
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
}

TEST(SceneNode, DiscMeshesAreCachedPerParameters) {
    const DiscMesh* cone = getDiscMesh(0, 1);
    EXPECT_EQ(getDiscMesh(0, 1), cone);
    EXPECT_NE(getDiscMesh(1, 1), cone);
    ModelSceneNode node(nullptr, cone);
    EXPECT_EQ(node.getType(), SceneNodeModel);
    EXPECT_EQ(node.disc, cone);
}

} // namespace
