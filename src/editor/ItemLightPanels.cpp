#include "editor/ItemLightPanels.h"

void showItemPanel(Editor* editor, Actor* actor, World* world, float top) {
    (void)editor, (void)actor, (void)world, (void)top;
}

void showLightPanel(Actor* actor, World* world, View* view, float top, Editor* editor) {
    (void)actor, (void)world, (void)view, (void)top, (void)editor;
}
