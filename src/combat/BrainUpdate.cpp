// The per-frame update of a bot's Brain: regeneration, timers, the enemy scan, then the
// leader, the first task and the steering, and last the walking force that turns the
// steering vector into forces on the body. Also the debug overlay of Shift+F4/F5.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "actor/Actor.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "combat/BrainInternal.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

using namespace brainvar;

// Applies the per-frame changes to health and mana. Race health regeneration adds a flat amount
// per second while out of combat and not stunned. On hard difficulty, a second bonus adds that
// percentage of max health per second: for example, 2 with max health 200 gives 4 per second.
void regenerate(Brain& b, Actor& a, const Race& race, float dt) {
    const double maxHealth = a.getMaxHealth();
    if (race.healthRegenerateSpeed > 0.0f && !a.isStunned() && ActorGetHealthPercent(&a) < 1.0 && !b.isInCombat())
        a.setVariable(kHealth, a.getVariable(kHealth) + race.healthRegenerateSpeed * dt);
    if (getSinglePlayer().difficulty >= 1 && race.healthRegenerateSpeedHardDifficulty > 0.0f && !a.isStunned() &&
        ActorGetHealthPercent(&a) < 1.0 && !b.isInCombat() && !b.hasLiveAttackTask(false))
        a.setVariable(kHealth,
                      a.getVariable(kHealth) + maxHealth * race.healthRegenerateSpeedHardDifficulty * dt * 0.01);

    // kRegenerateHealth is a pool drained at 15% of max health per second. A positive pool heals,
    // and a negative one deals quiet damage through ActorReduceHealth. Each pool is clamped at
    // zero so it never changes sign. For example, with max health 100 and dt 0.1, 1.5 moves per
    // frame.
    double r = a.getVariable(kRegenerateHealth);
    if (r > 0.0) {
        const double amount = maxHealth * 0.15 * dt;
        r -= amount;
        if (r < 0.0) r = 0.0;
        a.setVariable(kRegenerateHealth, r);
        a.setVariable(kHealth, a.getVariable(kHealth) + amount);
    } else if (r < 0.0) {
        const double amount = maxHealth * -0.15 * dt;
        r -= amount;
        if (r > 0.0) r = 0.0;
        a.setVariable(kRegenerateHealth, r);
        HealthChange loss;
        loss.amount = -amount;
        loss.hitX = a.x;
        loss.hitY = a.y;
        loss.quiet = true;
        ActorReduceHealth(a, &a, loss);
    }

    const double maxMana = a.getMaxMana();
    // Negative mana is raised to zero before any regeneration is added.
    if (a.getVariable(kMana) < 0.0) a.setVariable(kMana, 0.0);
    const double m = a.getVariable(kRegenerateMana);
    if (m > 0.0) {
        const double amount = maxMana * 0.15 * dt;
        a.setVariable(kRegenerateMana, m - amount);
        a.setVariable(kMana, std::min(a.getVariable(kMana) + amount, maxMana));
    }
    const double normal = a.getVariable(kManaRegenSpeed) + race.manaRegenerate;
    const double combat = a.getVariable(kManaRegenSpeedCombat) + race.manaRegenerateInCombat;
    const double t = a.getVariable(kPreventManaRegenerationTime);
    // Calm means no live attack task, not in combat and no mana-prevention timer left. Calm actors
    // use the normal rate and others the combat rate, and mana is capped at its maximum either
    // way.
    if ((normal > 0.0 || combat > 0.0) && a.getVariable(kMana) < maxMana) {
        const bool calm = !b.hasLiveAttackTask(false) && !b.isInCombat() && t <= 0.0;
        a.setVariable(kMana, std::min(a.getVariable(kMana) + (calm ? normal : combat) * dt, maxMana));
    }
    if (t > 0.0) a.setVariable(kPreventManaRegenerationTime, t - dt);
    const double poisonImmunity = a.getVariable(kPoisonImmunityTime);
    if (poisonImmunity > 0.0) a.setVariable(kPoisonImmunityTime, poisonImmunity - dt);
}

