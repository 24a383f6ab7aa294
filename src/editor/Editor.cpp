#include "editor/Editor.h"

#include "engine/GameLog.h"
#include "engine/StandInCalls.h"
#include "graphics/View.h"

Editor::Editor(GameEngine* e) : engine(e) {
    noteStandInCall("Editor::Editor");
}

Editor::~Editor() {
    getGameLog().writeText("Shut down editor. ");
    getGameLog().writeText("Editor closed. ");
    noteStandInCall("Editor::~Editor");
}

void Editor::runFrame(float dt) {
    (void)dt;
    noteStandInCall("Editor::runFrame");
    if (theView) theView->drawEmptyFrame();
}

void Editor::resetCamera() {
    noteStandInCall("Editor::resetCamera");
}
