// Stand-ins until the trade and steal questions are built: calls are noted; the quantity
// question answers the whole stack, the steal question no.
#include "actor/ActorRecords.h"
#include "engine/StandInCalls.h"
#include "gui/FerrowsGUI.h"

int32_t FerrowsGUI::askTradeQuantity(const Actor*, const std::string& verb, const InventorySlot& slot, bool, bool) {
    noteStandInCall("FerrowsGUI::askTradeQuantity " + verb);
    return slot.count;
}
bool FerrowsGUI::askSteal(const Actor&, const Actor&) {
    noteStandInCall("FerrowsGUI::askSteal");
    return false;
}
void FerrowsGUI::drawCoins(double, float, float) {}
