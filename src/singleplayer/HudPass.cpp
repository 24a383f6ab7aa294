// The HUD pass of a play frame: which window has the mouse (the level-up window and a
// document take the whole pass, then the logbook, then the inventory and the HUD), the
// window keys (inventory, map, pause, Esc), the quick save, the quick load and the timed
// save, and last the world mouse. The frame render calls it once per frame while a player
// lives, after the name overlays and before the scene. Main thread only.
#include <string>

#include "actor/Actor.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/FrameRender.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

namespace hudpass {
namespace {

// Profiler sections of the pass.
constexpr int32_t kSectionCamera = 57;            // server_update_camera
constexpr int32_t kSectionHud = 194;              // render_HUD
constexpr int32_t kSectionInventory = 195;        // render_inventory
constexpr int32_t kSectionGui = 196;              // render_gui
constexpr int32_t kSectionPointWaiting = 327;     // renderPlayerPointWaiting
constexpr int32_t kSectionTextMessages = 328;     // render_textmessages
constexpr int32_t kSectionLogbook = 329;          // render_logbook
constexpr int32_t kSectionAutosaves = 330;        // autosaves
constexpr int32_t kSectionToggleButtons = 331;    // render_togglebuttons

constexpr int kEsc = 0x1B;
constexpr int kTab = 0x09;
constexpr int kLetterI = 0x49;
constexpr int kCaptionFont = 1;
constexpr uint32_t kCaptionColour = 0x80FFFFFFu;
constexpr double kTimedSaveSeconds = 300.0;
constexpr int32_t kQuickSaveSlot = -2;
constexpr int32_t kTimedSaveSlot = -3;
constexpr int kSavedMessageCategory = 9;

int32_t binding(int action) { return getOptions().keyBindings[static_cast<size_t>(action)]; }

using Section = ProfilerScope;

void playClick() { getSoundEngine().playSound("click3", false, 1.0f, 1.0f); }

// Quick save, quick load and the timed save (not in games started from the editor). True
// when a quick load started the saved game: the world and the GUI are new ones then.
bool runSaves(SinglePlayer& session, View& view, float t) {
    bool loaded = false;
    Section section(kSectionAutosaves);
    if (view.isKeyPressed(binding(kBindQuickSave)) && session.canSave()) {
        view.clearKey(binding(kBindQuickSave));
        if (SaveGame(&session, kQuickSaveSlot)) view.addTextMessage("Game saved!", kSavedMessageCategory);
    }
    if (view.isKeyPressed(binding(kBindQuickLoad))) {
        view.clearKey(binding(kBindQuickLoad));
        if (view.messageBox("Quickload", "Load last quicksave?", false)) loaded = LoadGame(&session, kQuickSaveSlot);
    }
    session.timedSaveTimer += t;
    if (session.timedSaveTimer >= kTimedSaveSeconds && session.canSave()) {
        const float w = static_cast<float>(view.width() > 0 ? view.width() : 1);
        const float h = static_cast<float>(view.height() > 0 ? view.height() : 1);
        view.drawText(0.5f, 0.1f, "Autosaving...", kCaptionFont, true, true, 0xFF000000u, 0);
        view.drawText(0.5f - 1.0f / w, 0.1f - 1.0f / h, "Autosaving...", kCaptionFont, true, true, 0xFFFFFFFFu, 0);
        if (session.timedSaveAnnounced) {
            // A failed save counts as done: the next one follows after another 300 s.
            session.timedSaveAnnounced = 0;
            session.timedSaveTimer = 0.0;
            SaveGame(&session, kTimedSaveSlot);
        } else {
            session.timedSaveAnnounced = 1;
        }
    }
    return loaded;
}

// The inventory, the window keys and the pause toggle (step 4 of the section).
void runInventoryAndToggles(SinglePlayer& session, View& view, FerrowsGUI& gui, float t) {
    {
        Section section(kSectionInventory);
        const bool interactionBusy =
            session.dragJoint || session.targetSelectionState == 1 || session.targetSelectionState == 3;
        if (gui.renderInventory(session.tutorialItemType, session.containerId, session.worldPressHeld != 0,
                                interactionBusy, session.worldDragItemId, t, !session.inventoryOpen, false,
                                session.containerOwnerEquips != 0)) {
            session.windowClicked = 1;
            session.guiTookMouse = 1;
        }
    }
    Section section(kSectionToggleButtons);
    const int inventoryKey = binding(kBindOpenInventory);
    const Actor* hovered = currentWorld ? currentWorld->getActor(session.hoveredActorId) : nullptr;
    const bool hoveredItem = hovered && hovered->type == ActorItem;
    const bool toggle = view.isKeyPressed(inventoryKey) || (inventoryKey == kTab && view.isKeyPressed(kLetterI)) ||
                        (session.inventoryOpen && view.isRightButtonPressed()) ||
                        (session.inventoryOpen && view.wasMouseReleased() && !session.guiTookMouse && !hoveredItem);
    if (toggle) {
        view.clearKey(inventoryKey);
        view.clearKey(kLetterI);
        view.clearMouseButtons();
        playClick();
        session.combatPaused = 0;
        session.ToggleInventory();
    }
    if (!session.playerDead && session.minimapVisible && session.getPlayer() &&
        view.isKeyPressed(binding(kBindOpenMap)) && gui.minimapTarget) {
        view.clearKey(binding(kBindOpenMap));
        session.areaMapOpen = session.areaMapOpen ? 0 : 1;
    }
    if (view.isKeyPressed(binding(kBindPauseCombat)) || (session.combatPaused && view.isRightButtonPressed())) {
        view.clearKey(binding(kBindPauseCombat));
        view.clearMouseButtons();
        playClick();
        if (session.inventoryOpen) session.ToggleInventory();
        else session.combatPaused = session.combatPaused ? 0 : 1;
    }
}

// An open document takes the pass; the world waits. Closing it empties the picture.
void showDocument(SinglePlayer& session, View& view, FerrowsGUI& gui, World* world, float t) {
    if (world) world->setPaused(true);
    view.setCursor(0);
    session.guiTookMouse = 1;
    if (!gui.renderDocument(session.documentPicture, session.documentBackground, t, session.documentText,
                            session.documentBookLayout != 0, session.documentScaleX, session.documentScaleY,
                            session.documentFont))
        session.documentPicture.clear();
}

// The text messages (they do not age while the inventory is open or the world is paused)
// and the caption at the top.
void showMessagesAndCaption(SinglePlayer& session, View& view, FerrowsGUI& gui, const World* world, float t) {
    Section section(kSectionTextMessages);
    const bool still = session.inventoryOpen || (world && world->paused);
    gui.renderTextMessages(still ? 0.0f : t);
    if (session.topCaption.empty()) return;
    const float h = static_cast<float>(view.height() > 0 ? view.height() : 1);
    const float left = 0.5f - view.getTextWidth(session.topCaption, kCaptionFont) * 0.5f;
    view.drawTextBox(left, 10.0f / h, 1.0f, 1.0f, session.topCaption, kCaptionFont, kCaptionColour);
}

// The open logbook pauses the world; the inventory key, then Esc, close it.
void showLogbook(SinglePlayer& session, View& view, FerrowsGUI& gui, World* world) {
    Section section(kSectionLogbook);
    if (world) world->setPaused(true);
    gui.renderQuestLog();
    session.guiTookMouse = 1;
    for (int key : {binding(kBindOpenInventory), kEsc}) {
        if (!session.logbookOpen || !view.isKeyPressed(key)) continue;
        view.clearKey(key);
        session.setLogbookOpen();
    }
}

// The HUD section: messages, the logbook or the inventory with its keys and the saves, the
// HUD, and a waiting target pick. Answers the GUI the pass goes on with: a quick load
// brings its own, and null means none is left.
FerrowsGUI* runHudSection(SinglePlayer& session, View& view, FerrowsGUI* gui, World* world, float t) {
    Section hud(kSectionHud);
    if (session.showUI) showMessagesAndCaption(session, view, *gui, world, t);
    view.drawLayer = 1;
    if (session.logbookOpen) {
        showLogbook(session, view, *gui, world);
    } else {
        if (session.showUI) runInventoryAndToggles(session, view, *gui, t);
        if (!session.startedFromEditor && runSaves(session, view, t)) {
            // The loaded game brought its own GUI; the one this pass began with is gone.
            gui = session.gui;
            if (!gui) return nullptr;
        }
    }
    if (session.showUI) {
        Section section(kSectionGui);
        const bool inputBlocked = session.worldPressHeld || session.dragJoint;
        if (gui->renderHud(inputBlocked, session.logbookOpen != 0, session.inventoryOpen != 0, t,
                           session.statusEffects, session.tutorialItemType))
            session.guiTookMouse = 1;
    }
    if (!session.logbookOpen && session.targetSelectionState == 1) {
        Section section(kSectionPointWaiting);
        session.guiTookMouse = 1;
        session.runTargetSelection();
    }
    view.drawLayer = 0;
    return gui;
}

// Esc: a waiting target selection is cancelled, else the inventory closes, else the menu
// opens.
void answerEsc(SinglePlayer& session, View& view) {
    if (!view.isKeyPressed(kEsc)) return;
    view.clearKey(kEsc);
    if (session.targetSelectionState == 1) session.targetSelectionState = 2;
    else if (session.inventoryOpen) session.ToggleInventory();
    else session.openMenu();
}

} // namespace
} // namespace hudpass

void render_HUD(SinglePlayer* sessionPointer, float t) {
    using namespace hudpass;
    if (!sessionPointer) return;
    SinglePlayer& session = *sessionPointer;
    View* viewPointer = session.getView();
    FerrowsGUI* gui = session.gui;
    World* world = currentWorld;
    if (!viewPointer || !gui) return;
    View& view = *viewPointer;

    // The level-up window takes the pass, so does a document; else the HUD section runs.
    if (session.levelUpWindowOpen) {
        session.guiTookMouse = 1;
        gui->renderLevelUp();
    } else if (!session.documentPicture.empty()) {
        showDocument(session, view, *gui, world, t);
    } else if (!runHudSection(session, view, gui, world, t)) {
        return;
    }
    answerEsc(session, view);

    // The use-target icon where the last world pass left it, then the world mouse.
    Section section(kSectionCamera);
    if (session.useTargetIcon && session.showUI)
        view.drawImage(static_cast<float>(session.useTargetIconX), static_cast<float>(session.useTargetIconY),
                       session.useTargetIcon, true, 1.0f, 0.0f);
    if (session.playerUpdated) session.handleWorldMouse();
}
