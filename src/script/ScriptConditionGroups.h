#pragma once
// The condition catalogue's groups and the few rules they share. Each group file installs
// its ids with setScriptConditionHandler; installConditionCatalogue calls them all. A
// handler's order is fixed: guards (needs the player, needs a bot target), then every
// parameter read through the cursor, then the clamps, then the test. Main thread only.
#include <cstdint>
#include <string>

#include "script/ScriptCatalogueReads.h"

class Actor;

namespace scriptconditions {

using scriptcatalog::kDegreesToRadians;
using scriptcatalog::clampNumber;
using scriptcatalog::itemTypeOrReport;

void installNearbyConditions();    // distances and counts around the target
void installInventoryConditions(); // items carried, wielded and lying around
void installActorConditions();     // the target's own state, its brain and its party
void installVariableConditions();  // variables, global flags, mod variables, chance
void installSessionConditions();   // quests, map, difficulty, time, named scripts
void installSightConditions();     // screen, sight, free way and outlines

// Within d: the squared distance (x and y differences in double precision) is below d
// squared.
double distanceSquared(const Actor& a, const Actor& b);
// Numbers of scripts are equal when they differ by less than 0.01.
bool scriptEquals(double a, double b);

} // namespace scriptconditions
