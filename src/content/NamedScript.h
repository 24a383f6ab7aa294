#pragma once
// Named scripts: script texts that actors and other scripts run by name, from
// "script/scripts.ini" and then "script_add/scripts.ini" (a later name replaces an
// earlier one). Main thread only.
#include <string>
#include <unordered_map>

struct NamedScript {
    std::string name;   // the section name
    std::string script; // "script"; a written "\n" is a line break
};

extern std::unordered_map<std::string, NamedScript> namedScriptTable;

namespace InfoHandler {

// Step of load_info: logs "Load scripts" / "Loaded scripts" around the two files.
void loadNamedScripts();
// The text stored under the name, or the empty text (which runs as an empty script).
std::string getScriptText(const std::string& name);

} // namespace InfoHandler
