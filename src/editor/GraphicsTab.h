#pragma once
// The graphics tab of the object panel: the object's name, flags and body-part tree, and the
// selected part's properties, with handles in the view. Main thread only.
//
// The tree's labels are the parts' texture file names ("root" for the root), red for a
// part whose Part ID another non-root part shares. "Add" puts a sprite part under a part
// with the next free tree id (also its Part ID); "Del" removes a part with its subtree;
// "Clone" copies a subtree as a sibling, the copy taking the smallest Part ID from 1 to 999
// that no part uses. A part is a model (it names a model), a polygon (own outline and the
// polygon flag; it is edited by the terrain panel in its body-part mode) or a sprite. The
// properties move to a second panel at the right edge once the tree ends within 370 pixels
// of the bottom, or when they would run past the bottom below it. In the view the selected part turns when pressed outside 48 pixels of its
// anchor (on 22.5 degree steps with Ctrl, kept in 0..360) and moves in its parent's frame
// when pressed inside; "Move origin" moves its offsets. Every change records an undo
// snapshot of the actor first.
#include <cstdint>
#include <string>

#include "editor/TerrainPanel.h"

class Actor;
struct BodyPart;
class Editor;
class View;

class GraphicsTabState {
public:
    // One frame of the tab for the actor, on the editor's view, from the screen y `top`
    // (fraction of the height); dt is handed to the polygon editing.
    void show(Editor& editor, Actor& actor, float top, float dt);
    // Drag mode none, no selected part, and the view's mouse buttons consumed (none without
    // a view), so that the click that caused the reset acts on nothing else.
    void reset(View* view);
    // Consumes the view's mouse buttons (none without a view), makes the part the selected
    // one and puts the polygon editing back to its vertex tool.
    void selectPart(View* view, BodyPart* part);

    int32_t dragMode = 0;  // 0 none, 1 rotating, 2 moving, 3 moving the part's origin
    float grabX = 0.0f;
    float grabY = 0.0f;
    // The part whose properties are shown, of the actor the panel shows; null when none.
    // Only valid while that actor is selected: every selection change resets it.
    BodyPart* selectedPart = nullptr;
    TerrainPanelState polygonEdit;  // vertex and edge editing of a polygon part
    // How tall the part properties were in the last frame, in pixels: properties that would
    // run past the bottom below the tree (a polygon part's terrain rows) go to the right.
    float propertiesHeight = 0.0f;
};


// Another non-root part of the actor has the part's Part ID (the root is never the other).
bool hasDuplicatePartId(const Actor* actor, const BodyPart* part);
// The Part ID a typed text gives: its leading decimal number (0 without one) cut to 16 bits.
int32_t leadingPartId(const std::string& text);
// A rotation handle's angle: cut toward zero to 22.5 degree steps when snapping, then
// brought into 0..360.
float handleAngle(float angle, bool snap);
// The in-view tools of the selected part: the origin handle with its "Move origin" button,
// then the rotate and move handles.
void moveBodyPartOrigin(Editor* editor, GraphicsTabState& state, Actor* actor, BodyPart* part);
void dragBodyPartHandles(Editor* editor, Actor* actor, GraphicsTabState& state);
