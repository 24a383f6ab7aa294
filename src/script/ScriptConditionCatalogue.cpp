// The catalogue's conditions 0-255. Not filled yet: every id of this range reads nothing
// and does nothing (an empty table entry).
#include "script/ScriptCatalogue.h"

void installConditionCatalogue() {}
