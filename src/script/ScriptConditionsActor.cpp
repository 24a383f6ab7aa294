// Conditions on the target itself: animation, identity, hidden flag, tags, caller,
// existence, following and followers, skills, hostility, speed, speech, poison, health and
// mana, attacking, facing and idleness.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "engine/MathHelpers.h"
#include "engine/TextHelpers.h"
#include "script/ScriptConditionGroups.h"
#include "script/ScriptDispatch.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace scriptconditions {
namespace {


// 2: the target plays the animation of that index.
bool animationIsPlaying(const ScriptCall& call) {
    const int32_t animation = nextScriptParameterInt(call.parameters);
    return call.target.isAnimationPlaying(animation);
}

// 3: the target is the session's player.
bool isPlayer(const ScriptCall& call) { return isPlayerActorId(call.target.id); }

// 9: the target is hidden.
bool isHidden(const ScriptCall& call) { return call.target.isHidden(); }

// 13: the target carries the tag.
bool hasTag(const ScriptCall& call) {
    const std::string tag = nextScriptParameterText(call.parameters);
    return call.target.hasTag(tag);
}

// 15: the caller is the player actor itself.
bool callerIsPlayer(const ScriptCall& call) { return call.caller && call.player && call.caller == call.player; }

// 19: an actor with the id exists in the world (no stand-in for the player).
bool actorExists(const ScriptCall& call) {
    const int32_t actorId = nextScriptParameterInt(call.parameters);
    return call.world.getActor(actorId) != nullptr;
}

// 20: the actor exists and the bot target's brain follows it.
bool isFollowing(const ScriptCall& call) {
    const int32_t leaderId = nextScriptParameterInt(call.parameters);
    if (!call.world.getActor(leaderId) || call.target.type != ActorBot) return false;
    const Brain* brain = call.target.getBrain();
    return brain && brain->leaderId == leaderId;
}

// 21: one of the player's followers shows the name, letter case ignored; needs the player.
bool playerHasFollower(const ScriptCall& call) {
    if (!call.player) return false;
    const std::string name = nextScriptParameterText(call.parameters);
    Brain* brain = call.player->getBrain();
    if (!brain) return false;
    const std::vector<int32_t> followers = brain->getFollowers();
    for (const int32_t followerId : followers) {
        const Actor* follower = call.world.getActor(followerId);
        if (follower && equalsIgnoreCase(follower->getDisplayName(true), name)) return true;
    }
    return false;
}

// 22: the bot target has a skill of exactly that name.
bool hasSkill(const ScriptCall& call) {
    if (call.target.type != ActorBot) return false;
    const std::string skill = nextScriptParameterText(call.parameters);
    for (const ActorSkill& own : call.target.skills)
        if (own.name == skill) return true;
    return false;
}

// 25: the bot target's attitude toward the player's side is below 0; needs the player.
bool isHostileToPlayer(const ScriptCall& call) {
    if (!call.player) return false;
    return call.target.type == ActorBot && call.target.getRelationToSide(call.player->getSide()) < 0.0;
}

// 26: v exceeds the target's speed (single precision).
bool isSlowerThan(const ScriptCall& call) {
    const double v = nextScriptParameterNumber(call.parameters, 0.0);
    const float vx = static_cast<float>(call.target.getVelocityX());
    const float vy = static_cast<float>(call.target.getVelocityY());
    return v > std::sqrt(vx * vx + vy * vy);
}

// 28: the target is speaking.
bool isSpeaking(const ScriptCall& call) { return call.target.isSpeaking(); }

// 83: the player or a bot following the player (table order) is poisoned; needs the player.
bool partyIsPoisoned(const ScriptCall& call) {
    if (!call.player) return false;
    if (call.player->isPoisoned()) return true;
    for (const Actor* actor : call.world.actors) {
        if (!actor || actor->type != ActorBot) continue;
        const Brain* brain = actor->getBrain();
        if (brain && brain->leaderId == call.player->id && actor->isPoisoned()) return true;
    }
    return false;
}

// 84: there is a player and it is poisoned.
bool playerIsPoisoned(const ScriptCall& call) { return call.player && call.player->isPoisoned(); }

// 85: the target is poisoned.
bool isPoisoned(const ScriptCall& call) { return call.target.isPoisoned(); }

// 93: p exceeds the bot target's health in whole percent (rounded up); true at once for
// anything but a bot.
bool healthPercentBelow(const ScriptCall& call) {
    if (call.target.type != ActorBot) return true;
    const double p = nextScriptParameterNumber(call.parameters, 0.0);
    return p > std::ceil(ActorGetHealthPercent(&call.target) * 100.0);
}

// 94: the bot target has a live attack task.
bool isAttacking(const ScriptCall& call) {
    const Brain* brain = call.target.type == ActorBot ? call.target.getBrain() : nullptr;
    return brain && brain->hasLiveAttackTask(false);
}

// 109: a bot of the id is alive.
bool botIsAlive(const ScriptCall& call) {
    const int32_t actorId = nextScriptParameterInt(call.parameters);
    return call.world.isBotAlive(actorId);
}

// 110: the target's mana is below p percent of its maximum; true without a mana pool.
bool manaPercentBelow(const ScriptCall& call) {
    const double p = nextScriptParameterNumber(call.parameters, 0.0);
    const double maxMana = call.target.getMaxMana();
    if (maxMana == 0.0) return true;
    return call.target.getVariable(VarMana) / maxMana < p * 0.01;
}

// 132: the target faces within half the width of the direction (both in degrees).
bool isFacing(const ScriptCall& call) {
    const double direction = wrapAngle(nextScriptParameterNumber(call.parameters, 0.0) * kDegreesToRadians);
    const double width = wrapAngle(nextScriptParameterNumber(call.parameters, 0.0) * kDegreesToRadians);
    const double facing = wrapAngle(-call.target.getAngle());
    return std::fabs(angleDifference(direction, facing)) <= std::fabs(width) * 0.5;
}

// 209: the bot target's brain has nothing to do.
bool isIdle(const ScriptCall& call) {
    const Brain* brain = call.target.type == ActorBot ? call.target.getBrain() : nullptr;
    return brain && brain->isIdle();
}

} // namespace

void installActorConditions() {
    setScriptConditionHandler(2, animationIsPlaying);
    setScriptConditionHandler(3, isPlayer);
    setScriptConditionHandler(9, isHidden);
    setScriptConditionHandler(13, hasTag);
    setScriptConditionHandler(15, callerIsPlayer);
    setScriptConditionHandler(19, actorExists);
    setScriptConditionHandler(20, isFollowing);
    setScriptConditionHandler(21, playerHasFollower);
    setScriptConditionHandler(22, hasSkill);
    setScriptConditionHandler(25, isHostileToPlayer);
    setScriptConditionHandler(26, isSlowerThan);
    setScriptConditionHandler(28, isSpeaking);
    setScriptConditionHandler(83, partyIsPoisoned);
    setScriptConditionHandler(84, playerIsPoisoned);
    setScriptConditionHandler(85, isPoisoned);
    setScriptConditionHandler(93, healthPercentBelow);
    setScriptConditionHandler(94, isAttacking);
    setScriptConditionHandler(109, botIsAlive);
    setScriptConditionHandler(110, manaPercentBelow);
    setScriptConditionHandler(132, isFacing);
    setScriptConditionHandler(209, isIdle);
}

} // namespace scriptconditions
