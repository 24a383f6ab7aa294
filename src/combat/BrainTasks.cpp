// Task execution: the first task of the list runs once per frame through the handler of
// its kind, which walks, faces, uses, picks up, talks or chats and decides when the task
// is done. A task whose target no longer exists is removed.
#include <box2d/box2d.h>

#include <cmath>
#include <string>

#include "actor/Actor.h"
#include "actor/Inventory.h"
#include "combat/Brain.h"
#include "combat/BrainInternal.h"
#include "content/Race.h"
#include "engine/MathHelpers.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

using braingeo::distanceSquared;

void aimAt(Actor& a, double x, double y) {
    a.setAimX(x);
    a.setAimY(y);
}

// Aims at the first waypoint when there is a path, else at the point.
void aimAlongPath(Brain& b, Actor& a, double x, double y) {
    if (!b.path.empty())
        aimAt(a, b.path.front().x, b.path.front().y);
    else
        aimAt(a, x, y);
}

// True when any animation of the list is playing; this keeps playRandomFrom and idleTask from
// restarting an animation in the middle of its play.
bool anyPlaying(const Actor& a, const std::vector<int32_t>& list) {
    for (int32_t index : list)
        if (a.isAnimationPlaying(index)) return true;
    return false;
}

void playRandomFrom(Actor& a, const std::vector<int32_t>& list) {
    if (list.empty() || anyPlaying(a, list)) return;
    const uint32_t index = randomInt(0, static_cast<uint32_t>(list.size()));
    a.playAnimation(list[index], randomFloat(10.0f, 30.0f), 0.0f, false, false, false, -1, false);
}

void say(Actor& a, const std::string& text, float seconds) {
    SpeechLine line;
    line.text = text;
    line.duration = seconds;
    a.say(line);
}

// Walks toward the target's current position every frame. The task ends once the target's position
// lies inside the owner's shape or the two bodies touch. The aim uses the task's stored point only
// when there is no path.
void followTask(Brain& b, Actor& a, Actor& target) {
    ProfilerScope section(brainsection::kActionFollowActor);
    b.speedFactor = 0.95f;
    a.setSpeedMultiplier(5.0);
    const BrainTask& task = b.tasks.front();
    aimAlongPath(b, a, task.x, task.y);
    b.setGoal(target.x, target.y);
    if (a.containsPoint(target.x, target.y) || a.isTouching(static_cast<uint32_t>(target.id))) b.popTask();
}

void goToTask(Brain& b, Actor& a) {
    ProfilerScope section(brainsection::kActionGoto);
    b.speedFactor = 0.95f;
    a.setSpeedMultiplier(4.0);
    const BrainTask task = b.tasks.front();
    b.setGoal(task.x, task.y);
    // Ends as soon as the point lies within the owner's shape; otherwise the goal is refreshed
    // every frame.
    if (a.containsPoint(task.x, task.y)) {
        b.popTask();
        return;
    }
    // Click-to-walk: the player turns to where it walks as fast as the mouse walk turns it.
    if (getOptions().controlMode == 1 && b.isPlayer()) a.setSpeedMultiplier(10.0);
    aimAlongPath(b, a, task.x, task.y);
}

// Faces the target and stands still. This task ends only through its param timer in runFirstTask
// or when its target disappears.
void lookAtTask(Brain& b, Actor& a, Actor& target) {
    ProfilerScope section(brainsection::kActionLookAt);
    b.speedFactor = 0.95f;
    aimAt(a, target.x, target.y);
    b.holdPosition();
}

void lookAroundTask(Brain& b, Actor& a, const Race& race) {
    ProfilerScope section(brainsection::kActionLookAround);
    b.holdPosition();
    b.stopAiming();
    b.speedFactor = 0.95f;
    a.setSpeedMultiplier(4.0);
    playRandomFrom(a, race.headTurningAnimationsList);
}

