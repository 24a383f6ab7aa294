#pragma once
// The terrain panel's tools in the map view and its altitude row. The edited outline is the
// terrain's (Actor::getTerrainVertices) or, with a part given, that polygon body part's own;
// its last point repeats the first, and every change made here keeps it so. Hit tests are
// in pixels between projected points or in world units on the ground plane at the actor's
// elevation. Every change records one undo snapshot of the actor first. Main thread only.
//
// - The vertex tool (toolMode 0): a point within 200 squared pixels of the mouse is moved
//   by a left drag (it lands at the release: on 0.25 steps with Ctrl, on another terrain's
//   point or edge with Shift) and deleted by the middle button while more than four points
//   remain; an edge within 0.25 units is split by the middle button at the foot of the
//   mouse (its midpoint when the foot falls outside it), the new point taking the edge's
//   image. A release onto a point of the outline changes nothing.
// - Edge painting (toolMode 7): the nearest edge takes edgePaintTexture while the left button
//   is held, one undo step per edge changed.
// - The height tool (toolMode 9): a point's height changes by 0.03 per pixel dragged (up
//   raises it: heights grow downward), applied at the release; the last point follows the
//   first.
#include "platform/VectorMath.h"

class Actor;
struct BodyPart;
class Editor;
class Polygon;
class TerrainPanelState;

// One frame of the tool chosen by state.toolMode.
void runTerrainVertexTools(Editor* editor, Actor* actor, TerrainPanelState& state, BodyPart* part);
// The outline with a handle on each point (draw layer 0), and the target of a moving point.
void drawTerrainOutline(Actor* actor, BodyPart* part, TerrainPanelState& state, Editor* editor);
// The world point (x, y) a dragged point would go to now; draws the snapping aids of Shift.
vmath::Vector2 getTerrainSnapTarget(TerrainPanelState& state, Editor* editor, Actor* actor);
// The altitude row at (x, y) (screen fractions): "down" and "up" by 0.1 a click and a field
// over -15..75 that keeps a typed value outside it. y advances past it (40 pixels).
void showAltitudeControl(Editor* editor, Actor* actor, float x, float& y);

namespace terrainedit {
// The edited outline: the part's own, or the terrain's.
Polygon editedOutline(const Actor* actor, const BodyPart* part);
// The outline takes the polygon: the part's (then rebuilt), or the terrain's through
// Actor::setOutline with its root part rebuilt.
void applyOutline(Actor* actor, BodyPart* part, const Polygon& outline);
// The outline's placement in the world: the part's matrix, or the actor's.
vmath::Matrix4 editedWorldMatrix(Actor* actor, const BodyPart* part);
}  // namespace terrainedit
