#pragma once
// The inventory list editor: the items an actor carries, with "del" per stack and "Add
// item" opening a panel of item icons by random-item category at the right screen edge.
// The editor's bot and object panels show it with the list (under the script list); the
// game's debug give-item picker shows it with no editor. Immediate mode: one call a frame,
// whose only state is the caller's two values. Main thread only.
#include <cstdint>

class Actor;
class Editor;
class View;

// One frame of the list for the actor, on the view. `panelOpen` and `selectedCategory` are
// the caller's state: "Add item" sets panelOpen (and brings a category out of range back to
// 0), a right click clears it, a category button chooses `selectedCategory`. With `editor`
// each change is preceded by its undo snapshot of the actor; null (the game's debug use)
// records none.
// `y` moves below the list when `showList` is on; without it only the item panel is drawn.
// `panelTop` is where the item panel begins. An icon gives the actor one item of its type.
void showItemListEditor(View& view, uint8_t& panelOpen, int32_t& selectedCategory, Editor* editor, float& y,
                        float panelTop, Actor* actor, bool showList);
