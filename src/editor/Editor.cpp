#include "editor/Editor.h"

#include "engine/GameLog.h"
#include "engine/StandInCalls.h"
#include "actor/Actor.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"

Editor::Editor(GameEngine* e) : engine(e) {
    noteStandInCall("Editor::Editor");
}

Editor::~Editor() {
    getGameLog().writeText("Shut down editor. ");
    getGameLog().writeText("Editor closed. ");
    noteStandInCall("Editor::~Editor");
}

void Editor::runFrame(float dt) {
    noteStandInCall("Editor::runFrame");
    if (!theView) return;
    // The camera looks straight down from 25 units over the player, if there is one, or
    // over the map's centre.
    float x = 0.0f, y = 0.0f;
    if (const Actor* player = getSinglePlayer().getPlayer()) {
        x = player->x;
        y = player->y;
    }
    theView->setCamera(vmath::Vector3{x, y, -25.0f}, vmath::Vector3{x, y, 0.0f}, 0.0f, 0.0f);
    theView->drawSceneFrame(dt);
}

void Editor::resetCamera() {
    noteStandInCall("Editor::resetCamera");
}
