// The brain's per-frame update: regeneration, timers, the seen flag, the enemy scan's
// intervals and skip rules, the combat animation, the attack cooldown, the walking force on
// real Box2D bodies and the debug overlay.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <functional>

#include "BrainFixture.h"
#include "engine/ModConfig.h"
#include "graphics/GuiDrawCommand.h"

namespace {

using braintest::BrainFixture;

class BrainUpdateTest : public BrainFixture {
protected:
    // Reverts the two globals that a case may change, the agility multiplier and the difficulty,
    // so that no setting leaks into the next test before the fixture's own teardown runs.
    void TearDown() override {
        getModConfig().agilityMultiplier = 0.0;
        getSinglePlayer().difficulty = 0;
        BrainFixture::TearDown();
    }
};

// Each case starts from a bot at 50 health out of 100 in a freshly reset race 1 and runs one step.
// With a regeneration speed of 5 and one second, health goes from 50 to 55. At 99 the step still
// lands at 104, and only a bot already at 100 is left alone. Variables 1, 31 and 30 are read back
// as health, mana and the regeneratehealth pool.
TEST_F(BrainUpdateTest, RegenerationRules) {
    struct Case {
        const char* name;
        std::function<void(BrainUpdateTest&, Actor&, Race&)> setUp;
        float dt;
        double health, mana, regenerateHealth;
    };
    const Case cases[] = {
        {"full health", [](auto&, Actor& a, Race& r) { r.healthRegenerateSpeed = 5; a.setVariable(1, 100); }, 1, 100, 0,
         0},
        {"regenerates", [](auto&, Actor&, Race& r) { r.healthRegenerateSpeed = 5; }, 1, 55, 0, 0},
        {"just below the top ends above it", [](auto&, Actor& a, Race& r) { r.healthRegenerateSpeed = 5; a.setVariable(1, 99); },
         1, 104, 0, 0},
        {"dt capped at 2 s", [](auto&, Actor&, Race& r) { r.healthRegenerateSpeed = 5; }, 5, 60, 0, 0},
        {"stunned", [](auto&, Actor& a, Race& r) { r.healthRegenerateSpeed = 5; a.stunTime = 3; }, 1, 50, 0, 0},
        {"in combat",
         [](BrainUpdateTest& t, Actor& a, Race& r) {
             r.healthRegenerateSpeed = 5;
             // Bot 9, given an attack task aimed at the actor, puts the actor in combat, which
             // blocks regeneration. The loop destroys actor 9 after every case.
             Actor* enemy = t.bot(9, 5, 0);
             t.brainOf(enemy).addTask(TaskAttackMelee, &a, 0, 0, 0, false);
         },
         1, 50, 0, 0},
        {"hard difficulty", [](auto&, Actor&, Race& r) {
             // Difficulty 1 switches to the hard-difficulty rate of 2, so health goes from 50 to
             // 52 over one second. The next case shows that the same rate does nothing at
             // difficulty 0.
             getSinglePlayer().difficulty = 1;
             r.healthRegenerateSpeedHardDifficulty = 2;
         }, 1, 52, 0, 0},
        {"hard difficulty, normal game", [](auto&, Actor&, Race& r) { r.healthRegenerateSpeedHardDifficulty = 2; }, 1, 50,
         0, 0},
        {"hard difficulty while attacking",
         [](BrainUpdateTest& t, Actor& a, Race& r) {
             getSinglePlayer().difficulty = 1;
             r.healthRegenerateSpeedHardDifficulty = 2;
             // The actor's own scripted attack on bot 9 also stops hard-difficulty regeneration,
             // so health stays at 50.
             t.brainOf(&a).addTask(TaskAttackScripted, t.bot(9, 30, 0), 0, 0, 0, false);
         },
         1, 50, 0, 0},
        {"regeneratehealth gives the full step", [](auto&, Actor& a, Race&) { a.setVariable(30, 10); }, 1, 65, 0, 0},
        {"regeneratehealth partly used", [](auto&, Actor& a, Race&) { a.setVariable(30, 40); }, 1, 65, 0, 25},
        {"negative regeneratehealth hurts through the health loss", [](auto&, Actor& a, Race&) { a.setVariable(30, -10); }, 1, 35, 0, 0},
        {"negative mana becomes 0", [](auto&, Actor& a, Race&) { a.setVariable(31, -4); }, 1, 50, 0, 0},
        {"regeneratemana capped", [](auto&, Actor& a, Race& r) {
             // With mana at 35, a pool of 10 in variable 32 and a race maximum of 40, the step
             // adds from the pool but clamps mana to 40.
             r.defaultMana = 40;
             a.setVariable(31, 35);
             a.setVariable(32, 10);
         }, 1, 50, 40, 0},
        {"mana regeneration", [](auto&, Actor& a, Race& r) {
             // The race rate of 1 and variable 34 at 2 together raise mana from 10 to 13 in one
             // second.
             r.defaultMana = 40;
             r.manaRegenerate = 1;
             a.setVariable(34, 2);
             a.setVariable(31, 10);
         }, 1, 50, 13, 0},
        {"mana while regeneration is prevented", [](auto&, Actor& a, Race& r) {
             // While variable 39 is above 0, the in-combat rate of 0.5 replaces the normal 3, so
             // mana goes from 10 to 10.5.
             r.defaultMana = 40;
             r.manaRegenerate = 3;
             r.manaRegenerateInCombat = 0.5f;
             a.setVariable(39, 4);
             a.setVariable(31, 10);
         }, 1, 50, 10.5, 0},
    };
    // The id is never advanced, because each case destroys its bot at the end and id 10 is free
    // again for the next one.
    int32_t id = 10;
    for (const Case& c : cases) {
        Race& race = raceTable[1];
        // The race is rebuilt from defaults in every case, so a rate set by one lambda cannot
        // carry into the next.
        race = Race();
        race.isPlaceholder = false;
        race.id = 1;
        race.defaultHealth = 100;
        // Difficulty is reset here as well as in TearDown, because the hard-difficulty cases set
        // it inside the loop.
        getSinglePlayer().difficulty = 0;
        Actor* a = bot(id, 0, 0, 0, 1, false);
        a->setVariable(1, 50);
        c.setUp(*this, *a, race);
        brain(a->aiBrain, c.dt);
        EXPECT_FLOAT_EQ(a->getVariable(1), c.health) << c.name;
        EXPECT_FLOAT_EQ(a->getVariable(31), c.mana) << c.name;
        EXPECT_FLOAT_EQ(a->getVariable(30), c.regenerateHealth) << c.name;
        // Removes the enemy bot that the in-combat and attacking cases create. The other cases
        // have no actor 9.
        world_->destroyActor(world_->getActor(9));
        world_->destroyActor(a);
    }
    // The prevention time runs out with the frames.
    Actor* a = bot(1, 0, 0, 0, 1, false);
    // Variables 39 and 38 both count down by the frame, and 1.5 s stays under the 2 s cap. So 4
    // becomes 2.5, and 1 drops past zero to -0.5 without being clamped.
    a->setVariable(39, 4);
    a->setVariable(38, 1);
    brain(a->aiBrain, 1.5f);
    EXPECT_FLOAT_EQ(a->getVariable(39), 2.5f);
    EXPECT_FLOAT_EQ(a->getVariable(38), -0.5f);
}

TEST_F(BrainUpdateTest, TimersCooldownAndCombatAnimation) {
    // Race 1's combat animation is index 0, the one the bot gets below. It is given a length of 20
    // so that it can play.
    raceTable[1].combatAnimation = 0;
    Actor* a = bot(1, 0, 0, 0, 1, false);
    a->addAnimation(0);
    a->animations[0].length = 20;
    Brain& b = brainOf(a);
    // One step of 5 s, clamped to 2 s, takes the talk cooldown from 5 to 3, the idle activity time
    // from 1 to -1 with no clamp at zero, and the in-combat timer from 3 to 1.
    b.talkCooldown = 5;
    b.idleActivityTime = 1;
    b.firstAimTimer = 0;
    b.inCombatTimer = 3;
    // A combat animation time still above 0 after the step keeps animation 0 playing: 2.5 - 2
    // leaves 0.5.
    b.combatAnimationTime = 2.5f;
    a->setVariable(16, 150); // above 100: dropped to 0 first
    brain(&b, 5.0f);         // counts as 2 s
    EXPECT_EQ(b.talkCooldown, 3.0f);
    EXPECT_EQ(b.idleActivityTime, -1.0f);
    EXPECT_EQ(b.firstAimTimer, 0.0f); // not above 0: left alone
    EXPECT_EQ(b.inCombatTimer, 1.0f);
    EXPECT_FLOAT_EQ(a->getVariable(16), -2.0f);
    EXPECT_FLOAT_EQ(b.combatAnimationTime, 0.5f);
    EXPECT_TRUE(a->isAnimationPlaying(0));
    // Between 0 and 100, variable 16 simply counts down, from 3 to 2 after one second.
    a->setVariable(16, 3);
    // The same second takes the combat animation time from 0.5 past zero, so animation 0 is
    // stopped.
    brain(&b, 1.0f);
    EXPECT_FLOAT_EQ(a->getVariable(16), 2.0f);
    EXPECT_FALSE(a->isAnimationPlaying(0)); // the time ran out: stopped
}

// Bot 1 is far off screen, bot 2 is near the edge, and id 0 is the player. Only a bot inside the
// widened visible area gets its awake flag, and only an awake bot adds to noTaskTime and touches
// its scan timer.
TEST_F(BrainUpdateTest, TheSeenFlagGatesIdleChoiceAndScans) {
    Actor* far = bot(1, 100, 100);
    Actor* near = bot(2, 22, 0); // within the visible area widened by 4
    Actor* player = bot(0, 0, 0);
    for (Actor* a : {far, near, player}) {
        // A timer of -1 makes the scan due on this step.
        brainOf(a).enemyScanTimer = -1;
        brain(a->aiBrain, 0.25f);
    }
    EXPECT_EQ(far->aiAwake, 0);
    EXPECT_EQ(brainOf(far).noTaskTime, 0.0f);
    EXPECT_EQ(brainOf(far).enemyScanTimer, -1.0f);
    EXPECT_EQ(near->aiAwake, 1);
    EXPECT_EQ(brainOf(near).noTaskTime, 0.25f);
    // A due scan draws a new interval from [0, 1) and subtracts the frame, so the timer ends at
    // -0.25 or above.
    EXPECT_GE(brainOf(near).enemyScanTimer, -0.25f);
    EXPECT_EQ(player->aiAwake, 0); // the player's own flag is never set here

    // The scan interval: [0, 1) on screen, [2, 4) off screen, minus the frame.
    far->aiAwake = 1;
    // Forcing far awake lets both branches of the interval draw be checked. Reseeding with 77
    // before the step makes the brain draw the same value as the expected one, so the comparison
    // can be exact.
    for (Actor* a : {near, far}) {
        const bool off = isOutsideVisibleArea(a->x, a->y, 4);
        seedRandom(77);
        const float expected = (off ? randomFloat(2.0f, 4.0f) : randomFloat(0.0f, 1.0f)) - 0.1f;
        seedRandom(77);
        brainOf(a).enemyScanTimer = -0.5f;
        brain(a->aiBrain, 0.1f);
        EXPECT_EQ(brainOf(a).enemyScanTimer, expected) << a->id;
    }
    // Not yet due: it only counts down.
    brainOf(near).enemyScanTimer = 0.5f;
    brain(near->aiBrain, 0.1f);
    EXPECT_FLOAT_EQ(brainOf(near).enemyScanTimer, 0.4f);
}

// A scan is detected by the timer leaving -1: a scan redraws the timer, and a skipped scan leaves
// it at -1.
TEST_F(BrainUpdateTest, SkipRulesOfTheEnemyScan) {
    struct Case {
        const char* name;
        std::function<void(BrainUpdateTest&, Actor&, Race&)> setUp;
        bool scans;
    };
    const Case cases[] = {
        {"nothing", [](auto&, Actor&, Race&) {}, true},
        {"follows the player imitating its pattern", [](BrainUpdateTest& t, Actor& a, Race& r) {
             // Both settings are needed. Imitating the host's attack pattern skips the scan only
             // when the leader is the player, id 0.
             r.imitateHostAttackPattern = true;
             t.brainOf(&a).leaderId = 0;
         }, false},
        {"imitating without following the player", [](auto&, Actor&, Race& r) { r.imitateHostAttackPattern = true; },
         true},
        {"scripted attack", [](BrainUpdateTest& t, Actor& a, Race&) {
             // With a scripted attack queued, the scan is skipped.
             t.brainOf(&a).addTask(TaskAttackScripted, t.bot(8, 40, 0), 0, 0, 0, false);
         }, false},
        {"attends the player", [](BrainUpdateTest& t, Actor& a, Race&) {
             // A look_at task on the player, id 0, counts as attending the player and skips the
             // scan.
             t.brainOf(&a).addTask(TaskLookAtActor, t.bot(0, 1, 1), 0, 0, 5, false);
         }, false},
        {"non-hostile race", [](auto&, Actor&, Race& r) { r.nonHostile = true; }, false},
        {"busy without scanWhileBusy", [](BrainUpdateTest& t, Actor& a, Race&) {
             // With scanWhileBusy at 0, a talk task counts as busy and skips the scan. The next
             // case shows that a look_around task does not.
             t.brainOf(&a).scanWhileBusy = 0;
             t.brainOf(&a).addTask(TaskTalkToActor, nullptr, 0, 0, 5, false);
         }, false},
        {"idle without scanWhileBusy", [](BrainUpdateTest& t, Actor& a, Race&) {
             t.brainOf(&a).scanWhileBusy = 0;
             t.brainOf(&a).addTask(TaskLookAround, nullptr, 0, 0, 5, false);
         }, true},
    };
    for (const Case& c : cases) {
        Race& race = raceTable[1];
        // Only these two race flags are reset per case, because they are the only race fields the
        // lambdas change.
        race.imitateHostAttackPattern = false;
        race.nonHostile = false;
        Actor* a = bot(1, 0, 0, 0, 1, false);
        // Awake is set by hand so that the seen-flag gate does not hide the skip rules.
        a->aiAwake = 1;
        c.setUp(*this, *a, race);
        brainOf(a).enemyScanTimer = -1.0f;
        brain(a->aiBrain, 0.1f);
        EXPECT_EQ(brainOf(a).enemyScanTimer != -1.0f, c.scans) << c.name;
        // Cases may create the player, bot 8 or neither, so each id is looked up before it is
        // destroyed along with the bot itself.
        for (int32_t id : {0, 1, 8})
            if (Actor* gone = world_->getActor(id)) world_->destroyActor(gone);
    }
}

// Each case checks two values: the walk velocity the step aims at, and the body's velocity
// straight after the brain's impulses. The global agility multiplier of 0.5 set here is reverted
// by TearDown.
TEST_F(BrainUpdateTest, WalkingForceOnARealBody) {
    getModConfig().agilityMultiplier = 0.5;
    struct Case {
        const char* name;
        std::function<void(Actor&, Brain&, Race&)> setUp;
        float vx0;       // starting velocity along x
        float dt;
        float walkX;     // the velocity the step aims at
        float vx;        // the velocity after the impulses, before the physics step
    };
    const Case cases[] = {
        // Friction impulse -20 x v x dt, at most -v.
        {"friction", [](Actor&, Brain&, Race&) {}, 1.0f, 0.01f, 0.0f, 0.8f},
        {"friction stops", [](Actor&, Brain&, Race&) {}, 1.0f, 0.1f, 0.0f, 0.0f},
        // The cap: 2.4 after friction, 0.2 over a cap of 2: -0.2 x 2.4 x 0.01 x 20.
        {"speed cap", [](Actor&, Brain&, Race&) {}, 3.0f, 0.01f, 0.0f, 2.4f - 0.096f},
        {"ground friction variable", [](Actor& a, Brain&, Race&) { a.setVariable(51, 0.5); }, 1.0f, 0.01f, 0.0f, 0.9f},
        {"agility: a whole number for the wish, real for the cap",
         [](Actor& a, Brain& b, Race&) {
             // Variable 11 at 1.5 with a wish of 1 gives a walk velocity of 1.5. The body still
             // only loses the friction, going from 1 to 0.8.
             a.setVariable(11, 1.5);
             b.moveVectorX = 1.0f;
         },
         1.0f, 0.01f, 1.5f, 0.8f},
        {"player's wish ignores agility", [](Actor& a, Brain& b, Race&) {
             a.setVariable(11, 1.5);
             b.moveVectorX = 1.0f;
             // Id 0 makes the step treat the bot as the player, whose walk velocity stays at the
             // raw wish of 1.
             a.id = 0;
         }, 1.0f, 0.01f, 1.0f, 0.8f},
        {"stunned bot", [](Actor& a, Brain& b, Race&) {
             // From the same wish of 1, a stunned bot aims at only 0.25, and the next case shows a
             // stunned player aims at 0.7.
             a.stunTime = 5;
             b.moveVectorX = 1.0f;
         }, 0.0f, 0.01f, 0.25f, 0.0f},
        {"stunned player", [](Actor& a, Brain& b, Race&) {
             a.stunTime = 5;
             b.moveVectorX = 1.0f;
             a.id = 0;
         }, 0.0f, 0.01f, 0.7f, 0.0f},
        {"timed speed factor", [](Actor& a, Brain& b, Race&) {
             // A timed factor of 2 raises the walk velocity to 2 and the cap to 4. So a start of 3
             // loses only the friction of 20 x 3 x 0.01 = 0.6 and ends at 2.4.
             a.setTimedValue(2.0f, 1.0f);
             b.moveVectorX = 1.0f;
         }, 3.0f, 0.01f, 2.0f, 2.4f}, // the cap doubles too: 2.4 is below 4
        {"no cap at all", [](Actor& a, Brain&, Race&) { a.setVariable(11, -2); }, 1.0f, 0.01f, 0.0f, 0.0f},
        {"pause", [](Actor&, Brain& b, Race&) {
             // A pause above 0 skips both the friction and the wish: the velocity stays at 1 and
             // the walk velocity at 0.
             b.pause = 0.5f;
             b.moveVectorX = 1.0f;
         }, 1.0f, 0.01f, 0.0f, 1.0f},
        {"touching the leader", [](Actor& a, Brain& b, Race&) {
             // Touching the leader, id 5, also leaves the velocity at 1.
             b.leaderId = 5;
             a.setTouching(5, true);
         }, 1.0f, 0.01f, 0.0f, 1.0f},
        {"no walking race", [](Actor&, Brain&, Race& r) { r.moveSpeed = 0; }, 1.0f, 0.01f, 0.0f, 1.0f},
    };
    int32_t id = 10;
    for (const Case& c : cases) {
        // The move speed of 2 is the cap that the speed-cap case exceeds. It is reset in each case
        // because the last case sets it to 0.
        raceTable[1].moveSpeed = 2.0f;
        Actor* a = bot(id, 0, 0);
        // Box2D damping is zeroed so that only the brain's impulses change the velocity.
        a->body->SetLinearDamping(0.0f);
        a->body->SetLinearVelocity(b2Vec2(c.vx0, 0.0f));
        Brain& b = brainOf(a);
        c.setUp(*a, b, raceTable[1]);
        brain(&b, c.dt);
        a->id = id; // a case may have borrowed the player's id
        EXPECT_FLOAT_EQ(b.walkVelocityX, c.walkX) << c.name;
        EXPECT_NEAR(a->body->GetLinearVelocity().x, c.vx, 1e-6) << c.name;
        world_->destroyActor(a);
        ++id;
    }
    raceTable[1].moveSpeed = 2.0f;
    // The force: mass x wish x 22 x friction at the actor; one physics step of h turns it
    // into h x 22 x friction of speed.
    Actor* a = bot(1, 0, 0);
    // Damping is off and the start velocity is 0, so the brain's friction adds nothing and only
    // the force moves the body.
    a->body->SetLinearDamping(0.0f);
    a->setVariable(51, 0.5);
    brainOf(a).moveVectorX = 1.0f;
    brain(a->aiBrain, 0.01f);
    // With a wish of 1 and ground friction of 0.5, one step of 0.01 s gives 0.01 x 22 x 0.5 =
    // 0.11.
    world_->physicsWorld->Step(0.01f, 8, 3);
    EXPECT_NEAR(a->body->GetLinearVelocity().x, 0.01f * 22.0f * 0.5f, 1e-5);
    // Airplane movement flies along the facing at full speed and aims along the wish.
    raceTable[1].airplaneMovement = true;
    Actor* plane = bot(2, 1, 1);
    // At angle 0 the facing lies along y, so the full move speed of 2 goes into walkVelocityY and
    // none into x.
    plane->angle = 0.0f;
    brainOf(plane).moveVectorX = 3.0f;
    brain(plane->aiBrain, 0.01f);
    EXPECT_NEAR(brainOf(plane).walkVelocityX, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(brainOf(plane).walkVelocityY, 2.0f);
    // The aim is the position plus the wish: 1 + 3 = 4.
    EXPECT_EQ(plane->aimX, 4.0);
}

TEST_F(BrainUpdateTest, DebugOverlayWithTheCheatFlag) {
    // Race 1 is named and given a fractional default health, so the name line shows both values
    // cut to whole numbers: 42.9 of 80.7 prints as 42/80.
    raceTable[1].visibleName = "Walker";
    raceTable[1].defaultHealth = 80.7f;
    Actor* a = bot(1, 0, 0, 0, 1, false);
    a->setVariable(1, 42.9);
    Brain& b = brainOf(a);
    b.addTask(TaskLookAround, nullptr, 0, 0, 50, false);
    b.addTask(TaskGoToLocation, nullptr, 0, 0, 0, false);
    // Collects only the text commands queued on the view's draw layer, ignoring any other kind of
    // command drawn with them.
    auto texts = [&] {
        std::vector<GuiDrawCommand> found;
        for (const GuiDrawCommand& command : view_->queuedCommandsForTests(view_->drawLayer))
            if (command.kind == GuiDrawKind::Text) found.push_back(command);
        return found;
    };
    // These key presses are still in effect during the steps below. Without the cheat flag they
    // draw nothing.
    view_->pressKeyForTests(0x10);
    view_->pressKeyForTests(0x73);
    brain(&b, 0.01f);
    EXPECT_TRUE(texts().empty()); // no cheat flag
    getSinglePlayer().cheatsEnabled = true;
    brain(&b, 0.01f);
    const std::vector<GuiDrawCommand> lines = texts();
    // One line shows the name and health, then one line follows per task, in list order.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Walker 42/80");
    EXPECT_EQ(lines[1].text, "look_around");
    EXPECT_EQ(lines[2].text, "go_to_location");
    for (const GuiDrawCommand& line : lines) {
        EXPECT_EQ(line.outlineColor, 0xFF000000u);
        EXPECT_EQ(line.font, 0);
    }
    // Each later line sits lower on screen, at a larger y.
    EXPECT_GT(lines[1].points[0].y, lines[0].points[0].y);
    // Clears the queued commands so that they do not mix with the next part.
    view_->clearDrawLayersForTests();

    // Shift+F5 turns both path debug flags on and off.
    view_->pressKeyForTests(0x74);
    brain(&b, 0.01f);
    EXPECT_EQ(b.showPathDebug, 1);
    EXPECT_EQ(world_->pathFinder.debugDraw, 1);
    EXPECT_TRUE(getSinglePlayer().pathDebug);
    // Both keys are pressed again after the input frame ends, and this second press turns the
    // flags back off.
    view_->endInputFrame();
    view_->pressKeyForTests(0x10);
    view_->pressKeyForTests(0x74);
    brain(&b, 0.01f);
    EXPECT_EQ(b.showPathDebug, 0);
    EXPECT_EQ(world_->pathFinder.debugDraw, 0);
}

} // namespace
