// The inventory of an actor: giving (stacking, the player's pages, food and money used
// up at once), moving and linking slots for the inventory window, removing, replacing and
// dropping items, counting and finding them, and the ammunition chosen per weapon.
//
// Scripts run from here (pickup and drop scripts) may give or take items and so grow the
// list: every operation keeps slot indexes across them and looks its slot up again.
#include "actor/Inventory.h"

#include <algorithm>
#include <string>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "content/Level.h"
#include "engine/MathHelpers.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

namespace {

constexpr int32_t kSectionActorGiveItem = 313;
// A drop looks for up to 10 random spots within 2 units of the actor on each axis; if none is
// reachable in a straight line, the item lands at the actor's own position.
constexpr int32_t kDropSpotTries = 10;

bool isPlayer(const Actor& actor) {
    return isPlayerActorId(actor.id);
}

// Both ends of the quick-slot range are included.
bool isQuickSlot(int32_t index) {
    return index >= kFirstQuickSlot && index <= kLastQuickSlot;
}

} // namespace

// Turns a slot pointer back into its index, or -1 for null or a pointer outside the current list.
// Scripts may grow the vector and move its storage, so callers take the index before running them
// and index afresh afterwards.
int32_t indexOfSlot(const Actor& actor, const InventorySlot* slot) {
    if (!slot || actor.inventory.empty()) return -1;
    const InventorySlot* first = actor.inventory.data();
    if (slot < first || slot >= first + actor.inventory.size()) return -1;
    return static_cast<int32_t>(slot - first);
}

void Actor::ensureInventorySize(int32_t index) {
    // Appends empty slots (count -1, no link) until `index` is valid; each slot's slotIndex is its
    // position. Size 3 with index 5 appends slots 3, 4 and 5; a negative index appends nothing.
    while (static_cast<int64_t>(inventory.size()) <= static_cast<int64_t>(index)) {
        InventorySlot slot;
        slot.itemTypeId = 0;
        slot.count = -1;
        slot.amount = 0.0f;
        slot.wielded = 0;
        slot.slotIndex = static_cast<int32_t>(inventory.size());
        slot.value = 0.0;
        slot.noDrop = 0;
        slot.linkedSlot = -1;
        inventory.push_back(slot);
    }
}

void runDropScripts(Actor& actor, int32_t itemTypeId, int32_t count) {
    // Only players run drop scripts. The script runs once per item taken, so a count of 3 runs it
    // three times.
    if (!isPlayer(actor) || count <= 0) return;
    const ItemType* itemType = InfoHandler::getItemType(itemTypeId);
    if (!itemType || itemType->dropScript.empty()) return;
    const std::string script = itemType->dropScript;
    for (int32_t i = 0; i < count; ++i) runScriptText(actor.id, script, itemTypeId, actor.id);
}

