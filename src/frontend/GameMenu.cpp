#include "frontend/GameMenu.h"

#include "engine/StandInCalls.h"
#include "graphics/LoadedTexture.h"
#include "graphics/ScrollBar.h"

GameMenu::GameMenu() = default;

GameMenu::~GameMenu() {
    releaseOptionSliders();
    if (modLogo) modLogo->release();
    if (makerLogo) makerLogo->release();
}

void GameMenu::reset(const std::string& saveBaseFolderText) {
    if (modLogo) modLogo->release();
    modLogo = nullptr;
    page = TitleMain;
    saveBaseFolder = saveBaseFolderText;
}

void renderGameMenu(GameMenu* menu, float frameSeconds) {
    (void)frameSeconds;
    noteStandInCall("renderGameMenu " + std::to_string(menu ? menu->page : -1));
}

void returnToTitleScreen(GameMenu* menu) {
    noteStandInCall("returnToTitleScreen");
    if (menu) {
        menu->page = TitleMain;
        menu->inGame = false;
    }
}
