/*
 * Triangulates a polygon by ear clipping. isPolygonClockwise fixes the winding once, and
 * triangulateEarClipping keeps a shrinking list of corner indices. On each pass it looks at every
 * remaining corner whose turn matches that winding (cornerOrientation) and whose ear holds no
 * other remaining corner (isEarEmpty). Of those, it clips the corner whose closing diagonal
 * prev-next is shortest (squaredDistance2D), writes that triangle and drops the corner, until
 * three corners remain and form the last triangle.
 */
#include "terrain/SceneryEarClipping.h"

namespace {

float sceneryCross(vmath::Vector2 u, vmath::Vector2 w) { return u.x * w.y - u.y * w.x; }

} // namespace

int32_t isPolygonClockwise(int32_t n, const vmath::Vector2* points) {
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const vmath::Vector2 a = points[i];
        const vmath::Vector2 b = points[(i + 1) % n];
        // Each term is the cross product of consecutive corners. For the square
        // (0,0),(1,0),(1,1),(0,1) the terms are 0, 1, 1, 0, so the sum is 2 and the answer is 0.
        sum += a.x * b.y - b.x * a.y;
    }
    return sum < 0.0f ? 1 : 0;
}

int32_t cornerOrientation(const vmath::Vector2* points, int32_t a, int32_t c, int32_t b) {
    // The caller passes (next, prev, p). In the square above, p=(1,0) gives (1,1)x(1,0) = -1, so
    // the answer is 0, the same as the counterclockwise winding. A convex corner therefore matches
    // o.
    return sceneryCross(points[a] - points[c], points[b] - points[c]) > 0.0f ? 1 : 0;
}

float squaredDistance2D(vmath::Vector2 a, vmath::Vector2 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool isEarEmpty(int32_t o, int32_t prev, int32_t p, int32_t next, const vmath::Vector2* points,
                const int32_t* remaining, int32_t remainingCount) {
    const vmath::Vector2 pp = points[p], pv = points[prev], pn = points[next];
    for (int32_t i = 0; i < remainingCount; ++i) {
        const int32_t b = remaining[i];
        // Compares indices, not positions, so another index at the same position as an ear corner
        // is still tested.
        if (b == p || b == prev || b == next) continue;
        const vmath::Vector2 pb = points[b];
        const float c1 = sceneryCross(pb - pp, pv - pp);
        const float c2 = sceneryCross(pb - pv, pn - pv);
        const float c3 = sceneryCross(pb - pn, pp - pn);
        // For clockwise input (o == 1), a corner on an ear edge counts as inside and blocks the
        // ear. For counterclockwise input, only strictly interior corners block it.
        const bool inside = o == 1 ? (c1 <= 0.0f && c2 <= 0.0f && c3 <= 0.0f) : (c1 > 0.0f && c2 > 0.0f && c3 > 0.0f);
        if (inside) return false;
    }
    return true;
}

bool triangulateEarClipping(int32_t n, const vmath::Vector2* points, int32_t* out) {
    if (n > kEarClippingMaxPoints || n < 3) return false;
    const int32_t o = isPolygonClockwise(n, points);
    int32_t remaining[kEarClippingMaxPoints];
    int32_t count = n;
    for (int32_t i = 0; i < n; ++i) remaining[i] = i;
    int32_t written = 0;
    while (count > 3) {
        // When no corner qualifies, position 0 is clipped anyway.
        int32_t chosen = 0;
        float best = 1e30f;
        for (int32_t pos = 0; pos < count; ++pos) {
            const int32_t prev = remaining[pos == 0 ? count - 1 : pos - 1];
            const int32_t p = remaining[pos];
            const int32_t next = remaining[pos == count - 1 ? 0 : pos + 1];
            if (cornerOrientation(points, next, prev, p) != o) continue;
            if (!isEarEmpty(o, prev, p, next, points, remaining, count)) continue;
            const float d = squaredDistance2D(points[prev], points[next]);
            if (d < best) {
                best = d;
                chosen = pos;
            }
        }
        const int32_t prev = remaining[chosen == 0 ? count - 1 : chosen - 1];
        const int32_t p = remaining[chosen];
        const int32_t next = remaining[chosen == count - 1 ? 0 : chosen + 1];
        // Clockwise input is written prev, p, next and counterclockwise input is reversed, so
        // every triangle comes out with one winding.
        out[written++] = o == 1 ? prev : next;
        out[written++] = p;
        out[written++] = o == 1 ? next : prev;
        // Shifting left keeps the cyclic order that the prev/next lookups rely on.
        for (int32_t i = chosen; i + 1 < count; ++i) remaining[i] = remaining[i + 1];
        --count;
    }
    out[written++] = o == 1 ? remaining[0] : remaining[2];
    out[written++] = remaining[1];
    out[written++] = o == 1 ? remaining[2] : remaining[0];
    return true;
}