namespace {

// The pickup script once per item; with effects the sound, a collectible's experience, a
// document shown at once and the new-item mark (player only).
void runPickupEffects(Actor& actor, int32_t count, int32_t slotIndex, bool showEffects) {
    if (!isPlayer(actor)) return;
    // The index is checked against the current size because callers pass indexes that scripts may
    // have made stale.
    if (slotIndex < 0 || slotIndex >= actor.getInventorySize()) return;
    const int32_t itemTypeId = actor.inventory[static_cast<size_t>(slotIndex)].itemTypeId;
    const ItemType* itemType = InfoHandler::getItemType(itemTypeId);
    if (!itemType) return;
    if (!itemType->pickupScript.empty()) {
        const std::string script = itemType->pickupScript;
        for (int32_t i = 0; i < count; ++i) runScriptText(actor.id, script, itemTypeId, actor.id);
    }
    if (!showEffects) return;
    SoundEngine& sound = getSoundEngine();
    if (!sound.isDefinitionPlaying("pickup")) sound.playSound("pickup", false, 1.0f, 1.0f);
    if (itemType->colletibleCount > 0) {
        // Experience is 2% of the gap to the next level: requirements 1000 and 1500 give 10
        // points. Level INT32_MAX is compared with itself so the +1 cannot overflow.
        const int32_t level = clampToInt(actor.getVariable(VarExperienceLevel));
        const int32_t next = level < INT32_MAX ? level + 1 : level;
        const int32_t points =
            clampToInt((static_cast<double>(InfoHandler::getLevel(next).xpRequirement) -
                        static_cast<double>(InfoHandler::getLevel(level).xpRequirement)) * 0.02);
        const int32_t given = giveExperience(&getSinglePlayer(), points, true);
        if (given > 0 && theView)
            theView->addTextMessage(itemType->visibleName + " found: " + std::to_string(given) + " xp!", 0);
    }
    if (!itemType->showImage.empty()) ScriptItemsActivateItem(&actor, slotIndex, false, false, false);
    if (FerrowsGUI* gui = getSinglePlayer().gui) {
        // Checked again because the scripts and the activation above may have changed the list.
        if (slotIndex < actor.getInventorySize())
            gui->markNewItem(actor.inventory[static_cast<size_t>(slotIndex)].slotIndex);
    }
}

void fillSlot(Actor& actor, int32_t index, int32_t itemTypeId, int32_t count, bool noDrop, double amount,
              double value) {
    // Leaves linkedSlot as it was; an existing slot that is reused keeps its link.
    actor.ensureInventorySize(index);
    InventorySlot& slot = actor.inventory[static_cast<size_t>(index)];
    slot.itemTypeId = itemTypeId;
    slot.count = count;
    slot.amount = static_cast<float>(amount);
    slot.wielded = 0;
    slot.slotIndex = index;
    slot.value = value;
    slot.noDrop = noDrop ? 1 : 0;
}

// Quick slots linked to `from` are linked to `to` instead.
void repointQuickSlots(Actor& actor, int32_t from, int32_t to) {
    // Only quick slots that exist are visited, so a short list does not index past its end.
    const int32_t last = std::min(kLastQuickSlot, actor.getInventorySize() - 1);
    for (int32_t i = kFirstQuickSlot; i <= last; ++i) {
        InventorySlot& quick = actor.inventory[static_cast<size_t>(i)];
        // `to` may be -2, which moveInventoryItem uses as a temporary mark while it swaps links.
        if (quick.linkedSlot == from) quick.linkedSlot = static_cast<int16_t>(to);
    }
}

int32_t giveItem(Actor* actor, int32_t itemTypeId, int32_t count, int32_t wantedSlot, bool showEffects, bool noDrop,
                 int32_t page, double amount, double value) {
    // Tries in order: quick-slot redirect, food, money, the wanted slot, joining a stack, a free
    // slot on the page, the first free bag slot, then the ground for players or an appended slot
    // for others. Returns the slot index or -1.
    const ItemType* itemType = InfoHandler::getItemType(itemTypeId);
    if (!itemType) return -1;
    const bool skillItem = !itemType->skillName.empty();

    // A quick slot for an ordinary item: the item goes to the bag and the quick slot links it.
    if (wantedSlot >= kFirstQuickSlot && !skillItem) {
        // Recursion with no wanted slot places the item in the bag, then the move only links the
        // quick slot to it. Skill items skip this and may occupy a quick slot themselves.
        const int32_t slot = giveItem(actor, itemTypeId, count, -1, showEffects, noDrop, page, amount, value);
        if (slot >= 0) actor->moveInventoryItem(slot, wantedSlot);
        return slot;
    }

    if (isPlayer(*actor) && itemType->foodAmount > 0) {
        // Food is used up at once: a food amount of 5 with count 3 adds 15. No slot is filled, so
        // -1 is returned.
        actor->setVariable(VarFood, actor->getVariable(VarFood) + static_cast<double>(itemType->foodAmount) * count);
        getSoundEngine().playPositionalSound("eat", actor->id, 0, 1.0f, 1.0f);
        if (FerrowsGUI* gui = getSinglePlayer().gui) gui->markNewItem(-1);
        return -1;
    }
    if (isPlayer(*actor) && itemType->moneyAmount > 0) {
        actor->setVariable(VarMoney, actor->getVariable(VarMoney) + static_cast<double>(itemType->moneyAmount) * count);
        getSoundEngine().playPositionalSound("cash", actor->id, 0, 1.0f, 1.0f);
        return -1;
    }

    // Grows the list to inventoryLastSlot so every ordinary slot can be looked up below.
    actor->ensureInventorySize(actor->inventoryLastSlot);

    // A quick slot counts as usable here only for skill items; ordinary items asking for a quick
    // slot were handled above.
    const bool wantedUsable =
        wantedSlot >= 0 && (wantedSlot <= kLastBagSlot || (skillItem && isQuickSlot(wantedSlot)));
    // getInventorySlot is null for an empty slot or for a link that ends in nothing, so the wanted
    // slot is filled only when it is free.
    if (wantedUsable && !actor->getInventorySlot(wantedSlot)) {
        fillSlot(*actor, wantedSlot, itemTypeId, count, noDrop, amount, value);
        runPickupEffects(*actor, count, wantedSlot, showEffects);
        return wantedSlot;
    }

    if (!noDrop) {
        int32_t joinSlot = -1;
        // Only stackable items with an amount of at least 1 join, and noDrop items never do. The
        // wanted slot is tried first, then the first matching stack; random-category items join
        // only through the wanted slot.
        const bool joinable = amount >= 1.0 && itemType->stackable;
        if (joinable && wantedSlot >= 0 && wantedSlot < actor->getInventorySize()) {
            const InventorySlot& wanted = actor->inventory[static_cast<size_t>(wantedSlot)];
            if (wanted.count > 0 && wanted.itemTypeId == itemTypeId && wanted.noDrop == 0) joinSlot = wantedSlot;
        }
        if (joinSlot < 0 && joinable && itemType->randomItemFromCategory.empty()) {
            for (int32_t i = 0; i < actor->getInventorySize(); ++i) {
                const InventorySlot& slot = actor->inventory[static_cast<size_t>(i)];
                if (slot.itemTypeId == itemTypeId && slot.count > 0 && slot.noDrop == 0) {
                    joinSlot = i;
                    break;
                }
            }
        }
        if (joinSlot >= 0) {
            InventorySlot& slot = actor->inventory[static_cast<size_t>(joinSlot)];
            slot.count += count;
            // Both count and amount add up in the joined stack.
            slot.amount = static_cast<float>(slot.amount + amount);
            runPickupEffects(*actor, count, joinSlot, showEffects);
            return joinSlot;
        }
    }

    int32_t freeSlot = -1;
    if (isPlayer(*actor)) {
        // A player's item goes to the given page, or the type's default tab when page is negative.
        // Page p covers slots p*kSlotsPerPage+1 through (p+1)*kSlotsPerPage, searched from the top
        // down.
        const int32_t chosenPage = page >= 0 ? page : itemType->defaultTab;
        if (chosenPage >= 0 && chosenPage < kPageCount) {
            for (int32_t i = chosenPage * kSlotsPerPage + kSlotsPerPage; i >= chosenPage * kSlotsPerPage + 1; --i) {
                if (!actor->getInventorySlot(i)) {
                    freeSlot = i;
                    break;
                }
            }
        }
    }
    if (freeSlot < 0) {
        // Otherwise the lowest free bag slot from 0 is taken.
        for (int32_t i = 0; i <= kLastBagSlot; ++i) {
            if (!actor->getInventorySlot(i)) {
                freeSlot = i;
                break;
            }
        }
    }
    if (freeSlot >= 0) {
        fillSlot(*actor, freeSlot, itemTypeId, count, noDrop, amount, value);
        runPickupEffects(*actor, count, freeSlot, showEffects);
        return freeSlot;
    }

    if (isPlayer(*actor)) {
        SpeechLine line;
        line.text = "I cannot carry this item.";
        actor->say(line);
        if (World* world = actor->world) {
            const double x = actor->x;
            const double y = actor->y;
            // Each item is dropped as its own ground item with count 1 and the full amount, at the
            // player's position.
            for (int32_t i = 0; i < count; ++i) world->createItemOnGround(itemTypeId, 1, amount, x, y, value);
        }
        return -1;
    }
    // Appended slots come after the quick-slot range.
    const int32_t appended = std::max(actor->getInventorySize(), kFirstAppendedSlot);
    // Grows the list so the appended index exists; linkedSlot is reset because fillSlot does not
    // touch it.
    actor->ensureInventorySize(appended);
    fillSlot(*actor, appended, itemTypeId, count, noDrop, amount, value);
    actor->inventory[static_cast<size_t>(appended)].linkedSlot = -1;
    runPickupEffects(*actor, count, appended, showEffects);
    return appended;
}

} // namespace

