// The world's list of soundscape sources: actors whose soundscape the sound side mixes in.
#include <algorithm>

#include "world/World.h"

void World::addSoundEmitter(int32_t actorId) {
    if (std::find(soundEmitters.begin(), soundEmitters.end(), actorId) == soundEmitters.end())
        soundEmitters.push_back(actorId);
}
