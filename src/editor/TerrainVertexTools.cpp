/*
 * Runs the terrain panel's three in-view tools and draws the edited outline. Each works on a
 * per-frame VertexToolFrame that copies the outline and holds its world matrix, the actor's
 * elevation and the mouse's ground point. runTerrainVertexTools picks the tool from
 * state.toolMode. Each tool hit-tests the copy, edits it and hands it back through
 * terrainedit::applyOutline (or Actor::setEdgeTexture when painting a terrain actor's edge),
 * recording undo first. TerrainPanelState carries a drag across frames: a press sets dragState and
 * the grab offset, and the release applies the change. getTerrainSnapTarget serves both the drawn
 * target square and the vertex release, so the preview and the result share the same Ctrl and
 * Shift snapping.
 */
#include "editor/TerrainVertexTools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "editor/TerrainPanel.h"
#include "engine/MathHelpers.h"
#include "engine/Polygon.h"
#include "graphics/View.h"
#include "world/DebugView.h"
#include "world/World.h"

namespace {

constexpr int kVertexToolFont = 0;
// About 14 pixels from the mouse (14.1 squared is 200); used by both the vertex tool and the
// height tool.
constexpr float kHoverSquaredPixels = 200.0f;
// World units on the ground plane, compared with the distance from pointSegmentDistance.
constexpr float kEdgeHoverUnits = 0.25f;
// A 50-pixel drag changes a point's height by 1.5.
constexpr float kHeightPerPixel = 0.03f;
constexpr float kSnapSearchSquared = 529.0f;  // other terrains within 23 units
constexpr float kSnapPointSquaredPixels = 225.0f;
constexpr float kSnapEdgeSquaredUnits = 0.04f;
// Windows virtual-key codes for Ctrl and Shift, read through View::isKeyDown.
constexpr int kControlVirtualKey = 17;
constexpr int kShiftVirtualKey = 16;
constexpr int kCursorDefault = 0;
constexpr int kCursorGrab = 3;
constexpr int kCursorHeight = 4;
constexpr int kCursorPaint = 6;

// One frame's view of the edited outline: its points, placement and the mouse.
struct VertexToolFrame {
    Editor* editor = nullptr;
    View* view = nullptr;
    Actor* actor = nullptr;
    BodyPart* part = nullptr;
    Polygon outline;
    vmath::Matrix4 matrix;
    float elevation = 0.0f;
    vmath::Vector3 mouseGround;  // the mouse on the plane of the actor's elevation
};

// Built anew each frame, so the outline is a copy taken before any edit this frame. The tools
// change f.outline and write it back with applyOutline. mouseGround projects the mouse onto the
// plane at the actor's elevation, so hit tests in world units ignore the points' heights.
VertexToolFrame vertexToolFrame(Editor* editor, Actor* actor, BodyPart* part) {
    VertexToolFrame f;
    f.editor = editor;
    f.view = editor->view;
    f.actor = actor;
    f.part = part;
    f.outline = terrainedit::editedOutline(actor, part);
    f.matrix = terrainedit::editedWorldMatrix(actor, part);
    f.elevation = actor->getElevation();
    f.mouseGround = f.view->screenToWorld(static_cast<float>(f.view->mouseX), static_cast<float>(f.view->mouseY),
                                          f.elevation);
    return f;
}

// A point of the outline in the world, with or without its height.
vmath::Vector3 placedOutlineVertex(const VertexToolFrame& f, size_t i, bool withHeight) {
    const PolygonVertex& p = f.outline.vertices[i];
    // withHeight false flattens the point to z 0 before the transform. The vertex tool and the
    // drawn outline pick and show points on the base plane, while painting and the height tool see
    // them raised.
    return vmath::transformCoord(vmath::Vector3{p.x, p.y, withHeight ? p.z : 0.0f}, f.matrix);
}

vmath::Vector2 outlinePixelOf(const View& view, vmath::Vector3 p) {
    int px = 0, py = 0;
    view.worldToPixel(p, px, py);
    return vmath::Vector2{static_cast<float>(px), static_cast<float>(py)};
}

float outlineSquaredPixelsToMouse(const View& view, vmath::Vector2 pixel) {
    const float dx = pixel.x - static_cast<float>(view.mouseX);
    const float dy = pixel.y - static_cast<float>(view.mouseY);
    return dx * dx + dy * dy;
}

// A square from `before` pixels before to `after` pixels after the pixel on both axes.
void outlinePixelSquare(View& view, vmath::Vector2 pixel, float before, float after, uint32_t fill) {
    // Pixels become screen fractions; the max with 1 avoids a division by zero while the view has
    // no size.
    const float w = static_cast<float>(std::max(view.width(), 1));
    const float h = static_cast<float>(std::max(view.height(), 1));
    view.drawRect((pixel.x - before) / w, (pixel.y - before) / h, (pixel.x + after) / w, (pixel.y + after) / h, 0,
                  fill);
}

// A thin line of one pixel (width 0; the view's widths are screen fractions).
void outlinePixelLine(View& view, vmath::Vector2 a, vmath::Vector2 b, uint32_t colour) {
    const float w = static_cast<float>(std::max(view.width(), 1));
    const float h = static_cast<float>(std::max(view.height(), 1));
    view.drawLine(a.x / w, a.y / h, b.x / w, b.y / h, colour, 0.0f);
}

// The hovered point's marks: white +-3 with blue +-2.
void outlineHoverMark(View& view, vmath::Vector2 pixel) {
    outlinePixelSquare(view, pixel, 3.0f, 3.0f, editorpalette::kWhite);
    outlinePixelSquare(view, pixel, 2.0f, 2.0f, editorpalette::kBlue);
}

// The nearest point to the mouse in squared pixels (the lower index on a tie, so the
// repeated last point never wins over the first); -1 without points.
int32_t nearestOutlineVertex(const VertexToolFrame& f, bool withHeight, float& squaredPixels) {
    int32_t best = -1;
    squaredPixels = std::numeric_limits<float>::max();
    for (size_t i = 0; i < f.outline.vertices.size(); ++i) {
        const vmath::Vector2 pixel = outlinePixelOf(*f.view, placedOutlineVertex(f, i, withHeight));
        const float d = outlineSquaredPixelsToMouse(*f.view, pixel);
        // The best < 0 test accepts point 0 whatever its distance, so any non-empty outline yields
        // an index.
        if (best < 0 || d < squaredPixels) {
            best = static_cast<int32_t>(i);
            squaredPixels = d;
        }
    }
    return best;
}

// The edge nearest to the mouse's ground point by pointSegmentDistance (the first on a tie,
// edge 0 when the mouse is beside none).
int32_t nearestOutlineEdge(const VertexToolFrame& f, bool withHeight, float& distance) {
    int32_t best = 0;
    distance = std::numeric_limits<float>::max();
    const vmath::Vector2 m{f.mouseGround.x, f.mouseGround.y};
    // Walks each edge from point i to i + 1; the closing edge is the last because the last point
    // repeats the first. With fewer than two points no edge is tested, and 0 comes back with
    // distance at max float, so callers check the point count or the distance.
    for (size_t i = 0; i + 1 < f.outline.vertices.size(); ++i) {
        const vmath::Vector3 a = placedOutlineVertex(f, i, withHeight);
        const vmath::Vector3 b = placedOutlineVertex(f, i + 1, withHeight);
        const float d = pointSegmentDistance(m, vmath::Vector2{a.x, a.y}, vmath::Vector2{b.x, b.y});
        if (d < distance) {
            best = static_cast<int32_t>(i);
            distance = d;
        }
    }
    return best;
}

// The edge from point i drawn blue with blue +-2 squares at both ends.
void markOutlineEdge(const VertexToolFrame& f, size_t i, bool withHeight) {
    const vmath::Vector2 a = outlinePixelOf(*f.view, placedOutlineVertex(f, i, withHeight));
    const vmath::Vector2 b = outlinePixelOf(*f.view, placedOutlineVertex(f, i + 1, withHeight));
    outlinePixelLine(*f.view, a, b, editorpalette::kBlue);
    outlinePixelSquare(*f.view, a, 2.0f, 2.0f, editorpalette::kBlue);
    outlinePixelSquare(*f.view, b, 2.0f, 2.0f, editorpalette::kBlue);
}

void setVertexToolDrag(Editor& editor, TerrainPanelState& state, int32_t drag) {
    state.dragState = drag;
    editor.toolDragMode = drag;
}

// ---- edge painting ----

void runEdgePainting(VertexToolFrame& f, TerrainPanelState& state) {
    View& v = *f.view;
    v.setCursor(kCursorPaint);
    // Fewer than two points have no edge; returning here keeps edge 0 and edge 0 + 1 from being
    // indexed.
    if (f.outline.vertices.size() < 2) return;
    float distance = 0.0f;
    state.hoverIndex = nearestOutlineEdge(f, true, distance);
    const size_t edge = static_cast<size_t>(state.hoverIndex);
    markOutlineEdge(f, edge, true);
    v.setTooltip("Click=paint edge");
    f.editor->pointerFree = false;
    // Painting only when the edge's image differs makes a held button record one undo step per
    // edge changed, not one per frame.
    if (!v.isMouseDown() || f.outline.vertices[edge].edgeTexture == state.edgePaintTexture) return;
    f.editor->recordUndo(kUndoChanged, f.actor, 0.0f);
    // A body part's outline is written directly and the part rebuilt; a terrain actor's edge goes
    // through Actor::setEdgeTexture with the hovered index.
    if (f.part) {
        f.part->outline.vertices[edge].edgeTexture = state.edgePaintTexture;
        actor_update_body_part(f.actor, f.part);
    } else {
        f.actor->setEdgeTexture(state.hoverIndex, state.edgePaintTexture);
    }
}

// ---- height tool ----

void runHeightTool(VertexToolFrame& f, TerrainPanelState& state) {
    View& v = *f.view;
    v.setCursor(kCursorHeight);
    // hoverIndex is only updated while no drag runs, so during a drag it keeps the pressed point
    // and the release below applies to that one.
    if (state.dragState == kTerrainDragNone) {
        float squared = 0.0f;
        const int32_t nearest = nearestOutlineVertex(f, true, squared);
        if (nearest >= 0) state.hoverIndex = nearest;
        if (nearest >= 0 && squared < kHoverSquaredPixels) {
            outlineHoverMark(v, outlinePixelOf(v, placedOutlineVertex(f, static_cast<size_t>(nearest), true)));
            f.editor->pointerFree = false;
            v.setTooltip("drag to raise/lower");
            if (v.wasMousePressed()) {
                state.selectedVertex = nearest;
                setVertexToolDrag(*f.editor, state, kTerrainDragHeight);
                v.setCursor(kCursorGrab);
                // For the height tool grabOffsetY holds the press's mouse y in pixels, not an
                // offset.
                state.grabOffsetY = static_cast<float>(v.mouseY);
            }
        }
    }
    if (!v.wasMouseReleased() || state.dragState != kTerrainDragHeight) return;
    setVertexToolDrag(*f.editor, state, kTerrainDragNone);
    v.setCursor(kCursorDefault);
    const int32_t index = state.hoverIndex;
    const int32_t n = static_cast<int32_t>(f.outline.vertices.size());
    if (index < 0 || index >= n) return;
    // Upward mouse movement raises the point: heights grow downward.
    const float pixelsUp = std::trunc(state.grabOffsetY - static_cast<float>(v.mouseY));
    if (pixelsUp == 0.0f) return;  // nothing moved: nothing changes
    f.editor->recordUndo(kUndoChanged, f.actor, 0.0f);
    // Example: a press at mouse y 300 and a release at 250 give pixelsUp 50, so z drops by 1.5;
    // trunc drops sub-pixel fractions first.
    f.outline.vertices[static_cast<size_t>(index)].z -= pixelsUp * kHeightPerPixel;
    // The closing point copies the first point's height so that it stays equal to the first point.
    f.outline.vertices.back().z = f.outline.vertices.front().z;
    terrainedit::applyOutline(f.actor, f.part, f.outline);
}

// ---- vertex tool ----

void deleteOutlineVertex(VertexToolFrame& f, size_t index) {
    std::vector<PolygonVertex>& points = f.outline.vertices;
    // Fewer than five points would leave fewer than three distinct ones.
    if (points.size() <= 4) return;
    f.editor->recordUndo(kUndoChanged, f.actor, 0.0f);
    // Deleting the first or the closing point removes the first, and the new first becomes the
    // closing point too: A B C D A becomes B C D B.
    if (index == 0 || index + 1 == points.size()) {
        points.erase(points.begin());
        points.back() = points.front();
    } else {
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(index));
    }
    terrainedit::applyOutline(f.actor, f.part, f.outline);
}

