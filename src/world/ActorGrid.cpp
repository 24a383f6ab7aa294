#include "world/ActorGrid.h"

#include "actor/Actor.h"

void ActorGrid::removeActor(const Actor* actor) {
    if (!actor) return;
    filed.erase(actor->id);
    calls.push_back("remove " + std::to_string(actor->id));
    if (onRemove) onRemove(actor);
}

void ActorGrid::updateActor(const Actor* actor) {
    if (!actor) return;
    filed[actor->id] = actor->type;
    calls.push_back("update " + std::to_string(actor->id));
}
