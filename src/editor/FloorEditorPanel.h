#pragma once
// The floor editor: the editor's tool panel for the live world's floor, at the right edge
// below the toolbar. It paints terrain sets, raises, lowers, levels and smooths the floor
// with square brushes or a flood fill, exchanges heightmaps and texture maps as BMP files
// of the active mod, sets the water texture and speed, moves every terrain actor up or
// down and shows the floor's layer counts. The floor is reached through the editor's world
// each frame, never kept. Nothing here takes an undo snapshot. Main thread only.
#include <cstdint>
#include <string>

class Editor;
class View;

// The tools and brushes of the panel.
constexpr int32_t kFloorToolNone = 0;
constexpr int32_t kFloorToolPaint = 1;
constexpr int32_t kFloorToolRaise = 2;
constexpr int32_t kFloorToolLower = 3;
constexpr int32_t kFloorToolLevel = 4;
constexpr int32_t kFloorToolSmooth = 5;
constexpr int32_t kFloorBrushSmall = 0;
constexpr int32_t kFloorBrushMedium = 1;
constexpr int32_t kFloorBrushLarge = 2;
constexpr int32_t kFloorBrushFill = -1;
// levelHeight before Make height equal has sampled the floor in the current press.
constexpr float kFloorLevelUnsampled = -9999.0f;

class FloorEditorPanel {
public:
    // One frame of the panel and its tool on the editor's world and view; top is the
    // screen y of the panel's upper edge.
    void show(Editor& editor, float dt, float top);

    std::string textureSet = "stone.jpg";  // what Paint Texture and the F key paint
    int32_t tool = kFloorToolNone;
    int32_t brush = kFloorBrushSmall;
    float levelHeight = kFloorLevelUnsampled;  // the height Make height equal holds
};

// The modal floor texture picker: every terrain set of the content as a tile; the chosen
// set's name, or empty when it was closed with Esc or the window was closed.
std::string pickFloorTextureSet(View& view);