int32_t ActorGiveItem(Actor* actor, int32_t itemTypeId, int32_t count, int32_t wantedSlot, bool showEffects,
                      bool noDrop, int32_t page, double amount, double value) {
    // Null actors, negative type ids and counts below 1 are rejected before the profiler section
    // opens.
    if (!actor || itemTypeId < 0 || count < 1) return -1;
    actorprofile::Section section(kSectionActorGiveItem);
    return giveItem(actor, itemTypeId, count, wantedSlot, showEffects, noDrop, page, amount, value);
}

InventorySlot* Actor::getInventorySlot(int32_t index) {
    // A chain of links is followed at most once around the list, so a loop of links read
    // from a damaged file ends as "none" instead of recursing forever.
    int32_t current = index;
    // The chain ends at a slot with no link: an empty one gives null, otherwise its slotIndex is
    // refreshed to the index where the chain ended, which is what callers use.
    for (int32_t steps = 0; steps <= getInventorySize(); ++steps) {
        if (current < 0 || current >= getInventorySize()) break;
        InventorySlot& slot = inventory[static_cast<size_t>(current)];
        if (slot.linkedSlot >= 0) {
            current = slot.linkedSlot;
            continue;
        }
        if (slot.count <= 0) break;
        slot.slotIndex = current;
        return &slot;
    }
    // Nothing at the end of the chain: the first link is dropped.
    if (index >= 0 && index < getInventorySize() && inventory[static_cast<size_t>(index)].linkedSlot >= 0)
        inventory[static_cast<size_t>(index)].linkedSlot = -1;
    return nullptr;
}

