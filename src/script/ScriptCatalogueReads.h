#pragma once
// What every catalogue file shares: the short forms of the parameter reads (each takes the
// next parameter of the call through the one cursor, ScriptParameterCursor.h), the clamps
// and the content lookups of the conditions and actions, and the turning factor scripts
// have always used. Main thread only.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "actor/Actor.h"
#include "content/ItemType.h"
#include "engine/GameLog.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptParameterCursor.h"

namespace scriptcatalog {

// pi / 180 in single precision, widened: degrees in scripts have always turned by this.
constexpr double kDegreesToRadians = 0.017453293005625408;

inline int32_t readInt(const ScriptCall& call) { return nextScriptParameterInt(call.parameters); }
inline double readNumber(const ScriptCall& call, double defaultValue = 0.0) {
    return nextScriptParameterNumber(call.parameters, defaultValue);
}
inline std::string readText(const ScriptCall& call) { return nextScriptParameterText(call.parameters); }
inline bool readFlag(const ScriptCall& call, bool defaultValue = false) {
    return nextScriptParameterBool(call.parameters, defaultValue);
}

inline bool isBot(const Actor& actor) { return actor.type == ActorBot; }

// The catalogue's clamp: a value above the range becomes its upper end, a value below it
// its lower end, and any other value is kept as it is. A NaN is neither above nor below,
// so it stays NaN; the effects compare it or pass it on. (Low is never above high.)
inline double clampNumber(double value, double low, double high) {
    if (value > high) return high;
    if (value < low) return low;
    return value;
}
inline int32_t clampInt(int32_t value, int32_t low, int32_t high) {
    if (value > high) return high;
    if (value < low) return low;
    return value;
}
// The same clamp for the numbers of actions 0-63, which reach the physics: there a NaN is
// first taken as 0, so it ends as 0 brought into the range.
inline double clampNumberNaNAsZero(double value, double low, double high) {
    return clampNumber(std::isnan(value) ? 0.0 : value, low, high);
}

// A number truncated toward zero into 32 bits, saturating; NaN gives 0 (unlike the
// parameter reads' clampToInt, which gives the lowest int).
inline int32_t truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A name the content does not define is reported, always shown, as
// "ERROR: Script: <entry>: no such item: <name>".
inline void reportNoSuchItem(const char* entry, const std::string& name) {
    reportError(std::string("ERROR: Script: ") + entry + ": no such item: " + name, false);
}
// The item type of a script's item name, or -1 after reporting the name as above.
inline int32_t itemTypeOrReport(const std::string& name, const char* entry) {
    const int32_t id = InfoHandler::getItemTypeIdByName(name);
    if (id < 0) reportNoSuchItem(entry, name);
    return id;
}

} // namespace scriptcatalog
