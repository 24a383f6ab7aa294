/*
 * Tests a bounding sphere against the view camera's side planes inside a profiler section, and
 * defines the visible world rectangle that the view rewrites every frame.
 */
#include "graphics/Camera.h"

#include "engine/Profiler.h"
#include "graphics/View.h"
#include "graphics/scene/BoundingSphere.h"

// Rewritten by View::updateVisibleArea every frame.
CameraRect CameraBounds;

namespace {

constexpr int kProfileFrustumCullTest = 292;

} // namespace

bool FrustumCullTest(BoundingSphere& sphere, const vmath::Matrix4* matrix, bool update) {
    if (!theView || !theView->camera) return true;
    Profiler& profiler = getProfiler();
    profiler.beginSection(kProfileFrustumCullTest);
    vmath::Vector3 centre{sphere.localCenter[0], sphere.localCenter[1], sphere.localCenter[2]};
    float radius = sphere.localRadius;
    if (matrix) {
        if (update) sphere.updateWorld(*matrix);
        centre = {sphere.worldCenter[0], sphere.worldCenter[1], sphere.worldCenter[2]};
        radius = sphere.worldRadius;
    }
    bool inside = true;
    const vmath::Vector4* planes = theView->camera->planes;
    for (int i = CameraBlock::Left; i <= CameraBlock::Bottom && inside; ++i) {
        const vmath::Vector4& p = planes[i];
        const float distance = p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w;
        // A sphere is outside only when even its nearest point lies behind the plane: a centre at
        // distance -3 with radius 2 gives -1, outside; with radius 4 it gives 1, kept.
        if (distance + radius < 0.0f) inside = false;
    }
    profiler.endSection();
    return inside;
}
