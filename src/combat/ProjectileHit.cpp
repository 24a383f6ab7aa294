// A projectile's hit. The ray physics has already knocked the hit actor and rolled the
// deflection; what is left is who the hit counts for and what the projectile leaves.
#include "combat/ProjectileHit.h"

#include "actor/Actor.h"
#include "actor/ActorTemplates.h"
#include "combat/ActorReduceHealth.h"
#include "combat/CombatInternal.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/MathHelpers.h"
#include "engine/RandomGenerator.h"
#include "script/ScriptRuntime.h"
#include "world/World.h"

namespace {

constexpr double kStuckSecondsMin = 20.0;
constexpr double kStuckSecondsMax = 360.0;

void floatOver(Actor& actor, const char* text) {
    floatCombatText(text, actor.x, actor.y, actor.getTalkZ(), combatcolour::kBlocked, 0.0f, 3.0f);
}

// Both sides think well of each other.
bool areFriends(const Actor& a, const Actor& b) {
    return a.getRelationToSide(b.side) > 0.0 && b.getRelationToSide(a.side) > 0.0;
}

bool shrugsOff(const Actor& bot, const Race* race, const ItemType* ammo) {
    if (race && race->immuneToProjectiles) return true;
    if (bot.getVariable(combatvar::kImmuneToProjectiles) != 0.0) return true;
    return race && ammo && isImmuneToDamageType(ammo->damageType, *race);
}

// Damage, the hit sound, the health loss and the hit scripts on a bot.
void strikeBot(Actor& bot, const Race* race, Actor* shooter, const Actor& projectile, const ItemType* weapon,
               const ItemType* ammo, double hitX, double hitY, double vectorX, double vectorY) {
    // A save may name item types the content no longer has: without ammunition the hit
    // has no damage, without a weapon the ammunition's damage counts as it stands.
    double damage = ammo ? computeHitDamage(bot, *ammo, shooter, 1.0) : 0.0;
    if (weapon) damage *= weapon->damageMultiplier;
    if (race) bot.playSound(race->hitSound);

    HealthChange change;
    change.amount = damage;
    change.hitX = hitX;
    change.hitY = hitY;
    change.impulseX = vectorX;
    change.impulseY = vectorY;
    change.applyDifficulty = true;
    ActorReduceHealth(bot, shooter, change);

    const int32_t ammoId = ammo ? ammo->id : -1;
    const int32_t shooterId = shooter ? shooter->id : -1;
    if (ammo && !ammo->bulletHitScript.empty()) runScriptText(bot.id, ammo->bulletHitScript, ammoId, shooterId);
    const std::string ownScript = projectile.getHitScript(); // a copy: the scripts may change it
    if (!ownScript.empty()) runScriptText(bot.id, ownScript, ammoId, shooterId);
}

} // namespace

void handleProjectileHit(World& world, Actor& projectile, Actor& hitActor, double hitX, double hitY, double vectorX,
                         double vectorY) {
    const ItemType* weapon = InfoHandler::getItemType(clampToInt(projectile.getVariable(combatvar::kWeaponItemType)));
    const ItemType* ammo = InfoHandler::getItemType(clampToInt(projectile.getVariable(combatvar::kAmmoItemType)));
    Actor* shooter = world.getActor(clampToInt(projectile.getVariable(VarShooterId)));
    const bool hitBot = hitActor.type == ActorBot;

    // Friends of the shooter are passed through while the guard holds.
    if (shooter && projectile.isDeflectable() && hitBot && areFriends(*shooter, hitActor)) return;

    const double dodge = hitActor.getVariable(combatvar::kDodgeProjectiles);
    if (dodge > 0.0 && randomDouble(0.0, 1.0) < dodge) {
        projectile.addRayIgnoredActor(hitActor);
        floatOver(hitActor, "Missed!");
        return;
    }

    if (hitBot) {
        const Race* race = InfoHandler::getRace(hitActor.raceId, true);
        if (shrugsOff(hitActor, race, ammo)) {
            floatOver(hitActor, "No effect!");
            projectile.addRayIgnoredActor(hitActor);
            return;
        }
        strikeBot(hitActor, race, shooter, projectile, weapon, ammo, hitX, hitY, vectorX, vectorY);
        // Scripts ran: the shooter is looked up again by its id.
        shooter = world.getActor(clampToInt(projectile.getVariable(VarShooterId)));
    }

    if (shooter) tellBotsOfShot(world, *shooter, hitX, hitY);

    const bool stuck = hitActor.type == ActorTerrain && ammo && ammo->ammoMakePropOnHit;
    if (stuck) {
        projectile.disablePhysics();
        projectile.setLifetime(static_cast<float>(randomDouble(kStuckSecondsMin, kStuckSecondsMax)));
    }

    if (ammo && !ammo->ammoHitEffectObject.empty())
        WorldCreateObject(&world, ammo->ammoHitEffectObject, hitX, hitY, -projectile.getElevation(),
                          projectile.getAngle());

    if (!stuck) world.removeActor(&projectile);
}
