#include <gtest/gtest.h>

#include <cmath>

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

Polygon squareWithEdges(float side, const std::vector<std::string>& edges, float z = 0.0f) {
    // Counter-clockwise (y up), so every rim lies inside.
    Polygon polygon;
    polygon.addVertex(0, 0, z);
    polygon.addVertex(side, 0, z);
    polygon.addVertex(side, side, z);
    polygon.addVertex(0, side, z);
    for (size_t i = 0; i < edges.size() && i < 4; ++i) polygon.vertices[i].edgeTexture = edges[i];
    return polygon;
}

ScenerySettings wallOf(float height, float scale = 1.0f) {
    ScenerySettings settings;
    settings.effect = Terrain3dWall;
    settings.height = height;
    settings.textureScaleX = scale;
    settings.textureScaleY = scale;
    return settings;
}

bool allFinite(const std::vector<SceneryVertex>& vertices) {
    for (const SceneryVertex& v : vertices)
        for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v})
            if (!std::isfinite(f)) return false;
    return true;
}

TEST(SceneryWalls, SidesRimsAndTheirTextureRules) {
    // Plain "stone.png" (half mode: no "+" image), a tiled "_moss.png", an empty edge, and
    // "stone.png" again: one side batch per texture in order of first use.
    ScenerySceneNode node(squareWithEdges(6, {"stone.png", "_moss.png", "", "stone.png"}, 1.0f), wallOf(3.0f, 2.0f));
    ASSERT_EQ(node.topVertexCount() > 0, true);
    for (const SceneryVertex& vertex : node.topVertices()) EXPECT_EQ(vertex.z, -2.0f) << "raised by the height";
    ASSERT_EQ(node.sideBatches().size(), 2u);
    EXPECT_EQ(node.sideBatches()[0].name, "stone.png");
    EXPECT_EQ(node.sideBatches()[1].name, "_moss.png");
    ASSERT_EQ(node.rimBatches().size(), 1u) << "tiled textures get no rim";
    EXPECT_TRUE(node.hasRims());

    const SceneryStripBatch& stone = node.sideBatches()[0];
    ASSERT_EQ(stone.vertexCount, 8);
    ASSERT_EQ(stone.indexCount, 12);
    // Edge 0: u from offset - 0.5 by L / 3; half mode v 0.5 at the top, 1 at the ground.
    EXPECT_FLOAT_EQ(stone.vertices[0].u, -0.5f);
    EXPECT_FLOAT_EQ(stone.vertices[2].u, 1.5f);
    EXPECT_EQ(stone.vertices[0].z, -2.0f);
    EXPECT_EQ(stone.vertices[1].z, 0.0f);
    EXPECT_EQ(stone.vertices[0].v, 0.5f);
    EXPECT_EQ(stone.vertices[1].v, 1.0f);
    EXPECT_FLOAT_EQ(stone.vertices[0].ny, -1.0f) << "outward normal of the bottom edge";
    // Edge 3 follows the empty edge: u starts again at 0.
    EXPECT_FLOAT_EQ(stone.vertices[4].u, 0.0f);
    EXPECT_FLOAT_EQ(stone.vertices[6].u, 2.0f);

    // Tiled edge 1: u runs on from edge 0 by L / scale, v = z / scaleY + 1 at the top.
    const SceneryStripBatch& moss = node.sideBatches()[1];
    EXPECT_FLOAT_EQ(moss.vertices[0].u, 1.5f);
    EXPECT_FLOAT_EQ(moss.vertices[2].u, 4.5f);
    EXPECT_FLOAT_EQ(moss.vertices[0].v, 0.0f);
    EXPECT_FLOAT_EQ(moss.vertices[1].v, 1.0f);

    // Rims: inside the square, at the top, width 1 without a texture, v 0.505 .. 0.005.
    const SceneryStripBatch& rim = node.rimBatches()[0];
    ASSERT_EQ(rim.vertexCount, 8);
    for (const SceneryVertex& vertex : rim.vertices) {
        EXPECT_EQ(vertex.z, -3.0f);
        EXPECT_GE(vertex.x, -1e-4f);
        EXPECT_LE(vertex.x, 6.0001f);
        EXPECT_GE(vertex.y, -1e-4f);
        EXPECT_LE(vertex.y, 6.0001f);
    }
    EXPECT_NEAR(rim.vertices[0].x, 1.0f, 1e-4f) << "P1 on the corner bisector at width 1";
    EXPECT_NEAR(rim.vertices[0].y, 1.0f, 1e-4f);
    EXPECT_NEAR(rim.vertices[0].v, 0.005f, 1e-4f);
    EXPECT_EQ(rim.vertices[1].v, 0.5f);

    // The bounding sphere reaches the side strips' feet and the raised top.
    EXPECT_GT(node.boundingSphere.localRadius, std::sqrt(18.0f + 1.0f) - 0.01f);
}

