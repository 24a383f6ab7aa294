#include "script/ScriptRuntime.h"

#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/ProgramStart.h"
#include "engine/StandInCalls.h"
#include "singleplayer/SinglePlayer.h"

bool runScriptCondition(int32_t targetActorId, int32_t conditionId, const std::vector<ScriptParameter>& parameters,
                        int32_t otherActorId) {
    (void)parameters;
    (void)otherActorId;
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
    const bool result = false; // no condition handlers yet
    currentScriptConditionId = -1;
    profiler.addScriptTime(conditionId, false);
    if (debug) getGameLog().writeText(" done.\n");
    return result;
}

void runScriptAction(int32_t targetActorId, int32_t actionId, const std::vector<ScriptParameter>& parameters,
                     int32_t callerActorId, int32_t ownerActorId) {
    (void)parameters;
    (void)callerActorId;
    (void)ownerActorId;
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
    currentScriptActionId = -1;
    profiler.addScriptTime(actionId, true);
    if (debug) getGameLog().writeText(" done.\n");
}
