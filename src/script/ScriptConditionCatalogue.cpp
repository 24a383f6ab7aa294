// The catalogue's conditions 0-255, one handler per id, filled group by group
// (ScriptConditionGroups.h). Ids without a handler, among them those the condition runner
// handles itself (100, 101, 105, 108, 120, 131, 153, 175, 254, 255), read nothing and are
// false.
#include "script/ScriptCatalogue.h"

#include <cmath>

#include "actor/Actor.h"
#include "content/ItemType.h"
#include "engine/GameLog.h"
#include "script/ScriptConditionGroups.h"

namespace scriptconditions {

double distanceSquared(const Actor& a, const Actor& b) {
    const double dx = static_cast<double>(a.x) - static_cast<double>(b.x);
    const double dy = static_cast<double>(a.y) - static_cast<double>(b.y);
    return dx * dx + dy * dy;
}

bool scriptEquals(double a, double b) { return std::fabs(a - b) < 0.01; }

} // namespace scriptconditions

void installConditionCatalogue() {
    scriptconditions::installNearbyConditions();
    scriptconditions::installInventoryConditions();
    scriptconditions::installActorConditions();
    scriptconditions::installVariableConditions();
    scriptconditions::installSessionConditions();
    scriptconditions::installSightConditions();
}
