/*
 * Installs every handler range in turn and holds one shared live-enemy test.
 */
#include "script/ScriptCatalogue.h"

#include "actor/Actor.h"
#include "script/ScriptDispatch.h"
#include "world/World.h"

void installScriptCatalogue() {
    clearScriptHandlers();
    installConditionCatalogue();
    installActions0to63();
    installActions64to127();
    installActions128to191();
    installActions192to254();
}

bool areLiveEnemies(World& world, const Actor& first, const Actor& second) {
    // Written as a negation so that a NaN health also returns false.
    if (!(first.getVariable(1) > 0.0)) return false;
    if (!world.pathFinder.isReachable(first.x, first.y, second.x, second.y)) return false;
    // Hostility from either side is enough, and only the first actor's health is checked.
    return first.getRelationToSide(second.getSide()) < 0.0 || second.getRelationToSide(first.getSide()) < 0.0;
}
