#pragma once
// The floor editor, run while the editor's floor editor is open. For now a stand-in with
// its final call that draws and changes nothing. Main thread only.

class FloorEditorPanel {
public:
    // One frame of the panel and its tool; top is the screen y of the panel's upper edge.
    void show(float dt, float top);
};
