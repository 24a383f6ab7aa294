/*
 * Applies one health change to a bot and computes the damage of a melee hit. ActorReduceHealth
 * wraps reduceActorHealth in a profiler section whose depth limits nesting. reduceActorHealth runs
 * the Hit scripts before any immunity test, then tells the Brain, applies the resistances, blocks
 * and difficulty factors, floats the number and runs the Damaged scripts. It writes the health
 * last and hands a bot that reaches 0 to killBot. The flag hitScriptsRunning is set only through a
 * scoped guard, which stops Hit and Damaged scripts from starting inside each other.
 */
#include "combat/ActorReduceHealth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actor/Actor.h"
#include "actor/ActorMapScripts.h"
#include "combat/Brain.h"
#include "combat/CombatInternal.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"

bool hitScriptsRunning = false;

void floatCombatText(const std::string& text, double x, double y, double z, uint32_t colour, float rise,
                     float seconds) {
    if (!theView) return;
    theView->addFloatingText(text, vmath::Vector3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
                             colour, rise, seconds, false);
}

void runActivationScripts(Actor& owner, int32_t activationType, Actor* other) {
    // The scripts may change the list they come from: each is copied before it runs.
    for (size_t i = 0; i < owner.mapScripts.size(); ++i) {
        if (owner.mapScripts[i].activationType != activationType) continue;
        const MapScript script = owner.mapScripts[i];
        const bool held = run_map_scripts_conditions(owner, script, other);
        owner.queueMapScriptActions(script, other, true, held);
    }
}

namespace {

// Sets hitScriptsRunning for its lifetime, so no way out leaves it set.
class HitScriptsGuard {
public:
    HitScriptsGuard() { hitScriptsRunning = true; }
    ~HitScriptsGuard() { hitScriptsRunning = false; }
    HitScriptsGuard(const HitScriptsGuard&) = delete;
    HitScriptsGuard& operator=(const HitScriptsGuard&) = delete;
};

void runHitOrDamagedScripts(Actor& target, int32_t activationType, Actor* source) {
    // A nested call, such as a Hit script that damages another actor, returns here without running
    // anything, so these scripts cannot set each other off in a chain.
    if (hitScriptsRunning) return;
    HitScriptsGuard guard;
    runActivationScripts(target, activationType, source);
}

void showBlocked(Actor& target) {
    floatCombatText("Blocked!", target.x, target.y, target.getTalkZ(), combatcolour::kBlocked, 0.0f, 3.0f);
}

// The player's protection factor by difficulty and health fraction.
double protectionFactor(int32_t difficulty, double healthFraction) {
    // For example, at difficulty -1 and 10% health a 20-point hit becomes 20 × 0.5 = 10.
    // Difficulty 0 protects less, and any other difficulty leaves the damage as it is.
    if (difficulty == -1) {
        if (healthFraction < 0.075) return 0.25;
        if (healthFraction < 0.15) return 0.5;
        if (healthFraction < 0.3) return 0.75;
        return 1.0;
    }
    if (difficulty == 0) {
        if (healthFraction < 0.075) return 0.5;
        if (healthFraction < 0.15) return 0.75;
        if (healthFraction < 0.3) return 0.85;
        return 1.0;
    }
    return 1.0;
}

double attackFactor(int32_t difficulty) {
    // Multiplies damage dealt by the player: at -1 a 10-point blow does 20, at 1 it does 12, and
    // any other value gives 9.
    switch (difficulty) {
    case -1: return 2.0;
    case 0: return 1.45;
    case 1: return 1.2;
    default: return 0.9;
    }
}

void playHitAnimation(Actor& target, int32_t animation) {
    if (animation >= 0) target.playAnimation(animation, 20.0f, 0.0f, false, false, true, -1, -1);
}

} // namespace

bool isImmuneToDamageType(const std::string& damageType, const Race& race) {
    return std::find(race.immuneToDamageTypes.begin(), race.immuneToDamageTypes.end(), damageType) !=
           race.immuneToDamageTypes.end();
}

