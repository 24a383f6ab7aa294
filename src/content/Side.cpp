#include "content/Side.h"

#include "content/LoaderConventions.h"
#include "engine/IniFile.h"
#include "engine/TextHelpers.h"

std::vector<Side> sideTable;

namespace InfoHandler {

namespace {
constexpr int32_t kHighestSideId = 255; // the lookups take an 8-bit index
constexpr float kNoRelation = -10.0f;   // the reader's default: no relation written
} // namespace

void loadSides(const std::string& path) {
    IniFile ini = openResolvedFile(path);
    const std::vector<std::string> sections = ini.getSections();
    sideTable.clear();

    for (const std::string& section : sections) {
        Side side;
        side.name = section;
        side.id = ini.getLong(section, "id", 0);
        // Ids the 8-bit index can't reach would only grow the table (a written id of two
        // billion would ask for that many slots): skip them like any id out of its window.
        if (!checkIdWindow("Side", side.id, 0, kHighestSideId)) continue;
        // The slots below the id are filled with copies of this side, so a placeholder
        // carries the name (and id) of the later side that made it. getSideIndex then finds
        // the placeholder first; modders number their sides without gaps to avoid it.
        side.isPlaceholder = true;
        while (static_cast<int32_t>(sideTable.size()) < side.id + 1) sideTable.push_back(side);
        side.isPlaceholder = false;
        Side& slot = sideTable[side.id];
        if (!slot.isPlaceholder) reportDataError("ERROR: Two sides with ID: " + intToString(side.id));
        slot = side;
    }

    const size_t count = sideTable.size();
    for (Side& side : sideTable) side.relations.assign(count, 0.0f);

    // Every ordered pair is read, so a relation written in both sections ends with the
    // value of the side that comes later in the table.
    for (size_t j = 0; j < count; ++j) {
        const IniSection fields = ini.section(sideTable[j].name);
        for (size_t i = 0; i < count; ++i) {
            const float value = static_cast<float>(fields.getFloat(sideTable[i].name.c_str(), kNoRelation));
            if (value != kNoRelation) {
                sideTable[j].relations[i] = value;
                sideTable[i].relations[j] = value;
            }
        }
    }
    ini.close();
}

const Side* getSide(uint8_t index) {
    if (index >= sideTable.size()) return nullptr;
    return &sideTable[index];
}

uint8_t getSideIndex(const std::string& name) {
    for (size_t i = 0; i < sideTable.size(); ++i) {
        if (sideTable[i].name == name) return static_cast<uint8_t>(i);
    }
    return 0;
}

} // namespace InfoHandler
