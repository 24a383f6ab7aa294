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

namespace {

// The node's placement from the local matrices up the parent chain.
vmath::Matrix4 placementOf(const LayeringSceneNode& node) {
    vmath::Matrix4 placement = node.localMatrix;
    for (const LayeringSceneNode* parent = node.getParent(); parent; parent = parent->getParent())
        placement = placement * parent->localMatrix;
    return placement;
}

// Even-odd rule over the closed outline.
bool insideOutline(const std::vector<PolygonVertex>& points, float px, float py) {
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const PolygonVertex& p = points[i];
        const PolygonVertex& q = points[j];
        if ((p.y > py) != (q.y > py) && px < (q.x - p.x) * (py - p.y) / (q.y - p.y) + p.x) inside = !inside;
    }
    return inside;
}

} // namespace

bool ScenerySceneNode::getHeightAt(float x, float y, float& height) const {
    const std::vector<PolygonVertex>& points = outline_.vertices;
    if (points.size() < 3) return false;
    const vmath::Matrix4 placement = placementOf(*this);
    float determinant = 0.0f;
    const vmath::Matrix4 toLocal = vmath::inverse(placement, &determinant);
    if (determinant == 0.0f) return false;
    const vmath::Vector3 local = vmath::transformCoord(vmath::Vector3{x, y, 0.0f}, toLocal);
    if (!insideOutline(points, local.x, local.y)) return false;
    height = vmath::transformCoord(vmath::Vector3{points[0].x, points[0].y, points[0].z}, placement).z;
    return true;
}

float ScenerySceneNode::intersectRay(const vmath::Vector3& from, const vmath::Vector3& to, float& x, float& y,
                                     float& z, bool) {
    const std::vector<PolygonVertex>& points = outline_.vertices;
    if (points.size() < 3) return 0.0f;
    const vmath::Matrix4 placement = placementOf(*this);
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

    if (!insideOutline(points, px, py)) return 0.0f;
    const vmath::Vector3 hit = vmath::transformCoord(vmath::Vector3{px, py, planeZ}, placement);
    x = hit.x;
    y = hit.y;
    z = hit.z;
    return t;
}
