// Dragging items in the inventory window: where a drag starts, and what a release does over
// a cell, a bag page tab or the world.
//
// A drag starts when the left button, pressed inside a cell that holds items, has moved more
// than 11 screen pixels from its press point; until then a release is a click (a use). The
// drag remembers the slot and the index of its panel in the frame's panel list; the panel's
// actor is looked up again every frame, so a drag whose actor or items are gone ends by
// itself. A release is taken by the first rule that applies: a sale onto the trader's list,
// a skill taken back into the skill list, then the hovered cell (moves, swaps, merges and
// splits within one actor; transfers between the player and a container or trader), a page
// tab, and last the world, where a wall or unwalkable floor keeps the item on the mouse.
// Main thread only.
#include <algorithm>
#include <string>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "actor/Inventory.h"
#include "content/ItemType.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace inventorydragdrop {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kNotAllowedCursor = 13;
constexpr float kDragIconSize = 39.0f;  // px

bool isSplitKeyDown(const View& view) { return view.isKeyDown(getOptions().keyBindings[kBindSplitStack]); }

bool isSkillItem(int32_t itemTypeId) {
    const ItemType* item = InfoHandler::getItemType(itemTypeId);
    return item && !item->skillName.empty();
}

// "Not droppable" over the player's head.
void sayNotDroppable(View& view, Actor* player) {
    if (!player) return;
    view.addFloatingText("Not droppable", vmath::Vector3{player->x, player->y, player->getTalkZ()}, kWhite, 1.0f, 2.0f,
                         false);
}

} // namespace
} // namespace inventorydragdrop

void FerrowsGUI::startInventoryDrag(const InventoryFrame& frame, int32_t panelIndex, int32_t slot, const CellRect& cell) {
    if (!view || dragSlot >= 0 || frame.worldDragItemId >= 0) return;
    if (!view->isMouseDown() || !view->isDragging()) return;
    const float pressX = static_cast<float>(view->pressX) / static_cast<float>(std::max(1, view->width()));
    const float pressY = static_cast<float>(view->pressY) / static_cast<float>(std::max(1, view->height()));
    if (pressX < cell.left || pressX > cell.right || pressY < cell.top || pressY > cell.bottom) return;
    dragSlot = slot;
    dragPanel = panelIndex;
    dragGrabX = pressX;
    dragGrabY = pressY;
}

