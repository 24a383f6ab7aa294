// What an actor does by itself from one frame to the next: timers, stun, brain, poison,
// skills, its own scripts, forces on the body (update); the walk animation, footsteps,
// footprints and turning of bots (animateWalking); elevation easing and the visual steps
// (updateVisuals). The world's actor pass calls the three in this order, in id order.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "actor/Actor.h"
#include "actor/ActorLoadFile.h"
#include "actor/ProfilerSection.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "combat/WieldedItemTimers.h"
#include "content/Race.h"
#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

namespace {

// Profiler section id, opened for the whole of turnTowardAim.
constexpr int32_t kSectionActorPointHands = 89;
// Aim coordinate meaning no aim: turnTowardAim does nothing while either aim coordinate holds it.
// A reached aim is set to 0.0 instead.
constexpr double kNoAim = -9999999.0;
constexpr double kPi = 3.14159265358979323846;

// The scene node of every part but the root, and the first node of each extra pair.
template <typename Apply>
void forEachPartNodeButRoot(const Actor& actor, Apply apply) {
    // Starts at 1, so the root part at index 0 and its instances are never passed to apply.
    for (size_t i = 1; i < actor.bodyPartList.size(); ++i) {
        BodyPart* part = actor.bodyPartList[i];
        // Null part entries are skipped. A part without a node still has its instances visited.
        if (!part) continue;
        if (part->node) apply(*part->node);
        for (BodyPartInstance* instance : part->instances)
            if (instance && instance->node) apply(*instance->node);
    }
}

// The step sound of a bot: the terrain it stands on, else the floor under it.
std::string footstepSoundOf(const Actor& bot) {
    // Without a world the result is empty, so playFootsteps plays only the default footstep.
    if (!bot.world) return std::string();
    // When the bot stands on another actor, only that actor's root texture decides. If it has no
    // root part or no terrain matches, the result is empty and the world's walk sound is not
    // consulted.
    if (const Actor* ground = bot.world->getActor(bot.standingOnId)) {
        if (ground->rootBodyPart) {
            if (const Terrain* terrain = InfoHandler::getTerrain(getFileName(ground->rootBodyPart->texturePath)))
                return terrain->footStepSound;
        }
        return std::string();
    }
    return bot.world->getWalkSound(bot.x, bot.y);
}

} // namespace

// ---------------------------------------------------------------------------------------
// update

