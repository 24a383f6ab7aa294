#include "script/ScriptRuntime.h"

#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/ProgramStart.h"
#include "engine/StandInCalls.h"
#include "singleplayer/SinglePlayer.h"

namespace {
scriptstandin::ConditionDispatcher conditionDispatcher;
scriptstandin::ActionDispatcher actionDispatcher;
scriptstandin::TextRunner textRunner;
} // namespace

namespace scriptstandin {
void setConditionDispatcher(ConditionDispatcher dispatcher) { conditionDispatcher = std::move(dispatcher); }
void setActionDispatcher(ActionDispatcher dispatcher) { actionDispatcher = std::move(dispatcher); }
void setTextRunner(TextRunner runner) { textRunner = std::move(runner); }
} // namespace scriptstandin

bool runScriptCondition(int32_t targetActorId, int32_t conditionId, const std::vector<ScriptParameter>& parameters,
                        int32_t otherActorId) {
    const bool debug = getSinglePlayer().debugMode;
    if (debug) getGameLog().writeText("Run condition: ").writeInt(conditionId);
    Profiler& profiler = getProfiler();
    if (profiler.depth() >= kScriptNestingLimit) {
        reportError("ERROR: Endless script condition loop! Target: " + std::to_string(targetActorId), false);
        return false;
    }
    profiler.startScriptTimer();
    currentScriptConditionId = conditionId;
    noteStandInCall("runScriptCondition " + std::to_string(conditionId));
    const bool result =
        conditionDispatcher ? conditionDispatcher(targetActorId, conditionId, parameters, otherActorId) : false;
    currentScriptConditionId = -1;
    profiler.addScriptTime(conditionId, false);
    if (debug) getGameLog().writeText(" done.\n");
    return result;
}

void runScriptAction(int32_t targetActorId, int32_t actionId, const std::vector<ScriptParameter>& parameters,
                     int32_t callerActorId, int32_t ownerActorId) {
    if (targetActorId < 0) return;
    const bool debug = getSinglePlayer().debugMode;
    if (debug) getGameLog().writeText("Run script: ").writeInt(actionId);
    Profiler& profiler = getProfiler();
    if (profiler.depth() >= kScriptNestingLimit) {
        reportError("ERROR: Endless script action loop! Target: " + std::to_string(targetActorId), false);
        return;
    }
    profiler.startScriptTimer();
    currentScriptActionId = actionId;
    noteStandInCall("runScriptAction " + std::to_string(actionId));
    if (actionDispatcher) actionDispatcher(targetActorId, actionId, parameters, callerActorId, ownerActorId);
    currentScriptActionId = -1;
    profiler.addScriptTime(actionId, true);
    if (debug) getGameLog().writeText(" done.\n");
}

bool runScriptText(int32_t targetActorId, const std::string& text, int32_t zero, int32_t otherActorId) {
    (void)zero;
    noteStandInCall("runScriptText " + text);
    return textRunner ? textRunner(targetActorId, text, otherActorId) : false;
}
