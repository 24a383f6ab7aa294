#pragma once
// The game's small vector and matrix library (single precision), standing in for the
// DirectX math the geometry code was written against, with the same conventions:
// row vectors, so a point p becomes p x M and A x B applies A first; left-handed
// view and projection matrices with depth 0..1 (the GL device layer converts at its
// boundary). Angles in radians.
namespace vmath {

struct Vector2 {
    float x = 0, y = 0;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// Rotation quaternion (x, y, z, w); the identity is (0, 0, 0, 1).
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
};

// m[row][column]; row 3 holds the translation.
struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

Vector2 operator+(Vector2 a, Vector2 b);
Vector2 operator-(Vector2 a, Vector2 b);
Vector2 operator*(Vector2 v, float s);
float dot(Vector2 a, Vector2 b);
float length(Vector2 v);
// A zero vector stays zero.
Vector2 normalize(Vector2 v);

Vector3 operator+(Vector3 a, Vector3 b);
Vector3 operator-(Vector3 a, Vector3 b);
Vector3 operator-(Vector3 v);
Vector3 operator*(Vector3 v, float s);
float dot(Vector3 a, Vector3 b);
Vector3 cross(Vector3 a, Vector3 b);
float length(Vector3 v);
float lengthSquared(Vector3 v);
Vector3 normalize(Vector3 v);

Vector4 operator+(Vector4 a, Vector4 b);
Vector4 operator-(Vector4 a, Vector4 b);
Vector4 operator*(Vector4 v, float s);
float dot(Vector4 a, Vector4 b);

Matrix4 identity();
// a x b: applies a first, then b.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
Matrix4 operator*(const Matrix4& a, const Matrix4& b);
Matrix4 transpose(const Matrix4& m);
// The inverse; for a singular matrix the identity, with the determinant (0) written to
// `determinant` when given so callers can tell.
Matrix4 inverse(const Matrix4& m, float* determinant = nullptr);
float determinant(const Matrix4& m);

Matrix4 translation(float x, float y, float z);
Matrix4 translation(Vector3 offset);
Matrix4 scaling(float x, float y, float z);
// Turning y toward z, z toward x and x toward y respectively (left-handed, clockwise
// looking along the axis toward the origin).
Matrix4 rotationX(float angle);
Matrix4 rotationY(float angle);
Matrix4 rotationZ(float angle);
// Roll about z, then pitch about x, then yaw about y: rotationZ(roll) x rotationX(pitch)
// x rotationY(yaw).
Matrix4 rotationRollPitchYaw(float pitch, float yaw, float roll);
Matrix4 rotationQuaternion(Quaternion q);

// (v, 1) x m divided by the resulting w.
Vector3 transformCoord(Vector3 v, const Matrix4& m);
// (v, 0) x m: directions, without translation.
Vector3 transformNormal(Vector3 v, const Matrix4& m);
// (v, 1) x m.
Vector4 transform(Vector3 v, const Matrix4& m);
Vector4 transform(Vector4 v, const Matrix4& m);

Matrix4 lookAtLH(Vector3 eye, Vector3 focus, Vector3 up);
Matrix4 perspectiveFovLH(float fovAngleY, float aspectRatio, float nearZ, float farZ);
Matrix4 perspectiveOffCenterLH(float left, float right, float bottom, float top, float nearZ, float farZ);
Matrix4 orthographicLH(float width, float height, float nearZ, float farZ);
Matrix4 orthographicOffCenterLH(float left, float right, float bottom, float top, float nearZ, float farZ);

Quaternion quaternionIdentity();
// The same rotation as rotationRollPitchYaw.
Quaternion quaternionRotationRollPitchYaw(float pitch, float yaw, float roll);
// Rotation by `angle` about the (normalised) axis.
Quaternion quaternionRotationAxis(Vector3 axis, float angle);
// a first, then b (as the matrices: rotationQuaternion(multiply(a, b)) =
// rotationQuaternion(a) x rotationQuaternion(b)).
Quaternion multiply(Quaternion a, Quaternion b);
Quaternion normalize(Quaternion q);
float dot(Quaternion a, Quaternion b);
// Spherical interpolation along the shorter arc; t 0 gives a, t 1 gives b (or -b).
Quaternion slerp(Quaternion a, Quaternion b, float t);

} // namespace vmath
