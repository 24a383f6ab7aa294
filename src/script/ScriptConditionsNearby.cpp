// Conditions on distances and counts around the target: the player near (0), living bots
// of a race (4), an actor near or far (6, 7), bots around (8), tagged actors (11), a bot of
// a name (16) and a hostile bot near (199). Counts over the actor grid take the world's
// radius query as it is: hidden actors are never found.
#include <cstdint>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "script/ScriptConditionGroups.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptRuntime.h"
#include "world/ActorGrid.h"
#include "world/World.h"

namespace scriptconditions {
namespace {

// 0: there is a player within d of the target (differences taken in single precision).
bool playerIsNear(const ScriptCall& call) {
    const double d = nextScriptParameterNumber(call.parameters, 0.0);
    if (!call.player) return false;
    const double dx = static_cast<float>(call.player->x - call.target.x);
    const double dy = static_cast<float>(call.player->y - call.target.y);
    return dx * dx + dy * dy < d * d;
}

// 4: at most n living bots of the race, over the whole table (r 0) or within r.
bool botCountIsLessOrEqual(const ScriptCall& call) {
    const std::string raceName = nextScriptParameterText(call.parameters);
    const int32_t n = nextScriptParameterInt(call.parameters);
    const double r = clampNumber(nextScriptParameterNumber(call.parameters, 0.0), 0.0, 10000.0);
    const int32_t raceId = InfoHandler::getRaceIdByName(raceName);
    if (raceId < 0) {
        reportError("ERROR: Script: botCountIsLessOrEqual: no such race: " + raceName, false);
        return false;
    }
    int32_t count = 0;
    if (r == 0.0) {
        for (const Actor* actor : call.world.actors) {
            if (!actor || actor->isHidden() || actor->type != ActorBot || actor->raceId != raceId) continue;
            if (!(actor->getVariable(VarHealth) > 0.0)) continue;
            if (++count > n) return false;
        }
        return true;
    }
    for (const Actor* bot : call.world.getActorsInRadius(ActorGrid::kLayerBots, call.target.x, call.target.y,
                                                         static_cast<float>(r), nullptr)) {
        if (!(bot->getVariable(VarHealth) > 0.0) || bot->raceId != raceId) continue;
        if (++count > n) return false;
    }
    return true;
}

// 6 and 7: the actor (-1: the player) exists and is within d / farther than d.
bool actorIsNear(const ScriptCall& call) {
    const int32_t actorId = nextScriptParameterInt(call.parameters);
    const double d = nextScriptParameterNumber(call.parameters, 0.0);
    const Actor* actor = getScriptActor(actorId);
    return actor && distanceSquared(*actor, call.target) < d * d;
}

bool actorIsFar(const ScriptCall& call) {
    const int32_t actorId = nextScriptParameterInt(call.parameters);
    const double d = nextScriptParameterNumber(call.parameters, 0.0);
    const Actor* actor = getScriptActor(actorId);
    return actor && distanceSquared(*actor, call.target) > d * d;
}

// 8: at least n bots within r, the target left out; compared unsigned, so a negative n is
// never reached.
bool botsNearbyAtLeast(const ScriptCall& call) {
    const double r = clampNumber(nextScriptParameterNumber(call.parameters, 0.0), 0.0, 100.0);
    const int32_t n = nextScriptParameterInt(call.parameters);
    const size_t count =
        call.world
            .getActorsInRadius(ActorGrid::kLayerBots, call.target.x, call.target.y, static_cast<float>(r), &call.target)
            .size();
    return static_cast<uint32_t>(count) >= static_cast<uint32_t>(n);
}

// 11: at least n actors carrying the tag within r: objects, bots, terrain, items in turn,
// one running count.
bool taggedActorsNearby(const ScriptCall& call) {
    const std::string tag = nextScriptParameterText(call.parameters);
    const double r = clampNumber(nextScriptParameterNumber(call.parameters, 0.0), 0.0, 100.0);
    int32_t n = nextScriptParameterInt(call.parameters);
    if (n > 1000000) n = 1000000;
    if (n < 1) n = 1;
    int32_t count = 0;
    for (const int32_t layer :
         {ActorGrid::kLayerObjects, ActorGrid::kLayerBots, ActorGrid::kLayerTerrain, ActorGrid::kLayerItems}) {
        for (const Actor* actor :
             call.world.getActorsInRadius(layer, call.target.x, call.target.y, static_cast<float>(r), nullptr)) {
            if (actor->hasTag(tag) && ++count >= n) return true;
        }
    }
    return false;
}

// 16: a bot within r shows exactly this name (race or item fallback on).
bool botNamedNearby(const ScriptCall& call) {
    const std::string name = nextScriptParameterText(call.parameters);
    const double r = clampNumber(nextScriptParameterNumber(call.parameters, 0.0), 0.0, 100.0);
    for (const Actor* bot : call.world.getActorsInRadius(ActorGrid::kLayerBots, call.target.x, call.target.y,
                                                         static_cast<float>(r), nullptr))
        if (bot->type == ActorBot && bot->getDisplayName(true) == name) return true;
    return false;
}

// 199: a living bot hostile to the bot target (either way) within r, or touching it. The
// search covers 2 r, so touching bots beyond r are found too.
bool hostileBotNearby(const ScriptCall& call) {
    if (call.target.type != ActorBot) return false;
    const double r = clampNumber(nextScriptParameterNumber(call.parameters, 0.0), 0.0, 100.0);
    const int32_t ignoredId = nextScriptParameterInt(call.parameters);
    const bool skipPeaceful = nextScriptParameterBool(call.parameters, false);
    const Actor& target = call.target;
    const std::vector<Actor*> bots =
        call.world.getActorsInRadius(ActorGrid::kLayerBots, target.x, target.y, static_cast<float>(2.0 * r), &target);
    for (const Actor* bot : bots) {
        if (!(bot->getVariable(VarHealth) > 0.0) || bot->id == ignoredId) continue;
        if (skipPeaceful) {
            const Race* race = InfoHandler::getRace(bot->raceId, true);
            if (race && race->nonHostile) continue;
        }
        const bool hostile =
            bot->getRelationToSide(target.getSide()) < 0.0 || target.getRelationToSide(bot->getSide()) < 0.0;
        if (!hostile) continue;
        if (r * r > distanceSquared(*bot, target) || bot->isTouching(static_cast<uint32_t>(target.id))) return true;
    }
    return false;
}

} // namespace

void installNearbyConditions() {
    setScriptConditionHandler(0, playerIsNear);
    setScriptConditionHandler(4, botCountIsLessOrEqual);
    setScriptConditionHandler(6, actorIsNear);
    setScriptConditionHandler(7, actorIsFar);
    setScriptConditionHandler(8, botsNearbyAtLeast);
    setScriptConditionHandler(11, taggedActorsNearby);
    setScriptConditionHandler(16, botNamedNearby);
    setScriptConditionHandler(199, hostileBotNearby);
}

} // namespace scriptconditions
