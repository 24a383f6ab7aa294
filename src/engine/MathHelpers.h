#pragma once
// Shared number, angle and geometry helpers: 2-D segment and point tests (terrain, line of
// sight, editor, scripts), 3-D ray tests (picking), small matrix and quaternion helpers
// (body parts, camera) and the hardware cursor. Angles in radians. Stateless.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/VectorMath.h"

double getPi();
// The multiple of `step` nearest to `value`, halfway cases away from zero; 0 for 0.
double snapToStep(double value, double step);
// Truncation toward zero, saturated to the 32-bit range.
int32_t clampToInt(double value);
int32_t clampToIntF(float value);
// a - b, brought into [-pi, pi] by one step of two pi (single-precision pi).
double angleDifference(double a, double b);
// The angle brought into [-pi, pi).
double wrapAngle(double angle);
// Absolute difference below 0.0001.
bool nearlyEqual(float a, float b);
// The smallest power of two not below n; 0 for 0.
uint32_t nextPowerOfTwo(uint32_t n);

// Scales (x, y) to `length`; when either length is below 0.0001, y becomes 1 and x stays.
void setVectorLength(float& x, float& y, float length);
void setVectorLengthD(double& x, double& y, double length);
// Sign of (b - a) x (c - a): 1 counter-clockwise (y up), -1 clockwise, 0 in line.
int orientation(vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 c);
// The one triangle test, either winding. With the default, a point strictly inside (or
// any point of a degenerate triangle) or on a corner is in, and a point on an edge between
// two corners is out. With TriangleEdges::Inside every point on the border is in too.
enum class TriangleEdges { Outside, Inside };
bool isPointInTriangle(vmath::Vector2 p, vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 c,
    TriangleEdges edges = TriangleEdges::Outside);
// The one even-odd test of a point against a closed outline (corners in order, the last
// joined to the first; fewer than three corners hold nothing). The edges that cross the
// horizontal line through p (one end above it, the other not) are counted on one side of
// p: strictly left of it or strictly right of it. Inside and outside agree for both sides;
// a point exactly on a crossing edge counts that edge on neither, so the side decides it.
enum class OutlineRay { Left, Right };
bool isPointInOutline(vmath::Vector2 p, const std::vector<vmath::Vector2>& outline, OutlineRay ray);
// Signed distance of p from the line a-b, positive on the left of a to b; 0 when a == b.
float pointLineDistance(vmath::Vector2 p, vmath::Vector2 a, vmath::Vector2 b);
// Distance of p from the segment a-b, or 2147483648 when p is not beside it. A segment of
// zero length gives the distance to a.
float pointSegmentDistance(vmath::Vector2 p, vmath::Vector2 a, vmath::Vector2 b);
// Crossing of segments a-b and c-d, the tolerance in units of segment length; parallel
// segments never cross. The point is written when `point` is given and they cross.
bool getSegmentIntersection(vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 c, vmath::Vector2 d,
    float tolerance, vmath::Vector2* point);
bool segmentsIntersect(vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 c, vmath::Vector2 d, float tolerance);
// Points where segment a-b meets the circle: 0, 1 (in `first`) or 2.
int segmentCircleIntersection(vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 centre, float radius,
    vmath::Vector2& first, vmath::Vector2& second);

// Ray against triangle v0 v1 v2: distance t along the direction (may be negative) and
// barycentric u, v of the hit.
bool rayTriangleIntersection(vmath::Vector3 origin, vmath::Vector3 direction, vmath::Vector3 v0,
    vmath::Vector3 v1, vmath::Vector3 v2, float& t, float& u, float& v);
// True when the line of the ray meets the sphere.
bool raySphereIntersects(vmath::Vector3 origin, vmath::Vector3 direction, vmath::Vector3 centre, float radius);
void setMatrixScale(vmath::Matrix4& matrix, float x, float y, float z);
void setMatrixTranslation(vmath::Matrix4& matrix, float x, float y, float z);
vmath::Vector3 getMatrixTranslation(const vmath::Matrix4& matrix);
float getMatrixRotationZ(const vmath::Matrix4& matrix);
vmath::Quaternion quaternionRotationZ(float angle);

// Makes the Windows cursor file (".cur") at `path` the mouse cursor. 0 on success; E_FAIL
// for a missing or damaged file or when the window system offers no colour cursors.
int32_t setHardwareCursor(const std::string& path);
