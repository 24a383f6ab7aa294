#include "editor/ScriptListPanel.h"

void ScriptListPanel::show(Actor* actor, float& y, float top, Editor* editor) {
    (void)actor, (void)y, (void)top, (void)editor;
}

void ScriptListPanel::openScript(int32_t index, Actor* actor, float top, Editor* editor) {
    (void)index, (void)actor, (void)top, (void)editor;
}

void ScriptListPanel::closeScript() {
    editor_.close();
    openScript_ = nullptr;
}

void ScriptListPanel::reset() {
    referenceCount_ = -1;
    closeScript();
}

void ScriptListPanel::drawReferenceLines(Actor* actor) { (void)actor; }

void drawActorLink(int32_t actorA, int32_t actorB) { (void)actorA, (void)actorB; }
