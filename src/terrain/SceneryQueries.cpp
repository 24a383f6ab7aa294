// Height, nearness and ray questions asked of a scenery top. The corners are placed by the
// local matrices of the node and its parents, so an answer never waits for the scene's
// transform update (actors ask right after moving).
#include <cmath>

#include "engine/MathHelpers.h"
#include "graphics/LoadedTexture.h"
#include "terrain/ScenerySceneNode.h"

namespace {

// Reach of isPointNear around each triangle corner and edge.
constexpr float kSceneryNearDistance = 5.0f;

// Multiplies from the node outwards, the node first and the root last. This lets queries run
// before the scene computes world matrices.
vmath::Matrix4 sceneryPlacement(const LayeringSceneNode& node) {
    vmath::Matrix4 placement = node.localMatrix;
    for (const LayeringSceneNode* parent = node.getParent(); parent; parent = parent->getParent())
        placement = placement * parent->localMatrix;
    return placement;
}

vmath::Vector3 sceneryPlaced(const SceneryVertex& vertex, const vmath::Matrix4& placement) {
    return vmath::transformCoord(vmath::Vector3{vertex.x, vertex.y, vertex.z}, placement);
}

vmath::Vector2 sceneryFlat(vmath::Vector3 v) { return {v.x, v.y}; }

} // namespace

bool ScenerySceneNode::getHeightAt(float x, float y, float& height) const {
    const vmath::Matrix4 placement = sceneryPlacement(*this);
    const vmath::Vector2 point{x, y};
    // Steps whole triangles only, so trailing indices short of a triangle are ignored.
    for (size_t t = 0; t + 2 < topIndices_.size(); t += 3) {
        const vmath::Vector3 a = sceneryPlaced(topVertices_[topIndices_[t]], placement);
        const vmath::Vector3 b = sceneryPlaced(topVertices_[topIndices_[t + 1]], placement);
        const vmath::Vector3 c = sceneryPlaced(topVertices_[topIndices_[t + 2]], placement);
        // A point on an edge shared by two triangles is in both; the first in index order answers.
        if (isPointInTriangle(point, sceneryFlat(a), sceneryFlat(b), sceneryFlat(c), TriangleEdges::Inside)) {
            // Takes the height of the triangle's first corner without interpolating across the
            // triangle.
            height = a.z;
            return true;
        }
    }
    return false;
}

// Answers true when the point is within kSceneryNearDistance of a corner or an edge, or inside a
// triangle. height is written only in the inside case, so a near-but-outside answer leaves the
// caller's value untouched.
bool ScenerySceneNode::isPointNear(float x, float y, float& height) const {
    const vmath::Matrix4 placement = sceneryPlacement(*this);
    const vmath::Vector2 point{x, y};
    const float nearSq = kSceneryNearDistance * kSceneryNearDistance;
    for (size_t t = 0; t + 2 < topIndices_.size(); t += 3) {
        const vmath::Vector3 a3 = sceneryPlaced(topVertices_[topIndices_[t]], placement);
        const vmath::Vector2 corners[3] = {sceneryFlat(a3),
                                           sceneryFlat(sceneryPlaced(topVertices_[topIndices_[t + 1]], placement)),
                                           sceneryFlat(sceneryPlaced(topVertices_[topIndices_[t + 2]], placement))};
        for (const vmath::Vector2& corner : corners) {
            const float dx = corner.x - x, dy = corner.y - y;
            // Corner and edge nearness are tested before containment, so a point near a triangle
            // returns before its height is read.
            if (dx * dx + dy * dy < nearSq) return true;
        }
        for (int k = 0; k < 3; ++k)
            if (pointSegmentDistance(point, corners[k], corners[(k + 1) % 3]) < kSceneryNearDistance) return true;
        if (isPointInTriangle(point, corners[0], corners[1], corners[2], TriangleEdges::Inside)) {
            height = a3.z;
            return true;
        }
    }
    return false;
}

// Returns the fraction along from→to of the nearest hit, and sets x, y, z to the hit point. A
// result of 0 means no hit, and x, y, z then stay at from.
float ScenerySceneNode::intersectRay(const vmath::Vector3& from, const vmath::Vector3& to, float& x, float& y,
                                     float& z, bool includeSides) {
    x = from.x;
    y = from.y;
    z = from.z;
    // A wholly transparent texture is never hit.
    if (texture && texture->allTransparent) return 0.0f;
    if (topIndices_.empty()) return 0.0f;
    const vmath::Matrix4 placement = sceneryPlacement(*this);
    const vmath::Vector4 localCentre = boundingSphere.getLocalCenter();
    const vmath::Vector3 centre =
        vmath::transformCoord(vmath::Vector3{localCentre.x, localCentre.y, localCentre.z}, placement);
    // Scales the bounding radius by the length of the placement's first row.
    const float scale = std::sqrt(placement.m[0][0] * placement.m[0][0] + placement.m[0][1] * placement.m[0][1] +
                                  placement.m[0][2] * placement.m[0][2]);
    // Rejects the ray early with the bounding sphere, widened by 0.001.
    if (!raySphereIntersects(from, to - from, centre, boundingSphere.localRadius * scale + 0.001f)) return 0.0f;
    float determinant = 0.0f;
    const vmath::Matrix4 toLocal = vmath::inverse(placement, &determinant);
    // A singular placement has no local frame, so it reports no hit.
    if (determinant == 0.0f) return 0.0f;
    const vmath::Vector3 start = vmath::transformCoord(from, toLocal);
    const vmath::Vector3 direction = vmath::transformCoord(to, toLocal) - start;

    float best = 0.0f;
    const auto testMesh = [&](const std::vector<SceneryVertex>& vertices, const std::vector<uint16_t>& indices) {
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            const SceneryVertex& a = vertices[indices[t]];
            const SceneryVertex& b = vertices[indices[t + 1]];
            const SceneryVertex& c = vertices[indices[t + 2]];
            float hit = 0.0f, bu = 0.0f, bv = 0.0f;
            if (!rayTriangleIntersection(start, direction, {a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}, hit, bu, bv))
                continue;
            // Keeps only hits between from and to.
            if (hit < 0.0f || hit > 1.0f) continue;
            // best == 0 also serves as "no hit yet".
            if (best == 0.0f || hit < best) best = hit;
        }
    };
    testMesh(topVertices_, topIndices_);
    if (includeSides)
        for (const SceneryStripBatch& batch : sideBatches_) testMesh(batch.vertices, batch.indices);
    if (best == 0.0f) return 0.0f;
    x = from.x + (to.x - from.x) * best;
    y = from.y + (to.y - from.y) * best;
    z = from.z + (to.z - from.z) * best;
    return best;
}
