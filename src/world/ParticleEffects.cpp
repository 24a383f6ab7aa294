// The world's particle effects. A stand-in until the particle system exists: started
// effects are listed with the actor they follow, and stopping removes them from the list.
#include "content/ParticleType.h"
#include "world/World.h"

#include <algorithm>

void World::addParticleEffect(const std::string& typeName, int32_t followActorId, float value, int32_t index,
                              double x1, double y1, double z1, double x2, double y2, double z2) {
    (void)value;
    (void)index;
    (void)x1, (void)y1, (void)z1, (void)x2, (void)y2, (void)z2;
    particleEffects.push_back(ParticleEffectEntry{typeName, followActorId});
}

void World::stopParticleEffects(const std::string& typeName, int32_t actorId) {
    // An empty name, or one naming no particle type, ends every effect of the actor.
    const bool anyType = typeName.empty() || InfoHandler::getParticleTypeId(typeName) < 0;
    std::erase_if(particleEffects, [&](const ParticleEffectEntry& entry) {
        return entry.actorId == actorId && (anyType || entry.typeName == typeName);
    });
}