void splitOutlineEdge(VertexToolFrame& f, size_t edge, float t) {
    // a and b are copies, so the insertion below cannot invalidate them.
    const PolygonVertex a = f.outline.vertices[edge];
    const PolygonVertex b = f.outline.vertices[edge + 1];
    f.editor->recordUndo(kUndoChanged, f.actor, 0.0f);
    // The new point sits at share t of the local edge. An affine matrix keeps shares along a
    // segment, so it lands at the world foot where the split was shown.
    f.outline.insertVertex(edge + 1, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
    // Both halves keep the edge's image.
    f.outline.vertices[edge + 1].edgeTexture = a.edgeTexture;
    terrainedit::applyOutline(f.actor, f.part, f.outline);
}

void releaseMovedVertex(VertexToolFrame& f, TerrainPanelState& state) {
    View& v = *f.view;
    setVertexToolDrag(*f.editor, state, kTerrainDragNone);
    v.setCursor(kCursorDefault);
    // The target includes the grab offset, so a release with no mouse movement lands on the
    // point's own place.
    const vmath::Vector2 target = getTerrainSnapTarget(state, f.editor, f.actor);
    const vmath::Vector3 local =
        vmath::transformCoord(vmath::Vector3{target.x, target.y, f.elevation}, vmath::inverse(f.matrix));
    const int32_t index = state.hoverIndex;
    if (index < 0 || index >= static_cast<int32_t>(f.outline.vertices.size())) return;
    // Onto a point of the outline (itself included: a release without movement): refused.
    if (f.outline.hasVertexAt(local.x, local.y)) return;
    f.editor->recordUndo(kUndoChanged, f.actor, 0.0f);
    PolygonVertex& p = f.outline.vertices[static_cast<size_t>(index)];
    p.x = local.x;
    p.y = local.y;
    // Moving point 0 moves the closing point with it.
    f.outline.vertices.back().x = f.outline.vertices.front().x;
    f.outline.vertices.back().y = f.outline.vertices.front().y;
    terrainedit::applyOutline(f.actor, f.part, f.outline);
}

void runVertexTool(VertexToolFrame& f, TerrainPanelState& state) {
    View& v = *f.view;
    const size_t n = f.outline.vertices.size();
    // Hover and press are handled only while no drag runs; the release check at the end runs every
    // frame.
    if (state.dragState == kTerrainDragNone && n >= 2) {
        float squared = 0.0f;
        const int32_t nearest = nearestOutlineVertex(f, false, squared);
        state.hoverIndex = nearest;
        // n >= 2 makes nearest a valid index inside this branch.
        if (squared < kHoverSquaredPixels) {
            const vmath::Vector3 world = placedOutlineVertex(f, static_cast<size_t>(nearest), false);
            outlineHoverMark(v, outlinePixelOf(v, world));
            // Only a hovered point clears pointerFree in this tool; hovering an edge leaves it as
            // it was.
            f.editor->pointerFree = false;
            v.setTooltip("Click=move point, Middle click=del point, hold shift+move=snap to terrain");
            if (v.wasMousePressed()) {
                state.selectedVertex = nearest;
                setVertexToolDrag(*f.editor, state, kTerrainDragMove);
                state.grabOffsetX = world.x - f.mouseGround.x;
                state.grabOffsetY = world.y - f.mouseGround.y;
                v.setCursor(kCursorGrab);
            } else if (v.isMiddleButtonPressed()) {
                deleteOutlineVertex(f, static_cast<size_t>(nearest));
            }
        } else {
            float distance = 0.0f;
            const int32_t edge = nearestOutlineEdge(f, false, distance);
            if (distance < kEdgeHoverUnits) {
                state.hoverIndex = edge;
                const size_t i = static_cast<size_t>(edge);
                markOutlineEdge(f, i, false);
                v.setTooltip("Click=drag object, Middle click=split edge");
                const vmath::Vector3 a = placedOutlineVertex(f, i, false);
                const vmath::Vector3 b = placedOutlineVertex(f, i + 1, false);
                const vmath::Vector3 ab = b - a;
                const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
                const float along = (f.mouseGround.x - a.x) * ab.x + (f.mouseGround.y - a.y) * ab.y;
                // u is the foot's share along the edge. Example: a=(0,0), b=(4,0) and the mouse at
                // (1, 0.1) give along 4, lengthSquared 16, u 0.25 and foot (1,0). The distance 0.1
                // is under 0.25, so a middle click inserts a point a quarter of the way along. A
                // zero-length edge gives u 0.
                const float u = lengthSquared > 0.0f ? along / lengthSquared : 0.0f;
                const vmath::Vector3 foot = a + ab * u;
                DebugView::addLine3D(f.mouseGround.x, f.mouseGround.y, f.elevation, foot.x, foot.y, f.elevation,
                                     editorpalette::kRed);
                // The foot's share of the edge; its midpoint when the foot is not inside it.
                if (v.isMiddleButtonPressed()) splitOutlineEdge(f, i, u > 0.0f && u < 1.0f ? u : 0.5f);
            } else {
                v.setTooltip("Click=drag object");
            }
        }
    }
    // The release is checked whatever the hover, so a point dragged off its hover radius is still
    // placed.
    if (v.wasMouseReleased() && state.dragState == kTerrainDragMove) releaseMovedVertex(f, state);
}

}  // namespace

