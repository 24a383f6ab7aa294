#include "engine/Polygon.h"

#include <cmath>
#include <utility>

#include "engine/MathHelpers.h"

void Polygon::addVertex(float x, float y, float z) {
    vertices.push_back(PolygonVertex{x, y, z, std::string()});
    cachedRadius = 0.0f;
}

void Polygon::insertVertex(std::size_t index, float x, float y) {
    if (index > vertices.size())
        return;
    vertices.insert(vertices.begin() + static_cast<std::ptrdiff_t>(index), PolygonVertex{x, y, 0.0f, std::string()});
    cachedRadius = 0.0f;
}

void Polygon::reverse() {
    const std::size_t n = vertices.size();
    if (n == 0)
        return;
    for (std::size_t i = 0; i < n / 2; ++i)
        std::swap(vertices[i], vertices[n - 1 - i]);
    // The texture now at the first point belonged to the old closing edge.
    std::string closing = std::move(vertices[0].edgeTexture);
    for (std::size_t i = 0; i + 1 < n; ++i)
        vertices[i].edgeTexture = std::move(vertices[i + 1].edgeTexture);
    vertices[n - 1].edgeTexture = std::move(closing);
}

bool Polygon::hasVertexAt(float x, float y) const {
    if (vertices.empty())
        return false;
    for (std::size_t i = 0; i + 1 < vertices.size(); ++i)
        if (std::fabs(vertices[i].x - x) < 0.001f && std::fabs(vertices[i].y - y) < 0.001f)
            return true;
    return false;
}

namespace {

// Whether p lies on the line through a and b (b != a), within a millionth of the lengths
// involved, so that exactly written collinear corners count despite rounding.
bool polygonOnLine(vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 p) {
    const vmath::Vector2 r = b - a;
    const vmath::Vector2 q = p - a;
    const double crossed = static_cast<double>(r.x) * q.y - static_cast<double>(r.y) * q.x;
    const double lengthR = std::sqrt(static_cast<double>(r.x) * r.x + static_cast<double>(r.y) * r.y);
    const double lengthQ = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y);
    return std::fabs(crossed) <= 1e-6 * lengthR * std::fmax(1.0, std::fmax(lengthR, lengthQ));
}

// Where p lies along a -> b: 0 at a, 1 at b.
double polygonAlong(vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 p) {
    const double rx = static_cast<double>(b.x) - a.x, ry = static_cast<double>(b.y) - a.y;
    return ((static_cast<double>(p.x) - a.x) * rx + (static_cast<double>(p.y) - a.y) * ry) / (rx * rx + ry * ry);
}

// Two edges on one line that share a stretch or a point (the crossing test sees parallel
// edges as never meeting).
bool polygonEdgesOverlap(vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 c, vmath::Vector2 d) {
    if (a.x == b.x && a.y == b.y) {
        std::swap(a, c);
        std::swap(b, d);
    }
    if (a.x == b.x && a.y == b.y) return a.x == c.x && a.y == c.y;
    if (!polygonOnLine(a, b, c) || !polygonOnLine(a, b, d)) return false;
    const double t0 = polygonAlong(a, b, c), t1 = polygonAlong(a, b, d);
    return std::fmax(t0, t1) >= -1e-6 && std::fmin(t0, t1) <= 1.0 + 1e-6;
}

// The edge a -> b followed by b -> c turns straight back along itself.
bool polygonFoldsBack(vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 c) {
    if ((a.x == b.x && a.y == b.y) || (b.x == c.x && b.y == c.y)) return false;
    const double along = (static_cast<double>(a.x) - b.x) * (static_cast<double>(c.x) - b.x) +
                         (static_cast<double>(a.y) - b.y) * (static_cast<double>(c.y) - b.y);
    return along > 0.0 && polygonOnLine(b, a, c);
}

} // namespace

bool Polygon::isSimple() const {
    const std::size_t n = vertices.size();
    if (n < 3)
        return false;
    if (n == 3)
        return true;
    const auto point = [this](std::size_t i) { return vmath::Vector2{vertices[i].x, vertices[i].y}; };
    // Neighbouring edges meet only at their shared point: one that runs back along the
    // other overlaps it.
    for (std::size_t i = 0; i < n; ++i)
        if (polygonFoldsBack(point(i), point((i + 1) % n), point((i + 2) % n)))
            return false;
    // Edge i runs from point i to point i + 1 (the last one back to point 0). Every pair of
    // edges that share no point is compared: crossing, or lying on one line and meeting.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = i + 2; k < n; ++k) {
            if (i == 0 && k == n - 1)
                continue; // the closing edge meets edge 0 at point 0
            const vmath::Vector2 a = point(i), b = point((i + 1) % n), c = point(k), d = point((k + 1) % n);
            if (segmentsIntersect(a, b, c, d, 0.000001f) || polygonEdgesOverlap(a, b, c, d))
                return false;
        }
    }
    return true;
}

float Polygon::getRadius() {
    if (cachedRadius > 0.0f)
        return cachedRadius;
    float radius = 0.0f;
    for (const PolygonVertex& vertex : vertices)
        radius = std::fmax(radius, std::sqrt(vertex.x * vertex.x + vertex.y * vertex.y));
    cachedRadius = radius;
    return radius;
}
