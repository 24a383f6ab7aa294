#include "world/World.h"

#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>

#include "actor/Actor.h"
#include "engine/GameLog.h"
#include "engine/StandInCalls.h"
#include "platform/Clock.h"

World* currentWorld = nullptr;

World::World(View* v, int flag) : view(v) {
    (void)flag;
    clockReference_ = platform::tickCount();
    physicsWorld = new b2World(b2Vec2(0.0f, 0.0f)); // top-down: no gravity
    b2BodyDef groundDef;                            // static, at the origin
    groundBody = physicsWorld->CreateBody(&groundDef);
}

World::~World() {
    for (Actor*& actor : actors) {
        deleteActor(actor);
        actor = nullptr;
    }
    delete physicsWorld; // the ground body and anything left go with it
    physicsWorld = nullptr;
    groundBody = nullptr;
}

Actor* World::createActorInSlot(int32_t id, int32_t type) {
    if (id < 0) return nullptr;
    const size_t slot = static_cast<size_t>(id);
    if (slot >= actors.size()) actors.resize(slot + 1, nullptr);
    if (actors[slot]) {
        deleteActor(actors[slot]);
        actors[slot] = nullptr;
    }
    std::erase(freeIds, id);
    Actor* actor = newActor(view, physicsWorld, type, mapSize);
    actors[slot] = actor;
    actor->setId(id);
    spawnedActorId = id;
    return actor;
}

Actor* World::createActor(int32_t type, bool firstFreeFromOne) {
    int32_t id = -1;
    if (firstFreeFromOne) {
        for (size_t i = 1; i < actors.size() && id < 0; ++i)
            if (!actors[i]) id = static_cast<int32_t>(i);
    } else {
        while (!freeIds.empty() && id < 0) {
            const int32_t candidate = freeIds.back();
            freeIds.pop_back();
            if (candidate >= 0 && !getActor(candidate)) id = candidate;
        }
    }
    if (id < 0) id = static_cast<int32_t>(actors.size());
    return createActorInSlot(id, type);
}

Actor* World::getActor(int32_t id) const {
    if (id < 0 || static_cast<size_t>(id) >= actors.size()) return nullptr;
    return actors[static_cast<size_t>(id)];
}

Actor* World::getSpawnedActor() const {
    return getActor(spawnedActorId);
}

float World::getFloorHeightAt(float x, float y) const {
    return floorHeightQuery ? floorHeightQuery(x, y) : 0.0f;
}

std::vector<Actor*> World::getActorsInRadius(float x, float y, float radius, int32_t layer,
                                             const Actor* excluded) const {
    if (!actorsInRadiusQuery) return {};
    return actorsInRadiusQuery(x, y, radius, layer, excluded);
}

void World::stopWorld() {
    if (!currentWorld) return;
    getGameLog().writeText("World::stopWorld \n");
    noteStandInCall("World::stopWorld");
    World* world = currentWorld;
    currentWorld = nullptr;
    delete world;
}

void World::resetAllAnimations(World* world) {
    (void)world;
    noteStandInCall("World::resetAllAnimations");
}

double World::getClock() const {
    const uint32_t elapsed = platform::ticksBetween(clockReference_, platform::tickCount());
    return static_cast<double>(clockBaseMs_ + elapsed) / 1000.0;
}

void World::setClock(double seconds) {
    clockBaseMs_ = static_cast<int64_t>(std::llround(seconds * 1000.0));
    clockReference_ = platform::tickCount();
    noteStandInCall("World::setClock");
}

void World::scheduleStop() {
    stopRequest = true;
    noteStandInCall("World::scheduleStop");
}

void World::animateWorld(float dt) {
    (void)dt;
    noteStandInCall("World::animateWorld");
}

void startWorld(View* view, int flag, bool rebuildPaths) {
    World::stopWorld();
    currentWorld = new World(view, flag);
    noteStandInCall(rebuildPaths ? "startWorld rebuildPaths" : "startWorld");
}

bool loadWorld(World* world, const std::string& path) {
    noteStandInCall("loadWorld " + path);
    if (!world) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        reportError("Could not open map file " + path + "\n", false);
        return false;
    }
    return true;
}