double computeHitDamage(Actor& target, const ItemType& itemType, Actor* attacker, double armorFactor) {
    if (target.type != ActorBot) return 0.0;
    const Race* race = InfoHandler::getRace(target.raceId, true);

    const double block = target.getVariable(VarBlock);
    if (block > 0.0) {
        // The hit right after a block only clears the flag and skips the roll, so two blocks never
        // come in a row.
        if (target.getVariable(combatvar::kBlockedLastAttack) > 0.9) {
            target.setVariable(combatvar::kBlockedLastAttack, 0.0);
        } else {
            double chance = block;
            // A player attacker below a quarter of its health cannot be blocked.
            if (attacker && isPlayerActorId(attacker->id) && ActorGetHealthPercent(attacker) < 0.25)
                chance = 0.0;
            const double r = randomDouble(0.0, 1.0);
            if (r < chance) {
                if (race) playHitAnimation(target, race->blockedAnimation);
                target.setVariable(combatvar::kBlockedLastAttack, 1.0);
                showBlocked(target);
                return 0.0;
            }
        }
    }

    // A positive whole weapon damage replaces the item's per-class damages with a single value in
    // class 0.
    const double wholeDamage = attacker ? attacker->getVariable(combatvar::kWholeWeaponDamage) : 0.0;
    const double strengthScale =
        attacker ? getModConfig().getStrengthMultiplier() * attacker->getVariable(VarStrength) + 1.0 : 1.0;
    // Each armour point takes off one per cent, scaled by armorFactor, but at least a tenth always
    // gets through: armour 30 at factor 1 keeps 0.7, and armour 200 keeps 0.1.
    const double reduction = std::max(1.0 - target.getVariable(VarArmor) * armorFactor * 0.01, 0.1);
    double total = 0.0;
    for (int i = 0; i < kDamageTypeCount; ++i) {
        double d = itemType.meleeDamage[i];
        if (wholeDamage > 0.0) {
            if (i != 0) continue;
            d = wholeDamage;
        }
        if (d <= 0.0) continue;
        d *= strengthScale;
        // Classes past the race's table add nothing, and nothing at all is added without a race.
        // Example: damage 10, strength 5 with a multiplier of 0.1 (scale 1.5), class value 1 and
        // reduction 0.7 give 10 × 1.5 × 1 × 0.7 = 10.5.
        const double multiplier = race && i < kRaceDamageClassCount ? race->damageClasses[i] : 0.0;
        total += reduction * multiplier * d;
    }
    return total;
}

