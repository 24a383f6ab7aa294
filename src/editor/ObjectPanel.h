#pragma once
// The object editor panel, shown while the selected actor is an object: its tab bar and
// the active tab. For now a stand-in with its final calls that draws and changes nothing.
// Main thread only.

class Actor;
class Editor;

class ObjectPanel {
public:
    // One frame of the panel for the actor; top is the screen y (fraction of the height)
    // of its upper edge, dt the frame's seconds.
    void show(Actor* actor, float top, Editor* editor, float dt);
    // An object became the selected actor: the active tab starts over.
    void onSelect();
    // The selection was dropped while `previous` (an object) was selected.
    void onDeselect(Actor* previous);
    // Around an undo or redo that replaces the selected actor: the open script and
    // animation are remembered before, and opened again for the restored actor after.
    void rememberTabState();
    void restoreTabState(Actor* actor);
};
