// Conditions on items: the player carries (1), pieces lying around (5), the target wields
// (14) and carries (17). An item name the content does not define is reported every time
// and the test goes on with the item id -1, which matches no slot and no item actor.
#include <cstdint>
#include <string>

#include "actor/Actor.h"
#include "script/ScriptConditionGroups.h"
#include "script/ScriptDispatch.h"
#include "world/World.h"

namespace scriptconditions {
namespace {

// 1: the player carries at least n pieces of the item over all slots.
bool playerHasItem(const ScriptCall& call) {
    if (!call.player) return false;
    const std::string itemName = nextScriptParameterText(call.parameters);
    const int32_t n = nextScriptParameterInt(call.parameters);
    const int32_t itemId = itemTypeOrReport(itemName, "Playerhasitem");
    return call.player->countItems(itemId) >= n;
}

// 5: the item actors of the type within r hold fewer than n pieces together.
bool itemCountIsLess(const ScriptCall& call) {
    const std::string itemName = nextScriptParameterText(call.parameters);
    const int32_t n = nextScriptParameterInt(call.parameters);
    const double r = clampNumber(nextScriptParameterNumber(call.parameters, 0.0), 0.0, 100.0);
    const int32_t itemId = itemTypeOrReport(itemName, "itemCountIsLess");
    int64_t pieces = 0; // many large stacks must not wrap around
    for (const Actor* item : call.world.getActorsInRadius(ActorGrid::kLayerItems, call.target.x, call.target.y,
                                                          static_cast<float>(r), nullptr))
        if (itemId >= 0 && item->itemTypeId == itemId) pieces += item->itemCount;
    return pieces < n;
}

// 14: one of the target's own slots (not the player's) holds the item wielded; needs a player.
bool playerIsWieldingItem(const ScriptCall& call) {
    if (!call.player) return false;
    const std::string itemName = nextScriptParameterText(call.parameters);
    const int32_t itemId = itemTypeOrReport(itemName, "playerIsWieldingItem");
    if (itemId < 0) return false;
    for (const InventorySlot& slot : call.target.inventory)
        if (slot.itemTypeId == itemId && slot.count >= 1 && slot.wielded) return true;
    return false;
}

// 17: the target carries at least n pieces of the item.
bool objectHasItem(const ScriptCall& call) {
    const std::string itemName = nextScriptParameterText(call.parameters);
    const int32_t n = nextScriptParameterInt(call.parameters);
    const int32_t itemId = itemTypeOrReport(itemName, "objectHasItem");
    return call.target.countItems(itemId) >= n;
}

} // namespace

void installInventoryConditions() {
    setScriptConditionHandler(1, playerHasItem);
    setScriptConditionHandler(5, itemCountIsLess);
    setScriptConditionHandler(14, playerIsWieldingItem);
    setScriptConditionHandler(17, objectHasItem);
}

} // namespace scriptconditions
