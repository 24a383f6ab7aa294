// The per-frame update of an actor: timers and their order, poison, skills, forces on the
// body, the range of ray-physics actors; the visual steps (elevation, highlight, tint,
// fade, lights, sounds); the walking update of bots (animation blending, footsteps,
// footprints, turning). Fixed steps and seed, exact results.
#include <box2d/box2d.h>

#include <cmath>
#include <memory>

#include "support/SessionHelpers.h"
#include "ActorFixture.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "content/Terrain.h"
#include "engine/ProgramStart.h"
#include "engine/Profiler.h"
#include "engine/StepRecorder.h"
#include "graphics/scene/LayeringSceneNode.h"

namespace {

using actortest::ActorFixture;

// Fixture that records update steps and puts the camera bounds at ±100, which the off-screen
// walking test relies on.
class ActorUpdate : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        setStepRecording(true);
        clearRecordedSteps();
        getSinglePlayer().playerId = -1;
        // Play time starts at 0, and no actor is the player unless a test calls player().
        testsupport::setPlayTime(0.0);
        CameraBounds = CameraRect{-100.0f, -100.0f, 100.0f, 100.0f};
    }
    void TearDown() override {
        // Recording is switched off and the player reset, so later tests start with neither.
        setStepRecording(false);
        getSinglePlayer().playerId = -1;
        ActorFixture::TearDown();
    }

    // A dynamic 1 x 1 box of the given mass at the actor's position, without damping.
    b2Body* giveBody(Actor& actor, float mass) {
        // The box has area 1, so the density given to the fixture equals the mass.
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position.Set(actor.x, actor.y);
        b2Body* body = physics_.CreateBody(&definition);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&box, mass);
        actor.body = body;
        // The actor is pointed at the fixture's physics world, which lasts as long as the fixture.
        actor.physicsWorld = &physics_;
        return body;
    }

    // A part (id 0) under the root with a node of its own, and the root node in a scene.
    BodyPart* giveSceneParts(Actor& actor) {
        BodyPartRecord record;
        record.id = 0;
        record.parentId = -1;
        BodyPart* part = actor_add_body_part(&actor, record);
        // The part's own node stays out of the root's subtree: each part owns its node.
        if (part && !part->node) part->node = new LayeringSceneNode();
        scene_.addChild(actor.rootBodyPart->node);
        return part;
    }

    void detachFromScene(Actor& actor) { actor.rootBodyPart->node->detachFromParent(); }

    Actor* player() {
        Actor* actor = make(0, ActorBot);
        // Actor 0 is made and named the player.
        getSinglePlayer().playerId = 0;
        return actor;
    }

    b2World physics_{b2Vec2(0.0f, 0.0f)};
    LayeringSceneNode scene_;
};

// ---- update ----

TEST_F(ActorUpdate, AHiddenActorIsNotTouchedAtAll) {
    // A hidden actor's update changes nothing: no timer, position, removal or recorded step.
    Actor* bot = make(3, ActorBot);
    bot->hidden = 1;
    bot->clock = 7.0;
    bot->lifetime = 0.1f;
    bot->stunTime = 0.1f;
    bot->shakeTimeLeft = 0.1f;
    bot->speedBoostTime = 2.0f;
    bot->poisonEntries.push_back(PoisonEntry{5.0f, 1.0f, -1});
    bot->shapeKind = ShapeRayPhysics;
    // The velocity gives update something to move, yet x must still be 0.
    bot->velocityX = 1.0;
    bot->update(0.5f, 100.0);
    EXPECT_EQ(bot->clock, 7.0);
    EXPECT_EQ(bot->lifetime, 0.1f);
    EXPECT_EQ(bot->stunTime, 0.1f);
    EXPECT_EQ(bot->shakeTimeLeft, 0.1f);
    EXPECT_EQ(bot->speedBoostTime, 2.0f);
    EXPECT_EQ(bot->x, 0.0f);
    EXPECT_EQ(bot->removeRequested, 0);
    EXPECT_TRUE(recordedSteps().empty());
}

TEST_F(ActorUpdate, ABotRunsItsStepsInOrder) {
    Actor* me = player();
    me->autoDifficulty = 1;
    me->poisonEntries.push_back(PoisonEntry{2.0f, 5.0f, -1});
    // The second argument becomes the clock as given, 3.5, not an amount added to it.
    me->update(0.25f, 3.5);
    EXPECT_EQ(me->clock, 3.5);
    EXPECT_EQ(me->autoDifficulty, 0);  // scaled: the player stands within 10 units of itself
    EXPECT_TRUE(recordedSteps().empty());
}

TEST_F(ActorUpdate, FuelBurnsForThePlayerAndItsFollowersOnly) {
    // At one unit a second, 0.5 s takes 3.0 down to 2.5.
    addItemType(40, "Candle", "Candles").consumeFuelRate = 60.0f; // one unit a second
    player();
    Actor* follower = make(1, ActorBot);
    follower->aiBrain->leaderId = 0;
    Actor* stranger = make(2, ActorBot);
    // The stranger follows the follower, not the player, so its candle does not burn, and neither
    // does the object's.
    stranger->aiBrain->leaderId = 1;
    Actor* object = make(3, ActorObject);
    const std::vector<Actor*> actors{world_->getActor(0), follower, stranger, object};
    for (Actor* actor : actors) {
        actor->ensureInventorySize(1);
        actor->inventory[1].itemTypeId = 40;
        actor->inventory[1].count = 3;
        actor->inventory[1].amount = 3.0f;
    }
    for (Actor* actor : actors) actor->update(0.5f, 0.0);
    const float expected[] = {2.5f, 2.5f, 3.0f, 3.0f};
    for (size_t i = 0; i < actors.size(); ++i) EXPECT_NEAR(actors[i]->inventory[1].amount, expected[i], 1e-5) << i;
}

