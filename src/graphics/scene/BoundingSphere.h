#pragma once
// A scene node's bounding sphere: the local sphere the node's mesh or quad spans, and the
// world sphere the frustum test uses, refreshed from the world matrix when the node moved.
// Main thread only.
#include "platform/VectorMath.h"

struct BoundingSphere {
    float localCenter[3] = {0, 0, 0};
    float worldCenter[3] = {0, 0, 0};
    float localRadius = 0.0f;
    float worldRadius = 0.0f;
    float centerLength = 0.0f;  // length of the local centre

    // Local centre, local radius and the centre's length back to 0.
    void clear();
    // Grows the local radius to reach the point.
    void addPoint(float x, float y, float z);
    void updateCenterLength();
    vmath::Vector4 getLocalCenter() const;
    vmath::Vector4 getWorldCenter() const;
    void setWorldCenter(float x, float y, float z);
    // World sphere from a world matrix: radius scaled by the length of the matrix's first
    // row, centre transformed (divided by w).
    void updateWorld(const vmath::Matrix4& world);
};
