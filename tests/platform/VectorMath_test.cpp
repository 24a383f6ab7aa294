/*
 * Tests vmath's vectors, matrices and quaternions against hand-traced values. The matrices use row
 * vectors, so a * b applies a first, and a translation sits in the bottom row. View and projection
 * matrices are left-handed and map depth to 0..1. The helpers compare element by element within a
 * tolerance and name the failing row and column.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/VectorMath.h"

namespace {

using namespace vmath;

constexpr float pi = 3.14159265358979f;
// An absolute tolerance. It suits entries of order 1, and tests with larger values such as
// determinants pass their own.
constexpr float tolerance = 1e-5f;

// The expected side is a plain 4x4 array, so hand-written tables can be passed directly; the
// Matrix4 overload forwards its m.
void expectMatrix(const Matrix4& actual, const float (&expected)[4][4], float tol = tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected[r][c], tol) << "row " << r << " column " << c;
}

void expectMatrix(const Matrix4& actual, const Matrix4& expected, float tol = tolerance) {
    expectMatrix(actual, expected.m, tol);
}

void expectVector(Vector3 actual, Vector3 expected, float tol = tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

TEST(VectorMathTest, VectorBasics) {
    expectVector(cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    expectVector(cross({0, 1, 0}, {0, 0, 1}), {1, 0, 0});
    EXPECT_FLOAT_EQ(dot(Vector3{1, 2, 3}, Vector3{4, -5, 6}), 12.0f);
    EXPECT_FLOAT_EQ(length(Vector3{3, 4, 0}), 5.0f);
    EXPECT_FLOAT_EQ(length(Vector2{-3, 4}), 5.0f);
    expectVector(normalize(Vector3{0, 0, -7}), {0, 0, -1});
    // Normalizing the zero vector gives zero back rather than dividing by a zero length.
    expectVector(normalize(Vector3{}), {0, 0, 0});
    const Vector2 n2 = normalize(Vector2{3, 4});
    EXPECT_FLOAT_EQ(n2.x, 0.6f);
    EXPECT_FLOAT_EQ(n2.y, 0.8f);
    EXPECT_FLOAT_EQ(dot(Vector4{1, 2, 3, 4}, Vector4{1, 1, 1, 1}), 10.0f);
}

TEST(VectorMathTest, CompositionAppliesTheLeftMatrixFirst) {
    // The translation is applied first, so the scale also doubles its offsets: (1, 2, 3) becomes
    // the bottom row (2, 4, 6).
    const Matrix4 translateThenScale = translation(1, 2, 3) * scaling(2, 2, 2);
    const float expected[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {2, 4, 6, 1}};
    expectMatrix(translateThenScale, expected);
    // Traced: (1, 0, 0) + (1, 2, 3) = (2, 2, 3), then times 2 gives (4, 4, 6). In the reverse
    // order on the next line: 2 * (1, 0, 0) + (1, 2, 3) = (3, 2, 3).
    expectVector(transformCoord({1, 0, 0}, translateThenScale), {4, 4, 6});
    expectVector(transformCoord({1, 0, 0}, scaling(2, 2, 2) * translation(1, 2, 3)), {3, 2, 3});

    // Rotate a quarter turn about z, then move: (1, 0, 0) -> (0, 1, 0) -> (10, 1, 0).
    expectVector(transformCoord({1, 0, 0}, rotationZ(pi / 2) * translation(10, 0, 0)), {10, 1, 0});
    // Move, then rotate: (1, 0, 0) -> (11, 0, 0) -> (0, 11, 0).
    expectVector(transformCoord({1, 0, 0}, translation(10, 0, 0) * rotationZ(pi / 2)), {0, 11, 0});

    // Directions ignore the translation.
    expectVector(transformNormal({1, 0, 0}, rotationZ(pi / 2) * translation(10, 0, 0)), {0, 1, 0});
    // transform keeps the fourth component: w = 1 for a translation, and z = 3 + 1 = 4.
    const Vector4 v = transform(Vector3{1, 2, 3}, translation(1, 1, 1));
    EXPECT_FLOAT_EQ(v.w, 1.0f);
    EXPECT_FLOAT_EQ(v.z, 4.0f);
}

TEST(VectorMathTest, Rotations) {
    const float a = 0.7f, c = std::cos(a), s = std::sin(a);
    // In the row-vector layout the sines sit transposed from column-vector tables: rotationX has s
    // at [1][2] and -s at [2][1].
    const float x[4][4] = {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}};
    const float y[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}};
    const float z[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    expectMatrix(rotationX(a), x);
    expectMatrix(rotationY(a), y);
    expectMatrix(rotationZ(a), z);

    expectVector(transformCoord({0, 1, 0}, rotationX(pi / 2)), {0, 0, 1});
    expectVector(transformCoord({0, 0, 1}, rotationY(pi / 2)), {1, 0, 0});
    expectVector(transformCoord({1, 0, 0}, rotationZ(pi / 2)), {0, 1, 0});

    // Roll, then pitch, then yaw: (0, 1, 0) -> (-1, 0, 0) -> (-1, 0, 0) -> (0, 0, 1);
    // (1, 0, 0) -> (0, 1, 0) -> (0, 0, 1) -> (1, 0, 0).
    const Matrix4 rpy = rotationRollPitchYaw(pi / 2, pi / 2, pi / 2);
    expectVector(transformCoord({0, 1, 0}, rpy), {0, 0, 1});
    expectVector(transformCoord({1, 0, 0}, rpy), {1, 0, 0});

    // The closed form of the same rotation at uneven angles.
    const float p = 0.3f, w = -1.1f, r = 2.0f;
    // In this closed form the first argument acts as the angle about x (the -sp at [2][1]), the
    // second as the angle about y and the third as the angle about z. The argument order therefore
    // differs from the function's name.
    const float cp = std::cos(p), sp = std::sin(p), cy = std::cos(w), sy = std::sin(w), cr = std::cos(r), sr = std::sin(r);
    const float closed[4][4] = {{cr * cy + sr * sp * sy, sr * cp, sr * sp * cy - cr * sy, 0},
                                {cr * sp * sy - sr * cy, cr * cp, sr * sy + cr * sp * cy, 0},
                                {cp * sy, -sp, cp * cy, 0},
                                {0, 0, 0, 1}};
    expectMatrix(rotationRollPitchYaw(p, w, r), closed);
}

TEST(VectorMathTest, InverseAndTranspose) {
    // The determinant is 2 * 3 * 0.5 = 3, because the rotation and the translation each have
    // determinant 1.
    const Matrix4 m = scaling(2, 3, 0.5f) * rotationRollPitchYaw(0.4f, 1.2f, -0.8f) * translation(5, -7, 3);
    float det = 0;
    const Matrix4 inv = inverse(m, &det);
    EXPECT_NEAR(det, 3.0f, 1e-4f);
    // Both products are checked, since a one-sided inverse would pass only one of them.
    expectMatrix(inv * m, identity());
    expectMatrix(m * inv, identity());
    EXPECT_NEAR(determinant(m), 3.0f, 1e-4f);

    const Matrix4 projection = perspectiveFovLH(pi / 3, 1.5f, 0.5f, 200.0f);
    expectMatrix(inverse(projection) * projection, identity());

    // Hand-computed: the inverse of a translation and a scale.
    const float expected[4][4] = {{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 1, 0}, {-1, -0.5f, -3, 1}};
    // The inverse of S * T is T⁻¹ * S⁻¹: first move by (-2, -2, -3), then scale by (0.5, 0.25, 1).
    // That gives the bottom row (-1, -0.5, -3).
    expectMatrix(inverse(scaling(2, 4, 1) * translation(2, 2, 3)), expected);

    // A singular matrix: identity back, determinant 0.
    float singular = 1;
    // A zero y scale makes the matrix singular. The contract is identity back and the determinant
    // written as 0.
    expectMatrix(inverse(scaling(1, 0, 1), &singular), identity());
    EXPECT_EQ(singular, 0.0f);

    // Transposing moves the translation from the bottom row into the last column.
    const Matrix4 t = transpose(translation(1, 2, 3));
    EXPECT_FLOAT_EQ(t.m[0][3], 1.0f);
    EXPECT_FLOAT_EQ(t.m[2][3], 3.0f);
    EXPECT_FLOAT_EQ(t.m[3][0], 0.0f);
}

TEST(VectorMathTest, ViewAndProjection) {
    // A camera at z -5 looking at the origin only moves the world by 5.
    expectMatrix(lookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}), translation(0, 0, 5));
    // A camera on the x axis looking back at the origin: world z becomes view x.
    const Matrix4 side = lookAtLH({1, 0, 0}, {0, 0, 0}, {0, 1, 0});
    // The origin is one unit in front of the camera, so it lands at view z = 1.
    expectVector(transformCoord({0, 0, 0}, side), {0, 0, 1});
    expectVector(transformCoord({0, 0, 1}, side), {1, 0, 1});
    expectVector(transformCoord({0, 3, 0}, side), {0, 3, 1});

    // 90 degrees vertically, twice as wide, depth 1..101 maps to 0..1.
    const Matrix4 p = perspectiveFovLH(pi / 2, 2, 1, 101);
    // Worked: yScale = 1 / tan(45°) = 1 and xScale = yScale / aspect = 0.5. The depth entries are
    // 101 / (101 - 1) = 1.01 and -1 * 101 / 100 = -1.01, and the 1 at [2][3] copies view z into w.
    const float expected[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}};
    expectMatrix(p, expected);
    expectVector(transformCoord({0, 0, 1}, p), {0, 0, 0});
    expectVector(transformCoord({0, 0, 101}, p), {0, 0, 1});
    expectVector(transformCoord({2, 1, 1}, p), {1, 1, 0});
    // Traced: x = 4 * 0.5 = 2, y = -2, z = 2 * 1.01 - 1.01 = 1.01 and w = 2. Dividing by w gives
    // (1, -1, 0.505).
    expectVector(transformCoord({4, -2, 2}, p), {1, -1, 0.505f});

    // The symmetric off-centre form is the same matrix; an offset moves only the third row.
    expectMatrix(perspectiveOffCenterLH(-2, 2, -1, 1, 1, 101), p);
    // The arguments are left, right, bottom, top, near, far. [2][0] = (l + r) / (l - r) = 2 / -4 =
    // -0.5 and [2][1] = (t + b) / (b - t) = -2 / -2 = 1.
    const Matrix4 shifted = perspectiveOffCenterLH(-1, 3, -2, 0, 1, 101);
    EXPECT_NEAR(shifted.m[2][0], -0.5f, tolerance);
    EXPECT_NEAR(shifted.m[2][1], 1.0f, tolerance);
    // Traced: x = 3 * 0.5 + 1 * -0.5 = 1 and y = 0 * 1 + 1 * 1 = 1, with w = 1.
    expectVector(transformCoord({3, 0, 1}, shifted), {1, 1, 0});

    // This view volume is centred: x is divided by 400, y by 300, and depth 0..10 becomes 0..1.
    const Matrix4 ortho = orthographicLH(800, 600, 0, 10);
    expectVector(transformCoord({400, 300, 10}, ortho), {1, 1, 1});
    expectVector(transformCoord({-400, 0, 0}, ortho), {-1, 0, 0});
    // With bottom 600 and top 0, y is flipped, so pixel (0, 0) maps to the top-left corner (-1,
    // 1). Depth 1..3 maps to 0..1.
    const Matrix4 screen = orthographicOffCenterLH(0, 800, 600, 0, 1, 3);
    expectVector(transformCoord({0, 0, 1}, screen), {-1, 1, 0});
    expectVector(transformCoord({800, 600, 3}, screen), {1, -1, 1});
}

TEST(VectorMathTest, Quaternions) {
    // The axis has length 2, yet z is sin(pi / 4), so the axis is normalized. The components are
    // sin and cos of half the angle.
    const Quaternion z = quaternionRotationAxis({0, 0, 2}, pi / 2);
    EXPECT_NEAR(z.z, std::sin(pi / 4), tolerance);
    EXPECT_NEAR(z.w, std::cos(pi / 4), tolerance);
    expectMatrix(rotationQuaternion(z), rotationZ(pi / 2));
    expectMatrix(rotationQuaternion(quaternionRotationAxis({1, 0, 0}, 0.6f)), rotationX(0.6f));
    expectMatrix(rotationQuaternion(quaternionRotationAxis({0, 1, 0}, -0.6f)), rotationY(-0.6f));
    expectMatrix(rotationQuaternion(quaternionIdentity()), identity());

    for (const auto& angles : {Vector3{0.3f, -1.1f, 2.0f}, Vector3{pi / 2, pi / 2, pi / 2}, Vector3{-2.5f, 0.1f, 0.7f}})
        expectMatrix(rotationQuaternion(quaternionRotationRollPitchYaw(angles.x, angles.y, angles.z)),
                     rotationRollPitchYaw(angles.x, angles.y, angles.z));

    // multiply applies its first argument first, like the matrices.
    const Quaternion a = quaternionRotationAxis({1, 0, 0}, 0.5f), b = quaternionRotationAxis({0, 1, 1}, 1.3f);
    // multiply(a, b) must match the matrix product a * b, with a applied first.
    expectMatrix(rotationQuaternion(multiply(a, b)), rotationQuaternion(a) * rotationQuaternion(b));

    // Half way from no turn to a quarter turn is an eighth turn.
    const Quaternion half = slerp(quaternionIdentity(), z, 0.5f);
    EXPECT_NEAR(half.z, std::sin(pi / 8), tolerance);
    EXPECT_NEAR(half.w, std::cos(pi / 8), tolerance);
    // The same rotation given with the opposite sign takes the short way too.
    const Quaternion negated{-z.x, -z.y, -z.z, -z.w};
    // -q is the same rotation as q. Without taking the short way, the midpoint would be a turn the
    // other way rather than a quarter turn about z.
    expectMatrix(rotationQuaternion(slerp(quaternionIdentity(), negated, 0.5f)), rotationZ(pi / 4));
    expectMatrix(rotationQuaternion(slerp(a, b, 0)), rotationQuaternion(a));
    expectMatrix(rotationQuaternion(slerp(a, b, 1)), rotationQuaternion(b));
    // Nearly equal rotations stay unit length.
    const Quaternion close = slerp(z, quaternionRotationAxis({0, 0, 1}, pi / 2 + 1e-4f), 0.5f);
    // The two rotations differ by only 1e-4 radians; the result must still be of unit length.
    EXPECT_NEAR(dot(close, close), 1.0f, tolerance);
    // Length 5, so the components become 3 / 5 and 4 / 5.
    const Quaternion n = normalize(Quaternion{0, 0, 3, 4});
    EXPECT_NEAR(n.z, 0.6f, tolerance);
    EXPECT_NEAR(n.w, 0.8f, tolerance);
}

} // namespace