namespace terrainedit {

Polygon editedOutline(const Actor* actor, const BodyPart* part) {
    // Returned by value: the tools edit a copy until applyOutline writes it back.
    return part ? part->outline : actor->getTerrainVertices();
}

void applyOutline(Actor* actor, BodyPart* part, const Polygon& outline) {
    if (part) {
        part->outline = outline;
        actor_update_body_part(actor, part);
        return;
    }
    actor->setOutline(outline);
    actor_update_body_part(actor, actor->getRootBodyPart());
}

vmath::Matrix4 editedWorldMatrix(Actor* actor, const BodyPart* part) {
    return part ? actor->getBodyPartMatrix(part->id) : actor->getWorldMatrix();
}

}  // namespace terrainedit

void runTerrainVertexTools(Editor* editor, Actor* actor, TerrainPanelState& state, BodyPart* part) {
    // A missing editor, view or actor makes the frame do nothing; any other toolMode value also
    // does nothing.
    if (!editor || !editor->view || !actor) return;
    VertexToolFrame f = vertexToolFrame(editor, actor, part);
    switch (state.toolMode) {
    case kTerrainToolEdgePaint: runEdgePainting(f, state); break;
    case kTerrainToolHeight: runHeightTool(f, state); break;
    case kTerrainToolVertex: runVertexTool(f, state); break;
    default: break;
    }
}

