#include "content/Talent.h"

#include "content/LoaderConventions.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"

std::vector<Talent> talentTable;

namespace InfoHandler {

void loadTalents() {
    getGameLog().writeText("Info Handler: Load talents\n");
    talentTable.clear();
    for (const std::string& contentPath : definitionFilePaths("talents.ini")) {
        IniFile ini = openDefinitionFile(contentPath);
        for (const std::string& section : ini.getSections()) {
            Talent talent;
            talent.id = section;
            talent.name = ini.getString(section, "name", "Unnamed");
            talent.desc = ini.getString(section, "desc", "");
            talent.wieldScript = ini.getString(section, "wieldScript", "");
            talent.unWieldScript = ini.getString(section, "unWieldScript", "");
            talent.initializeScript = ini.getString(section, "initializeScript", "");
            talent.x = ini.getLong(section, "x", 0);
            talent.y = ini.getLong(section, "y", 0);
            talent.requirement = ini.getString(section, "requirement", "");
            talent.icon = ini.getString(section, "icon", "");
            talent.hiddenUntilRequirementFilled = ini.getBool(section, "hiddenUntilRequirementFilled", false);
            talent.hideWhenHas = ini.getBool(section, "hideWhenHas", false);
            talent.skillLevel = ini.getLong(section, "skillLevel", 1);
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
