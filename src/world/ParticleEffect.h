#pragma once
// A particle effect of the world: its particle type, the actor it follows (-1 none) and
// its lifetime in seconds (-1: ends in the next particle update). For now the world only
// lists its effects; emitting and drawing come with the particle system. Main thread only.
#include <cstdint>
#include <string>

struct ParticleEffect {
    std::string typeName;
    int32_t actorId = -1;
    float lifetime = 0.0f;
};
