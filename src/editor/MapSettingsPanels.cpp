#include "editor/MapSettingsPanels.h"

void showSoundscapesPanel(int32_t& chosenSoundscape, float top) {
    (void)chosenSoundscape, (void)top;
}

void showMapSettingsPanel(float top) {
    (void)top;
}
