#include "gui/FerrowsGUI.h"

#include <string>

#include "engine/StandInCalls.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"

void FerrowsGUI::markNewItem(int32_t slotIndex) {
    if (slotIndex == -1) {
        newItemSlots_.clear();
        return;
    }
    newItemSlots_.push_back(slotIndex);
}

// ---- the inventory window: the session keeps whether it is open ----

void FerrowsGUI::ToggleInventory() {
    SinglePlayer& session = getSinglePlayer();
    session.ToggleInventory();
    inventoryOpen = session.inventoryOpen != 0;
}

// ---- used by script action 35 and the HUD's text messages ----

void FerrowsGUI::showOpenedArea(const std::string& location, const std::vector<std::string>& openedAreas) {
    noteStandInCall("FerrowsGUI::showOpenedArea " + location + " of " + std::to_string(openedAreas.size()));
    shownOpenedAreas.push_back(location);
}

void FerrowsGUI::renderTextMessages(float seconds) {
    if (!theView) return;
    for (View::TextMessage& message : theView->textMessages) message.age += seconds;
}

// ---- used by script action 150 ----

void FerrowsGUI::revealMinimap(float u, float v, float radius) {
    noteStandInCall("FerrowsGUI::revealMinimap " + std::to_string(u) + " " + std::to_string(v) + " " +
                    std::to_string(radius));
}
