#include "gui/FerrowsGUI.h"

#include <string>

#include "engine/StandInCalls.h"

void FerrowsGUI::markNewItem(int32_t slotIndex) {
    if (slotIndex == -1) {
        newItemSlots_.clear();
        return;
    }
    newItemSlots_.push_back(slotIndex);
}

void FerrowsGUI::ToggleInventory() {
    inventoryOpen = !inventoryOpen;
    noteStandInCall(std::string("FerrowsGUI::ToggleInventory ") + (inventoryOpen ? "open" : "closed"));
}