void Actor::moveInventoryItem(int32_t from, int32_t to) {
    if (from == to || from < 0 || to < 0) return;
    // An appended slot can only go to a quick slot, and only as a copy of its type with count 1
    // and no link; the appended item itself stays where it is.
    if (from >= kFirstAppendedSlot) {
        if (!isQuickSlot(to) || from >= getInventorySize()) return;
        ensureInventorySize(to);
        const int32_t itemTypeId = inventory[static_cast<size_t>(from)].itemTypeId;
        InventorySlot& quick = inventory[static_cast<size_t>(to)];
        quick.itemTypeId = itemTypeId;
        quick.count = 1;
        quick.linkedSlot = -1;
        quick.wielded = 0;
        return;
    }
    // Nothing moves into the appended range.
    if (to >= kFirstAppendedSlot) return;
    ensureInventorySize(std::max(from, to));

    const bool fromQuick = isQuickSlot(from);
    const bool toQuick = isQuickSlot(to);
    // Bag to quick slot only links; the item stays in the bag.
    if (!fromQuick && toQuick) {
        inventory[static_cast<size_t>(to)].linkedSlot = static_cast<int16_t>(from);
        return;
    }
    // Quick to bag moves the linked bag item, if any, to the target, then empties the quick slot.
    if (fromQuick && !toQuick) {
        const int32_t link = inventory[static_cast<size_t>(from)].linkedSlot;
        if (link >= 0 && link < kFirstQuickSlot) moveInventoryItem(link, to);
        InventorySlot& quick = inventory[static_cast<size_t>(from)];
        quick.linkedSlot = -1;
        quick.count = 0;
        return;
    }
    if (fromQuick && toQuick) {
        // The slots swap whole, so slotIndex is set back to each position.
        std::swap(inventory[static_cast<size_t>(from)], inventory[static_cast<size_t>(to)]);
        inventory[static_cast<size_t>(from)].slotIndex = from;
        inventory[static_cast<size_t>(to)].slotIndex = to;
        return;
    }

    // Bag to bag.
    InventorySlot& source = inventory[static_cast<size_t>(from)];
    InventorySlot& target = inventory[static_cast<size_t>(to)];
    // The wielded state travels with the moved item, and after a merge it is kept if either stack
    // was wielded.
    bool wielded = source.wielded != 0;
    if (target.count > 0) {
        const ItemType* itemType = InfoHandler::getItemType(target.itemTypeId);
        // An empty source is never merged: its count would eat into the target's stack.
        const bool merge = source.count > 0 && target.itemTypeId == source.itemTypeId && itemType &&
                           itemType->stackable && target.noDrop == source.noDrop;
        if (!merge) {
            // On a swap, quick slots that linked to one bag slot must follow its item to the
            // other; -2 marks the first group so the second rename cannot catch it.
            repointQuickSlots(*this, from, -2);
            repointQuickSlots(*this, to, from);
            repointQuickSlots(*this, -2, to);
            std::swap(source, target);
            source.slotIndex = from;
            target.slotIndex = to;
            return;
        }
        wielded = wielded || target.wielded;
        source.count += target.count;
        source.amount += target.amount;
    }
    // Moving into an empty slot or merging: links follow the item, the target takes the source and
    // the source becomes empty with type -1 and count 0.
    repointQuickSlots(*this, from, to);
    changed = 1;
    target = source;
    source.itemTypeId = -1;
    source.count = 0;
    source.slotIndex = from;
    target.slotIndex = to;
    target.wielded = wielded ? 1 : 0;
}

