// The ground, props and saving shared by every demo map recipe (see DemoMapKit.h).
#include "DemoMapKit.h"

#include <cmath>
#include <cstdio>

#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "terrain/FloorSceneNode.h"
#include "engine/ModConfig.h"
#include "world/MapFile.h"
#include "world/World.h"

namespace demomaps {

const char* const kMarsh = "Tallowfen Marsh";
const char* const kReeds = "Reed Marsh";
const char* const kWater = "Open Water";
const char* const kWillows = "Willow Carr";
const char* const kGravel = "Causeway Gravel";

namespace {

// Heights grow downwards: the sea level is 7.0, so ground above it (a larger height) lies
// under water.
constexpr float kMarshHeight = 5.6f;
constexpr float kPoolHeight = 7.9f;
constexpr float kCausewayHeight = 3.2f;
constexpr float kRiseHeight = 1.0f;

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

} // namespace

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

bool writeDemoMap(const DemoMap& map) {
    getModConfig().worldSize = map.size;
    World world(nullptr, false);
    world.setClock(map.clock);
    world.cameraStartX = map.cameraX;
    world.cameraStartY = map.cameraY;
    world.setMusic(map.music);
    world.defaultSoundscape = map.soundscape;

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
    if (map.populate && !map.populate(world)) {
        std::fprintf(stderr, "%s: the recipe names something the main content lacks\n", map.file);
        return false;
    }

    const std::string path = "mainmod/maps/" + std::string(map.file);
    const bool saved = saveWorld(&world, path, false, nullptr);
    std::printf("%s %s: %d x %d vertices, %zu textures\n", saved ? "wrote" : "FAILED", path.c_str(), side, side,
                floor.getTextures().size());
    return saved;
}

} // namespace demomaps
