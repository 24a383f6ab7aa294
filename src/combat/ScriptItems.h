#pragma once
// Using an item, and turning a random-category entry into a concrete item.
//
// Every road that uses or wields an item ends in ScriptItemsActivateItem: the inventory
// window and quick bar, the script actions, a bot that picks an item up, and the weapon
// choice of Actor::wieldWeapon. An attack is not an item use: blows are skills whose
// scripts read the wielded weapon.
//
// Random items stand for "any one item of a category". The category is drawn over the
// weights of the item's list, each times a multiplier that favours food when the player
// is hungry and disfavours what the player already carries plenty of or was just given;
// the draw walks cumulative weights, so a large weight in a downloaded items.ini costs
// nothing. The items handed out are remembered for the game (recentRandomItems).
//
// Main thread only. Scripts run from here may change the inventory: slots are held by
// index and looked up again after each of them.
#include <cstdint>
#include <string>
#include <vector>

class Actor;
struct InventorySlot;

// Uses the item of the actor's inventory slot (a quick slot gives its linked slot);
// nothing for an empty slot or a missing item type. An unwielded item must meet its
// availableCondition (the fail script runs for the player's party when messages are
// asked for) and pass checkCanWield. Then: the activation animation, the used flag and
// the sound (player's party only); the probability roll; the item's skill (noncombat:
// used at once; else queued for the next attack); wielding or unwielding (other stacks
// sharing a wield slot are unwielded first); healing; kick-back toward the aim point;
// the activate script (failing conditions keep a removeAfterActivated item); the
// document; turnIntoWhenActivated (one item less, the new item in the same slot); the
// consumption of one item.
void ScriptItemsActivateItem(Actor* actor, int32_t slotIndex, bool noAnimation, bool noSound, bool showMessages);

// Replaces a random-category entry (count above 0, an item type with a category list) by
// a concrete item type and count; the amount becomes the count. Nothing to hand out
// leaves the slot with count 0. With usePlayer the player's inventory and food weigh in.
void ScriptResolveRandomItem(InventorySlot& slot, bool usePlayer);

// The item types handed out by random items, oldest first; emptied at a new game.
const std::vector<int32_t>& getRecentRandomItems();
void clearRecentRandomItems();

// A category weight counts at most this much; more is cut with a developer report.
constexpr int32_t kMaxRandomCategoryWeight = 1000000;
