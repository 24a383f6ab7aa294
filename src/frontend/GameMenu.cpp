#include "frontend/GameMenu.h"

#include "engine/StandInCalls.h"
#include "graphics/LoadedTexture.h"

void GameMenu::reset(const std::string& userFolderText) {
    if (modLogo) modLogo->release();
    modLogo = nullptr;
    page = 0;
    saveFolder = userFolderText;
}

void renderGameMenu(GameMenu* menu, float frameSeconds) {
    (void)frameSeconds;
    noteStandInCall("renderGameMenu " + std::to_string(menu ? menu->page : -1));
}
