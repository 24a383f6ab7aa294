// Empty bodies of the selection, clipboard, group and undo operations, so that the tree
// links until they are built.
#include "editor/Editor.h"

void Editor::selectActor(Actor* actor) {
    (void)actor;
}

void Editor::deselectAll() {}

void Editor::createGroup(const std::vector<int32_t>& ids) {
    (void)ids;
}

void Editor::handleMouse() {}

void Editor::handleKeys() {}

void Editor::showGroupButtons(float x, float dt) {
    (void)x, (void)dt;
}

void Editor::recordUndo(int32_t kind, Actor* actor, float minSeconds) {
    (void)kind, (void)actor, (void)minSeconds;
}

void Editor::pushUndoRecord(int32_t kind, bool clearRedo, const std::vector<int32_t>& ids) {
    (void)kind, (void)clearRedo, (void)ids;
}

void Editor::pushRedoRecord(int32_t kind, const std::vector<int32_t>& ids) {
    (void)kind, (void)ids;
}

void Editor::clearUndoHistory() {}

void Editor::takeUndoSnapshot(void* object) {
    (void)object;
}

bool Editor::undoLast() {
    return false;
}

bool Editor::redoLast() {
    return false;
}
