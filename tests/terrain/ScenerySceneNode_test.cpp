#include <gtest/gtest.h>

#include "terrain/ScenerySceneNode.h"

namespace {

TEST(ScenerySceneNode, KeepsItsOwnOutlineCopy) {
    Polygon outline;
    outline.addVertex(0, 0, 1);
    outline.addVertex(2, 0, 2);
    outline.addVertex(0, 2, 3);
    outline.vertices[1].edgeTexture = "textures/edge.png";

    ScenerySceneNode node(outline, 0.5f, 0.25f, 1, 2.0f, 10.0f, true);
    outline.vertices[1].edgeTexture = "changed";
    ASSERT_EQ(node.getPolygon().vertices.size(), 3u);
    EXPECT_EQ(node.getPolygon().vertices[1].edgeTexture, "textures/edge.png");
    EXPECT_EQ(node.textureScale(), 0.5f);
    EXPECT_EQ(node.height(), 10.0f);
    EXPECT_TRUE(node.subdivision());

    node.setPolygon(outline);
    EXPECT_EQ(node.getPolygon().vertices[1].edgeTexture, "changed");
}

} // namespace
