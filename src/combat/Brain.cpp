#include "combat/Brain.h"

#include <box2d/box2d.h>

#include <string>

#include "actor/Actor.h"
#include "engine/Profiler.h"
#include "engine/StandInCalls.h"
#include "world/World.h"

int32_t liveBrainCount = 0;

Brain::Brain(Actor* ownerActor) : owner(ownerActor) {
    ++liveBrainCount;
}

Brain::~Brain() {
    // The world's take-down empties its path finder before the actors go, so a request
    // is found here only while the world lives on.
    if (pathRequestState == 1 && owner && owner->world) owner->world->pathFinder.cancelRequest(&path);
    --liveBrainCount;
}

void Brain::requestPath(float fromX, float fromY, float toX, float toY) {
    cancelPathRequest();
    World* world = owner ? owner->world : nullptr;
    if (!world) return;
    b2Fixture* fixture = owner->body ? owner->body->GetFixtureList() : nullptr;
    world->pathFinder.requestPath(&path, fromX, fromY, toX, toY, &pathRequestState, fixture);
}

void Brain::cancelPathRequest() {
    if (pathRequestState == 1 && owner && owner->world) owner->world->pathFinder.cancelRequest(&path);
    pathRequestState = 0;
}

bool Brain::hasLiveAttackTask(bool onlyType1) const {
    World* world = owner ? owner->world : nullptr;
    for (const BrainTask& task : tasks) {
        const bool attack = onlyType1 ? task.type == 1 : task.type <= 2;
        if (attack && world && world->getActor(task.targetId)) return true;
    }
    return false;
}

void brain(Brain* aiBrain, float dt) {
    (void)dt;
    getProfiler().beginSection(276); // brain
    if (aiBrain && aiBrain->owner) noteStandInCall("brain " + std::to_string(aiBrain->owner->id));
    getProfiler().endSection();
}
