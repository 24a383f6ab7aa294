/*
 * Gives the world its floor-facing calls, actor removal, frame lights, the finishing step for
 * loaded actors and the live world's raycasts. Each floor call forwards to the floor scene node
 * and falls back to a fixed answer, or does nothing, when the world has no floor. removeActor only
 * schedules deletion; the physics tick's deletion pass destroys flagged actors later. The raycasts
 * go through currentWorld's FreeLine and answer null when either is missing.
 */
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
#include "engine/StepHook.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "terrain/FloorSceneNode.h"

namespace {
constexpr int32_t kSectionRaycast = 83;
} // namespace

float World::getFloorHeightAt(float x, float y) const {
    return floor ? floor->getHeightAt(x, y) : 0.0f;
}

void World::getFloorHeightRange(float& lowest, float& highest) const {
    // Both outputs are zeroed first, so a world without a floor still returns a defined (0, 0)
    // range.
    lowest = highest = 0.0f;
    if (floor) floor->getHeightRange(lowest, highest);
}

void World::getFloorLitColourAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const {
    if (floor) return floor->getLitColourAt(x, y, r, g, b);
    // Without a floor every point reads as fully lit white.
    r = g = b = 255;
}

void World::getFloorLightSumAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const {
    if (floor) return floor->getLightSumAt(x, y, r, g, b);
    r = g = b = 255;
}

std::string World::getWalkSound(float x, float y) const {
    return floor ? floor->getWalkSound(x, y) : std::string();
}

bool World::isFloorBlockedAt(float x, float y) const {
    return floor && floor->isBlockedAt(x, y) != 0;
}

void World::setFloorUniformLighting(bool on) {
    if (!floor) return;
    floor->setUniformLighting(on);
    // Relighting follows the flag change, so the floor and the actor nodes pick up the new
    // lighting mode.
    recalculateLights();
}

bool World::isFloorLightPreview() const {
    return floor && (floor->getUniformLighting() || floor->isLightPreview());
}

void World::paintFloorTexture(const std::string& name, float x, float y, int32_t radius, bool fill) {
    if (floor) floor->paintTexture(name, x, y, radius, fill);
}

void World::raiseFloor(float x, float y, int32_t radius, float amount) {
    if (floor) floor->raiseHeight(x, y, radius, amount);
}

void World::setFloorHeight(float x, float y, int32_t radius, float height) {
    if (floor) floor->setHeight(x, y, radius, height);
}

void World::fillFloorHeight(float x, float y, float amount) {
    if (floor) floor->fillHeight(x, y, amount);
}

void World::smoothFloor(int32_t radius, float x, float y, float strength) {
    if (floor) floor->smoothHeight(radius, x, y, strength);
}

void World::drawFloorLayerCounts(float x, float y, bool heightView, int32_t radius, bool textureView) {
    if (floor) floor->drawLayerCounts(x, y, heightView, radius, textureView);
}

void World::removeActor(Actor* actor) {
    if (!actor) return;
    actor->detachFromHolder();
    // Actors this one holds are released before its attachment list is cleared; getActor returns
    // null for ids that are already gone, so those entries are skipped.
    for (const ActorAttachment& held : actor->attachments)
        if (Actor* other = getActor(held.actorId)) other->holderId = -1;
    actor->attachments.clear();
    actor->disableMass();
    // The actor is only flagged here; it stays in the table and usable until the physics tick's
    // deletion pass destroys it.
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
        reportStepWith([actor] { return "WorldHandleLoadedActor " + std::to_string(actor->id); });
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
               const Actor* self, float& hitX, float& hitY, float& normalX, float& normalY, bool testWalls,
               bool testBots, bool testObjects, bool sightFilter) {
    if (!currentWorld || !currentWorld->freeLine) return nullptr;
    // The scope ends the profiler section on every return; the early exit above never opens one.
    ProfilerScope section(kSectionRaycast);
    // The hit point and normal land in locals and are copied out only on a hit, so on a miss the
    // caller's variables keep their values.
    float point[2], normal[2];
    Actor* hit = currentWorld->freeLine->raycastTerrain(fromX, fromY, toX, toY, &ignoredIds, self, point, normal,
                                                        testWalls, testBots, testObjects, sightFilter);
    if (hit) {
        hitX = point[0], hitY = point[1];
        normalX = normal[0], normalY = normal[1];
    }
    return hit;
}

Actor* raycast(float fromX, float fromY, float toX, float toY, const std::vector<int32_t>& ignoredIds,
               const Actor* self, bool testWalls, bool testBots, bool testObjects, bool sightFilter) {
    if (!currentWorld || !currentWorld->freeLine) return nullptr;
    ProfilerScope section(kSectionRaycast);
    // Null point and normal buffers ask raycastTerrain for the hit actor alone.
    return currentWorld->freeLine->raycastTerrain(fromX, fromY, toX, toY, &ignoredIds, self, nullptr, nullptr,
                                                  testWalls, testBots, testObjects, sightFilter);
}
