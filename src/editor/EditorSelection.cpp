// Picking and moving in the map editor: the selection operations, and the mouse handler
// that selects by click or box, and moves and rotates the selection (snapping with Ctrl).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "engine/MathHelpers.h"
#include "graphics/View.h"
#include "platform/VectorMath.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

// A press farther than this from the selection's pixel rotates it, a nearer one moves it
// (48 pixels, squared).
constexpr int64_t kRotateRadiusSquared = 2304;
// A click selects the nearest actor within this squared pixel distance (about 34 pixels)...
constexpr int64_t kClickRadiusSquared = 1152;
// ...among the actors within this many pixels of the mouse in x and in y.
constexpr int kClickSearchPixels = 1000;
constexpr double kSelectionDegreesPerRadian = 180.0 / 3.14159265358979323846;

// Actors the editor's mouse may pick: those that get markers (the pickable flag is the
// actor's `visible` byte, cleared for removed actors), never the player character.
bool selectionPickable(const Actor* actor, const Actor* player) {
    return actor && actor->visible && !actor->removeRequested && actor != player;
}

bool isHiddenRoof(const Editor& editor, const Actor& actor) {
    return editor.roofsHidden && actor.type == ActorTerrain && actor.isRoof();
}

// The actor's outermost group (the last id of its group list); false for none.
bool outermostGroupOf(const Actor& actor, int32_t& group) {
    if (actor.linkedIds.empty()) return false;
    group = actor.linkedIds.back();
    return true;
}

void selectionPixel(const View& view, float x, float y, float z, int& px, int& py) {
    view.worldToPixel(vmath::Vector3{x, y, z}, px, py);
}

