#pragma once
// Which actors name another actor in their map scripts. Main thread only.
#include <cstdint>
#include <vector>

class Actor;
class World;

// The actors of the world whose map scripts hold the id, as decimal text, in a parameter
// that the script definitions mark as an actor selector (conditions, actions and else
// actions). Each actor at most once, in id order. Empty without a world.
std::vector<Actor*> findReferencingActors(const World* world, int32_t actorId);
