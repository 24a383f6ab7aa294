#include "combat/ScriptItems.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "actor/Actor.h"
#include "actor/Inventory.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "combat/CheckCanWield.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "content/Skill.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "script/ConditionText.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"

namespace {

constexpr int32_t kSectionScriptItemsActivateItem = 87;
constexpr int32_t kSectionScriptResolveRandomItem = 314;

std::vector<int32_t> recentRandomItems;

// The slot at the index, which a script run in between may have moved in memory.
InventorySlot& slotAt(Actor& actor, int32_t index) {
    return actor.inventory[static_cast<size_t>(index)];
}

bool listsWieldSlot(const ItemType& itemType, int32_t wieldSlot) {
    return std::find(itemType.wieldSlot.begin(), itemType.wieldSlot.end(), wieldSlot) != itemType.wieldSlot.end();
}

// Unwields a wielded slot; otherwise, slot number by slot number, every other wielded
// stack that holds one of the item's wield slots is unwielded, then the slot is wielded.
void toggleWielding(Actor& actor, int32_t index, const ItemType& item, bool showMessages) {
    if (slotAt(actor, index).wielded) {
        actor.unwieldItem(&slotAt(actor, index), true);
        return;
    }
    for (int32_t wieldSlot : item.wieldSlot) {
        for (int32_t i = 0; i < actor.getInventorySize(); ++i) {
            const InventorySlot& other = slotAt(actor, i);
            if (i == index || other.count < 1 || other.itemTypeId < 1 || !other.wielded) continue;
            const ItemType* otherType = InfoHandler::getItemType(other.itemTypeId);
            if (!otherType || !listsWieldSlot(*otherType, wieldSlot)) continue;
            actor.unwieldItem(&slotAt(actor, i), true);
            slotAt(actor, i).wielded = 0;
        }
    }
    actor.wieldItem(&slotAt(actor, index), true, showMessages);
}

} // namespace

void ScriptItemsActivateItem(Actor* actor, int32_t slotIndex, bool noAnimation, bool noSound, bool showMessages) {
    if (!actor) return;
    InventorySlot* found = actor->getInventorySlot(slotIndex);
    if (!found || found->itemTypeId < 0) return;
    const ItemType* itemType = InfoHandler::getItemType(found->itemTypeId);
    if (!itemType) return;
    // A copy: the rules read the item as it was when used, whatever its scripts change.
    const ItemType item = *itemType;
    const int32_t index = indexOfSlot(*actor, found);
    const int32_t usedTypeId = found->itemTypeId;
    const Race* race = InfoHandler::getRace(actor->raceId, true);

    if (!found->wielded) {
        if (!item.availableCondition.empty() && !evaluateConditionText(actor->id, item.availableCondition)) {
            if (showMessages && isPlayerOrFollower(*actor) && !item.availableConditionFailScript.empty())
                runScriptText(actor->id, item.availableConditionFailScript, item.id, actor->id);
            return;
        }
        if (race && !checkCanWield(*race, item, actor, showMessages)) return;
    }

    ProfilerScope section(kSectionScriptItemsActivateItem);
    if (!noAnimation) {
        int32_t animation = -1;
        if (!item.activateAnimationNumber.empty()) {
            const uint32_t pick = randomInt(0, static_cast<uint32_t>(item.activateAnimationNumber.size()));
            animation = item.activateAnimationNumber[pick];
        }
        actor->playAnimation(animation, item.activateAnimationSpeed, 0.0f, false, false, false, -1, false);
        slotAt(*actor, index).used = 1;
        if (isPlayerOrFollower(*actor) && !item.activateSound.empty() && !noSound) actor->playSound(item.activateSound);
    }

    // The animation and sound are given whatever the roll says.
    if (randomDouble(0.0, 1.0) > static_cast<double>(item.probability)) return;

    if (!item.skillName.empty()) {
        if (const Skill* skill = InfoHandler::getSkill(item.skillName)) {
            if (skill->noncombat) actor->activateSkill(item.skillName, actor, nullptr);
            else if (actor->aiBrain) actor->aiBrain->queueSkill(item.skillName);
        }
    }

    if (!item.wieldSlot.empty()) toggleWielding(*actor, index, item, showMessages);

    if (item.healAmount != 0.0f) {
        HealthChange heal;
        heal.amount = -static_cast<double>(item.healAmount);
        heal.hitX = actor->x;
        heal.hitY = actor->y;
        heal.damageType = "heal";
        heal.applyDifficulty = true;
        ActorReduceHealth(*actor, actor, heal);
    }

    if (item.activateKickBack != 0.0f) {
        const double k = item.activateKickBack;
        actor->applyImpulse(k * (actor->aimX - actor->x), k * (actor->aimY - actor->y), actor->x, actor->y);
    }

    bool consume = item.removeAfterActivated;
    // An activate script whose conditions fail keeps the item.
    if (!item.activateScript.empty() && !runScriptText(actor->id, item.activateScript, item.id, actor->id))
        consume = false;

    if (!item.showImage.empty())
        getSinglePlayer().openDocument(item.showImage, item.showImageAlpha, item.showImageText, item.showImageDoublePage,
                                       item.showImageTextSize, item.showImageTextX, item.showImageTextY);

    if (index >= actor->getInventorySize()) return;
    if (!item.turnIntoWhenActivated.empty()) {
        InventorySlot& slot = slotAt(*actor, index);
        slot.count -= 1;
        const double amount = slot.amount;
        const double value = slot.value;
        const int32_t newTypeId = InfoHandler::getItemTypeIdByName(item.turnIntoWhenActivated);
        if (newTypeId >= 0) ActorGiveItem(actor, newTypeId, 1, index, false, false, -1, amount, value);
    }
    // After a transformation this is the second item the stack loses. A stack already
    // gone is not taken below empty, nor is the item that took its place.
    InventorySlot& after = slotAt(*actor, index);
    if (consume && after.count >= 1 && after.itemTypeId == usedTypeId) after.count -= 1;
}