void Actor::update(float dt, double worldClock) {
    // Hidden actors skip everything this frame, including their lifetime, scripts and queued
    // physics.
    if (hidden) return;
    // Stored for later use, e.g. by updateTint's pulse and turnTowardAim's walk sway.
    clock = worldClock;

    // A lifetime of 0 or below never counts down. E.g. 0.04 with dt 0.016 reaches -0.008 on the
    // third frame, and only then is removal marked.
    if (lifetime > 0.0f) {
        lifetime -= dt;
        if (lifetime <= 0.0f) markForRemoval();
    }

    if (type == ActorObject || type == ActorBot) {
        if (shakeTimeLeft > 0.0f) {
            shakeTimeLeft -= dt;
            // Setting -1 once expired keeps the countdown from running again on later frames.
            if (shakeTimeLeft <= 0.0f) shakeTimeLeft = -1.0f;
        }
        if (type == ActorBot) {
            if (stunTime > 0.0f) {
                // endStun is called once, on the frame the stun time crosses zero.
                stunTime -= dt;
                if (stunTime <= 0.0f) endStun();
            }
            // Wielded item timers advance only for the player and for bots whose brain follows the
            // player.
            if (isPlayerActorId(id) || (aiBrain && aiBrain->followsPlayer())) updateWieldedItemTimers(this, dt);
            if (aiBrain) brain(aiBrain, dt);

            // A negative stored time means no countdown. Once the countdown reaches zero or below,
            // the blocked-attack count is reset, and the new value is written back each frame it
            // runs.
            const double blockedTime = getVariable(VarBlockedAttackTime);
            if (blockedTime >= 0.0) {
                const double left = blockedTime - dt;
                setVariable(VarBlockedAttackTime, left);
                if (left <= 0.0) setVariable(VarBlockedAttackCount, 0.0);
            }

            // Counted down unconditionally, so it keeps going negative after the boost ends.
            speedBoostTime -= dt;

            if (autoDifficulty > 0) getSinglePlayer().applyAutoDifficulty(*this);

            // Only the strongest poison deals damage, but every entry ages. E.g. entries of 2/s
            // and 5/s deal 5*dt, and both lose dt of their time.
            if (!poisonEntries.empty()) {
                size_t strongest = 0;
                for (size_t i = 1; i < poisonEntries.size(); ++i)
                    if (poisonEntries[i].damagePerSecond > poisonEntries[strongest].damagePerSecond) strongest = i;
                // Copied before the erase below, which may remove or shift the chosen entry.
                const PoisonEntry chosen = poisonEntries[strongest];
                // The source may be null when that actor no longer exists or there is no world.
                Actor* source = world ? world->getActor(chosen.sourceId) : nullptr;
                HealthChange tick;
                tick.amount = chosen.damagePerSecond * dt;
                tick.hitX = x;
                tick.hitY = y;
                tick.damageType = "poison";
                tick.poison = true;
                tick.applyDifficulty = true;
                ActorReduceHealth(*this, source, tick);
                for (PoisonEntry& entry : poisonEntries) entry.secondsLeft -= dt;
                // An entry at exactly 0 seconds survives one more frame; only negative times are
                // dropped.
                std::erase_if(poisonEntries, [](const PoisonEntry& entry) { return entry.secondsLeft < 0.0f; });
                setColorTint(-128, 255, -128, 0.1f);
            }

            // Cooldowns run for every skill. Condition rechecks apply only to learned skills of
            // the player: they count down, and checkSkillConditions runs once the time has gone
            // negative.
            for (size_t i = 0; i < skills.size(); ++i) {
                ActorSkill& skill = skills[i];
                if (skill.cooldown > 0.0) skill.cooldown -= dt;
                if (skill.learned && isPlayerActorId(id)) {
                    if (skill.recheckTime < 0.0) checkSkillConditions(skill);
                    else skill.recheckTime -= dt;
                }
            }
        }
        // Scripts run for objects and bots only, after the brain has acted this frame.
        runScripts(dt, -1);
    }

    if (body) {
        // Index-based so an erased force doesn't advance i. With fade, e.g. 0.5 of 2 seconds left
        // scales the force by 0.25.
        for (size_t i = 0; i < timedForces.size();) {
            TimedForce& force = timedForces[i];
            const float factor = force.fade ? force.secondsLeft / force.totalSeconds : 1.0f;
            addForce(force.forceX * factor, force.forceY * factor);
            force.secondsLeft -= dt;
            if (force.secondsLeft < 0.0f) timedForces.erase(timedForces.begin() + static_cast<std::ptrdiff_t>(i));
            else ++i;
        }
        if (pendingForceX != 0.0 || pendingForceY != 0.0) {
            // Applied at the actor's position, then zeroed so it acts for one frame only.
            body->ApplyForce(b2Vec2(static_cast<float>(pendingForceX), static_cast<float>(pendingForceY)), b2Vec2(x, y),
                             true);
            pendingForceX = pendingForceY = 0.0;
        }
        for (const QueuedImpulse& impulse : queuedImpulses) {
            // The given point is used only when both coordinates are nonzero. E.g. a point at (0,
            // 3) falls back to the actor's position.
            const bool atPoint = impulse.pointX != 0.0 && impulse.pointY != 0.0;
            const b2Vec2 point = atPoint ? b2Vec2(static_cast<float>(impulse.pointX), static_cast<float>(impulse.pointY))
                                         : b2Vec2(x, y);
            body->ApplyLinearImpulse(b2Vec2(static_cast<float>(impulse.impulseX), static_cast<float>(impulse.impulseY)),
                                     point, true);
        }
        // Each queued impulse is applied once, then dropped.
        queuedImpulses.clear();
        updateAttachments();
    } else if (shapeKind == ShapeRayPhysics) {
        // Ray-physics actors have no body; the distance they travel this frame comes from
        // stepMoveX/stepMoveY.
        server_update_rayPhysics(dt);
        // 0 means no limit only for a range that was 0 before this step: a positive range
        // that is used up (0 or below) ends the flight now.
        if (projectileRange > 0.0f) {
            // E.g. a range of 1.0 and a step of (0.6, 0.8) uses up 1.0, hits 0, and removes the
            // projectile.
            projectileRange -= std::sqrt(stepMoveX * stepMoveX + stepMoveY * stepMoveY);
            if (projectileRange <= 0.0f) {
                projectileRange = 0.0f;
                if (world) world->removeActor(this);
            }
        }
    }
}

