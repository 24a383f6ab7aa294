// Steering: the goal setters, the path requests and the movement step, which walks
// straight to a goal in clear view and along a path from the path finder otherwise, with
// two feeler rays that bend the heading around walls and bots and a middle ray that makes
// the lower id wait for a bot standing on its next waypoint.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "combat/BrainInternal.h"
#include "content/Race.h"
#include "engine/MathHelpers.h"
#include "engine/Profiler.h"
#include "world/DebugView.h"
#include "world/World.h"

namespace {

// Squared radius of 0.15 units, used in two places: a goal this close counts as reached unless the
// goal is held, and a blocking bot this close to the waypoint makes the lower id wait.
constexpr float kArrivalRadiusSquared = 0.0225f;
// Length of both side feelers and of the middle ray in followPath.
constexpr float kFeelerLength = 1.5f;

// The distance along the ray to what it hits first: 1.5 when it hits nothing, or a bot
// that follows the same leader.
float feelerLength(Brain& b, Actor& a, float angle, bool wallsAndObjects, Actor** hitActor) {
    const float toX = a.x + std::cos(angle) * kFeelerLength;
    const float toY = a.y + std::sin(angle) * kFeelerLength;
    // hitX still holding this sentinel after the cast is read as no hit at all.
    constexpr float kNoHit = 3.0e38f;
    float hitX = kNoHit, hitY = kNoHit, normalX = 0.0f, normalY = 0.0f;
    // Walls and objects are tested only when the caller asks for them and the actor collides with
    // them; bots are tested whenever the actor collides with bots.
    Actor* hit = raycast(a.x, a.y, toX, toY, a.rayIgnoredActors, &a, hitX, hitY, normalX, normalY,
                         wallsAndObjects && a.collideTerrain != 0, a.collideBots != 0,
                         wallsAndObjects && a.collideObjects != 0, false);
    if (hitActor) *hitActor = hit;
    if (hitX == kNoHit) return kFeelerLength;
    // A bot under the same leader does not shorten the feeler, so followers do not bend around
    // each other.
    if (hit && b.hasSameLeader(hit)) return kFeelerLength;
    return std::sqrt(braingeo::distanceSquared(a.x, a.y, hitX, hitY));
}

void debugLine(float x1, float y1, float x2, float y2, uint32_t colour) {
    DebugView::addLine(vmath::Vector3{x1, y1, 0.0f}, vmath::Vector3{x2, y2, 0.0f}, colour);
}

void followPath(Brain& b, Actor& a, const Race& race) {
    // With no waypoint left the bot stands still this step.
    if (b.path.empty()) {
        b.moveVectorX = b.moveVectorY = 0.0f;
        return;
    }
    if (b.showPathDebug) {
        float fromX = a.x, fromY = a.y;
        for (const PathPoint& point : b.path) {
            debugLine(fromX, fromY, static_cast<float>(point.x), static_cast<float>(point.y), 0xFF0000FFu);
            fromX = static_cast<float>(point.x);
            fromY = static_cast<float>(point.y);
        }
    }
    const std::vector<int32_t>* ignore = &a.rayIgnoredActors;
    auto clearTo = [&](size_t i) {
        return b.isClearWalk(a.x, a.y, static_cast<float>(b.path[i].x), static_cast<float>(b.path[i].y), ignore,
                             true);
    };
    // Shortcuts: the first waypoint is dropped when the second is reachable through the walk
    // corridor, then two more when the new third one is. Example: with five points and both tests
    // passing, the first erase leaves four and the second leaves two.
    if (b.path.size() > 1 && clearTo(1)) b.path.erase(b.path.begin());
    if (b.path.size() > 2 && clearTo(2)) b.path.erase(b.path.begin(), b.path.begin() + 2);

    const float wx = static_cast<float>(b.path.front().x);
    const float wy = static_cast<float>(b.path.front().y);
    const float d = std::sqrt(braingeo::distanceSquared(a.x, a.y, wx, wy));
    // A waypoint inside the actor's shape is reached: it is popped and the bot stops for this
    // step, heading for the next one on the following call.
    if (a.containsPoint(wx, wy)) {
        b.path.erase(b.path.begin());
        b.moveVectorX = b.moveVectorY = 0.0f;
        return;
    }

    ProfilerScope section(brainsection::kMoveRays);
    float angle = std::atan2(wy - a.y, wx - a.x);
    // Feelers at about 45 degrees to each side of the waypoint direction.
    float left = feelerLength(b, a, angle + 0.785f, true, nullptr);
    float right = feelerLength(b, a, angle - 0.785f, true, nullptr);
    // When both feelers hit within 0.1 the heading is left unbent. Otherwise the pair is scaled to
    // length 0.9 and the heading turns toward the longer, more open side. Example: left 1.5 and
    // right 0.5 scale to about (0.854, 0.285), turning the heading left by about 0.57 rad. Equal
    // feelers give no turn.
    if (left > 0.1f || right > 0.1f) {
        setVectorLength(left, right, 0.9f);
        angle += left - right;
        Actor* ahead = nullptr;
        const float toX = a.x + std::cos(angle) * kFeelerLength;
        const float toY = a.y + std::sin(angle) * kFeelerLength;
        // Middle ray along the bent heading, testing bots only.
        ahead = raycast(a.x, a.y, toX, toY, a.rayIgnoredActors, &a, false, true, false, false);
        // A bot with a higher id standing on the waypoint makes this one return without setting a
        // new move vector. Any other bot in the way turns the heading a further 0.5 rad left.
        if (ahead && ahead->type == ActorBot && !b.hasSameLeader(ahead)) {
            if (ahead->id > a.id && braingeo::distanceSquared(ahead->x, ahead->y, wx, wy) < kArrivalRadiusSquared)
                return; // the lower id waits
            angle += 0.5f;
        }
    }
    // The step is capped at 1, so speed tapers inside the last unit. Example: 0.4 units from the
    // waypoint gives 0.4 × moveSpeed × speedFactor.
    const float step = std::min(d, 1.0f);
    if (b.showPathDebug)
        debugLine(a.x, a.y, a.x + std::cos(angle) * step, a.y + std::sin(angle) * step, 0xFFFFFF00u);
    const float speed = step * race.moveSpeed * b.speedFactor;
    b.setMoveVector(std::cos(angle) * speed, std::sin(angle) * speed);
}

} // namespace