int64_t selectionSquaredPixels(int ax, int ay, int bx, int by) {
    const int64_t dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

float snapToEditorGrid(const Editor& editor, float value) {
    return static_cast<float>(snapToStep(value, editor.gridStep));
}

// The mean x and y of the listed actors that exist; false when none does.
bool selectionCentre(const Editor& editor, float& cx, float& cy) {
    double sx = 0.0, sy = 0.0;
    int32_t n = 0;
    for (int32_t id : editor.multiSelection) {
        if (const Actor* actor = editor.world->getActor(id)) {
            sx += actor->x;
            sy += actor->y;
            ++n;
        }
    }
    if (n == 0) return false;
    cx = static_cast<float>(sx / n);
    cy = static_cast<float>(sy / n);
    return true;
}

// Adds every actor of the world whose outermost group is that of a listed actor (those added
// included), each id once.
void addWholeGroups(World& world, std::vector<int32_t>& ids) {
    std::unordered_set<int32_t> listed(ids.begin(), ids.end());
    std::unordered_set<int32_t> groupsDone;
    for (size_t i = 0; i < ids.size(); ++i) {
        const Actor* actor = world.getActor(ids[i]);
        int32_t group = 0;
        if (!actor || !outermostGroupOf(*actor, group) || !groupsDone.insert(group).second) continue;
        for (const Actor* other : world.actors) {
            int32_t otherGroup = 0;
            if (!other || other->removeRequested || !outermostGroupOf(*other, otherGroup) || otherGroup != group) continue;
            if (listed.insert(other->id).second) ids.push_back(other->id);
        }
    }
}

// ---- left button released ----

void selectInBox(Editor& editor) {
    View& view = *editor.view;
    const Actor* player = getSinglePlayer().getPlayer();
    const int ax = static_cast<int>(std::lround(editor.dragAnchorX));
    const int ay = static_cast<int>(std::lround(editor.dragAnchorY));
    const int x1 = std::min(ax, view.mouseX), x2 = std::max(ax, view.mouseX);
    const int y1 = std::min(ay, view.mouseY), y2 = std::max(ay, view.mouseY);
    for (Actor* actor : editor.world->actors) {
        if (!selectionPickable(actor, player) || isHiddenRoof(editor, *actor)) continue;
        int px = 0, py = 0;
        selectionPixel(view, actor->x, actor->y, actor->getElevation(), px, py);
        if (px >= x1 && px <= x2 && py >= y1 && py <= y2) editor.multiSelection.push_back(actor->id);
    }
    addWholeGroups(*editor.world, editor.multiSelection);
    if (editor.multiSelection.size() == 1) {
        // A box around one actor makes it the selection, as a click would (its group of
        // one stays a group).
        Actor* only = editor.world->getActor(editor.multiSelection.front());
        editor.multiSelection.clear();
        editor.selectActor(only);
    }
    editor.dragMode = kDragNone;
}

void selectByClick(Editor& editor) {
    View& view = *editor.view;
    World& world = *editor.world;
    const Actor* player = getSinglePlayer().getPlayer();
    Actor* nearest = nullptr;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (Actor* actor : world.actors) {
        if (!selectionPickable(actor, player) || actor->type == ActorTerrain) continue;
        int px = 0, py = 0;
        selectionPixel(view, actor->x, actor->y, actor->getElevation(), px, py);
        if (std::abs(px - view.mouseX) > kClickSearchPixels || std::abs(py - view.mouseY) > kClickSearchPixels)
            continue;
        const int64_t distance = selectionSquaredPixels(px, py, view.mouseX, view.mouseY);
        if (distance < best) {
            best = distance;
            nearest = actor;
        }
    }
    if (nearest && best <= kClickRadiusSquared) {
        editor.selectActor(nearest);
        return;
    }
    view.getMouseWorldPosition(0.0f, {});
    if (Actor* terrain = world.pickTerrainActor(editor.roofsHidden)) {
        editor.selectActor(terrain);
        return;
    }
    if (nearest) editor.selectActor(nearest);
}

void releaseLeftButton(Editor& editor) {
    World& world = *editor.world;
    for (int32_t id : editor.multiSelection) {
        const Actor* actor = world.getActor(id);
        if (actor && actor->type == ActorLight) {
            world.recalculateLights();
            break;
        }
    }
    if (editor.toolDragMode == 0 && !editor.selected() && editor.multiSelection.empty()) {
        if (editor.dragMode == kDragBox) selectInBox(editor);
        if (editor.multiSelection.empty() && !editor.selected()) selectByClick(editor);
    }
    Actor* selected = editor.selected();
    if (selected && editor.dragMode == kDragMove && selected->type == ActorLight) world.recalculateLights();
    if (editor.dragMode != kDragNone) {
        editor.dragMode = kDragNone;
        if (selected) selected->wakeBody();
        editor.view->clearMouseButtons();
    }
}

// ---- left button pressed ----

// Starts a box, a group drag or a drag of the selected actor. False when the handler is to
// end for this frame.
bool pressLeftButton(Editor& editor) {
    View& view = *editor.view;
    const int mx = view.mouseX, my = view.mouseY;
    if (!editor.selected() && editor.multiSelection.empty()) {
        editor.dragMode = kDragBox;
        editor.dragAnchorX = static_cast<float>(mx);
        editor.dragAnchorY = static_cast<float>(my);
    } else if (!editor.multiSelection.empty()) {
        if (editor.toolDragMode != 0) return true;
        if (editor.pointerFree) {
            editor.pushUndoRecord(kUndoChanged, true, editor.multiSelection);
            float cx = 0.0f, cy = 0.0f;
            if (selectionCentre(editor, cx, cy)) {
                const vmath::Vector3 mouse = view.screenToWorld(static_cast<float>(mx), static_cast<float>(my), 0.0f);
                int px = 0, py = 0;
                selectionPixel(view, cx, cy, 0.0f, px, py);
                if (selectionSquaredPixels(px, py, mx, my) > kRotateRadiusSquared) {
                    editor.dragMode = kDragRotate;
                    editor.dragAnchorX = static_cast<float>(std::atan2(static_cast<double>(cy) - mouse.y,
                                                                       static_cast<double>(cx) - mouse.x));
                } else {
                    editor.dragMode = kDragMove;
                    editor.dragAnchorX = mouse.x;
                    editor.dragAnchorY = mouse.y;
                }
            }
        }
    }
    if (editor.toolDragMode != 0 || !editor.pointerFree) return true;
    if (editor.dragMode != kDragNone) return false;
    Actor* actor = editor.selected();
    if (!actor) return true;
    editor.recordUndo(kUndoChanged, actor, 0.0f);
    const float elevation = actor->getElevation();
    int px = 0, py = 0;
    selectionPixel(view, actor->x, actor->y, elevation, px, py);
    if (selectionSquaredPixels(px, py, mx, my) > kRotateRadiusSquared) {
        editor.dragMode = kDragRotate;
        editor.dragAnchorX = actor->getAngleDegrees();
        editor.dragAnchorY = static_cast<float>(std::atan2(px - mx, py - my) * kSelectionDegreesPerRadian + 180.0);
    } else {
        editor.dragMode = kDragMove;
        const vmath::Vector3 mouse = view.screenToWorld(static_cast<float>(mx), static_cast<float>(my), elevation);
        editor.dragAnchorX = actor->x - mouse.x;
        editor.dragAnchorY = actor->y - mouse.y;
        if (actor->type == ActorTerrain) {
            editor.gridOffsetX = actor->x - snapToEditorGrid(editor, actor->x);
            editor.gridOffsetY = actor->y - snapToEditorGrid(editor, actor->y);
        }
    }
    return true;
}

// ---- the mouse moved ----

void rotateGroupDrag(Editor& editor, const vmath::Vector3& mouse, bool ctrl) {
    float cx = 0.0f, cy = 0.0f;
    if (!selectionCentre(editor, cx, cy)) return;
    const double angle = std::atan2(static_cast<double>(cy) - mouse.y, static_cast<double>(cx) - mouse.x);
    double turn = angle - editor.dragAnchorX;
    // Whole steps of pi / 8, towards zero.
    if (ctrl) turn = std::trunc(turn * 2.546479018608091) * 0.39269909262657166;
    if (turn == 0.0) return;  // the anchor stays, so small movements add up
    for (int32_t id : editor.multiSelection) {
        Actor* actor = editor.world->getActor(id);
        if (!actor) continue;
        actor->rotateJointAngles(static_cast<float>(turn));
        actor->setAngle(static_cast<float>(actor->angle + turn));
        actor->reattachToHolder();
        const double r = std::hypot(static_cast<double>(actor->x) - cx, static_cast<double>(actor->y) - cy);
        const double beta = std::atan2(static_cast<double>(cy) - actor->y, static_cast<double>(cx) - actor->x) + turn +
                            3.14159265358979323846;
        actor->setPosition(static_cast<float>(cx + r * std::cos(beta)), static_cast<float>(cy + r * std::sin(beta)));
    }
    editor.dragAnchorX = static_cast<float>(angle);
}

void moveGroupDrag(Editor& editor, const vmath::Vector3& mouse, bool ctrl) {
    float dx = mouse.x - editor.dragAnchorX;
    float dy = mouse.y - editor.dragAnchorY;
    if (ctrl) {
        dx = snapToEditorGrid(editor, dx);
        dy = snapToEditorGrid(editor, dy);
    }
    for (int32_t id : editor.multiSelection)
        if (Actor* actor = editor.world->getActor(id)) actor->setPosition(actor->x + dx, actor->y + dy);
    editor.dragAnchorX += dx;
    editor.dragAnchorY += dy;
}

void rotateSelected(Editor& editor, Actor& actor, bool ctrl) {
    View& view = *editor.view;
    // The actor's pixel where it is seen, as when the drag started.
    int px = 0, py = 0;
    selectionPixel(view, actor.x, actor.y, actor.getElevation(), px, py);
    const double mouseAngle = std::atan2(px - view.mouseX, py - view.mouseY) * kSelectionDegreesPerRadian + 180.0;
    double degrees = editor.dragAnchorX + mouseAngle - editor.dragAnchorY;
    // Whole steps of 22.5 degrees of the absolute angle, towards zero.
    if (ctrl) degrees = std::trunc(degrees * 0.044444446) * 22.5;
    actor.rotateJointAngles(static_cast<float>(actor.angle - degrees * 0.017453292));
    actor.setAngleDegrees(static_cast<float>(degrees));
    actor.reattachToHolder();
}

// With Ctrl a terrain actor puts the outline vertex nearest to the mouse on the grid.
void snapTerrainVertex(Editor& editor, Actor& actor, float& tx, float& ty) {
    View& view = *editor.view;
    const Polygon outline = actor.getTerrainVertices();
    if (outline.vertices.empty()) return;
    const vmath::Matrix4 world = actor.getWorldMatrix();
    size_t chosen = 0;
    int64_t best = std::numeric_limits<int64_t>::max();
    int chosenX = 0, chosenY = 0;
    for (size_t i = 0; i < outline.vertices.size(); ++i) {
        const PolygonVertex& v = outline.vertices[i];
        const vmath::Vector3 p = vmath::transformCoord(vmath::Vector3{v.x, v.y, 0.0f}, world);
        int px = 0, py = 0;
        selectionPixel(view, p.x, p.y, p.z, px, py);
        const int64_t distance = selectionSquaredPixels(px, py, view.mouseX, view.mouseY);
        if (distance < best) {
            best = distance;
            chosen = i;
            chosenX = px;
            chosenY = py;
        }
    }
    const float w = static_cast<float>(std::max(1, view.width()));
    const float h = static_cast<float>(std::max(1, view.height()));
    view.drawRect((chosenX - 4) / w, (chosenY - 4) / h, (chosenX + 4) / w, (chosenY + 4) / h, 0, 0xFF0000FFu);
    actor.setPosition(snapToEditorGrid(editor, tx) + editor.gridOffsetX, snapToEditorGrid(editor, ty) + editor.gridOffsetY);
    // The target less the vertex's offset in the world (its outline point turned with the
    // actor), so the vertex itself lands on the grid whatever the actor's angle; square to
    // the world the offset is the outline point itself.
    const PolygonVertex& v = outline.vertices[chosen];
    const vmath::Matrix4 placedAt = actor.getWorldMatrix();
    const vmath::Vector3 p = vmath::transformCoord(vmath::Vector3{v.x, v.y, 0.0f}, placedAt);
    const vmath::Vector3 offset = vmath::transformNormal(vmath::Vector3{v.x, v.y, 0.0f}, placedAt);
    tx = snapToEditorGrid(editor, p.x) - offset.x;
    ty = snapToEditorGrid(editor, p.y) - offset.y;
}

void moveSelected(Editor& editor, Actor& actor, bool ctrl) {
    View& view = *editor.view;
    const vmath::Vector3 mouse = view.screenToWorld(static_cast<float>(view.mouseX), static_cast<float>(view.mouseY),
                                                    actor.getElevation());
    float tx = editor.dragAnchorX + mouse.x;
    float ty = editor.dragAnchorY + mouse.y;
    if (ctrl) {
        if (actor.type == ActorTerrain) {
            snapTerrainVertex(editor, actor, tx, ty);
        } else {
            tx = snapToEditorGrid(editor, tx);
            ty = snapToEditorGrid(editor, ty);
        }
    }
    actor.setPosition(tx, ty);
}

void dragSelectionByMouse(Editor& editor) {
    View& view = *editor.view;
    const bool ctrl = view.isControlDown();
    if (!editor.multiSelection.empty()) {
        if (editor.dragMode != kDragRotate && editor.dragMode != kDragMove) return;
        const vmath::Vector3 mouse =
            view.screenToWorld(static_cast<float>(view.mouseX), static_cast<float>(view.mouseY), 0.0f);
        if (editor.dragMode == kDragRotate) rotateGroupDrag(editor, mouse, ctrl);
        else moveGroupDrag(editor, mouse, ctrl);
        return;
    }
    Actor* actor = editor.selected();
    if (!actor) return;
    if (editor.dragMode == kDragRotate) rotateSelected(editor, *actor, ctrl);
    else if (editor.dragMode == kDragMove) moveSelected(editor, *actor, ctrl);
}

}  // namespace

