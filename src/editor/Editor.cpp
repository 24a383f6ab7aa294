#include "editor/Editor.h"

#include "actor/Actor.h"
#include "engine/GameLog.h"
#include "engine/StandInCalls.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

Editor::Editor(GameEngine* e) : engine(e) {
    noteStandInCall("Editor::Editor");
}

Editor::~Editor() {
    getGameLog().writeText("Shut down editor. ");
    getGameLog().writeText("Editor closed. ");
    noteStandInCall("Editor::~Editor");
}

Actor* Editor::selected() const {
    if (selectedActor.id < 0 || !world) return nullptr;
    Actor* actor = world->getActor(selectedActor.id);
    if (!actor || actor->creationSerial != selectedActor.serial || actor->removeRequested) return nullptr;
    return actor;
}

void Editor::holdSelected(Actor* actor) {
    selectedActor = actor ? SelectedActorRef{actor->id, actor->creationSerial} : SelectedActorRef{};
}

bool Editor::runFrame(float dt) {
    noteStandInCall("Editor::runFrame");
    if (!theView) return false;
    // The camera looks straight down from 25 units over the player, if there is one, or
    // over the map's centre.
    float x = 0.0f, y = 0.0f;
    if (const Actor* player = getSinglePlayer().getPlayer()) {
        x = player->x;
        y = player->y;
    }
    theView->setCamera(vmath::Vector3{x, y, -25.0f}, vmath::Vector3{x, y, 0.0f}, 0.0f, 0.0f);
    theView->drawSceneFrame(dt);
    return false;
}

void Editor::drawFrame(float dt) {
    (void)dt;
}

bool Editor::update(float dt) {
    (void)dt;
    return false;
}

void Editor::updateCamera(float dt) {
    (void)dt;
}

void Editor::resetCamera() {
    noteStandInCall("Editor::resetCamera");
}

bool Editor::isPointerOverToolbar() const {
    return false;
}

bool Editor::runToolbar(float dt) {
    (void)dt;
    return false;
}

void Editor::updateRoofFading(float dt) {
    (void)dt;
}

void Editor::drawOverlays() {}

void Editor::drawWorldBorder() {}
