/*
 * Keeps two global lists of debug segments, one drawn as 3-D lines and one as screen rectangles.
 * The add functions fill them during a frame and clear empties them. An add is dropped once its
 * list holds kMaxRecords records. render sets the device up for unlit, depth-ignoring,
 * alpha-blended lines in world space and sends every line in one line-list draw. It then projects
 * each box and hands the ones on screen to the view's rectangle drawing. render never empties the
 * lists, so clear must run between frames.
 */
#include "world/DebugView.h"

#include "engine/GameLog.h"
#include "engine/StepHook.h"
#include "graphics/View.h"
#include "platform/RenderDevice.h"

namespace {

// The overlay lives for the whole run.
std::vector<DebugLine> lineList;
std::vector<DebugLine> boxList;

void append(std::vector<DebugLine>& list, const vmath::Vector3& start, const vmath::Vector3& end, uint32_t colour) {
    if (list.size() >= DebugView::kMaxRecords) return;
    list.push_back(DebugLine{start.x, start.y, start.z, end.x, end.y, end.z, colour});
}

// One line-list vertex: position and diffuse colour.
struct LineVertex {
    float x, y, z;
    uint32_t colour;
};

} // namespace

void DebugView::addLine(const vmath::Vector3& start, const vmath::Vector3& end, uint32_t colour) {
    append(lineList, start, end, colour);
}

void DebugView::addLine3D(float x1, float y1, float z1, float x2, float y2, float z2, uint32_t colour) {
    addLine(vmath::Vector3{x1, y1, z1}, vmath::Vector3{x2, y2, z2}, colour);
}

void DebugView::addBox(const vmath::Vector3& start, const vmath::Vector3& end, uint32_t colour) {
    append(boxList, start, end, colour);
}

void DebugView::clear() {
    reportStep("DebugView::clear"); // the engine's frame order is checked through it
    lineList.clear();
    boxList.clear();
}

const std::vector<DebugLine>& DebugView::lines() {
    return lineList;
}

const std::vector<DebugLine>& DebugView::boxes() {
    return boxList;
}

void DebugView::render(View* view, float dt) {
    (void)dt;
    if (!view) return;
    using namespace platform;
    if (RenderDevice* device = view->device) {
        // Unlit, over everything, alpha-blended, untextured; the lines are given in world
        // space, so the camera's transforms go on the device first (whatever drew before
        // may have left its own).
        device->setRenderState(RenderState::Lighting, 0);
        view->applyCameraTransforms();
        device->setRenderState(RenderState::ZEnable, 0);
        device->setRenderState(RenderState::AlphaBlendEnable, 1);
        device->setRenderState(RenderState::SrcBlend, rs(Blend::SrcAlpha));
        device->setRenderState(RenderState::DestBlend, rs(Blend::InvSrcAlpha));
        device->setTexture(0, TextureHandle{});
        // A failed format call is reported, but the draw still goes ahead.
        const int32_t result = device->setFVF(Fvf::Xyz | Fvf::Diffuse);
        if (result < 0) reportDirectXError(result, "DebugView", __LINE__);
        if (!lineList.empty()) {
            std::vector<LineVertex> vertices;
            vertices.reserve(lineList.size() * 2);
            for (const DebugLine& line : lineList) {
                vertices.push_back(LineVertex{line.x1, line.y1, line.z1, line.colour});
                vertices.push_back(LineVertex{line.x2, line.y2, line.z2, line.colour});
            }
            // The count is in lines, each taking two consecutive vertices of the array built just
            // above.
            device->drawPrimitiveUP(PrimitiveType::LineList, static_cast<uint32_t>(lineList.size()), vertices.data(),
                                    sizeof(LineVertex));
        }
    }
    // Boxes go through the view rather than the device, so they are drawn even when the view has
    // no device.
    for (const DebugLine& box : boxList) {
        // Screen fractions: outside 0..1 is off the screen.
        const ScreenPoint a = view->worldToScreen(vmath::Vector3{static_cast<float>(box.x1), static_cast<float>(box.y1), static_cast<float>(box.z1)});
        const ScreenPoint b = view->worldToScreen(vmath::Vector3{static_cast<float>(box.x2), static_cast<float>(box.y2), static_cast<float>(box.z2)});
        // A box is skipped only when both corners lie past the same edge, so one that is partly on
        // screen is still drawn. Example: corners at x = -0.2 and 0.3 pass this test.
        if ((a.x < 0.0f && b.x < 0.0f) || (a.x > 1.0f && b.x > 1.0f)) continue;
        if ((a.y < 0.0f && b.y < 0.0f) || (a.y > 1.0f && b.y > 1.0f)) continue;
        view->drawRect(a.x, a.y, b.x, b.y, box.colour, box.colour);
    }
}
