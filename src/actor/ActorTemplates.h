#pragma once
// Actors built from templates: bots from their race (body from the race's object file,
// the individual's state kept across the rebuild), items lying on the ground with their
// item type's look, and prefab objects placed by name. The World members among them
// (createBot, createItemOnGround, setupItemActor) are defined in ActorTemplates.cpp.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

class Actor;
class World;

// Rebuilds the actor as a bot of the race from "objects/<objectName>.ob2" (else ".obj"),
// keeping its scripts, dialogue, inventory, variables, position and state. With
// discardFileScripts the file's scripts are dropped first, so the bot's own win on equal
// ids. With no race defined at all the actor is left unchanged.
void makeBot(World* world, Actor* actor, int32_t raceId, bool discardFileScripts);

// The group "objects/<name>.ob2" at (x, y), else the single actor of "objects/<name>.obj"
// or "objects/<name>" with a random facing; start scripts run; a rotation turns the group
// about its centre (and only then is `raise` added to the altitudes). The new ids; empty
// when nothing was found ("Could not create object: <name>" for the single-actor road).
std::vector<int32_t> WorldCreateObject(World* world, const std::string& name, double x, double y, double raise,
                                       double rotation);
