/*
 * Tests Polygon's vertex handling: reversing order with edge textures, the cached radius and what
 * clears it, inserting vertices, tolerant vertex lookup, and the simplicity check. Shapes are
 * built with addVertex, and the public fields vertices and cachedRadius are read or set directly
 * to check the state the methods keep.
 */
#include <gtest/gtest.h>

#include "engine/Polygon.h"

namespace {

// Builds a flat polygon from (x, y) pairs in the given order, each with z of 0.
Polygon outline(std::initializer_list<std::pair<float, float>> points) {
    Polygon polygon;
    for (const auto& p : points)
        polygon.addVertex(p.first, p.second, 0);
    return polygon;
}

TEST(Polygon, ReversingKeepsEveryEdgeTexture) {
    Polygon polygon;
    polygon.addVertex(0, 0, 1); // A
    polygon.addVertex(1, 0, 2); // B
    polygon.addVertex(1, 1, 3); // C
    polygon.vertices[0].edgeTexture = "a";
    polygon.vertices[1].edgeTexture = "b";
    polygon.vertices[2].edgeTexture = "c";
    polygon.reverse();
    ASSERT_EQ(polygon.vertices.size(), 3u);
    EXPECT_EQ(polygon.vertices[0].z, 3.0f); // C
    EXPECT_EQ(polygon.vertices[1].z, 2.0f); // B
    EXPECT_EQ(polygon.vertices[2].z, 1.0f); // A
    // A vertex's edge texture belongs to the edge leaving it. After reversing to C, B, A, the edge
    // C to B keeps the old B to C "b", B to A keeps "a", and the closing edge A to C keeps the old
    // C to A "c".
    EXPECT_EQ(polygon.vertices[0].edgeTexture, "b");
    EXPECT_EQ(polygon.vertices[1].edgeTexture, "a");
    EXPECT_EQ(polygon.vertices[2].edgeTexture, "c");

    polygon.reverse();
    EXPECT_EQ(polygon.vertices[0].edgeTexture, "a");
    EXPECT_EQ(polygon.vertices[2].edgeTexture, "c");

    // With one point or none, reverse must leave the polygon as it is.
    Polygon single = outline({{1, 1}});
    single.vertices[0].edgeTexture = "x";
    single.reverse();
    EXPECT_EQ(single.vertices[0].edgeTexture, "x");
    Polygon empty;
    empty.reverse();
    EXPECT_TRUE(empty.vertices.empty());
}

TEST(Polygon, RadiusIsCachedUntilPointsAreAdded) {
    Polygon polygon = outline({{3, 4}, {1, 0}});
    // The radius is the largest distance from the origin: (3, 4) gives sqrt(9 + 16) = 5, which
    // beats (1, 0).
    EXPECT_FLOAT_EQ(polygon.getRadius(), 5.0f);
    EXPECT_FLOAT_EQ(polygon.cachedRadius, 5.0f);
    polygon.vertices[0].x = 0; // a direct change is not noticed
    EXPECT_FLOAT_EQ(polygon.getRadius(), 5.0f);
    polygon.addVertex(0, 10, 0);
    // Adding or inserting a vertex clears the cache to 0, and the next getRadius recomputes it,
    // giving 10 and then 20.
    EXPECT_EQ(polygon.cachedRadius, 0.0f);
    EXPECT_FLOAT_EQ(polygon.getRadius(), 10.0f);
    polygon.insertVertex(1, 0, 20);
    EXPECT_EQ(polygon.cachedRadius, 0.0f);
    EXPECT_FLOAT_EQ(polygon.getRadius(), 20.0f);

    // A true radius of 0 equals the cleared value and must still come out as 0, as must an empty
    // polygon's radius.
    Polygon origin = outline({{0, 0}, {0, 0}});
    EXPECT_EQ(origin.getRadius(), 0.0f);
    EXPECT_EQ(origin.cachedRadius, 0.0f);
    EXPECT_EQ(Polygon().getRadius(), 0.0f);
}

TEST(Polygon, InsertVertexSplitsAnEdge) {
    Polygon polygon = outline({{0, 0}, {2, 0}});
    polygon.vertices[0].edgeTexture = "t";
    // The new point goes before the vertex at the index: 1 splits the edge from (0, 0) to (2, 0),
    // and 3, equal to the size, appends.
    polygon.insertVertex(1, 1, 0);
    polygon.insertVertex(3, 5, 5);
    polygon.insertVertex(9, 7, 7); // past the end: ignored
    ASSERT_EQ(polygon.vertices.size(), 4u);
    EXPECT_EQ(polygon.vertices[1].x, 1.0f);
    EXPECT_EQ(polygon.vertices[1].z, 0.0f);
    // An inserted vertex starts with z of 0 and no edge texture.
    EXPECT_EQ(polygon.vertices[1].edgeTexture, "");
    EXPECT_EQ(polygon.vertices[3].x, 5.0f);
}

TEST(Polygon, HasVertexAtSkipsTheLastPoint) {
    Polygon polygon = outline({{0, 0}, {1, 1}, {2, 2}});
    // An offset of 0.0005 on each axis still matches, but 0.002 does not.
    EXPECT_TRUE(polygon.hasVertexAt(1.0005f, 0.9995f));
    EXPECT_FALSE(polygon.hasVertexAt(1.002f, 1));
    // The last vertex is never compared, so (2, 2) is found only after a second copy follows it.
    EXPECT_FALSE(polygon.hasVertexAt(2, 2));
    polygon.addVertex(2, 2, 0);
    EXPECT_TRUE(polygon.hasVertexAt(2, 2));
    EXPECT_FALSE(Polygon().hasVertexAt(0, 0));
}

// Fewer than three points is not simple, and neither are edges that cross or overlap along one
// line. Collinear edges that only share a corner, or that lie apart, are allowed.
TEST(Polygon, SimpleOnlyWithoutCrossingOrOverlappingEdges) {
    const struct {
        const char* label;
        Polygon polygon;
        bool simple;
    } cases[] = {
        {"two points", outline({{0, 0}, {1, 0}}), false},
        {"triangle", outline({{0, 0}, {1, 0}, {0, 1}}), true},
        {"square", outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), true},
        {"crossing four points", outline({{0, 0}, {1, 1}, {1, 0}, {0, 1}}), false},
        {"concave", outline({{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}), true},
        {"edge to the last point crosses", outline({{0, 0}, {4, 0}, {4, 4}, {2, -2}}), false},
        // Only the closing edge crosses another edge.
        {"closing edge crosses", outline({{0, 0}, {2, 0}, {2, 4}, {3, 4}, {3, 1}}), false},
        {"second last edge crosses", outline({{0, 0}, {4, 0}, {4, 2}, {0, 2}, {2, -1}}), false},
        {"bow tie of six", outline({{0, 0}, {2, 0}, {4, 2}, {6, 0}, {6, 4}, {4, 2}}), false},
        // Edges on one line: overlapping ones never cross at a single point.
        {"zigzag back along the first edge", outline({{0, 0}, {4, 0}, {3, 0}, {6, 0}, {6, 3}, {0, 3}}), false},
        {"spike back along its own edge", outline({{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 6}, {2, 5}}), false},
        {"straight run through a corner", outline({{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}), true},
        {"parallel edges apart", outline({{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 1}, {2, 1}, {2, 4}, {0, 4}}), true},
        {"edges on one line apart", outline({{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.polygon.isSimple(), c.simple) << c.label;
}

} // namespace
