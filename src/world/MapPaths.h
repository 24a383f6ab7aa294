#pragma once
// Map names from scripts, the world map and the editor become file paths only here. A name
// is checked with the game's one path check (engine/PathSanitizer.h) and joined to the
// folder it must stay in ("maps/" or "tempsave/"). Stateless; any thread.
#include <string>

// The path of the map `name` inside `folder` ("maps/" or "tempsave/"; "\" in the name reads
// as "/"). An empty or absolute name, a drive letter, a NUL byte or a ".." component is
// refused: the log gets "Refused map name <name>\n" and the answer is false, `path` untouched.
bool mapNameToPath(const std::string& folder, const std::string& name, std::string& path);
