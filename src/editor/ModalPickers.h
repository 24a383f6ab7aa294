#pragma once
// Three small modal tools with which the map maker picks a value by pointing: the world
// object picker (an actor clicked in the world view), the distance tool (a length measured
// in a top-down view) and the item type picker (an item type chosen by its icon). Each runs
// its own loop until Esc or the window closes (EditorModalLoop), then consumes the keys and
// mouse buttons. Main thread only.
#include <cstdint>

class Editor;
class View;
class World;

// Which actors the world object picker takes: bots always; terrain, objects, items and
// lights when their flag is set; with bodyOnly only actors that have a physics body.
struct PickableKinds {
    bool terrain = false;
    bool objects = false;
    bool items = false;
    bool lights = false;
    bool bodyOnly = false;
};

// The world object picker over the editor's world, view and camera: each left click chooses the
// eligible actor on screen nearest to the mouse (-1 when none is on screen); Esc returns the
// last choice, the caller's id when nothing was clicked.
int32_t pickWorldActor(Editor* editor, int32_t currentId, bool terrain, bool objects, bool items, bool lights,
                       bool bodyOnly);
// The picker's markers over every eligible actor on screen, and the chosen one's red square.
void drawPickableActorMarkers(View& view, World& world, int32_t chosenId, bool terrain, bool objects, bool items,
                              bool lights, bool bodyOnly);
// The eligible actor on screen nearest to the pixel (earlier ids win ties); -1 when none.
int32_t nearestPickableActor(View& view, World& world, int px, int py, const PickableKinds& kinds);

// The distance tool, run on the view: a top-down view over (x, y) at the view's camera
// distance, zoomed by the wheel (5 to 6000) and panned with the right or middle button; while
// the left button is held the distance is the ground length from the screen centre to the
// mouse. Returns the last distance (the caller's when nothing was measured).
float pickDistance(View& view, float currentDistance, float x, float y);

// The item type picker, run on the view: buttons for the random item categories and a grid of
// the chosen category's icons; a click on an icon makes it the current id; Esc returns the
// current id.
int32_t pickItemType(View& view, int32_t currentId);
// The category the item type picker opens on: the last one listing the id, else 0.
int32_t itemPickerStartCategory(int32_t currentId);
