#pragma once
// The values the script editor offers for a parameter of a condition or action, chosen by
// the parameter's kind: names from the content database, the activation types, or the
// fixed table of actor variables with their help texts. Builds a new list at every call
// and keeps nothing. Main thread only.
#include <string>
#include <vector>

#include "actor/ActorRecords.h" // StoredScriptParameter

struct ScriptParameterChoice {
    std::string value; // what the editor writes into the parameter when the entry is picked
    std::string help;  // shown beside the value; empty for most kinds
};

// The choices for a kind (compared exactly), given the stored parameters of the component
// being edited ("questState" reads the quest id from the first of them). An empty kind
// gives nothing; a kind without a list of its own gives one entry: the kind text itself.
// "questName" and "questState" read the quests anew, "globalflag" the global flags.
std::vector<ScriptParameterChoice> getScriptParameterChoices(const std::vector<StoredScriptParameter>& parameters,
                                                             const std::string& kind);
