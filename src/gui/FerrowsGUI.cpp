#include "gui/FerrowsGUI.h"

void FerrowsGUI::markNewItem(int32_t slotIndex) {
    if (slotIndex == -1) {
        newItemSlots_.clear();
        return;
    }
    newItemSlots_.push_back(slotIndex);
}