// ---- random items ----

const std::vector<int32_t>& getRecentRandomItems() {
    return recentRandomItems;
}

void clearRecentRandomItems() {
    recentRandomItems.clear();
}

namespace {

// The category of an item type as the random items read it; empty for a missing type.
const std::string& categoryOf(int32_t itemTypeId) {
    static const std::string none;
    const ItemType* itemType = InfoHandler::getItemType(itemTypeId);
    return itemType ? itemType->randomItemCategory : none;
}

// The multiplier of one listed category (2 unless the player's state or the recent
// hand-outs say otherwise).
uint64_t categoryMultiplier(const std::string& category, const Actor* player) {
    uint64_t m = 2;
    if (player) {
        int64_t carried = 0;
        for (const InventorySlot& slot : player->inventory)
            if (slot.count > 0 && categoryOf(slot.itemTypeId) == category) carried += slot.count;
        if (category == "food") {
            const double food = player->getVariable(VarFood);
            if (food <= 220.0) m = 40;
            else if (food > 500.0) m = 1;
        }
        if (carried > 10) return 1;
    }
    const size_t n = recentRandomItems.size();
    if (n >= 3) {
        for (size_t i = n - 3; i < n; ++i)
            if (categoryOf(recentRandomItems[i]) == category) return 1;
    }
    return m;
}

// A written weight as it counts: below 0 nothing, above the cap the cap (reported).
uint64_t countedWeight(int32_t written, const ItemType& item, const std::string& category) {
    if (written <= 0) return 0;
    if (written > kMaxRandomCategoryWeight) {
        reportError("Random item " + item.sectionName + ": the weight " + std::to_string(written) + " of category " +
                        category + " is cut to " + std::to_string(kMaxRandomCategoryWeight) + "\n",
                    true);
        return static_cast<uint64_t>(kMaxRandomCategoryWeight);
    }
    return static_cast<uint64_t>(written);
}

// Reads an integer as C's atoi would, saturated to the int32 range.
int64_t readCount(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return std::clamp<long long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// The count a chosen item's randomCount gives (1 when it has none).
int32_t drawCount(const ItemType& chosen) {
    if (chosen.randomCount.empty()) return 1;
    std::vector<std::string> parts;
    splitString(parts, chosen.randomCount, "-");
    if (parts.size() == 1) return static_cast<int32_t>(readCount(parts[0]));
    if (parts.size() != 2) return 1;
    const int64_t low = readCount(parts[0]);
    const int64_t end = readCount(parts[1]) + 1;
    if (end < low) {
        // A range running backwards would wrap the draw to billions of items.
        getGameLog().writeText("Random item " + chosen.sectionName + " (id " + std::to_string(chosen.id) + "): invalid randomCount " + chosen.randomCount +
                               ", count 1\n");
        return 1;
    }
    // Unsigned arithmetic: the range from a negative start still counts up to end.
    const uint32_t drawn = randomInt(static_cast<uint32_t>(low), static_cast<uint32_t>(end));
    return static_cast<int32_t>(drawn);
}

} // namespace

void ScriptResolveRandomItem(InventorySlot& slot, bool usePlayer) {
    if (slot.count <= 0) return;
    const ItemType* itemType = InfoHandler::getItemType(slot.itemTypeId);
    if (!itemType || itemType->randomItemFromCategory.empty()) return;
    ProfilerScope section(kSectionScriptResolveRandomItem);
    const ItemType& item = *itemType;
    const Actor* player = usePlayer ? getSinglePlayer().getPlayer() : nullptr;

    // The draw over cumulative weights picks what a bag holding each category weight x
    // multiplier times would give for the same number, without building the bag.
    const std::vector<std::string>& categories = item.randomItemFromCategory;
    std::vector<uint64_t> cumulative;
    cumulative.reserve(categories.size());
    uint64_t total = 0;
    for (size_t k = 0; k < categories.size(); ++k) {
        const int32_t written = k < item.randomItemFromCategoryCounts.size() ? item.randomItemFromCategoryCounts[k] : 1;
        const uint64_t share = countedWeight(written, item, categories[k]) * categoryMultiplier(categories[k], player);
        // The draw takes a 32-bit range; shares past it are cut.
        total = std::min<uint64_t>(total + share, std::numeric_limits<uint32_t>::max());
        cumulative.push_back(total);
    }
    if (total == 0) {
        // Every weight 0: nothing to draw from.
        slot.count = 0;
        return;
    }
    const uint64_t drawn = randomInt(0, static_cast<uint32_t>(total));
    const size_t k = static_cast<size_t>(
        std::upper_bound(cumulative.begin(), cumulative.end(), drawn) - cumulative.begin());
    const std::string& category = categories[k];

    SinglePlayer& session = getSinglePlayer();
    const int32_t bagSize = item.randomItemFromCategoryBagSize;
    std::vector<int32_t> candidates;
    for (const NamedIdList& list : itemCategories) {
        for (int32_t id : list.ids) {
            const ItemType* candidate = InfoHandler::getItemType(id);
            if (!candidate || candidate->randomItemCategory != category) continue;
            if (candidate->randomUnique && session.isUniqueItemFound(candidate->id)) continue;
            if (std::find(candidates.begin(), candidates.end(), candidate->id) != candidates.end()) continue;
            candidates.push_back(candidate->id);
            if (bagSize > 0 && static_cast<int64_t>(candidates.size()) >= bagSize) break;
        }
    }
    if (candidates.empty()) {
        slot.count = 0;
        return;
    }
    const int32_t chosenId = candidates[randomInt(0, static_cast<uint32_t>(candidates.size()))];
    session.markUniqueItemFound(chosenId);
    const ItemType* chosen = InfoHandler::getItemTypeIgnoringDifficulty(chosenId);
    const int32_t count = chosen ? drawCount(*chosen) : 1;
    slot.count = count;
    slot.amount = static_cast<float>(count);
    // The slot holds the item the chosen one stands in for by difficulty; lookups replace it again.
    const int32_t replaced = chosen ? chosen->difficultyReplacementOf : -1;
    slot.itemTypeId = replaced >= 0 ? replaced : chosenId;
    recentRandomItems.push_back(chosenId);
}