void Brain::setGoal(float x, float y) {
    goalX = x;
    goalY = y;
    // Setting a goal ends any hold, so the arrival stop in brain_move_rays applies again.
    holdGoal = 0;
}

void Brain::setGoalToActor(const Actor* actor) {
    if (actor) setGoal(actor->x, actor->y);
}

void Brain::clearGoal() {
    path.clear();
    goalX = goalY = kNoGoal;
    // Also ends any hold.
    holdGoal = 0;
}

// Only when the bot is not holding yet and stands more than about 0.71 units from the goal does
// the goal move to where it stands. Once held, the arrival stop is skipped, so the bot keeps
// steering back to that spot.
void Brain::holdPosition() {
    if (holdGoal == 0 && owner && braingeo::distanceSquared(owner->x, owner->y, goalX, goalY) > 0.5f) {
        goalX = owner->x;
        goalY = owner->y;
    }
    holdGoal = 1;
}

void Brain::stopAiming() {
    if (!owner) return;
    owner->setAimX(-9999999.0);
    owner->setAimY(-9999999.0);
    owner->freezeAngle();
}

// Aims for a point 2 units straight away from the actor. It becomes the goal only when the walk
// corridor to it is clear; otherwise the goal is unchanged.
void Brain::stepAwayFrom(const Actor* actor) {
    if (!owner || !actor) return;
    float dx = owner->x - actor->x;
    float dy = owner->y - actor->y;
    setVectorLength(dx, dy, 2.0f);
    const float x = owner->x + dx;
    const float y = owner->y + dy;
    if (isClearWalk(owner->x, owner->y, x, y, &owner->rayIgnoredActors, true)) setGoal(x, y);
}

