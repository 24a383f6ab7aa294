#pragma once
// The two dispatchers: one table per kind from a condition or action id to its handler.
// Both share one head before the handler runs: actions without a target end at once, an
// action's owner falls back to the caller and then to the target, the player is looked up
// afresh in the live world (none while it is in editor mode), an action clears the
// condition-136 guard, and the parameter cursor is set to 0. Condition ids above 255 and
// action ids above 254, and ids without a handler, give false or do nothing and read no
// parameter. Called only by runScriptCondition and runScriptAction. Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "script/ScriptParameterCursor.h"

class Actor;
class World;

constexpr int32_t kScriptConditionIdCount = 256; // 0 to 255
constexpr int32_t kScriptActionIdCount = 255;    // 0 to 254

// What a handler gets: the actors are good for the call only, never to be kept.
struct ScriptCall {
    World& world;
    Actor& target;
    Actor* caller;  // the actor that set the script off, or null
    Actor* owner;   // actions: the script's owner, else the caller, else the target; conditions: null
    Actor* player;  // null without a player
    int32_t id;
    const std::vector<ScriptParameter>& parameters; // read through the cursor only
};

using ScriptConditionHandler = std::function<bool(const ScriptCall& call)>;
using ScriptActionHandler = std::function<void(const ScriptCall& call)>;

// Installs (or with an empty function removes) the handler of an id; ids outside the
// table are ignored.
void setScriptConditionHandler(int32_t id, ScriptConditionHandler handler);
void setScriptActionHandler(int32_t id, ScriptActionHandler handler);
// Empties both tables.
void clearScriptHandlers();

// A null target gives false (conditions) or does nothing (actions).
bool dispatchScriptCondition(World& world, Actor* caller, Actor* target, int32_t conditionId,
                             const std::vector<ScriptParameter>& parameters);
void dispatchScriptAction(World& world, Actor* target, int32_t actionId, const std::vector<ScriptParameter>& parameters,
                          Actor* caller, Actor* owner);

// The guard condition 136 and actions 106 and 110 set while they evaluate or hand over
// another script; one flag for the whole program. Every action with a target clears it.
extern bool scriptNestingGuard;

// The player for a script: the actor of the session's player id in the live world; null
// without a world, outside a game and while the world is in editor mode.
Actor* getScriptPlayer();
