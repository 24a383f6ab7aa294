#pragma once
// Whether a bot of a race may wield an item type: every `wieldSlot` of the item type must
// be one of the race's `availableWieldSlots`, and an actor given must have ammunition for
// it (Actor::hasAmmoFor) unless it is a bot other than the player of an endless-ammunition
// race. With messages asked for, "Cannot wield!" floats over the player or a follower and
// "Out of ammo" over any actor. Actors are named by id (-1 for none). Main thread only.
#include <cstdint>

class Actor;
struct Race;
struct ItemType;

// The player's actor, or a bot whose Brain follows the player.
bool isPlayerOrFollower(const Actor& actor);

// With no actor and no message (the race loader's check) the slot test applies only to a
// mod made for version 0.94 or later (`ModInfo::version` of the active mod); older mods
// pass.
bool checkCanWield(const Race& race, const ItemType& itemType, int32_t actorId, bool showMessage);
