#pragma once
// Running one script condition or action: the debug log, the nesting guard (while the
// profiler has 40 or more sections open nothing runs and the endless-loop error is
// reported), the per-id time in the profiler, then the dispatcher (ScriptDispatch.h).
// The runners set the crash context (currentScriptConditionId, currentScriptActionId)
// around each call. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script/ScriptParameterCursor.h"

class Actor;
class World;

constexpr int32_t kScriptNestingLimit = 40;

// A condition without a target is false and nothing is dispatched; it is still timed and
// still refused at the nesting limit.
bool runScriptCondition(Actor* target, World& world, int32_t conditionId, const std::vector<ScriptParameter>& parameters,
                        Actor* caller);
// An action without a target is not run, not logged and not timed.
void runScriptAction(Actor* target, World& world, int32_t actionId, const std::vector<ScriptParameter>& parameters,
                     Actor* caller, Actor* owner);

// The runners' forms, by actor id (-1 for none): the actors are looked up in the live
// world and the target's own world is used when it has one.
bool runScriptCondition(int32_t targetActorId, int32_t conditionId, const std::vector<ScriptParameter>& parameters,
                        int32_t otherActorId);
void runScriptAction(int32_t targetActorId, int32_t actionId, const std::vector<ScriptParameter>& parameters,
                     int32_t callerActorId, int32_t ownerActorId);

// The actor of an id given in a parameter, -1 standing for the player; null for an id
// without an actor (so -1 while the world is in editor mode or outside a game).
Actor* getScriptActor(int32_t id);

// Runs a script text, or the text of the named script whose name is the whole text, on
// the actor with the caller: its conditions are evaluated and its actions (when they
// hold) or else actions queued to run at once, those behind a wait in later updates. A
// text of three characters or fewer runs nothing and gives false. Whether the
// conditions held.
bool runScriptText(Actor& actor, const std::string& text, Actor* caller);
// The same by actor ids; an unknown actor runs nothing and gives false. itemTypeId names
// the item whose script it is (item use, fuel, projectiles, pickup, drop and wielding),
// 0 for others; nothing reads it further.
bool runScriptText(int32_t targetActorId, const std::string& text, int32_t itemTypeId, int32_t otherActorId);

// Test hook: while a runner is installed, every script text goes to it instead of being
// parsed and run. An empty function removes it; the game installs none, so a text then
// costs one empty check.
namespace scripthooks {
using TextRunner = std::function<bool(int32_t targetActorId, const std::string& text, int32_t otherActorId)>;
void setTextRunner(TextRunner runner);
} // namespace scripthooks
