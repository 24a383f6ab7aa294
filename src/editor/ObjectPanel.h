#pragma once
// The object editor panel, shown while the selected actor is an object: its tab bar
// ("graphics", "anim", "script", "physics") and the active tab. The panel owns the four
// tabs' states, resets them when the selection or the tab changes, and keeps the open
// script and animation across an undo or redo that replaces the selected object. It keeps
// no pointer to the actor between frames (the editor hands it the selected one each frame).
// Main thread only.
#include <cstdint>

#include "editor/AnimationTab.h"
#include "editor/GraphicsTab.h"
#include "editor/PhysicsTab.h"
#include "editor/ScriptListPanel.h"

class Actor;
class Editor;
class View;

class ObjectPanel {
public:
    static constexpr int32_t kTabGraphics = 0;
    static constexpr int32_t kTabAnim = 1;
    static constexpr int32_t kTabScript = 2;
    static constexpr int32_t kTabPhysics = 3;

    // One frame of the panel for the actor, on the editor's view; top is the screen y
    // (fraction of the height) of its upper edge, dt the frame's seconds.
    void show(Editor& editor, Actor& actor, float top, float dt);
    // An object became the selected actor: the graphics tab and the active tab start over
    // (the graphics tab's reset consumes the mouse buttons of the view, when there is one).
    void onSelect(View* view);
    // The selection was dropped while `previous` (an object) was selected: the script
    // editor and the open animation close.
    void onDeselect(Actor* previous);
    // The script editor closes and the active tab starts over.
    void resetTab(View* view);
    // Around an undo or redo that replaces the selected actor: the open script and
    // animation are remembered before, and opened again for the restored actor after
    // (nothing when the restored actor has no such script or animation).
    void rememberTabState();
    void restoreTabState(Actor* actor);

    int32_t tab = kTabGraphics;
    GraphicsTabState graphicsTab;
    AnimTabState animTab;
    ScriptListPanel scriptList;
    PhysicsTabState physicsTab;
    int32_t pendingOpenScript = -1;     // reopened by the script tab's next frame; -1 none
    int32_t rememberedOpenScript = -1;
    int32_t rememberedAnimation = -1;
};
