#pragma once
// Giving items to an actor, and the slot numbers of its inventory. The rest of the
// inventory (moving, removing, dropping, counting, ammunition choices) are Actor members
// in Inventory.cpp. Main thread only.
#include <cstdint>

class Actor;
struct InventorySlot;

// Bag slots 0..150: the player's pages p = 0..2 are slots p x 50 + 1 .. p x 50 + 50.
constexpr int32_t kLastBagSlot = 150;
constexpr int32_t kSlotsPerPage = 50;
constexpr int32_t kPageCount = 3;
// The player's quick slots 151..200; slots from 201 are appended for other actors.
constexpr int32_t kFirstQuickSlot = 151;
constexpr int32_t kLastQuickSlot = 200;
constexpr int32_t kFirstAppendedSlot = 201;
// Both coordinates of Actor::dropItemFromSlot set to this: a spot is sought near the actor.
constexpr double kDropSpotSearch = -9999999.0;
// An item actor's count is stored in 16 bits: larger drops are split into several actors.
constexpr int32_t kMaxItemActorCount = 65535;

// Gives `count` items of the type (with its difficulty replacement) to the actor. Food and
// money given to the player are used up at once; stackable stacks join; the player's
// items fill their page (page -1: the type's defaultTab) from the top down, then the bag;
// a full player says "I cannot carry this item." and the items land beside it; other
// actors get slots appended from 201. The slot used, or -1 when nothing was stored.
int32_t ActorGiveItem(Actor* actor, int32_t itemTypeId, int32_t count, int32_t wantedSlot, bool showEffects,
                      bool noDrop, int32_t page, double amount, double value);

// The index of a slot pointer inside the actor's list; -1 for anything else (null, or a
// slot of another list).
int32_t indexOfSlot(const Actor& actor, const InventorySlot* slot);

// The item type's dropScript, once per item (player only): what dropping, removing or
// replacing items runs for the items that leave.
void runDropScripts(Actor& actor, int32_t itemTypeId, int32_t count);
