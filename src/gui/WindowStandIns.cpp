// The windows of the in-game GUI that are not built yet, behind the entry points the
// session calls: each call is noted for the tests and draws nothing. Each goes when its
// window is built.
#include <string>

#include "actor/ActorRecords.h"
#include "engine/StandInCalls.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"

// ---- the world map ----

// A new area's notice counts as confirmed at once, so the opened-area loop ends.
bool FerrowsGUI::renderWorldMap(const std::string& newArea, float, std::vector<SinglePlayer::OpenedArea> openedAreas) {
    noteStandInCall("FerrowsGUI::renderWorldMap " + newArea + " of " + std::to_string(openedAreas.size()));
    return !newArea.empty();
}
