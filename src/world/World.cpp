#include "world/World.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "actor/Actor.h"
#include "actor/ActorTemplates.h"
#include "engine/GameLog.h"
#include "engine/ProgramStart.h"
#include "engine/Profiler.h"
#include "engine/StandInCalls.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "terrain/FloorSceneNode.h"





float World::getFloorHeightAt(float x, float y) const {
    if (floorHeightQuery) return floorHeightQuery(x, y);
    return floor ? floor->getHeightAt(x, y) : 0.0f;
}

void World::getFloorLitColourAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const {
    if (floor) return floor->getLitColourAt(x, y, r, g, b);
    r = g = b = 255;
}

void World::getFloorLightSumAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const {
    if (floor) return floor->getLightSumAt(x, y, r, g, b);
    r = g = b = 255;
}

std::vector<Actor*> World::getActorsInRadius(float x, float y, float radius, int32_t layer,
                                             const Actor* excluded) const {
    if (!actorsInRadiusQuery) return {};
    return actorsInRadiusQuery(x, y, radius, layer, excluded);
}

std::string World::getWalkSound(float x, float y) const {
    if (walkSoundQuery) return walkSoundQuery(x, y);
    return floor ? floor->getWalkSound(x, y) : std::string();
}

bool World::isFloorBlockedAt(float x, float y) const {
    return floor && floor->isBlockedAt(x, y) != 0;
}

void World::setFloorUniformLighting(bool on) {
    if (!floor) return;
    floor->setUniformLighting(on);
    recalculateLights();
}

bool World::isFloorLightPreview() const {
    return floor && (floor->getUniformLighting() || floor->isLightPreview());
}

void World::removeActor(Actor* actor) {
    if (!actor) return;
    noteStandInCall("World::removeActor " + std::to_string(actor->id));
    actor->detachFromHolder();
    for (const ActorAttachment& held : actor->attachments)
        if (Actor* other = getActor(held.actorId)) other->holderId = -1;
    actor->attachments.clear();
    actor->disableMass();
    actor->markForRemoval();
    actor->visible = 0;
    if (LayeringSceneNode* node = actor->getRootNode()) node->setVisible(false);
    actor->updateTransform(false);
}

void World::addLight(int32_t lightId, bool playerFlag, uint8_t flag, int32_t radius, int32_t red, int32_t green,
                     int32_t blue, float x, float y, float z) {
    frameLights.push_back(FrameLight{lightId, playerFlag, flag, radius, red, green, blue, x, y, z});
}

void WorldHandleLoadedActor(Actor* actor) {
    getProfiler().beginSection(324); // WorldHandleLoadedActor
    if (actor) {
        noteStandInCall("WorldHandleLoadedActor " + std::to_string(actor->id));
        // Bots are rebuilt from their race, items get their look; physics, scene node and
        // bounds come with the world.
        World* world = actor->world ? actor->world : currentWorld;
        if (actor->type == ActorBot) {
            makeBot(world, actor, actor->raceId, world && world->editorFlag);
        } else if (actor->type == ActorTerrain && actor->isRoof()) {
            if (world && world->floor) world->floor->attachTerrainActor(actor);
        } else if (actor->type == ActorItem && world) {
            actor->removeAllBodyParts();
            world->setupItemActor(actor);
        }
        actor->changed = 0;
        actor->syncFromBody();
        actor->updateTransform(true);
        actor->animateBodyParts(true);
        if (LayeringSceneNode* root = actor->getRootNode()) {
            root->updateTransforms();
            root->updateBoundingSphere(); // culling tests the world sphere before the next move
        }
    }
    getProfiler().endSection();
}

Actor* raycast(float fromX, float fromY, float toX, float toY, const std::vector<int32_t>& ignoredIds,
               const Actor* self, float& hitX, float& hitY, float& normalX, float& normalY, bool kind0, bool kind1,
               bool kind2, bool kind3) {
    if (!currentWorld) return nullptr;
    getProfiler().beginSection(83); // raycast
    const bool kinds[4] = {kind0, kind1, kind2, kind3};
    const double dx = static_cast<double>(toX) - fromX;
    const double dy = static_cast<double>(toY) - fromY;
    const World::WallSegment* nearest = nullptr;
    double nearestT = 2.0;
    for (const World::WallSegment& wall : currentWorld->wallSegments) {
        if (wall.kind < 0 || wall.kind > 3 || !kinds[wall.kind]) continue;
        if (self && wall.ownerId == self->id && wall.ownerId >= 0) continue;
        if (std::find(ignoredIds.begin(), ignoredIds.end(), wall.ownerId) != ignoredIds.end()) continue;
        const double ex = static_cast<double>(wall.x2) - wall.x1;
        const double ey = static_cast<double>(wall.y2) - wall.y1;
        const double denominator = dx * ey - dy * ex;
        if (denominator == 0.0) continue; // parallel
        const double wx = static_cast<double>(wall.x1) - fromX;
        const double wy = static_cast<double>(wall.y1) - fromY;
        const double t = (wx * ey - wy * ex) / denominator; // along the ray
        const double u = (wx * dy - wy * dx) / denominator; // along the wall
        if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) continue;
        if (t < nearestT) {
            nearestT = t;
            nearest = &wall;
        }
    }
    Actor* owner = nullptr;
    if (nearest) {
        hitX = static_cast<float>(fromX + dx * nearestT);
        hitY = static_cast<float>(fromY + dy * nearestT);
        normalX = nearest->normalX;
        normalY = nearest->normalY;
        owner = currentWorld->getActor(nearest->ownerId);
    }
    getProfiler().endSection();
    return owner;
}






