// Experience for an actor. A stand-in until the game's progression exists: the points go
// to the experience variable unscaled; no sound, no level-up.
#include "actor/Actor.h"
#include "singleplayer/SinglePlayer.h"

int32_t giveExperience(Actor* actor, int32_t points) {
    if (!actor || points <= 0) return 0;
    actor->setVariable(VarExperiencePoints, actor->getVariable(VarExperiencePoints) + points);
    return points;
}

void SinglePlayer::openLevelUpWindow() { levelUpWindowOpen = 1; }