void reduceActorHealth(Actor& target, Actor* source, const HealthChange& change) {
    if (target.type != ActorBot || target.isHidden()) return;
    const Race* race = InfoHandler::getRace(target.raceId, true);
    if (!race) return;
    const bool quiet = change.poison || change.quiet;
    double amount = change.amount;
    Profiler& profiler = getProfiler();

    if (!quiet && !hitScriptsRunning) {
        profiler.beginSection(combatsection::kOnHitScripts);
        runHitOrDamagedScripts(target, kActivationHit, source);
        profiler.endSection();
    }

    if (race->immuneToDamage) return;
    if (change.poison && (race->immuneToPoison || target.getVariable(combatvar::kImmuneToPoison) != 0.0)) return;
    if (target.getVariable(combatvar::kImmuneToDamage) != 0.0) return;
    if (source && target.isHarmlessActor(source->id)) return;
    if (isImmuneToDamageType(change.damageType, *race)) return;

    // The Brain hears of every non-negative change from a known source before the zero test ends
    // the call, and that includes 0. Healing never reaches it.
    if (target.aiBrain && amount >= 0.0 && source)
        target.aiBrain->onHit(source, quiet, static_cast<float>(amount));
    if (amount == 0.0) return;

    if (change.poison) {
        const double resistance = target.getVariable(combatvar::kPoisonResistance);
        if (resistance >= 1.0) return;
        amount *= 1.0 - resistance;
    }

    // A stored blocked attack, still counted and timed, absorbs the whole change and uses up one
    // of the count.
    if (!quiet && target.getBlockedAttackCount() >= 1 && target.getBlockedAttackTime() > 0.0) {
        showBlocked(target);
        amount = 0.0;
        target.setBlockedAttackCount(target.getBlockedAttackCount() - 1);
    }

    SinglePlayer& session = getSinglePlayer();
    const bool targetIsPlayer = isPlayerActorId(target.id);
    const bool sourceIsPlayer = source && isPlayerActorId(source->id);
    // Protection is applied before the number is shown, so the floated figure includes it.
    if (targetIsPlayer && race->affectedByDifficulty && change.applyDifficulty && amount > 0.0)
        amount *= protectionFactor(session.difficulty, ActorGetHealthPercent(&target));

    const double health = target.getVariable(VarHealth);
    if (!quiet) {
        if (amount > 0.0) {
            std::string text;
            // Amounts under 1 show one decimal. Larger ones show the integer part capped at the
            // current health, so 50 damage on a bot with 12 health floats 12.
            if (amount < 1.0) {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "%.1f", amount);
                text = buffer;
            } else {
                text = std::to_string(static_cast<long long>(std::min(amount, health)));
            }
            // The integer text is "0" when less than 1 health is left, and then nothing floats.
            if (text != "0")
                floatCombatText(text, change.hitX, change.hitY, target.getTalkZ(),
                                targetIsPlayer ? combatcolour::kPlayerDamage : combatcolour::kDamage, 2.0f, 1.0f);
            if (!change.hitScript.empty())
                runScriptText(target.id, change.hitScript, 0, source ? source->id : -1);
        } else if (amount < 0.0) {
            // Healing is capped at the missing health: at 80 of 100, an amount of -30 becomes -20
            // and shows 20.
            amount = std::max(amount, health - target.getMaxHealth());
            const std::string text = std::to_string(static_cast<long long>(-amount));
            if (text != "0")
                floatCombatText(text, change.hitX, change.hitY, target.getTalkZ(), combatcolour::kHealing, 2.0f, 1.0f);
        }
    }

    // The player's attack factor is applied after the number is shown, so the floated figure
    // leaves it out.
    if (sourceIsPlayer && race->affectedByDifficulty && change.applyDifficulty && amount > 0.0)
        amount *= attackFactor(session.difficulty);

    if (!quiet && amount > 0.0) {
        profiler.beginSection(combatsection::kOnDamageScripts);
        target.playSound(race->hitYelp);
        runHitOrDamagedScripts(target, kActivationDamaged, source);
        profiler.endSection();
    }

    const double current = target.getVariable(VarHealth);
    // A bot already at 0 is left alone, so it is not killed twice.
    if (current == 0.0) return;
    double newHealth = current - amount;
    if (change.poison) newHealth = std::max(newHealth, 1.0);
    if (!quiet) playHitAnimation(target, race->meleeHitAnimation);
    // killBot may set newHealth back to 1 through its reference, and the store below then keeps
    // the bot alive. Any negative result is stored as 0.
    if (newHealth <= 0.0) killBot(target, source, change, newHealth);
    target.setVariable(VarHealth, std::max(newHealth, 0.0));
}

bool ActorReduceHealth(Actor& target, Actor* source, const HealthChange& change) {
    Profiler& profiler = getProfiler();
    profiler.beginSection(combatsection::kActorReduceHealth);
    // The depth is read after this call's own section has opened. Both ways out end that section,
    // so the profiler's sections stay balanced.
    if (profiler.depth() >= kHealthLossNestingLimit) {
        profiler.endSection();
        return false;
    }
    reduceActorHealth(target, source, change);
    profiler.endSection();
    return true;
}
