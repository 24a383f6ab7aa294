#pragma once
// The terrain object panel, shown while the selected actor is a terrain actor, and run by
// the object editor's graphics tab for a polygon body part ("body-part mode": the rows
// that belong to a terrain actor are left out and the part's own fields and outline are
// edited). A column at the left edge of the screen below the toolbar: transparency, bounce
// and tilt, the surface and edge images with their scale and offset, height and 3-D
// effect, the behaviour flags, the render biases, the outline as a whole (flip, make
// circle, recenter or match with physics, fine tuning of one point), and the copy and
// paste of a style. It chooses the in-view tool of TerrainVertexTools.h and draws the
// outline in the view. Every change records an undo snapshot of the actor first. Main
// thread only.
#include <cstdint>
#include <string>

class Actor;
struct BodyPart;
class Editor;

// The in-view tools (toolMode).
constexpr int32_t kTerrainToolVertex = 0;     // move, delete and split outline points
constexpr int32_t kTerrainToolEdgePaint = 7;  // paint edge images
constexpr int32_t kTerrainToolHeight = 9;     // raise and lower points
// The tools' drags (dragState; mirrored into Editor::toolDragMode).
constexpr int32_t kTerrainDragNone = 0;
constexpr int32_t kTerrainDragMove = 3;
constexpr int32_t kTerrainDragHeight = 4;

class TerrainPanelState {
public:
    // Back to the vertex tool with no drag (the editor selected a terrain actor); the copied
    // style, hoverIndex and selectedVertex stay.
    void resetTool();

    // The style taken by "Copy style": the texture, its scales and the first non-empty edge
    // image of the outline. "Paste style" is offered once copiedEdgeTexture is not empty.
    std::string copiedTexture;
    std::string copiedEdgeTexture;
    float copiedScaleX = 1.0f;
    float copiedScaleY = 1.0f;
    int32_t toolMode = kTerrainToolVertex;
    int32_t dragState = kTerrainDragNone;
    // Grabbed point minus the mouse's ground point; the height tool keeps its press's mouse
    // y in grabOffsetY.
    float grabOffsetX = 0.0f;
    float grabOffsetY = 0.0f;
    int32_t hoverIndex = -1;  // the point or edge under the mouse; frozen during a drag
    std::string edgePaintTexture = "graphics\\terrain\\default.png";
    int32_t selectedVertex = -1;  // the point last pressed; "Vertex fine tuning" edits it
};

// One frame of the panel at (x, y) (screen fractions); part is null for a terrain actor,
// else the polygon body part edited; dt in seconds. Returns the y below its last row.
float showTerrainPanel(Editor* editor, TerrainPanelState& state, Actor* actor, BodyPart* part, float x, float y,
                       float dt, bool drawBackground);

// The texture of the terrain's drawn polygon part (the root's first child); empty without one.
std::string getTerrainTextureName(const Actor* actor);
