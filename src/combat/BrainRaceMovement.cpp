// The four races whose whole behaviour is a simple movement: ants crawl along a wavering
// heading and turn at obstacles, birds circle around points near the screen centre, seeds
// drift with the wind (and toward the actor of a follow task), rollos keep rolling. The
// update calls these instead of the rest of itself. Ants and seeds off screen only put
// their bodies to sleep.
#include <cmath>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "combat/BrainInternal.h"
#include "content/Race.h"
#include "engine/MathHelpers.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "world/World.h"

namespace {

using braingeo::kPi;
constexpr float kTwoPi = 6.2831855f;

// Turns the heading toward the point by rate x dt, the short way round; the stored heading
// is never wrapped.
void turnToward(Brain& b, float x, float y, float turn) {
    const Actor& a = *b.owner;
    float target = std::atan2(a.y - y, a.x - x) + kPi;
    float heading = b.heading;
    if (target - heading > kPi) target -= kTwoPi;
    if (heading - target > kPi) heading -= kTwoPi;
    if (target > heading)
        b.heading += turn;
    else if (target < heading)
        b.heading -= turn;
}

// Sets the velocity along the stored heading plus any drift, the speed multiplier, and
// aims where the actor goes.
void fly(Actor& a, float vx, float vy, double speedMultiplier) {
    a.setVelocity(vx, vy);
    a.setSpeedMultiplier(speedMultiplier);
    a.setAimX(a.x + vx);
    a.setAimY(a.y + vy);
}

} // namespace

void Brain::antMove(float dt) {
    const Race* r = race();
    if (!owner || !r) return;
    Actor& a = *owner;
    if (isOutsideVisibleArea(a.x, a.y, 4)) {
        a.putBodyToSleep();
        return;
    }
    wanderTime += dt;
    const float h = heading + 0.5f * std::sin(wanderTime);
    const float vx = std::cos(h) * r->moveSpeed;
    const float vy = std::sin(h) * r->moveSpeed;
    fly(a, vx, vy, 10.0);
    float probeX = vx;
    float probeY = vy;
    setVectorLength(probeX, probeY, (a.shapeHeight + 1.0f) * 0.5f);
    if (!isClearWalk(a.x, a.y, a.x + probeX, a.y + probeY, &a.rayIgnoredActors, false) || wanderTime > 5.0f) {
        wanderTime = 0.0f;
        heading = randomFloat(0.0f, kTwoPi);
    }
}

void BIRD_AI(Brain* aiBrain, float dt) {
    ProfilerScope section(brainsection::kBirdAi);
    if (!aiBrain || !aiBrain->owner) return;
    Brain& b = *aiBrain;
    Actor& a = *b.owner;
    b.wanderTime -= dt;
    if (b.wanderTime < 0.0f) {
        b.wanderTime = randomFloat(10.0f, 20.0f);
        const View* view = a.sceneView ? a.sceneView : theView;
        // Without a view (a world being built) the bird circles where it is.
        const float centerX = view ? view->getCenterWorldX() : a.x;
        const float centerY = view ? view->getCenterWorldY() : a.y;
        const float offsetX = randomFloat(-20.0f, 20.0f);
        const float offsetY = randomFloat(-20.0f, 20.0f);
        b.flightTargetX = centerX + offsetX;
        b.flightTargetY = centerY + offsetY;
    }
    turnToward(b, b.flightTargetX, b.flightTargetY, dt * 0.4f);
    b.flightTime += dt;
    const float speed = 3.0f * std::sin(0.5f * b.flightTime) + 6.0f;
    fly(a, std::cos(b.heading) * speed, std::sin(b.heading) * speed, 10.0);
}

void Brain::seedMove(float dt) {
    if (!owner || !world) return;
    Actor& a = *owner;
    if (isOutsideVisibleArea(a.x, a.y, 4)) {
        a.putBodyToSleep();
        return;
    }
    if (flightTargetX == 0.0f) flightTargetX = a.x;
    if (flightTargetY == 0.0f) flightTargetY = a.y;
    float k = 1.0f;
    if (!tasks.empty()) {
        if (tasks.front().type == TaskFollowActor) {
            k = 40.0f;
            if (const Actor* followed = getTaskTarget(tasks.front())) {
                flightTargetX = followed->x;
                flightTargetY = followed->y;
            } else {
                popTask();
            }
        } else {
            popTask();
        }
    }
    wanderTime -= dt;
    if (wanderTime < 0.0f) {
        wanderTime = randomFloat(5.0f, 10.0f);
        const float offsetX = randomFloat(-4.0f, 4.0f);
        const float offsetY = randomFloat(-4.0f, 4.0f);
        flightTargetX = a.x + offsetX;
        flightTargetY = a.y + offsetY;
    }
    turnToward(*this, flightTargetX, flightTargetY, dt * k * 0.7f);
    flightTime += dt;
    const float speed = 0.4f * std::sin(static_cast<float>(a.id) + 0.5f * flightTime) + 0.5f * k;
    const float windAngle = static_cast<float>(world->getWindAngle());
    const float wind = static_cast<float>(world->getWindStrength()) * 0.6f;
    fly(a, std::cos(heading) * speed + std::cos(windAngle) * wind, std::sin(heading) * speed + std::sin(windAngle) * wind,
        0.3);
}

void Brain::rolloMove(float dt) {
    (void)dt;
    const Race* r = race();
    if (!owner || !r) return;
    Actor& a = *owner;
    double vx = a.getVelocityX();
    double vy = a.getVelocityY();
    const double s = r->moveSpeed;
    const double length = std::sqrt(vx * vx + vy * vy);
    if ((vx == 0.0 && vy == 0.0) || length < 0.1 * s) {
        const double facing = a.angle + kPi * 0.5;
        vx = std::cos(facing) * s;
        vy = std::sin(facing) * s;
        a.setVelocity(vx, vy);
    } else if (length < 0.95 * s) {
        setVectorLengthD(vx, vy, 0.9 * length + 0.1 * s);
        a.setVelocity(vx, vy);
    }
    a.setAimX(a.x + vx);
    a.setAimY(a.y + vy);
}
