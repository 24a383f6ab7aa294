#include "content/GlobalFlag.h"

#include <filesystem>
#include <system_error>

#include "content/LoaderConventions.h"
#include "engine/IniFile.h"
#include "engine/ModConfig.h"
#include "graphics/View.h"

std::vector<GlobalFlag> globalFlagTable;
std::unordered_set<std::string> globalFlagNames;

namespace InfoHandler {

void loadGlobalFlags() {
    globalFlagTable.clear();
    globalFlagNames.clear();
    for (const std::string& contentPath : definitionFilePaths("globalflags.ini")) {
        IniFile ini = openDefinitionFile(contentPath);
        for (const std::string& section : ini.getSections()) {
            globalFlagTable.push_back({section, ini.getString(section, "usage", "")});
            globalFlagNames.insert(section);
        }
        ini.close();
    }
}

void checkGlobalFlag(const std::string& name) {
    if (!ownModRuleApplies() || name.empty() || globalFlagNames.count(name)) return;

    // A name that would break the ini file's structure (or open a section of another
    // name) is never written: the modder is told, and the name is not asked about again.
    if (name.find_first_of("[]=;\r\n") != std::string::npos) {
        reportDataError("Info Handler: ERROR: The global flag name \"" + name +
            "\" cannot be written to globalflags.ini: it holds one of [ ] = ; or a line break.\n");
        globalFlagNames.insert(name);
        return;
    }

    const std::string question =
        "Using an undocumented global flag: \"" + name + "\"\nDo you want to add it to globalflags.ini?";
    const bool yes = theView && theView->messageBox("Undocumented Global Flag", question, false);
    if (yes) {
        // A failed write is not reported: the reload then simply doesn't list the flag.
        ModConfig& config = getModConfig();
        const std::string file = config.getModFilePath("script/globalflags.ini");
        // A mod without a "script/" folder gets one, inside its own folder and nowhere
        // else (no parent is made: a missing mod folder stays missing).
        std::error_code ec;
        std::filesystem::create_directory(std::filesystem::path(config.getModFilePath("script")), ec);
        writeIniString(file, name, "usage", "");
        // A file the mod didn't have before is unknown to the file index, and the reload
        // would read the main content's file instead: index it first.
        if (config.resolvePath("script/globalflags.ini") != file) config.buildFileIndex();
        loadGlobalFlags();
    }
    globalFlagNames.insert(name);
}

} // namespace InfoHandler
