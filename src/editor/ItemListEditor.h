#pragma once
// The inventory list editor: the items an actor carries, with "del" per stack and "Add
// item" opening a panel of item icons by random-item category. The editor's bot and object
// panels show it with the list; the game's debug give-item picker shows the panel alone.
// For now a stand-in that draws nothing and changes nothing. Main thread only.
#include <cstdint>

class Actor;
class Editor;

// One frame of the list for the actor. `panelOpen` and `selectedCategory` are the caller's
// state (a right click clears panelOpen); `editor` is null outside the editor (no undo
// snapshots); `y` moves below the list when `showList` is on. Stand-in: the call is noted.
void showItemListEditor(uint8_t& panelOpen, int32_t& selectedCategory, Editor* editor, float& y, float panelTop,
                        Actor* actor, bool showList);
