// The small states other subsystems set on an actor: stun, poison, the actors whose
// damage it ignores, invulnerability, blocked attacks, the actor as a source of camera
// shake, camera angle and soundscape, colour pulse and tint, footstep images, the physical
// settings of its body, the ammunition chosen per weapon, and whether its id may be
// reused. The per-frame update counts the timers down.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "actor/PhysicsValues.h"
#include "combat/Brain.h"
#include "content/Race.h"
#include "engine/MathHelpers.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"
#include "world/ReferencingActors.h"
#include "world/World.h"

namespace {

constexpr int32_t kVarPoisonImmunityTime = 38;
// The bounciness a body gets when none was set, as the editor shows it (single precision).
constexpr double kDefaultBounciness = static_cast<double>(0.2f);
constexpr double kBouncinessDefaultMarker = -1.0;

const Race* raceOf(const Actor& actor) {
    return InfoHandler::getRace(actor.raceId, true);
}

bool botImmuneToStun(const Actor& actor) {
    if (actor.type != ActorBot) return false;
    const Race* race = raceOf(actor);
    return race && race->immuneToStun;
}

} // namespace

// ---- stun ----

void Actor::stun(float seconds) {
    if (type != ActorBot || ActorGetHealthPercent(this) <= 0.0) return;
    if (botImmuneToStun(*this)) return;
    if (stunTime <= 0.0f && seconds > 0.0f) startStunEffect();
    if (seconds > stunTime) stunTime = seconds; // a longer stun wins
}

void Actor::setStunTime(float seconds, bool startEffect) {
    if (seconds > 0.0f && botImmuneToStun(*this)) return;
    if (stunTime <= 0.0f && seconds > 0.0f && startEffect) startStunEffect();
    stunTime = seconds;
}

void Actor::startStunEffect() {
    const Race* race = raceOf(*this);
    if (race && !race->startStunScript.empty()) {
        const std::string script = race->startStunScript;
        runScriptText(id, script, 0, id);
    } else {
        setColorTint(-100, -100, 100, 0.0f);
    }
}

void Actor::endStun() {
    if (type != ActorBot) return;
    const Race* race = raceOf(*this);
    if (!race || race->startStunScript.empty()) {
        setColorTint(0, 0, 0, 0.0f);
    } else if (!race->endStunScript.empty()) {
        // A race with a start script and no end script keeps what its start script did.
        const std::string script = race->endStunScript;
        runScriptText(id, script, 0, id);
    }
}

// ---- poison and damage filters ----

void Actor::addPoison(float seconds, int32_t sourceId, double damagePerSecond) {
    if (type == ActorBot) {
        const Race* race = raceOf(*this);
        if (race && race->immuneToPoison) return;
    }
    if (getVariable(kVarPoisonImmunityTime) > 0.0) return;
    // Poisons from the same source are separate entries.
    poisonEntries.push_back(PoisonEntry{static_cast<float>(damagePerSecond), seconds, sourceId});
}

void Actor::addHarmlessActor(int32_t actorId) {
    if (!isHarmlessActor(actorId)) harmlessActors.push_back(actorId);
}

bool Actor::isHarmlessActor(int32_t actorId) const {
    return std::find(harmlessActors.begin(), harmlessActors.end(), actorId) != harmlessActors.end();
}

void Actor::removeHarmlessActor(int32_t actorId) {
    auto it = std::find(harmlessActors.begin(), harmlessActors.end(), actorId);
    if (it != harmlessActors.end()) harmlessActors.erase(it);
}

bool Actor::isInvulnerable() const {
    if (invulnerable) return true;
    const Race* race = raceOf(*this);
    return race && race->invulnerable;
}

int32_t Actor::getBlockedAttackCount() const {
    return clampToInt(getVariable(VarBlockedAttackCount));
}

void Actor::setBlockedAttackCount(int32_t count) {
    setVariable(VarBlockedAttackCount, static_cast<double>(count));
}

double Actor::getBlockedAttackTime() const {
    return getVariable(VarBlockedAttackTime);
}

void Actor::setBlockedAttackTime(float seconds) {
    setVariable(VarBlockedAttackTime, seconds);
}

// ---- camera and sound sources ----

void Actor::startCameraShake(float radius, double strength, float seconds) {
    shakeRadius = radius;
    shakeStrength = static_cast<float>(strength);
    shakeTimeLeft = shakeDuration = seconds;
}