// Lifetime removes the actor once it reaches 0, a shake that runs out is set to -1, and the speed
// boost keeps counting below 0.
TEST_F(ActorUpdate, LifetimeShakeStunAndSpeedBoostCountDown) {
    Actor* bot = make(1, ActorBot);
    bot->lifetime = 0.5f;
    bot->shakeTimeLeft = 0.25f;
    bot->stunTime = 0.25f;
    bot->speedBoostTime = 0.0f;
    bot->update(0.25f, 0.0);
    EXPECT_EQ(bot->lifetime, 0.25f);
    EXPECT_EQ(bot->removeRequested, 0);
    // 0.25 − 0.25 = 0 already ends the shake, so it becomes -1.
    EXPECT_EQ(bot->shakeTimeLeft, -1.0f);
    EXPECT_LE(bot->stunTime, 0.0f);
    EXPECT_EQ(bot->speedBoostTime, -0.25f); // no lower bound
    bot->update(0.25f, 0.0);
    // A lifetime of exactly 0 requests removal.
    EXPECT_EQ(bot->lifetime, 0.0f);
    EXPECT_EQ(bot->removeRequested, 1);
    EXPECT_EQ(bot->shakeTimeLeft, -1.0f);

    // Items shake on; an item's lifetime runs out too.
    Actor* item = make(2, ActorItem);
    item->shakeTimeLeft = 0.25f;
    item->lifetime = 0.1f;
    item->update(0.25f, 0.0);
    // An item's shake is not counted down, but its lifetime 0.1 − 0.25 still drops below 0.
    EXPECT_EQ(item->shakeTimeLeft, 0.25f);
    EXPECT_EQ(item->removeRequested, 1);
}

TEST_F(ActorUpdate, BlockedAttackTimeRunsDownFromZeroOrMore) {
    struct Case {
        double time, count;
        double expectedTime, expectedCount;
    };
    // Time is in variable 41 and the count in 40. A time of 0 or more runs down, and a result of 0
    // or below resets the count. A time of -1 is not run down.
    for (const Case c : {Case{0.0, 3.0, -0.25, 0.0}, Case{1.0, 3.0, 0.75, 3.0}, Case{0.25, 3.0, 0.0, 0.0},
                         Case{-1.0, 3.0, -1.0, 3.0}}) {
        SCOPED_TRACE(c.time);
        Actor* bot = make(1, ActorBot);
        bot->setVariable(41, c.time);
        bot->setVariable(40, c.count);
        bot->update(0.25f, 0.0);
        EXPECT_EQ(bot->getVariable(41), c.expectedTime);
        EXPECT_EQ(bot->getVariable(40), c.expectedCount);
    }
}

TEST_F(ActorUpdate, PoisonAppliesTheStrongestEntryAndTints) {
    addRace(1, "Walker").defaultHealth = 100.0f;
    // Actor 4 exists, so source 4 is a live actor; sources 9 and 77 are never made.
    make(4, ActorBot);
    Actor* bot = make(1, ActorBot);
    bot->raceId = 1;
    bot->setVariable(1, 10.0);
    bot->x = 2.0f;
    bot->y = -3.0f;
    // The fields are damage per second, seconds left and source. Only the strongest, 4 per second,
    // is applied: 0.25 s takes 1.0, so 10 becomes 9, not the sum of all entries.
    bot->poisonEntries = {PoisonEntry{1.0f, 0.5f, 9}, PoisonEntry{4.0f, 0.25f, 4}, PoisonEntry{4.0f, 2.0f, 9}};
    bot->update(0.25f, 0.0);
    EXPECT_EQ(bot->getVariable(1), 9.0);
    // The entry whose time became exactly 0 stays for one more update.
    ASSERT_EQ(bot->poisonEntries.size(), 3u);
    EXPECT_EQ(bot->poisonEntries[1].secondsLeft, 0.0f);
    EXPECT_EQ(bot->tintRed, -128);
    EXPECT_EQ(bot->tintGreen, 255);
    EXPECT_EQ(bot->tintBlue, -128);
    EXPECT_EQ(bot->tintTime, 0.1f);

    // The tick's source is the first of the two strongest (4): made harmless, it hurts no more.
    bot->addHarmlessActor(4);
    bot->update(0.25f, 0.0);
    EXPECT_EQ(bot->getVariable(1), 9.0);
    ASSERT_EQ(bot->poisonEntries.size(), 2u);
    EXPECT_EQ(bot->poisonEntries[0].damagePerSecond, 1.0f);
    EXPECT_EQ(bot->poisonEntries[1].secondsLeft, 1.5f);

    // A source that no longer exists: no source. The tint is set also when every entry ended.
    bot->poisonEntries = {PoisonEntry{2.0f, 0.1f, 77}};
    bot->tintTime = -1.0f;
    bot->update(0.25f, 0.0);
    // 2 per second over the full 0.25 s takes 0.5 even though only 0.1 s was left; the entry is
    // then dropped.
    EXPECT_EQ(bot->getVariable(1), 8.5);
    EXPECT_TRUE(bot->poisonEntries.empty());
    EXPECT_EQ(bot->tintTime, 0.1f);
}