void Actor::setAiStatusText(const std::string& text) {
    aiStatusText = text;
    // The text is given one second of display time.
    aiStatusTime = 1.0;
}

void Actor::setTimedValue(float factor, float seconds) {
    // update counts speedBoostTime down each frame for bots.
    speedBoostFactor = factor;
    speedBoostTime = seconds;
}

bool Actor::isInScene() const {
    const LayeringSceneNode* node = getRootNode();
    // An actor counts as in the scene only when its root node exists and is attached to a parent.
    return node && node->getParent();
}

// ---------------------------------------------------------------------------------------
// updateVisuals and its steps

void Actor::updateVisuals(float dt) {
    // Elevation eases even off-screen. Fall speed grows by 50 per second, rising moves one step
    // and sinking two. E.g. dt 0.1 from rest gives speed 5 and step 0.5, so a ground 3 below
    // lowers the display by 1.0. Within two steps it snaps and the speed resets.
    if (type == ActorObject || type == ActorBot) {
        updateAttachedLights(dt);
        fallSpeed += 50.0f * dt;
        const float step = fallSpeed * dt;
        if (std::fabs(groundElevation - displayElevation) < 2.0f * step) {
            displayElevation = groundElevation;
            fallSpeed = 0.0f;
        } else if (groundElevation > displayElevation) {
            displayElevation += step;
        } else {
            displayElevation -= 2.0f * step;
        }
    }
    // All later visual steps touch scene nodes, so they run only while attached.
    if (!isInScene()) return;
    switch (type) {
    case ActorObject:
        updateDraggingSound(dt);
        updateHighlight(dt);
        advanceAnimations(dt);
        updateAlphaFade(dt);
        updateTint(dt);
        break;
    case ActorItem:
        updateHighlight(dt);
        advanceAnimations(dt);
        updateTint(dt);
        break;
    case ActorTerrain:
        updateAlphaFade(dt);
        updateTint(dt);
        break;
    case ActorBot:
        updateRandomSound(dt);
        updateHighlight(dt);
        advanceAnimations(dt);
        updateAlphaFade(dt);
        updateTint(dt);
        break;
    default:
        break;
    }
}

// Speed is the squared step length over dt, capped at 0.025. E.g. mass 2 at the cap gives volume
// 0.1, which starts the loop. The start threshold of 0.01 and the stop threshold of 0.001 keep the
// sound from flickering.
void Actor::updateDraggingSound(float dt) {
    if (!body || dt <= 0.0f) return;
    const float mass = body->GetMass();
    if (mass <= 0.0f) return;
    const float speed = std::min((stepMoveX * stepMoveX + stepMoveY * stepMoveY) / dt, 0.025f);
    const float volume = mass * mass * speed;
    const bool inScene = isInScene();
    SoundEngine& sound = getSoundEngine();
    if (volume > 0.01f) {
        // A loop that ended by itself is released so the next line can start it again.
        if (draggingSoundId >= 0 && !sound.isPlaying(draggingSoundId)) {
            stopLoopSound("dragging");
            draggingSoundId = -1;
        }
        if (draggingSoundId < 0 && inScene) draggingSoundId = startLoopSound("dragging");
        if (draggingSoundId >= 0) {
            // Heavier bodies sound lower. E.g. mass 16 gives 1.5 - 0.225*2 = 1.05, kept within 0.7
            // to 1.1.
            const float pitch = std::clamp(1.5f - 0.225f * std::pow(mass, 0.25f), 0.7f, 1.1f);
            sound.setVolume(draggingSoundId, std::min(volume, 0.3f));
            sound.setPitch(draggingSoundId, pitch);
        }
    }
    // Stops on near-silence or when the actor has left the scene, even if the loop was never
    // refreshed above.
    if (draggingSoundId >= 0 && (volume < 0.001f || !inScene)) {
        stopLoopSound("dragging");
        draggingSoundId = -1;
    }
}

