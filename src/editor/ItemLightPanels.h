#pragma once
// The item panel and the light panel, shown while the selected actor is an item or a
// light: the item's amount, owner, category and type; the light's colour, area, altitude,
// shadows and minimap flag. Main thread only.

class Actor;
class Editor;

// One frame of the item panel for the item, on the editor's view and world; top is the
// bottom of the editor's toolbar.
void showItemPanel(Editor& editor, Actor& item, float top);
// One frame of the light panel for the light, on the editor's view and world.
void showLightPanel(Editor& editor, Actor& light, float top);
