// Conditions on numbers: chance (79), global flags (80-82), the target's variables
// (90-92), the mod's persistent variables (133-135) and the player's variables (204-206).
// Equal means a difference below 0.01.
#include <cstdint>
#include <string>

#include "actor/Actor.h"
#include "content/GlobalFlag.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/RandomGenerator.h"
#include "script/ScriptConditionGroups.h"
#include "script/ScriptDispatch.h"
#include "singleplayer/SinglePlayer.h"

namespace scriptconditions {
namespace {

enum class Compare { Equals, IsBelow, IsAbove };

// value against v: equal, value below v (v exceeds it), value above v.
bool compare(Compare how, double value, double v) {
    switch (how) {
    case Compare::Equals: return scriptEquals(value, v);
    case Compare::IsBelow: return v > value;
    case Compare::IsAbove: return value > v;
    }
    return false;
}

// 79: p exceeds a draw from [0, 100).
bool randomChance(const ScriptCall& call) {
    const double p = nextScriptParameterNumber(call.parameters, 0.0);
    return p > randomDouble(0.0, 100.0);
}

// 80-82: a global flag; the name is offered for documenting first.
template <Compare how> bool globalFlag(const ScriptCall& call) {
    const std::string name = nextScriptParameterText(call.parameters);
    const double v = nextScriptParameterNumber(call.parameters, 0.0);
    InfoHandler::checkGlobalFlag(name);
    return compare(how, getSinglePlayer().getGlobalFlag(name), v);
}

// 90-92: a variable of the target, by name.
template <Compare how> bool targetVariable(const ScriptCall& call) {
    const std::string name = nextScriptParameterText(call.parameters);
    const double v = nextScriptParameterNumber(call.parameters, 0.0);
    return compare(how, call.target.getVariable(getVariableIdentifier(name)), v);
}

// 133-135: the active mod's persistent variable (0 when never stored).
template <Compare how> bool modVariable(const ScriptCall& call) {
    const std::string name = nextScriptParameterText(call.parameters);
    const double v = nextScriptParameterNumber(call.parameters, 0.0);
    return compare(how, getOptions().getModVariable(getModConfig().activeMod.id, name), v);
}

// 204-206: a variable of the player, by name; needs the player.
template <Compare how> bool playerVariable(const ScriptCall& call) {
    if (!call.player) return false;
    const std::string name = nextScriptParameterText(call.parameters);
    const double v = nextScriptParameterNumber(call.parameters, 0.0);
    return compare(how, call.player->getVariable(getVariableIdentifier(name)), v);
}

} // namespace

void installVariableConditions() {
    setScriptConditionHandler(79, randomChance);
    setScriptConditionHandler(80, globalFlag<Compare::Equals>);
    setScriptConditionHandler(81, globalFlag<Compare::IsBelow>);
    setScriptConditionHandler(82, globalFlag<Compare::IsAbove>);
    setScriptConditionHandler(90, targetVariable<Compare::Equals>);
    setScriptConditionHandler(91, targetVariable<Compare::IsBelow>);
    setScriptConditionHandler(92, targetVariable<Compare::IsAbove>);
    setScriptConditionHandler(133, modVariable<Compare::Equals>);
    setScriptConditionHandler(134, modVariable<Compare::IsBelow>);
    setScriptConditionHandler(135, modVariable<Compare::IsAbove>);
    setScriptConditionHandler(204, playerVariable<Compare::Equals>);
    setScriptConditionHandler(205, playerVariable<Compare::IsBelow>);
    setScriptConditionHandler(206, playerVariable<Compare::IsAbove>);
}

} // namespace scriptconditions