void Brain::setMoveVector(float x, float y) {
    const Race* r = race();
    // Sway needs both race values nonzero, which also keeps walkSwayTime out of the divisor when
    // it is zero. The vector is rotated by walkSway × sin(clock / walkSwayTime) and keeps its
    // length.
    if (r && owner && r->walkSway != 0.0f && r->walkSwayTime != 0.0f) {
        const float length = std::sqrt(x * x + y * y);
        const float angle = std::atan2(y, x) +
                            r->walkSway * static_cast<float>(std::sin(owner->clock / r->walkSwayTime));
        moveVectorX = std::cos(angle) * length;
        moveVectorY = std::sin(angle) * length;
        return;
    }
    moveVectorX = x;
    moveVectorY = y;
}

void Brain::requestPath(float fromX, float fromY, float toX, float toY) {
    // A pending request is cancelled first, so at most one request per brain is open. The path
    // finder gets the addresses of path and pathRequestState to fill in.
    cancelPathRequest();
    if (!world) return;
    b2Fixture* fixture = owner && owner->body ? owner->body->GetFixtureList() : nullptr;
    world->pathFinder.requestPath(&path, fromX, fromY, toX, toY, &pathRequestState, fixture);
}

void Brain::cancelPathRequest() {
    // Only state 1 is treated as a request still open at the path finder.
    if (pathRequestState == 1 && world) world->pathFinder.cancelRequest(&path);
    pathRequestState = 0;
}

void brain_move_rays(Brain* aiBrain, float dt) {
    if (!aiBrain || !aiBrain->owner) return;
    Brain& b = *aiBrain;
    Actor& a = *b.owner;
    const Race* race = b.race();
    if (!race || !b.hasGoal()) return;
    // The arrival stop returns without changing the move vector.
    if (b.holdGoal == 0 && braingeo::distanceSquared(a.x, a.y, b.goalX, b.goalY) < kArrivalRadiusSquared) return;
    const std::vector<int32_t>* ignore = &a.rayIgnoredActors;
    const PathPoint goal{b.goalX, b.goalY};
    // A clear corridor to the goal replaces any path with the goal alone and drops the request.
    if (b.isClearWalk(a.x, a.y, b.goalX, b.goalY, ignore, true)) {
        b.cancelPathRequest();
        b.path.assign(1, goal);
        return followPath(b, a, *race);
    }
    // State 2 means a result has arrived. It starts a 2-second timer before the next request; an
    // empty result falls back to walking straight at the goal.
    if (b.pathRequestState == 2) {
        b.repathTimer = 2.0f;
        b.pathRequestState = 0;
        if (b.path.empty()) b.path.assign(1, goal);
        return followPath(b, a, *race);
    }
    // While a request is open the old path is followed. A pointer-steered bot that follows the
    // player heads straight for the goal instead.
    if (b.pathRequestState == 1) {
        b.repathTimer = 0.0f;
        b.blockedTime = 0.0f;
        if (b.steeredByPointer && b.followsPlayer()) b.path.assign(1, goal);
        return followPath(b, a, *race);
    }
    // When the timer runs out a fresh path is requested from where the bot stands.
    if (b.repathTimer > 0.0f) {
        b.repathTimer -= dt;
        if (b.repathTimer <= 0.0f) {
            b.requestPath(a.x, a.y, b.goalX, b.goalY);
            b.repathTimer = 0.0f;
        }
    }
    if (b.pathRequestState == 1) return followPath(b, a, *race);
    if (b.path.empty()) {
        b.requestPath(a.x, a.y, b.goalX, b.goalY);
        return;
    }
    // The front waypoint is tested with a single line, not the corridor. Once it has been blocked
    // for more than a second in total, a new path is requested.
    if (!b.isClearWalk(a.x, a.y, static_cast<float>(b.path.front().x), static_cast<float>(b.path.front().y), ignore,
                       false)) {
        b.blockedTime += dt;
        if (b.blockedTime > 1.0f) {
            b.requestPath(a.x, a.y, b.goalX, b.goalY);
            b.blockedTime = 0.0f;
            return;
        }
    } else {
        b.blockedTime = 0.0f;
    }
    const PathPoint& last = b.path.back();
    // A path ending more than 2 units from the goal belongs to an old goal, so it is requested
    // anew.
    if (braingeo::distanceSquared(static_cast<float>(last.x), static_cast<float>(last.y), b.goalX, b.goalY) > 4.0f) {
        b.requestPath(a.x, a.y, b.goalX, b.goalY);
        return;
    }
    followPath(b, a, *race);
}