void Actor::updateRandomSound(float dt) {
    // The player and hidden bots never make idle sounds.
    if (hidden || isPlayerActorId(id)) return;
    const Race* race = InfoHandler::getRace(raceId, true);
    if (!race || race->randomSound.empty()) return;
    if (const Actor* player = getSinglePlayer().getPlayer())
        if (distanceSquaredTo(*player) >= 225.0f) return;
    // At most one second is counted per frame, so a long frame can't fire the sound at once.
    idleSoundTimer -= std::min(dt, 1.0f);
    if (idleSoundTimer >= 0.0) return;
    const bool follower = aiBrain && aiBrain->followsPlayer();
    // The timer is reset before the attack check, so a skipped sound still waits a full new
    // interval. Followers wait 500–1000 seconds, others 10–30.
    idleSoundTimer = follower ? randomDouble(500.0, 1000.0) : randomDouble(10.0, 30.0);
    if (aiBrain && aiBrain->hasLiveAttackTask(false)) return;
    playAnimation(race->randomSoundAnimation, 20.0f, 0.0f, false, false, false, -1, false);
    playSound(race->randomSound);
}

void Actor::updateHighlight(float dt) {
    if (highlightTime > 0.0f) {
        // The phase follows play time rather than dt, so the pulse tracks the game clock.
        const double now = getSinglePlayer().getPlayTime();
        if (!highlightActive) {
            highlightActive = 1;
            highlightPhase = 0.0;
            highlightClock = now;
        }
        highlightPhase += now - highlightClock;
        highlightClock = now;
        // p swings between 0.5 and 1.0 as the sine goes from -1 to 1.
        const float p = static_cast<float>((std::sin(10.0 * highlightPhase + 2.0) + 1.0) * 0.25 + 0.5);
        bool hostile = false;
        if (type == ActorBot)
            if (const Actor* player = getSinglePlayer().getPlayer()) hostile = getRelationToSide(player->side) < 0.0;
        forEachPartNodeButRoot(*this, [&](LayeringSceneNode& node) {
            if (hostile) node.setEmissiveColor(p, 0.3f, 0.3f);
            else node.setEmissiveColor(p, p, 1.0f);
        });
        highlightTime -= dt;
        // Below 0.01 it is set to -1 so the clearing below runs on this same frame.
        if (highlightTime < 0.01f) highlightTime = -1.0f;
    }
    // highlightActive makes the emissive reset happen once, not every frame.
    if (highlightTime <= 0.0f && highlightActive) {
        highlightActive = 0;
        forEachPartNodeButRoot(*this, [](LayeringSceneNode& node) { node.setEmissiveColor(0.0f, 0.0f, 0.0f); });
    }
}

void Actor::updateTint(float dt) {
    // Runs while a pulse is active or the tint time is 0 or more. A tint time of exactly 0 never
    // counts down, so such a tint holds until the colours are zeroed.
    if (!(pulseDuration > 0.0f || tintTime >= 0.0f)) return;
    pulseDuration -= dt;
    pulsePhase = static_cast<float>(clock);
    // The pulse adds 230*q to each channel. E.g. red -128 with q 0.5 becomes -13, always clamped
    // to ±255.
    const double q = pulseDuration <= 0.0f ? 0.0 : std::sin(static_cast<double>(pulseFrequency) * clock * 10.0);
    // An all-zero tint stops the tint timer, so only a running pulse keeps this method going.
    if (tintRed == 0 && tintGreen == 0 && tintBlue == 0) tintTime = -1.0f;
    if (tintTime > 0.0f) {
        tintTime -= dt;
        // The colours are cleared on the frame the countdown ends, and the pulse offset still
        // applies this frame.
        if (tintTime <= 0.0f) tintRed = tintGreen = tintBlue = 0;
    }
    auto offset = [q](int32_t tint) {
        return static_cast<int32_t>(std::clamp(static_cast<double>(tint) + 230.0 * q, -255.0, 255.0));
    };
    const int32_t red = offset(tintRed);
    const int32_t green = offset(tintGreen);
    const int32_t blue = offset(tintBlue);
    forEachPartNodeButRoot(*this, [&](LayeringSceneNode& node) { node.setColorOffset(red, green, blue); });
}

