/*
 * Implements the vector, matrix and quaternion operations declared in the header, in row-vector
 * form: a point is a row multiplied on the left of a matrix, so a translation sits in row 3.
 * Matrix4 and Quaternion default to the identity, and every builder starts from that default and
 * overwrites only the entries that differ. Inversion computes cofactors in double precision before
 * narrowing the result back to float. The projection builders map view depth onto 0..1, and
 * transformCoord performs the divide by w that their output needs.
 */
#include "platform/VectorMath.h"

#include <cmath>

namespace vmath {

Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
Vector2 operator*(Vector2 v, float s) { return {v.x * s, v.y * s}; }
float dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
float length(Vector2 v) { return std::sqrt(dot(v, v)); }
Vector2 normalize(Vector2 v) {
    const float len = length(v);
    // A zero-length vector would divide by zero and give NaNs, so it returns the zero vector
    // instead.
    return len > 0 ? v * (1.0f / len) : Vector2{};
}

Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 operator-(Vector3 v) { return {-v.x, -v.y, -v.z}; }
Vector3 operator*(Vector3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float lengthSquared(Vector3 v) { return dot(v, v); }
float length(Vector3 v) { return std::sqrt(dot(v, v)); }
Vector3 normalize(Vector3 v) {
    const float len = length(v);
    return len > 0 ? v * (1.0f / len) : Vector3{};
}

Vector4 operator+(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
Vector4 operator*(Vector4 v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
float dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Matrix4's default member initialiser already holds the identity.
Matrix4 identity() { return Matrix4{}; }

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) { return multiply(a, b); }

Matrix4 transpose(const Matrix4& m) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
    return r;
}

namespace {

// Cofactor expansion in double precision; returns the determinant and fills the
// adjugate (transposed cofactors).
double adjugate(const Matrix4& in, double adj[4][4]) {
    double a[16];
    // The matrix is flattened row-major (index 4 x row + column) into doubles, which reduces
    // cancellation in the long products below.
    for (int i = 0; i < 16; ++i) a[i] = in.m[i / 4][i % 4];
    double inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    for (int i = 0; i < 16; ++i) adj[i / 4][i % 4] = inv[i];
    // Laplace expansion along row 0. The cofactor of a[j] is stored at inv[4j] because inv is
    // already transposed into the adjugate.
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

} // namespace

float determinant(const Matrix4& m) {
    double adj[4][4];
    return static_cast<float>(adjugate(m, adj));
}

Matrix4 inverse(const Matrix4& m, float* det) {
    double adj[4][4];
    const double d = adjugate(m, adj);
    if (det) *det = static_cast<float>(d);
    // Only an exact zero or a non-finite double determinant counts as singular; a nearly singular
    // matrix is still inverted. The determinant has already been written, so a caller that
    // receives the identity can tell why.
    if (d == 0.0 || !std::isfinite(d)) return Matrix4{};
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(adj[i][j] / d);
    return r;
}

Matrix4 translation(float x, float y, float z) {
    Matrix4 r;
    // With w = 1, row 3 is added to the point: (1, 2, 3) under translation(10, 0, 0) becomes (11,
    // 2, 3).
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix4 translation(Vector3 offset) { return translation(offset.x, offset.y, offset.z); }

Matrix4 scaling(float x, float y, float z) {
    Matrix4 r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

Matrix4 rotationX(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    Matrix4 r;
    r.m[1][1] = c;
    // With row vectors, y' = y c − z s and z' = y s + z c, so at angle π/2 the point (0, 1, 0)
    // goes to (0, 0, 1).
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix4 rotationY(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    Matrix4 r;
    r.m[0][0] = c;
    // x' = x c + z s and z' = z c − x s, so at π/2 the point (0, 0, 1) goes to (1, 0, 0).
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix4 rotationZ(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    Matrix4 r;
    r.m[0][0] = c;
    // x' = x c − y s and y' = x s + y c, so at π/2 the point (1, 0, 0) goes to (0, 1, 0).
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix4 rotationRollPitchYaw(float pitch, float yaw, float roll) {
    // With row vectors the leftmost factor acts first, so roll is applied before pitch and pitch
    // before yaw.
    return rotationZ(roll) * rotationX(pitch) * rotationY(yaw);
}

Matrix4 rotationQuaternion(Quaternion q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4 r;
    // This is the rotation matrix of a unit quaternion, laid out for row vectors. A quaternion
    // that is not unit length also scales, so the result is then not a pure rotation.
    r.m[0][0] = 1 - 2 * (yy + zz);
    r.m[0][1] = 2 * (xy + wz);
    r.m[0][2] = 2 * (xz - wy);
    r.m[1][0] = 2 * (xy - wz);
    r.m[1][1] = 1 - 2 * (xx + zz);
    r.m[1][2] = 2 * (yz + wx);
    r.m[2][0] = 2 * (xz + wy);
    r.m[2][1] = 2 * (yz - wx);
    r.m[2][2] = 1 - 2 * (xx + yy);
    return r;
}

Vector4 transform(Vector4 v, const Matrix4& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

Vector4 transform(Vector3 v, const Matrix4& m) { return transform(Vector4{v.x, v.y, v.z, 1}, m); }

Vector3 transformCoord(Vector3 v, const Matrix4& m) {
    const Vector4 r = transform(v, m);
    // The perspective divide: after perspectiveFovLH, w holds the view-space z.
    const float inv = 1.0f / r.w;
    return {r.x * inv, r.y * inv, r.z * inv};
}

Vector3 transformNormal(Vector3 v, const Matrix4& m) {
    // With w = 0, row 3 (translation) drops out. Under non-uniform scaling, a surface normal needs
    // the inverse transpose of m rather than m itself.
    const Vector4 r = transform(Vector4{v.x, v.y, v.z, 0}, m);
    return {r.x, r.y, r.z};
}

Matrix4 lookAtLH(Vector3 eye, Vector3 focus, Vector3 up) {
    const Vector3 zAxis = normalize(focus - eye);
    const Vector3 xAxis = normalize(cross(up, zAxis));
    // z and x are orthogonal unit vectors, so their cross product is already unit length. If up is
    // parallel to the view direction, x normalises to zero and the matrix collapses.
    const Vector3 yAxis = cross(zAxis, xAxis);
    Matrix4 r;
    r.m[0][0] = xAxis.x; r.m[0][1] = yAxis.x; r.m[0][2] = zAxis.x;
    r.m[1][0] = xAxis.y; r.m[1][1] = yAxis.y; r.m[1][2] = zAxis.y;
    r.m[2][0] = xAxis.z; r.m[2][1] = yAxis.z; r.m[2][2] = zAxis.z;
    r.m[3][0] = -dot(xAxis, eye);
    r.m[3][1] = -dot(yAxis, eye);
    // Row 3 moves the eye to the origin. For eye (0, 0, −5), focus at the origin and up (0, 1, 0),
    // the axes are the unit axes and the origin lands at (0, 0, 5).
    r.m[3][2] = -dot(zAxis, eye);
    return r;
}

Matrix4 perspectiveFovLH(float fovAngleY, float aspectRatio, float nearZ, float farZ) {
    const float yScale = 1.0f / std::tan(fovAngleY * 0.5f);
    const float xScale = yScale / aspectRatio;
    const float range = farZ / (farZ - nearZ);
    Matrix4 r;
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    r.m[2][2] = range;
    r.m[2][3] = 1;
    // z' = (z − n)·f/(f − n) and w = z, so after the divide depth is 0 at nearZ and 1 at farZ. For
    // n = 1 and f = 101, range is 1.01 and z = 1 gives 0.
    r.m[3][2] = -range * nearZ;
    // w must carry view z alone, so the identity's 1 here is cleared.
    r.m[3][3] = 0;
    return r;
}

Matrix4 perspectiveOffCenterLH(float left, float right, float bottom, float top, float nearZ, float farZ) {
    const float range = farZ / (farZ - nearZ);
    Matrix4 r;
    r.m[0][0] = 2 * nearZ / (right - left);
    r.m[1][1] = 2 * nearZ / (top - bottom);
    // This shift is multiplied by z and then divided by it, so it moves the window's centre to 0.
    // For left −1 and right 3 the entry is −0.5.
    r.m[2][0] = -(left + right) / (right - left);
    r.m[2][1] = -(top + bottom) / (top - bottom);
    r.m[2][2] = range;
    r.m[2][3] = 1;
    r.m[3][2] = -range * nearZ;
    r.m[3][3] = 0;
    return r;
}

Matrix4 orthographicLH(float width, float height, float nearZ, float farZ) {
    const float range = 1.0f / (farZ - nearZ);
    Matrix4 r;
    r.m[0][0] = 2 / width;
    r.m[1][1] = 2 / height;
    r.m[2][2] = range;
    // z' = (z − n)/(f − n) while w stays 1. With n = 0 and f = 10, z = 5 maps to 0.5.
    r.m[3][2] = -range * nearZ;
    return r;
}

Matrix4 orthographicOffCenterLH(float left, float right, float bottom, float top, float nearZ, float farZ) {
    const float range = 1.0f / (farZ - nearZ);
    Matrix4 r;
    r.m[0][0] = 2 / (right - left);
    r.m[1][1] = 2 / (top - bottom);
    r.m[2][2] = range;
    // x' = (2x − left − right)/(right − left), so x = left maps to −1 and x = right maps to +1.
    r.m[3][0] = -(left + right) / (right - left);
    r.m[3][1] = -(top + bottom) / (top - bottom);
    r.m[3][2] = -range * nearZ;
    return r;
}

Quaternion quaternionIdentity() { return Quaternion{}; }

float dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quaternion normalize(Quaternion q) {
    const float len = std::sqrt(dot(q, q));
    // A zero quaternion returns all zeros, not the identity that Quaternion{} gives.
    if (len <= 0) return Quaternion{0, 0, 0, 0};
    const float inv = 1.0f / len;
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

Quaternion quaternionRotationAxis(Vector3 axis, float angle) {
    const Vector3 n = normalize(axis);
    const float s = std::sin(angle * 0.5f);
    // A quaternion uses half the angle: 90° about z gives (0, 0, sin 45°, cos 45°).
    return {n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)};
}

Quaternion multiply(Quaternion a, Quaternion b) {
    // Hamilton product b * a: rotating by a, then by b.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
            b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
            b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Quaternion quaternionRotationRollPitchYaw(float pitch, float yaw, float roll) {
    const Quaternion qRoll = quaternionRotationAxis({0, 0, 1}, roll);
    const Quaternion qPitch = quaternionRotationAxis({1, 0, 0}, pitch);
    const Quaternion qYaw = quaternionRotationAxis({0, 1, 0}, yaw);
    // With multiply meaning "a first, then b", this applies roll, then pitch, then yaw, matching
    // rotationRollPitchYaw.
    return multiply(multiply(qRoll, qPitch), qYaw);
}

Quaternion slerp(Quaternion a, Quaternion b, float t) {
    float cosOmega = dot(a, b);
    if (cosOmega < 0) {
        cosOmega = -cosOmega;
        // q and −q are the same rotation; flipping b makes the dot product non-negative, which
        // selects the shorter arc.
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float wa, wb;
    // Near cosOmega = 1, sinOmega approaches 0 and the weights below would divide by almost
    // nothing. The linear result here is not renormalised.
    if (cosOmega > 0.9999f) {
        // Nearly the same rotation: straight interpolation is exact enough and stable.
        wa = 1 - t;
        wb = t;
    } else {
        const float omega = std::acos(cosOmega);
        const float sinOmega = std::sin(omega);
        wa = std::sin((1 - t) * omega) / sinOmega;
        // For a = identity, b = 90° about z and t = 0.5: omega = π/4 and both weights are about
        // 0.5412, giving (0, 0, 0.3827, 0.9239), which is 45° about z.
        wb = std::sin(t * omega) / sinOmega;
    }
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

} // namespace vmath
