#include "combat/Brain.h"

int32_t liveBrainCount = 0;

Brain::Brain(Actor* ownerActor) : owner(ownerActor) {
    ++liveBrainCount;
}

Brain::~Brain() {
    --liveBrainCount;
}
