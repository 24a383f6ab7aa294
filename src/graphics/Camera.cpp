#include "graphics/Camera.h"

#include <utility>

#include "graphics/View.h"

CameraRect CameraBounds;

namespace {

std::function<bool(const vmath::Vector3&, float)>& frustumTest() {
    static std::function<bool(const vmath::Vector3&, float)> test;
    return test;
}

} // namespace

bool FrustumCullTest(const vmath::Vector3& centre, float radius) {
    const auto& test = frustumTest();
    return test ? test(centre, radius) : true;
}

void setFrustumCullTestForTests(std::function<bool(const vmath::Vector3& centre, float radius)> test) {
    frustumTest() = std::move(test);
}