void Actor::updateAlphaFade(float dt) {
    if (fadeTimeLeft <= 0.0f) return;
    // The gap closes linearly over the remaining time. E.g. factor 1, target 0, 0.5 s left and dt
    // 0.1 gives 0.8 with 0.4 s left.
    fadeFactor += (fadeTarget - fadeFactor) / fadeTimeLeft * dt;
    // Snaps when close or when this frame would overshoot the remaining time.
    if (std::fabs(fadeTarget - fadeFactor) < 0.01f || dt > fadeTimeLeft) {
        fadeFactor = fadeTarget;
        fadeTimeLeft = 0.0f;
    } else {
        fadeTimeLeft -= dt;
    }
    const float opacity = alpha * fadeFactor;
    // Unlike the highlight and tint steps, the fade also reaches the root part. Shadows are scaled
    // by each part's shadowAlpha.
    for (BodyPart* part : bodyPartList) {
        if (!part) continue;
        if (part->node) part->node->setOpacity(opacity);
        if (part->shadowNode) part->shadowNode->setOpacity(opacity * part->shadowAlpha);
        for (BodyPartInstance* instance : part->instances) {
            if (!instance) continue;
            if (instance->node) instance->node->setOpacity(opacity);
            if (instance->shadowNode) instance->shadowNode->setOpacity(opacity * part->shadowAlpha);
        }
    }
}

void Actor::updateAttachedLights(float dt) {
    for (size_t i = 0; i < attachedLights.size(); ++i) {
        DynamicLight& light = attachedLights[i];
        // The radius closes 10*dt of its gap per frame. It snaps when dt is 0.1 or more (where
        // that factor would overshoot), when dt is 0, or when the gap is under 0.01.
        if (10.0f * dt > 1.0f || dt == 0.0f || std::fabs(light.radius - light.targetRadius) < 0.01f)
            light.radius = light.targetRadius;
        else
            light.radius -= (light.radius - light.targetRadius) * 10.0f * dt;
        if (light.radius < 0.0f) light.radius = 0.0f;

        float originX, originY, originZ, turn;
        // A light tied to a body part follows that part's position, height and rotation; otherwise
        // it follows the actor.
        if (light.bodyPartId >= 0) {
            originX = getBodyPartX(light.bodyPartId);
            originY = getBodyPartY(light.bodyPartId);
            originZ = getBodyPartZ(light.bodyPartId);
            turn = getBodyPartRotation(light.bodyPartId);
        } else {
            originX = x;
            originY = y;
            originZ = getElevation() + minHeight;
            turn = angle;
        }
        const float c = std::cos(turn);
        const float s = std::sin(turn);
        // The offset is rotated by the origin's turn, so the light keeps its place relative to the
        // body as it turns.
        const float lightX = originX + light.offsetX * c - light.offsetY * s;
        const float lightY = originY + light.offsetX * s + light.offsetY * c;
        const float lightZ = originZ + light.heightOffset;
        // The light is submitted every frame. Its id, id*10000 plus the index, stays distinct per
        // actor while an actor has fewer than 10000 lights.
        if (world)
            world->addLight(id * 10000 + static_cast<int32_t>(i), id == 0, light.shadowFlag,
                            static_cast<int32_t>(light.radius), light.red, light.green, light.blue, lightX, lightY,
                            lightZ);
    }
}

// ---------------------------------------------------------------------------------------
// animateWalking

