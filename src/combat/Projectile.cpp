// Firing projectiles. The projectile is an object actor on ray physics: the actor update
// moves it by its stored velocity and the ray physics hands its hits to
// handleProjectileHit (ProjectileHit.cpp).
#include "combat/Projectile.h"

#include <cmath>

#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "actor/PhysicsValues.h"
#include "combat/Brain.h"
#include "combat/CombatInternal.h"
#include "content/ItemType.h"
#include "engine/Profiler.h"
#include "script/ScriptRuntime.h"
#include "world/ActorGrid.h"
#include "world/World.h"

namespace {

constexpr float kShotNoticeRadius = 10.0f;
constexpr double kHalfPi = 3.14159265358979323846 / 2.0;

// The look of a visible projectile: the ammunition's picture, particles, loop sound and
// light, ammoHeight above the shooter's level.
void dressVisibleProjectile(World& world, Actor& projectile, Actor& shooter, const ItemType& ammo) {
    ProfilerScope section(combatsection::kFireProjectileLoad);
    projectile.setAltitude(ammo.ammoHeight - shooter.getElevation());
    projectile.fixedElevation = 1; // heights grow downward: the elevation is -altitude

    BodyPartRecord picture;
    picture.id = 0;
    picture.parentId = -1;
    picture.extraValue = 0;
    picture.texturePath = "graphics/" + ammo.ammoPicture;
    picture.size = ammo.ammoPictureSize;
    actor_add_body_part(&projectile, picture);
    actor_update_body_part(&projectile, projectile.rootBodyPart);

    if (!ammo.ammoParticles.empty())
        world.addParticleEffect(ammo.ammoParticles, projectile.id, 0.0f, -1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    if (!ammo.ammoSoundLoop.empty()) projectile.startLoopSound(ammo.ammoSoundLoop);
    if (ammo.ammolightSize > 0.0f) {
        const uint32_t colour = ammo.ammolightColour;
        projectile.addAttachedLight(static_cast<int32_t>((colour >> 16) & 0xFF),
                                    static_cast<int32_t>((colour >> 8) & 0xFF), static_cast<int32_t>(colour & 0xFF), 1,
                                    -1, 0.0, 0.0, 0.0, ammo.ammolightSize);
    }
}

} // namespace

void tellBotsOfShot(World& world, Actor& shooter, double x, double y) {
    for (Actor* bot : world.getActorsInRadius(ActorGrid::kLayerBots, static_cast<float>(x), static_cast<float>(y),
                                              kShotNoticeRadius, nullptr))
        if (bot->aiBrain) bot->aiBrain->onShotAt(&shooter);
}

Actor* fireProjectile(World& world, Actor& shooter, const std::string& hitScript, const ItemType& weapon,
                      const ItemType& ammo, const std::string& ignoredText, bool affectedByGravity, bool visible,
                      bool faceFlightDirection, bool makePropOnHit, bool friendlyFireGuard, double x, double y,
                      double vx, double vy, double life, double range) {
    (void)ignoredText;
    Actor* projectile = nullptr;
    {
        ProfilerScope section(combatsection::kFireProjectileLoad2);
        projectile = world.createActor(ActorObject, false);
    }
    // No id left (the table is full): no shot at all; the world has logged the refusal.
    if (!projectile) return nullptr;
    const int32_t projectileId = projectile->id;

    if (visible) dressVisibleProjectile(world, *projectile, shooter, ammo);

    projectile->firedProjectile = 1;
    projectile->setVariable(combatvar::kWeaponItemType, weapon.id);
    projectile->setVariable(combatvar::kAmmoItemType, ammo.id);
    projectile->switchToRayPhysics();
    projectile->setVariable(VarShooterId, shooter.id);
    if (makePropOnHit) projectile->setMakePropOnHit();
    projectile->setDeflectable(friendlyFireGuard);

    {
        ProfilerScope section(combatsection::kFireProjectileP2);
        projectile->addRayIgnoredActor(shooter);
    }

    tellBotsOfShot(world, shooter, x, y);

    // A velocity that is not a number would carry the ray off the grids.
    vx = physicsvalues::finiteOrZero(vx);
    vy = physicsvalues::finiteOrZero(vy);
    projectile->setPosition(static_cast<float>(x), static_cast<float>(y)); // also stops it
    projectile->setProjectileAffectedByGravity(affectedByGravity);
    projectile->applyImpulse(vx, vy, x, y); // no body: the impulse becomes its velocity
    projectile->setAngle(static_cast<float>(std::atan2(vy, vx) - kHalfPi));
    if (faceFlightDirection) projectile->setFaceFlightDirection();
    projectile->setBullet(true);
    projectile->setHitScript(hitScript);

    if (life > 0.0) projectile->setLifetime(static_cast<float>(life));
    if (range > 0.0) projectile->setProjectileRange(static_cast<float>(range));
    if (!visible) projectile->visible = 0;

    if (!ammo.bulletFireScript.empty()) runScriptText(projectileId, ammo.bulletFireScript, ammo.id, shooter.id);
    // The fire script may have let the projectile go; the world still holds it this frame.
    return world.getActor(projectileId);
}
