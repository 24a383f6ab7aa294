// The world's spatial and lighting questions: actors near a point or in a rectangle, items,
// the nearest actor through a filter and the nearest enemy, the terrain outlines of the
// wall index, the light lists, the overlay pass and the awake-body count. Each goes
// through the actor grid over a bounding square and then filters by exact distance.
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdio>

#include "actor/Actor.h"
#include "content/Race.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "singleplayer/SinglePlayer.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

// The fixed reach of findNearestEnemy. Both the grid query square and the starting
// squared-distance bound come from it, so a bot exactly 10 units away still qualifies.
constexpr double kEnemyRange = 10.0;

} // namespace

std::vector<Actor*> World::getActorsInRadius(int32_t layer, float x, float y, float radius,
                                             const Actor* exclude) const {
    std::vector<Actor*> found;
    // The centre is clamped to the map's half-width, but the radius is not. With mapSize 120, a
    // query at x = 150 searches around x = 120 and measures distances from there.
    x = std::clamp(x, -mapSize, mapSize);
    y = std::clamp(y, -mapSize, mapSize);
    // Squared distances avoid a square root. The test below uses <=, so an actor lying exactly on
    // the radius is kept.
    const float limit = radius * radius;
    ActorGridIterator it;
    for (actorGrid.query(it, layer, x - radius, y - radius, x + radius, y + radius); it.actor; it.next()) {
        Actor* actor = it.actor;
        // A null exclude matches no actor, so every visible actor in range is considered.
        if (actor == exclude || actor->isHidden()) continue;
        const float dx = actor->x - x, dy = actor->y - y;
        if (dx * dx + dy * dy <= limit) found.push_back(actor);
    }
    return found;
}

std::vector<Actor*> World::getTerrainActorsInRect(float x1, float y1, float x2, float y2) const {
    std::vector<Actor*> found;
    ActorGridIterator it;
    // The rectangle goes to the grid unchanged, and no exact containment test follows. The result
    // is whatever the grid yields for that layer, minus hidden actors.
    for (actorGrid.query(it, ActorGrid::kLayerTerrain, x1, y1, x2, y2); it.actor; it.next())
        if (!it.actor->isHidden()) found.push_back(it.actor);
    return found;
}

int32_t World::countItems(int32_t itemTypeId) const {
    int32_t count = 0;
    for (const Actor* actor : actors)
        if (actor && actor->type == ActorItem && (itemTypeId < 0 || actor->itemTypeId == itemTypeId)) ++count;
    return count;
}

Actor* World::findItemOnGround(int32_t itemTypeId, int32_t n) const {
    for (Actor* actor : actors) {
        if (!actor || actor->type != ActorItem || actor->isHidden()) continue;
        if (itemTypeId >= 0 && actor->itemTypeId != itemTypeId) continue;
        // n is a zero-based index among the visible matching items, in the order of actors. For n
        // = 1 the second match is returned, and a negative n never reaches 0, so it returns null.
        if (n-- == 0) return actor;
    }
    return nullptr;
}

Actor* World::findNearestActor(int32_t layer, ActorFilter filter, void* userData, double x, double y,
                               double radius) const {
    Actor* nearest = nullptr;
    // Starting at radius squared means only actors within the radius, inclusive, can win. Because
    // equal distances are skipped once an actor is held, the first actor the grid yields wins a
    // tie. A null filter accepts every visible actor that is not marked for removal.
    double best = radius * radius;
    ActorGridIterator it;
    actorGrid.query(it, layer, static_cast<float>(x - radius), static_cast<float>(y - radius),
                    static_cast<float>(x + radius), static_cast<float>(y + radius));
    for (; it.actor; it.next()) {
        Actor* actor = it.actor;
        if (actor->removeRequested || actor->isHidden() || (filter && !filter(actor, userData))) continue;
        const double dx = actor->x - x, dy = actor->y - y;
        const double d = dx * dx + dy * dy;
        if (d > best || (nearest && d == best)) continue;
        best = d;
        nearest = actor;
    }
    return nearest;
}

Actor* World::findNearestEnemy(int32_t side, double x, double y) const {
    const Actor* player = getSinglePlayer().getPlayer();
    Actor* nearest = nullptr;
    double best = kEnemyRange * kEnemyRange;
    ActorGridIterator it;
    actorGrid.query(it, ActorGrid::kLayerBots, static_cast<float>(x - kEnemyRange), static_cast<float>(y - kEnemyRange),
                    static_cast<float>(x + kEnemyRange), static_cast<float>(y + kEnemyRange));
    for (; it.actor; it.next()) {
        Actor* bot = it.actor;
        if (bot->type != ActorBot || bot->isHidden()) continue;
        if (!(bot->getRelationToSide(static_cast<uint8_t>(side)) < 0.0)) continue;
        const Race* race = InfoHandler::getRace(bot->raceId, true);
        // A bot whose race hides its name counts only if it is also hostile to the session
        // player's side. This is the same rule the cursor's hostile picker uses. With no session
        // player, the hostility to side alone decides.
        if (!(race && race->showName) && player && !(bot->getRelationToSide(player->side) < 0.0)) continue;
        const double dx = bot->x - x, dy = bot->y - y;
        const double d = dx * dx + dy * dy;
        if (d > best || (nearest && d == best)) continue;
        best = d;
        nearest = bot;
    }
    return nearest;
}

