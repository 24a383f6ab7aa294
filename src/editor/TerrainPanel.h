#pragma once
// The terrain object panel, shown while the selected actor is a terrain actor (and by the
// graphics tab for a polygon body part). For now a stand-in with its final calls that
// draws and changes nothing. Main thread only.

class Actor;
struct BodyPart;
class Editor;

class TerrainPanelState {
public:
    // Back to the vertex tool with no drag (the editor selected a terrain actor).
    void resetTool();
};

// One frame of the panel at (x, y); part is null for a terrain actor, else the polygon
// body part edited; returns the y below its last row (for now y).
float showTerrainPanel(Editor* editor, TerrainPanelState& state, Actor* actor, BodyPart* part, float x, float y,
                       float dt, bool drawBackground);
