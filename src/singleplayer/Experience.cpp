// The player's experience, levels and attribute raises. Experience is scaled by
// intelligence; crossing the next level's requirement raises the level and runs its scripts
// at once, and grants its skill and talent point 0.2 s later (the session update counts the
// delay down). One call raises the level at most once; a gain past several requirements
// leaves the rest to the catch-up of the next call. Main thread.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "content/Level.h"
#include "engine/ModConfig.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"

namespace experience {
namespace {

constexpr int32_t kVarSkillPoints = 48;
constexpr int32_t kVarTalentPoints = 49;
constexpr double kLevelUpDelaySeconds = 0.2;

// A level number from the stored double, kept inside the table's index range.
int32_t levelNumber(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max() - 1))
        return std::numeric_limits<int32_t>::max() - 1;
    return static_cast<int32_t>(value);
}

void addPoints(Actor& player, double amount) {
    player.setVariable(kVarSkillPoints, player.getVariable(kVarSkillPoints) + amount);
    player.setVariable(kVarTalentPoints, player.getVariable(kVarTalentPoints) + amount);
}

} // namespace
} // namespace experience

int32_t giveExperience(SinglePlayer* session, int32_t amount, bool playSound) {
    using namespace experience;
    Actor* player = session ? session->getPlayer() : nullptr;
    if (!player) return 0;
    int32_t level = levelNumber(player->getVariable(VarExperienceLevel));
    // No experience at the top level.
    if (InfoHandler::getLevel(level + 1).isFinal) return 0;
    // Catch-up: points that already reach the next level raise it at once.
    const double a = InfoHandler::getLevel(level).xpRequirement;
    const double b = InfoHandler::getLevel(level + 1).xpRequirement;
    if (b != a && (player->getVariable(VarExperiencePoints) - a) / (b - a) >= 1.0) {
        player->setVariable(VarExperienceLevel, player->getVariable(VarExperienceLevel) + 1.0);
        addPoints(*player, 1.0);
        level = levelNumber(player->getVariable(VarExperienceLevel));
    }
    // The points gained, scaled by intelligence, with the sound of gaining them.
    const double m = getModConfig().getIntelligenceMultiplier();
    const double scaled = std::trunc((m * player->getVariable(VarIntelligence) + 1.0) * amount);
    const int32_t gained = std::isfinite(scaled) && std::fabs(scaled) < 2147483647.0 ? static_cast<int32_t>(scaled) : 0;
    if (playSound) player->playSound("gainxp");
    const double now = player->getVariable(VarExperiencePoints) + gained;
    player->setVariable(VarExperiencePoints, now);
    const double before = now - gained;
    // At most one level per call.
    const double next = InfoHandler::getLevel(level + 1).xpRequirement;
    if (before < next && next <= now) {
        if (session->levelUpDelay > 0.0) addPoints(*player, 1.0);
        session->levelUpDelay = kLevelUpDelaySeconds;
        player->setVariable(VarExperienceLevel, player->getVariable(VarExperienceLevel) + 1.0);
        const std::vector<std::string> scripts = InfoHandler::getLevel(level + 1).scripts;
        for (const std::string& script : scripts) runScriptText(*player, script, nullptr);
    }
    return gained;
}

void SinglePlayer::applyLevelUpChoices(const std::string&, const std::vector<int32_t>& choices) {
    using namespace experience;
    getSoundEngine().playSound("levelup", false, 1.0f, 1.0f);
    Actor* player = getPlayer();
    if (!player) {
        levelUpWindowOpen = 0;
        return;
    }
    const ModConfig& mod = getModConfig();
    const struct {
        int32_t variable;
        const std::string* script;
    } attributes[5] = {
        {VarStrength, &mod.strengthScript},   {VarDexterity, &mod.dexterityScript},
        {VarAgility, &mod.agilityScript},     {VarConstitution, &mod.constitutionScript},
        {VarIntelligence, &mod.intelligenceScript},
    };
    for (int32_t choice : choices) {
        if (choice < 0 || choice > 4) continue;
        const auto& attribute = attributes[choice];
        player->setVariable(attribute.variable, player->getVariable(attribute.variable) + 1.0);
        runScriptText(*player, *attribute.script, nullptr);
    }
    player->setVariable(kVarSkillPoints, player->getVariable(kVarSkillPoints) - static_cast<double>(choices.size()));
    levelUpFlag = player->getVariable(kVarSkillPoints) == 0.0 && player->getVariable(kVarTalentPoints) == 0.0 ? 1 : 0;
    levelUpWindowOpen = 0;
}

bool SinglePlayer::hasTalent(const std::string& talentId) const {
    for (const std::string& talent : talents)
        if (talent == talentId) return true;
    return false;
}

void SinglePlayer::openLevelUpWindow() { levelUpWindowOpen = 1; }
