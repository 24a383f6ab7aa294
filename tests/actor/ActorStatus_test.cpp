// Stun, poison, damage filters, camera and sound sources, physical settings, ammunition
// choice and release.
#include <box2d/box2d.h>

#include "ActorFeatureFixture.h"
#include "combat/Brain.h"
#include "script/ScriptDefinitions.h"

namespace {

using actortest::ActorFeatureFixture;

// Fixture for the status tests; its livingBot helper gives each test a bot that counts as alive,
// since stun leaves bots with health 0 alone.
class ActorStatus : public ActorFeatureFixture {
protected:
    // A living bot of race 1.
    Actor* livingBot(int32_t id) {
        // Race 1 is added only when the table lacks it or holds a placeholder there, so a second
        // livingBot call in the same test reuses the race.
        if (raceTable.size() < 2 || raceTable[1].isPlaceholder) addRace(1, "Human");
        Actor* bot = make(id, ActorBot);
        bot->raceId = 1;
        // Health and its maximum are both 10, so the bot starts alive at full health.
        bot->setVariable(VarMaxHealthOverride, 10);
        bot->setVariable(VarHealth, 10);
        return bot;
    }
};

// A longer stun replaces a shorter one and a shorter one is ignored; the tint (red -100, blue 100)
// comes only on the change from no stun to stunned.
TEST_F(ActorStatus, LongerStunWinsAndTheEffectStartsOnlyFromNoStun) {
    Actor* bot = livingBot(1);
    bot->stun(2.0f);
    EXPECT_EQ(bot->getStunTime(), 2.0f);
    EXPECT_TRUE(bot->isStunned());
    EXPECT_EQ(bot->tintRed, -100);
    EXPECT_EQ(bot->tintBlue, 100);
    // Zeroing the tint lets the later checks see whether a call applied the stun effect again,
    // since a new effect would bring red back to -100.
    bot->setColorTint(0, 0, 0, 0.0f);
    bot->stun(5.0f);
    EXPECT_EQ(bot->getStunTime(), 5.0f);
    EXPECT_EQ(bot->tintRed, 0); // already stunned: no new effect
    bot->stun(1.0f);
    EXPECT_EQ(bot->getStunTime(), 5.0f);
    // setStunTime with true can shorten the stun from 5 to 2, which stun never does.
    bot->setStunTime(2.0f, true); // shortens, no new effect
    EXPECT_EQ(bot->getStunTime(), 2.0f);
    EXPECT_EQ(bot->tintRed, 0);
    bot->setStunTime(0.0f, false);
    EXPECT_FALSE(bot->isStunned());

    bot->setVariable(VarHealth, 0); // dead bots are left alone by stun, not by setStunTime
    bot->stun(3.0f);
    EXPECT_EQ(bot->getStunTime(), 0.0f);
    // The stun time is 0 after the earlier setStunTime(0), so this call starts from no stun and
    // applies the tint even on a dead bot.
    bot->setStunTime(3.0f, true);
    EXPECT_EQ(bot->getStunTime(), 3.0f);
    EXPECT_EQ(bot->tintRed, -100);

    // An object keeps stun time 0.
    Actor* crate = make(2, ActorObject);
    crate->stun(3.0f);
    EXPECT_EQ(crate->getStunTime(), 0.0f);
}

TEST_F(ActorStatus, ImmuneRacesAndStunScripts) {
    Race& golem = addRace(2, "Golem");
    golem.immuneToStun = true;
    Actor* bot = livingBot(1);
    bot->raceId = 2;
    bot->stun(3.0f);
    // For an immune race, a positive setStunTime is blocked as well, so the time is still 0 after
    // both calls.
    bot->setStunTime(3.0f, true);
    EXPECT_EQ(bot->getStunTime(), 0.0f);
    bot->setStunTime(-1.0f, true); // not a stun: allowed
    EXPECT_EQ(bot->getStunTime(), -1.0f);

    Race& mage = addRace(3, "Mage");
    mage.startStunScript = "IF THEN dizzy()";
    mage.endStunScript = "IF THEN clear()";
    bot->raceId = 3;
    // A tint of 7 shows whether starting the stun touches the tint; with a start script it stays
    // 7.
    bot->setColorTint(7, 7, 7, 0.0f);
    bot->stun(2.0f);
    // The calls on the immune race ran no script, so the start script is the first entry; target
    // and other are both the bot itself, id 1.
    ASSERT_EQ(scriptRuns.size(), 1u);
    EXPECT_EQ(scriptRuns[0].text, "IF THEN dizzy()");
    EXPECT_EQ(scriptRuns[0].targetId, 1);
    EXPECT_EQ(scriptRuns[0].otherId, 1);
    EXPECT_EQ(bot->tintRed, 7);
    // endStun runs the end script and, because the race has a start script, leaves the tint at 7.
    bot->endStun();
    ASSERT_EQ(scriptRuns.size(), 2u);
    EXPECT_EQ(scriptRuns[1].text, "IF THEN clear()");
    EXPECT_EQ(bot->tintRed, 7);

    mage.endStunScript.clear(); // start script and no end script: left as it is
    bot->endStun();
    EXPECT_EQ(scriptRuns.size(), 2u);
    EXPECT_EQ(bot->tintRed, 7);

    // Race 1 has no start script, so endStun resets the tint to 0.
    bot->raceId = 1; // no start script: the tint is reset
    bot->endStun();
    EXPECT_EQ(bot->tintRed, 0);
}

TEST_F(ActorStatus, PoisonAndDamageFilters) {
    Actor* bot = livingBot(1);
    // The arguments are seconds, source id and damage per second: 3 s from source 7 at 2.5 per
    // second, as the checks below read back.
    bot->addPoison(3.0f, 7, 2.5);
    // A second entry from the same source is kept on its own, so two entries stand and the first
    // keeps its values.
    bot->addPoison(1.0f, 7, 1.0);
    ASSERT_EQ(bot->getPoisonEntries().size(), 2u);
    EXPECT_EQ(bot->poisonEntries[0].damagePerSecond, 2.5f);
    EXPECT_EQ(bot->poisonEntries[0].secondsLeft, 3.0f);
    EXPECT_EQ(bot->poisonEntries[0].sourceId, 7);
    EXPECT_TRUE(bot->isPoisoned());
    bot->clearPoison();
    // After clearPoison, a positive value in variable 38 keeps addPoison from adding an entry.
    bot->setVariable(38, 0.5); // poison immunity time
    bot->addPoison(3.0f, 7, 2.5);
    EXPECT_FALSE(bot->isPoisoned());

    Race& undead = addRace(2, "Undead");
    undead.immuneToPoison = true;
    // Invulnerability on the race makes isInvulnerable true without the actor's own flag; the
    // race-1 bot needs its invulnerable field set instead.
    undead.invulnerable = true;
    Actor* skeleton = livingBot(2);
    skeleton->raceId = 2;
    skeleton->addPoison(3.0f, 7, 2.5);
    EXPECT_FALSE(skeleton->isPoisoned());
    EXPECT_TRUE(skeleton->isInvulnerable());
    EXPECT_FALSE(bot->isInvulnerable());
    bot->invulnerable = 1;
    EXPECT_TRUE(bot->isInvulnerable());

    // Adding 4 twice leaves one 4: duplicates are ignored and insertion order is kept.
    bot->addHarmlessActor(4);
    bot->addHarmlessActor(4);
    bot->addHarmlessActor(5);
    EXPECT_EQ(bot->harmlessActors, (std::vector<int32_t>{4, 5}));
    EXPECT_TRUE(bot->isHarmlessActor(5));
    bot->removeHarmlessActor(4);
    EXPECT_FALSE(bot->isHarmlessActor(4));

    // The blocked attack count is stored in variable 40, so the setter and setVariable(40) reach
    // the same value.
    bot->setBlockedAttackCount(3);
    EXPECT_EQ(bot->getVariable(40), 3.0);
    // A fractional 2.9 reads back as 2: it is cut, not rounded.
    bot->setVariable(40, 2.9);
    EXPECT_EQ(bot->getBlockedAttackCount(), 2);
    bot->setBlockedAttackTime(1.5f);
    EXPECT_EQ(bot->getBlockedAttackTime(), 1.5);
}

TEST_F(ActorStatus, CameraShakeScalesWithTimeLeftAndDistance) {
    Actor* quake = make(1, ActorObject);
    quake->x = 10.0f;
    quake->y = 10.0f;
    // Before any shake has started, even the actor's own position gets 0.
    EXPECT_EQ(quake->getCameraShakeAt(10, 10), 0.0);
    // The arguments are radius 4, strength 8 and duration 2. With 1 of 2 s left, the value at the
    // actor is 8 × 1/2 = 4, and at distance 3 it is 8 × (1 − 3/4) = 2.
    quake->startCameraShake(4.0f, 8.0, 2.0f);
    EXPECT_EQ(quake->shakeDuration, 2.0f);
    struct Case {
        float timeLeft;
        double px;
        double expected;
    } cases[] = {
        {1.0f, 10.0, 4.0},  // half the time left at the actor
        {2.0f, 13.0, 2.0},  // distance 3 of radius 4: a quarter
        {2.0f, 14.0, 0.0},  // at the radius
        {0.0f, 10.0, 8.0},  // exactly 0 left counts in full
        {-1.0f, 10.0, 0.0}, // run out
    };
    for (const Case& c : cases) {
        quake->shakeTimeLeft = c.timeLeft;
        EXPECT_DOUBLE_EQ(quake->getCameraShakeAt(c.px, 10.0), c.expected) << c.timeLeft << " " << c.px;
    }

    // Inner, angle and outer are stored in that order; the double angle and outer are kept as
    // float.
    quake->setCameraAngleArea(2.0f, 0.5, 6.0);
    EXPECT_EQ(quake->cameraAreaInner, 2.0f);
    EXPECT_EQ(quake->cameraAreaAngle, 0.5f);
    EXPECT_EQ(quake->cameraAreaOuter, 6.0f);
    // setPulse takes the duration first, then the frequency.
    quake->setPulse(3.0f, 2.5);
    EXPECT_EQ(quake->pulseDuration, 3.0f);
    EXPECT_EQ(quake->pulseFrequency, 2.5f);
    // Index 0 sets the left image and 1 the right; index 2 sets neither, so right.png is not
    // overwritten.
    quake->setFootStepImage(0, "left.png");
    quake->setFootStepImage(1, "right.png");
    quake->setFootStepImage(2, "other.png");
    EXPECT_EQ(quake->footStepImageLeft, "left.png");
    EXPECT_EQ(quake->footStepImageRight, "right.png");
}

TEST_F(ActorStatus, SoundscapeSourceRegistersOnce) {
    Actor* river = make(3, ActorObject);
    river->setSoundscape(2, 0.5f);
    // The second call replaces both the soundscape id and the strength.
    river->setSoundscape(4, 0.25f);
    EXPECT_EQ(river->getSoundscape(), 4);
    EXPECT_EQ(river->soundscapeStrength, 0.25f);
    EXPECT_EQ(world_->soundEmitters, std::vector<int32_t>{3});
    // Soundscape 0 clears the id but keeps the strength at 0.25, and the actor stays in the
    // emitter list.
    river->setSoundscape(0, 0.9f);
    EXPECT_EQ(river->getSoundscape(), 0);
    EXPECT_EQ(river->soundscapeStrength, 0.25f);
    EXPECT_EQ(world_->soundEmitters, std::vector<int32_t>{3});
}

TEST_F(ActorStatus, BouncinessDefaultMarker) {
    Actor* ball = make(1, ActorObject);
    // With nothing set, the float 0.2 is returned widened to double.
    EXPECT_EQ(ball->getBounciness(), 0.20000000298023224);
    // The double 0.2 differs from the widened float 0.2, so it is stored as given.
    ball->setBounciness(0.2);
    EXPECT_EQ(ball->bounciness, 0.2);
    // The widened float 0.2 equals the default, so it is stored as the marker -1.
    ball->setBounciness(static_cast<double>(0.2f));
    EXPECT_EQ(ball->bounciness, -1.0);
    ball->setBounciness(0.7);
    EXPECT_EQ(ball->getBounciness(), 0.7);
}

// Physical settings on a live body: damping, density and type, the point test.
TEST_F(ActorStatus, PhysicalSettingsReachALiveBody) {
    // With zero gravity the body does not move, so mass and fixture values can be checked
    // directly.
    b2World physics(b2Vec2(0.0f, 0.0f));
    Actor* box = make(1, ActorObject);
    box->x = 5.0f;
    box->y = 5.0f;
    EXPECT_EQ(box->getMass(), 0.0);
    // Without a body: within a squared distance of 1.0.
    EXPECT_TRUE(box->containsPoint(5.9, 5.0));
    // 5.9 is 0.9 away, 0.81 squared, which is inside 1.0; 6.01 gives 1.0201, which is outside.
    EXPECT_FALSE(box->containsPoint(6.01, 5.0));

    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(5.0f, 5.0f);
    box->body = physics.CreateBody(&def);
    // A small square of half-size 0.1 at the centre, plus a 1 × 1 square centred 3 to the right
    // that covers x 7.5 to 8.5.
    b2PolygonShape square;
    square.SetAsBox(0.1f, 0.1f);
    box->body->CreateFixture(&square, 1.0f);
    b2PolygonShape far;
    far.SetAsBox(0.5f, 0.5f, b2Vec2(3.0f, 0.0f), 0.0f);
    box->body->CreateFixture(&far, 1.0f);

    // One call sets the actor's field and both the linear and the angular damping of the body.
    box->setDamping(0.3f);
    EXPECT_EQ(box->damping, 0.3f);
    EXPECT_EQ(box->body->GetLinearDamping(), 0.3f);
    EXPECT_EQ(box->body->GetAngularDamping(), 0.3f);

    // Friction reaches the fixtures as they are; a value that is no number or below 0 does not.
    for (const float friction : {0.7f, std::nanf(""), -1.0f}) box->setFriction(friction);
    for (b2Fixture* f = box->body->GetFixtureList(); f; f = f->GetNext()) EXPECT_EQ(f->GetFriction(), 0.7f);

    // The mass at density 1 is the reference: doubling the density must double the mass of both
    // fixtures.
    const double massAtOne = box->getMass();
    box->setDensity(2.0f);
    EXPECT_NEAR(box->getMass(), massAtOne * 2, 1e-5);
    EXPECT_EQ(box->body->GetType(), b2_dynamicBody);
    for (b2Fixture* f = box->body->GetFixtureList(); f; f = f->GetNext()) EXPECT_EQ(f->GetDensity(), 2.0f);
    // Density 0 turns the body static, which gives it mass 0.
    box->setDensity(0.0f);
    EXPECT_EQ(box->body->GetType(), b2_staticBody);
    EXPECT_EQ(box->getMass(), 0.0);
    EXPECT_EQ(box->density, 0.0f);

    // With a body: any fixture first, then a squared distance of 0.4 (about 0.632).
    EXPECT_TRUE(box->containsPoint(8.4, 5.0));
    EXPECT_TRUE(box->containsPoint(5.6, 5.0));
    EXPECT_FALSE(box->containsPoint(5.65, 5.0));

    // The body is destroyed while the local world still exists, and the pointer is cleared, so the
    // actor keeps no pointer into the world that ends with this scope.
    physics.DestroyBody(box->body);
    box->body = nullptr;
}

TEST_F(ActorStatus, TouchingAndFrozenFacing) {
    Actor* crate = make(1, ActorObject);
    // Each word holds 32 bits, so bit 3 of word 1 is index 35.
    crate->touching.words = {0u, 1u << 3};
    EXPECT_TRUE(crate->isTouching(35));
    EXPECT_FALSE(crate->isTouching(34));
    // An index past the last word reads as false.
    EXPECT_FALSE(crate->isTouching(100000));
    crate->angle = 1.25f;
    // freezeAngle holds the current angle for 0.1 seconds.
    crate->freezeAngle();
    EXPECT_EQ(crate->frozenAngleTime, 0.1f);
    EXPECT_EQ(crate->frozenAngle, 1.25);
}

TEST_F(ActorStatus, SelectedAmmoKeepsThePreviousChoice) {
    Actor* bot = livingBot(1);
    bot->setSelectedAmmo(9, 0); // never chosen counts as 0: nothing changes
    EXPECT_EQ(bot->previousAmmo.count(9), 0u);
    bot->setSelectedAmmo(9, 2);
    // Going from 2 to 1 records 2 as the previous choice.
    bot->setSelectedAmmo(9, 1);
    EXPECT_EQ(bot->selectedAmmo[9], 1);
    EXPECT_EQ(bot->previousAmmo[9], 2);
    // Choosing -1 sets the selection but leaves the previous choice at 2 instead of recording 1.
    bot->setSelectedAmmo(9, -1);
    EXPECT_EQ(bot->selectedAmmo[9], -1);
    EXPECT_EQ(bot->previousAmmo[9], 2);
}

TEST_F(ActorStatus, FollowersAreNeverReleasedAndReferencedActorsWait) {
    getSinglePlayer().playerId = kPlayerId; // a game's world: the leader is the player
    Actor* follower = livingBot(1);
    follower->aiBrain->leaderId = kPlayerId;
    // With keepWhileReferenced at 0, only following the player can be what blocks release.
    follower->keepWhileReferenced = 0;
    EXPECT_TRUE(follower->followsPlayer());
    EXPECT_FALSE(follower->canBeReleased());
    follower->aiBrain->leaderId = -1;
    EXPECT_TRUE(follower->canBeReleased());

    // An actor named by another's script through an actor-selector parameter is kept.
    testsupport::writeFile(root_ + "/data/map_script_actions.dat",
                           "5\nmoveToActor\nMoves the target onto the actor.\nactor\n; ------\n"
                           "0\nactor\n0\nactorSelector\nId of the actor (-1: the player).\nendParameters\n");
    // Action definitions are read from the exe folder, so it points at the test root for this load
    // and is restored at the end.
    const std::string savedExeFolder = getModConfig().exeFolder;
    getModConfig().exeFolder = root_ + "/";
    getScriptDefinitions().load();
    // The load must have found action 5 for the reference checks below to mean anything.
    ASSERT_NE(getScriptDefinitions().getAction(5), nullptr);

    Actor* crate = make(2, ActorObject);
    crate->keepWhileReferenced = 1;
    // No script names actor 2 yet, so the flag alone does not block release.
    EXPECT_TRUE(crate->canBeReleased());
    Actor* lever = make(3, ActorObject);
    MapScript script;
    ScriptComponent action;
    action.definitionId = 5;
    action.parameters = {StoredScriptParameter{0, "2"}};
    // The reference sits in the else branch, and canBeReleased reads that branch too.
    script.elseActions.push_back(action);
    lever->mapScripts.push_back(script);
    EXPECT_FALSE(crate->canBeReleased());
    // Without the flag, the reference no longer matters.
    crate->keepWhileReferenced = 0;
    EXPECT_TRUE(crate->canBeReleased());
    crate->keepWhileReferenced = 1;
    // The parameter now names the lever itself, id 3, so nothing points at the crate.
    lever->mapScripts[0].elseActions[0].parameters[0].text = "3";
    EXPECT_TRUE(crate->canBeReleased());

    // Removing the file and reloading keeps action 5 out of later tests.
    std::filesystem::remove(root_ + "/data/map_script_actions.dat");
    getScriptDefinitions().load();
    getModConfig().exeFolder = savedExeFolder;
}

} // namespace
