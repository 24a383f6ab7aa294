/*
 * Fills questTable from each quest definition file in order, making one Quest per section. The
 * keys name, description and belongsToMap are read as fixed fields, and every other key is kept as
 * a state text. Nothing is merged: a section name found in both files gives two entries, and both
 * lookups return the earlier one.
 */
#include "content/Quest.h"

#include "content/LoaderConventions.h"
#include "content/MainMapLocation.h"
#include "engine/IniFile.h"

const QuestStateText* Quest::getStateText(const std::string& key) const {
    for (const QuestStateText& state : states) {
        if (state.key == key) return &state;
    }
    return nullptr;
}

std::vector<Quest> questTable;

namespace InfoHandler {

namespace {
// Once per program run, across reloads.
bool reportedMissingQuestMap = false;
} // namespace

void loadQuests() {
    // Clearing the vector invalidates every pointer getQuest returned before the reload.
    questTable.clear();
    for (const std::string& contentPath : definitionFilePaths("quests.ini")) {
        IniFile ini = openDefinitionFile(contentPath);
        for (const std::string& section : ini.getSections()) {
            Quest quest;
            quest.id = section;
            quest.name = ini.getString(section, "name", "");
            quest.description = ini.getString(section, "description", "");
            quest.belongsToMap = ini.getString(section, "belongsToMap", "");
            // The flag is set before the report, so only the first unknown map in the whole run is
            // reported, even across reloads.
            if (!quest.belongsToMap.empty() && !getMainMapLocation(quest.belongsToMap) &&
                !reportedMissingQuestMap) {
                reportedMissingQuestMap = true;
                reportDataError("Error loading quest " + quest.id + " value belongsToMap. Can't find a map named: " +
                    quest.belongsToMap + ".");
            }
            for (const std::string& key : ini.getKeys(section)) {
                // The three fixed keys are skipped; every other key becomes a state in the order
                // getKeys gives.
                if (key == "name" || key == "description" || key == "belongsToMap") continue;
                quest.states.push_back({key, ini.getString(section, key, "")});
            }
            questTable.push_back(std::move(quest));
        }
        ini.close();
    }
}

const Quest* getQuest(const std::string& id) {
    for (const Quest& quest : questTable) {
        if (quest.id == id) return &quest;
    }
    return nullptr;
}

} // namespace InfoHandler
