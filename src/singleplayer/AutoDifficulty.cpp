// Auto difficulty: a bot placed with an auto-difficulty setting takes its health and the
// experience it gives from the strength of the player's party when the player first comes
// within 10 units, so a map stays a fair fight at any level and party size. Each bot is
// scaled once: the setting is cleared. Main thread.
#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Level.h"
#include "engine/ModConfig.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace autodifficulty {
namespace {

constexpr double kNearSquared = 100.0;   // 10 units
constexpr double kArmorCap = 0.9;
constexpr double kFollowerHealthShare = 0.9;
constexpr double kBossBonus = 1.6;
constexpr int32_t kVarDeathExperience = 20;  // the experience the bot gives on death

struct Setting {
    double health;      // F
    double experience;  // X
    double partyWeight; // W
};
// By setting 1..6: "wimp", "regular", "group boss", "single boss", "level boss", "end boss".
constexpr Setting kSettings[6] = {
    {0.15, 0.015, 0.2}, {0.2, 0.02, 0.2}, {0.7, 0.084, 0.2}, {1.15, 0.1725, 0.2}, {1.2, 0.24, 1.0}, {4.0, 1.4, 1.0},
};

// The game's difficulty as a health multiplier; the hardest one continues the step.
double difficultyMultiplier(int32_t difficulty) {
    switch (difficulty) {
    case -1: return 0.6;
    case 1: return 1.2;
    case 2: return 1.4;
    default: return 1.0;
    }
}

bool isWeaponKind(const std::string& kind) {
    return kind == "weapon_melee" || kind == "weapon_ranged" || kind == "weapon_ranged_stay";
}

} // namespace
} // namespace autodifficulty

double estimateDamagePerSecond(Actor& actor) {
    const Brain* brain = actor.getBrain();
    if (!brain) return 0.0;
    double best = 0.0;
    for (const InventorySlot& slot : actor.inventory) {
        if (slot.count < 1) continue;
        const ItemType* type = InfoHandler::getItemType(slot.itemTypeId);
        if (!type || !autodifficulty::isWeaponKind(type->AIHint)) continue;
        double damage = 0.0;
        for (float value : type->meleeDamage)
            if (value > 0.0f) damage += value;
        const double interval = brain->getAttackInterval(1.0f, slot.itemTypeId);
        // A weapon without a usable interval (0, negative, not a number) adds no strength
        // rather than an endless one.
        if (!(interval > 0.0) || !std::isfinite(interval)) continue;
        best = std::max(best, damage / interval);
    }
    return best * (1.0 + actor.getVariable(VarStrength) * getModConfig().getStrengthMultiplier());
}

void SinglePlayer::applyAutoDifficulty(Actor& bot) {
    using namespace autodifficulty;
    Actor* player = getPlayer();
    World* world = currentWorld;
    if (!player || !world) return;
    const double dx = static_cast<double>(bot.x) - player->x, dy = static_cast<double>(bot.y) - player->y;
    if (dx * dx + dy * dy >= kNearSquared) return;
    const int32_t setting = bot.autoDifficulty;
    if (setting <= 0) return;

    // The party: the player and every bot that follows it.
    const double armor = std::min(player->getVariable(VarArmor) * 0.01, kArmorCap);
    const double playerHealth = player->getMaxHealth() * (1.0 + armor);
    const double playerStrength = estimateDamagePerSecond(*player);
    double partyHealth = playerHealth, partyStrength = playerStrength;
    for (Actor* member : world->actors) {
        if (!member || member == player || member->type != ActorBot) continue;
        const Brain* brain = member->getBrain();
        if (!brain || brain->leaderId != player->id) continue;
        partyHealth += kFollowerHealthShare * member->getMaxHealth();
        partyStrength += estimateDamagePerSecond(*member);
    }

    const int32_t level = static_cast<int32_t>(player->getVariable(VarExperienceLevel));
    const double step = static_cast<double>(InfoHandler::getLevel(level + 1).xpRequirement) -
                        static_cast<double>(InfoHandler::getLevel(level).xpRequirement);
    bot.autoDifficulty = 0;
    const double bonus = InfoHandler::getLevel(level).xpMultiplier * kBossBonus;

    double healthFactor = 1.0, weight = 1.0, experience = step;
    if (setting <= 6) {
        const Setting& s = kSettings[setting - 1];
        healthFactor = s.health;
        weight = s.partyWeight;
        experience = s.experience * bonus * step;
    }
    const double health = playerHealth + weight * (partyHealth - playerHealth);
    const double strength = playerStrength + weight * (partyStrength - playerStrength);
    double botStrength = estimateDamagePerSecond(bot);
    if (botStrength <= 0.0) botStrength = playerStrength;
    bot.setVariable(kVarDeathExperience, experience);
    // Nobody on either side carries a weapon: no time to defeat the party can be worked
    // out, so the bot keeps its own health.
    if (!(botStrength > 0.0)) return;
    const double newHealth =
        difficultyMultiplier(difficulty) * std::trunc(health * healthFactor) / botStrength * strength;
    bot.setVariable(VarHealth, newHealth);
    bot.setVariable(VarMaxHealthOverride, newHealth);
}