void Actor::stackIntoInventoryPage(int32_t page, int32_t slot) {
    if (slot < 0 || slot >= getInventorySize()) return;
    const int32_t first = page * kSlotsPerPage + 1;
    const int32_t last = page * kSlotsPerPage + kSlotsPerPage;
    const int32_t itemTypeId = inventory[static_cast<size_t>(slot)].itemTypeId;
    // The first slot on the page holding the same type decides: if the type is stackable the item
    // merges there; if not, the search stops and the item goes to a free slot.
    for (int32_t i = first; i <= last; ++i) {
        if (i == slot || i >= getInventorySize()) continue;
        const InventorySlot& other = inventory[static_cast<size_t>(i)];
        if (other.count > 0 && other.itemTypeId == itemTypeId) {
            const ItemType* itemType = InfoHandler::getItemType(itemTypeId);
            if (itemType && itemType->stackable) {
                moveInventoryItem(slot, i);
                return;
            }
            break;
        }
    }
    for (int32_t i = first; i <= last; ++i) {
        if (i == slot) continue;
        // A slot past the end of the list counts as free; moveInventoryItem grows the list to
        // reach it.
        if (i >= getInventorySize() || inventory[static_cast<size_t>(i)].count <= 0) {
            moveInventoryItem(slot, i);
            return;
        }
    }
}

void Actor::removeItemsOfType(int32_t itemTypeId, int32_t count, double amount) {
    if (itemTypeId < 0 || count <= 0) return;
    int32_t remainingCount = count;
    double remainingAmount = amount;
    // Taken from the last slot backwards, carrying the rest over: slots holding 2 and then 5,
    // asked for 6, leave the later slot at 0 and the earlier at 1. Amount carries over only when a
    // slot's amount goes negative.
    for (int32_t i = getInventorySize() - 1; i >= 0 && remainingCount > 0; --i) {
        InventorySlot& slot = inventory[static_cast<size_t>(i)];
        if (slot.itemTypeId != itemTypeId || slot.count <= 0) continue;
        const int32_t before = slot.count;
        slot.count -= remainingCount;
        slot.amount = static_cast<float>(slot.amount - remainingAmount);
        if (slot.count < 0) {
            remainingCount = -slot.count;
            remainingAmount = slot.amount < 0.0f ? -static_cast<double>(slot.amount) : 0.0;
            slot.count = 0;
        } else {
            remainingCount = 0;
            remainingAmount = 0.0;
        }
        const int32_t taken = before - slot.count;
        const bool emptiedWhileWielded = slot.count <= 0 && slot.wielded;
        runDropScripts(*this, itemTypeId, taken);
        if (!emptiedWhileWielded) continue;
        inventory[static_cast<size_t>(i)].wielded = 0;
        // The emptied stack's wielded state (its bonus, picture and animation stay on the
        // actor) goes to one other stack of the type that is not wielded yet, so every
        // wielded stack holds exactly one bonus; with none, the item is unwielded.
        bool passedOn = false;
        for (int32_t j = 0; j < getInventorySize() && !passedOn; ++j) {
            InventorySlot& other = inventory[static_cast<size_t>(j)];
            if (j == i || other.itemTypeId != itemTypeId || other.count <= 0 || other.wielded) continue;
            other.wielded = 1;
            passedOn = true;
        }
        if (!passedOn) unwieldItem(&inventory[static_cast<size_t>(i)], true);
    }
}

