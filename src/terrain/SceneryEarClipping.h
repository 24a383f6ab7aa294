#pragma once
// The small ear clipper for scenery tops that cross themselves and for every Bump top.
// Triangles come out with one winding (negative shoelace sum, clockwise with y up)
// whatever the winding of the input. Cubic in the corner count, so it takes at most
// kEarClippingMaxPoints corners. Stateless.
#include <cstdint>
#include <vector>

#include "platform/VectorMath.h"

constexpr int32_t kEarClippingMaxPoints = 100;

// 1 when the shoelace sum over all n edges (the closing one included) is negative, else 0.
int32_t isPolygonClockwise(int32_t n, const vmath::Vector2* points);
// 1 when (a - c) x (b - c) is positive, else 0.
int32_t cornerOrientation(const vmath::Vector2* points, int32_t a, int32_t c, int32_t b);
// No other remaining corner lies inside the candidate ear (prev, p, next); the boundary
// rule depends on the orientation o.
bool isEarEmpty(int32_t o, int32_t prev, int32_t p, int32_t next, const vmath::Vector2* points,
                const int32_t* remaining, int32_t remainingCount);
float squaredDistance2D(vmath::Vector2 a, vmath::Vector2 b);
// Writes n - 2 triangles (3(n - 2) indices) into `out`, which must hold that many; writes
// nothing for n above kEarClippingMaxPoints or below 3. Answers whether it wrote them.
bool triangulateEarClipping(int32_t n, const vmath::Vector2* points, int32_t* out);
