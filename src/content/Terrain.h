#pragma once
// Terrain props, terrains and terrain sets: the kinds of ground the floor is painted with,
// the things that grow or lie on them, and the landscape roles (sea, coral, beach, upper
// beach, ground, slope) that sets gather terrains into. InfoHandler::loadTerrain reads
// "terrainprops.ini", "terrain.ini" and "terrainsets.ini" (each "script/" then
// "script_add/"); every terrain also becomes a single-terrain set, after the ini sets.
// Props live only as copies inside the terrains that name them. Prop textures are held
// only between a set's loadTextures and its releaseTextures. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

class LoadedTexture;

struct TerrainProp {
    std::string name; // the section name
    float minSize = 1.0f;
    float maxSize = 1.0f;
    float minHeight = 2.0f;
    float maxHeight = 2.0f;
    float minFoliageHeight = 3.0f;
    float maxFoliageHeight = 3.0f;
    float probability = 0.1f;
    float randomizeLocation = 0.1f;
    float heightMin = 0.0f;
    float heightMax = 0.0f;
    float sway = 0.0f; // 1 by default when the prop has foliage
    bool usePerlin = false;
    std::string floorProp;
    float slopeProbability = 0.0f;
    bool onTopOfGround = true;
    std::string treeFoliage;
    std::string treeTrunk;
    std::vector<std::string> object;
    std::vector<std::string> rockTexture;
    LoadedTexture* floorPropTexture = nullptr;
    LoadedTexture* treeFoliageTexture = nullptr;
    LoadedTexture* treeTrunkTexture = nullptr;
    std::vector<LoadedTexture*> rockTextures;

    // Takes one reference of each texture the prop names (the fallback serves a missing
    // file). A texture the prop still holds is released first, so a prop never holds more
    // than one reference per path.
    void loadTextures();
    // Drops the references and forgets them.
    void releaseTextures();
};

struct Terrain {
    int32_t index = 0; // position in terrains
    std::string name;  // the section name
    std::vector<TerrainProp> props;
    std::string footStepSound;
    float visibilityMultiplier = 1.0f;

    void loadTextures();
    void releaseTextures();
};

struct TerrainSet {
    bool single = false; // made from one terrain, which is its only ground entry
    std::string name;
    // Terrains of `terrains`, which stay in place until the next load.
    std::vector<Terrain*> sea;
    std::vector<Terrain*> coral;
    std::vector<Terrain*> beach;
    std::vector<Terrain*> upperbeach;
    std::vector<Terrain*> ground;
    std::vector<Terrain*> slope;

    // The terrain operation for the one terrain of a single set; otherwise for every entry
    // of sea, coral, beach, upper beach, ground and slope in this order.
    void loadTextures();
    void releaseTextures();
};

extern std::vector<Terrain> terrains;
extern std::vector<TerrainSet> terrainSets;

namespace InfoHandler {

// Rebuilds terrains and terrainSets: the ini sets first, then one set per terrain.
void loadTerrain();
// The first terrain of that exact name, or null.
Terrain* getTerrain(const std::string& name);
// The first set of that exact name, or null (the floor asks with its texture name).
TerrainSet* getTerrainSet(const std::string& name);

} // namespace InfoHandler