// TaskStop runs the same code as TaskIdle but starts no animation; both stop movement and aiming
// every frame.
void idleTask(Brain& b, Actor& a, const Race& race, bool stop) {
    ProfilerScope section(brainsection::kActionIdle);
    const std::vector<int32_t>& list = race.idleAnimationsList;
    if (!stop && !list.empty() && !anyPlaying(a, list)) {
        const uint32_t n = static_cast<uint32_t>(list.size());
        uint32_t index = randomInt(0, n);
        // With more than one idle animation, the index is drawn again until it differs from the
        // last one played, so the same idle animation never plays twice in a row. With a single
        // animation, that animation simply repeats.
        if (n > 1)
            while (static_cast<int32_t>(index) == b.lastIdleAnimation) index = randomInt(0, n);
        b.lastIdleAnimation = static_cast<int32_t>(index);
        a.playAnimation(list[index], randomFloat(10.0f, 30.0f), 0.0f, false, false, false, -1, false);
    }
    b.speedFactor = 0.95f;
    a.setSpeedMultiplier(0.0);
    b.holdPosition();
    b.stopAiming();
}

// The task's x field holds the flee radius here. For example, with x at 5 and the target 3 units
// away, the owner moves straight away from the target at race move speed and aims that way. At 5
// units or more, it stands.
void evadeTask(Brain& b, Actor& a, Actor& target, const Race& race) {
    float vx = a.x - target.x;
    float vy = a.y - target.y;
    if (std::sqrt(vx * vx + vy * vy) < b.tasks.front().x) {
        setVectorLength(vx, vy, 1.0f);
        b.clearGoal();
        b.setMoveVector(vx * race.moveSpeed, vy * race.moveSpeed);
        aimAt(a, a.x + vx, a.y + vy);
    } else {
        b.holdPosition();
    }
}

