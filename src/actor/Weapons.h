#pragma once
// Weapon kinds of item types (their AIHint, compared exactly). Wielding itself and the
// weapon choice are Actor members in Weapons.cpp. Main thread only.
#include <string>

// "weapon_melee", "weapon_ranged" or "weapon_ranged_stay".
bool isWeaponHint(const std::string& aiHint);
// "weapon_melee" or "weapon_ranged" (the player's own choice of weapon).
bool isPlayerWeaponHint(const std::string& aiHint);
// "shield".
bool isShieldHint(const std::string& aiHint);
