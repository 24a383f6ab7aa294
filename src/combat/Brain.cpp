#include "combat/Brain.h"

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
    --liveBrainCount;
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
