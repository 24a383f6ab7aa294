#pragma once
// Loading the first actor of an object file into an existing actor: how footprints,
// bots' bodies and items' looks are made from their object files (ObjectFile.cpp).
// Main thread only.
#include <string>

class Actor;

// Reads the first actor record of the cached object file at `path` into the actor, which
// keeps its own id. `objectFile` takes the path in every case. False for an empty path, a
// file that is not there (with `logMissing`: "ERROR Load actor did not find file <path>"
// is logged), or a record that does not read; the actor is then unchanged but for
// `objectFile` (and `changed`).
bool ActorLoadFile(Actor* actor, const std::string& path, bool logMissing);
