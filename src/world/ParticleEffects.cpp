// The world's particle effects: starting them in a slot, ending them, and the per-tick
// update that ages them, drops those whose actor is gone and emits bursts of particles
// into the particle node.
#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "content/ParticleType.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "graphics/scene/ParticleSceneNode.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

// The profiler section id around effect creation in createParticleEffect.
constexpr int32_t kCreateParticleEffectSection = 90; // create_particleEffect
constexpr double kPi = 3.14159265358979323846;
// Emitters of types removed outside the camera stay quiet this far outside the view.
constexpr int32_t kOutsideViewMargin = 5;

const ParticleType* findParticleType(int32_t typeId) {
    // Negative keys hold the loader's template, never a particle type of its own.
    return typeId < 0 ? nullptr : InfoHandler::getParticleType(typeId);
}

// One burst of the effect at its actor (or body part).
void emit(World& world, ParticleEffect& effect, const ParticleType& type, Actor& actor) {
    // With a body part set, position and turn come from that part; otherwise from the actor
    // itself.
    double px, py, pz, angle;
    if (effect.bodyPart >= 0) {
        px = actor.getBodyPartX(effect.bodyPart);
        py = actor.getBodyPartY(effect.bodyPart);
        pz = actor.getBodyPartZ(effect.bodyPart);
        angle = actor.getBodyPartRotation(effect.bodyPart);
    } else {
        px = actor.x;
        py = actor.y;
        pz = actor.getElevation();
        angle = actor.angle;
    }

    // The emitter's own motion since the last burst is passed on to its particles.
    double inheritedX = 0.0, inheritedY = 0.0;
    const double now = getSinglePlayer().getPlayTime();
    // Position (0, 0) means no earlier burst. Either coordinate being exactly zero also skips the
    // inherited motion.
    if (effect.lastX != 0.0 && effect.lastY != 0.0) {
        // Elapsed time is clamped to the type's emit range. Moving 1 unit in d = 0.5 gives 0.4 * 1
        // / 0.5 = 0.8, clamped to 0.2.
        const double d = std::clamp(now - effect.lastTime, static_cast<double>(type.emitTimeMin),
                                    static_cast<double>(type.emitTimeMax));
        // A type that emits every frame (both emit times 0) would divide by zero here.
        if (d > 0.0) {
            inheritedX = std::clamp(0.4 * (px - effect.lastX) / d, -0.2, 0.2);
            inheritedY = std::clamp(0.4 * (py - effect.lastY) / d, -0.2, 0.2);
        }
    }
    // The emitter's place and time are stored at every burst, including the first.
    effect.lastX = px;
    effect.lastY = py;
    effect.lastTime = now;

    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    // Half the emit angle in radians: an emitAngle of 90 gives directions within ±π/4.
    const double spread = type.emitAngle * kPi / 360.0;
    for (int32_t i = 0; i < type.simultaneousEmitCount; ++i) {
        const double a = randomDouble(0.0, 2.0 * kPi);
        const double r = randomDouble(0.0, type.emitterArea);
        Particle particle;
        // The effect's offset is turned by the emitter's angle, then a random point at distance up
        // to emitterArea is added.
        particle.x = static_cast<float>(px + effect.offsetX * cosine - effect.offsetY * sine + r * std::cos(a));
        particle.y = static_cast<float>(py + effect.offsetX * sine + effect.offsetY * cosine + r * std::sin(a));
        particle.z = static_cast<float>(pz + type.emitterOffsetZ + effect.offsetZ);
        particle.angle = static_cast<float>(randomDouble(0.0, 2.0 * kPi));
        particle.size = static_cast<float>(randomDouble(type.sizeMin, type.sizeMax));
        particle.age = 0.0f;
        particle.lifetime = static_cast<float>(randomDouble(type.life_time_min, type.life_time_max));
        particle.gravity = type.gravity;
        // Particles leave at the emitter's angle plus a quarter turn, scattered by the spread.
        const double direction = angle + kPi / 2.0 + randomDouble(-spread, spread);
        const double speed = randomDouble(type.min_speed, type.max_speed);
        particle.vx = static_cast<float>(speed * std::cos(direction) + effect.velocityX + inheritedX);
        particle.vy = static_cast<float>(speed * std::sin(direction) + effect.velocityY + inheritedY);
        // Vertical speed is the type's max_speed_z plus the effect's own, never randomised.
        particle.vz = static_cast<float>(type.max_speed_z + effect.velocityZ);
        particle.removeOutsideView = type.removeIfOutsideCamera;
        world.particleNode->addParticle(effect.particleTypeId, particle);
    }
}

} // namespace

