#pragma once
// The two hand-overs of a target's own map scripts by name prefix (actions 106 and 110),
// open to the tests so the nesting guard can be shown: the dispatcher clears the guard
// before every action, so only a call from inside a guarded loop meets it set.
// Main thread only.
#include <cstdint>
#include <string>

class World;

// Action 106: while scriptNestingGuard is set nothing happens; otherwise, with the guard
// set, the actions (never the else actions, conditions not evaluated) of every map script
// of the target whose name begins with the prefix are queued on the target in list order,
// with the caller; they run at once with `atOnce` or when the target is hidden.
void handOverScriptActionsByPrefix(World& world, int32_t targetId, int32_t callerId, const std::string& prefix,
                                   bool atOnce);
// Action 110: among the matching "StartRandom" scripts one is picked by weight, whatever
// the guard, and its conditions decide between its actions and else actions; then, unless
// the guard is set, every other matching script is evaluated and handed over the same way
// with the guard set.
void runScriptsByNamePrefix(World& world, int32_t targetId, int32_t callerId, const std::string& prefix,
                            bool atOnce);
