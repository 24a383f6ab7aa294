// The brain's attack range from the wielded weapon. A stand-in until the combat rules
// exist: the call is noted for the tests.
#include <string>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "engine/StandInCalls.h"

void Brain::updateAttackRange() {
    noteStandInCall("Brain::updateAttackRange " + std::to_string(owner ? owner->id : -1));
}