void Actor::removeItemsFromSlot(InventorySlot* slot, int32_t count, double amount) {
    // A pointer not into this list, or an empty slot, removes nothing.
    const int32_t index = indexOfSlot(*this, slot);
    if (index < 0 || slot->count <= 0) return;
    // A count of 0 or less, or above the stack, takes the whole stack: count 0 from 5 takes 5. An
    // amount of -1 takes an amount equal to the count taken.
    const int32_t taken = (count <= 0 || count > slot->count) ? slot->count : count;
    const double takenAmount = amount == -1.0 ? static_cast<double>(taken) : amount;
    slot->count -= taken;
    slot->amount = static_cast<float>(slot->amount - takenAmount);
    runDropScripts(*this, slot->itemTypeId, taken);
    // Read again by index because the drop scripts may have grown the list.
    InventorySlot& after = inventory[static_cast<size_t>(index)];
    if (after.count > 0) return;
    if (after.wielded) unwieldItem(&after, true);
    InventorySlot& emptied = inventory[static_cast<size_t>(index)];
    // An emptied slot gets type -1 and loses its link.
    emptied.itemTypeId = -1;
    emptied.linkedSlot = -1;
}

void Actor::replaceSlotItemType(InventorySlot* slot, int32_t newItemTypeId) {
    const int32_t index = indexOfSlot(*this, slot);
    if (index < 0) return;
    const bool wasWielded = slot->wielded != 0;
    // The old type gets its drop scripts and is unwielded before the type changes; the new type
    // gets its pickup scripts without sound or messages and is wielded again if the old one was.
    runDropScripts(*this, slot->itemTypeId, slot->count);
    if (wasWielded) unwieldItem(&inventory[static_cast<size_t>(index)], true);
    inventory[static_cast<size_t>(index)].itemTypeId = newItemTypeId;
    runPickupEffects(*this, inventory[static_cast<size_t>(index)].count, index, false);
    if (wasWielded) wieldItem(&inventory[static_cast<size_t>(index)], true, false);
}

bool Actor::dropAllItems(bool showNames) {
    bool dropped = false;
    for (int32_t i = 0; i < getInventorySize(); ++i) {
        // Links are followed, so a quick slot resolves to the bag slot it points at; once that
        // stack is dropped whole, the bag slot itself is empty when the loop reaches it.
        InventorySlot* slot = getInventorySlot(i);
        if (!slot || slot->noDrop) continue;
        const int32_t index = indexOfSlot(*this, slot);
        const ItemType* itemType = InfoHandler::getItemType(slot->itemTypeId);
        // Random-category items are resolved before dropping; one that resolves to nothing is
        // skipped, and editor-only types are never dropped.
        if (itemType && !itemType->randomItemFromCategory.empty()) {
            ScriptResolveRandomItem(*slot, true);
            if (slot->count <= 0) continue;
            itemType = InfoHandler::getItemType(slot->itemTypeId);
        }
        if (itemType && itemType->onlyInEditor) continue;
        // kDropSpotSearch in both coordinates asks for a random nearby spot.
        const int32_t itemId = dropItemFromSlot(index, -1, kDropSpotSearch, kDropSpotSearch, -1.0);
        if (itemId < 0) continue;
        dropped = true;
        if (showNames && world) {
            if (Actor* item = world->getActor(itemId)) item->showFloatingText(item->getDisplayName(true), 120.0f, 1.0);
        }
    }
    return dropped;
}

