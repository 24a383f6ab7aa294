#include "terrain/ScenerySceneNode.h"

#include <utility>
#include <vector>

ScenerySceneNode::ScenerySceneNode(Polygon outline, float textureScale, float textureOffset, int terrainStyle,
    float effect3D, float height, bool subdivision)
    : outline_(std::move(outline)), textureScale_(textureScale), textureOffset_(textureOffset),
      terrainStyle_(terrainStyle), effect3D_(effect3D), height_(height), subdivision_(subdivision) {}

void ScenerySceneNode::setPolygon(Polygon outline) {
    outline_ = std::move(outline);
}

float ScenerySceneNode::intersectRay(const vmath::Vector3& from, const vmath::Vector3& to, float& x, float& y,
                                     float& z, bool) {
    const std::vector<PolygonVertex>& points = outline_.vertices;
    if (points.size() < 3) return 0.0f;
    vmath::Matrix4 placement = localMatrix;
    for (const LayeringSceneNode* node = getParent(); node; node = node->getParent())
        placement = placement * node->localMatrix;
    float determinant = 0.0f;
    const vmath::Matrix4 toLocal = vmath::inverse(placement, &determinant);
    if (determinant == 0.0f) return 0.0f;
    const vmath::Vector3 a = vmath::transformCoord(from, toLocal);
    const vmath::Vector3 b = vmath::transformCoord(to, toLocal);

    float planeZ = 0.0f;
    for (const PolygonVertex& point : points) planeZ += point.z;
    planeZ /= static_cast<float>(points.size());
    const float dz = b.z - a.z;
    if (dz == 0.0f) return 0.0f;
    const float t = (planeZ - a.z) / dz;
    if (t < 0.0f || t > 1.0f) return 0.0f;
    const float px = a.x + (b.x - a.x) * t;
    const float py = a.y + (b.y - a.y) * t;

    // Even-odd rule over the closed outline.
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const PolygonVertex& p = points[i];
        const PolygonVertex& q = points[j];
        if ((p.y > py) != (q.y > py) && px < (q.x - p.x) * (py - p.y) / (q.y - p.y) + p.x) inside = !inside;
    }
    if (!inside) return 0.0f;
    const vmath::Vector3 hit = vmath::transformCoord(vmath::Vector3{px, py, planeZ}, placement);
    x = hit.x;
    y = hit.y;
    z = hit.z;
    return t;
}
