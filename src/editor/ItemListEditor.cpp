#include "editor/ItemListEditor.h"

#include <string>

#include "actor/Actor.h"
#include "engine/StandInCalls.h"

void showItemListEditor(uint8_t& panelOpen, int32_t& selectedCategory, Editor* editor, float& y, float panelTop,
                        Actor* actor, bool showList) {
    (void)selectedCategory, (void)editor, (void)y, (void)panelTop, (void)showList;
    noteStandInCall("showItemListEditor " + std::to_string(actor ? actor->id : -1) + " " +
                    std::to_string(static_cast<int>(panelOpen)));
}