void drawTerrainOutline(Actor* actor, BodyPart* part, TerrainPanelState& state, Editor* editor) {
    if (!editor || !editor->view || !actor) return;
    View& v = *editor->view;
    const int layer = v.drawLayer;
    v.drawLayer = 0;  // with the world's overlays, under the panels
    VertexToolFrame f = vertexToolFrame(editor, actor, part);
    const size_t n = f.outline.vertices.size();
    // The closing point is skipped, since its handle would sit on the first point's. Each handle
    // is drawn as the optional yellow selection square, then black, then white on top.
    for (size_t i = 0; i + 1 < n; ++i) {
        const vmath::Vector2 p = outlinePixelOf(v, placedOutlineVertex(f, i, false));
        outlinePixelLine(v, p, outlinePixelOf(v, placedOutlineVertex(f, i + 1, false)), editorpalette::kWhite);
        if (static_cast<int32_t>(i) == state.selectedVertex)
            outlinePixelSquare(v, p, 4.0f, 5.0f, editorpalette::kYellow);
        outlinePixelSquare(v, p, 2.0f, 3.0f, editorpalette::kBlack);
        outlinePixelSquare(v, p, 1.0f, 2.0f, editorpalette::kWhite);
    }
    // During a move the target square shows where the release would put the point, computed by the
    // same getTerrainSnapTarget.
    if (state.dragState == kTerrainDragMove) {
        const vmath::Vector2 target = getTerrainSnapTarget(state, editor, actor);
        const vmath::Vector2 p = outlinePixelOf(v, vmath::Vector3{target.x, target.y, f.elevation});
        outlinePixelSquare(v, p, 3.0f, 3.0f, editorpalette::kWhite);
        outlinePixelSquare(v, p, 2.0f, 2.0f, editorpalette::kBlue);
    }
    // The caller's draw layer is restored so later drawing keeps its own layer.
    v.drawLayer = layer;
}

