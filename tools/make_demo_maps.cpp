// Writes the main content's demo maps, "maps/menu.map" (the title screen's backdrop) and
// "maps/home.map" (where a new game starts), through the game's own map saver. Each is a
// fen of the main content's terrains: low marsh ground, open water pools edged with
// reeds, a gravel causeway raised above the marsh, willow carr on a rise, and a few
// mooring posts (and on the home map an eel trap) beside the water. Everything is drawn
// from the formulas below with a fixed seed, so the same files come out every run.
//
//   ninja -C build make_demo_maps
//   build/make_demo_maps .        (the folder that holds mainmod/)
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/RandomGenerator.h"
#include "terrain/FloorSceneNode.h"
#include "world/MapFile.h"
#include "world/World.h"

namespace {

// Terrain sets of mainmod/script/terrainsets.ini and terrain.ini (each terrain is a set of
// its own).
const char* const kMarsh = "Tallowfen Marsh";
const char* const kReeds = "Reed Marsh";
const char* const kWater = "Open Water";
const char* const kWillows = "Willow Carr";
const char* const kGravel = "Causeway Gravel";

// Heights grow downwards: the sea level is 7.0, so ground above it (a larger height) lies
// under water.
constexpr float kMarshHeight = 5.6f;
constexpr float kPoolHeight = 7.9f;
constexpr float kCausewayHeight = 3.2f;
constexpr float kRiseHeight = 1.0f;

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

struct Post {
    float x, y;
    const char* model;
    const char* name;
};

struct DemoMap {
    const char* file;
    int32_t size; // half width of the map
    std::vector<Pool> pools;
    std::vector<Rise> rises;
    std::vector<Causeway> causeways;
    std::vector<Post> posts;
    double cameraX, cameraY;
};

float smoothstep(float edge0, float edge1, float v) {
    const float t = std::fmin(1.0f, std::fmax(0.0f, (v - edge0) / (edge1 - edge0)));
    return t * t * (3.0f - 2.0f * t);
}

float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

float distanceToSegment(float px, float py, std::pair<float, float> a, std::pair<float, float> b) {
    const float dx = b.first - a.first, dy = b.second - a.second;
    const float lengthSquared = dx * dx + dy * dy;
    float t = lengthSquared > 0.0f ? ((px - a.first) * dx + (py - a.second) * dy) / lengthSquared : 0.0f;
    t = std::fmin(1.0f, std::fmax(0.0f, t));
    return std::hypot(px - (a.first + t * dx), py - (a.second + t * dy));
}

float distanceToCauseway(const Causeway& causeway, float x, float y) {
    float best = 1e9f;
    for (size_t i = 0; i + 1 < causeway.points.size(); ++i)
        best = std::fmin(best, distanceToSegment(x, y, causeway.points[i], causeway.points[i + 1]));
    return best;
}

// The ground at a point and the terrain set painted there.
struct Ground {
    float height;
    const char* texture;
};

Ground groundAt(const DemoMap& map, float x, float y) {
    // The marsh rolls a little.
    float height = kMarshHeight + 0.35f * std::sin(x * 0.21f) * std::cos(y * 0.17f) + 0.2f * std::sin((x + y) * 0.09f);
    float pool = 0.0f, rise = 0.0f, causeway = 0.0f;
    for (const Pool& p : map.pools) {
        const float d = std::hypot(x - p.x, y - p.y);
        pool = std::fmax(pool, 1.0f - smoothstep(p.radius * 0.55f, p.radius, d));
    }
    for (const Rise& r : map.rises) {
        const float d = std::hypot(x - r.x, y - r.y);
        rise = std::fmax(rise, 1.0f - smoothstep(r.radius * 0.4f, r.radius, d));
    }
    for (const Causeway& c : map.causeways) {
        const float d = distanceToCauseway(c, x, y);
        causeway = std::fmax(causeway, 1.0f - smoothstep(c.halfWidth, c.halfWidth + 3.0f, d));
    }
    height = mix(height, kPoolHeight, pool);
    height = mix(height, kRiseHeight, rise);
    // The causeway is built up over everything it crosses.
    height = mix(height, kCausewayHeight, causeway);
    // Within the heights a map file can store (a level past the low limit would wrap).
    height = std::fmin(7.95f, std::fmax(-9.95f, height));

    const char* texture = kMarsh;
    if (causeway > 0.6f) texture = kGravel;
    else if (height > FloorSceneNode::kSeaLevel) texture = kWater;
    else if (pool > 0.05f) texture = kReeds;
    else if (rise > 0.3f) texture = kWillows;
    return {height, texture};
}

Actor* placeModel(World& world, const Post& post) {
    Actor* actor = world.createActor(ActorObject, true);
    if (!actor) return nullptr;
    actor->name = post.name;
    actor->x = post.x;
    actor->y = post.y;
    BodyPartRecord record;
    record.id = 0;
    record.parentId = -1;
    record.texturePath = "graphics/terrain/props/willow_trunk.png";
    BodyPart* part = actor_add_body_part(actor, record);
    if (part) part->modelPath = post.model;
    return actor;
}

bool writeMap(const DemoMap& map) {
    getModConfig().worldSize = map.size;
    World world(nullptr, false);
    world.setClock(0.0f);
    world.cameraStartX = map.cameraX;
    world.cameraStartY = map.cameraY;
    world.setMusic("tallow_theme");
    world.defaultSoundscape = 1; // "Open Fen"

    FloorSceneNode& floor = *world.floor;
    floor.resize(map.size);
    const int32_t side = floor.getGridSize();
    const int32_t half = floor.getHalfSize();
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c) {
            const float x = static_cast<float>(r - half) * FloorSceneNode::kCellSize;
            const float y = static_cast<float>(c - half) * FloorSceneNode::kCellSize;
            const Ground ground = groundAt(map, x, y);
            const int32_t vertex = r * side + c;
            floor.setVertexHeight(vertex, ground.height);
            floor.setCellTexture(vertex, static_cast<uint16_t>(floor.addTexture(ground.texture)));
        }
    floor.setWaterTexture("graphics/terrain/fen_water.png");
    floor.setWaterSpeed(0.6f);

