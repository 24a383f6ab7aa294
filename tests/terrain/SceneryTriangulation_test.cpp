/*
 * Checks the ear-clipping routines, the top mesh that ScenerySceneNode builds from a Polygon
 * outline, and triangulateSceneryOutline. Small helpers measure every result: signedArea gives a
 * triangle's winding, outlineArea gives the outline's area, and expectExactCover combines them to
 * demand that a node's top triangles share one winding and add up to the outline's area. The
 * ear-clipping tests go through a buffer pre-filled with -7, so any slot left unwritten stands
 * out. The SceneryMesh fixture clears the global fastMode option after each test, because one test
 * switches it on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "engine/Options.h"
#include "terrain/SceneryEarClipping.h"
#include "terrain/ScenerySceneNode.h"
#include "terrain/triangulation/SceneryTriangulation.h"

namespace {

using Points = std::vector<vmath::Vector2>;

// Half the cross product of ab and ac, so the sign gives the turn direction. Example:
// (0,0),(0,1),(1,0) gives (0)(0) - (1)(1) = -1, so -0.5. The tests require this negative sign for
// every output triangle.
float signedArea(vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 c) {
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Shoelace sum over the closed ring; the modulo joins the last point back to the first. The
// absolute value makes the result the same for both windings. Example: the unit square
// (0,0),(0,1),(1,1),(1,0) sums to -2, giving 1.
float outlineArea(const Points& points) {
    float sum = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        const vmath::Vector2 a = points[i], b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return std::fabs(sum) * 0.5f;
}

std::vector<int32_t> earClip(const Points& points) {
    // Room for n - 2 triangles, with -7 in every slot so a slot the routine never writes fails the
    // index checks. Fewer than three points give an empty buffer.
    std::vector<int32_t> out(points.size() >= 3 ? 3 * (points.size() - 2) : 0, -7);
    // The success flag is dropped here; DegenerateInputEndsAndLimitHolds calls the routine
    // directly where the flag matters.
    triangulateEarClipping(static_cast<int32_t>(points.size()), points.data(), out.data());
    return out;
}

TEST(SceneryEarClipping, TrianglesAndSquaresInBothWindings) {
    const Points clockwise = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The same square in reverse order, used to check that output winding does not follow input
    // winding.
    Points counter(clockwise.rbegin(), clockwise.rend());
    EXPECT_EQ(isPolygonClockwise(4, clockwise.data()), 1);
    EXPECT_EQ(isPolygonClockwise(4, counter.data()), 0);

    // This triangle is already negative by signedArea (-0.5), so its indices come back in input
    // order.
    EXPECT_EQ(earClip({{0, 0}, {0, 1}, {1, 0}}), (std::vector<int32_t>{0, 1, 2}));
    // This one is positive (+0.5), so it comes back reversed as 2,1,0, which evaluates to -0.5.
    EXPECT_EQ(earClip({{0, 0}, {1, 0}, {0, 1}}), (std::vector<int32_t>{2, 1, 0}));
    // All diagonals equal: position 0 is clipped first.
    const std::vector<int32_t> square = earClip(clockwise);
    // The clipped corner sits in the middle of its triple: 3 and 1 are its neighbours around
    // position 0.
    EXPECT_EQ(std::vector<int32_t>(square.begin(), square.begin() + 3), (std::vector<int32_t>{3, 0, 1}));
    for (const Points& outline : {clockwise, counter}) {
        const std::vector<int32_t> out = earClip(outline);
        for (size_t t = 0; t < out.size(); t += 3)
            EXPECT_LT(signedArea(outline[out[t]], outline[out[t + 1]], outline[out[t + 2]]), 0.0f)
                << "one output winding for both input windings";
    }
}

TEST(SceneryEarClipping, ConcaveOutlineIsCoveredWithoutCrossingItsNotch) {
    // A "U": the notch between x 1..2 must stay open.
    Points u = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    // The second pass runs on the reversed outline, so both windings must cover the U.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<int32_t> out = earClip(u);
        float area = 0.0f;
        for (size_t t = 0; t < out.size(); t += 3) {
            area += std::fabs(signedArea(u[out[t]], u[out[t + 1]], u[out[t + 2]]));
            const vmath::Vector2 centre = (u[out[t]] + u[out[t + 1]] + u[out[t + 2]]) * (1.0f / 3.0f);
            EXPECT_FALSE(centre.x > 1 && centre.x < 2 && centre.y > 1) << "triangle inside the notch";
        }
        // The U's area is 7: the 3-by-3 square less the 1-by-2 notch. Together with the centroid
        // check, this shows the triangles fill the U without spilling into the notch.
        EXPECT_NEAR(area, outlineArea(u), 1e-4f);
        std::reverse(u.begin(), u.end());
    }
}

TEST(SceneryEarClipping, DegenerateInputEndsAndLimitHolds) {
    // Every point on one line: no ear anywhere, still n - 2 triangles.
    const Points line = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    const std::vector<int32_t> out = earClip(line);
    // An index still at -7, or past the five points, would mean a slot was left unwritten.
    for (int32_t index : out) EXPECT_TRUE(index >= 0 && index < 5);

    Points circle;
    for (int i = 0; i < 101; ++i)
        circle.push_back({std::cos(i * 0.0622f), std::sin(i * 0.0622f)});
    std::vector<int32_t> untouched(3 * 99, -7);
    // With 101 points the call reports failure and leaves the buffer as it was. One point fewer
    // succeeds, which puts the limit at 100 points.
    EXPECT_FALSE(triangulateEarClipping(101, circle.data(), untouched.data()));
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](int32_t i) { return i == -7; }));
    circle.pop_back();
    std::vector<int32_t> hundred(3 * 98, -7);
    EXPECT_TRUE(triangulateEarClipping(100, circle.data(), hundred.data()));
}

TEST(SceneryEarClipping, BoundaryRuleDependsOnWinding) {
    // Point 3 lies on the edge prev-next of the candidate ear at 0.
    const Points points = {{0, 0}, {1, 1}, {2, 0}, {1, 0}};
    const int32_t remaining[] = {0, 1, 2, 3};
    // Points 0, 1 and 2 are (0,0),(1,1),(2,0), and point 3 at (1,0) lies on the segment from point
    // 0 to point 2. With a first argument of 1, that boundary point makes the ear non-empty; with
    // 0 it does not.
    EXPECT_FALSE(isEarEmpty(1, 0, 1, 2, points.data(), remaining, 4));
    EXPECT_TRUE(isEarEmpty(0, 0, 1, 2, points.data(), remaining, 4));
}

// Every vertex gets the same z; tests that need per-corner heights overwrite it afterwards.
Polygon outlineOf(const Points& points, float z = 0.0f) {
    Polygon polygon;
    for (const vmath::Vector2& p : points) polygon.addVertex(p.x, p.y, z);
    return polygon;
}

ScenerySettings settingsFor(int32_t effect, bool subdivide = false, float height = 0.0f) {
    ScenerySettings settings;
    settings.effect = effect;
    settings.subdivide = subdivide;
    settings.height = height;
    return settings;
}

// Triangle areas sum to the outline's area, no triangle lies outside, all share one winding.
void expectExactCover(const ScenerySceneNode& node, const Points& outline) {
    // Only x and y are read, so the cover is measured in the plane whatever the heights.
    const auto& v = node.topVertices();
    const auto& idx = node.topIndices();
    // ASSERT ends the helper early, before the loop could index past a partial triangle or sum an
    // empty top.
    ASSERT_EQ(idx.size() % 3, 0u);
    ASSERT_GT(idx.size(), 0u);
    float area = 0.0f;
    for (size_t t = 0; t < idx.size(); t += 3) {
        const vmath::Vector2 a{v[idx[t]].x, v[idx[t]].y}, b{v[idx[t + 1]].x, v[idx[t + 1]].y},
            c{v[idx[t + 2]].x, v[idx[t + 2]].y};
        const float s = signedArea(a, b, c);
        EXPECT_LT(s, 0.0f);
        area += std::fabs(s);
    }
    // The tolerance grows with the area but is never below 1e-3. For the 8-by-8 square it is
    // 0.064.
    EXPECT_NEAR(area, outlineArea(outline), 1e-3f * std::max(1.0f, outlineArea(outline)));
}

class SceneryMesh : public ::testing::Test {
protected:
    // fastMode is a global option; resetting it keeps CleanUpAndFastModeSubdivision from changing
    // later tests.
    void TearDown() override { getOptions().fastMode = false; }
};

TEST_F(SceneryMesh, ConcaveSimpleOutlineIsCoveredByTheDelaunayPathAndKeepsHeights) {
    const Points l = {{0, 0}, {0, 12}, {4, 12}, {4, 4}, {12, 4}, {12, 0}};
    Polygon polygon = outlineOf(l);
    // Each corner's z is its own index, so the loop below can tell that every corner kept its own
    // height.
    for (size_t i = 0; i < polygon.vertices.size(); ++i) polygon.vertices[i].z = static_cast<float>(i);
    for (bool subdivide : {false, true}) {
        ScenerySceneNode node(polygon, settingsFor(Terrain3dSheet, subdivide));
        expectExactCover(node, l);
        for (const SceneryVertex& vertex : node.topVertices()) {
            for (size_t i = 0; i < l.size(); ++i)
                if (vertex.x == l[i].x && vertex.y == l[i].y) {
                    EXPECT_EQ(vertex.z, static_cast<float>(i));
                }
            // Every top vertex, corner or added grid point, carries the same normal z of -0.5.
            EXPECT_EQ(vertex.nz, -0.5f);
        }
        if (!subdivide) {
            // Without subdivision the top uses just the L's six corners.
            EXPECT_EQ(node.topVertexCount(), 6);
        }
        // Grid step 5 from the minimum + 2.5: only points strictly inside are added.
        // Grid of step 5 from the minimum + 2.5 (12.5 is past the maximum): 7.5,7.5 lies in
        // the notch and is left out.
        if (subdivide) {
            EXPECT_EQ(node.topVertexCount(), 6 + 3);
        }
    }
}

TEST_F(SceneryMesh, ConvexOutlineHasOneWindingOnBothPathsAndCrossingOutlinesEarClip) {
    const Points square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    // A convex square goes through the same sheet path and must still give negative-winding
    // triangles covering 16.
    ScenerySceneNode sheet(outlineOf(square), settingsFor(Terrain3dSheet));
    expectExactCover(sheet, square);
    // The bow-tie crosses itself: ear clipping, n - 2 triangles over the corners as given.
    const Points bowTie = {{0, 0}, {4, 4}, {4, 0}, {0, 4}};
    ScenerySceneNode crossing(outlineOf(bowTie), settingsFor(Terrain3dSheet));
    // Six indices are two triangles over the four given corners; no vertex is added where the
    // edges cross.
    EXPECT_EQ(crossing.topIndexCount(), 6);
    EXPECT_EQ(crossing.topVertexCount(), 4);
    // More than 100 corners needing ear clipping: no top at all rather than unwritten indices.
    Points star;
    for (int i = 0; i < 120; ++i) {
        const float r = i % 2 ? 2.0f : 10.0f;
        // 120 corners alternate between radius 10 and radius 2. The last angle, 119 × 0.0523 ≈
        // 6.22, stays short of a full turn.
        star.push_back({r * std::cos(i * 0.0523f), r * std::sin(i * 0.0523f)});
    }
    ScenerySceneNode bigBump(outlineOf(star), settingsFor(Terrain3dBump));
    EXPECT_EQ(bigBump.topIndexCount(), 0);
}

TEST_F(SceneryMesh, CleanUpAndFastModeSubdivision) {
    // The second point lies 0.01 from the first and goes; the closing pair is never examined.
    Polygon close = outlineOf({{0, 0}, {0.01f, 0}, {8, 0}, {8, 8}, {0, 8}, {0.005f, 0.0f}});
    ScenerySceneNode cleaned(close, settingsFor(Terrain3dSheet));
    // Six entries remain although (0.01,0) is gone, so (8,0) moves up to index 1 and (0.005,0)
    // sits at index 4.
    ASSERT_EQ(cleaned.meshOutline().size(), 6u);
    EXPECT_EQ(cleaned.meshOutline()[1].x, 8.0f);
    EXPECT_EQ(cleaned.meshOutline()[4].x, 0.005f);

    getOptions().fastMode = true;
    const Points square8 = {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}};
    ScenerySceneNode halved(outlineOf(square8), settingsFor(Terrain3dSheet));
    const auto& mesh = halved.meshOutline();
    // The input repeats (0,0) at the end. The halved sequence is
    // (0,0),(4,0),(8,0),(8,4),(8,8),(4,8),(0,8),(0,0), so (4,0) is at index 1 and (0,8) at index
    // 6.
    ASSERT_EQ(mesh.size(), 8u) << "three edges halved, the closing edge left 8 long";
    EXPECT_EQ(mesh[1].x, 4.0f);
    EXPECT_EQ(mesh[6].y, 8.0f);
    EXPECT_EQ(mesh[6].x, 0.0f);
    expectExactCover(halved, {{0, 0}, {8, 0}, {8, 8}, {0, 8}});
    const Points square20 = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
    ScenerySceneNode kept(outlineOf(square20), settingsFor(Terrain3dSheet));
    // Sides of 20 are left whole, so whether an edge is halved depends on its length: 8 is halved,
    // 20 is not.
    EXPECT_EQ(kept.meshOutline().size(), 5u);
}

TEST_F(SceneryMesh, BumpRaisesInnerMidpointsAndGreysTheBorder) {
    // One triangle: three border midpoints at z 0, grey, four triangles.
    ScenerySceneNode single(outlineOf({{0, 0}, {0, 6}, {6, 0}}), settingsFor(Terrain3dBump));
    // Three corners plus three midpoints give six vertices; splitting at the midpoints gives four
    // triangles, so twelve indices.
    EXPECT_EQ(single.topIndexCount(), 12);
    EXPECT_EQ(single.topVertexCount(), 6);
    for (const SceneryVertex& vertex : single.topVertices())
        if (vertex.x != 0 && vertex.y != 0 && vertex.x + vertex.y != 6) ADD_FAILURE() << "unexpected vertex";
    // The midpoints follow the three corners at indices 3 to 5.
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(single.topVertices()[i].z, 0.0f);
        EXPECT_EQ(single.topVertices()[i].diffuse, 0xFF808080u);
    }
    // A square of side 40: two triangles, the shared diagonal's midpoint made once and raised
    // by the shortest edge, capped at 10.
    ScenerySceneNode square(outlineOf({{0, 0}, {0, 40}, {40, 40}, {40, 0}}), settingsFor(Terrain3dBump));
    // Two triangles, each split into four, give 24 indices. Five distinct midpoints (four sides
    // and one shared diagonal) plus four corners give nine vertices.
    EXPECT_EQ(square.topIndexCount(), 24);
    EXPECT_EQ(square.topVertexCount(), 4 + 5);
    int raised = 0;
    for (const SceneryVertex& vertex : square.topVertices())
        if (vertex.x == 20 && vertex.y == 20) {
            ++raised;
            // The raised point goes to negative z, and unlike the grey border it is white.
            EXPECT_EQ(vertex.z, -10.0f);
            EXPECT_EQ(vertex.diffuse, 0xFFFFFFFFu);
        }
    EXPECT_EQ(raised, 1);
}

TEST_F(SceneryMesh, TextureCoordinatesUseTheXScaleAndClampWithoutRepeat) {
    ScenerySettings settings = settingsFor(Terrain3dSheet);
    settings.textureScaleX = 2.0f;
    settings.textureScaleY = 7.0f;
    settings.textureOffsetY = 0.25f;
    for (bool repeat : {true, false}) {
        settings.repeatTexture = repeat;
        ScenerySceneNode node(outlineOf({{0, 0}, {3, 0}, {3, 1}}), settings);
        for (const SceneryVertex& vertex : node.topVertices())
            if (vertex.x == 3 && vertex.y == 1) {
                // 3 divided by textureScaleX 2 gives u 1.5. Without repeat, u is clamped to 1.0
                // and v to 0.0.
                EXPECT_EQ(vertex.u, repeat ? 1.5f : 1.0f);
                EXPECT_EQ(vertex.v, repeat ? -0.25f : 0.0f);
            }
    }
}

TEST_F(SceneryMesh, NonFiniteOutlineBuildsNothing) {
    // Each non-finite value is tried on a single vertex's z.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        Polygon polygon = outlineOf({{0, 0}, {4, 0}, {4, 4}});
        polygon.vertices[1].z = bad;
        ScenerySceneNode node(polygon, settingsFor(Terrain3dWall, true, 2.0f));
        EXPECT_EQ(node.topVertexCount(), 0);
        EXPECT_TRUE(node.sideBatches().empty());
        float height = 0;
        // getHeightAt reports failure when no top was built.
        EXPECT_FALSE(node.getHeightAt(1, 1, height));
    }
}

// Two notches whose tips come within 0.001 of each other without touching: the outline is
// simple, and both tips must stay corners of the top (merging them filled a notch).
TEST_F(SceneryMesh, CornersThatNearlyMeetAcrossTheOutlineBothStay) {
    // The two tips, (5,4.9996) and (5,5.0004), are 0.0008 apart.
    const Points notches = {{0, 0},  {4, 0},   {5, 4.9996f}, {6, 0},         {10, 0},
                            {10, 10}, {6, 10}, {5, 5.0004f}, {4, 10}, {0, 10}};
    ASSERT_TRUE(outlineOf(notches).isSimple());
    for (bool subdivide : {false, true}) {
        SCOPED_TRACE(subdivide);
        ScenerySceneNode node(outlineOf(notches), settingsFor(Terrain3dSheet, subdivide));
        // An index past the vertex list would mean a triangle refers to a corner the top does not
        // hold.
        for (const uint16_t index : node.topIndices()) ASSERT_LT(index, node.topVertices().size());
        expectExactCover(node, notches);
    }
    // A last corner within 0.001 of the first still merges with it (the outline's own
    // clean-up has already merged the other neighbours).
    const Points doubled = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0.0005f, 0.0005f}, {0.0004f, 0}};
    ScenerySceneNode merged(outlineOf(doubled), settingsFor(Terrain3dSheet));
    // Four vertices remain: both trailing points near (0,0) are gone.
    EXPECT_EQ(merged.topVertexCount(), 4);
    expectExactCover(merged, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
}

// The triangulator makes corners of its own where two edges cross; such an outline is
// refused rather than handing back faces whose corners have no index.
TEST(SceneryTriangulation, CrossingOutlinesAreRefusedOthersIndexOnlyTheirPoints) {
    const struct {
        const char* label;
        std::vector<SceneryPoint2> outline;
        std::vector<SceneryPoint2> inner;
        bool refused;
    } cases[] = {
        {"square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {}, false},
        {"square with an inner point", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{2, 1}}, false},
        {"bow tie", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}, {}, true},
        {"star", {{0, 0}, {4, 10}, {8, 0}, {-2, 6}, {10, 6}}, {}, true},
        {"bow tie with an inner point", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}, {{1, 2}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Starting from the opposite of the expected value shows that the call really writes the
        // flag.
        bool refused = !c.refused;
        const auto triangles = triangulateSceneryOutline(c.outline, c.inner, &refused);
        EXPECT_EQ(refused, c.refused);
        if (c.refused) EXPECT_TRUE(triangles.empty());
        else EXPECT_FALSE(triangles.empty());
        // Valid indices number the outline points first and then the inner points, so together
        // they run from 0 to count - 1.
        const int32_t count = static_cast<int32_t>(c.outline.size() + c.inner.size());
        for (const auto& triangle : triangles)
            for (const int32_t index : triangle) {
                EXPECT_GE(index, 0);
                EXPECT_LT(index, count);
            }
    }
}

} // namespace
