// The editor's record, its construction and destruction, and the per-frame update and
// frame. The camera is in EditorCamera.cpp, the overlays and roof fading in
// EditorOverlays.cpp, the toolbar in EditorToolbar.cpp.
#include "editor/Editor.h"

#include <cstddef>

#include "actor/Actor.h"
#include "editor/EditorPalette.h"
#include "editor/ItemLightPanels.h"
#include "editor/MapSettingsPanels.h"
#include "editor/PathTool.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"
#include "platform/RenderDevice.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "world/DebugView.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

constexpr int32_t kSectionEditorGui = 43;  // client_render_scene_render_GUI
constexpr float kToolbarRowPixels = 26.0f;

// The toolbar's icons, in the order of EditorIcon.
constexpr const char* kEditorIconFiles[kEditorIconCount] = {
    "ui/exiticon.png",      "ui/save.png",           "ui/load.png",          "ui/physicsonicon.png",
    "ui/physicsofficon.png", "ui/lightonofficon.png", "ui/settingsicon.png",  "ui/objecticon.png",
    "ui/newmapicon.png",    "ui/boticon.png",        "ui/terrainicon.png",   "ui/itemicon.png",
    "ui/lighticon.png",     "ui/wallicon.png",       "ui/floortoolsicon.png", "ui/soundicon.png",
    "ui/zoomicon.png",      "ui/playicon.png",       "ui/scriptobject.png",  "ui/reseticon.png",
    "ui/helpicon.png",      "ui/difficultyicon.png",
};

} // namespace

Editor::Editor(GameEngine* e, View* editedView, World* editedWorld) {
    getSinglePlayer().removePlayer();  // no player in the edited world
    view = editedView;
    world = editedWorld;
    engine = e;
    undoRecords.clear();
    if (world) world->setFloorUniformLighting(false);
    if (view) {
        rowHeight = kToolbarRowPixels / static_cast<float>(view->height() > 0 ? view->height() : 1);
        for (size_t i = 0; i < icons.size(); ++i)
            icons[i] = view->lookForTexture(kEditorIconFiles[i], true, "graphics/default.png");
    }
    deselectAll();
    if (view) view->setInputEnabled(true);
    resetCamera();
}

Editor::~Editor() {
    getGameLog().writeText("Shut down editor. \n");
    clearUndoHistory();
    deselectAll();
    getGameLog().writeText("Editor closed. \n");
    // The icons go back to the store they came from (while that view is still the view).
    if (view && view == theView)
        for (LoadedTexture* icon : icons)
            if (icon) icon->release();
}

Actor* Editor::selected() const {
    // A world that is no longer the current one is gone (or going): nothing is selected.
    if (selectedActor.id < 0 || !world || world != currentWorld) return nullptr;
    Actor* actor = world->getActor(selectedActor.id);
    if (!actor || actor->creationSerial != selectedActor.serial || actor->removeRequested) return nullptr;
    return actor;
}

void Editor::holdSelected(Actor* actor) {
    selectedActor = actor ? SelectedActorRef{actor->id, actor->creationSerial} : SelectedActorRef{};
}

void Editor::resetCamera() {
    if (!world) return;
    cameraX = static_cast<float>(world->cameraStartX);
    cameraY = static_cast<float>(world->cameraStartY);
}

bool Editor::isPointerOverToolbar() const {
    if (!view) return false;
    const int w = view->width(), h = view->height();
    if (static_cast<float>(view->mouseY) < static_cast<float>(h) * rowHeight) return true;
    return view->mouseX > w - 32 && view->mouseY > h - 32;
}