// Shared by the use, act-interested and talk-to-player tasks. It picks an approach point and then
// walks to it or holds there. For use and talk tasks, it also finishes the interaction once the
// owner is close and facing the target.
void useTask(Brain& b, Actor& a, Actor& target, const Race& race) {
    ProfilerScope section(brainsection::kActionUseActor);
    World& world = *b.world;
    b.speedFactor = 0.95f;
    BrainTask& task = b.tasks.front();
    const int32_t type = task.type;
    const bool targetIsBot = target.type == ActorBot;
    // Bots and bodies with mass can move, so the approach point follows them every frame. A static
    // target's point is chosen only once, while the task's point is still zero.
    if (targetIsBot || (target.body && target.body->GetMass() != 0.0f)) {
        task.x = target.x;
        task.y = target.y;
    } else if (task.x == 0.0f && task.y == 0.0f) {
        task.x = target.x;
        task.y = target.y;
        // When the target itself is unreachable, the approach point becomes the first reachable
        // cell of the 3x3 grid of points one unit apart around the target. If none is reachable,
        // the target's own point stays.
        if (!world.pathFinder.isReachable(a.x, a.y, target.x, target.y)) {
            bool found = false;
            for (int32_t i = -1; i <= 1 && !found; ++i)
                for (int32_t j = -1; j <= 1 && !found; ++j) {
                    const float px = target.x + static_cast<float>(i);
                    const float py = target.y + static_cast<float>(j);
                    if (world.pathFinder.isReachable(a.x, a.y, px, py)) {
                        task.x = px;
                        task.y = py;
                        found = true;
                    }
                }
        }
    }
    const float d2 = distanceSquared(a.x, a.y, target.x, target.y);
    const float p2 = distanceSquared(a.x, a.y, task.x, task.y);
    float reachable2 = p2;
    // Within two units (d2 below 4), the point snaps to the target, and a ray from the owner to
    // the target measures how far the owner can actually get. A ray that hits nothing leaves hitX
    // at kNoHit, so the path distance is kept.
    if (d2 < 4.0f) {
        task.x = target.x;
        task.y = target.y;
        float hitX = 0.0f, hitY = 0.0f, normalX = 0.0f, normalY = 0.0f;
        constexpr float kNoHit = 3.0e38f;
        hitX = kNoHit;
        raycast(a.x, a.y, target.x, target.y, a.rayIgnoredActors, &a, hitX, hitY, normalX, normalY, true, true, true,
                false);
        if (hitX != kNoHit) reachable2 = distanceSquared(a.x, a.y, hitX, hitY);
    }
    const bool touching = a.isTouching(static_cast<uint32_t>(target.id));
    const float ownReach = a.shapeHeight + 0.1f;
    // Talk and interest tasks stop within 3 units of a bot target, or within the owner's height
    // plus 0.1 of any other target. An interested bot then turns its task into just looking at the
    // target.
    if (type == TaskTalkToPlayer || type == TaskActInterested) {
        const float reach = targetIsBot ? 3.0f : ownReach;
        if (touching || reach * reach > reachable2) {
            b.holdPosition();
            if (type == TaskActInterested) task.type = TaskLookAtActor;
        } else {
            b.setGoal(task.x, task.y);
        }
    } else {
        b.setGoal(task.x, task.y);
    }
    aimAlongPath(b, a, target.x, target.y);
    // Only use and talk-to-player tasks go on to the interaction; act-interested ends its frame
    // after moving.
    if (type != TaskUseActor && type != TaskTalkToPlayer) return;

    const bool inSight = b.isClearSight(a.x, a.y, target.x, target.y, &a.rayIgnoredActors);
    // With a player target, the task is dropped and a conversation starts once the player is in
    // clear sight and the approach point is within 4 units (p2 below 16).
    if (isPlayerActorId(target.id)) {
        if (!getSinglePlayer().getPlayer()) return;
        if (inSight && p2 < 16.0f) {
            b.popTask();
            getSinglePlayer().startConversation(a.id);
        }
        return;
    }
    const double aimError = std::fabs(a.getAimAngleError());
    // The owner must face the target first: its aim error must be below 0.5 for a bot target and
    // below 0.1 for anything else.
    if (aimError >= (targetIsBot ? 0.5 : 0.1)) return;
    const bool close = touching || a.containsPoint(task.x, task.y) || (ownReach * ownReach > reachable2 && d2 < 4.0f);
    if (!close) return;
    if (race.useAnimation >= 0) a.playAnimation(race.useAnimation, 20.0f, 0.0f, false, false, false, -1, false);
    // An item target is given to the owner and removed from the world. The item is then activated
    // in its slot when the give returned a slot.
    if (target.type == ActorItem) {
        const int32_t slot = ActorGiveItem(&a, target.itemTypeId, target.itemCount, -1, true, false, -1,
                                           target.itemAmount, target.itemValue);
        world.removeActor(&target);
        if (slot >= 0) a.activateItemInSlot(slot, true, false);
        return; // the task ends next frame, when its target is gone
    }
    target.activateUseScripts(&a);
    // Use scripts may change the task list, so the front task is turned into a 2 to 6 second look
    // at the target only if it still points at this target.
    if (!b.tasks.empty() && b.tasks.front().targetId == target.id) {
        b.tasks.front().type = TaskLookAtActor;
        b.tasks.front().param = randomFloat(2.0f, 6.0f);
    }
    b.holdPosition();
}

