#pragma once
// When a map script is set off: the fixed numbers of the activation types and their
// names, exact and case-sensitive, as scripts.ini, the feedScript actions and the script
// editor write them. Stateless.
#include <cstdint>
#include <string>
#include <vector>

enum ScriptActivationType : int32_t {
    kActivationStart = 0,
    kActivationTimed = 1,
    kActivationUse = 2,
    kActivationNever = 3,
    kActivationDeath = 4,
    kActivationStartRandom = 5,
    kActivationUseAsUI = 6,
    kActivationDamaged = 7,
    kActivationHit = 8,
    kActivationEnterMap = 9,
};

// The number of a name; any other name, also an empty one, gives 3 ("Never").
int32_t getScriptActivationType(const std::string& name);
// The name of a number from 0 to 9; empty for any other number.
std::string getScriptActivationTypeName(int32_t type);
// The nine names the script editor offers, in its order ("EnterMap" is not offered).
std::vector<std::string> getScriptActivationTypeChoices();
