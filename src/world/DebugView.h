#pragma once
// The debug overlay: the lines and boxes that Box2D's debug drawing, the path finder, the
// AI's movement rays and the editor add during a frame, drawn over the scene. Each list
// holds at most kMaxRecords records; more are dropped without a word until the engine
// empties both lists at the end of the frame (DebugView::clear). Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/VectorMath.h"

class View;

// A segment (or, in the box list, the two corners of a box) with its 32-bit ARGB colour.
struct DebugLine {
    float x1 = 0.0f, y1 = 0.0f, z1 = 0.0f;
    float x2 = 0.0f, y2 = 0.0f, z2 = 0.0f;
    uint32_t colour = 0;
};

class DebugView {
public:
    static constexpr size_t kMaxRecords = 10001;

    // A segment drawn as a 3-D line in the scene.
    static void addLine(const vmath::Vector3& start, const vmath::Vector3& end, uint32_t colour);
    static void addLine3D(float x1, float y1, float z1, float x2, float y2, float z2, uint32_t colour);
    // A filled screen rectangle between the projections of the two world points.
    static void addBox(const vmath::Vector3& start, const vmath::Vector3& end, uint32_t colour);
    // Empties both lists (once per engine frame).
    static void clear();
    // Draws the lines on the view's device, then the boxes into the view's GUI list.
    static void render(View* view, float dt);

    static const std::vector<DebugLine>& lines();
    static const std::vector<DebugLine>& boxes();
};