TEST_F(ActorUpdate, SkillCooldownsAndThePlayersRecheckTimers) {
    Actor* me = player();
    Actor* bot = make(1, ActorBot);
    // Cooldowns run down for every bot, but recheck timers run only for the player's learned
    // skills.
    for (Actor* actor : {me, bot}) {
        ActorSkill skill;
        skill.name = "unknown skill";
        skill.cooldown = 1.0;
        skill.recheckTime = 0.5;
        skill.learned = 1;
        actor->skills = {skill, skill};
        actor->skills[1].learned = 0;
        actor->update(0.25f, 0.0);
    }
    EXPECT_EQ(me->skills[0].cooldown, 0.75);
    EXPECT_EQ(me->skills[0].recheckTime, 0.25);
    EXPECT_EQ(me->skills[1].recheckTime, 0.5); // not learned
    EXPECT_EQ(bot->skills[0].cooldown, 0.75);
    EXPECT_EQ(bot->skills[0].recheckTime, 0.5); // not the player
}

TEST_F(ActorUpdate, BodyForcesTimedPendingAndImpulses) {
    Actor* object = make(1, ActorObject);
    object->x = 1.0f;
    object->y = 2.0f;
    b2Body* body = giveBody(*object, 2.0f);
    ASSERT_FLOAT_EQ(body->GetMass(), 2.0f);

    // A fading timed force: full at first, then by the time left; removed below 0.
    object->timedForces.push_back(TimedForce{4.0f, 0.0f, 0.5f, 0.5f, 1});
    object->timedForces.push_back(TimedForce{0.0f, 2.0f, 0.2f, 1.0f, 0});
    object->update(0.25f, 0.0);
    EXPECT_EQ(object->pendingForceX, 0.0);
    EXPECT_EQ(object->pendingForceY, 0.0);
    ASSERT_EQ(object->timedForces.size(), 1u); // the second was applied once and fell below 0
    EXPECT_EQ(object->timedForces[0].secondsLeft, 0.25f);
    // One 0.1 s step turns the forces into velocity: 4 / 2 × 0.1 = 0.2 in x, and 2 / 2 × 0.1 = 0.1
    // in y from the second force.
    physics_.Step(0.1f, 1, 1);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 0.2f); // 4 / mass 2 over 0.1 s
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 0.1f);
    // Velocity and position are reset, so each step shows only one update's force.
    body->SetLinearVelocity(b2Vec2(0, 0));
    body->SetTransform(b2Vec2(1.0f, 2.0f), 0.0f);
    object->update(0.25f, 0.0);
    ASSERT_EQ(object->timedForces.size(), 1u); // exactly 0 left stays
    EXPECT_EQ(object->timedForces[0].secondsLeft, 0.0f);
    physics_.Step(0.1f, 1, 1);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 0.1f); // 4 x 0.25 / 0.5 / 2 over 0.1 s
    EXPECT_EQ(body->GetLinearVelocity().y, 0.0f);
    body->SetLinearVelocity(b2Vec2(0, 0));
    body->SetTransform(b2Vec2(1.0f, 2.0f), 0.0f);
    object->update(0.25f, 0.0);
    EXPECT_TRUE(object->timedForces.empty()); // factor 0 this time, then gone

    // Impulses: at the actor's position unless both point coordinates are non-zero.
    body->SetLinearVelocity(b2Vec2(0, 0));
    body->SetAngularVelocity(0.0f);
    // The fields are impulse x, impulse y, point x and point y. With point y at 0 the impulse goes
    // to the centre: 2 / mass 2 = 1, and no spin.
    object->queuedImpulses.push_back(QueuedImpulse{2.0, 0.0, 5.0, 0.0});
    object->update(0.0f, 0.0);
    EXPECT_TRUE(object->queuedImpulses.empty());
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 1.0f);
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    // Point (2, 2) has both coordinates non-zero, so it is used; the body sits at (1, 2).
    object->queuedImpulses.push_back(QueuedImpulse{0.0, 2.0, 2.0, 2.0});
    object->update(0.0f, 0.0);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 1.0f);
    EXPECT_NE(body->GetAngularVelocity(), 0.0f); // pushed one unit off the centre
}

TEST_F(ActorUpdate, TimedForcesWaitForABody) {
    Actor* object = make(1, ActorObject);
    // Without a body, timed forces are neither applied nor counted down.
    object->timedForces.push_back(TimedForce{4.0f, 0.0f, 0.5f, 0.5f, 0});
    object->update(0.25f, 0.0);
    ASSERT_EQ(object->timedForces.size(), 1u);
    EXPECT_EQ(object->timedForces[0].secondsLeft, 0.5f);
}

// A positive range used up in an update ends the flight in that update; 0 from the start
// means no limit.
TEST_F(ActorUpdate, ProjectileRangeEndsTheFlight) {
    struct Case {
        float range, step;
        int removedAtUpdate; // 0: never within five updates
    };
    // Step 1.1 uses up 3.3 of the range 3 in the third update; step 0.9 reaches 2.7 after three
    // updates and 3.6 after four.
    for (const Case c : {Case{3.0f, 1.0f, 3}, Case{3.0f, 1.1f, 3}, Case{3.0f, 0.9f, 4}, Case{0.0f, 1.0f, 0}}) {
        SCOPED_TRACE(testing::Message() << c.range << " " << c.step);
        Actor* shot = make(1, ActorObject);
        shot->shapeKind = ShapeRayPhysics;
        shot->setProjectileRange(c.range);
        shot->stepMoveX = c.step;
        int removedAt = 0;
        for (int update = 1; update <= 5 && !removedAt; ++update) {
            shot->update(0.0f, 0.0);
            if (shot->removeRequested) removedAt = update;
        }
        EXPECT_EQ(removedAt, c.removedAtUpdate);
        if (c.removedAtUpdate) {
            EXPECT_EQ(shot->projectileRange, 0.0f);
        }
    }
}

// ---- the world's actor pass ----

