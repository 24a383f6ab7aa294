#pragma once
// Running one script condition or action with the program's nesting guard: while the
// profiler's depth is 40 or more nothing runs and the endless-loop error is reported.
// The dispatchers are not here yet: every id runs nothing (a condition gives false).
// Actors are named by id (-1 for none). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

struct ScriptParameter {
    std::string text;
    double number = 0.0;
};

constexpr int32_t kScriptNestingLimit = 40;

bool runScriptCondition(int32_t targetActorId, int32_t conditionId, const std::vector<ScriptParameter>& parameters,
                        int32_t otherActorId);
// Nothing happens without a target (-1).
void runScriptAction(int32_t targetActorId, int32_t actionId, const std::vector<ScriptParameter>& parameters,
                     int32_t callerActorId, int32_t ownerActorId);
