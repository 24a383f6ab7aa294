// The world's three passes of a frame: the actor pass (World::updateActors) with the
// path work, the wind and the hardware lamps; the physics tick (World::updatePhysics);
// and the engine frame's pass (World::animateWorld) with the day light, the ambient light
// and the visible actors' transforms and poses. Also the time-of-day and sun queries.
#include "world/WorldFrame.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "engine/ModConfig.h"
#include "engine/ProgramStart.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "engine/StepHook.h"
#include "graphics/View.h"
#include "platform/RenderDevice.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

// Profiler sections.
constexpr int32_t kSectionAnimateWorld = 2;         // server_animate_world
constexpr int32_t kSectionAnimateWorldPos = 3;      // server_animate_world_pos
constexpr int32_t kSectionAnimateBodyParts = 5;     // server_animate_world_bodyparts
constexpr int32_t kSectionStaticForces = 9;         // server_update_physics_static_forces
constexpr int32_t kSectionPhysicsParticles = 10;    // server_update_physics_particles
constexpr int32_t kSectionBox2d = 11;               // server_update_physics_box2d
constexpr int32_t kSectionProxies = 12;             // server_update_physics_proxies
constexpr int32_t kSectionClosestLamps = 24;        // EnableClosestLamps
constexpr int32_t kSectionPathfinderUpdate = 177;   // pathfinderUpdate
constexpr int32_t kSectionActorScripts = 219;       // update_actorScripts
constexpr int32_t kSectionActorScriptUpdate = 220;  // actor_script_update
constexpr int32_t kSectionActorVisualUpdate = 221;  // actor_visual_update
constexpr int32_t kSectionActorBotKeyEvent = 222;   // update_actor_botKeyEvent

constexpr float kTwoPi = 6.2831855f; // single precision, as the day light always used
constexpr float kPiSingle = 3.1415927f;

// The physics tick's bounds.
constexpr float kMaxOwedSeconds = 0.2f;
constexpr float kMaxSubStep = 0.025f;
constexpr float kMinSubStep = 0.002f;
constexpr int32_t kVelocityIterations = 12;
constexpr int32_t kPositionIterations = 12;

// Lamps fade in over 2 s and out over 0.5 s.
constexpr float kFadeInPerSecond = 0.5f;
constexpr float kFadeOutPerSecond = 2.0f;
// An active lamp without a candidate sorts after every candidate.
constexpr float kFarAway = 1000000000.0f;

std::function<void(float)> stepHook;

uint8_t toByte(int32_t value) {
    return static_cast<uint8_t>(value);
}

// The built-in day curve of one channel: the sine of the single-precision argument taken
// in double precision, clamped to 255 and truncated.
uint8_t curveValue(float argument, double scale) {
    const double value = (std::sin(static_cast<double>(argument)) + 1.0) * scale;
    return static_cast<uint8_t>(static_cast<int32_t>(std::min(value, 255.0)));
}

uint32_t opaque(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000u | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}

// Calls `visit` for every actor of the grid layer filed within the rectangle.
template <class Visit>
void forActorsIn(const ActorGrid& grid, int32_t layer, const CameraRect& rect, float margin, Visit visit) {
    ActorGridIterator it;
    grid.query(it, layer, rect.minX - margin, rect.minY - margin, rect.maxX + margin, rect.maxY + margin);
    for (; it.actor; it.next()) visit(*it.actor);
}

} // namespace

int32_t dayKeyframeValue(const std::vector<int32_t>& keys, float t) {
    if (keys.empty() || !std::isfinite(t)) return 0;
    // A clock set before 0 gives a negative fraction: it counts back from the day's end,
    // and no index may fall outside the list.
    if (t < 0.0f) t += 1.0f;
    const int32_t n = static_cast<int32_t>(keys.size());
    const float d = t * static_cast<float>(n);
    const int32_t i0 = static_cast<int32_t>(d);
    const auto wrap = [n](int32_t i) { return static_cast<size_t>(((i % n) + n) % n); };
    const float a = static_cast<float>(keys[wrap(i0)]);
    const float b = static_cast<float>(keys[wrap(i0 + 1)]);
    const float s = 1.0f / static_cast<float>(n);
    const float u = (t - static_cast<float>(i0) * s) / s;
    return static_cast<int32_t>((1.0f - u) * a + u * b);
}

void setPhysicsStepHookForTests(std::function<void(float seconds)> hook) {
    stepHook = std::move(hook);
}

// ---- time of day and sun ----

float World::getTimeOfDay() const {
    float hours = (getDayFraction() + 0.35f) * 24.0f;
    if (hours > 24.0f) hours -= 24.0f;
    return hours;
}

float World::getSunDirectionX() const {
    return dayCycle ? std::sin(kTwoPi * getDayFraction()) : 1.0f;
}