TEST_F(ActorUpdate, TheWorldsPassUpdatesEveryActorInIdOrder) {
    Actor* second = make(2, ActorBot);
    Actor* first = make(0, ActorBot);
    make(5, ActorObject);
    // The flags are set on bots made out of id order, so clearing both shows that every bot's
    // brain ran.
    second->attackFlags[0] = first->attackFlags[1] = 1; // each bot's brain clears them
    clearRecordedSteps();
    // 99 shows that the pass sets the id back to -1 instead of leaving it as it was.
    currentUpdatedActorId = 99;
    const int depthBefore = getProfiler().depth();
    world_->updateActors(0.1f);
    EXPECT_EQ(currentUpdatedActorId, -1);
    EXPECT_EQ(getProfiler().depth(), depthBefore);
    EXPECT_TRUE(recordedSteps().empty());
    EXPECT_EQ(second->attackFlags[0] + first->attackFlags[1], 0);
}

// ---- visual steps ----

TEST_F(ActorUpdate, DisplayedElevationEasesTowardTheGround) {
    Actor* object = make(1, ActorObject);
    object->displayElevation = 0.0f;
    object->groundElevation = 1.0f;
    object->fallSpeed = 0.0f;
    // The fall speed builds by 50 per second, and once the rest is within two steps it snaps to
    // the ground with the speed reset.
    object->updateVisuals(0.1f); // speed 5, step 0.5: lower by 0.5
    EXPECT_FLOAT_EQ(object->fallSpeed, 5.0f);
    EXPECT_FLOAT_EQ(object->displayElevation, 0.5f);
    object->updateVisuals(0.1f); // speed 10, step 1: within 2 steps, snaps
    EXPECT_FLOAT_EQ(object->displayElevation, 1.0f);
    EXPECT_EQ(object->fallSpeed, 0.0f);
    // Upward it rises twice as fast.
    object->groundElevation = -3.0f;
    object->updateVisuals(0.1f);
    EXPECT_FLOAT_EQ(object->displayElevation, 0.0f);
    // Items do not ease.
    Actor* item = make(2, ActorItem);
    item->groundElevation = 4.0f;
    item->updateVisuals(0.1f);
    EXPECT_EQ(item->displayElevation, 0.0f);
    EXPECT_EQ(item->fallSpeed, 0.0f);
}

TEST_F(ActorUpdate, VisualStepsRunOnlyInTheScene) {
    Actor* object = make(1, ActorObject);
    giveSceneParts(*object);
    // Highlight and fade advance only while the root node is in the scene; items skip fading and
    // lights skip both.
    detachFromScene(*object);
    object->highlightTime = 1.0f;
    object->fadeTimeLeft = 1.0f;
    object->fadeTarget = 0.0f;
    object->updateVisuals(0.25f);
    EXPECT_EQ(object->highlightTime, 1.0f);
    EXPECT_EQ(object->fadeTimeLeft, 1.0f);
    scene_.addChild(object->rootBodyPart->node);
    object->updateVisuals(0.25f);
    EXPECT_EQ(object->highlightTime, 0.75f);
    EXPECT_EQ(object->fadeTimeLeft, 0.75f);

    // Items have no fade; lights no steps at all.
    Actor* item = make(2, ActorItem);
    giveSceneParts(*item);
    item->fadeTimeLeft = 1.0f;
    item->highlightTime = 1.0f;
    item->updateVisuals(0.25f);
    EXPECT_EQ(item->fadeTimeLeft, 1.0f);
    EXPECT_EQ(item->highlightTime, 0.75f);
    Actor* light = make(3, ActorLight);
    giveSceneParts(*light);
    light->highlightTime = 1.0f;
    light->updateVisuals(0.25f);
    EXPECT_EQ(light->highlightTime, 1.0f);
}

TEST_F(ActorUpdate, HighlightPulsesAndIsClearedAtTheEnd) {
    Actor* object = make(1, ActorObject);
    BodyPart* part = giveSceneParts(*object);
    object->highlightTime = 0.3f;
    testsupport::setPlayTime(10.0);
    object->updateHighlight(0.2f);
    // The expected values take the phase as 10 × the steps so far: 0.2 gives sin 2, and 0.05 more
    // gives sin 2.5. Red and green follow it while blue stays 1.
    const float p0 = static_cast<float>((std::sin(2.0) + 1.0) * 0.25 + 0.5);
    EXPECT_EQ(object->highlightActive, 1);
    EXPECT_FLOAT_EQ(part->node->emissiveRed, p0);
    EXPECT_FLOAT_EQ(part->node->emissiveGreen, p0);
    EXPECT_FLOAT_EQ(part->node->emissiveBlue, 1.0f);
    EXPECT_EQ(object->rootBodyPart->node->emissiveRed, 0.0f); // never the root
    testsupport::setPlayTime(10.05);
    object->updateHighlight(0.05f);
    const float p1 = static_cast<float>((std::sin(10.0 * 0.05 + 2.0) + 1.0) * 0.25 + 0.5);
    EXPECT_NEAR(part->node->emissiveRed, p1, 1e-6);
    // 0.3 − 0.2 − 0.05 leaves 0.05 of highlight.
    EXPECT_NEAR(object->highlightTime, 0.05f, 1e-6);
    object->updateHighlight(0.2f); // below 0.01: over, and the colour is taken back
    EXPECT_EQ(object->highlightTime, -1.0f);
    EXPECT_EQ(object->highlightActive, 0);
    EXPECT_EQ(part->node->emissiveRed, 0.0f);
    EXPECT_EQ(part->node->emissiveBlue, 0.0f);
}