bool Editor::update(float dt) {
    if (!view || !world || world != currentWorld) return false;
    // Panels and toolbar draw above the overlays.
    view->drawLayer = 1;
    // The frame's clock and flags: the mouse acts on the world until a panel takes it.
    editorTime += dt;
    pointerFree = drawScene = selectionReleaseAllowed = true;
    // Every body takes part in the physics step while physics runs.
    if (physicsOn)
        for (Actor* actor : world->actors)
            if (actor) actor->wakeBody();
    // One tool panel; a right click closes it.
    bool* openTool = nullptr;
    if (pathToolOpen) {
        showPathTool(*this, rowHeight);
        openTool = &pathToolOpen;
    } else if (floorEditorOpen) {
        floorEditor.show(*this, dt, rowHeight);
        openTool = &floorEditorOpen;
    } else if (soundscapesOpen) {
        showSoundscapesPanel(*this, rowHeight);
        openTool = &soundscapesOpen;
    } else if (mapSettingsOpen) {
        showMapSettingsPanel(*this, rowHeight);
        openTool = &mapSettingsOpen;
    }
    if (openTool && view->isRightButtonPressed()) *openTool = false;
    // The panel of the selected actor's type, then that actor (a panel may have changed
    // the selection) is animated and posed.
    if (Actor* actor = selected()) {
        switch (actor->type) {
        case ActorObject: objectPanel.show(*this, *actor, rowHeight, dt); break;
        case ActorItem: showItemPanel(*this, *actor, rowHeight); break;
        case ActorTerrain: showTerrainPanel(this, terrainPanel, actor, nullptr, 0.0f, rowHeight, dt, true); break;
        case ActorBot: botPanel.show(*this, *actor, rowHeight); break;
        case ActorLight: showLightPanel(*this, *actor, rowHeight); break;
        default: break;
        }
    }
    if (Actor* actor = selected()) {
        actor->advanceAnimations(dt);
        actor->updateTransform(true);
        actor->animateBodyParts(true);
    }
    // The multiple selection posed.
    for (int32_t id : multiSelection) {
        if (Actor* actor = world->getActor(id)) {
            actor->updateTransform(true);
            actor->animateBodyParts(true);
        }
    }
    // A new item takes the type of the last item selected.
    if (Actor* actor = selected(); actor && actor->type == ActorItem) lastItemType = actor->itemTypeId;
    // The toolbar, which may ask to leave the editor.
    if (runToolbar(dt)) return true;
    // The keys: clipboard, undo and redo, Delete.
    handleKeys();
    // Roofs fade under a close camera, in the overlays' layer.
    view->drawLayer = 0;
    updateRoofFading(dt);
    // The mouse on the world: selection, moving and rotating.
    handleMouse();
    return false;
}

bool Editor::runFrame(float dt) {
    if (update(dt)) return true;
    // A value the script window refused is told over the editor's whole frame.
    if (view) {
        objectPanel.scriptList.sayRefusal(*view);
        botPanel.scriptList.sayRefusal(*view);
    }
    drawFrame(dt);
    return false;
}

void Editor::drawFrame(float dt) {
    if (!view) return;
    platform::RenderDevice* device = view->deviceLost ? nullptr : view->device;
    bool began = false;
    if (device) {
        int32_t result =
            device->clear({}, platform::ClearTarget | platform::ClearZBuffer, editorpalette::kWorldClear, 1.0f, 0);
        if (result != platform::D3D_OK) reportDirectXError(result, "Editor", __LINE__);
        result = device->beginScene();
        if (result != platform::D3D_OK) reportDirectXError(result, "Editor", __LINE__);
        else began = true;
    }
    if (began) {
        if (drawScene) {
            updateCamera(dt);
            view->renderScene(dt);
            view->drawLayer = 0;  // under the panels and the toolbar
            drawWorldBorder();
            drawOverlays();
            // The floor's layer counts over the markers, so no marker hides a count.
            if (world && world->floor) world->floor->drawLayerCountLabels();
        }
        Profiler& profiler = getProfiler();
        profiler.beginSection(kSectionEditorGui);
        view->renderGui();
        profiler.endSection();
        DebugView::render(view, dt);
        view->applyCursor();
        int32_t result = device->endScene();
        if (result != platform::D3D_OK) reportDirectXError(result, "Editor", __LINE__);
        result = device->present();
        if (result != platform::D3D_OK) reportDirectXError(result, "Editor", __LINE__);
    } else {
        // Nothing is drawn in this frame: its queued GUI goes too, so it cannot pile up.
        view->clearDrawLayers();
    }
    getSoundEngine().update(dt, cameraX, cameraY);
}
