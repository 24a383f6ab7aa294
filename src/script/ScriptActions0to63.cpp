// The catalogue's actions 0-63. Not filled yet: every id of this range reads nothing
// and does nothing (an empty table entry).
#include "script/ScriptCatalogue.h"

void installActions0to63() {}
