#pragma once
// Helpers of the world frame (WorldFrame.cpp) that tests reach: the keyframe rule of the
// day-light lists and the hook that watches the Box2D sub-steps. Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

// The value of a list of N keys spread evenly over one day at day fraction t, blended
// linearly between neighbouring keys and wrapping from the last key to the first;
// truncated. An empty list answers 0.
int32_t dayKeyframeValue(const std::vector<int32_t>& keys, float t);

// Called after every Box2D sub-step of World::updatePhysics with the sub-step's length
// while set (tests); an empty function removes it.
void setPhysicsStepHookForTests(std::function<void(float seconds)> hook);