void countDown(float& timer, float dt) {
    if (timer > 0.0f) timer -= dt;
}

// The scan is skipped for followers of the player whose race imitates the host's attacks, bots
// already attacking a live target, bots attending the player, non-hostile races, and busy bots
// with scanWhileBusy 0.
bool skipsEnemyScan(Brain& b, const Race& race) {
    if (b.followsPlayer() && race.imitateHostAttackPattern) return true;
    if (b.hasLiveAttackTask(true)) return true;
    if (b.isAttendingPlayer()) return true;
    if (race.nonHostile) return true;
    return b.scanWhileBusy == 0 && !b.tasks.empty() && !b.isIdle();
}

void keepCombatAnimation(Brain& b, Actor& a, const Race& race, float dt) {
    // While the combat animation timer runs, the race's combat animation is restarted whenever it
    // is not playing; the expiry frame makes one last playAnimation call.
    if (b.combatAnimationTime <= 0.0f) return;
    b.combatAnimationTime -= dt;
    const bool playing = a.isAnimationPlaying(race.combatAnimation);
    if (b.combatAnimationTime <= 0.0f) {
        if (playing) a.playAnimation(-1, 0.0f, 0.0f, false, false, false, race.combatAnimation, false);
    } else if (!playing) {
        a.playAnimation(race.combatAnimation, 20.0f, 0.0f, true, false, false, -1, false);
    }
}

// Limits an impulse component to the size of the velocity component it works against.
float limitTo(float impulse, float velocity) {
    const float cap = std::fabs(velocity);
    // An impulse larger than the velocity would reverse the motion, so it is replaced by exactly
    // -velocity, which brings that axis to rest. For example, an impulse of -3 against a velocity
    // of 2 becomes -2.
    if (std::fabs(impulse) > cap) return -velocity;
    return impulse;
}

