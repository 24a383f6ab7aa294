#pragma once
// The map settings panel and the soundscapes panel, run while their tool flag is set. For
// now stand-ins with their final calls that draw and change nothing. Main thread only.
#include <cstdint>

// One frame of the soundscapes panel; chosenSoundscape is the editor's state.
void showSoundscapesPanel(int32_t& chosenSoundscape, float top);
// One frame of the map settings panel.
void showMapSettingsPanel(float top);