float World::getSunDirectionY() const {
    return dayCycle ? std::cos(kTwoPi * getDayFraction()) : 0.0f;
}

float World::getSunDirectionZ() const {
    return dayCycle ? 2.0f * std::fabs(std::cos((getDayFraction() - 0.25f) * kPiSingle)) : 0.0f;
}

// ---- the engine frame's pass ----

void World::applyAmbientLight() {
    if (!view || !view->device) return;
    using namespace platform;
    RenderDevice& device = *view->device;
    if (editorFlag && !(floor && floor->isLightPreview())) {
        device.setRenderState(RenderState::Ambient, 0xFFFFFFFFu);
        return;
    }
    if (!dayCycle) {
        device.setRenderState(RenderState::Ambient, opaque(lightR, lightG, lightB));
        return;
    }
    device.setRenderState(RenderState::Ambient, 0xFF000000u);
    const float x = getSunDirectionX();
    const float y = getSunDirectionY();
    const float z = getSunDirectionZ();
    const float length = std::sqrt(x * x + y * y + z * z); // never 0: x and y lie on a circle
    Light sun;
    sun.type = LightType::Directional;
    sun.direction = vmath::Vector3{x / length, y / length, z / length};
    const float r = lightR / 255.0f, g = lightG / 255.0f, b = lightB / 255.0f;
    sun.diffuse = Color4{r, g, b, 1.0f};
    sun.ambient = Color4{r * 0.35f, g * 0.35f, b * 0.35f, 1.0f};
    sun.specular = Color4{0.0f, 0.0f, 0.0f, 0.0f};
    device.setLight(0, sun);
    device.lightEnable(0, true);
}

void World::animateWorld(float dt) {
    reportStep("World::animateWorld"); // the engine's frame order is checked through it
    // The light colour of the time of day, channel by channel.
    const float t = getDayFraction();
    sunAngle = kTwoPi * t - kPiSingle / 2.0f;
    if (!dayCycle) {
        lightR = toByte(fixedLightR);
        lightG = toByte(fixedLightG);
        lightB = toByte(fixedLightB);
    } else {
        const ModConfig& config = getModConfig();
        lightR = config.dayR.empty() ? curveValue(kTwoPi * t - 0.2f, 191.25) : toByte(dayKeyframeValue(config.dayR, t));
        lightG = config.dayG.empty() ? curveValue(kTwoPi * t, 191.25) : toByte(dayKeyframeValue(config.dayG, t));
        lightB = config.dayB.empty() ? curveValue(kPiSingle * t * 2.2f, 318.75) : toByte(dayKeyframeValue(config.dayB, t));
    }
    applyAmbientLight();
    // The path graph drawn for debugging, while that is switched on.
    pathFinder.drawDebug();
    // The floor's clock runs while the world is not paused.
    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionAnimateWorld);
    if (!paused && floor) floor->advanceClock(dt);
    // Transforms and poses of the actors in view.
    profiler.beginSection(kSectionAnimateWorldPos);
    const bool forceTransform = editorFlag != 0;
    for (int32_t layer : {0, 2, 4}) {
        forActorsIn(actorGrid, layer, CameraBounds, 10.0f, [&](Actor& actor) {
            actor.updateTransform(forceTransform);
            actor.animateBodyParts(false);
        });
    }
    profiler.endSection();
    // The editor poses animations about 50 times a second.
    if (editorFlag) {
        if (editorAnimationTimer > 0.0) {
            editorAnimationTimer -= dt;
        } else {
            editorAnimationTimer += 0.02;
            profiler.beginSection(kSectionAnimateBodyParts);
            for (int32_t layer : {0, 4, 2})
                forActorsIn(actorGrid, layer, CameraBounds, 5.0f, [](Actor& actor) { actor.animateBodyParts(false); });
            profiler.endSection();
        }
    }
    // The world's animation section ends.
    profiler.endSection();
}

// ---- the actor pass ----

