#pragma once
// Running one script condition or action with the program's nesting guard: while the
// profiler's depth is 40 or more nothing runs and the endless-loop error is reported.
// The dispatchers are not here yet: each call goes to the stand-in dispatcher that a test
// installed; without one a condition gives false and an action does nothing.
// Actors are named by id (-1 for none). Main thread only.
#include <cstdint>
#include <functional>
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

// Runs a script text, or the text of the named script it names, on the target with the
// other actor; whether its conditions held. The text form's runner is not here yet: the
// call goes to the stand-in runner (none installed: nothing runs, false).
bool runScriptText(int32_t targetActorId, const std::string& text, int32_t zero, int32_t otherActorId);

// Stand-in dispatchers until the condition and action catalogues exist. They are called
// inside the nesting guard and the crash context, exactly where the catalogues will be.
namespace scriptstandin {
using ConditionDispatcher = std::function<bool(int32_t targetActorId, int32_t conditionId,
                                               const std::vector<ScriptParameter>& parameters, int32_t otherActorId)>;
using ActionDispatcher =
    std::function<void(int32_t targetActorId, int32_t actionId, const std::vector<ScriptParameter>& parameters,
                       int32_t callerActorId, int32_t ownerActorId)>;
using TextRunner = std::function<bool(int32_t targetActorId, const std::string& text, int32_t otherActorId)>;
// An empty function removes the dispatcher.
void setConditionDispatcher(ConditionDispatcher dispatcher);
void setActionDispatcher(ActionDispatcher dispatcher);
void setTextRunner(TextRunner runner);
} // namespace scriptstandin