void Editor::selectActor(Actor* actor) {
    if (!actor) return;
    if (selected()) deselectAll();
    multiSelection.clear();
    idText = std::to_string(actor->id);
    int32_t group = 0;
    if (outermostGroupOf(*actor, group)) {
        if (group != editGroup) {
            // The whole outermost group becomes the selection.
            editGroup = -1;
            if (world) {
                for (const Actor* other : world->actors) {
                    int32_t otherGroup = 0;
                    if (other && !other->removeRequested && outermostGroupOf(*other, otherGroup) && otherGroup == group)
                        multiSelection.push_back(other->id);
                }
            }
            return;
        }
    } else {
        editGroup = -1;
    }
    selectAlone(actor);
}

void Editor::selectAlone(Actor* actor) {
    if (!actor) return;
    multiSelection.clear();
    idText = std::to_string(actor->id);
    holdSelected(actor);
    pathToolOpen = false;
    floorEditorOpen = false;
    soundscapesOpen = false;
    mapSettingsOpen = false;
    switch (actor->type) {
        case ActorObject: objectPanel.onSelect(view); break;
        case ActorTerrain: terrainPanel.resetTool(); break;
        case ActorBot: botPanel.resetScriptList(); break;
        default: break;
    }
}

void Editor::deselectAll() {
    Actor* previous = selected();
    idText.clear();
    botPanel.closeScriptEditor();
    objectPanel.onDeselect(previous);
    multiSelection.clear();
    if (previous) previous->wakeBody();
    holdSelected(nullptr);
    dragMode = kDragNone;
    toolDragMode = 0;
    if (view) view->setCursor(0);
    pathToolOpen = false;
    floorEditorOpen = false;
    soundscapesOpen = false;
    mapSettingsOpen = false;
}

void Editor::handleMouse() {
    if (!view || !world) return;
    if (isPointerOverToolbar() || pathToolOpen || floorEditorOpen || soundscapesOpen || mapSettingsOpen) return;
    if (view->wasMouseReleased()) releaseLeftButton(*this);
    if (view->isRightButtonReleased()) dragMode = kDragNone;
    if (view->wasMousePressed() && dragMode == kDragNone && !pressLeftButton(*this)) return;
    if (view->isRightButtonPressed()) {
        if (toolDragMode != 0) {
            toolDragMode = 0;
            view->setCursor(0);
        } else if ((selected() || !multiSelection.empty()) && selectionReleaseAllowed) {
            deselectAll();
            // The press is used up: the camera, which runs after this handler, must not take
            // it for the start of panning now that nothing is selected.
            view->clearMouseButtons();
        }
    }
    if (view->hasMouseMoved()) dragSelectionByMouse(*this);
}
