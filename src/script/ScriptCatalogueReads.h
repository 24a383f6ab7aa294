#pragma once
// What every catalogue file shares: the short forms of the parameter reads (each takes the
// next parameter of the call through the one cursor, ScriptParameterCursor.h) and the
// turning factor scripts have always used. Main thread only.
#include <cstdint>
#include <string>

#include "actor/Actor.h"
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

} // namespace scriptcatalog
