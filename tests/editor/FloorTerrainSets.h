#pragma once
// Two terrain sets an editor floor can be painted from, in place of the content's: "marsh"
// (ground mud.png) and "dunes" (ground sand.png). The floor's texture list points into
// them, so they are taken away only once no floor is left that was painted from them.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "content/Terrain.h"

namespace editortest {

inline void placeFloorTerrainSets() {
    terrains.clear();
    terrainSets.clear();
    // Room for a set or terrain a test adds: the sets point into the terrains, the floor
    // into the sets.
    terrains.reserve(4);
    terrainSets.reserve(4);
    for (const char* name : {"mud.png", "sand.png"}) {
        Terrain terrain;
        terrain.index = static_cast<int32_t>(terrains.size());
        terrain.name = name;
        terrains.push_back(terrain);
    }
    for (const auto& [name, terrain] : {std::pair{"marsh", 0}, {"dunes", 1}}) {
        TerrainSet set;
        set.name = name;
        set.ground.push_back(&terrains[static_cast<std::size_t>(terrain)]);
        terrainSets.push_back(set);
    }
}

inline void clearFloorTerrainSets() {
    terrainSets.clear();
    terrains.clear();
}

} // namespace editortest
