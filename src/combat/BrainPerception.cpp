// What a bot notices: the target search with its filter, the enemy scan, the sight and
// walk line tests, the in-combat test and the reactions to hits and shots.
#include <cmath>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "combat/BrainInternal.h"
#include "content/Race.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

// Carries the filter's arguments through the search's untyped user pointer.
struct TargetSearch {
    Brain* brain;
    float relMin;
    float relMax;
    float seenBefore;
};

bool acceptsSearchTarget(Actor* candidate, void* userData) {
    TargetSearch& search = *static_cast<TargetSearch*>(userData);
    return search.brain->acceptsTarget(candidate, search.relMin, search.relMax, search.seenBefore);
}

// Matches another bot whose brain is attacking the actor passed as user data.
bool attacksOwner(Actor* candidate, void* userData) {
    const Actor* owner = static_cast<const Actor*>(userData);
    return candidate->type == ActorBot && candidate != owner && candidate->aiBrain &&
           candidate->aiBrain->isAttacking(owner);
}

// The race's sight plus the actor's see-distance bonus variable.
float sightDistance(const Brain& b, const Race& race) {
    return race.seeDistance + static_cast<float>(b.owner->getVariable(brainvar::kSeeDistanceAdd));
}

} // namespace

Actor* Brain::findTarget(float radius, float relMin, float relMax, float seenBefore) {
    if (!world || !owner) return nullptr;
    TargetSearch search{this, relMin, relMax, seenBefore};
    // Returns the nearest actor within the radius that acceptsTarget lets through.
    return world->findNearestActor(2, acceptsSearchTarget, &search, owner->x, owner->y, radius);
}

bool Brain::acceptsTarget(Actor* candidate, float relMin, float relMax, float seenBefore) {
    if (!candidate || !owner || candidate->type != ActorBot || candidate == owner) return false;
    const double health = candidate->getVariable(brainvar::kHealth);
    if (health <= 0.0) return false;
    // An invulnerable bot at 1.1 health or less is skipped unless its id is a player's.
    if (candidate->isInvulnerable() && health <= 1.1 && !isPlayerActorId(candidate->id)) return false;
    const Race* candidateRace = InfoHandler::getRace(candidate->raceId, true);
    if (candidateRace && candidateRace->nonHostile) return false;
    if (!isClearSight(owner->x, owner->y, candidate->x, candidate->y, &owner->rayIgnoredActors)) return false;
    // A player's brain also ignores bots outside the visible area and races marked as not to be
    // auto-attacked.
    if (isPlayer()) {
        if (isOutsideVisibleArea(candidate->x, candidate->y, 0)) return false;
        if (candidateRace && candidateRace->noPlayerAutoAttack) return false;
    }
    // A non-zero seenBefore with relMin of at least zero makes a newcomer test. The candidate's
    // seen time is stamped now on every call, even when the relation test then fails. It is
    // rejected if it was last seen after seenBefore. Example: with clock minus 30, a bot seen 10 s
    // ago is rejected, while one seen 40 s ago or never is accepted once.
    if (seenBefore != 0.0f && relMin >= 0.0f) {
        const float last = getSeenTime(candidate->id);
        setSeenTime(candidate->id, static_cast<float>(world ? world->getClock() : 0.0));
        if (last > 0.0f && last > seenBefore) return false;
    }
    // The lower of the two relations decides, and both bounds are inclusive.
    const double rel =
        std::min(owner->getRelationToSide(candidate->side), candidate->getRelationToSide(owner->side));
    return relMin <= rel && rel <= relMax;
}

void Brain::lookForEnemies() {
    const Race* r = race();
    if (!r || !owner || !world) return;
    const float sight = sightDistance(*this, *r);
    Actor* candidate = findTarget(sight, -1.0f, -0.01f, 0.0f);
    const int32_t current = getAttackTargetId();
    // A follower without a target takes its leader's live attack target, overriding its own find.
    if (current == -1 && leaderId != -1) {
        const Actor* leader = world->getActor(leaderId);
        if (leader && leader->aiBrain && leader->aiBrain->hasLiveAttackTask(false))
            candidate = world->getActor(leader->aiBrain->getAttackTargetId());
    }
    if (candidate) {
        const float m = r->masterAttackOffset;
        // Attacks can be redirected to the candidate's master. Example: with an offset of 1 and
        // the candidate at 5 units (squared 25), a master counts when its squared distance is
        // under 25 + 20.25, that is within about 6.7 units.
        if (!isPlayer() && r->moveSpeed > 0.0f && m != 0.0f && candidate->aiBrain) {
            Actor* master = world->getActor(candidate->aiBrain->leaderId);
            if (master && ActorGetHealthPercent(master) > 0.0) {
                const float toMaster = owner->distanceSquaredTo(*master);
                const float toCandidate = owner->distanceSquaredTo(*candidate);
                if (toMaster < m * toCandidate + (4.5f * m) * (4.5f * m)) candidate = master;
            }
        }
        // Only a new target restarts the tasks: a short look of up to 1.5 s, then melee. The
        // current target keeps its tasks.
        if (candidate->id != current) {
            owner->setAiStatusText("Found enemy");
            clearTasks();
            addTask(TaskLookAtActor, candidate, 0.0f, 0.0f, randomFloat(0.0f, 1.5f), false);
            owner->playSound(r->noticeEnemySound);
            addTask(TaskAttackMelee, candidate, 0.0f, 0.0f, 0.0f, false);
        }
        return;
    }
    // Idle bots without a leader, and not restless, turn to look at a friendly bot they have not
    // seen in the last 30 seconds.
    if (r->AIIdleStrategy != "restless" && isIdle() && leaderId == -1) {
        Actor* newcomer = findTarget(sight, 0.0f, 1.0f, static_cast<float>(world->getClock() - 30.0));
        if (newcomer) {
            owner->setAiStatusText("See new bot");
            clearTasks();
            addTask(TaskLookAtActor, newcomer, 0.0f, 0.0f, randomFloat(2.0f, 4.0f), false);
        }
    }
}

