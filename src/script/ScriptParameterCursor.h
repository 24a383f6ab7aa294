#pragma once
// The one parameter cursor every condition and action reads its parameters through. A
// dispatch sets it to 0 before the first read; each read takes the entry at the cursor
// (when there is one) and then moves the cursor on, also past the end of the list. A
// nested dispatch sets it back to 0, so a condition or action reads all of its parameters
// before it does anything that can run another script. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

struct ScriptParameter {
    std::string text;    // a text parameter's value; empty for a number parameter
    double number = 0.0; // a number parameter's value; 0 for a text parameter
};

void resetScriptParameterCursor();
int32_t getScriptParameterCursor();

// The number truncated toward zero and saturated to 32 bits; 0 past the end.
int32_t nextScriptParameterInt(const std::vector<ScriptParameter>& parameters);
// The number; the default past the end.
double nextScriptParameterNumber(const std::vector<ScriptParameter>& parameters, double defaultValue);
// The text; empty past the end.
std::string nextScriptParameterText(const std::vector<ScriptParameter>& parameters);
// True when the number's magnitude is 0.0001 or more (NaN too); the default past the end.
bool nextScriptParameterBool(const std::vector<ScriptParameter>& parameters, bool defaultValue);