TEST_F(ActorUpdate, AHostileBotHighlightsRed) {
    Actor* me = player();
    me->side = 2;
    Actor* bot = make(1, ActorBot);
    BodyPart* part = giveSceneParts(*bot);
    // With the bot hostile to the player's side 2, its pulse holds green and blue at 0.3.
    bot->setRelationToSide(2, false, -1.0);
    bot->highlightTime = 1.0f;
    bot->updateHighlight(0.1f);
    EXPECT_FLOAT_EQ(part->node->emissiveGreen, 0.3f);
    EXPECT_FLOAT_EQ(part->node->emissiveBlue, 0.3f);
}

TEST_F(ActorUpdate, TintAndPulseOffsets) {
    Actor* object = make(1, ActorObject);
    BodyPart* part = giveSceneParts(*object);
    // A zero tint runs once, setting zero offsets, then stops.
    object->setColorTint(0, 0, 0, 5.0f);
    part->node->setColorOffset(9, 9, 9);
    object->updateTint(0.1f);
    EXPECT_EQ(object->tintTime, -1.0f);
    EXPECT_EQ(part->node->colorOffsetRed, 0);
    part->node->setColorOffset(9, 9, 9);
    object->updateTint(0.1f);
    EXPECT_EQ(part->node->colorOffsetRed, 9);

    // A timed tint ends with zero offsets; the offsets are clamped.
    object->setColorTint(-128, 255, -128, 0.15f);
    // 0.15 − 0.1 leaves time, so the tint is applied as given; the next 0.1 ends it.
    object->updateTint(0.1f);
    EXPECT_EQ(part->node->colorOffsetRed, -128);
    EXPECT_EQ(part->node->colorOffsetGreen, 255);
    object->updateTint(0.1f);
    EXPECT_EQ(object->tintRed, 0);
    EXPECT_EQ(part->node->colorOffsetGreen, 0);

    // A pulse adds 230 x sin(frequency x clock x 10).
    object->clock = 0.05;
    object->pulseFrequency = 1.0f;
    object->pulseDuration = 1.0f;
    object->setColorTint(100, 0, -200, 0.0f); // 0: until changed
    object->updateTint(0.1f);
    // Clock 0.05 × frequency 1 × 10 = 0.5. Offsets are cut to int, and green, set to 0, gets only
    // the pulse.
    const double q = std::sin(0.5);
    EXPECT_EQ(part->node->colorOffsetRed, static_cast<int32_t>(100 + 230 * q));
    EXPECT_EQ(part->node->colorOffsetGreen, static_cast<int32_t>(230 * q));
    EXPECT_EQ(part->node->colorOffsetBlue, static_cast<int32_t>(-200 + 230 * q));
    EXPECT_FLOAT_EQ(object->pulsePhase, 0.05f);
    EXPECT_EQ(object->tintTime, 0.0f);
}

TEST_F(ActorUpdate, FadeMovesTowardItsTarget) {
    Actor* object = make(1, ActorObject);
    BodyPart* part = giveSceneParts(*object);
    part->shadowAlpha = 0.5f;
    part->shadowNode = new LayeringSceneNode();
    object->alpha = 0.8f;
    object->fadeFactor = 1.0f;
    object->fadeTarget = 0.0f;
    object->fadeTimeLeft = 1.0f;
    // 1 + (0 − 1) × 0.25 / 1 = 0.75. The opacity is 0.8 × 0.75 = 0.6, and the shadow is 0.6 × its
    // alpha 0.5 = 0.3.
    object->updateAlphaFade(0.25f);
    EXPECT_FLOAT_EQ(object->fadeFactor, 0.75f);
    EXPECT_FLOAT_EQ(object->fadeTimeLeft, 0.75f);
    EXPECT_FLOAT_EQ(part->node->opacity, 0.6f);
    EXPECT_FLOAT_EQ(part->shadowNode->opacity, 0.3f);
    EXPECT_FLOAT_EQ(object->rootBodyPart->node->opacity, 0.6f); // the root too
    object->updateAlphaFade(1.0f); // longer than the time left: at the target
    EXPECT_EQ(object->fadeFactor, 0.0f);
    EXPECT_EQ(object->fadeTimeLeft, 0.0f);
    EXPECT_EQ(part->node->opacity, 0.0f);
}

TEST_F(ActorUpdate, CarriedLightsEaseAndGoToTheWorld) {
    Actor* bot = make(7, ActorBot);
    bot->x = 10.0f;
    bot->y = 20.0f;
    bot->angle = static_cast<float>(M_PI / 2);
    bot->altitude = 1.0;
    bot->fixedElevation = 1;
    bot->minHeight = -2.0f;
    DynamicLight light;
    light.targetRadius = 5.0f;
    light.radius = 1.0f;
    light.red = 10;
    light.green = 20;
    light.blue = 30;
    light.shadowFlag = 1;
    light.offsetX = 1.0f;
    light.offsetY = 0.0f;
    light.heightOffset = 0.5f;
    bot->attachedLights = {light, light};
    bot->attachedLights[1].targetRadius = -4.0f;
    // A 0.05 step moves the radius half way, from 1 to 3, and a negative target gives 0. The
    // lights reach the world's frame lights at their rotated offset.
    bot->updateAttachedLights(0.05f);
    EXPECT_FLOAT_EQ(bot->attachedLights[0].radius, 3.0f); // 1 - (1 - 5) x 0.5
    EXPECT_EQ(bot->attachedLights[1].radius, 0.0f);       // negative becomes 0
    ASSERT_EQ(world_->frameLights.size(), 2u);
    const World::FrameLight& first = world_->frameLights[0];
    // Actor 7's two lights get ids 70000 and 70001, in list order.
    EXPECT_EQ(first.id, 70000);
    EXPECT_EQ(world_->frameLights[1].id, 70001);
    EXPECT_FALSE(first.playerFlag);
    EXPECT_EQ(first.flag, 1);
    EXPECT_EQ(first.radius, 3);
    EXPECT_EQ(first.red, 10);
    EXPECT_EQ(first.blue, 30);
    // Facing pi/2 turns the offset (1, 0) into (0, 1), which places the light at (10, 21).
    EXPECT_NEAR(first.x, 10.0f, 1e-5);
    EXPECT_NEAR(first.y, 21.0f, 1e-5);
    // The height is the elevation plus minHeight -2 plus the light's 0.5.
    EXPECT_FLOAT_EQ(first.z, bot->getElevation() - 2.0f + 0.5f);
    // A large step snaps.
    bot->updateAttachedLights(0.2f);
    EXPECT_EQ(bot->attachedLights[0].radius, 5.0f);
}

