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
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "actor/ActorRecords.h"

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
// (make_demo_maps moves into the output folder it is given before the first map), with its
// minimap picture "mainmod/minimaps/<name>.png" named in the map. Writes nothing and fails
// when the map's size leaves the drawn floor (whole chunks) short of the map's edges, where
// the player can walk.
bool writeDemoMap(const DemoMap& map);

// The map's minimap picture (kMinimapPictureSide pixels square, PNG): the ground's terrain
// sets seen from above over the square the game shows it on, the higher ground lighter,
// the fixed props as dark dots.
constexpr int32_t kMinimapPictureSide = 256;
bool writeMinimapPicture(const DemoMap& map, const World& world, const std::string& path);

// ---- placing the people, items and scripts of a recipe ----
// Every helper checks what it names against the loaded definitions and throws a KitError
// with a message naming the missing thing; writeDemoMap reports it and writes no map.
struct KitError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The ids of definitions by their names in the .ini files: a race's or side's section
// name, an item's "Category|Name".
int32_t raceNamed(const std::string& name);
uint8_t sideNamed(const std::string& name);
int32_t itemNamed(const std::string& section);
// A quest id of quests.ini (checked only).
void checkQuest(const std::string& id, const std::vector<std::string>& states);

// A bot of the race on the side (with the side's relations), shown with the name, at the
// point, facing the angle (degrees).
Actor& placeBot(World& world, const std::string& race, const std::string& side, const std::string& name, float x,
                float y, float facingDegrees);
// Items lying on the ground.
Actor& placeItem(World& world, const std::string& item, int32_t count, float x, float y);
// Items into the actor's inventory.
void giveItems(Actor& actor, const std::string& item, int32_t count);
// An object made from an object file below "objects/" (without ".ob2"), named.
Actor& placeProp(World& world, const std::string& objectFile, const std::string& name, float x, float y,
                 float facingDegrees);
// A container: a prop whose Use script opens it beside the player's bag.
Actor& placeContainer(World& world, const std::string& objectFile, const std::string& name, float x, float y);
// A light actor of the colour and radius, at the height.
Actor& placeLight(World& world, float x, float y, int32_t red, int32_t green, int32_t blue, float radius,
                  float height);
// Path nodes for the bots' path finder.
void addPathNodes(World& world, const std::vector<std::pair<float, float>>& points);
// An invisible actor at the map's origin that carries the map's own scripts (EnterMap).
Actor& placeMapScripts(World& world, const std::string& name);

// A script from its text form. Throws when the text does not parse cleanly: an unknown
// name, a dropped element, or a print that does not parse back to the same script.
MapScript checkedScript(const std::string& text);
// Adds a script of the activation type ("Use", "EnterMap", ...) to the actor; runLimit
// -1 runs it every time.
MapScript& addScript(Actor& actor, const std::string& name, const std::string& activation, const std::string& text,
                     int32_t runLimit = -1);

// A dialogue as a table. A line is the partner's or the player's: its text, an optional
// script (a reply's conditions decide whether it is offered; a partner line's actions run
// when it is said) and the keys of the lines that follow (the partner's line: the
// player's replies; a reply: the partner's answer). The first line starts the talk.
struct DialogueLine {
    std::string key;
    std::string text;
    std::string script;
    std::vector<std::string> next;
};
void addDialogue(Actor& actor, const std::vector<DialogueLine>& lines);

// The whole generator: moves into the folder (which holds mainmod/ and data/), loads the
// main content's definitions and the script definitions from there, and writes every
// map of the recipe groups below it with the fixed seed and date stamp. 0 when every map
// was written, 1 when one failed, 2 when the folder holds no main content.
int makeDemoMaps(const std::string& root);

// The recipe groups.
std::vector<DemoMap> homeMaps();
std::vector<DemoMap> marshMaps();

} // namespace demomaps

// ---- demo-marsh ----
// The scenery, sounds and effects of the maps out on the fen.
namespace demomaps {

// The 3D form of a terrain outline.
enum class TerrainForm : uint8_t { Sheet = 0, Bump = 1, Wall = 2 };

// A terrain actor: the outline (points around the actor's place, closed by the helper)
// drawn with the picture below "graphics/terrain/" in the form, `height` high, standing at
// `elevation` (the floor's scale: smaller is higher, the ground's own height puts it on the
// ground). A roof hangs over the ground and fades while the player stands under it; a
// bridge carries walkers over the water. Walls and bumps block; roofs and bridges do not.
struct TerrainPiece {
    std::string name;
    float x, y;
    std::vector<std::pair<float, float>> outline;
    TerrainForm form = TerrainForm::Wall;
    float height = 2.0f;
    std::string picture;
    bool roof = false;
    bool bridge = false;
    float elevation = 0.0f;
};
Actor& placeTerrain(World& world, const TerrainPiece& piece);

// Paints the sound scape (soundscapes.ini by name) into the cells of the grid within the
// radius of the point; the grid is sized for the map on first use.
void paintSoundscape(World& world, const std::string& soundscape, float x, float y, float radius);

// A particle effect of the type (particles.ini by name) on the actor for good: a Start
// script of the actor starts it when the map starts. The effect thus lives in the actor's
// scripts, which an editor save keeps (the editor writes no running effects).
void addEffect(Actor& actor, const std::string& particleType);

// The map's random encounters: the races the encounter markers draw from (normal and hard).
void setEncounterRaces(World& world, const std::vector<std::string>& normal, const std::vector<std::string>& hard);

} // namespace demomaps