double Actor::getCameraShakeAt(double px, double py) const {
    if (!(shakeStrength > 0.0f && shakeTimeLeft >= 0.0f && shakeRadius > 0.0f)) return 0.0;
    const double dx = static_cast<double>(getX()) - px;
    const double dy = static_cast<double>(getY()) - py;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (!(distance < shakeRadius)) return 0.0;
    // A shake whose time is exactly 0 still counts in full.
    const double timeFactor =
        shakeTimeLeft > 0.0f ? static_cast<double>(shakeTimeLeft) / static_cast<double>(shakeDuration) : 1.0;
    if (distance == 0.0) return shakeStrength * timeFactor;
    return shakeStrength * timeFactor * std::min(1.0, 1.0 - distance / shakeRadius);
}

void Actor::setCameraAngleArea(float inner, double areaAngle, double outer) {
    cameraAreaInner = inner;
    cameraAreaAngle = static_cast<float>(areaAngle);
    cameraAreaOuter = static_cast<float>(outer);
}

void Actor::setSoundscape(uint8_t soundscape, float strength) {
    soundscapeId = soundscape;
    if (soundscape == 0) return; // an earlier registration stays
    if (world) world->addSoundEmitter(id);
    soundscapeStrength = strength;
}

void Actor::setPulse(float seconds, double frequency) {
    pulseDuration = seconds;
    pulseFrequency = static_cast<float>(frequency);
}

void Actor::setColorTint(int32_t red, int32_t green, int32_t blue, float seconds) {
    tintRed = red;
    tintGreen = green;
    tintBlue = blue;
    tintTime = seconds;
}

void Actor::setFootStepImage(uint8_t which, const std::string& path) {
    if (which == 0) footStepImageLeft = path;
    else if (which == 1) footStepImageRight = path;
}

// ---- physical settings ----

double Actor::getBounciness() const {
    return bounciness == kBouncinessDefaultMarker ? kDefaultBounciness : bounciness;
}

void Actor::setBounciness(double value) {
    // Only exactly the default as the editor shows it becomes the default marker again.
    bounciness = value == kDefaultBounciness ? kBouncinessDefaultMarker : value;
}

void Actor::setDamping(float value) {
    damping = physicsvalues::damping(value);
    if (!body) return;
    body->SetLinearDamping(damping);
    body->SetAngularDamping(damping);
}

void Actor::setFriction(float value) {
    if (!body || !std::isfinite(value) || value < 0.0f) return;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) fixture->SetFriction(value);
}

void Actor::setDensity(float value) {
    if (value != 0.0f) value = physicsvalues::density(value);
    density = value;
    if (!body) return;
    body->SetType(value != 0.0f ? b2_dynamicBody : b2_staticBody);
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) fixture->SetDensity(value);
    body->ResetMassData();
}

double Actor::getMass() const {
    return body ? body->GetMass() : 0.0;
}

bool Actor::isTouching(uint32_t actorId) const {
    const size_t word = actorId / 32;
    if (word >= touching.words.size()) return false;
    return (touching.words[word] >> (actorId % 32)) & 1u;
}

bool Actor::containsPoint(double px, double py) const {
    if (body) {
        const b2Vec2 point(static_cast<float>(px), static_cast<float>(py));
        for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            if (fixture->TestPoint(point)) return true;
    }
    // The squared distance is compared with 0.4 or 1.0 themselves, not their squares: the
    // bot brain's reach was tuned to these distances (about 0.63 and 1.0).
    const double radius = body ? 0.4 : 1.0;
    const double dx = static_cast<double>(x) - px;
    const double dy = static_cast<double>(y) - py;
    return dx * dx + dy * dy < radius;
}

void Actor::freezeAngle() {
    frozenAngleTime = 0.1f;
    frozenAngle = getAngle();
}

// ---- weapons and release ----

void Actor::setSelectedAmmo(int32_t weaponTypeId, int32_t index) {
    const int32_t current = selectedAmmo[weaponTypeId]; // a weapon never chosen has choice 0
    if (index == current) return;
    if (index >= 0) previousAmmo[weaponTypeId] = current;
    selectedAmmo[weaponTypeId] = index;
}

bool Actor::followsPlayer() const {
    return type == ActorBot && aiBrain && isPlayerActorId(aiBrain->leaderId);
}

bool Actor::canBeReleased() const {
    if (followsPlayer()) return false;
    if (keepWhileReferenced == 0) return true;
    return findReferencingActors(world, id).empty();
}