namespace {

// The hardware lamps nearest to the screen centre, from slot `firstSlot` on.
void enableClosestLamps(World& world, View& view, int32_t firstSlot, float dt) {
    using namespace platform;
    RenderDevice& device = *view.device;
    const int32_t maxLights = view.maxActiveLights;
    const int32_t lampSlots = maxLights - firstSlot;

    // Candidates, nearest first.
    std::vector<World::LampCandidate>& candidates = world.lampCandidates;
    candidates.clear();
    for (const World::FrameLight& light : world.frameLights) {
        World::LampCandidate candidate;
        candidate.id = light.id;
        candidate.radius = static_cast<float>(light.radius);
        candidate.x = light.x, candidate.y = light.y, candidate.z = light.z;
        candidate.red = light.red, candidate.green = light.green, candidate.blue = light.blue;
        candidates.push_back(candidate);
    }
    for (Actor* actor : world.actors) {
        // A hidden light actor is switched off.
        if (!actor || actor->type != ActorLight || actor->isHidden()) continue;
        const DynamicLight light = actor->getDynamicLight();
        World::LampCandidate candidate;
        candidate.id = light.lightId;
        candidate.radius = light.radius;
        candidate.x = light.x, candidate.y = light.y, candidate.z = light.height;
        candidate.red = light.red, candidate.green = light.green, candidate.blue = light.blue;
        candidates.push_back(candidate);
    }
    const float centreX = view.getCenterWorldX();
    const float centreY = view.getCenterWorldY();
    for (World::LampCandidate& candidate : candidates) {
        const float dx = candidate.x - centreX;
        const float dy = candidate.y - centreY;
        candidate.distanceSquared = dx * dx + dy * dy;
        candidate.kept = 0;
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const World::LampCandidate& a, const World::LampCandidate& b) {
                         return a.distanceSquared < b.distanceSquared;
                     });
    const auto findCandidate = [&](int32_t id, size_t limit) -> World::LampCandidate* {
        for (size_t i = 0; i < limit && i < candidates.size(); ++i)
            if (candidates[i].id == id) return &candidates[i];
        return nullptr;
    };

    // Lamp 0 (the player's first light) takes a hardware light at once when nearest.
    std::vector<World::ActiveLamp>& lamps = world.activeLamps;
    const auto isLampZero = [](const World::ActiveLamp& lamp) { return lamp.id == 0; };
    if (!candidates.empty() && candidates[0].id == 0 && std::none_of(lamps.begin(), lamps.end(), isLampZero)) {
        // The new entry has no candidate of its own, so it sorts last and is the one replaced.
        if (lamps.size() <= 1) lamps.push_back(World::ActiveLamp{-1, 0.0f});
        const auto distanceOf = [&](const World::ActiveLamp& lamp) {
            const World::LampCandidate* candidate = findCandidate(lamp.id, candidates.size());
            return candidate ? candidate->distanceSquared : kFarAway;
        };
        std::stable_sort(lamps.begin(), lamps.end(), [&](const World::ActiveLamp& a, const World::ActiveLamp& b) {
            return distanceOf(a) < distanceOf(b);
        });
        lamps.back() = World::ActiveLamp{0, 1.0f};
    }

    // Lamps among the nearest keep or gain light, the others fade out and go.
    const size_t nearest = static_cast<size_t>(std::max(lampSlots, 0));
    for (size_t i = 0; i < lamps.size();) {
        World::ActiveLamp& lamp = lamps[i];
        if (World::LampCandidate* candidate = findCandidate(lamp.id, nearest)) {
            candidate->kept = 1;
            if (lamp.fade < 1.0f) lamp.fade = std::min(1.0f, lamp.fade + dt * kFadeInPerSecond);
            ++i;
        } else {
            lamp.fade -= dt * kFadeOutPerSecond;
            if (lamp.fade < 0.0f) lamps.erase(lamps.begin() + static_cast<std::ptrdiff_t>(i));
            else ++i;
        }
    }

    // New lamps start dark.
    for (const World::LampCandidate& candidate : candidates) {
        if (static_cast<int32_t>(lamps.size()) >= lampSlots) break;
        if (!candidate.kept) lamps.push_back(World::ActiveLamp{candidate.id, 0.0f});
    }

    // One point light per lamp.
    int32_t slot = firstSlot;
    for (World::ActiveLamp& lamp : lamps) {
        if (slot >= maxLights) break;
        const World::LampCandidate* candidate = findCandidate(lamp.id, candidates.size());
        if (!candidate) {
            lamp.fade = 0.0f;
            continue;
        }
        Light light;
        light.type = LightType::Point;
        light.position = vmath::Vector3{candidate->x, candidate->y, candidate->z};
        light.range = candidate->radius * 1.2f;
        const float m = std::max(1.0f, candidate->radius / 7.0f);
        light.attenuation0 = 0.0f;
        light.attenuation1 = 0.1f / (m * m);
        light.attenuation2 = 0.03f / (m * m);
        const float f = lamp.id == 0 ? 1.0f : lamp.fade;
        const float r = candidate->red / 255.0f * f;
        const float g = candidate->green / 255.0f * f;
        const float b = candidate->blue / 255.0f * f;
        light.diffuse = Color4{r, g, b, 1.0f};
        light.specular = Color4{r, g, b, 1.0f};
        light.ambient = Color4{r * 0.07f, g * 0.07f, b * 0.07f, 0.0f};
        device.setLight(slot, light);
        ++slot;
    }

