/*
 * Keeps one shared read position for script parameters and turns the entry under it into an int, a
 * number, a text or a bool. Every next… call goes through takeNext, which moves the cursor on even
 * when no entry is there, so the position counts reads rather than hits.
 * resetScriptParameterCursor must run before a component's first read.
 */
#include "script/ScriptParameterCursor.h"

#include <cmath>
#include <limits>

#include "engine/MathHelpers.h"

namespace {

int32_t cursor = 0;

// The entry under the cursor or null past the end; the cursor moves on either way.
const ScriptParameter* takeNext(const std::vector<ScriptParameter>& parameters) {
    const int32_t index = cursor;
    // Stops at INT32_MAX instead of overflowing; from there every read is past the end.
    if (cursor < std::numeric_limits<int32_t>::max()) ++cursor;
    if (index < 0 || static_cast<std::size_t>(index) >= parameters.size()) return nullptr;
    return &parameters[static_cast<std::size_t>(index)];
}

} // namespace

void resetScriptParameterCursor() { cursor = 0; }

int32_t getScriptParameterCursor() { return cursor; }

int32_t nextScriptParameterInt(const std::vector<ScriptParameter>& parameters) {
    const ScriptParameter* entry = takeNext(parameters);
    return entry ? clampToInt(entry->number) : 0;
}

double nextScriptParameterNumber(const std::vector<ScriptParameter>& parameters, double defaultValue) {
    const ScriptParameter* entry = takeNext(parameters);
    return entry ? entry->number : defaultValue;
}

std::string nextScriptParameterText(const std::vector<ScriptParameter>& parameters) {
    const ScriptParameter* entry = takeNext(parameters);
    return entry ? entry->text : std::string();
}

bool nextScriptParameterBool(const std::vector<ScriptParameter>& parameters, bool defaultValue) {
    const ScriptParameter* entry = takeNext(parameters);
    if (!entry) return defaultValue;
    // Magnitudes below 0.0001 read as false: 0.00005 gives false, -0.5 gives true.
    return !(std::fabs(entry->number) < 0.0001); // NaN compares false: true
}
