// The editor's camera: zoom by the wheel, panning with the middle button (or the right
// one with nothing selected), tilt with Page Up and Page Down, then the view's camera.
#include <algorithm>
#include <cmath>

#include "editor/Editor.h"
#include "graphics/View.h"

namespace {

constexpr int kKeyTiltUp = 0x21;    // Page Up
constexpr int kKeyTiltDown = 0x22;  // Page Down
constexpr float kZoomPerWheelUnit = 0.1f;

} // namespace

void Editor::updateCamera(float dt) {
    if (!view) return;
    View& v = *view;
    // Zoom: each wheel unit changes the distance by a tenth of itself.
    const float wheel = v.inputEnabled ? v.wheel : 0.0f;
    cameraDistance -= wheel * cameraDistance * kZoomPerWheelUnit;
    cameraDistance = std::clamp(cameraDistance, kMinCameraDistance, kMaxCameraDistance);
    // A middle press, or a right press with nothing selected, starts panning.
    if (v.isMiddleButtonPressed() || (!selected() && multiSelection.empty() && v.isRightButtonPressed())) {
        dragMode = kDragPan;
        dragAnchorX = static_cast<float>(v.mouseX);
        dragAnchorY = static_cast<float>(v.mouseY);
    }
    // A right or middle release ends any drag.
    const bool middleReleased = v.inputEnabled && !v.middleDown && v.middleDownPrev;
    if (middleReleased || v.isRightButtonReleased()) dragMode = kDragNone;
    // Panning: the grabbed ground point stays under the mouse.
    if (dragMode == kDragPan) {
        const vmath::Vector3 anchor = v.screenToWorld(dragAnchorX, dragAnchorY, 0.0f);
        const vmath::Vector3 mouse = v.screenToWorld(static_cast<float>(v.mouseX), static_cast<float>(v.mouseY), 0.0f);
        const float dx = anchor.x - mouse.x, dy = anchor.y - mouse.y;
        cameraX += dx;
        cameraY += dy;
        if (dx != 0.0f || dy != 0.0f) {
            dragAnchorX = static_cast<float>(v.mouseX);
            dragAnchorY = static_cast<float>(v.mouseY);
        }
    }
    // Tilt by its keys, between straight down and the steepest tilt.
    if (v.isKeyDown(kKeyTiltUp)) cameraTilt -= dt;
    if (v.isKeyDown(kKeyTiltDown)) cameraTilt += dt;
    cameraTilt = std::clamp(cameraTilt, 0.0f, kMaxCameraTilt);
    // The eye behind and above the look-at point. Heights above the ground are negative z; tilt 0 looks straight down.
    const vmath::Vector3 eye{cameraX, cameraY - std::sin(cameraTilt) * cameraDistance,
                             -std::cos(cameraTilt) * cameraDistance};
    v.setCamera(eye, vmath::Vector3{cameraX, cameraY, 0.0f}, 0.0f, 0.0f);
}
