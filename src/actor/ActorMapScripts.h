#pragma once
// Map scripts on an actor: when a script's conditions are evaluated (OR groups, the
// alternative separator, target selectors), how its actions or else actions are queued as
// waiting scripts and run frame by frame (WAIT, SINGLE, the player's target picking, the
// interaction wait), run limits, Timed timers, start and use scripts and named scripts fed
// to an actor. The members of Actor that belong here are declared in Actor.h and defined in
// ActorMapScripts.cpp. Each single condition and action is run by runScriptCondition and
// runScriptAction; the crash context names the one running. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "actor/ActorRecords.h"
#include "script/ScriptRuntime.h"

class Actor;
struct ScriptDefinition;

// Condition and action ids the runner handles itself.
namespace mapscriptid {
constexpr int32_t kOwner = 100;            // target: the owner
constexpr int32_t kCaller = 101;           // target: the caller
constexpr int32_t kActorById = 105;        // target: the actor of parameter 1
constexpr int32_t kPlayer = 108;           // target: the player
constexpr int32_t kPlayerPicksTarget = 111; // action: the player clicks the target
constexpr int32_t kSpawnedActor = 113;     // action target: the actor created last
constexpr int32_t kPlayerFollower = 120;   // target: a follower of the player
constexpr int32_t kTargetFollower = 131;   // target: a follower of the current target
constexpr int32_t kActorByName = 153;      // target: the n-th actor of a display name
constexpr int32_t kActorByTag = 175;       // target: the n-th actor with a tag
constexpr int32_t kWaitForInteraction = 23; // action: wait until the player reached his target
constexpr int32_t kAlternative = 254;      // condition: OR inside a group
constexpr int32_t kSkippedCondition = 255; // condition: never evaluated
} // namespace mapscriptid

// Whether the script's conditions hold for the owner, with the other actor (or none) as
// the caller of its conditions. A script without condition groups holds.
bool run_map_scripts_conditions(Actor& owner, const MapScript& script, Actor* other);

// The index of the StartRandom script drawn by weight (runLimit), -1 when none; a lone
// script of weight w is drawn with w percent chance.
int32_t pickRandomStartScript(const std::vector<MapScript>& scripts);

// Adds the named script of "scripts.ini", or the name read as a script text, unless the
// actor has a script of that name already. Neither: "feedScript: script not found: ".
void feedScript(Actor& actor, const std::string& name, int32_t activationType, int32_t runLimit, float minInterval,
                float maxInterval);

// The two searching target selectors. Both give an actor id or -1.
int32_t selectFollowerTarget(Actor& owner, int32_t currentTarget, int32_t selectorId,
                             const std::vector<ScriptParameter>& parameters);
int32_t selectActorByTag(int32_t currentTarget, const std::string& tag, bool noFallback, int32_t n);

// The parameter list a condition or action definition gets from a component: one entry
// per definition parameter; number parameters resolved through the owner's script values,
// missing ones from the definition's default text.
std::vector<ScriptParameter> resolveScriptParameters(const Actor& owner, const ScriptDefinition& definition,
                                                     const ScriptComponent& component, int32_t targetId,
                                                     int32_t callerId);
