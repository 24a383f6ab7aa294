#pragma once
// What each condition and action id does. `installScriptCatalogue` fills both dispatch
// tables (ScriptDispatch.h) with one handler per id; the engine calls it once the script
// definitions are loaded, and the catalogue tests call it in their set-up. Each range of
// ids has a file of its own:
//   conditions 0-255     ScriptConditionCatalogue.cpp
//   actions 0-63         ScriptActions0to63.cpp
//   actions 64-127       ScriptActions64to127.cpp
//   actions 128-191      ScriptActions128to191.cpp
//   actions 192-254      ScriptActions192to254.cpp
// A handler's order is fixed: guards, then every parameter read through the cursor, then
// clamps, then the effect, so a nested dispatch never disturbs a read. Handlers name
// actors by id across calls and keep no actor pointer. Main thread only.
class Actor;
class World;

void installScriptCatalogue();

void installConditionCatalogue();
void installActions0to63();
void installActions64to127();
void installActions128to191();
void installActions192to254();

// Two actors are live enemies that can reach each other: the first one's health
// (variable 1) is above 0, the path graph joins the first actor's position to the
// second's, and either one's attitude toward the other's side is below 0.
bool areLiveEnemies(World& world, const Actor& first, const Actor& second);
