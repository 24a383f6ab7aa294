#pragma once
// The race picker: a modal, full-screen table of the content's races from which the map
// maker picks one, and a small balancing tool. Each row shows a race's health, experience
// value and an estimate of its fighting strength; the rows are sorted by that strength
// (notEnemy races after the enemies, companions last). With the mouse over a race's health
// or xp cell, keypad plus and minus change the value by 1 (20 with Ctrl), in the race table
// and in the active mod's "script/races.ini" at once. The races are read again from their
// ini files every 3 seconds (5 after an edit), on the picker's own timer, so that changes
// made outside the game show up. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

class View;
struct Race;

// Runs the picker on the view; the race whose row was clicked, or null when the picker was
// closed with Esc or the window was closed. The race is valid until the races are loaded
// again.
Race* pickRace(View& view);

// The weapon strength of the best item type of the list (the first damage value divided by
// the weapon speed multiplier, plus the first damage value of its first ammunition); a later
// weapon wins only when strictly stronger. Ids that name no item type are skipped. Its name
// goes to `name`, which stays as it was when no weapon beats 0.
float findBestRaceWeapon(const std::vector<int32_t>& itemTypeIds, std::string& name);
// The race's estimated damage (its weapon speed multiplier times its best weapon's
// strength), its hlt*dam (damage times default health) and its sort key (hlt*dam, plus
// 10000 when notEnemy, plus 20000 when a companion).
float raceDamage(const Race& race);
float raceHealthTimesDamage(const Race& race);
float raceStrengthKey(const Race& race);
// The weaker race comes first.
bool compareRaceStrength(const Race* a, const Race* b);
// The ids of the races the picker lists, after a reload: every defined race from id 1 on,
// sorted with compareRaceStrength (equal keys keep their id order).
std::vector<int32_t> racePickerList();
