/*
 * Builds levelTable from the main levels file, one level per section in file order, and keeps a
 * running total so each level's xpRequirement is the sum of its own requirement and every earlier
 * one. It then rewrites finalLevel and merges the talents and scripts of the add file into the
 * level of the same name. getLevel answers any number outside the table with finalLevel.
 */
#include "content/Level.h"

#include "content/LoaderConventions.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/ModConfig.h"

std::vector<Level> levelTable;
Level finalLevel;

namespace InfoHandler {

namespace {

// Appends the values of "script0" to "script9" in digit order, skipping empty ones, so gaps in the
// numbering are allowed: a section with only script2 and script7 gives two entries.
void readScripts(IniFile& ini, const std::string& section, std::vector<std::string>& scripts) {
    for (int digit = 0; digit <= 9; ++digit) {
        const std::string key = "script" + std::string(1, static_cast<char>('0' + digit));
        std::string script = ini.getString(section, key, "");
        if (!script.empty()) scripts.push_back(std::move(script));
    }
}

} // namespace

void loadLevels(const std::string& path) {
    getGameLog().writeText("Info Handler: Load levels\n");
    IniFile ini = openResolvedFile(path);
    const std::vector<std::string> sections = ini.getSections();
    levelTable.clear();
    int32_t total = 0;
    for (const std::string& section : sections) {
        Level level;
        level.name = section;
        // A missing key counts as 1. A negative value is reported but still added, which lowers
        // the running total.
        const int32_t requirement = ini.getLong(section, "xpRequirement", 1);
        if (requirement < 0) reportDataError("levels.ini: xpRequirement cannot be a negative number\n");
        // Wraps like the 32-bit sum it is instead of overflowing.
        total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(requirement));
        // For example, requirements of 100, 200 and a missing key give the totals 100, 300 and
        // 301.
        level.xpRequirement = total;
        level.xpMultiplier = static_cast<float>(ini.getFloat(section, "xpMultiplier", 1.0f));
        readScripts(ini, section, level.scripts);
        level.talents = ini.getStringList(section, "talents", {});
        level.isFinal = false;
        levelTable.push_back(std::move(level));
    }

    // Every field is set again because finalLevel outlives each load; 2147483647 is the largest
    // int32_t value.
    finalLevel.name = "final level";
    finalLevel.xpRequirement = 2147483647;
    finalLevel.xpMultiplier = 0.0f;
    finalLevel.isFinal = true;
    finalLevel.talents.clear();
    finalLevel.scripts.clear();
    ini.close();

    // The add file only amends levels of the main file; a section naming no level is ignored.
    IniFile add = openDefinitionFile("script_add/levels.ini");
    for (const std::string& section : add.getSections()) {
        std::vector<std::string> talents = add.getStringList(section, "talents", {});
        std::vector<std::string> scripts;
        readScripts(add, section, scripts);
        // Only the first level with a matching name takes the additions, and a section whose name
        // matches no level adds nothing.
        for (Level& level : levelTable) {
            if (level.name != section) continue;
            level.talents.insert(level.talents.end(), talents.begin(), talents.end());
            level.scripts.insert(level.scripts.end(), scripts.begin(), scripts.end());
            break;
        }
    }
    add.close();
    getGameLog().writeText("Info Handler: Loaded levels\n");
}

const Level& getLevel(int32_t number) {
    // The sign check comes before the cast to size_t, so a negative number never becomes a huge
    // index.
    if (number >= 0 && static_cast<size_t>(number) < levelTable.size()) return levelTable[number];
    return finalLevel;
}

} // namespace InfoHandler
