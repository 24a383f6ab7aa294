#pragma once
// The item panel and the light panel, shown while the selected actor is an item or a
// light: the item's amount, owner, category and type; the light's colour, area, altitude,
// shadows and minimap flag. Main thread only.

class Actor;
class Editor;
class View;
class World;

// One frame of the item panel; top is the bottom of the editor's toolbar.
void showItemPanel(Editor* editor, Actor* actor, World* world, float top);
// One frame of the light panel.
void showLightPanel(Actor* actor, World* world, View* view, float top, Editor* editor);
