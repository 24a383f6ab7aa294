#pragma once
// The world's index of wall segments (actor outlines and floor edges) for line-of-sight
// and ray tests. For now it only takes the world's calls, noted for the tests
// (engine/StandInCalls.h); the segments and their grid come with the index itself.
// Main thread only.
#include <cstdint>
#include <string>

#include "engine/StandInCalls.h"

class FreeLine {
public:
    // Removes every segment the actor owns.
    void removeActorLines(int32_t actorId) { noteStandInCall("FreeLine::removeActorLines " + std::to_string(actorId)); }
    // Forgets every segment (before a map's are built).
    void reset() { noteStandInCall("FreeLine::reset"); }
    // Builds the segments of every actor and of the floor's edges.
    void newPaths() { noteStandInCall("FreeLine::newPaths"); }
};
