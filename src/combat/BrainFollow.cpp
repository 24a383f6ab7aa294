// Following a leader: the place in its formation, the catch-up of a follower left far
// behind off screen, the leader's side and attitudes, and fighting beside it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "combat/BrainInternal.h"
#include "content/Race.h"
#include "content/Side.h"
#include "engine/MathHelpers.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "world/DebugView.h"
#include "world/World.h"

namespace {

// Whether a follower with these weapons keeps out of a fight against a race of that
// attack strategy.
bool holdsBack(const std::string& strategy, bool melee, bool ranged, bool leaderMelee) {
    // Against "melee" races ranged followers hold back, and against "ranged" melee ones do. Under
    // "player" a follower joins only if its melee state matches the leader's. Under "playerOrBow"
    // only a melee follower behind a non-melee leader holds back.
    if (strategy == "melee") return ranged;
    if (strategy == "ranged") return melee;
    if (strategy == "player") return melee != leaderMelee;
    if (strategy == "playerOrBow") return melee && !leaderMelee;
    return false;
}

} // namespace

// Called each frame for a follower. It keeps the formation count, copies the leader's side,
// decides whether to join the leader's fight, and otherwise walks to its slot. The last lines set
// speedFactor even while attacking.
void Brain::followLeader(float dt) {
    if (!owner || !world) return;
    Actor& a = *owner;
    speedFactor = 1.0f;
    bool attacking = hasLiveAttackTask(false);
    Actor* leader = world->getActor(leaderId);
    // Lost time adds up across frames; after more than 2 seconds the follower forgets its leader.
    if (!leader || leader->type != ActorBot || !leader->aiBrain) {
        leaderLostTime += dt;
        if (leaderLostTime > 2.0f) {
            leaderLostTime = 0.0f;
            leaderId = -1;
        }
        return;
    }
    Brain& leaderBrain = *leader->aiBrain;
    const bool leaderAttacking = leaderBrain.hasLiveAttackTask(false);
    // A follower busy with its own tasks is left alone while neither it nor its leader fights.
    if (!tasks.empty() && !leaderAttacking && !attacking) return;

    formationTimer -= dt;
    // Recounts every 1.1 seconds: the index is this bot's position among bots with the same
    // leader, in world actor order. With a fixed angle or distance, or when pointer-steered after
    // the player, the count stays 0.
    if (formationTimer <= 0.0f) {
        formationTimer = 1.1f;
        formationCount = 0;
        if (formationAngle == 0.0f && formationDistance == 0.0f && !(steeredByPointer && followsPlayer())) {
            for (const Actor* other : world->actors) {
                if (!other || other->type != ActorBot || !other->aiBrain || other->aiBrain->leaderId != leaderId)
                    continue;
                if (other == owner) formationIndex = formationCount;
                ++formationCount;
            }
        }
    }

    const float dist = std::sqrt(a.distanceSquaredTo(*leader));
    const bool inSight = isClearSight(a.x, a.y, leader->x, leader->y, &a.rayIgnoredActors);
    if (dist > 8.0f) enemyScanTimer = 1.0f;

    if (attacking) {
        Actor* target = world->getActor(getAttackTargetId());
        // A target that shares the leader is made friendly (relation 1), so followers stop
        // fighting each other.
        if (target && target->type == ActorBot && hasSameLeader(target)) a.setRelationToSide(target->side, true, 1.0);
    }

    // Catch-up out of view (margin 4) when more than 15 units away: it jumps toward the leader by
    // a random 1 to dist − 15, e.g. 1 to 5 at a distance of 20. It jumps only if that spot is
    // reachable from the leader.
    if (isOutsideVisibleArea(a.x, a.y, 4) && dist > 15.0f) {
        float offsetX = leader->x - a.x;
        float offsetY = leader->y - a.y;
        setVectorLength(offsetX, offsetY, randomFloat(1.0f, dist - 15.0f));
        const float toX = a.x + offsetX;
        const float toY = a.y + offsetY;
        if (world->pathFinder.isReachable(leader->x, leader->y, toX, toY)) {
            a.removeJointsExcept(leader->id);
            a.setPosition(toX, toY);
        }
    }

    a.side = leader->side;
    // Relations are copied for every known side up to 256, the range of the uint8_t side id.
    for (size_t i = 0; i < sideTable.size() && i < 256; ++i) {
        const uint8_t side = static_cast<uint8_t>(i);
        a.setRelationToSide(side, true, leader->getRelationToSide(side));
    }

    const Race* r = race();
    auto fallBack = [&] {
        clearTasks();
        moveToFormationSlot(leader, formationIndex, formationCount);
    };
    if (r) {
        // Below 20% health and stunned, a follower breaks off any fight.
        if (ActorGetHealthPercent(&a) < 0.2 && a.isStunned()) {
            if (attacking) fallBack();
        } else if (r->nonHostile || !r->imitateHostAttackTarget) {
        } else if (r->imitateHostAttackPattern) {
            // In imitation mode it mirrors the leader's target, clearing its tasks and adding a
            // fresh attack on each frame the leader fights, unless holdsBack rules it out.
            if (!leaderAttacking) {
                if (attacking) fallBack();
            } else {
                Actor* target = world->getActor(leaderBrain.getAttackTargetId());
                const Race* targetRace = target ? InfoHandler::getRace(target->raceId, true) : nullptr;
                const std::string strategy = targetRace ? targetRace->attackWithStrategy : std::string();
                if (holdsBack(strategy, wieldsMeleeWeapon(), wieldsRangedWeapon(), leaderBrain.wieldsMeleeWeapon())) {
                    if (attacking) fallBack();
                } else {
                    clearTasks();
                    addTask(TaskAttackMelee, target, 0.0f, 0.0f, 0.0f, false);
                    attacking = true;
                }
            }
        } else {
            // Otherwise it joins the leader's fight only within 10 units, and a player's follower
            // more than 15 units away breaks off.
            if (!attacking && dist < 10.0f && leaderAttacking) {
                addTask(TaskAttackMelee, world->getActor(leaderBrain.getAttackTargetId()), 0.0f, 0.0f, 0.0f, false);
                attacking = true;
            }
            if (attacking && dist > 15.0f && isPlayerActorId(leader->id)) fallBack();
        }
    }

    if (!attacking) {
        if ((!inSight && dist > 6.0f) || steeredByPointer) moveToFormationSlot(leader, formationIndex, formationCount);
        speedFactor = 1.0f;
        if (inSight) {
            moveToFormationSlot(leader, formationIndex, formationCount);
            const float toGoal = std::sqrt(braingeo::distanceSquared(a.x, a.y, goalX, goalY));
            // Stops within 0.8 of the slot and reaches full speed at 2.8.
            speedFactor = std::clamp((toGoal - 0.8f) * 0.5f, 0.0f, 1.0f);
        }
        a.setSpeedMultiplier(5.0);
        if (!path.empty() && dist > 3.0f) {
            a.setAimX(path.front().x);
            a.setAimY(path.front().y);
        } else {
            a.setAimX(leader->x);
            a.setAimY(leader->y);
        }
    }
    // Applies in every state: beyond 10 units it rushes at 1.5, and within 0.7 it slows to half.
    if (dist > 10.0f) speedFactor = 1.5f;
    if (dist < 0.7f) speedFactor = 0.5f;
}

