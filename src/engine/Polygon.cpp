#include "engine/Polygon.h"

#include <cmath>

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

bool Polygon::isSimple() const {
    const std::size_t n = vertices.size();
    if (n < 3)
        return false;
    if (n == 3)
        return true;
    const auto point = [this](std::size_t i) { return vmath::Vector2{vertices[i].x, vertices[i].y}; };
    // Edge i runs from point i to point i + 1 (the last one back to point 0). Every pair of
    // edges that share no point is compared.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = i + 2; k < n; ++k) {
            if (i == 0 && k == n - 1)
                continue; // the closing edge meets edge 0 at point 0
            if (segmentsIntersect(point(i), point((i + 1) % n), point(k), point((k + 1) % n), 0.000001f))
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
