#pragma once
// Shared pieces of the combat rules' files: profiler section numbers, actor variables
// without a name and the colours of the floating texts. Only src/combat/ includes it.
#include <cstdint>

class Actor;
class World;

namespace combatsection {
constexpr int32_t kActorReduceHealth = 277;
constexpr int32_t kOnHitScripts = 299;
constexpr int32_t kOnDamageScripts = 300;
constexpr int32_t kBotDied = 301;
constexpr int32_t kOnDeathScripts = 302;
constexpr int32_t kFireProjectileLoad = 93;
constexpr int32_t kFireProjectileLoad2 = 94;
constexpr int32_t kFireProjectileP2 = 155;
} // namespace combatsection

namespace combatvar {
constexpr int32_t kWeaponItemType = 14; // of a projectile
constexpr int32_t kAmmoItemType = 15;   // of a projectile
constexpr int32_t kWholeWeaponDamage = 19; // above 0: the whole weapon damage, as type 0
constexpr int32_t kExperienceValue = 20;   // not 0: replaces the race's xpValue
constexpr int32_t kBlockedLastAttack = 21; // 1 after a block, cleared by the next attack
constexpr int32_t kDodgeProjectiles = 28; // chance 0..1 that a projectile misses
constexpr int32_t kPoisonResistance = 37;
constexpr int32_t kImmuneToDamage = 52;
constexpr int32_t kImmuneToProjectiles = 53;
constexpr int32_t kImmuneToPoison = 54;
} // namespace combatvar

namespace combatcolour {
constexpr uint32_t kBlocked = 0xFF9BC8E6;
constexpr uint32_t kDamage = 0xFFFF9600;
constexpr uint32_t kPlayerDamage = 0xFFFF0000;
constexpr uint32_t kHealing = 0xFF00FF50;
constexpr uint32_t kExperience = 0xC8FFFFFF;
} // namespace combatcolour

// Evaluates every map script of the activation type of the owner, in list order, and
// queues its actions or else actions to run at once with the other actor.
void runActivationScripts(Actor& owner, int32_t activationType, Actor* other);

// Tells every bot within 10 units of the point that the shooter shot at it (firing and
// projectile hits).
void tellBotsOfShot(World& world, Actor& shooter, double x, double y);