// Turns the steering move vector into Box2D forces in three parts. First comes a driving force of
// mass times walk velocity times 22, scaled by ground friction. Next is a damping impulse against
// the current velocity. Last is an extra brake when speed exceeds the race maximum. While pause is
// positive, it only counts down.
void applyWalkingForce(Brain& b, Actor& a, const Race& race, float dt) {
    if (b.pause > 0.0f) {
        b.pause -= dt;
        return;
    }
    // A follower touching its leader adds no force this frame.
    if (b.leaderId != -1 && b.leaderId >= 0 && a.isTouching(static_cast<uint32_t>(b.leaderId))) return;
    if (race.moveSpeed == 0.0f) return;
    float friction = static_cast<float>(a.getVariable(kGroundFriction));
    // An actor ground friction of zero falls back to the race's value.
    if (friction == 0.0f) friction = race.groundFriction;
    // Airplane movement flies forward at full move speed along the body's angle plus a quarter
    // turn, and steers by aiming at the move vector.
    if (race.airplaneMovement) {
        const float heading = a.angle + 1.5707964f;
        b.walkVelocityX = std::cos(heading) * race.moveSpeed;
        b.walkVelocityY = std::sin(heading) * race.moveSpeed;
        a.setAimX(a.x + b.moveVectorX);
        a.setAimY(a.y + b.moveVectorY);
    } else {
        b.walkVelocityX = b.moveVectorX;
        b.walkVelocityY = b.moveVectorY;
    }
    const double agilityMultiplier = getModConfig().getAgilityMultiplier();
    const double agility = a.getVariable(kAgility);
    if (!b.isPlayer()) {
        // Only bots are sped up by agility, truncated to an integer here: with multiplier 0.1 and
        // agility 3, the factor is 1.3.
        const double factor = 1.0 + agilityMultiplier * static_cast<int32_t>(agility);
        b.walkVelocityX = static_cast<float>(b.walkVelocityX * factor);
        b.walkVelocityY = static_cast<float>(b.walkVelocityY * factor);
    }
    b2Body* body = a.body;
    // Without a body or elapsed time, only the walk velocity is updated.
    if (!body || dt <= 0.0f) return;
    float maxSpeed = static_cast<float>(race.moveSpeed * (1.0 + agilityMultiplier * agility));
    if (a.isStunned()) {
        const float slow = b.isPlayer() ? 0.7f : 0.25f;
        b.walkVelocityX *= slow;
        b.walkVelocityY *= slow;
    }
    if (a.speedBoostTime > 0.0f) {
        b.walkVelocityX *= a.speedBoostFactor;
        b.walkVelocityY *= a.speedBoostFactor;
        maxSpeed *= a.speedBoostFactor;
    }
    const float mass = body->GetMass();
    const b2Vec2 force(mass * b.walkVelocityX * 22.0f, mass * b.walkVelocityY * 22.0f);
    if (std::fabs(force.x) > 0.01f || std::fabs(force.y) > 0.01f)
        body->ApplyForce(b2Vec2(force.x * friction, force.y * friction), b2Vec2(a.x, a.y), true);

    b2Vec2 v = body->GetLinearVelocity();
    // Damping removes 20 times friction times dt of each velocity component, capped by limitTo so
    // an axis stops instead of reversing. For example, with friction 1 and dt 0.02, a velocity of
    // 4 loses 1.6.
    if (std::fabs(v.x) > 0.01f || std::fabs(v.y) > 0.01f) {
        const float ix = limitTo(v.x * friction * dt * -20.0f, v.x);
        const float iy = limitTo(v.y * friction * dt * -20.0f, v.y);
        body->ApplyLinearImpulse(b2Vec2(ix * mass, iy * mass), body->GetWorldCenter(), true);
        v = body->GetLinearVelocity();
    }
    // A maximum speed of about zero pins the body in place.
    if (maxSpeed <= 0.00001f) {
        body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        return;
    }
    const float speed = v.Length();
    if (speed > maxSpeed) {
        // The brake grows with the excess fraction: at speed 6 against a maximum of 4, over is
        // 0.5.
        const float over = (speed - maxSpeed) / maxSpeed;
        const float ix = limitTo(over * v.x * dt * -20.0f, v.x);
        const float iy = limitTo(over * v.y * dt * -20.0f, v.y);
        body->ApplyLinearImpulse(b2Vec2(ix * mass, iy * mass), body->GetWorldCenter(), true);
    }
}

// Works only with debug keys enabled. Holding Shift+F4 draws the race name, health over default
// health, and each task's name below the actor's screen position. Shift+F5 toggles path debugging
// for this brain and the world's path finder, and switching it on also sets the session's
// pathDebug flag.
void drawDebugOverlay(Brain& b, Actor& a, const Race& race) {
    SinglePlayer& session = getSinglePlayer();
    if (!session.areDebugKeysEnabled()) return;
    View* view = a.sceneView ? a.sceneView : theView;
    if (!view) return;
    const bool shift = view->isKeyDown(kBrainKeyShift);
    if (shift && view->isKeyDown(kBrainKeyF4)) {
        const vmath::Vector3 at{a.x, a.y, a.getElevation()};
        const float x = view->worldToScreenX(at);
        float y = view->worldToScreenY(at);
        const float lineHeight = view->getFontHeight(0);
        const std::string head = race.visibleName + " " +
                                 std::to_string(static_cast<int64_t>(a.getVariable(kHealth))) + "/" +
                                 std::to_string(static_cast<int64_t>(race.defaultHealth));
        view->drawText(x, y, head, 0, false, false, 0xFF000000u, 0x80FFFFFFu);
        for (const BrainTask& task : b.tasks) {
            y += lineHeight;
            view->drawText(x, y, getAITaskTypeName(task.type), 0, false, false, 0xFF000000u, 0x80FFFFFFu);
        }
    }
    if (shift && view->isKeyPressed(kBrainKeyF5)) {
        b.showPathDebug = b.showPathDebug ? 0 : 1;
        if (b.world) b.world->pathFinder.debugDraw = b.showPathDebug;
        if (b.showPathDebug) session.pathDebug = true;
    }
}

} // namespace

