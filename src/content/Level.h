#pragma once
// The experience levels: levelTable in the section order of "script/levels.ini" (a level's
// number is its position) and finalLevel, which stands for every number outside the table.
// "script_add/levels.ini" only adds talents and scripts to levels defined there.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

struct Level {
    std::string name;            // the section name
    int32_t xpRequirement = 1;   // cumulative: this section's value plus every earlier one
    float xpMultiplier = 1.0f;
    std::vector<std::string> talents; // talent ids
    bool isFinal = false;        // set only in finalLevel
    std::vector<std::string> scripts; // non-empty "script0" .. "script9", in digit order
};

extern std::vector<Level> levelTable;
// Lives for the whole run; each load rewrites it ("final level", 2147483647, 0, final).
extern Level finalLevel;

namespace InfoHandler {

// Empties and refills levelTable from `path` (the resolved "script/levels.ini"), then
// amends the levels from "script_add/levels.ini"; logs "Load levels" / "Loaded levels".
void loadLevels(const std::string& path);
// levelTable[number] when 0 <= number < its size, else finalLevel. Never null.
const Level& getLevel(int32_t number);

} // namespace InfoHandler