namespace inventorydragdrop {
namespace {

// A release of a dragged slot over a cell: where it came from and where it goes.
struct CellDrop {
    View& v;
    const FerrowsGUI::InventoryFrame& frame;
    const InventoryPanel& from;
    const InventoryPanel& to;
    int32_t fromSlot = -1;
    int32_t slot = -1;        // the cell's slot
    Actor& source;
    Actor& target;
    Actor* other = nullptr;   // the container or trader beside the bag
    Actor* player = nullptr;
};

// A release the trader's list or the skill list takes before any cell: the player's item
// released anywhere over the trader's list is sold; a skill dragged from the quick bar or
// the skill list back into the skill list leaves its slot. True when it was taken.
bool dropOnTraderOrSkillList(FerrowsGUI& gui, View& v, const FerrowsGUI::InventoryFrame& frame, int32_t panelIndex,
                             int32_t slot, bool cellHovered, Actor& player) {
    const InventoryPanel& to = gui.inventoryPanels[static_cast<size_t>(panelIndex)];
    const InventoryPanel* hovered =
        gui.hoveredPanel >= 0 ? &gui.inventoryPanels[static_cast<size_t>(gui.hoveredPanel)] : nullptr;
    const InventoryPanel& from = gui.inventoryPanels[static_cast<size_t>(gui.dragPanel)];
    if (frame.trading && hovered && hovered->kind == PanelTrader && from.actorId == gui.playerId) {
        Actor* trader = currentWorld->getActor(frame.otherActorId);
        const int32_t fromSlot = gui.dragSlot;
        v.clearMouseButtons();
        gui.dragSlot = -1;
        const bool overTraderCell = cellHovered && to.kind == PanelTrader;
        if (trader) gui.tradeDrop(from, fromSlot, hovered, overTraderCell ? slot : -1, *trader);
        return true;
    }
    // Anything else that is not a skill stays where it is (emptying its slot would lose
    // the item).
    if (!(to.kind == PanelSkillList && gui.hoveredPanel == panelIndex &&
          (from.kind == PanelQuickBar || from.kind == PanelSkillList)))
        return false;
    if (gui.dragSlot < player.getInventorySize()) {
        const InventorySlot* held = player.getInventorySlot(gui.dragSlot);
        if (held && isSkillItem(held->itemTypeId)) {
            InventorySlot& dragged = player.inventory[static_cast<size_t>(gui.dragSlot)];
            dragged.count = 0;
            dragged.linkedSlot = -1;
        }
    }
    v.clearMouseButtons();
    gui.dragSlot = -1;
    return true;
}

// An item actor dragged from the ground, released over a cell: into the cell's actor at
// that slot, and gone from the world.
void dropGroundItemOnCell(const FerrowsGUI::InventoryFrame& frame, Actor* target, int32_t slot) {
    Actor* item = currentWorld->getActor(frame.worldDragItemId);
    if (!item || !target) return;
    ActorGiveItem(target, item->itemTypeId, item->itemCount, slot, true, false, -1, item->itemAmount, item->itemValue);
    currentWorld->removeActor(item);
}

// Within one actor: the whole stack moves (swapping or merging), or with the split key a
// chosen part of it, which takes its share of the amount with it.
void moveWithinActor(FerrowsGUI& gui, const CellDrop& drop, const InventorySlot* held) {
    if (drop.slot < 0) return;
    int32_t count = held->count;
    if (isSplitKeyDown(drop.v) && count >= 2) {
        count = std::min(gui.askTradeQuantity(drop.other, "Move", *held, true, true), count);
        if (count <= 0) return;
        held = drop.source.getInventorySlot(drop.fromSlot);
        if (!held) return;
    }
    if (count >= held->count) {
        drop.source.moveInventoryItem(drop.fromSlot, drop.slot);
        return;
    }
    InventorySlot& rest = drop.source.inventory[static_cast<size_t>(held->slotIndex)];
    const float partAmount = std::min(rest.amount, static_cast<float>(count));
    rest.count -= count;
    rest.amount -= partAmount;
    ActorGiveItem(&drop.source, rest.itemTypeId, count, drop.slot, false, rest.noDrop != 0, -1, partAmount,
                  rest.value);
}

// Between the player and a container: refused for a no-stack slot and for the player's
// items that cannot be dropped; a stack asks how many while the owner equips or the split
// key is held.
void moveBetweenActors(FerrowsGUI& gui, const CellDrop& drop, const InventorySlot* held) {
    const ItemType* item = InfoHandler::getItemType(held->itemTypeId);
    const bool refused = held->noDrop || (drop.from.actorId == gui.playerId && (!item || !item->droppable));
    if (refused) {
        sayNotDroppable(drop.v, drop.player);
        return;
    }
    int32_t count = held->count;
    double amount = held->amount;
    if (count >= 2 && (drop.frame.ownerEquips || isSplitKeyDown(drop.v))) {
        const int32_t chosen = gui.askTradeQuantity(drop.other, "Move", *held, true, true);
        if (chosen <= 0) return;
        held = drop.source.getInventorySlot(drop.fromSlot);
        if (!held) return;
        count = std::min(chosen, held->count);
        amount = std::min(static_cast<double>(held->amount), static_cast<double>(count));
    }
    const InventorySlot moved = *held;
    ActorGiveItem(&drop.target, moved.itemTypeId, count, drop.slot, true, moved.noDrop != 0, -1, amount, moved.value);
    if (InventorySlot* left = drop.source.getInventorySlot(drop.fromSlot))
        drop.source.removeItemsFromSlot(left, count, amount);
}

} // namespace
} // namespace inventorydragdrop

bool FerrowsGUI::dropOnInventoryCell(const InventoryFrame& frame, int32_t panelIndex, int32_t slot, bool cellHovered) {
    using namespace inventorydragdrop;
    if (!view || !currentWorld || !view->wasMouseReleased()) return false;
    const bool groundDrag = dragSlot < 0 && frame.worldDragItemId >= 0;
    if (dragSlot < 0 && !groundDrag) return false;
    View& v = *view;
    const InventoryPanel& to = inventoryPanels[static_cast<size_t>(panelIndex)];
    Actor* player = getPlayer();
    if (!player) return false;
    if (!groundDrag && dropOnTraderOrSkillList(*this, v, frame, panelIndex, slot, cellHovered, *player)) return true;

    // Otherwise only the hovered cell takes the release.
    if (!cellHovered) return false;
    v.clearMouseButtons();
    Actor* target = panelActor(to);
    if (groundDrag) {
        dropGroundItemOnCell(frame, target, slot);
        return true;
    }
    const int32_t fromIndex = dragPanel;
    const int32_t fromSlot = dragSlot;
    const InventoryPanel from = inventoryPanels[static_cast<size_t>(fromIndex)];
    dragSlot = -1;
    if (fromIndex == panelIndex && fromSlot == slot) return true;
    Actor* source = panelActor(from);
    if (!source || !target) return true;
    const InventorySlot* held = source->getInventorySlot(fromSlot);
    if (!held) return true;
    Actor* other = frame.otherActorId >= 0 ? currentWorld->getActor(frame.otherActorId) : nullptr;
    const CellDrop drop{v, frame, from, to, fromSlot, slot, *source, *target, other, player};

    const bool playerSide = [](int32_t kind) { return kind == PanelQuickBar || kind == PanelBag; }(from.kind) &&
                            (to.kind == PanelQuickBar || to.kind == PanelBag);
    const bool withinActor = fromIndex == panelIndex || playerSide ||
                             (from.kind == PanelSkillList && to.kind == PanelQuickBar);
    if (withinActor) {
        moveWithinActor(*this, drop, held);
        return true;
    }
    const bool betweenActors = from.kind != PanelSkillList && to.kind != PanelSkillList &&
                               held->slotIndex < kFirstAppendedSlot && from.actorId != to.actorId;
    if (!betweenActors) return true;
    if (frame.trading) {
        if (other) tradeDrop(from, fromSlot, &to, slot, *other);
        dragSlot = -1;
        return true;
    }
    moveBetweenActors(*this, drop, held);
    return true;
}

