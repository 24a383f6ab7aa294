// The demo maps' kit: what every map recipe of make_demo_maps shares. A recipe is a
// `DemoMap`: the ground (pools, rises, causeways over the rolling marsh), fixed props, and
// a `populate` step that places the map's people, items and scripts into the headless
// `World` before `writeDemoMap` saves it through the game's own map saver. Everything is
// drawn from formulas and the fixed seed make_demo_maps sets before each map, so the same
// bytes come out on every run.
//
// Recipes live beside this file, one file per group of maps (HomeMaps.cpp: the title and
// start maps; MarshMaps.cpp: the Eelmarsh and the far places); make_demo_maps.cpp lists
// the groups. The kit only writes below the output folder it is handed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class Actor;
class World;

namespace demomaps {

// Terrain sets of mainmod/script/terrainsets.ini and terrain.ini (each terrain is a set of
// its own).
extern const char* const kMarsh;
extern const char* const kReeds;
extern const char* const kWater;
extern const char* const kWillows;
extern const char* const kGravel;

struct Pool {
    float x, y, radius;
};

struct Rise {
    float x, y, radius;
};

// A causeway: a band of half width `halfWidth` around a polyline.
struct Causeway {
    std::vector<std::pair<float, float>> points;
    float halfWidth;
};

// A fixed prop: a model on a single body part.
struct Post {
    float x, y;
    const char* model;
    const char* name;
};

struct DemoMap {
    const char* file = "";
    int32_t size = 36; // half width of the map
    std::vector<Pool> pools;
    std::vector<Rise> rises;
    std::vector<Causeway> causeways;
    std::vector<Post> posts;
    double cameraX = 0.0, cameraY = 0.0;
    const char* music = "tallow_theme";
    int32_t soundscape = 1; // "Open Fen"
    float clock = 0.0f;
    // Places the map's actors, scripts and lights after the ground and props; false when
    // something the recipe names is missing from the content.
    std::function<bool(World&)> populate;
};

// The ground at a point and the terrain set painted there.
struct Ground {
    float height;
    const char* texture;
};

Ground groundAt(const DemoMap& map, float x, float y);

Actor* placeModel(World& world, const Post& post);

// Builds the map headless and writes it to "mainmod/maps/<file>" below the working folder
// (make_demo_maps moves into the output folder it is given before the first map).
bool writeDemoMap(const DemoMap& map);

// The recipe groups.
std::vector<DemoMap> homeMaps();
std::vector<DemoMap> marshMaps();

} // namespace demomaps
