#include "combat/ScriptItems.h"

#include <algorithm>
#include <string>

#include "actor/Actor.h"
#include "content/ItemType.h"
#include "engine/Profiler.h"
#include "engine/StandInCalls.h"

namespace combatstandin {
std::unordered_map<int32_t, RandomItemAnswer> randomItemAnswers;
} // namespace combatstandin

namespace {
constexpr int32_t kSectionScriptItemsActivateItem = 87;
constexpr int32_t kSectionScriptResolveRandomItem = 314;

bool sharesWieldSlot(const ItemType& a, const ItemType& b) {
    for (int32_t slot : a.wieldSlot)
        if (std::find(b.wieldSlot.begin(), b.wieldSlot.end(), slot) != b.wieldSlot.end()) return true;
    return false;
}
} // namespace

void ScriptItemsActivateItem(Actor* actor, int32_t slotIndex, bool noAnimation, bool noSound, bool showMessages) {
    (void)noAnimation;
    (void)noSound;
    if (!actor) return;
    noteStandInCall("ScriptItemsActivateItem " + std::to_string(actor->id) + " " + std::to_string(slotIndex));
    InventorySlot* slot = actor->getInventorySlot(slotIndex);
    if (!slot || slot->itemTypeId < 0) return;
    const ItemType* itemType = InfoHandler::getItemType(slot->itemTypeId);
    if (!itemType || itemType->wieldSlot.empty()) return;
    getProfiler().beginSection(kSectionScriptItemsActivateItem);
    const int32_t index = static_cast<int32_t>(slot - actor->inventory.data());
    if (slot->wielded) {
        actor->unwieldItem(slot, true);
    } else {
        for (int32_t i = 0; i < actor->getInventorySize(); ++i) {
            InventorySlot& other = actor->inventory[static_cast<size_t>(i)];
            if (i == index || other.count < 1 || other.itemTypeId < 1 || !other.wielded) continue;
            const ItemType* otherType = InfoHandler::getItemType(other.itemTypeId);
            if (otherType && sharesWieldSlot(*itemType, *otherType)) {
                actor->unwieldItem(&other, true);
                actor->inventory[static_cast<size_t>(i)].wielded = 0;
            }
        }
        actor->wieldItem(&actor->inventory[static_cast<size_t>(index)], true, showMessages);
    }
    getProfiler().endSection();
}

void ScriptResolveRandomItem(InventorySlot& slot, bool usePlayer) {
    (void)usePlayer;
    if (slot.count <= 0) return;
    const ItemType* itemType = InfoHandler::getItemType(slot.itemTypeId);
    if (!itemType || itemType->randomItemFromCategory.empty()) return;
    getProfiler().beginSection(kSectionScriptResolveRandomItem);
    const auto it = combatstandin::randomItemAnswers.find(slot.itemTypeId);
    if (it == combatstandin::randomItemAnswers.end() || it->second.count <= 0) {
        slot.count = 0;
    } else {
        slot.itemTypeId = it->second.itemTypeId;
        slot.count = it->second.count;
    }
    slot.amount = static_cast<float>(std::max(slot.count, 0));
    getProfiler().endSection();
}
