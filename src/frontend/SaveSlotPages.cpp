#include "frontend/GameMenu.h"

#include "engine/StandInCalls.h"

void GameMenu::refreshSaveSlotCaptions() {
    for (std::string& caption : slotCaptions) caption = kUnusedSlotCaption;
}

void renderSaveSlotPage(GameMenu& menu) { noteStandInCall("renderSaveSlotPage " + std::to_string(menu.page)); }
void renderLoadSlotPage(GameMenu& menu) { noteStandInCall("renderLoadSlotPage " + std::to_string(menu.page)); }