bool Brain::isClearSight(float x1, float y1, float x2, float y2, const std::vector<int32_t>* ignoreList) {
    ProfilerScope section(brainsection::kIsClearLine);
    const float d2 = braingeo::distanceSquared(x1, y1, x2, y2);
    // Points under about 0.25 units apart are always in sight.
    if (d2 < 0.06f) return true;
    const Race* r = race();
    if (!owner || !world || !r) return false;
    float sight = sightDistance(*this, *r);
    // A stunned bot sees half as far.
    if (owner->isStunned()) sight *= 0.5f;
    if (std::sqrt(d2) > sight) return false;
    return world->isLineFree(x1, y1, x2, y2, owner, owner->collideTerrain != 0, owner->collideObjects != 0,
                             ignoreList, true, true);
}

bool Brain::isClearWalk(float x1, float y1, float x2, float y2, const std::vector<int32_t>* ignoreList,
                        bool corridor) {
    ProfilerScope section(brainsection::kIsClearLine);
    const float d2 = braingeo::distanceSquared(x1, y1, x2, y2);
    if (d2 < 0.06f) return true;
    if (!owner || !world) return false;
    const bool walls = owner->collideTerrain != 0;
    const bool objects = owner->collideObjects != 0;
    if (!world->isLineFree(x1, y1, x2, y2, owner, walls, objects, ignoreList, false, false)) return false;
    if (!corridor) return true;
    const float length = std::sqrt(d2);
    // Half-unit offset perpendicular to the line. Example: from (0,0) to (4,0) the side lines run
    // at y = 0.5 and y = -0.5, making a one-unit-wide corridor.
    const float sideX = -(y2 - y1) / length * 0.5f;
    const float sideY = (x2 - x1) / length * 0.5f;
    return world->isLineFree(x1 + sideX, y1 + sideY, x2 + sideX, y2 + sideY, owner, walls, objects, ignoreList,
                             false, false) &&
           world->isLineFree(x1 - sideX, y1 - sideY, x2 - sideX, y2 - sideY, owner, walls, objects, ignoreList,
                             false, false);
}

bool Brain::isInCombat() {
    // The 15-unit scan runs only once inCombatTimer has run down; it then sets the timer to 0.5
    // and caches the result.
    if (inCombatTimer <= 0.0f) {
        inCombatTimer = 0.5f;
        inCombat = (owner && world && world->findNearestActor(2, attacksOwner, owner, owner->x, owner->y, 15.0))
                       ? 1
                       : 0;
    }
    return inCombat != 0;
}

void Brain::retaliate(Actor* attacker) {
    // Followers and bots not hostile to the attacker's side do not strike back.
    if (!attacker || !owner || leaderId != -1) return;
    if (owner->getRelationToSide(attacker->side) >= 0.0) return;
    if (const Race* r = race()) owner->playSound(r->noticeEnemySound);
    addTask(TaskAttackMelee, attacker, 0.0f, 0.0f, 0.0f, true);
}

void Brain::onHit(Actor* attacker, bool silent, float amount) {
    if (!owner || attacker == owner) return;
    if (!silent && attacker) combatAnimationTime = 5.0f;
    // A non-silent hit from a race with preventAutoCombat causes no reaction beyond the animation
    // time.
    if (attacker && attacker->type == ActorBot && attacker->raceId > 0 && !silent) {
        const Race* attackerRace = InfoHandler::getRace(attacker->raceId, true);
        if (attackerRace && attackerRace->preventAutoCombat) return;
    }
    if (!hasLiveAttackTask(false)) retaliate(attacker);
    // A player's brain with an empty task list also fights back against a hitter within 5 units
    // when retaliate left no attack task, as happens for a side that is not hostile.
    if (amount > 0.0f && isPlayer() && !hasLiveAttackTask(false) && tasks.empty() && attacker &&
        owner->distanceSquaredTo(*attacker) < 25.0f)
        addTask(TaskAttackMelee, attacker, 0.0f, 0.0f, 0.0f, false);
}

void Brain::onShotAt(Actor* attacker) {
    if (!owner || attacker == owner) return;
    // Being shot at resets the chase time before the same retaliation as a hit.
    chaseTime = 0.0f;
    if (!hasLiveAttackTask(false)) retaliate(attacker);
}
