/*
 * Burns down the amount of fuel-using stacks each call. The amount drops by the carried rate, plus
 * the wield rate while wielded, both scaled from per minute by dt. An emptied stack adds one unit
 * from a fuelItem in the inventory. Once the amount no longer covers the count, burnOut takes one
 * item and the pass ends. The item type is copied per stack, so scripts run from here cannot
 * change the rules being applied.
 */
#include "combat/WieldedItemTimers.h"

#include <algorithm>

#include "actor/Actor.h"
#include "actor/Inventory.h"
#include "content/ItemType.h"
#include "script/ScriptRuntime.h"

namespace {

// Rates are written per minute.
constexpr double kPerMinute = 0.01666667;

// One item of the slot's stack is used up: its script, its replacement, unwielding.
void burnOut(Actor& actor, int32_t index, const ItemType& item) {
    actor.removeItemsFromSlot(&actor.inventory[static_cast<size_t>(index)], 1, 0.0);
    if (!item.outOfFuelScript.empty()) runScriptText(actor.id, item.outOfFuelScript, item.id, actor.id);
    if (!item.turnIntoWhenFuelConsumed.empty()) {
        const int32_t newTypeId = InfoHandler::getItemTypeIdByName(item.turnIntoWhenFuelConsumed);
        if (newTypeId >= 0) ActorGiveItem(&actor, newTypeId, 1, index, false, false, -1, 1.0, 0.0);
    }
    // The scripts and the gift may have shrunk the inventory, so the index is checked before the
    // slot is unwielded.
    if (index < actor.getInventorySize() && actor.inventory[static_cast<size_t>(index)].wielded)
        actor.unwieldItem(&actor.inventory[static_cast<size_t>(index)], true);
}

} // namespace

void updateWieldedItemTimers(Actor* actor, double dt) {
    if (!actor) return;
    for (int32_t i = 0; i < actor->getInventorySize(); ++i) {
        InventorySlot* slot = &actor->inventory[static_cast<size_t>(i)];
        if (slot->count < 1 || slot->itemTypeId < 1) continue;
        const ItemType* itemType = InfoHandler::getItemType(slot->itemTypeId);
        if (!itemType || (itemType->consumeFuelRate <= 0.0f && itemType->wieldConsumeFuelRate <= 0.0f)) continue;
        const ItemType item = *itemType;

        double amount = slot->amount;
        // With a rate of 6 and dt of 1, the amount drops by 0.1. It never goes below 0.
        if (item.consumeFuelRate > 0.0f) amount = std::max(0.0, amount - item.consumeFuelRate * dt * kPerMinute);
        if (item.wieldConsumeFuelRate > 0.0f && slot->wielded)
            amount = std::max(0.0, amount - item.wieldConsumeFuelRate * dt * kPerMinute);
        slot->amount = static_cast<float>(amount);

        if (slot->amount <= 0.0f && !item.fuelItem.empty()) {
            const int32_t fuelId = InfoHandler::getItemTypeIdByName(item.fuelItem);
            if (fuelId >= 0 && actor->countItems(fuelId) > 0) {
                actor->removeItemsOfType(fuelId, 1, 0.0);
                // Drop scripts may have moved the list.
                slot = &actor->inventory[static_cast<size_t>(i)];
                // One fuel item restores one unit of amount.
                slot->amount = static_cast<float>(static_cast<double>(slot->amount) + 1.0);
            }
        }

        // Each item counts as one unit of amount. For example, with count 3 and amount 2.0, 2 >= 2
        // holds and one item burns out.
        if (static_cast<double>(slot->count) - 1.0 >= static_cast<double>(slot->amount)) {
            burnOut(*actor, i, item);
            return; // the later stacks wait for the next frame
        }
    }
}