void FerrowsGUI::dropOnPageTab(const InventoryFrame& frame, int32_t page) {
    if (!view || !currentWorld || dragSlot < 0 || !view->wasMouseReleased()) return;
    view->clearMouseButtons();
    const InventoryPanel from = inventoryPanels[static_cast<size_t>(dragPanel)];
    const int32_t fromSlot = dragSlot;
    dragSlot = -1;
    Actor* player = getPlayer();
    Actor* source = panelActor(from);
    if (!player || !source) return;
    const InventorySlot* held = source->getInventorySlot(fromSlot);
    if (!held) return;
    if (source == player) {
        // A quick slot's link follows its stack.
        player->stackIntoInventoryPage(page, held->slotIndex);
        return;
    }
    // The trader's goods are bought, never taken: over a tab the drag only shows the page.
    if (frame.trading) return;
    const InventorySlot moved = *held;
    ActorGiveItem(player, moved.itemTypeId, moved.count, -1, true, moved.noDrop != 0, page, moved.amount, moved.value);
    if (InventorySlot* left = source->getInventorySlot(fromSlot))
        source->removeItemsFromSlot(left, moved.count, moved.amount);
}

void FerrowsGUI::dropOutsideInventory(const InventoryFrame& frame) {
    using namespace inventorydragdrop;
    if (!view || !currentWorld || dragSlot < 0 || frame.overWindow) return;
    View& v = *view;
    const InventoryPanel& from = inventoryPanels[static_cast<size_t>(dragPanel)];
    Actor* source = panelActor(from);
    Actor* player = getPlayer();
    if (!source || !player) return;
    const InventorySlot* held = source->getInventorySlot(dragSlot);
    if (!held) return;
    const ItemType* item = InfoHandler::getItemType(held->itemTypeId);
    const bool released = v.wasMouseReleased();
    if (!item || !item->droppable || frame.trading || held->noDrop) {
        v.setCursor(kNotAllowedCursor);
        if (!released) return;
        v.clearMouseButtons();
        sayNotDroppable(v, player);
        v.setCursor(0);
        dragSlot = -1;
        return;
    }
    const vmath::Vector3 spot = v.getMouseWorldPosition(0.0f, {});
    const bool blocked =
        !currentWorld->isLineFree(player->x, player->y, spot.x, spot.y, nullptr, true, false, nullptr, false, false) ||
        currentWorld->isFloorBlockedAt(spot.x, spot.y);
    if (blocked) {
        // The drag goes on: the item stays on the mouse until a release elsewhere.
        v.setCursor(kNotAllowedCursor);
        return;
    }
    v.setCursor(0);
    if (!released) return;
    v.clearMouseButtons();
    const int32_t fromSlot = dragSlot;
    dragSlot = -1;
    int32_t count = -1;
    double amount = -1.0;
    if (isSplitKeyDown(v) && held->count >= 2) {
        Actor* other = frame.otherActorId >= 0 ? currentWorld->getActor(frame.otherActorId) : nullptr;
        const int32_t chosen = askTradeQuantity(other, "Drop", *held, true, true);
        if (chosen <= 0) return;
        held = source->getInventorySlot(fromSlot);
        if (!held) return;
        count = std::min(chosen, held->count);
        amount = std::min(static_cast<double>(held->amount), static_cast<double>(count));
    }
    source->dropItemFromSlot(fromSlot, count, spot.x, spot.y, amount);
}

void FerrowsGUI::drawDraggedItem() {
    if (!view || dragSlot < 0) return;
    if (dragPanel < 0 || dragPanel >= static_cast<int32_t>(inventoryPanels.size())) {
        dragSlot = -1;
        return;
    }
    Actor* source = panelActor(inventoryPanels[static_cast<size_t>(dragPanel)]);
    const InventorySlot* held = source ? source->getInventorySlot(dragSlot) : nullptr;
    if (!held) {
        dragSlot = -1;
        return;
    }
    ItemType* item = InfoHandler::getItemType(held->itemTypeId);
    LoadedTexture* icon = item ? item->getIcon() : nullptr;
    if (!icon) return;
    const float s = view->getFontScale();
    const float halfW = 0.5f * inventorydragdrop::kDragIconSize * s / static_cast<float>(std::max(1, view->width()));
    const float halfH = 0.5f * inventorydragdrop::kDragIconSize * s / static_cast<float>(std::max(1, view->height()));
    const float mx = view->getMouseX(), my = view->getMouseY();
    view->drawImageRect(mx - halfW, my - halfH, mx + halfW, my + halfH, icon, inventorydragdrop::kWhite, 1.0f, nullptr,
                        false);
}