void Brain::moveToFormationSlot(Actor* leader, int32_t index, int32_t count) {
    if (!owner || !leader) return;
    Actor& a = *owner;
    holdGoal = 0;
    // Pointer steering: after the player it follows the mouse, updating the goal only when the
    // mouse moved more than 1 unit; otherwise the goal is the leader itself.
    if (steeredByPointer) {
        if (followsPlayer()) {
            View* view = a.sceneView ? a.sceneView : theView;
            if (view) {
                const vmath::Vector3 mouse = view->getMouseWorldPosition(0.0f, {});
                if (braingeo::distanceSquared(mouse.x, mouse.y, goalX, goalY) > 1.0f) {
                    goalX = mouse.x;
                    goalY = mouse.y;
                }
            }
        } else {
            goalX = leader->x;
            goalY = leader->y;
        }
        return;
    }
    float offset = 0.0f;
    // Example: index 2 gives a distance of 0.7·2 + 1.5 = 2.9. The offsets spread slots to
    // alternating sides of the leader.
    float distance = static_cast<float>(index) * 0.7f + 1.5f;
    if (count == 2) {
        offset = index == 0 ? -0.3f : (index == 1 ? 0.3f : 0.0f);
    } else if (count > 2) {
        static const float kOffsets[] = {0.0f, 0.3f, -0.3f, 0.6f, -0.6f};
        offset = index >= 0 && index <= 4 ? kOffsets[index] : 0.0f;
    }
    if (formationAngle != 0.0f) offset = formationAngle;
    if (formationDistance != 0.0f) distance = formationDistance;
    const float d2 = a.distanceSquaredTo(*leader);
    const float near = std::min(distance, 1.5f);
    const std::vector<int32_t>* ignore = &a.rayIgnoredActors;
    // Too far: the goal lies between leader and follower, turned by the offset. It shrinks by 0.2
    // steps of distance until the walk to the leader is clear; a factor of 0 puts the goal on the
    // leader.
    if (d2 > distance * distance) {
        for (float f = 1.0f; f >= 0.0f; f -= 0.2f) {
            const float angle = std::atan2(leader->y - a.y, leader->x - a.x) + offset;
            goalX = leader->x - std::cos(angle) * f * distance;
            goalY = leader->y - std::sin(angle) * f * distance;
            if (isClearWalk(goalX, goalY, leader->x, leader->y, ignore, false)) break;
        }
    } else if (d2 < near * near) {
        float vx = leader->x - a.x;
        float vy = leader->y - a.y;
        if (vx * vx + vy * vy <= 0.001f) {
            vx = near;
            vy = 0.0f;
        } else {
            setVectorLength(vx, vy, near);
        }
        if (isClearWalk(leader->x - vx, leader->y - vy, leader->x, leader->y, ignore, false)) {
            goalX = leader->x - vx;
            goalY = leader->y - vy;
        }
    }
    if (showPathDebug)
        DebugView::addLine(vmath::Vector3{a.x, a.y, 0.0f}, vmath::Vector3{goalX, goalY, 0.0f}, 0xFF00FF00u);
}