namespace {

// A frozen facing counts down and holds the body at its angle.
void holdFrozenAngle(Actor& bot, float dt) {
    // While the time is positive, the angle is re-applied and rotation stopped every frame,
    // overriding physics turning.
    if (bot.frozenAngleTime <= 0.0f) return;
    bot.frozenAngleTime -= dt;
    bot.setAngle(static_cast<float>(bot.frozenAngle));
    bot.stopRotation();
}

// The race's loop sound, started while the bot is near the screen centre.
void playRaceLoopSound(Actor& bot, const Race& race) {
    // The bot's own view wins over the global one. Without either, no loop starts.
    const View* view = bot.sceneView ? bot.sceneView : theView;
    if (race.soundLoop.empty() || !view) return;
    const float dx = bot.x - view->getCenterWorldX();
    const float dy = bot.y - view->getCenterWorldY();
    // Called every frame while within 12 units (144 squared) of the view centre.
    if (dx * dx + dy * dy < 144.0f) bot.startLoopSound(race.soundLoop);
}

// A moving bot's walk animation takes over from its stand animation.
void blendIntoWalking(Actor& bot, Animation& walking, int32_t stand, float dt) {
    bot.poseChanged = 1;
    // Walk power reaches full within 0.1 s of moving while stand power fades at the same rate.
    walking.power = std::min(1.0f, walking.power + 10.0f * dt);
    if (bot.animationExists(stand)) {
        Animation& standing = bot.animations[static_cast<size_t>(stand)];
        if (standing.power > 0.0f) standing.power = std::max(0.0f, standing.power - 10.0f * dt);
    }
    // Resetting the standing timer makes driftTowardStanding wait another 0.1 s after each stop.
    bot.footstepPhase = 0.0;
}

// Which feet touched the ground during one advance of the walk cycle.
struct WalkSteps {
    bool first = false;  // the left foot, at a quarter of the cycle
    bool second = false; // the right foot, at three quarters
};

// Advances the walk cycle by the distance moved (ground friction and the brain's push
// included); a bot of normal body whose brain barely steers does not advance.
WalkSteps advanceWalkCycle(Actor& bot, const Race& race, int32_t walk, float moved, float frames) {
    double friction = bot.getVariable(VarGroundFriction);
    // A friction of 0 is treated as 1, so an unset value gives the plain distance. At 1 the
    // brain's push is zero.
    if (friction == 0.0) friction = 1.0;
    const double moveX = bot.aiBrain ? bot.aiBrain->walkVelocityX : 0.0;
    const double moveY = bot.aiBrain ? bot.aiBrain->walkVelocityY : 0.0;
    // E.g. friction 0.5 and brain velocity (3, 4) add 5*0.5*0.003 = 0.0075 to the distance.
    double push = std::sqrt(moveX * moveX + moveY * moveY) * (1.0 - friction) * 0.003;
    // Such a bot keeps its pose even when pushed, and its feet make no steps.
    if (bot.aiBrain && bot.aiBrain->usesNormalBody() && std::fabs(moveX) < 0.05 && std::fabs(moveY) < 0.05) {
        moved = 0.0f;
        push = 0.0;
    }
    const float oldPhase = bot.animations[static_cast<size_t>(walk)].phase;
    const float newPhase = static_cast<float>(oldPhase + (friction * moved + push) * race.walkAnimationSpeed);
    bot.setAnimationPhase(walk, newPhase);
    WalkSteps steps;
    // A foot step is the crossing of a quarter mark. E.g. 40 frames, phase 9 to 11 crosses 10, the
    // left foot.
    steps.first = oldPhase < frames * 0.25f && frames * 0.25f <= newPhase;
    steps.second = oldPhase < frames * 0.75f && frames * 0.75f <= newPhase;
    return steps;
}

// The default footstep and the ground's own, once per foot that touched the ground.
void playFootsteps(Actor& bot, const Race& race, WalkSteps steps) {
    const float volume = race.footStepVolume;
    // Quiet races (0.1 or below) skip sound entirely. Otherwise it plays once per foot this frame,
    // zero to two times.
    if (!(volume > 0.1f && (steps.first || steps.second))) return;
    const std::string stepSound = footstepSoundOf(bot);
    SoundEngine& sound = getSoundEngine();
    for (int step = 0; step < int(steps.first) + int(steps.second); ++step) {
        sound.playPositionalSound("defaultfootstep", bot.id, 0, volume, 1.0f);
        if (!stepSound.empty()) sound.playPositionalSound(stepSound, bot.id, 0, volume, 1.0f);
    }
}

// A footprint under each foot that touched the ground: the bot's own image, else the race's.
void placeFootprints(Actor& bot, const Race& race, WalkSteps steps) {
    // Early out when no image is set for either foot on the bot or the race.
    if (bot.footStepImageLeft.empty() && bot.footStepImageRight.empty() && race.leftFootStepImage.empty() &&
        race.rightFootStepImage.empty())
        return;
    if (steps.first) {
        const std::string image = !bot.footStepImageLeft.empty() ? bot.footStepImageLeft : race.leftFootStepImage;
        // The race must name the foot's body part, or no footprint is placed.
        if (!image.empty() && race.leftFootBodyPart >= 0) bot.placeFootprint(image, race.leftFootBodyPart);
    }
    if (steps.second) {
        const std::string image = !bot.footStepImageRight.empty() ? bot.footStepImageRight : race.rightFootStepImage;
        if (!image.empty() && race.rightFootBodyPart >= 0) bot.placeFootprint(image, race.rightFootBodyPart);
    }
}

// After a tenth of a second standing the stand animation takes over and the walk cycle
// drifts to the nearer pose with both feet down.
void driftTowardStanding(Actor& bot, Animation& walking, int32_t walk, int32_t stand, float frames, float dt) {
    bot.footstepPhase += dt;
    // Nothing changes until the bot has stood still for over 0.1 s. After that, walk power falls
    // and stand power rises at 1 per second.
    if (!(bot.footstepPhase > 0.1)) return;
    walking.power = std::max(0.0f, walking.power - dt);
    if (bot.animationExists(stand)) {
        Animation& standing = bot.animations[static_cast<size_t>(stand)];
        standing.power = std::min(1.0f, standing.power + dt);
        bot.poseChanged = 1;
    }
    const float phase = walking.phase;
    // Phases in 0.25–0.45 or 0.75–0.95 of the cycle move forward, those in 0.05–0.25 or 0.55–0.75
    // move back, at 5 frames per second. They settle in the untouched bands around the half and
    // the cycle's start. E.g. 40 frames, phase 12 moves up until past 18.
    if ((frames * 0.25f < phase && phase < frames * 0.45f) || (frames * 0.75f < phase && phase < frames * 0.95f))
        bot.setAnimationPhase(walk, phase + 5.0f * dt);
    else if ((frames * 0.05f < phase && phase < frames * 0.25f) || (frames * 0.55f < phase && phase < frames * 0.75f))
        bot.setAnimationPhase(walk, phase - 5.0f * dt);
}

// The walk cycle: blend, footsteps and footprints while moving, drift while standing. A
// walk animation the bot lacks is reported once per race in its world and switched off.
void animateWalkCycle(Actor& bot, Race& race, float dt) {
    const int32_t walk = race.animationWalk;
    // A negative walk animation means the race has none.
    if (walk < 0) return;
    if (!bot.animationExists(walk)) {
        // Without a world the report is not deduplicated, but the race's walk animation is
        // switched off right after. Later calls for this Race object then stop at the check above.
        if (!bot.world || bot.world->reportedWalkAnimationRaces.insert(race.name).second)
            reportError("Race " + race.name + " is missing specified walk animation: " + intToString(walk), false);
        race.animationWalk = -1;
        return;
    }
    // Movement under 0.001 counts as standing.
    const float moved = std::sqrt(bot.stepMoveX * bot.stepMoveX + bot.stepMoveY * bot.stepMoveY);
    const float frames = static_cast<float>(bot.getAnimationLength(walk));
    const int32_t stand = race.animationStand;
    Animation& walking = bot.animations[static_cast<size_t>(walk)];
    if (moved > 0.001f) {
        blendIntoWalking(bot, walking, stand, dt);
        const WalkSteps steps = advanceWalkCycle(bot, race, walk, moved, frames);
        playFootsteps(bot, race, steps);
        placeFootprints(bot, race, steps);
    } else {
        driftTowardStanding(bot, walking, walk, stand, frames, dt);
    }
}

// Turning toward the aim at the race's turn speed (with its walk sway), and the hand
// point one unit ahead; a hand point that reached the aim clears it.
void turnTowardAim(Actor& bot, const Race& race, float dt) {
    actorprofile::Section section(kSectionActorPointHands);
    // Turning needs a set aim, no frozen facing, a positive turn speed and an aim not exactly on
    // the bot.
    if (!(bot.aimX != kNoAim && bot.aimY != kNoAim && bot.frozenAngleTime <= 0.0f && race.turnSpeed > 0.0f &&
          !(bot.aimX == static_cast<double>(bot.x) && bot.aimY == static_cast<double>(bot.y))))
        return;
    // Facing 0 points along +y. E.g. an aim straight above gives atan2 = pi/2, so the target is 0.
    double target = std::atan2(bot.aimY - bot.y, bot.aimX - bot.x) - kPi / 2.0;
    if (race.walkSway != 0.0f && race.walkSwayTime != 0.0f)
        target += std::sin(bot.clock / race.walkSwayTime) * race.walkSway;
    bot.smoothedAngle = wrapAngle(bot.smoothedAngle);
    target = wrapAngle(target);
    // The turn left toward the target (target minus facing), so the facing closes in on it.
    const double difference = angleDifference(target, bot.smoothedAngle);
    const double maximum = static_cast<double>(race.turnSpeed) * bot.speedMultiplier * dt;
    // The step is proportional to the remaining difference, capped at
    // turnSpeed*speedMultiplier*dt. E.g. a cap of 0.2 and a difference of 0.5 give a step of 0.1.
    double step = std::clamp(maximum * difference, -maximum, maximum);
    // Only possible when the cap exceeds 1, i.e. a turn within one frame, so the facing jumps
    // straight onto the target.
    if (std::fabs(step) > std::fabs(difference)) step = target - bot.smoothedAngle;
    bot.smoothedAngle += step;
    bot.setAngle(static_cast<float>(bot.smoothedAngle));
    // The hand point lies one unit ahead along the facing, matching the -pi/2 offset above.
    bot.handPointX = static_cast<float>(bot.x + std::cos(bot.smoothedAngle + kPi / 2.0));
    bot.handPointY = static_cast<float>(bot.y + std::sin(bot.smoothedAngle + kPi / 2.0));
    // The aim is set to (0, 0) once the hand point is within 0.1 of it on both axes.
    if (std::fabs(bot.handPointX - bot.aimX) < 0.1 && std::fabs(bot.handPointY - bot.aimY) < 0.1)
        bot.aimX = bot.aimY = 0.0;
}

} // namespace

