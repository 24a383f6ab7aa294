/*
 * Converts activation type names to numbers and back, the position in one name table being the
 * number.
 */
#include "script/ScriptActivationType.h"

namespace {

// Order must follow the enum: index 5 is "StartRandom", so kActivationStartRandom is 5.
const char* const kNames[] = {"Start", "Timed", "Use", "Never", "Death",
                              "StartRandom", "UseAsUI", "Damaged", "Hit", "EnterMap"};
constexpr int32_t kNameCount = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);

} // namespace

int32_t getScriptActivationType(const std::string& name) {
    for (int32_t type = 0; type < kNameCount; ++type)
        if (name == kNames[type])
            return type;
    // Names that match no entry fall back to Never.
    return kActivationNever;
}

std::string getScriptActivationTypeName(int32_t type) {
    if (type < 0 || type >= kNameCount)
        return std::string();
    return kNames[type];
}

std::vector<std::string> getScriptActivationTypeChoices() {
    return {"Use", "Start", "StartRandom", "Timed", "Never", "UseAsUI", "Death", "Damaged", "Hit"};
}
