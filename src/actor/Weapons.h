#pragma once
// Weapon kinds of item types (their AIHint, compared exactly). Wielding itself and the
// weapon choice are Actor members in Weapons.cpp. Main thread only.
#include <string>

class Actor;

// "weapon_melee", "weapon_ranged" or "weapon_ranged_stay".
bool isWeaponHint(const std::string& aiHint);
// "weapon_melee" or "weapon_ranged" (the player's own choice of weapon).
bool isPlayerWeaponHint(const std::string& aiHint);
// "shield".
bool isShieldHint(const std::string& aiHint);

// Stored records hold a bot's armour and block without the bonuses of its wielded items;
// the live values include them (wielding adds them, unwielding takes them off). These are
// the one place that turns one form into the other, for the record writer, the record
// readers and the rebuild from the race (makeBot). A bonus counts for a bot's slot that is
// flagged wielded, holds at least one item and names a known item type; other actors have
// none. Bonuses are applied one slot at a time, as wielding them one by one would.
struct WieldFreeValues {
    float armor = 0.0f;
    float block = 0.0f;
};
// The actor's live armour and block with its wielded bonuses taken off.
WieldFreeValues valuesWithoutWieldedItems(const Actor& actor);
// Turns stored armour and block just read into live ones: the wielded bonuses are added.
void addWieldedBonuses(Actor& actor);
