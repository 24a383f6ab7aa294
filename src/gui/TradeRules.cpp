// Stand-ins until trade prices and transfers are built: calls are noted.
#include "engine/StandInCalls.h"
#include "gui/FerrowsGUI.h"

float getBuyPrice(int32_t, const Actor&) { return 0.0f; }
float getSellPrice(int32_t, const Actor&) { return 0.0f; }
bool compareTraderSlots(const InventorySlot&, const InventorySlot&) { return false; }
void FerrowsGUI::sellItem(int32_t playerSlot, int32_t quantity, Actor&) {
    noteStandInCall("FerrowsGUI::sellItem " + std::to_string(playerSlot) + " " + std::to_string(quantity));
}
void FerrowsGUI::buyItem(int32_t traderSlot, int32_t quantity, Actor&, int32_t targetSlot) {
    noteStandInCall("FerrowsGUI::buyItem " + std::to_string(traderSlot) + " " + std::to_string(quantity) + " " +
                    std::to_string(targetSlot));
}
