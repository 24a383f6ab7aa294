#pragma once
// Whether a bot of a race may wield an item type: every `wieldSlot` of the item type must
// be one of the race's `availableWieldSlots`, and an actor given must have ammunition for
// it (Actor::hasAmmoFor) unless it is a bot other than the player of an endless-ammunition
// race. With messages asked for, "Cannot wield!" floats over the player or a follower and
// "Out of ammo" over any actor. The actor is the one asking, wherever it lives (null for
// none: the race loader's check). Main thread only.
#include <cstdint>

class Actor;
struct Race;
struct ItemType;

// The player's actor, or a bot whose Brain follows the player.
bool isPlayerOrFollower(const Actor& actor);

// The slot test applies only when the active mod requires game version 0.94 or later
// (`ModInfo::version`, read from its "script/reqversion.txt"); in older mods any race may
// wield any item.
bool checkCanWield(const Race& race, const ItemType& itemType, Actor* actor, bool showMessage);