std::vector<World::TerrainSegment> World::collectTerrainSegments() const {
    std::vector<TerrainSegment> segments;
    for (Actor* actor : actors) {
        if (!actor || actor->type != ActorTerrain) continue;
        // Consecutive outline vertices, transformed to world coordinates, become segments. No
        // closing segment joins the last vertex to the first, and an outline with fewer than two
        // vertices adds nothing.
        const Polygon outline = actor->getTerrainVertices();
        const vmath::Matrix4 matrix = actor->getWorldMatrix();
        std::vector<vmath::Vector3> points;
        points.reserve(outline.vertices.size());
        for (const PolygonVertex& v : outline.vertices)
            points.push_back(vmath::transformCoord(vmath::Vector3{v.x, v.y, v.z}, matrix));
        for (size_t i = 0; i + 1 < points.size(); ++i)
            segments.push_back(TerrainSegment{points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, actor->id,
                                              0, actor->tallObject});
    }
    return segments;
}

std::vector<DynamicLight>& World::collectLights(bool includeDisabled) {
    // The member list is reused, so the returned reference's contents are replaced by the next
    // call.
    staticLights.clear();
    for (Actor* actor : actors) {
        if (!actor || actor->type != ActorLight) continue;
        if (actor->isHidden() && !includeDisabled) continue; // a hidden light actor is switched off
        staticLights.push_back(actor->getDynamicLight());
    }
    return staticLights;
}

void World::recalculateLights() {
    // The floor is lit over the widest int32 extent, so none of it is left out. Each actor's root
    // node then drops its cached lighting.
    if (floor) calculateLights(floor, 0, 0, 2147483647, 2147483647);
    for (Actor* actor : actors)
        if (actor)
            if (LayeringSceneNode* root = actor->getRootNode()) root->invalidateLighting();
}

std::vector<World::FrameLight*>& World::getLightsInRect(double x, double y, double w, double h) {
    // Pointers into frameLights stay valid only while frameLights is unchanged. A w of zero or
    // less turns off the rectangle test, so every light with a positive radius is returned.
    lightsInRect.clear();
    for (FrameLight& light : frameLights) {
        if (light.radius <= 0) continue;
        if (w > 0.0) {
            const double r = light.radius;
            // Each light is treated as a square of half-side radius, and the light is skipped only
            // when that square and the rectangle do not overlap.
            if (x > light.x + r || x + w < light.x - r || y > light.y + r || y + h < light.y - r) continue;
        }
        lightsInRect.push_back(&light);
    }
    return lightsInRect;
}

void World::drawActorOverlays(float dt) {
    for (const int32_t layer : {ActorGrid::kLayerBots, ActorGrid::kLayerObjects, ActorGrid::kLayerItems}) {
        ActorGridIterator it;
        // The camera bounds are widened by one unit, so actors straddling the edge still draw
        // their overlays. The layers are drawn in the order bots, objects, items.
        actorGrid.query(it, layer, CameraBounds.minX - 1.0f, CameraBounds.minY - 1.0f, CameraBounds.maxX + 1.0f,
                        CameraBounds.maxY + 1.0f);
        for (; it.actor; it.next()) it.actor->drawOverlay(dt);
    }
}

int32_t World::countActiveBodies() {
    if (!physicsWorld) return 0;
    // Pressing B lists the awake bodies on stderr for this call. Only the first fixture's user
    // data is read, as a pointer to an actor id, so bodies without it are counted but not printed.
    const bool list = view && view->isKeyPressed('B');
    if (list) std::fputs("----------------\n", stderr);
    int32_t count = 0;
    for (b2Body* body = physicsWorld->GetBodyList(); body; body = body->GetNext()) {
        if (!body->IsAwake()) continue;
        ++count;
        if (!list) continue;
        b2Fixture* fixture = body->GetFixtureList();
        const uintptr_t pointer = fixture ? fixture->GetUserData().pointer : 0;
        const Actor* actor = pointer ? getActor(*reinterpret_cast<const int32_t*>(pointer)) : nullptr;
        if (!actor) continue;
        std::fprintf(stderr, "%d %s %s\n", actor->id, actor->getTypeName().c_str(),
                     actor->getDisplayName(true).c_str());
    }
    return count;
}