TEST(SceneryWalls, HeightZeroPlainEdgesKeepOnlyRimsAndNarrowWallsGetTriangleRims) {
    ScenerySceneNode flat(squareWithEdges(6, {"stone.png", "_moss.png", "stone.png", "stone.png"}), wallOf(0.0f));
    EXPECT_TRUE(flat.sideBatches().empty());
    ASSERT_EQ(flat.rimBatches().size(), 1u);
    EXPECT_EQ(flat.rimBatches()[0].vertexCount, 12);

    // A unit square: the corner bisectors of the edge meet 0.5 from it, nearer than the
    // rim's width 1, so the rim is a triangle with its apex there.
    ScenerySceneNode narrow(squareWithEdges(1, {"stone.png"}), wallOf(1.0f));
    ASSERT_EQ(narrow.rimBatches().size(), 1u);
    EXPECT_EQ(narrow.rimBatches()[0].vertexCount, 3);
    EXPECT_EQ(narrow.rimBatches()[0].indexCount, 3);
    EXPECT_NEAR(narrow.rimBatches()[0].vertices[0].x, 0.5f, 1e-4f);
    EXPECT_NEAR(narrow.rimBatches()[0].vertices[0].y, 0.5f, 1e-4f);

    // A sliver 0.5 wide: the rim quad is clipped where it would leave the outline.
    Polygon sliver;
    sliver.addVertex(0, 0, 0);
    sliver.addVertex(10, 0, 0);
    sliver.addVertex(10, 0.5f, 0);
    sliver.addVertex(0, 0.5f, 0);
    sliver.vertices[0].edgeTexture = "stone.png";
    ScenerySceneNode clipped(sliver, wallOf(1.0f));
    ASSERT_EQ(clipped.rimBatches()[0].vertexCount, 4);
    for (const SceneryVertex& vertex : clipped.rimBatches()[0].vertices) EXPECT_LE(vertex.y, 0.5001f);
}

TEST(SceneryWalls, ZeroLengthClosingEdgeStaysFinite) {
    // The closing pair is never cleaned: the last corner sits 0.001 from the first.
    Polygon polygon = squareWithEdges(6, {"stone.png", "stone.png", "stone.png", "stone.png"});
    polygon.addVertex(0.0f, 0.001f, 0.0f);
    polygon.vertices[4].edgeTexture = "stone.png";
    polygon.vertices[3].x = 0.0f;
    ScenerySceneNode node(polygon, wallOf(2.0f));
    for (const auto* list : {&node.sideBatches(), &node.rimBatches()})
        for (const SceneryStripBatch& batch : *list) EXPECT_TRUE(allFinite(batch.vertices)) << batch.name;
    EXPECT_TRUE(allFinite(node.topVertices()));
    EXPECT_EQ(node.sideBatches()[0].vertexCount, 16) << "four real edges, the short one skipped";
}

TEST(SceneryBisector, StraightAndBentCorners) {
    const vmath::Vector2 straight = cornerBisectorPoint({0, 0}, {1, 0}, {-1, 0});
    EXPECT_NEAR(straight.x, 0.0f, 1e-6f);
    EXPECT_NEAR(straight.y, 1.0f, 1e-6f);
    const vmath::Vector2 bent = cornerBisectorPoint({0, 0}, {1, 0}, {0, 1});
    EXPECT_NEAR(bent.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(bent.y, std::sqrt(0.5f), 1e-5f);
}

TEST(SceneryQueries, HeightNearnessAndRays) {
    // A wall 4 high on points of height 1: the top is at z -3.
    ScenerySceneNode node(squareWithEdges(10, {"_moss.png", "_moss.png", "_moss.png", "_moss.png"}, 1.0f), wallOf(4.0f));
    node.setLocalMatrix([] {
        vmath::Matrix4 m;
        m.m[3][0] = 100.0f;  // moved 100 along x
        return m;
    }());
    float height = 99.0f;
    EXPECT_TRUE(node.getHeightAt(105, 5, height));
    EXPECT_EQ(height, -3.0f);
    height = 99.0f;
    EXPECT_TRUE(node.getHeightAt(105, 0, height)) << "on the border";
    EXPECT_FALSE(node.getHeightAt(95, 5, height));

    struct NearCase {
        float x, y;
        bool near;
        bool writesHeight;
    };
    const NearCase nearCases[] = {
        {105, 5, true, false},       // inside, but within 5 of an edge first
        {96.6f, -3.5f, true, false}, // 4.9 beyond a corner
        {105, -4.9f, true, false},   // 4.9 beside the middle of an edge
        {105, -5.1f, false, false},
        {93.0f, -3.0f, false, false},
    };
    for (const NearCase& c : nearCases) {
        height = 99.0f;
        EXPECT_EQ(node.isPointNear(c.x, c.y, height), c.near) << c.x << "," << c.y;
        EXPECT_EQ(height, 99.0f);
    }
    ScenerySceneNode wide(squareWithEdges(40, {}), ScenerySettings{});
    height = 99.0f;
    EXPECT_TRUE(wide.isPointNear(20, 8, height));
    EXPECT_EQ(height, 0.0f) << "deep inside: the triangle's height";

    // Straight down onto the top; a ray through the side only hits with sides asked for.
    float x = 0, y = 0, z = 0;
    const float t = node.intersectRay({105, 5, -20}, {105, 5, 20}, x, y, z, false);
    EXPECT_NEAR(t, 17.0f / 40.0f, 1e-5f);
    EXPECT_NEAR(z, -3.0f, 1e-4f);
    EXPECT_NEAR(x, 105.0f, 1e-4f);
    EXPECT_EQ(node.intersectRay({90, 5, -1}, {120, 5, -1}, x, y, z, false), 0.0f);
    EXPECT_EQ(x, 90.0f) << "no hit leaves the start";
    const float side = node.intersectRay({90, 5, -1}, {120, 5, -1}, x, y, z, true);
    EXPECT_NEAR(side, 1.0f / 3.0f, 1e-5f) << "the nearer side at x 100";
    EXPECT_EQ(node.intersectRay({0, 0, -20}, {0, 0, 20}, x, y, z, true), 0.0f) << "outside the sphere";
}

} // namespace