// Keeps the pair at about the sum of both races' talk distances. Beyond that sum plus 0.4, the
// owner approaches: straight when the walk is clear, otherwise by path. Nearer than the sum, it
// backs off at a tenth of move speed. In between, it holds its position, or paths toward the
// partner when the walk is blocked.
void chatTask(Brain& b, Actor& a, Actor& partner, const Race& race) {
    ProfilerScope section(brainsection::kActionChat);
    b.speedFactor = 0.95f;
    if (partner.getVariable(brainvar::kHealth) <= 0.0) {
        b.popTask();
        return;
    }
    const Race* partnerRace = InfoHandler::getRace(partner.raceId, true);
    const bool walkable = b.isClearWalk(a.x, a.y, partner.x, partner.y, &a.rayIgnoredActors, false);
    const float d2 = distanceSquared(a.x, a.y, partner.x, partner.y);
    const float talk = race.talkDistance + (partnerRace ? partnerRace->talkDistance : 0.0f);
    float dirX = partner.x - a.x;
    float dirY = partner.y - a.y;
    setVectorLength(dirX, dirY, 1.0f);
    if (d2 > talk + 0.4f) {
        if (!walkable) {
            b.setGoal(partner.x, partner.y);
        } else {
            b.clearGoal();
            b.speedFactor = std::min(d2 + 1.0f - talk, 1.0f);
            b.setMoveVector(dirX * race.moveSpeed * b.speedFactor, dirY * race.moveSpeed * b.speedFactor);
        }
    } else if (d2 < talk) {
        b.clearGoal();
        b.setMoveVector(-dirX * race.moveSpeed * 0.1f, -dirY * race.moveSpeed * 0.1f);
    } else if (walkable) {
        b.holdPosition();
    } else {
        b.setGoal(partner.x, partner.y);
    }
    aimAt(a, partner.x, partner.y);
    // Chatting and talk animations only happen within talk distance plus one.
    if (d2 >= (talk + 1.0f) * (talk + 1.0f)) return;
    // A chat entry is split at its first slash. The part before the slash is the owner's line and
    // the part after is the partner's reply. The lines made only of spaces are queued as 5 and 4
    // second pauses around each spoken line.
    if (a.getSpeechLineCount() == 0 && partner.getSpeechLineCount() == 0 && randomInt(0, 2) == 0 &&
        !race.chat.empty()) {
        const std::string& entry = race.chat[randomInt(0, static_cast<uint32_t>(race.chat.size()))];
        const size_t slash = entry.find('/');
        say(a, entry.substr(0, slash), 5.0f);
        say(a, " ", 5.0f);
        say(a, "  ", 4.0f);
        say(partner, " ", 5.0f);
        if (slash != std::string::npos) say(partner, entry.substr(slash + 1), 5.0f);
        say(partner, "  ", 4.0f);
    }
    playRandomFrom(a, race.talkAnimationsList);
}

} // namespace

// Runs only the front task each frame. A positive param is a lifetime that counts down by dt and
// pops the task on reaching zero, before its handler runs. A param of zero or below means no time
// limit.
void Brain::runFirstTask(float dt) {
    if (!owner || !world) return;
    Actor& a = *owner;
    if (tasks.empty()) {
        // Without tasks, a bot with no leader stands still and stops aiming. The player and bots
        // with a leader keep whatever movement other code has set.
        if (!isPlayer() && leaderId == -1) {
            holdPosition();
            stopAiming();
        }
        return;
    }
    noTaskTime = 0.0f;
    a.setSpeedMultiplier(5.0);
    BrainTask& first = tasks.front();
    if (first.param > 0.0f) {
        first.param -= dt;
        if (first.param <= 0.0f) {
            popTask();
            return;
        }
    }
    const Race* r = race();
    if (!r) return;
    const int32_t type = first.type;
    if (type == TaskAttackMelee || type == TaskAttackScripted || type == TaskAttackSingleHit) {
        ProfilerScope section(brainsection::kActionCombat);
        combatAction(first, dt);
        return;
    }
    if (type == TaskGoToLocation) return goToTask(*this, a);
    if (type == TaskLookAround) return lookAroundTask(*this, a, *r);
    if (type == TaskIdle || type == TaskStop) return idleTask(*this, a, *r, type == TaskStop);
    // These kinds have no handler here and stay on the list untouched.
    if (type == TaskTalkToActor || type == TaskPickUpActor || type == TaskDropToLocation) return;
    const bool needsTarget = type == TaskFollowActor || type == TaskUseActor || type == TaskActInterested ||
                             type == TaskTalkToPlayer || type == TaskLookAtActor || type == TaskChatWithActor ||
                             type == TaskEvadeActor;
    if (!needsTarget) return;
    // A target task whose target has gone is dropped before dispatch, so each handler below gets a
    // live target.
    Actor* target = getTaskTarget(first);
    if (!target) {
        popTask();
        return;
    }
    switch (type) {
    case TaskFollowActor: return followTask(*this, a, *target);
    case TaskUseActor:
    case TaskActInterested:
    case TaskTalkToPlayer: return useTask(*this, a, *target, *r);
    case TaskLookAtActor: return lookAtTask(*this, a, *target);
    case TaskChatWithActor: return chatTask(*this, a, *target, *r);
    case TaskEvadeActor: return evadeTask(*this, a, *target, *r);
    default: return;
    }
}
