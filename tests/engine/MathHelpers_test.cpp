/*
 * Tests pin the engine's math helpers. They cover rounding and clamping numbers, wrapping angles,
 * powers of two and setting a 2D vector's length. They also cover orientation, triangle, line,
 * segment, circle and outline tests in 2D, ray tests against triangles and spheres, and reading or
 * writing the rotation, translation and scale of 4x4 matrices. The cases favour exact values and
 * edges: points on borders, degenerate segments, parallel rays and integer limits. No state is
 * shared between the tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/MathHelpers.h"

using vmath::Vector2;
using vmath::Vector3;

namespace {

// 2π rounded to float and widened to double; the angle expectations are offset by this value, not
// the double 2π, to match what the helpers return.
constexpr double kTwoPiF = 6.2831854820251465;

TEST(MathHelpers, NumbersAndAngles) {
    EXPECT_EQ(getPi(), 3.141592653589793);
    const struct {
        double value, step, expected;
    } snaps[] = {{12, 10, 10}, {15, 10, 20}, {-15, 10, -20}, {-12, 10, -10}, {0.3, 0.5, 0.5}, {0, 10, 0},
        {0.2, 0.5, 0.0}};
    for (const auto& c : snaps)
        EXPECT_DOUBLE_EQ(snapToStep(c.value, c.step), c.expected) << c.value << " step " << c.step;

    // Truncation toward zero (-2.9 gives -2, 2147483647.5 gives 2147483647), and values out of
    // range saturate at the int32 limits; 2147483648.0f is just past INT32_MAX.
    EXPECT_EQ(clampToInt(-1e12), INT32_MIN);
    EXPECT_EQ(clampToInt(1e12), INT32_MAX);
    EXPECT_EQ(clampToInt(-2.9), -2);
    EXPECT_EQ(clampToInt(2147483647.5), 2147483647);
    EXPECT_EQ(clampToIntF(2147483648.0f), INT32_MAX);
    EXPECT_EQ(clampToIntF(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(clampToIntF(-3e9f), INT32_MIN);
    EXPECT_EQ(clampToIntF(7.9f), 7);

    // 3 - (-3) = 6 lies above π, so one 2π is taken off: 6 - 6.283 ≈ -0.283. For 10 - 0 the single
    // step leaves about 3.717, still above π.
    EXPECT_DOUBLE_EQ(angleDifference(3, -3), 6 - kTwoPiF);
    EXPECT_DOUBLE_EQ(angleDifference(-3, 3), -6 + kTwoPiF);
    EXPECT_DOUBLE_EQ(angleDifference(1, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(angleDifference(10, 0), 10 - kTwoPiF); // one step only
    EXPECT_NEAR(wrapAngle(3 * getPi() / 2), -getPi() / 2, 1e-6);
    EXPECT_NEAR(wrapAngle(-getPi() / 2), -getPi() / 2, 1e-12);
    // wrapAngle repeats the step: 5.0 becomes about -1.283, and -20 needs three additions to reach
    // about -1.150.
    EXPECT_DOUBLE_EQ(wrapAngle(5.0), 5.0 - kTwoPiF);
    EXPECT_DOUBLE_EQ(wrapAngle(-20.0), -20.0 + 3 * kTwoPiF);

    // The tolerance lies between 5e-5, which counts as equal, and 2e-4, which does not.
    EXPECT_TRUE(nearlyEqual(1.0f, 1.00005f));
    EXPECT_FALSE(nearlyEqual(1.0f, 1.0002f));

    // Zero stays 0, exact powers are kept, 3 goes to 4 and 65 to 128, and the top bit 0x80000000
    // is returned unchanged.
    const uint32_t powers[][2] = {{0, 0}, {1, 1}, {3, 4}, {64, 64}, {65, 128}, {0x80000000u, 0x80000000u}};
    for (const auto& c : powers)
        EXPECT_EQ(nextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(MathHelpers, VectorLength) {
    float x = 0, y = 0;
    // A zero vector gets no direction to scale and becomes (0, 1); (3, 4) scaled to 10 gives (6,
    // 8).
    setVectorLength(x, y, 5);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 1.0f);
    x = 3, y = 4;
    setVectorLength(x, y, 10);
    EXPECT_FLOAT_EQ(x, 6.0f);
    EXPECT_FLOAT_EQ(y, 8.0f);
    x = 3, y = 4;
    setVectorLength(x, y, 0);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 1.0f);
    double dx = 0, dy = -2;
    setVectorLengthD(dx, dy, 1);
    EXPECT_DOUBLE_EQ(dy, -1.0);
}

TEST(MathHelpers, PointsAndTriangles) {
    const Vector2 a{0, 0}, b{4, 0}, c{0, 4};
    // +1 for a counterclockwise turn a→b→c, -1 for clockwise and 0 for collinear points.
    EXPECT_EQ(orientation(a, b, c), 1);
    EXPECT_EQ(orientation(a, c, b), -1);
    EXPECT_EQ(orientation(a, b, Vector2{8, 0}), 0);

    // Edges outside (the default) and edges inside differ only on the border between corners.
    const struct {
        Vector2 p;
        bool inside;
        bool insideWithEdges;
    } points[] = {{{1, 1}, true, true}, {{0, 0}, true, true}, {{4, 0}, true, true}, {{2, 0}, false, true},
        {{2, 2}, false, true}, {{0, 3}, false, true}, {{5, 5}, false, false}, {{-1, 1}, false, false},
        {{8, 0}, false, false}};
    // Each point is tried with both windings; corners count as inside in both modes, while (2,0),
    // (2,2) and (0,3) lie on edges.
    for (const auto& q : points) {
        EXPECT_EQ(isPointInTriangle(q.p, a, b, c), q.inside) << q.p.x << "," << q.p.y;
        EXPECT_EQ(isPointInTriangle(q.p, a, c, b), q.inside) << "clockwise " << q.p.x << "," << q.p.y;
        EXPECT_EQ(isPointInTriangle(q.p, a, b, c, TriangleEdges::Inside), q.insideWithEdges) << q.p.x << "," << q.p.y;
        EXPECT_EQ(isPointInTriangle(q.p, a, c, b, TriangleEdges::Inside), q.insideWithEdges)
            << "clockwise " << q.p.x << "," << q.p.y;
    }

    // The distance is signed: positive to the left of a→b, negative to the right, and 0 when the
    // line has no length.
    EXPECT_FLOAT_EQ(pointLineDistance(Vector2{1, 3}, a, b), 3.0f);
    EXPECT_FLOAT_EQ(pointLineDistance(Vector2{1, -3}, a, b), -3.0f);
    EXPECT_EQ(pointLineDistance(Vector2{1, 3}, a, a), 0.0f);

    EXPECT_FLOAT_EQ(pointSegmentDistance(Vector2{2, 3}, a, b), 3.0f);
    // A projection beyond either end, past b at (5,1) or before a at (-1,0), returns the marker
    // 2147483648.0f instead of a distance.
    EXPECT_EQ(pointSegmentDistance(Vector2{5, 1}, a, b), 2147483648.0f);
    EXPECT_EQ(pointSegmentDistance(Vector2{-1, 0}, a, b), 2147483648.0f);
    EXPECT_FLOAT_EQ(pointSegmentDistance(Vector2{3, 4}, a, a), 5.0f); // zero length: distance to the start
}

TEST(MathHelpers, SegmentIntersections) {
    Vector2 hit{-1, -1};
    // The crossing diagonals meet at (2,2), which is written through the pointer.
    EXPECT_TRUE(getSegmentIntersection({0, 0}, {4, 4}, {0, 4}, {4, 0}, 0, &hit));
    EXPECT_FLOAT_EQ(hit.x, 2.0f);
    EXPECT_FLOAT_EQ(hit.y, 2.0f);
    // Touching at an end point only.
    EXPECT_TRUE(segmentsIntersect({0, 0}, {2, 0}, {2, 0}, {2, 5}, 0));
    EXPECT_TRUE(segmentsIntersect({0, 0}, {2, 0}, {2, 0}, {2, 5}, 0.1f));
    // Parallel, even overlapping, never cross.
    EXPECT_FALSE(segmentsIntersect({0, 0}, {4, 0}, {1, 0}, {3, 0}, 0.5f));
    EXPECT_FALSE(segmentsIntersect({0, 0}, {4, 0}, {0, 1}, {4, 1}, 0.5f));
    // Short of each other, reached with tolerance.
    EXPECT_FALSE(segmentsIntersect({0, 0}, {1, 0}, {1.5f, -1}, {1.5f, 1}, 0));
    EXPECT_TRUE(segmentsIntersect({0, 0}, {1, 0}, {1.5f, -1}, {1.5f, 1}, 0.6f));
    hit = {-1, -1};
    // On a miss the output point is left untouched.
    EXPECT_FALSE(getSegmentIntersection({0, 0}, {1, 0}, {5, 5}, {6, 6}, 0, &hit));
    EXPECT_EQ(hit.x, -1.0f);

    Vector2 first{}, second{};
    // The return value counts crossings. Along y=0 the radius-2 circle is met at x=2 (first) and
    // x=-2 (second). With one crossing on the segment it lands in first, and a segment wholly
    // inside the circle gives 0.
    EXPECT_EQ(segmentCircleIntersection({-5, 0}, {5, 0}, {0, 0}, 2, first, second), 2);
    EXPECT_FLOAT_EQ(first.x, 2.0f);
    EXPECT_FLOAT_EQ(second.x, -2.0f);
    EXPECT_EQ(segmentCircleIntersection({0, 0}, {5, 0}, {0, 0}, 2, first, second), 1);
    EXPECT_FLOAT_EQ(first.x, 2.0f);
    EXPECT_EQ(segmentCircleIntersection({-5, 0}, {0, 0}, {0, 0}, 2, first, second), 1);
    EXPECT_FLOAT_EQ(first.x, -2.0f); // the second point copied into the first
    EXPECT_EQ(segmentCircleIntersection({-5, 2}, {5, 2}, {0, 0}, 2, first, second), 1); // tangent
    EXPECT_FLOAT_EQ(first.x, 0.0f);
    EXPECT_EQ(segmentCircleIntersection({-5, 3}, {5, 3}, {0, 0}, 2, first, second), 0);
    EXPECT_EQ(segmentCircleIntersection({-1, 0}, {1, 0}, {0, 0}, 5, first, second), 0); // inside
}

TEST(MathHelpers, RaysTrianglesAndSpheres) {
    const Vector3 v0{0, 0, 0}, v1{1, 0, 0}, v2{0, 1, 0};
    float t = 0, u = 0, v = 0;
    // Going up z from -2 reaches the plane at t=2. The hit (0.25, 0.25) equals v0 + 0.25·(v1 - v0)
    // + 0.25·(v2 - v0), hence u = v = 0.25.
    ASSERT_TRUE(rayTriangleIntersection({0.25f, 0.25f, -2}, {0, 0, 1}, v0, v1, v2, t, u, v));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    // Behind the origin, and from the other side (negative determinant).
    ASSERT_TRUE(rayTriangleIntersection({0.25f, 0.25f, 3}, {0, 0, 1}, v0, v1, v2, t, u, v));
    EXPECT_FLOAT_EQ(t, -3.0f);
    ASSERT_TRUE(rayTriangleIntersection({0.5f, 0.25f, 1}, {0, 0, -1}, v0, v2, v1, t, u, v));
    EXPECT_FLOAT_EQ(t, 1.0f);
    // At (0.8, 0.8) u + v = 1.6 exceeds 1, so both windings miss.
    EXPECT_FALSE(rayTriangleIntersection({0.8f, 0.8f, -2}, {0, 0, 1}, v0, v1, v2, t, u, v));
    EXPECT_FALSE(rayTriangleIntersection({0.8f, 0.8f, -2}, {0, 0, 1}, v0, v2, v1, t, u, v));
    EXPECT_FALSE(rayTriangleIntersection({0, 0, -2}, {1, 0, 0}, v0, v1, v2, t, u, v)); // parallel

    // A centre at distance 1 touches the ray, while one at 1.5 misses. A sphere behind the origin
    // still hits.
    EXPECT_TRUE(raySphereIntersects({0, 0, -10}, {0, 0, 1}, {0, 1, 0}, 1));
    EXPECT_FALSE(raySphereIntersects({0, 0, -10}, {0, 0, 1}, {0, 1.5f, 0}, 1));
    EXPECT_TRUE(raySphereIntersects({0, 0, 10}, {0, 0, 1}, {0, 0, 0}, 1)); // the whole line counts
}

TEST(MathHelpers, MatricesAndQuaternions) {
    vmath::Matrix4 m = vmath::rotationZ(0.7f);
    // The z angle reads back unchanged after the translation is set, and -2.5 comes back as -2.5
    // rather than wrapped.
    EXPECT_NEAR(getMatrixRotationZ(m), 0.7f, 1e-6);
    setMatrixTranslation(m, 1, 2, 3);
    EXPECT_NEAR(getMatrixRotationZ(m), 0.7f, 1e-6);
    const Vector3 offset = getMatrixTranslation(m);
    EXPECT_EQ(offset.x, 1.0f);
    EXPECT_EQ(offset.y, 2.0f);
    EXPECT_EQ(offset.z, 3.0f);
    EXPECT_NEAR(getMatrixRotationZ(vmath::rotationZ(-2.5f)), -2.5f, 1e-6);

    vmath::Matrix4 s = vmath::rotationZ(1.0f);
    // Only the diagonal is overwritten; the rotation's off-diagonal entries stay as they were.
    setMatrixScale(s, 2, 3, 4);
    EXPECT_EQ(s.m[0][0], 2.0f);
    EXPECT_EQ(s.m[1][1], 3.0f);
    EXPECT_EQ(s.m[2][2], 4.0f);
    EXPECT_EQ(s.m[0][1], vmath::rotationZ(1.0f).m[0][1]);

    // A rotation θ about z is (0, 0, sin θ/2, cos θ/2); for 1.2 the half angle is 0.6.
    const vmath::Quaternion q = quaternionRotationZ(1.2f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_FLOAT_EQ(q.z, std::sin(0.6f));
    EXPECT_FLOAT_EQ(q.w, std::cos(0.6f));
    const vmath::Matrix4 fromQuaternion = vmath::rotationQuaternion(q);
    EXPECT_NEAR(getMatrixRotationZ(fromQuaternion), 1.2f, 1e-6);
}

} // namespace

// Even-odd against an L-shaped outline with a notch: the notch is outside, points off the
// edges agree for both ray sides, and a point on a vertical edge is decided by the side.
TEST(MathHelpers, PointInOutline) {
    // The outline runs (0,0)→(4,0)→(4,4)→(2,4)→(2,2)→(0,2), leaving the square x 0..2, y 2..4 as
    // the notch.
    const std::vector<Vector2> outline{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 2}, {0, 2}};
    const struct {
        Vector2 p;
        bool left;
        bool right;
    } cases[] = {
        {{1, 1}, true, true},    // lower arm
        {{3, 3}, true, true},    // upper arm
        {{1, 3}, false, false},  // the notch
        {{5, 1}, false, false},  // beside the outline
        {{-1, 3}, false, false}, // beside the notch
        {{0, 1}, false, true},   // on the left edge
        {{4, 1}, true, false},   // on the right edge
    };
    for (const auto& q : cases) {
        EXPECT_EQ(isPointInOutline(q.p, outline, OutlineRay::Left), q.left) << q.p.x << "," << q.p.y;
        EXPECT_EQ(isPointInOutline(q.p, outline, OutlineRay::Right), q.right) << q.p.x << "," << q.p.y;
    }
    // An empty outline and one of only two points both give false.
    for (const std::vector<Vector2>& tooFew : {std::vector<Vector2>{}, std::vector<Vector2>{{0, 0}, {0, 4}}})
        EXPECT_FALSE(isPointInOutline(Vector2{0, 1}, tooFew, OutlineRay::Left));
}
