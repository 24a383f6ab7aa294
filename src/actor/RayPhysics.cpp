// Ray physics: fast, small actors (fired projectiles above all) have no physics body and
// move in straight steps by their stored velocity, tested against the world's wall
// segments. The per-frame update calls one step for every body-less actor of shape kind 3.
#include <box2d/box2d.h>

#include <cmath>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "combat/ProjectileHit.h"
#include "content/Race.h"
#include "engine/MathHelpers.h"
#include "engine/RandomGenerator.h"
#include "world/World.h"

namespace {

constexpr int32_t kSectionServerUpdateRayPhysics = 317;

// Both sides think well of each other.
bool areFriends(const Actor& a, const Actor& b) {
    return a.getRelationToSide(b.side) > 0.0 && b.getRelationToSide(a.side) > 0.0;
}

} // namespace

void Actor::server_update_rayPhysics(float dt) {
    actorprofile::Section section(kSectionServerUpdateRayPhysics);
    const float oldX = x;
    const float oldY = y;
    const double vx = velocityX;
    const double vy = velocityY;
    x = static_cast<float>(x + vx * dt);
    y = static_cast<float>(y + vy * dt);

    float hitX = 0.0f, hitY = 0.0f, normalX = 0.0f, normalY = 0.0f;
    // The actor stays at the end of its step even when something is hit.
    Actor* hit = raycast(oldX, oldY, x, y, rayIgnoredActors, this, hitX, hitY, normalX, normalY, true, true, true, true);
    if (hit) {
        double knock = hit->body ? 3.0 + 0.9 * hit->body->GetMass() : 3.0;
        knock *= 5.0;
        hit->applyImpulse(vx / knock, vy / knock, hitX, hitY);

        if (firedProjectile) {
            double chance = 0.0;
            if (hit->type == ActorBot)
                if (const Race* race = InfoHandler::getRace(hit->raceId, true)) chance = race->deflectProjectiles;
            chance += hit->getVariable(VarDeflectProjectiles);
            const Actor* shooter =
                world ? world->getActor(clampToInt(getVariable(VarShooterId))) : nullptr;
            bool deflected = false;
            if (chance > 0.0 && randomDouble(0.0, 1.0) < chance && shooter && deflectable && hit->type == ActorBot &&
                !areFriends(*hit, *shooter)) {
                setVelocity(-vx, -vy);
                deflectable = 0;
                rayIgnoredActors.clear();
                rayIgnoredActors.push_back(hit->id);
                deflected = true;
            }
            if (!deflected && world) handleProjectileHit(*world, *this, *hit, hitX, hitY, normalX, normalY);
        }
    }

    if (faceFlightDirection)
        setAngle(static_cast<float>(std::atan2(getVelocityY(), getVelocityX()) - 3.14159265358979323846 / 2.0));

    if (world) {
        const float size = world->getMapSize();
        if (x < -size || x > size || y < -size || y > size) markForRemoval();
    }
}
