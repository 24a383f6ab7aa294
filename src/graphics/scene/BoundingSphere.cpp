/*
 * Keeps a sphere in local space, grown point by point around a fixed centre, and derives its
 * world-space copy from a world matrix. clear resets the local data, addPoint only ever enlarges
 * the radius, and updateWorld must run after the local sphere is final so the world radius and
 * centre reflect it.
 */
#include "graphics/scene/BoundingSphere.h"

#include <cmath>

void BoundingSphere::clear() {
    localCenter[0] = localCenter[1] = localCenter[2] = 0.0f;
    localRadius = 0.0f;
    centerLength = 0.0f;
}

void BoundingSphere::addPoint(float x, float y, float z) {
    // The centre never moves: the radius becomes the largest distance from it, e.g. points (3,4,0)
    // and (1,0,0) around the origin leave a radius of 5.
    const float dx = x - localCenter[0], dy = y - localCenter[1], dz = z - localCenter[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance > localRadius) localRadius = distance;
}

void BoundingSphere::updateCenterLength() {
    centerLength = std::sqrt(localCenter[0] * localCenter[0] + localCenter[1] * localCenter[1] +
                             localCenter[2] * localCenter[2]);
}

vmath::Vector4 BoundingSphere::getLocalCenter() const {
    return {localCenter[0], localCenter[1], localCenter[2], 0.0f};
}

vmath::Vector4 BoundingSphere::getWorldCenter() const {
    return {worldCenter[0], worldCenter[1], worldCenter[2], 0.0f};
}

void BoundingSphere::setWorldCenter(float x, float y, float z) {
    worldCenter[0] = x;
    worldCenter[1] = y;
    worldCenter[2] = z;
}

void BoundingSphere::updateWorld(const vmath::Matrix4& world) {
    const float* row = world.m[0];
    worldRadius = localRadius * std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    const vmath::Vector3 centre =
        vmath::transformCoord(vmath::Vector3{localCenter[0], localCenter[1], localCenter[2]}, world);
    setWorldCenter(centre.x, centre.y, centre.z);
}
