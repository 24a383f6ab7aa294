#pragma once
// The one-line text form of map scripts, as designers write it in the content files and
// the script editor exports it:
//   IF c1(..) AND NOT c2(..) OR c3(..) THEN SINGLE a1(..) AND WAIT(2.00) a2(..) ELSE a3(..)
// Names are those of the script definitions; ids never appear. A printed script parses
// back to the same groups, flags and parameter texts, and to its waits rounded to two
// decimals ("%.2f"). The form has no escape: a parameter text holding a double quote is
// printed between quotes as it stands and reads back cut at that inner quote, so it does
// not come back (nor does one holding ")" or a keyword the form splits on). Unknown
// names are reported through the error box and only their element is left out. Main
// thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "actor/ActorRecords.h"

// The whole script. Conditions are printed after "IF" (an empty group as an empty token
// between two "OR"), followed by "THEN"; components without a definition are left out.
std::string scriptToText(const MapScript& script);
// Appends the tokens of a component list (conditions or actions) to `tokens`.
void scriptComponentsToText(std::vector<std::string>& tokens, const std::vector<ScriptComponent>& components,
                            bool isCondition);

// A condition part without "IF": groups split at " OR ", conditions at "AND".
std::vector<ScriptConditionGroup> parseScriptComponents(const std::string& text);
// A whole script: a random id and the fields of a new script beside what the text holds;
// its SINGLE actions get the ids key, key + 1, ... in the order of the text.
MapScript parseScriptText(const std::string& text);

// The SINGLE key of a script text. Saved games keep ids made from it: never change it.
int32_t scriptSingleKey(const std::string& text);
