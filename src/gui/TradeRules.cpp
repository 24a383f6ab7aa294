// What trading rests on: the price the player pays a trader for one item, the price a
// trader pays the player, the order of a trader's goods, and how goods and money change
// hands once the player has confirmed a quantity.
//
// Prices are whole numbers kept in floats. The buy price follows the player's karma (the
// global flag the mod names in "shopKarma", scaled by "karmaShopEffect" and by the item's
// reputationCostMultiplier, clamped to -1..1) between cost x merchantProfit of the
// trader's race (good karma) and 2 x cost - cost x merchantProfit (bad karma); the sell
// price is cost x merchantProfit truncated, at least 1 for an item that costs anything,
// and 0 for an item that cannot be dropped. A karma effect that is not a number counts as
// none; a profit factor that is not finite buys at the cost and sells for the least.
//
// The transfers do not test money: the inventory window offers a sale or purchase only
// when the payer can afford one item, and the quantity question limits the quantity to
// what the payer's money covers. A transfer moves at most the slot's count, and with the
// items goes the part of the slot's amount that belongs to them (never more than one per
// item), so a partly used stack keeps what is left of it. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "actor/Inventory.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"

namespace traderules {
namespace {

// The trader race's price factor; none when the race is missing.
bool merchantProfitOf(const Actor& trader, float& profit) {
    const Race* race = InfoHandler::getRace(trader.getRaceId(), true);
    if (!race) return false;
    profit = race->merchantProfit;
    return true;
}

// The karma's share of the price span, -1 (dearest) .. 1 (cheapest).
double karmaDiscount(const ItemType& itemType) {
    const ModConfig& mod = getModConfig();
    const double karma = getSinglePlayer().getGlobalFlag(mod.shopKarma);
    const float k = static_cast<float>(itemType.reputationCostMultiplier * karma);
    const double d = mod.karmaShopEffect * k;
    if (std::isnan(d)) return 0.0;
    return std::clamp(d, -1.0, 1.0);
}

// The amount that goes with `count` items of the slot.
double amountMoved(const InventorySlot& slot, int32_t count) {
    const double amount = static_cast<double>(slot.amount);
    if (!std::isfinite(amount)) return static_cast<double>(count);
    return std::min(amount, static_cast<double>(count));
}

// Money of an actor as a finite number.
double moneyOf(const Actor& actor) {
    const double money = actor.getVariable(VarMoney);
    return std::isfinite(money) ? money : 0.0;
}

} // namespace
} // namespace traderules

float getBuyPrice(int32_t itemTypeId, const Actor& trader) {
    const ItemType* itemType = InfoHandler::getItemType(itemTypeId);
    if (!itemType) return 0.0f;
    const int32_t cost = itemType->cost;
    float profit = 1.0f;
    if (!traderules::merchantProfitOf(trader, profit) || !std::isfinite(profit)) return static_cast<float>(cost);
    const float costTimesProfit = static_cast<float>(cost) * profit;
    const float span = static_cast<float>(cost) - costTimesProfit;
    const double price = static_cast<double>(cost) - traderules::karmaDiscount(*itemType) * span;
    if (!std::isfinite(price)) return static_cast<float>(cost);
    return static_cast<float>(std::ceil(price));
}

float getSellPrice(int32_t itemTypeId, const Actor& trader) {
    const ItemType* itemType = InfoHandler::getItemType(itemTypeId);
    if (!itemType || !itemType->droppable) return 0.0f;
    const int32_t cost = itemType->cost;
    float profit = 0.0f;
    traderules::merchantProfitOf(trader, profit);
    float price = std::trunc(static_cast<float>(cost) * profit);
    if (!std::isfinite(price)) price = 0.0f;
    if (cost > 0 && price < 1.0f) price = 1.0f;
    return price;
}

bool compareTraderSlots(const InventorySlot& a, const InventorySlot& b) {
    if (a.count <= 0) return false;
    if (b.count <= 0) return true;
    if ((a.noDrop != 0) != (b.noDrop != 0)) return b.noDrop != 0;
    const ItemType* typeA = InfoHandler::getItemType(a.itemTypeId);
    const ItemType* typeB = InfoHandler::getItemType(b.itemTypeId);
    return typeA && typeB && typeA->cost > typeB->cost;
}

void FerrowsGUI::sellItem(int32_t playerSlot, int32_t quantity, Actor& trader) {
    if (quantity <= 0) return;
    Actor* player = getPlayer();
    if (!player || player == &trader) return;
    const InventorySlot* found = player->getInventorySlot(playerSlot);
    if (!found) return;
    const InventorySlot slot = *found;
    const int32_t slotIndex = slot.slotIndex;
    const int32_t count = std::min(quantity, slot.count);
    const double amount = traderules::amountMoved(slot, count);
    const float unit = getSellPrice(slot.itemTypeId, trader);
    ActorGiveItem(&trader, slot.itemTypeId, count, -1, false, false, -1, amount, slot.value);
    const double total = static_cast<double>(count) * unit;
    trader.setVariable(VarMoney, traderules::moneyOf(trader) - total);
    player->setVariable(VarMoney, traderules::moneyOf(*player) + total);
    getSoundEngine().playPositionalSound("cash", player->id, 0, 1.0f, 1.0f);
    // Looked up again: giving may have run scripts that changed the player's list.
    if (slotIndex >= 0 && slotIndex < player->getInventorySize()) {
        InventorySlot& source = player->inventory[static_cast<size_t>(slotIndex)];
        if (source.count > 0 && source.itemTypeId == slot.itemTypeId) player->removeItemsFromSlot(&source, count, amount);
    }
}

void FerrowsGUI::buyItem(int32_t traderSlot, int32_t quantity, Actor& trader, int32_t targetSlot) {
    if (quantity <= 0) return;
    Actor* player = getPlayer();
    if (!player || player == &trader) return;
    const InventorySlot* found = trader.getInventorySlot(traderSlot);
    if (!found) return;
    const InventorySlot slot = *found;
    const int32_t slotIndex = slot.slotIndex;
    const int32_t count = std::min(quantity, slot.count);
    const double amount = traderules::amountMoved(slot, count);
    ActorGiveItem(player, slot.itemTypeId, count, targetSlot, false, false, -1, amount, slot.value);
    const double total = static_cast<double>(count) * getBuyPrice(slot.itemTypeId, trader);
    player->setVariable(VarMoney, traderules::moneyOf(*player) - total);
    trader.setVariable(VarMoney, traderules::moneyOf(trader) + total);
    if (slotIndex >= 0 && slotIndex < trader.getInventorySize()) {
        InventorySlot& source = trader.inventory[static_cast<size_t>(slotIndex)];
        if (source.count > 0 && source.itemTypeId == slot.itemTypeId) trader.removeItemsFromSlot(&source, count, amount);
    }
}