// The order of steps matters. Attack flags are cleared first, and dt is capped at 2 so a long
// stall cannot produce a huge step. Regeneration runs for every race, but ant, bird, seed and
// rollo strategies then hand the rest of the frame to their own mover, skipping timers, tasks,
// steering and walking force.
void brain(Brain* aiBrain, float dt) {
    ProfilerScope section(brainsection::kBrain);
    if (!aiBrain || !aiBrain->owner) return;
    Brain& b = *aiBrain;
    Actor& a = *b.owner;
    b.clearAttackFlags();
    if (dt > 2.0f) dt = 2.0f;
    const Race* racePointer = b.race();
    if (!racePointer) return;
    const Race& race = *racePointer;

    regenerate(b, a, race, dt);

    const std::string& strategy = race.AIIdleStrategy;
    if (strategy == "ant") return b.antMove(dt);
    if (strategy == "bird") return BIRD_AI(&b, dt);
    if (strategy == "seed") return b.seedMove(dt);
    if (strategy == "rollo") return b.rolloMove(dt);
    // Restless races request new actions after half a unit of idle time instead of newTaskDelay's
    // usual value.
    if (strategy == "restless") b.newTaskDelay = 0.5f;

    countDown(b.talkCooldown, dt);
    countDown(b.idleActivityTime, dt);
    countDown(b.firstAimTimer, dt);
    countDown(b.inCombatTimer, dt);

    // A bot wakes the first time it comes within the visible area with margin 4, and nothing here
    // puts it back to sleep. Only awake brains request actions or scan for enemies.
    if (a.aiAwake == 0 && !b.isPlayer() && !isOutsideVisibleArea(a.x, a.y, 4)) a.aiAwake = 1;
    if (a.aiAwake != 0) {
        if (b.tasks.empty()) {
            b.noTaskTime += dt;
            // Once idle time passes newTaskDelay, new actions are requested every frame until a
            // task appears.
            if (b.noTaskTime > b.newTaskDelay) {
                ProfilerScope newActions(brainsection::kGetNewActions);
                b.getNewActions();
            }
        }
        if (!skipsEnemyScan(b, race)) {
            ProfilerScope scan(brainsection::kLookForEnemies);
            // The scan runs when its timer drops below zero. It then rearms at 0 to 1 on screen or
            // 2 to 4 off screen, so distant bots scan less often.
            if (b.enemyScanTimer < 0.0f) {
                b.enemyScanTimer =
                    isOutsideVisibleArea(a.x, a.y, 4) ? randomFloat(2.0f, 4.0f) : randomFloat(0.0f, 1.0f);
                b.lookForEnemies();
            }
            b.enemyScanTimer -= dt;
        }
    }

    // Reset every frame before the handlers below lower it.
    b.speedFactor = 1.0f;
    keepCombatAnimation(b, a, race, dt);

    double cooldown = a.getVariable(brainvar::kAttackCooldown);
    if (cooldown > 0.0) {
        // A cooldown above 100 is taken as zero before the countdown step.
        if (cooldown > 100.0) cooldown = 0.0;
        a.setVariable(brainvar::kAttackCooldown, cooldown - dt);
    }

    if (b.leaderId != -1) {
        ProfilerScope follower(brainsection::kFollower);
        b.followLeader(dt);
    }
    {
        ProfilerScope ammo(brainsection::kAmmo);
        b.checkAmmo();
    }
    {
        ProfilerScope actions(brainsection::kActions);
        b.runFirstTask(dt);
    }
    {
        ProfilerScope move(brainsection::kMove);
        if (b.canWalk()) brain_move_rays(&b, dt);
    }
    applyWalkingForce(b, a, race, dt);
    drawDebugOverlay(b, a, race);
}