vmath::Vector2 getTerrainSnapTarget(TerrainPanelState& state, Editor* editor, Actor* actor) {
    View& v = *editor->view;
    const float elevation = actor->getElevation();
    const vmath::Vector3 m =
        v.screenToWorld(static_cast<float>(v.mouseX), static_cast<float>(v.mouseY), elevation);
    // The grab offset keeps the point where it was held relative to the mouse instead of jumping
    // to the cursor.
    vmath::Vector2 target{m.x + state.grabOffsetX, m.y + state.grabOffsetY};
    // Ctrl wins over Shift: with both held, only grid snapping applies, on steps of half
    // editor->gridStep.
    if (v.isKeyDown(kControlVirtualKey)) {
        const double step = static_cast<double>(editor->gridStep) * 0.5;
        target.x = static_cast<float>(snapToStep(target.x, step));
        target.y = static_cast<float>(snapToStep(target.y, step));
        return target;
    }
    if (!v.isKeyDown(kShiftVirtualKey) || !editor->world) return target;
    // Snapping to the points and edges of the other terrains near the mouse.
    float bestPointPixels = std::numeric_limits<float>::max();
    vmath::Vector2 pointCandidate{};
    bool havePoint = false;
    float bestEdgeSquared = std::numeric_limits<float>::max();
    vmath::Vector2 edgeCandidate{};
    bool haveEdge = false;
    for (Actor* other : editor->world->actors) {
        // Only other terrain actors are searched; the edited one is skipped, so a point cannot
        // snap onto its own outline.
        if (!other || other == actor || other->type != ActorTerrain) continue;
        const float dx = other->x - m.x, dy = other->y - m.y;
        // The search uses each terrain's origin, not its points. A terrain whose origin is over 23
        // units from the mouse is skipped even if its outline passes near.
        if (dx * dx + dy * dy > kSnapSearchSquared) continue;
        const Polygon outline = other->getTerrainVertices();
        const vmath::Matrix4 matrix = other->getWorldMatrix();
        std::vector<vmath::Vector2> points;
        // The repeated closing point is left out, and the modulo below closes the ring from the
        // last point back to the first.
        for (size_t i = 0; i + 1 < outline.vertices.size(); ++i) {
            const vmath::Vector3 w =
                vmath::transformCoord(vmath::Vector3{outline.vertices[i].x, outline.vertices[i].y, 0.0f}, matrix);
            points.push_back(vmath::Vector2{w.x, w.y});
        }
        for (size_t i = 0; i < points.size(); ++i) {
            const vmath::Vector2 a = points[i];
            const vmath::Vector2 b = points[(i + 1) % points.size()];
            const vmath::Vector2 pa = outlinePixelOf(v, vmath::Vector3{a.x, a.y, elevation});
            const vmath::Vector2 pb = outlinePixelOf(v, vmath::Vector3{b.x, b.y, elevation});
            // Drawing happens inside the search, so every call shows nearby terrains' outlines in
            // magenta; it runs both from drawTerrainOutline and at a release.
            outlinePixelLine(v, pa, pb, editorpalette::kMagenta);
            outlinePixelSquare(v, pa, 2.0f, 3.0f, editorpalette::kBlack);
            outlinePixelSquare(v, pa, 1.0f, 2.0f, editorpalette::kWhite);
            // Point distance is measured in pixels after projecting at the edited actor's
            // elevation, not the other terrain's.
            const float pixels = outlineSquaredPixelsToMouse(v, pa);
            if (pixels < bestPointPixels) {
                bestPointPixels = pixels;
                pointCandidate = a;
                havePoint = true;
            }
            const vmath::Vector2 ab = b - a;
            const float lengthSquared = vmath::dot(ab, ab);
            if (lengthSquared <= 0.0f) continue;
            // Edges are tested against the raw mouse ground point m, not the offset target.
            const vmath::Vector2 am{m.x - a.x, m.y - a.y};
            const float u = vmath::dot(am, ab) / lengthSquared;
            // A u outside [0,1], with a small tolerance, means the foot lies past an end, so the
            // edge is skipped.
            if (u < -0.00001f || u > 1.00001f) continue;
            const vmath::Vector2 foot = a + ab * u;
            const vmath::Vector2 off{m.x - foot.x, m.y - foot.y};
            const float squared = vmath::dot(off, off);
            // The edge is also skipped when the mouse is farther from it than the edge is long.
            if (squared > lengthSquared * 1.00001f * 1.00001f) continue;
            if (squared < bestEdgeSquared) {
                bestEdgeSquared = squared;
                edgeCandidate = foot;
                haveEdge = true;
            }
        }
    }
    // A point within 15 pixels wins over any edge. Otherwise an edge within 0.2 units is used,
    // else the unsnapped target.
    if (havePoint && bestPointPixels < kSnapPointSquaredPixels) return pointCandidate;
    if (haveEdge && bestEdgeSquared < kSnapEdgeSquaredUnits) return edgeCandidate;
    return target;
}

