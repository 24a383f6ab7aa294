#include "editor/GraphicsTab.h"

#include "graphics/View.h"

void GraphicsTabState::reset() {
    dragMode = 0;
    selectedPart = nullptr;
    if (theView) theView->clearMouseButtons();
}

void GraphicsTabState::selectPart(BodyPart* part) {
    if (theView) theView->clearMouseButtons();
    selectedPart = part;
    polygonEdit.resetTool();
}

void showGraphicsTab(Actor* actor, GraphicsTabState& state, float top, Editor* editor, float dt) {
    (void)actor, (void)state, (void)top, (void)editor, (void)dt;
}
