#include "combat/WieldedItemTimers.h"

#include <string>

#include "actor/Actor.h"
#include "engine/StandInCalls.h"

void updateWieldedItemTimers(Actor* actor, float dt) {
    (void)dt;
    if (actor) noteStandInCall("updateWieldedItemTimers " + std::to_string(actor->id));
}
