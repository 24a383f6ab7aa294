// Stand-ins until containers and traders beside the bag are built: calls are noted.
#include "engine/StandInCalls.h"
#include "gui/FerrowsGUI.h"

bool FerrowsGUI::renderOtherPanelControls(const InventoryPanel&, bool, bool, bool& frameEnded) {
    frameEnded = false;
    return false;
}
int32_t FerrowsGUI::traderSlotForCell(const Actor&, int32_t) const { return -1; }
void FerrowsGUI::beginTradeFrame(Actor&, float) {}
void FerrowsGUI::settleGroundStock(Actor&) {}
void FerrowsGUI::drawTradeCellMarks(const InventoryPanel&, int32_t, const CellRect&, bool) {}
void FerrowsGUI::activateTradeCell(const InventoryPanel&, int32_t slot, Actor&) {
    noteStandInCall("FerrowsGUI::activateTradeCell " + std::to_string(slot));
}
void FerrowsGUI::tradeDrop(const InventoryPanel&, int32_t fromSlot, const InventoryPanel*, int32_t toSlot, Actor&) {
    noteStandInCall("FerrowsGUI::tradeDrop " + std::to_string(fromSlot) + " " + std::to_string(toSlot));
}