int32_t Actor::dropItemFromSlot(int32_t slotIndex, int32_t count, double dropX, double dropY, double amount) {
    InventorySlot* slot = getInventorySlot(slotIndex);
    // A count of 0 drops nothing; a negative count or one above the stack drops it all. A negative
    // amount drops the slot's whole amount.
    if (!slot || count == 0) return -1;
    const int32_t index = indexOfSlot(*this, slot);
    // More than the stack holds drops the stack.
    const int32_t dropped = (count < 0 || count > slot->count) ? slot->count : count;
    const double droppedAmount = amount < 0.0 ? static_cast<double>(slot->amount) : amount;
    // Unwielded only when the whole stack leaves.
    if (slot->wielded && dropped >= slot->count) unwieldItem(slot, true);
    changed = 1;

    InventorySlot& current = inventory[static_cast<size_t>(index)];
    const int32_t itemTypeId = current.itemTypeId;
    const double value = current.value;
    const ItemType* itemType = InfoHandler::getItemType(itemTypeId);
    int32_t firstId = -1;
    // Skill items create no ground actor, yet their count is still reduced and their drop scripts
    // run, so -1 comes back for them. Without a world the call returns before the count is
    // reduced.
    if (!itemType || itemType->skillName.empty()) {
        if (!world) return -1;
        double spotX = dropX;
        double spotY = dropY;
        if (dropX == kDropSpotSearch && dropY == kDropSpotSearch) {
            spotX = x;
            spotY = y;
            for (int32_t attempt = 0; attempt < kDropSpotTries; ++attempt) {
                const double px = x + randomDouble(-2.0, 2.0);
                const double py = y + randomDouble(-2.0, 2.0);
                // Reachable, and no wall between the bot and the spot.
                if (world->pathFinder.isReachable(x, y, static_cast<float>(px), static_cast<float>(py)) &&
                    world->isLineFree(x, y, static_cast<float>(px), static_cast<float>(py), nullptr, true, false,
                                     nullptr, false, false)) {
                    spotX = px;
                    spotY = py;
                    break;
                }
            }
        }
        // An item actor keeps its count in 16 bits: a larger drop becomes several actors
        // at the same spot, sharing the amount by their counts.
        int32_t left = dropped;
        while (left > 0) {
            const int32_t part = std::min(left, kMaxItemActorCount);
            // Each ground actor's amount is its share of the count, so one holding a quarter of
            // the dropped items gets a quarter of the amount.
            const double partAmount = droppedAmount * static_cast<double>(part) / static_cast<double>(dropped);
            Actor* item = world->createItemOnGround(itemTypeId, part, partAmount, spotX, spotY, value);
            if (item && firstId < 0) firstId = item->id;
            left -= part;
        }
    }
    // Scripts run before the count is reduced, and the slot is read again by index afterwards
    // because they may have grown the list.
    runDropScripts(*this, itemTypeId, dropped);
    InventorySlot& after = inventory[static_cast<size_t>(index)];
    after.count -= dropped;
    after.amount = static_cast<float>(after.amount - droppedAmount);
    return firstId;
}

bool Actor::hasAnyItem() const {
    // Only counts above 0 make a slot hold items; the emptied markers 0 and -1 do not.
    return std::any_of(inventory.begin(), inventory.end(), [](const InventorySlot& slot) { return slot.count > 0; });
}

int32_t Actor::countItems(int32_t itemTypeId) const {
    int32_t total = 0;
    for (const InventorySlot& slot : inventory)
        if (slot.itemTypeId == itemTypeId && slot.count > 0) total += slot.count;
    return total;
}

bool Actor::hasItemOfType(int32_t itemTypeId) const {
    return findItemSlot(itemTypeId) >= 0;
}

// Returns the first raw index holding the type; quick-slot links are not followed.
int32_t Actor::findItemSlot(int32_t itemTypeId) const {
    for (size_t i = 0; i < inventory.size(); ++i)
        if (inventory[i].itemTypeId == itemTypeId && inventory[i].count > 0) return static_cast<int32_t>(i);
    return -1;
}

void Actor::activateItemInSlot(int32_t slotIndex, bool noSound, bool showMessages) {
    if (!getInventorySlot(slotIndex)) return;
    ScriptItemsActivateItem(this, slotIndex, false, noSound, showMessages);
}

void Actor::activateItemOfType(int32_t itemTypeId) {
    for (int32_t i = 0; i < getInventorySize(); ++i) {
        const InventorySlot& slot = inventory[static_cast<size_t>(i)];
        if (slot.itemTypeId == itemTypeId && slot.count > 0) {
            activateItemInSlot(i, false, false);
            return;
        }
    }
}

int32_t Actor::findBodyPartIdBySlot(int32_t slot) const {
    // Entry 0 of bodyPartList is never matched.
    for (size_t i = 1; i < bodyPartList.size(); ++i)
        if (bodyPartList[i] && bodyPartList[i]->slotNumber == slot) return bodyPartList[i]->id;
    return -1;
}

int32_t Actor::getSelectedAmmoIndex(int32_t weaponItemTypeId) {
    // try_emplace stores 0 for a weapon not seen before, so the first query both records and
    // returns ammo index 0.
    return selectedAmmo.try_emplace(weaponItemTypeId, 0).first->second;
}
