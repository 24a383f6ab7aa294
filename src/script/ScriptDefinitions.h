#pragma once
// The database of script condition and action definitions, read from
// "data/map_script_conditions.dat" and "data/map_script_actions.dat" of the program's
// folder. For now the reader is not here: `load` only notes the call. Main thread only.
class ScriptDefinitions {
public:
    void load();
    int loadCount = 0;
};

ScriptDefinitions& getScriptDefinitions();
