#pragma once
// A running particle effect of the world: an emitter of one particle type that follows an
// actor (or one of its body parts) and hands bursts of particles to the world's particle
// node. Owned by the world's effect list (World::particleEffects, indexed by slot; null is
// a free slot). Started, stopped and updated in ParticleEffects.cpp. Main thread only.
#include <cstdint>

struct ParticleEffect {
    int32_t slot = 0;           // its index in the world's effect list
    int32_t particleTypeId = 0; // id of the ParticleType
    double emitTimer = 0.0;     // seconds until the next emission
    // The emitter's offset from the actor: x and y in the actor's (or body part's) turned
    // frame, z added to the height.
    double offsetX = 0.0, offsetY = 0.0, offsetZ = 0.0;
    // Added to the velocity of every particle emitted.
    double velocityX = 0.0, velocityY = 0.0, velocityZ = 0.0;
    // The emitter's position and the play time at the previous emission ((0, 0) at first).
    double lastX = 0.0, lastY = 0.0;
    double lastTime = 0.0;
    int32_t actorId = 0;   // the actor followed
    double lifetime = 0.0; // seconds left; 0 endless; negative: ended, deleted next update
    int32_t bodyPart = -1; // the body part followed; negative: the actor itself
};
