// The world's actor table: choosing ids, creating an actor in a slot, lookups, deferred
// removal, destruction with its clean-up, and the whole-table operations.
#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/StepHook.h"
#include "world/World.h"

namespace {
constexpr int32_t kReleaseScheduledSection = 283; // world_release_scheduled_actors
constexpr size_t kTableGrowth = 50;
uint64_t lastActorSerial = 0; // main thread only, like the table
} // namespace

Actor* World::createActorInSlot(int32_t id, int32_t type) {
    if (id < 0 || id > kMaxActorId) {
        getGameLog().writeText("World: refused to create an actor with id ").writeInt(id).writeText("\n");
        return nullptr;
    }
    const size_t slot = static_cast<size_t>(id);
    if (slot < actors.size() && actors[slot]) {
        deleteActor(actors[slot]);
        actors[slot] = nullptr;
    }
    if (actors.capacity() < slot + 1) {
        size_t capacity = actors.capacity();
        while (capacity < slot + 1) capacity += kTableGrowth;
        actors.reserve(capacity);
    }
    if (actors.size() <= slot) actors.resize(slot + 1, nullptr);
    Actor* actor = newActor(view, physicsWorld, type, mapSize);
    actor->setId(id);
    actor->creationSerial = ++lastActorSerial;
    actors[slot] = actor;
    spawnedActorId = id;
    return actor;
}

Actor* World::createActor(int32_t type, bool firstFreeFromOne) {
    const size_t n = actors.size();
    int32_t id = -1;
    if (firstFreeFromOne) {
        for (size_t i = 1; i < n && id < 0; ++i)
            if (!actors[i]) id = static_cast<int32_t>(i);
    } else {
        while (!freeActorIds.empty() && id < 0) {
            const int32_t candidate = freeActorIds.back();
            freeActorIds.pop_back();
            if (candidate >= 0 && static_cast<size_t>(candidate) < n && !actors[static_cast<size_t>(candidate)])
                id = candidate;
        }
    }
    if (id < 0) id = n == 0 ? 1 : static_cast<int32_t>(n);
    return createActorInSlot(id, type);
}

Actor* World::getActor(int32_t id) const {
    if (id < 0 || static_cast<size_t>(id) >= actors.size()) return nullptr;
    return actors[static_cast<size_t>(id)];
}

Actor* World::getSpawnedActor() const {
    return getActor(spawnedActorId);
}

void World::removeActorById(int32_t id) {
    removeActor(getActor(id));
}

void World::destroyActor(Actor* actor) {
    if (!actor) return;
    const int32_t id = actor->id;
    // Whether the id may be handed out again is decided while the actor still exists.
    const bool reusable = actor->canBeReleased();
    // Joints of other actors to this one.
    for (Actor* other : actors) {
        if (!other || other == actor) continue;
        for (size_t i = 0; i < other->joints.size();) {
            if (other->joints[i] && static_cast<int32_t>(other->joints[i]->partnerId) == id)
                other->removeJoint(static_cast<int32_t>(i)); // the same index again
            else
                ++i;
        }
    }
    // Its particle effects end in the next particle update.
    for (const auto& effect : particleEffects)
        if (effect && effect->actorId == id) effect->lifetime = -1.0;
    // The actor goes, and its place in the table is emptied.
    const bool lightOnFloor = actor->type == ActorLight && floor != nullptr;
    deleteActor(actor);
    if (id >= 0 && static_cast<size_t>(id) < actors.size() && actors[static_cast<size_t>(id)] == actor)
        actors[static_cast<size_t>(id)] = nullptr;
    else
        for (Actor*& slot : actors)
            if (slot == actor) slot = nullptr;
    // The floor's lights are worked out again without it, its free lines go, and its id
    // may be handed out again.
    if (lightOnFloor) recalculateLights();
    if (freeLine) freeLine->removeActorLines(id);
    if (reusable) freeActorIds.push_back(id);
}

void World::removeAllActors() {
    for (Actor*& actor : actors) {
        Actor* doomed = actor;
        actor = nullptr;
        deleteActor(doomed);
    }
    actors.clear();
    freeActorIds.clear();
    refileQueue.clear();
}

bool World::isBotAlive(int32_t id) const {
    Actor* actor = getActor(id);
    return actor && actor->type == ActorBot && ActorGetHealthPercent(actor) > 0.0;
}

void World::noteActorMoved(Actor* actor) {
    if (actor) refileQueue.push_back(actor->id);
}

void World::resetAllAnimations(World* world) {
    reportStep("World::resetAllAnimations");
    if (!world) return;
    for (Actor* actor : world->actors)
        if (actor) actor->resetAnimations();
}

void World::resetStartScripts() {
    startScriptsDone = 0;
    for (Actor* actor : actors)
        if (actor) actor->started = 0;
}

void world_release_scheduled_actors() {
    World* world = currentWorld;
    if (!world) return;
    getProfiler().beginSection(kReleaseScheduledSection);
    for (size_t i = 0; i < world->actors.size(); ++i) {
        Actor* actor = world->actors[i];
        if (actor && actor->removeRequested) world->destroyActor(actor);
    }
    getProfiler().endSection();
}
