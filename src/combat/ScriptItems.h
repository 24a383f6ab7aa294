#pragma once
// Using an item, and turning a random-category entry into a concrete item. For now
// stand-ins: item use only wields or unwields what can be wielded, and random items are
// answered from a table that tests fill. Main thread only.
#include <cstdint>
#include <unordered_map>
#include <vector>

class Actor;
struct InventorySlot;

// Uses the item of the actor's inventory slot (following a quick slot's link); nothing
// for an empty slot or a missing item type. For now only the wielding step: an item with
// wield slots that is wielded is unwielded; otherwise every other wielded stack sharing
// one of its wield slots is unwielded and the slot is wielded (Actor::wieldItem, which
// asks checkCanWield). Each call is noted ("ScriptItemsActivateItem <actor> <slot>").
void ScriptItemsActivateItem(Actor* actor, int32_t slotIndex, bool noAnimation, bool noSound, bool showMessages);

// Replaces a random-category entry (count above 0, an item type with a category list) by
// a concrete item type and count; the amount becomes the count.
void ScriptResolveRandomItem(InventorySlot& slot, bool usePlayer);

namespace combatstandin {
struct RandomItemAnswer {
    int32_t itemTypeId = -1;
    int32_t count = 0; // 0: nothing (the slot ends up holding nothing)
};
// The answers of ScriptResolveRandomItem by random item type id; an id without an answer
// gives nothing. Tests fill and clear it.
extern std::unordered_map<int32_t, RandomItemAnswer> randomItemAnswers;
} // namespace combatstandin