void Actor::animateWalking(float dt) {
    if (type != ActorBot) return;
    Race* race = InfoHandler::getRace(raceId, true);
    if (!race) return;
    // Off-screen bots beyond a margin of 5 skip walking visuals unless their race uses airplane
    // movement.
    if (isOutsideVisibleArea(x, y, 5) && !race->airplaneMovement) return;
    // A stunned bot animates, turns and counts down its frozen facing at half speed.
    if (stunTime > 0.0f) dt *= 0.5f;
    // The frozen time is counted down before turnTowardAim checks it.
    holdFrozenAngle(*this, dt);
    playRaceLoopSound(*this, *race);
    animateWalkCycle(*this, *race, dt);
    turnTowardAim(*this, *race, dt);
}

void Actor::placeFootprint(const std::string& footprintName, int32_t partNumber) {
    if (!world) return;
    Actor* footprint = world->createActor(ActorObject, false);
    if (!footprint) return;
    // The ".ob2" file is tried first, then the bare name.
    const bool loaded = ActorLoadFile(footprint, "objects/" + footprintName + ".ob2", false) ||
                        ActorLoadFile(footprint, "objects/" + footprintName, false);
    if (!loaded) {
        // No empty actor is left behind for every step of a bot whose footprint is missing.
        world->removeActor(footprint);
        // Each missing name is logged once per world.
        if (world->missingFootprintObjects.insert(footprintName).second)
            getGameLog().writeText("Footprint object not found: objects/" + footprintName + ".ob2\n");
        return;
    }
    WorldHandleLoadedActor(footprint);
    // The footprint is placed at the body part in the race's foot slot and faces the bot's way.
    // Its start scripts run only after it is in place.
    const int32_t partId = findBodyPartIdBySlot(partNumber);
    footprint->setPosition(getBodyPartX(partId), getBodyPartY(partId));
    footprint->setAngle(angle);
    footprint->runStartScripts();
}