TEST_F(ActorUpdate, DraggingSoundPitchFollowsTheMass) {
    struct Case {
        float mass, pitch;
    };
    // The pitch falls as the mass grows. The volume is mass² × 0.025: 1 gives 0.025, while 16 and
    // 81 reach the cap of 0.3.
    for (const Case c : {Case{1.0f, 1.1f}, Case{16.0f, 1.05f}, Case{81.0f, 0.825f}}) {
        SCOPED_TRACE(c.mass);
        Actor* object = make(1, ActorObject);
        giveSceneParts(*object);
        giveBody(*object, c.mass);
        object->stepMoveX = 0.1f; // 0.01 / 0.1 = 0.1, capped at 0.025
        object->updateDraggingSound(0.1f);
        ASSERT_GE(object->draggingSoundId, 0);
        EXPECT_NEAR(getSoundEngine().getPitch(object->draggingSoundId), c.pitch, 1e-6);
        EXPECT_NEAR(getSoundEngine().getVolume(object->draggingSoundId), std::min(c.mass * c.mass * 0.025f, 0.3f),
                    1e-6);
        // Standing still stops it.
        const int32_t soundId = object->draggingSoundId;
        object->stepMoveX = 0.0f;
        object->updateDraggingSound(0.1f);
        EXPECT_EQ(object->draggingSoundId, -1);
        testsupport::updateSoundsForTests(); // the stop takes effect
        EXPECT_FALSE(getSoundEngine().isPlaying(soundId));
    }
}

TEST_F(ActorUpdate, RandomSoundNearThePlayerUnlessAttacking) {
    Race& race = addRace(2, "Wolf");
    race.randomSound = "howl";
    race.randomSoundAnimation = 0;
    Actor* me = player();
    Actor* bot = make(1, ActorBot);
    bot->raceId = 2;
    // At 20 units from the player at the origin the bot is out of reach, so the timer is not even
    // lowered.
    bot->x = 20.0f; // too far
    bot->idleSoundTimer = 0.5;
    bot->updateRandomSound(1.0f);
    EXPECT_EQ(bot->idleSoundTimer, 0.5);
    bot->x = 10.0f;
    // The timer 0.5, minus at most 1, runs out: the sound plays and a new timer is drawn from 10
    // to 30 s.
    bot->updateRandomSound(5.0f); // lowered by at most 1 s
    EXPECT_GE(bot->idleSoundTimer, 10.0);
    EXPECT_LT(bot->idleSoundTimer, 30.0);
    int howls = 0;
    for (const auto& entry : getSoundEngine().playingSounds())
        if (entry.second.name == "howl" && entry.second.actorId == 1) ++howls;
    EXPECT_EQ(howls, 1);

    // With a live attack task the timer is drawn again but nothing sounds; a follower
    // waits 500 to 1000 s.
    bot->aiBrain->tasks.push_back(BrainTask{1, 0, 0, 0, 0});
    me->setVariable(VarMaxHealthOverride, 100.0); // the target lives
    me->setVariable(VarHealth, 10.0);
    bot->aiBrain->leaderId = 0;
    bot->idleSoundTimer = 0.0;
    bot->updateRandomSound(0.1f);
    EXPECT_GE(bot->idleSoundTimer, 500.0);
    EXPECT_LT(bot->idleSoundTimer, 1000.0);
    howls = 0;
    for (const auto& entry : getSoundEngine().playingSounds())
        if (entry.second.name == "howl") ++howls;
    // Still only the single howl from before.
    EXPECT_EQ(howls, 1);
    // The player's own actor never makes idle sounds.
    me->raceId = 2;
    me->idleSoundTimer = 0.0;
    me->updateRandomSound(0.1f);
    // Still 0: the player gets no draw and no sound.
    EXPECT_EQ(me->idleSoundTimer, 0.0);
}

// ---- walking ----

class ActorWalking : public ActorUpdate {
protected:
    // A bot of a race with a 20-frame walk animation (0) and a stand animation (1).
    Actor* walker() {
        Race& race = addRace(3, "Walker");
        race.name = "Walker";
        race.animationWalk = 0;
        race.animationStand = 1;
        // Walk speed 10 means each unit moved advances the walk 10 frames.
        race.walkAnimationSpeed = 10.0f;
        race.turnSpeed = 0.0f;
        Actor* bot = make(1, ActorBot);
        bot->raceId = 3;
        bot->addAnimation(0);
        bot->addAnimation(1);
        bot->animations[0].length = 20;
        bot->animations[1].length = 20;
        bot->animations[0].power = 0.0f;
        bot->animations[1].power = 1.0f;
        bot->aiBrain->walkVelocityX = 1.0f;
        bot->aimX = bot->aimY = -9999999.0;
        return bot;
    }
    // Counts playing sounds with this name; callers compare the count before and after a step.
    int countSounds(const std::string& name) {
        int count = 0;
        for (const auto& entry : getSoundEngine().playingSounds())
            if (entry.second.name == name) ++count;
        return count;
    }
};

