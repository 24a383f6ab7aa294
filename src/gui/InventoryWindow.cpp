// Stand-in until the inventory window is built: the call is noted.
#include "engine/StandInCalls.h"
#include "gui/FerrowsGUI.h"

bool FerrowsGUI::renderInventory(int32_t, int32_t otherActorId, bool, bool, int32_t, float, bool inventoryClosed,
                                 bool tradeMode, bool) {
    noteStandInCall("FerrowsGUI::renderInventory " + std::to_string(otherActorId) + (inventoryClosed ? " closed" : "") +
                    (tradeMode ? " trade" : ""));
    return false;
}

void useInventorySlot(Actor&, int32_t slot) { noteStandInCall("useInventorySlot " + std::to_string(slot)); }