void World::addParticleEffect(const std::string& typeName, int32_t actorId, float lifetime, int32_t bodyPart,
                              double offsetX, double offsetY, double offsetZ, double velocityX, double velocityY,
                              double velocityZ) {
    // Takes the first empty slot, or the end of the list when none is empty; createParticleEffect
    // rejects the slot if it exceeds kMaxParticleEffectSlot.
    size_t slot = 0;
    while (slot < particleEffects.size() && particleEffects[slot]) ++slot;
    createParticleEffect(static_cast<int32_t>(std::min<size_t>(slot, INT32_MAX)),
                         InfoHandler::getParticleTypeId(typeName), actorId, lifetime, bodyPart, offsetX, offsetY,
                         offsetZ, velocityX, velocityY, velocityZ);
}

bool World::createParticleEffect(int32_t slot, int32_t typeId, int32_t actorId, double lifetime, int32_t bodyPart,
                                 double offsetX, double offsetY, double offsetZ, double velocityX, double velocityY,
                                 double velocityZ) {
    // An unknown or negative type id stops the effect before any slot is touched.
    if (!findParticleType(typeId)) {
        getGameLog().writeText("Couldn't find particle type ").writeInt(typeId);
        return false;
    }
    if (slot < 0 || slot > kMaxParticleEffectSlot) {
        getGameLog()
            .writeText("Particle effect slot ")
            .writeInt(slot)
            .writeText(" is outside 0..1000000; the effect is not started.\n");
        return false;
    }
    Profiler& profiler = getProfiler();
    profiler.beginSection(kCreateParticleEffectSection);
    auto effect = std::make_unique<ParticleEffect>();
    effect->slot = slot;
    effect->particleTypeId = typeId;
    effect->actorId = actorId;
    effect->lifetime = lifetime;
    effect->bodyPart = bodyPart;
    effect->offsetX = offsetX;
    effect->offsetY = offsetY;
    effect->offsetZ = offsetZ;
    effect->velocityX = velocityX;
    effect->velocityY = velocityY;
    effect->velocityZ = velocityZ;
    const size_t index = static_cast<size_t>(slot);
    // Reserves ten slots of headroom beyond this one, so effects started at the next slots need no
    // regrowth.
    if (particleEffects.size() < index + 10) particleEffects.reserve(index + 10);
    if (particleEffects.size() < index + 1) particleEffects.resize(index + 1);
    // Assigning into the slot replaces any effect already there.
    particleEffects[index] = std::move(effect); // an effect already there is freed
    profiler.endSection();
    return true;
}

void World::stopParticleEffects(const std::string& typeName, int32_t actorId) {
    const int32_t typeId = InfoHandler::getParticleTypeId(typeName);
    // When the type is unknown or the actor id is negative, an effect matching either one is
    // stopped; otherwise it must match both. For example, ("smoke", -1) stops every smoke effect.
    const bool either = typeId < 0 || actorId < 0;
    for (const auto& effect : particleEffects) {
        if (!effect) continue;
        const bool ofType = effect->particleTypeId == typeId;
        const bool ofActor = effect->actorId == actorId;
        // A negative lifetime makes the next update free the effect. While the world is paused,
        // the effects are freed here at once instead.
        if (either ? (ofType || ofActor) : (ofType && ofActor)) effect->lifetime = -0.001;
    }
    if (!paused) return;
    for (auto& effect : particleEffects)
        if (effect && effect->lifetime < 0.0) effect.reset();
}

void World::updateParticleEffects(float dt) {
    // A zero, negative or NaN step neither ages particles nor emits.
    if (!(dt > 0.0f)) return;
    particleNode->update_particles(dt);
    // Below 60 frames per second emitters slow down in proportion, never below a fifth.
    double rate = 1.0;
    // dt = 1/30 gives rate 30 / 60 = 0.5; dt = 0.1 gives 10 / 60, raised to 0.2.
    if (dt >= 0.00001f) rate = std::clamp((1.0 / dt) / 60.0, 0.2, 1.0);

    for (auto& slot : particleEffects) {
        if (!slot) continue;
        ParticleEffect& effect = *slot;
        Actor* actor = getActor(effect.actorId);
        // A missing actor forces a negative lifetime, so the effect is freed a few lines below in
        // this same pass.
        if (!actor) effect.lifetime = -1.0;
        // A lifetime of exactly 0 means endless and is never aged.
        if (effect.lifetime != 0.0) {
            effect.lifetime -= dt;
            if (effect.lifetime <= 0.0) {
                slot.reset();
                continue;
            }
        }
        // Definitions changed under a running world: the effect stays but is silent.
        const ParticleType* type = findParticleType(effect.particleTypeId);
        if (!type || !actor) continue;
        if (type->removeIfOutsideCamera && isOutsideVisibleArea(actor->x, actor->y, kOutsideViewMargin)) continue;
        // The timer runs down at the reduced rate; on expiry it is redrawn within the emit range
        // and one burst is emitted.
        effect.emitTimer -= dt * rate;
        if (effect.emitTimer >= 0.0) continue;
        effect.emitTimer = randomDouble(type->emitTimeMin, type->emitTimeMax);
        emit(*this, effect, *type, *actor);
    }
}
