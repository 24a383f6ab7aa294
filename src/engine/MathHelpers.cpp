/*
 * Implements the stateless number, angle, geometry and cursor helpers declared in MathHelpers.h,
 * each function standing alone. The 2-D tests build on the file-local cross product, orientation
 * feeds isPointInTriangle, and segmentsIntersect is getSegmentIntersection without the point.
 * setHardwareCursor reads the whole file into memory, decodes it with decodeCursorFile and hands
 * the pixels to the platform cursor call, giving E_FAIL at the first step that fails.
 */
#include "engine/MathHelpers.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/CursorImage.h"
#include "platform/DirectXErrors.h"
#include "platform/gl/Cursor.h"

using vmath::Vector2;
using vmath::Vector3;

namespace {
// The angle functions use pi as the single-precision value.
constexpr double kPi = 3.1415927410125732;
constexpr double kTwoPi = 6.2831854820251465;
constexpr double kOneOverTwoPi = 0.15915493866300567;

// The z part of the 3-D cross product: positive when b turns counter-clockwise from a (y up), zero
// when they are parallel.
float cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}
} // namespace

// Double-precision pi, unlike the single-precision kPi that the angle functions use.
double getPi() {
    return 3.141592653589793;
}

double snapToStep(double value, double step) {
    if (value == 0.0)
        return 0.0;
    // Halfway cases round away from zero; with step 1, 2.5 gives trunc(3.0) = 3 and -2.5 gives
    // trunc(-3.0) = -3.
    if (value > 0.0)
        return step * std::trunc(value / step + 0.5);
    return step * std::trunc(value / step - 0.5);
}

