#pragma once
// The frustum test of the view's camera (the camera itself is the View's: ViewCamera.cpp)
// and the visible world rectangle (`CameraBounds`, declared with the View). Main thread
// only.
#include "platform/VectorMath.h"

struct BoundingSphere;

// True when the sphere is not outside any of the four side planes of the view frustum
// (near and far are not tested). Without a matrix the local sphere is tested; with one
// the world sphere, recomputed from the matrix first when `update` is set. True without
// a view.
bool FrustumCullTest(BoundingSphere& sphere, const vmath::Matrix4* matrix, bool update);
