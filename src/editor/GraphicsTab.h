#pragma once
// The graphics tab of the object panel: the object's name, flags and body-part tree, and the
// selected part's properties, with handles in the view. For now its state and calls with
// their final signatures; the tab itself draws and changes nothing yet. Main thread only.
#include <cstdint>

#include "editor/TerrainPanel.h"

class Actor;
class BodyPart;
class Editor;

class GraphicsTabState {
public:
    // Drag mode none, no selected part, and the view's mouse buttons consumed, so that the
    // click that caused the reset acts on nothing else.
    void reset();
    // Consumes the mouse buttons, makes the part the selected one and puts the polygon
    // editing back to its vertex tool.
    void selectPart(BodyPart* part);

    int32_t dragMode = 0;  // 0 none, 1 rotating, 2 moving, 3 moving the part's origin
    float grabX = 0.0f;
    float grabY = 0.0f;
    // The part whose properties are shown, of the actor the panel shows; null when none.
    // Only valid while that actor is selected: every selection change resets it.
    BodyPart* selectedPart = nullptr;
    TerrainPanelState polygonEdit;  // vertex and edge editing of a polygon part
};

// One frame of the tab from the screen y `top` (fraction of the height); dt is handed to
// the polygon editing.
void showGraphicsTab(Actor* actor, GraphicsTabState& state, float top, Editor* editor, float dt);
