#pragma once
// Talents a character can take at a level, in load order ("script/talents.ini", then
// "script_add/talents.ini"); a talent's id is its section name. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

struct Talent {
    std::string id; // the section name
    std::string name = "Unnamed";
    std::string desc;
    std::string wieldScript;
    std::string unWieldScript;
    std::string initializeScript;
    int32_t x = 0;
    int32_t y = 0;
    std::string requirement;
    std::string icon;
    bool hiddenUntilRequirementFilled = false;
    bool hideWhenHas = false;
    int32_t skillLevel = 1;
};

extern std::vector<Talent> talentTable;

namespace InfoHandler {

// Empties and refills talentTable; a repeated id adds a second record that lookups never
// return.
void loadTalents();
// The first talent whose id equals `id` exactly, or null.
const Talent* getTalent(const std::string& id);

} // namespace InfoHandler
