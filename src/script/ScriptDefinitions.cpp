#include "script/ScriptDefinitions.h"

#include "engine/StandInCalls.h"

void ScriptDefinitions::load() {
    ++loadCount;
    noteStandInCall("ScriptDefinitions::load");
}

ScriptDefinitions& getScriptDefinitions() {
    static ScriptDefinitions definitions;
    return definitions;
}
