// The GUI's minimap calls of a game start and of leaving a map, until the minimap lands:
// no picture is read, no target made, and nothing is grabbed. Each call is noted.
#include "engine/StandInCalls.h"
#include "graphics/LoadedTexture.h"
#include "graphics/MinimapImage.h"
#include "gui/FerrowsGUI.h"

void FerrowsGUI::loadMinimap(const std::string& picturePath) {
    noteStandInCall("FerrowsGUI::loadMinimap " + picturePath);
}

void FerrowsGUI::createMinimapTarget(LoadedTexture* storedMinimap) {
    noteStandInCall(std::string("FerrowsGUI::createMinimapTarget ") + (storedMinimap ? "texture" : "none"));
}

std::unique_ptr<MinimapImage> FerrowsGUI::grabMinimap() {
    noteStandInCall("FerrowsGUI::grabMinimap");
    return nullptr;
}
