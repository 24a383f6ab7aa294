#pragma once
// Every change of a bot's health goes through ActorReduceHealth: hits, script damage,
// projectile hits, healing by items, regeneration and poison ticks. It runs the Hit
// scripts, tests the immunities, tells the Brain, applies poison resistance, blocked
// attacks and the difficulty rules, floats the number, runs the Damaged scripts and, at
// 0 health, the death (BotDeath.cpp). Only bots take damage; a dead bot is an object and
// therefore immune. Main thread only.
#include <cstdint>
#include <string>

class Actor;
struct ItemType;

// Past this profiler depth (the health loss's own section counted) a health change is
// dropped: scripts that damage each other end there.
constexpr int32_t kHealthLossNestingLimit = 490;

// One health change, in the order the callers hand it over.
struct HealthChange {
    double amount = 0.0;            // health taken away; negative heals
    double hitX = 0.0, hitY = 0.0;  // where the floating number stands
    double impulseX = 0.0, impulseY = 0.0; // the push given to the body at death
    std::string damageType;         // compared with the race's immuneToDamageTypes
    bool poison = false;            // never kills
    std::string hitScript;          // run on the target when positive damage is shown
    bool applyDifficulty = false;
    bool quiet = false; // no Hit/Damaged scripts, blocks, number or hit animation
};

// True when the change was handled, false when it was refused by the nesting guard.
bool ActorReduceHealth(Actor& target, Actor* source, const HealthChange& change);
// The same without the nesting guard.
void reduceActorHealth(Actor& target, Actor* source, const HealthChange& change);

// Damage of one hit of the item type on the target, the block roll included; 0 for a
// target that is not a bot. The attacker may be null; armorFactor scales the armour.
double computeHitDamage(Actor& target, const ItemType& itemType, Actor* attacker, double armorFactor);

// True when the race's immuneToDamageTypes holds the text exactly.
struct Race;
bool isImmuneToDamageType(const std::string& damageType, const Race& race);

// Set while some actor's Hit or Damaged scripts are being started; no Hit or Damaged
// scripts start meanwhile.
extern bool hitScriptsRunning;

// The death of a bot whose health reached 0 (BotDeath.cpp); may set newHealth back to 1
// (an invulnerable bot).
void killBot(Actor& bot, Actor* source, const HealthChange& change, double& newHealth);

// Floats a text over a world point at the height (the engine's view; nothing without one).
void floatCombatText(const std::string& text, double x, double y, double z, uint32_t colour, float rise,
                     float seconds);
