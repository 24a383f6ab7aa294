#include "frontend/GameMenu.h"

#include "engine/StandInCalls.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"

void GameMenu::drawDifficultyChooser(bool rowForm, float x, float& y) {
    (void)rowForm, (void)x, (void)y;
    noteStandInCall("drawDifficultyChooser");
}

void GameMenu::drawAttributeRow(int32_t index, const std::string& label, const std::string& description, float x,
                                float y) {
    (void)index, (void)label, (void)description, (void)x, (void)y;
    noteStandInCall("drawAttributeRow");
}

void GameMenu::drawKeyBindingRow(int32_t& binding, float& y, const std::string& label, const std::string& tooltip) {
    (void)binding, (void)y, (void)label, (void)tooltip;
    noteStandInCall("drawKeyBindingRow");
}

void GameMenu::releaseOptionSliders() {
    for (ScrollBar** bar : {&soundVolumeBar, &musicVolumeBar, &textSizeBar, &readingSpeedBar}) {
        if (!*bar) continue;
        if (theView) theView->removeScrollBar(*bar);
        delete *bar;
        *bar = nullptr;
    }
}

void renderAttributesPage(GameMenu& menu) { noteStandInCall("renderAttributesPage " + std::to_string(menu.page)); }
void renderOptionsPage(GameMenu& menu) { noteStandInCall("renderOptionsPage " + std::to_string(menu.page)); }
void renderKeyBindingsPage(GameMenu& menu) { noteStandInCall("renderKeyBindingsPage " + std::to_string(menu.page)); }
