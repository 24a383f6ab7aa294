#pragma once
// Which actors name another actor in their scripts. Main thread only.
#include <cstdint>
#include <vector>

class World;

// The ids of the actors of the world whose scripts name the id in a parameter that the
// script definitions mark "actorSelector" (the text read as a number, truncated), in table
// order: per actor the actions of its dialogue nodes' scripts, then per map script its
// conditions, actions and else actions. An actor is listed once per matching parameter;
// the actor in the asked slot is never listed. Empty without a world.
std::vector<int32_t> findReferencingActors(const World* world, int32_t actorId);
