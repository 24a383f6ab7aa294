/*
 * Loads named scripts into a map keyed by section name, main file first and add file second.
 * Assigning through operator[] lets an add-file section replace a main entry of the same name.
 */
#include "content/NamedScript.h"

#include "content/LoaderConventions.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"

std::unordered_map<std::string, NamedScript> namedScriptTable;

namespace InfoHandler {

void loadNamedScripts() {
    getGameLog().writeText("Info Handler: Load scripts\n");
    namedScriptTable.clear();
    for (const std::string& contentPath : definitionFilePaths("scripts.ini")) {
        IniFile ini = openDefinitionFile(contentPath);
        for (const std::string& section : ini.getSections()) {
            namedScriptTable[section] = NamedScript{section, ini.getString(section, "script", "")};
        }
        ini.close();
    }
    getGameLog().writeText("Info Handler: Loaded scripts\n");
}

std::string getScriptText(const std::string& name) {
    const auto found = namedScriptTable.find(name);
    // An unknown name gives the same empty text as a script defined with an empty "script".
    return found == namedScriptTable.end() ? std::string() : found->second.script;
}

} // namespace InfoHandler
