#pragma once
// What the camera shows, as the actors' culling asks it: the visible world rectangle
// (`CameraBounds`, declared with the View) and the frustum test. The camera is not built
// yet: whoever places it sets the rectangle (the tests, for now), and without a test
// function set every sphere passes the frustum test. Main thread only.
#include <functional>

#include "platform/VectorMath.h"

// True when the sphere is not outside the four side planes of the view frustum.
bool FrustumCullTest(const vmath::Vector3& centre, float radius);
// Replaces the test (tests); an empty function restores "every sphere passes".
void setFrustumCullTestForTests(std::function<bool(const vmath::Vector3& centre, float radius)> test);
