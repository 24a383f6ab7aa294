/*
 * Runs script conditions, script actions and script texts on actors. The pointer forms go through
 * guardedRun, which writes the debug log, starts the profiler's script timer, refuses the run at
 * kScriptNestingLimit and adds the time for the id. The id forms find the actors in currentWorld
 * and forward to the pointer forms. runScriptText hands the text to the installed test runner when
 * there is one; otherwise it parses the text, evaluates its conditions and queues its actions.
 */
#include "script/ScriptRuntime.h"

#include "actor/Actor.h"
#include "actor/ActorMapScripts.h"
#include "content/NamedScript.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptTextForm.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

// Empty unless a test installs one; while it is set, both runScriptText forms return its answer
// and parse nothing.
scripthooks::TextRunner textRunner;

bool debugLogging() { return isDebugMode(); }

std::string actorIdText(const Actor* actor) { return std::to_string(actor ? actor->id : -1); }

// The world a call by ids runs in: the target's own, else the live one.
World* worldFor(const Actor* target) { return target && target->world ? target->world : currentWorld; }

Actor* actorIn(World* world, int32_t id) { return world ? world->getActor(id) : nullptr; }

// The steps both runs share once the target is known; `run` gives the result.
template <typename Run>
auto guardedRun(bool isAction, int32_t id, const Actor* target, Run run) -> decltype(run()) {
    // Read once, so the opening and closing log lines always come as a pair.
    const bool debug = debugLogging();
    if (debug) getGameLog().writeText(isAction ? "Run script: " : "Run condition: ").writeInt(id);
    Profiler& profiler = getProfiler();
    profiler.startScriptTimer();
    // Value-initialised, so a refused condition returns false.
    decltype(run()) result{};
    // A refused run skips run() but still reaches addScriptTime below, so it is timed like any
    // other.
    if (profiler.depth() >= kScriptNestingLimit) {
        reportError(std::string(isAction ? "ERROR: Endless script action loop! Target: "
                                         : "ERROR: Endless script condition loop! Target: ") +
                        actorIdText(target),
                    false);
    } else {
        result = run();
    }
    profiler.addScriptTime(id, isAction);
    if (debug) getGameLog().writeText(" done.\n");
    return result;
}

} // namespace

namespace scripthooks {
void setTextRunner(TextRunner runner) { textRunner = std::move(runner); }
} // namespace scripthooks

bool runScriptCondition(Actor* target, World& world, int32_t conditionId, const std::vector<ScriptParameter>& parameters,
                        Actor* caller) {
    return guardedRun(false, conditionId, target, [&] {
        // A null target gives false without a dispatch, yet the run is still logged and timed.
        return target ? dispatchScriptCondition(world, caller, target, conditionId, parameters) : false;
    });
}

void runScriptAction(Actor* target, World& world, int32_t actionId, const std::vector<ScriptParameter>& parameters,
                     Actor* caller, Actor* owner) {
    // Returns before guardedRun, so a targetless action leaves no log line and no time entry.
    if (!target) return;
    guardedRun(true, actionId, target, [&] {
        dispatchScriptAction(world, target, actionId, parameters, caller, owner);
        // guardedRun needs a result type; this 0 is thrown away.
        return 0;
    });
}

bool runScriptCondition(int32_t targetActorId, int32_t conditionId, const std::vector<ScriptParameter>& parameters,
                        int32_t otherActorId) {
    Actor* target = actorIn(currentWorld, targetActorId);
    World* world = worldFor(target);
    // Reached only when the target was not found and currentWorld is null.
    if (!world) {
        // No world, so no target: still refused or timed like any run.
        return guardedRun(false, conditionId, nullptr, [] { return false; });
    }
    return runScriptCondition(target, *world, conditionId, parameters, actorIn(world, otherActorId));
}

void runScriptAction(int32_t targetActorId, int32_t actionId, const std::vector<ScriptParameter>& parameters,
                     int32_t callerActorId, int32_t ownerActorId) {
    Actor* target = actorIn(currentWorld, targetActorId);
    if (!target) return;
    // Cannot be null: the target was found in currentWorld, so worldFor has at least that world to
    // return.
    World* world = worldFor(target);
    runScriptAction(target, *world, actionId, parameters, actorIn(world, callerActorId), actorIn(world, ownerActorId));
}

Actor* getScriptActor(int32_t id) {
    if (id == -1) return getScriptPlayer();
    return actorIn(currentWorld, id);
}

bool runScriptText(Actor& actor, const std::string& text, Actor* caller) {
    // The runner gets ids, with -1 for a missing caller.
    if (textRunner) return textRunner(actor.id, text, caller ? caller->id : -1);
    // When the text names a stored script, that script's text is used instead; an empty answer
    // keeps the text as written.
    const std::string named = InfoHandler::getScriptText(text);
    const std::string& used = named.empty() ? text : named;
    // Checked on the resolved text, so "A()" (three characters) runs nothing.
    if (used.size() <= 3) return false;
    const MapScript script = parseScriptText(used);
    const bool held = run_map_scripts_conditions(actor, script, caller);
    // The conditions' outcome is passed along, so the queue knows whether they held.
    actor.queueMapScriptActions(script, caller, true, held);
    return held;
}

bool runScriptText(int32_t targetActorId, const std::string& text, int32_t itemTypeId, int32_t otherActorId) {
    (void)itemTypeId;
    // The runner is asked before the lookup, so it also sees unknown ids.
    if (textRunner) return textRunner(targetActorId, text, otherActorId);
    Actor* target = actorIn(currentWorld, targetActorId);
    if (!target) return false;
    // The other actor is looked up in the target's own world when the target has one.
    return runScriptText(*target, text, actorIn(worldFor(target), otherActorId));
}
