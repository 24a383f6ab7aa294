// The new character of a new game: the title menu has asked for a name, a difficulty and
// the distribution of the skill points; once the start map has made the player's actor,
// it takes them here. Main thread only.
#include "actor/Actor.h"
#include "singleplayer/SinglePlayer.h"

void SinglePlayer::initNewCharacter(const std::array<int32_t, 5>& attributes, const std::string& name) {
    Actor* player = getPlayer();
    if (!player) return;
    player->setName(name);
    const int32_t variables[5] = {VarStrength, VarDexterity, VarAgility, VarConstitution, VarIntelligence};
    for (size_t i = 0; i < attributes.size(); ++i) player->setVariable(variables[i], attributes[i]);
    // Last: the maximum depends on constitution.
    player->setVariable(VarHealth, player->getMaxHealth());
}
