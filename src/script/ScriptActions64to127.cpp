// The catalogue's actions 64-127. Not filled yet: every id of this range reads nothing
// and does nothing (an empty table entry).
#include "script/ScriptCatalogue.h"

void installActions64to127() {}