TEST_F(ActorWalking, MovingBlendsInTheWalkAndAdvancesItsPhase) {
    Actor* bot = walker();
    bot->stepMoveX = 0.03f;
    bot->stepMoveY = 0.04f; // 0.05 moved
    bot->footstepPhase = 0.3;
    bot->animateWalking(0.05f);
    // While moving, walk power rises by 10 per second: 0.05 s moves 0.5 of power from standing to
    // walking.
    EXPECT_FLOAT_EQ(bot->animations[0].power, 0.5f);
    EXPECT_FLOAT_EQ(bot->animations[1].power, 0.5f);
    EXPECT_EQ(bot->footstepPhase, 0.0);
    EXPECT_FLOAT_EQ(bot->animations[0].phase, 0.5f); // 0.05 x speed 10
    // Half time while stunned.
    bot->stunTime = 1.0f;
    // Half time while stunned: 0.025 × 10 adds 0.25 more walk power.
    bot->animateWalking(0.05f);
    EXPECT_FLOAT_EQ(bot->animations[0].power, 0.75f);
    // Ground friction 0.5 and the brain's push: (0.5 x 0.05 + |move| x 0.5 x 0.003) x 10.
    bot->stunTime = 0.0f;
    bot->setVariable(51, 0.5);
    const float before = bot->animations[0].phase;
    bot->animateWalking(0.05f);
    EXPECT_FLOAT_EQ(bot->animations[0].phase, before + (0.5f * 0.05f + 1.0f * 0.5f * 0.003f) * 10.0f);
    // A normal body that barely wants to move does not advance its walk.
    bot->aiBrain->walkVelocityX = 0.01f;
    const float still = bot->animations[0].phase;
    bot->animateWalking(0.05f);
    EXPECT_EQ(bot->animations[0].phase, still);
}

TEST_F(ActorWalking, FootstepsAtTheQuarterCrossings) {
    Actor* bot = walker();
    InfoHandler::getRace(3, true)->footStepVolume = 0.5f;
    // The floor's one terrain steps "grass" (every cell is at terrain entry 0).
    Terrain grass;
    grass.name = "mud.png";
    grass.footStepSound = "grass";
    // The floor is sized to the map before its one terrain is added, which lands at entry 0.
    world_->floor->resize(static_cast<int32_t>(world_->getMapSize()));
    ASSERT_EQ(world_->floor->addTerrain(&grass), 0);
    struct Case {
        float from, moved;
        int steps;
    };
    // Speed 10: a move of 0.02 advances 0.2 frames.
    for (const Case c : {Case{4.9f, 0.02f, 1}, Case{14.9f, 0.02f, 1}, Case{5.0f, 0.02f, 0}, Case{6.0f, 0.02f, 0}}) {
        SCOPED_TRACE(c.from);
        const int defaultBefore = countSounds("defaultfootstep");
        const int grassBefore = countSounds("grass");
        bot->animations[0].phase = c.from;
        bot->stepMoveX = c.moved;
        bot->animateWalking(0.01f);
        EXPECT_EQ(countSounds("defaultfootstep") - defaultBefore, c.steps);
        EXPECT_EQ(countSounds("grass") - grassBefore, c.steps);
    }
    // On a terrain actor the terrain's step sound.
    Terrain mud;
    mud.name = "mud.png";
    mud.footStepSound = "squelch";
    terrains.push_back(mud);
    // Actor 5 is a terrain whose texture path ends in the name listed in terrains, so its step
    // sound replaces the floor's while the bot stands on it.
    Actor* ground = make(5, ActorTerrain);
    ground->rootBodyPart->texturePath = "graphics/terrain/mud.png";
    bot->standingOnId = 5;
    const int grassBefore = countSounds("grass");
    bot->animations[0].phase = 4.9f;
    bot->animateWalking(0.01f);
    EXPECT_EQ(countSounds("squelch"), 1);
    EXPECT_EQ(countSounds("grass"), grassBefore);
    terrains.clear();
}

TEST_F(ActorWalking, StandingDriftsTowardTheRestPose) {
    Actor* bot = walker();
    struct Case {
        float phase, expected;
    };
    for (const Case c : {Case{6.0f, 6.5f}, Case{3.0f, 2.5f}, Case{9.5f, 9.5f}, Case{16.0f, 16.5f}, Case{12.0f, 11.5f}}) {
        SCOPED_TRACE(c.phase);
        bot->animations[0].phase = c.phase;
        bot->animations[0].power = 1.0f;
        bot->animations[1].power = 0.0f;
        // footstepPhase 0.2 counts as more than a tenth of a second of standing, so the walk fades
        // out at 1 per second and the phase moves by 0.5.
        bot->footstepPhase = 0.2;
        bot->animateWalking(0.1f);
        EXPECT_FLOAT_EQ(bot->animations[0].phase, c.expected);
        EXPECT_FLOAT_EQ(bot->animations[0].power, 0.9f);
        EXPECT_FLOAT_EQ(bot->animations[1].power, 0.1f);
    }
    // The first tenth of a second of standing changes nothing.
    bot->footstepPhase = 0.0;
    bot->animations[0].phase = 6.0f;
    bot->animateWalking(0.05f);
    EXPECT_EQ(bot->animations[0].phase, 6.0f);
}