    for (const Post& post : map.posts)
        if (!placeModel(world, post)) return false;

    const std::string path = "mainmod/maps/" + std::string(map.file);
    const bool saved = saveWorld(&world, path, false, nullptr);
    std::printf("%s %s: %d x %d vertices, %zu textures, %zu actors\n", saved ? "wrote" : "FAILED", path.c_str(), side, side,
                floor.getTextures().size(), map.posts.size());
    return saved;
}

std::vector<DemoMap> demoMaps() {
    DemoMap menu;
    menu.file = "menu.map";
    menu.size = 36;
    // One causeway straight across the middle with a gentle bend, pools either side.
    menu.causeways = {{{{-60.0f, -4.0f}, {-20.0f, 2.0f}, {12.0f, -1.0f}, {60.0f, 5.0f}}, 2.0f}};
    menu.pools = {{-18.0f, -16.0f, 9.0f}, {10.0f, 15.0f, 11.0f}, {28.0f, -18.0f, 7.0f}};
    menu.rises = {{-28.0f, 22.0f, 12.0f}};
    menu.posts = {{-14.0f, -8.0f, "mooring_post.obj", "Mooring post"},
                  {6.0f, 7.0f, "mooring_post.obj", "Mooring post"}};
    menu.cameraX = 0.0;
    menu.cameraY = 0.0;

    DemoMap home;
    home.file = "home.map";
    home.size = 60;
    // The causeway comes in from the west to a gravel yard at the middle, then runs on
    // north-east; the village stands on a rise south of the yard.
    home.causeways = {{{{-100.0f, 10.0f}, {-50.0f, 4.0f}, {-12.0f, 0.0f}, {0.0f, 0.0f}}, 2.0f},
                      {{{0.0f, 0.0f}, {22.0f, 18.0f}, {40.0f, 48.0f}, {60.0f, 100.0f}}, 1.5f},
                      {{{-6.0f, -4.0f}, {6.0f, -4.0f}}, 5.0f}};
    home.pools = {{-36.0f, -22.0f, 12.0f}, {-30.0f, 30.0f, 9.0f}, {30.0f, -10.0f, 10.0f},
                  {44.0f, 26.0f, 8.0f}, {-62.0f, 44.0f, 14.0f}, {58.0f, -52.0f, 16.0f}};
    home.rises = {{8.0f, -30.0f, 16.0f}, {-58.0f, -56.0f, 14.0f}};
    home.posts = {{-29.0f, -15.0f, "mooring_post.obj", "Mooring post"},
                  {-27.0f, -18.0f, "mooring_post.obj", "Mooring post"},
                  {22.0f, -5.0f, "mooring_post.obj", "Mooring post"},
                  {38.0f, 21.0f, "mooring_post.obj", "Mooring post"},
                  {-24.0f, 24.0f, "fen/eel_trap.obj", "Eel trap"}};
    home.cameraX = 0.0;
    home.cameraY = -4.0;
    return {menu, home};
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path root = argc > 1 ? argv[1] : ".";
    std::error_code ec;
    std::filesystem::current_path(root, ec);
    if (ec || !std::filesystem::is_directory("mainmod/script")) {
        std::fprintf(stderr, "usage: make_demo_maps <folder holding mainmod/>\n");
        return 2;
    }
    std::filesystem::create_directories("mainmod/maps", ec);

    ModInfo mod;
    mod.isMainMod = true;
    mod.isInstalled = true;
    mod.name = "mainmod";
    mod.folder = "mainmod";
    getModConfig().initializeMod(mod);
    getModConfig().buildFileIndex();
    InfoHandler::loadTerrain();
    for (const char* name : {kMarsh, kReeds, kWater, kWillows, kGravel})
        if (!InfoHandler::getTerrainSet(name)) {
            std::fprintf(stderr, "the main content has no terrain set \"%s\"\n", name);
            return 1;
        }

    bool ok = true;
    for (const DemoMap& map : demoMaps()) {
        seedRandom(20261212); // the floor's seed comes from the game's generator
        ok = writeMap(map) && ok;
    }
    getGameLog().flush();
    return ok ? 0 : 1;
}