void showAltitudeControl(Editor* editor, Actor* actor, float x, float& y) {
    if (!editor || !editor->view || !actor) return;
    View& v = *editor->view;
    const float w = static_cast<float>(std::max(v.width(), 1));
    const float h = static_cast<float>(std::max(v.height(), 1));
    const float left = x * w, top = y * h;
    // Layout is in pixels from (left, top): a box from 5 left to 287 right and from 2 up to 43
    // down behind the label, buttons and field.
    v.drawRect((left - 5.0f) / w, (top - 2.0f) / h, (left + 287.0f) / w, (top + 43.0f) / h, editorpalette::kBlack, 0);
    v.drawText(left / w, top / h, "Altitude:", kVertexToolFont, false, false, editorpalette::kBlack, 0);
    const auto button = [&](float from, float to, const char* label) {
        return v.textButton((left + from) / w, top / h, (left + to) / w, (top + 16.0f) / h, label, kVertexToolFont,
                            true, editorpalette::kButtonFill, true, false, editorpalette::kBlack, std::string(),
                            editorpalette::kBlack);
    };
    if (button(80.0f, 160.0f, "down")) {
        editor->recordUndo(kUndoChanged, actor, 0.0f);
        actor->setAltitude(actor->getAltitude() - 0.1);
    }
    if (button(160.0f, 240.0f, "up")) {
        editor->recordUndo(kUndoChanged, actor, 0.0f);
        actor->setAltitude(actor->getAltitude() + 0.1);
    }
    const float fieldTop = top + 20.0f;
    // The slider edits a float copy; only a reported change records undo and writes the value
    // back.
    float altitude = static_cast<float>(actor->getAltitude());
    if (v.floatSliderField(left / w, fieldTop / h, (left + 280.0f) / w, (fieldTop + 16.0f) / h, altitude, -15.0f,
                           75.0f, false)) {
        editor->recordUndo(kUndoChanged, actor, 1.0f);
        actor->setAltitude(altitude);
    }
    // y moves 40 pixels below the row's top, converted back to a screen fraction.
    y = (fieldTop + 20.0f) / h;
}