int32_t clampToInt(double value) {
    if (std::isnan(value) || value < -2147483648.0)
        return INT32_MIN;
    // A value just above INT32_MAX, such as 2147483647.5, passes this test, but the cast truncates
    // it to 2147483647, which is still in range.
    if (value > 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

int32_t clampToIntF(float value) {
    if (std::isnan(value) || value < -2147483648.0f)
        return INT32_MIN;
    // Float cannot hold 2147483647, so the test is against 2^31, the smallest float that is out of
    // range.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

double angleDifference(double a, double b) {
    const double d = a - b;
    // Only one turn is added or removed. With a = 3 and b = -3, d = 6 is above pi, so the result
    // is 6 - 2pi ≈ -0.283; a difference of several turns stays outside the range.
    if (d > kPi)
        return d - kTwoPi;
    if (d < -kPi)
        return d + kTwoPi;
    return d;
}

double wrapAngle(double angle) {
    // Shifts by pi, then removes whole turns. For 4: floor((4 + pi) / 2pi) = 1, so the result is 4
    // - 2pi ≈ -2.283.
    return angle - std::floor((angle + kPi) * kOneOverTwoPi) * kTwoPi;
}

bool nearlyEqual(float a, float b) {
    return std::fabs(a - b) < 0.0001f;
}

uint32_t nextPowerOfTwo(uint32_t n) {
    if (n == 0)
        return 0;
    // The decrement keeps exact powers unchanged, and the shifts copy the top bit into every lower
    // bit. For 5: 4 becomes 7 and the result is 8; for 8: 7 stays 7 and the result is 8. Any n
    // above 2^31 gives 0, because the final sum wraps.
    --n;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

void setVectorLength(float& x, float& y, float length) {
    const float current = std::sqrt(x * x + y * y);
    if (current < 0.0001f || length < 0.0001f) {
        y = 1.0f;
        return;
    }
    const float scale = length / current;
    x *= scale;
    y *= scale;
}

void setVectorLengthD(double& x, double& y, double length) {
    const double current = std::sqrt(x * x + y * y);
    if (current < 0.0001 || length < 0.0001) {
        y = 1.0;
        return;
    }
    const double scale = length / current;
    x *= scale;
    y *= scale;
}

int orientation(Vector2 a, Vector2 b, Vector2 c) {
    const float value = cross(b - a, c - a);
    if (value > 0.0f)
        return 1;
    if (value < 0.0f)
        return -1;
    return 0;
}

bool isPointInTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c, TriangleEdges edges) {
    const int o1 = orientation(a, b, p);
    const int o2 = orientation(b, c, p);
    const int o3 = orientation(c, a, p);
    if (edges == TriangleEdges::Inside) {
        const bool negative = o1 < 0 || o2 < 0 || o3 < 0;
        const bool positive = o1 > 0 || o2 > 0 || o3 > 0;
        return !(negative && positive);
    }
    // All three signs equal means p is strictly inside with either winding, or all are zero for a
    // degenerate triangle.
    if (o1 == o2 && o2 == o3)
        return true;
    // Two zeros put p on two edge lines, which is a corner. One zero with the other signs equal
    // means p is on an edge, which falls out here.
    const int zeros = (o1 == 0) + (o2 == 0) + (o3 == 0);
    return zeros >= 2;
}

bool isPointInOutline(Vector2 p, const std::vector<Vector2>& outline, OutlineRay ray) {
    bool inside = false;
    // j starts at the last corner, so the closing edge is tested first. An empty outline never
    // enters the loop, because i < 0 is false. With two corners the same edge is tested twice, so
    // the two toggles cancel.
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Vector2 a = outline[i], b = outline[j];
        // Skips edges that do not cross p's horizontal line. Horizontal edges have equal y and are
        // always skipped, so the division below never divides by zero.
        if ((a.y > p.y) == (b.y > p.y))
            continue;
        const float edgeX = (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x;
        if (ray == OutlineRay::Right ? p.x < edgeX : p.x > edgeX)
            inside = !inside;
    }
    return inside;
}

float pointLineDistance(Vector2 p, Vector2 a, Vector2 b) {
    const float length = vmath::length(b - a);
    if (length == 0.0f)
        return 0.0f;
    return cross(b - a, p - a) / length;
}

float pointSegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = b - a;
    const float lengthSquared = vmath::dot(ab, ab);
    if (lengthSquared == 0.0f)
        return vmath::length(p - a);
    const float t = vmath::dot(p - a, ab) / lengthSquared;
    // t outside [0, 1] puts the foot of the perpendicular beyond an end of the segment.
    if (t < 0.0f || t > 1.0f)
        return 2147483648.0f;
    return vmath::length(p - (a + ab * t));
}

bool getSegmentIntersection(Vector2 a, Vector2 b, Vector2 c, Vector2 d, float tolerance, Vector2* point) {
    const Vector2 r = b - a;
    const Vector2 s = d - c;
    const float den = cross(r, s);
    if (den == 0.0f)
        return false;
    const Vector2 ac = c - a;
    // u is the fraction along a-b and v the fraction along c-d. A tolerance of 0.1 accepts up to a
    // tenth of each segment's length beyond its ends.
    const float u = cross(ac, s) / den;
    const float v = cross(ac, r) / den;
    if (u < -tolerance || u > 1.0f + tolerance || v < -tolerance || v > 1.0f + tolerance)
        return false;
    if (point != nullptr)
        *point = a + r * u;
    return true;
}

bool segmentsIntersect(Vector2 a, Vector2 b, Vector2 c, Vector2 d, float tolerance) {
    return getSegmentIntersection(a, b, c, d, tolerance, nullptr);
}

int segmentCircleIntersection(Vector2 a, Vector2 b, Vector2 centre, float radius, Vector2& first, Vector2& second) {
    const Vector2 d = b - a;
    float qa = vmath::dot(d, d);
    const float qb = 2.0f * vmath::dot(a - centre, d);
    // The quadratic for a + d*t meeting the circle; qc expands |a - centre|^2 - radius^2.
    const float qc = vmath::dot(a, a) - 2.0f * vmath::dot(a, centre) + vmath::dot(centre, centre) - radius * radius;
    const float disc = qb * qb - 4.0f * qa * qc;
    if (disc < 0.0f)
        return 0;
    // A zero-length segment (qa == 0) gets a small qa so the divisions below stay finite.
    if (qa == 0.0f)
        qa = 0.001f;
    const float minX = std::fmin(a.x, b.x), maxX = std::fmax(a.x, b.x);
    const float minY = std::fmin(a.y, b.y), maxY = std::fmax(a.y, b.y);
    // The roots lie on the infinite line, and the segment's bounding box tells whether each one
    // lies on the segment itself.
    const auto inBox = [&](Vector2 p) { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; };
    if (disc == 0.0f) {
        first = a + d * (-qb / (2.0f * qa));
        return inBox(first) ? 1 : 0;
    }
    const float s = std::sqrt(disc);
    first = a + d * ((s - qb) / (2.0f * qa));
    second = a + d * ((-qb - s) / (2.0f * qa));
    const bool firstIn = inBox(first);
    const bool secondIn = inBox(second);
    if (!secondIn)
        return firstIn ? 1 : 0;
    // When only the second point lies on the segment, it is moved into first, so a count of 1
    // always means the point is in first.
    if (!firstIn) {
        first = second;
        return 1;
    }
    return 2;
}

bool rayTriangleIntersection(Vector3 origin, Vector3 direction, Vector3 v0, Vector3 v1, Vector3 v2, float& t,
    float& u, float& v) {
    const Vector3 edge1 = v1 - v0;
    const Vector3 edge2 = v2 - v0;
    const Vector3 p = vmath::cross(direction, edge2);
    const float det = vmath::dot(edge1, p);
    // A determinant near zero means the ray runs parallel to the triangle's plane.
    if (std::fabs(det) <= 0.000001f)
        return false;
    const Vector3 offset = origin - v0;
    const Vector3 q = vmath::cross(offset, edge1);
    const float uRaw = vmath::dot(offset, p);
    const float vRaw = vmath::dot(direction, q);
    // u and v are tested before dividing by det. For a negative det the inequalities flip, so both
    // windings are hit.
    if (det > 0.0f) {
        if (uRaw < 0.0f || vRaw < 0.0f || uRaw + vRaw > det)
            return false;
    } else {
        if (uRaw > 0.0f || vRaw > 0.0f || uRaw + vRaw < det)
            return false;
    }
    u = uRaw / det;
    v = vRaw / det;
    t = vmath::dot(edge2, q) / det;
    return true;
}

bool raySphereIntersects(Vector3 origin, Vector3 direction, Vector3 centre, float radius) {
    const Vector3 oc = origin - centre;
    const float b = 2.0f * vmath::dot(direction, oc);
    // The discriminant of |oc + t*direction| = radius. Hits behind the origin count too.
    return b * b - 4.0f * vmath::dot(direction, direction) * (vmath::dot(oc, oc) - radius * radius) >= 0.0f;
}

void setMatrixScale(vmath::Matrix4& matrix, float x, float y, float z) {
    // Only the diagonal is written; every other entry keeps its value.
    matrix.m[0][0] = x;
    matrix.m[1][1] = y;
    matrix.m[2][2] = z;
}

void setMatrixTranslation(vmath::Matrix4& matrix, float x, float y, float z) {
    matrix.m[3][0] = x;
    matrix.m[3][1] = y;
    matrix.m[3][2] = z;
}

Vector3 getMatrixTranslation(const vmath::Matrix4& matrix) {
    return Vector3{matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]};
}

float getMatrixRotationZ(const vmath::Matrix4& matrix) {
    // c is the cosine of the angle whose sine is m[0][2]. When c is near zero, row 0 cannot give
    // the z angle, so row 1 is used instead.
    const float c = std::cos(-std::asin(matrix.m[0][2]));
    if (std::fabs(c) > 1e-8f)
        return std::atan2(matrix.m[0][1] / c, matrix.m[0][0] / c);
    return std::atan2(-matrix.m[1][0], matrix.m[1][1]);
}

vmath::Quaternion quaternionRotationZ(float angle) {
    // A rotation about the z axis by the half-angle, with components in the order x, y, z, w.
    return vmath::Quaternion{0.0f, 0.0f, std::sin(angle / 2.0f), std::cos(angle / 2.0f)};
}

int32_t setHardwareCursor(const std::string& path) {
    // Cursor files are small; anything near this size is not one.
    constexpr std::streamoff kMaxCursorFileBytes = 4 * 1024 * 1024;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return platform::E_FAIL;
    // The file was opened at its end, so tellg gives its size. A failed tellg gives -1, which the
    // next test rejects.
    const std::streamoff size = file.tellg();
    if (size <= 0 || size > kMaxCursorFileBytes)
        return platform::E_FAIL;
    // Goes back to the start before reading the whole file into memory.
    file.seekg(0);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        return platform::E_FAIL;
    CursorImage image;
    if (!decodeCursorFile(bytes, image))
        return platform::E_FAIL;
    if (!platform::setColourCursor(image.rgba.data(), image.width, image.height, image.hotSpotX, image.hotSpotY))
        return platform::E_FAIL;
    return 0;
}