TEST_F(ActorWalking, AMissingWalkAnimationIsReportedOncePerRace) {
    Actor* bot = walker();
    // Animation 4 was never added to the bot. After the first report the race's walk animation is
    // set to -1, which stops further reports.
    InfoHandler::getRace(3, true)->animationWalk = 4;
    getGameLog().flush();
    const std::string message = "Race Walker is missing specified walk animation: 4";
    auto occurrences = [&] {
        int count = 0;
        const std::string log = logText();
        for (size_t at = log.find(message); at != std::string::npos; at = log.find(message, at + 1)) ++count;
        return count;
    };
    bot->animateWalking(0.1f);
    const int once = occurrences();
    EXPECT_GE(once, 1);
    bot->animateWalking(0.1f);
    EXPECT_EQ(occurrences(), once);
    EXPECT_EQ(InfoHandler::getRace(3, true)->animationWalk, -1);
}

TEST_F(ActorWalking, OffScreenBotsSkipUnlessTheyFly) {
    Actor* bot = walker();
    bot->x = 104.0f; // inside the margin of 5
    bot->stepMoveX = 0.05f;
    bot->animateWalking(0.05f);
    EXPECT_FLOAT_EQ(bot->animations[0].phase, 0.5f);
    // 106 is beyond 100 + 5, so the phase stays at 0.5 until the race flies.
    bot->x = 106.0f;
    bot->animateWalking(0.05f);
    EXPECT_FLOAT_EQ(bot->animations[0].phase, 0.5f);
    InfoHandler::getRace(3, true)->airplaneMovement = true;
    bot->animateWalking(0.05f);
    EXPECT_FLOAT_EQ(bot->animations[0].phase, 1.0f);
}

TEST_F(ActorWalking, TurnsTowardTheAimAndPointsItsHand) {
    Actor* bot = walker();
    Race* race = InfoHandler::getRace(3, true);
    race->turnSpeed = 2.0f;
    bot->aimX = 5.0;
    bot->aimY = 0.0; // target angle -pi/2
    bot->smoothedAngle = 0.0;
    bot->animateWalking(0.1f); // max 0.2: a full-size step toward the target
    EXPECT_NEAR(bot->smoothedAngle, -0.2, 1e-6);
    EXPECT_NEAR(bot->angle, -0.2f, 1e-6);
    bot->animateWalking(0.1f);
    EXPECT_NEAR(bot->smoothedAngle, -0.4, 1e-6);
    // Within reach of one step (max 2) the facing lands on the target.
    race->turnSpeed = 20.0f;
    // The turn is at most turn speed × step. Here 20 × 0.1 = 2 exceeds the remaining turn of about
    // 1.17, so the facing lands on -pi/2.
    bot->animateWalking(0.1f);
    EXPECT_NEAR(bot->smoothedAngle, -M_PI / 2, 1e-6);
    // The hand point is one unit along the new facing, at (1, 0).
    EXPECT_NEAR(bot->handPointX, 1.0f, 1e-5);
    EXPECT_NEAR(bot->handPointY, 0.0f, 1e-5);
    // The hand point reaching the aim clears it.
    bot->aimX = 1.05;
    bot->aimY = 0.05;
    bot->animateWalking(0.1f);
    // (1.05, 0.05) is within reach of the hand point, so the aim is reset to (0, 0).
    EXPECT_EQ(bot->aimX, 0.0);
    EXPECT_EQ(bot->aimY, 0.0);
    // Frozen facing wins over the aim.
    bot->aimX = -5.0;
    bot->aimY = 0.0;
    bot->frozenAngleTime = 0.5f;
    bot->frozenAngle = 0.3;
    bot->animateWalking(0.1f);
    // The frozen time counts down by the step, 0.5 to 0.4, while the angle is held at 0.3 whatever
    // the aim.
    EXPECT_FLOAT_EQ(bot->frozenAngleTime, 0.4f);
    EXPECT_NEAR(bot->angle, 0.3f, 1e-6);
}

TEST_F(ActorWalking, RaceLoopSoundNearTheScreenCentre) {
    Actor* bot = walker();
    InfoHandler::getRace(3, true)->soundLoop = "buzz";
    // With the camera over x 20, the bot at x 0 is too far from the screen centre.
    view_->setCamera({20.0f, 0.0f, -25.0f}, {20.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    bot->animateWalking(0.1f);
    EXPECT_EQ(countSounds("buzz"), 0);
    // With the camera over x 11, the bot is near enough, and a second update does not start the
    // sound again.
    view_->setCamera({11.0f, 0.0f, -25.0f}, {11.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    bot->animateWalking(0.1f);
    bot->animateWalking(0.1f); // still playing: not started again
    EXPECT_EQ(countSounds("buzz"), 1);
}

// A footprint whose object file is missing leaves no actor behind.
TEST_F(ActorWalking, AMissingFootprintObjectLeavesNoActor) {
    Actor* bot = walker();
    Race* race = InfoHandler::getRace(3, true);
    race->leftFootStepImage = "print";
    race->leftFootBodyPart = 0;
    getGameLog().flush();
    for (int i = 0; i < 3; ++i) {
        // Each pass starts at 4.9 and moves 0.02, so the phase crosses 5 and a footstep is due.
        bot->animations[0].phase = 4.9f;
        bot->stepMoveX = 0.02f;
        bot->animateWalking(0.01f);
    }
    int created = 0;
    for (Actor* actor : world_->actors)
        if (actor && actor != bot) {
            ++created;
            EXPECT_EQ(actor->removeRequested, 1);
        }
    EXPECT_GE(created, 1);
    const std::string log = logText();
    const std::string message = "Footprint object not found: objects/print.ob2";
    ASSERT_NE(log.find(message), std::string::npos);
    // The message appears only once, although three footsteps ran.
    EXPECT_EQ(log.find(message, log.find(message) + 1), std::string::npos);
}

} // namespace
