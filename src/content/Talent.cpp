/*
 * Rebuilds talentTable from each talents.ini that definitionFilePaths yields, one talent per
 * section with the section name as its id, and finds talents by id with a linear scan. Missing
 * keys take the same defaults the struct declares, such as the name "Unnamed" and skill level 1.
 */
#include "content/Talent.h"

#include "content/LoaderConventions.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"

std::vector<Talent> talentTable;

namespace InfoHandler {

void loadTalents() {
    getGameLog().writeText("Info Handler: Load talents\n");
    // Cleared first, so a second call replaces the table instead of appending to it; pointers
    // taken from getTalent before the call point into the old contents.
    talentTable.clear();
    for (const std::string& contentPath : definitionFilePaths("talents.ini")) {
        IniFile ini = openDefinitionFile(contentPath);
        for (const std::string& section : ini.getSections()) {
            Talent talent;
            talent.id = section;
            const IniSection fields = ini.section(section);
            talent.name = fields.getString("name", "Unnamed");
            talent.desc = fields.getString("desc", "");
            talent.wieldScript = fields.getString("wieldScript", "");
            talent.unWieldScript = fields.getString("unWieldScript", "");
            talent.initializeScript = fields.getString("initializeScript", "");
            talent.x = fields.getLong("x", 0);
            talent.y = fields.getLong("y", 0);
            talent.requirement = fields.getString("requirement", "");
            talent.icon = fields.getString("icon", "");
            talent.hiddenUntilRequirementFilled = fields.getBool("hiddenUntilRequirementFilled", false);
            talent.hideWhenHas = fields.getBool("hideWhenHas", false);
            talent.skillLevel = fields.getLong("skillLevel", 1);
            talentTable.push_back(std::move(talent));
        }
        ini.close();
    }
    getGameLog().writeText("Info Handler: Loaded talents\n");
}

const Talent* getTalent(const std::string& id) {
    for (const Talent& talent : talentTable) {
        if (talent.id == id) return &talent;
    }
    return nullptr;
}

} // namespace InfoHandler
