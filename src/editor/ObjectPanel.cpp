#include "editor/ObjectPanel.h"

void ObjectPanel::show(Actor* actor, float top, Editor* editor, float dt) {
    (void)actor, (void)top, (void)editor, (void)dt;
}

void ObjectPanel::onSelect() {}

void ObjectPanel::onDeselect(Actor* previous) {
    (void)previous;
}

void ObjectPanel::rememberTabState() {}

void ObjectPanel::restoreTabState(Actor* actor) {
    (void)actor;
}