    // Only the slots in use stay on.
    for (int32_t i = slot; i < world.enabledLampCount; ++i) device.lightEnable(i, false);
    for (int32_t i = world.enabledLampCount; i < slot; ++i) device.lightEnable(i, true);
    world.enabledLampCount = slot;
}

} // namespace

void World::updateActors(float dt) {
    Profiler& profiler = getProfiler();
    // The lights the actors give are gathered afresh this frame.
    frameLights.clear();
    // Every actor's update, walk and looks, in table order.
    profiler.beginSection(kSectionActorScripts);
    const double clock = getClock();
    // The table may grow during the pass (footprints); new actors are updated in it too.
    for (size_t i = 0; i < actors.size(); ++i) {
        Actor* actor = actors[i];
        if (!actor) continue;
        currentUpdatedActorId = static_cast<int32_t>(i);
        profiler.beginSection(kSectionActorScriptUpdate);
        actor->update(dt, clock);
        profiler.endSection();
        profiler.beginSection(kSectionActorBotKeyEvent);
        actor->animateWalking(dt);
        profiler.endSection();
        profiler.beginSection(kSectionActorVisualUpdate);
        actor->updateVisuals(dt);
        profiler.endSection();
    }
    currentUpdatedActorId = -1;
    profiler.endSection();
    // The path finder's searches take their turn.
    profiler.beginSection(kSectionPathfinderUpdate);
    pathfinder();
    profiler.endSection();
    // Wind: gusts of 4 to 8 s, calms of 8 to 16 s.
    gustTimer -= dt;
    if (gustTimer < 0.0) {
        if (windTargetStrength == 0.0) {
            windTargetAngle += randomDouble(-M_PI, M_PI);
            windTargetStrength += randomDouble(0.0, 3.0);
            gustTimer = randomDouble(4.0, 8.0);
        } else {
            windTargetStrength = 0.0;
            gustTimer = randomDouble(8.0, 16.0);
        }
    }
    windAngle -= (windAngle - windTargetAngle) * dt * 1.1;
    windStrength -= (windStrength - windTargetStrength) * dt * 1.1;
    if (!view || !view->device) return;
    // The fog takes the colour of the light.
    if (fogOn && dayCycle) {
        view->setFogColor(opaque(static_cast<uint32_t>(lightR * fogR / 255), static_cast<uint32_t>(lightG * fogG / 255),
                                 static_cast<uint32_t>(lightB * fogB / 255)));
    }
    // Slot 0 holds the sun while the day cycle runs.
    profiler.beginSection(kSectionClosestLamps);
    const int32_t firstSlot = dayCycle ? 1 : 0;
    if (view->shadingEnabled) {
        enableClosestLamps(*this, *view, firstSlot, dt);
    } else {
        for (int32_t i = firstSlot; i < view->maxActiveLights; ++i) view->device->lightEnable(i, false);
        enabledLampCount = firstSlot;
    }
    profiler.endSection();
}

// ---- the physics tick ----

void World::updatePhysics(float dt, bool stepPhysics) {
    Profiler& profiler = getProfiler();
    // The visible area of the camera placed in the last frame.
    if (view) view->updateVisibleArea();
    // The particle effects move on.
    profiler.beginSection(kSectionPhysicsParticles);
    updateParticleEffects(dt);
    profiler.endSection();
    // Box2D in bounded sub-steps: at most 0.2 s owed, at most 8 steps.
    if (stepPhysics && physicsWorld) {
        profiler.beginSection(kSectionBox2d);
        float owed = std::min(physicsAccumulator + dt, kMaxOwedSeconds);
        while (owed > kMinSubStep) {
            const float step = std::min(owed, kMaxSubStep);
            physicsWorld->Step(step, kVelocityIterations, kPositionIterations);
            if (stepHook) stepHook(step);
            owed -= step;
        }
        physicsAccumulator = owed;
        physicsWorld->ClearForces();
        profiler.endSection();
    }
    if (physicsWorld) physicsWorld->DebugDraw(); // draws only while the debug draw is set
    // Actors follow their bodies.
    profiler.beginSection(kSectionProxies);
    for (size_t i = 0; i < actors.size(); ++i) {
        Actor* actor = actors[i];
        if (!actor) continue;
        currentUpdatedActorId = static_cast<int32_t>(i);
        actor->syncFromBody();
        actor->updateViewCulling();
    }
    currentUpdatedActorId = -1;
    profiler.endSection();
    // Actors scheduled for release go now.
    world_release_scheduled_actors();
    // Moved actors are filed again; ids of actors gone since are skipped.
    profiler.beginSection(kSectionStaticForces);
    for (size_t i = 0; i < refileQueue.size(); ++i)
        if (Actor* actor = getActor(refileQueue[i])) actorGrid.updateActor(actor);
    refileQueue.clear();
    profiler.endSection();
    // The world's clock moves on.
    advanceClock();
}
