#pragma once
// The documented global flags ("script/globalflags.ini", then "script_add/..."), and the
// question that asks a modder to document a flag that scripts use but the files don't
// list. Main thread only.
#include <string>
#include <unordered_set>
#include <vector>

struct GlobalFlag {
    std::string name; // the section name
    std::string usage;
};

extern std::vector<GlobalFlag> globalFlagTable;
// Every documented name, plus every name already asked about since the last load.
extern std::unordered_set<std::string> globalFlagNames;

namespace InfoHandler {

// Empties and refills globalFlagTable and globalFlagNames.
void loadGlobalFlags();
// Called by the script dispatchers for every global flag name a script uses. Under the
// own-mod rule, for a name not yet known, asks "Undocumented Global Flag" (Yes/No); Yes
// writes the name with an empty "usage" into the active mod's "script/globalflags.ini"
// and reloads the flags. Each name is asked about once per load. A name that can't be a
// section name ("[", "]", "=", ";", CR or LF) is reported instead of asked about.
void checkGlobalFlag(const std::string& name);

} // namespace InfoHandler
