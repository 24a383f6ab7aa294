#pragma once
// Sides: the factions actors belong to, each with a relation value to every other side.
// A side's id is its slot in sideTable; the rest of the game addresses sides by an 8-bit
// index, so ids run from 0 to 255. Read from "script/sides.ini" only. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

struct Side {
    bool isPlaceholder = false; // the slot was filled only to reach a higher id
    int32_t id = 0;
    std::string name;           // the section name
    std::vector<float> relations; // one per slot of sideTable: this side's relation to it
};

extern std::vector<Side> sideTable;

namespace InfoHandler {

// Empties and refills sideTable from the file at `path` (a resolved path). A section whose
// id lies outside 0-255 is skipped with a developer-only report.
void loadSides(const std::string& path);
// The record in that slot, placeholder or not; null beyond the table.
const Side* getSide(uint8_t index);
// The first slot whose name equals `name` exactly (placeholders included), or 0.
uint8_t getSideIndex(const std::string& name);

} // namespace InfoHandler
