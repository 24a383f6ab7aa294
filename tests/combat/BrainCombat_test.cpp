// Fighting: when an attack ends, the weapon kept for the distance, the distance kept, the
// blow with its skill choice and criticals, the time between blows and the ammunition.
// One frame of an attack task is run directly (combatAction) on two bots 'dist' apart.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CombatFixture.h"
#include "content/Skill.h"
#include "engine/RandomGenerator.h"
#include "sound/SoundEngine.h"

namespace {

using braintest::Blow;
using braintest::CombatFixture;

class BrainCombatTest : public CombatFixture {
public:
    // One frame of the fighter's attack task.
    void fight(Actor* a, float dt = 0.05f) {
        // The fighter must already have a queued task; only the front task is run, so combatAction
        // sees exactly what the case set up.
        Brain& b = brainOf(a);
        ASSERT_FALSE(b.tasks.empty());
        // Calls combatAction directly, so one call is one frame of length dt and nothing else in
        // the world advances.
        b.combatAction(b.tasks.front(), dt);
    }
    // Slot 0 takes the weapon and, for a bow only, slot 1 takes the arrows before wielding, so the
    // bow has ammunition when it is wielded.
    void arm(Actor* a, int32_t weapon, int32_t arrows = 5) {
        give(*a, 0, weapon, 1);
        if (weapon == kBow) give(*a, 1, kArrow, arrows);
        a->wieldItem(&a->inventory[0], false, false);
        // Stops the case at once if the wield did not take, since every later expectation assumes
        // the weapon is in hand.
        ASSERT_EQ(wielded(*a), weapon);
    }
};

// Each case changes the world after the attack task is queued, then runs one frame. The result is
// read from getAttackTargetId: 2 means the target was kept, 3 means the bot scanned again and took
// the nearer enemy, and -1 means it has no attack target.
TEST_F(BrainCombatTest, AnAttackEndsWhenItsTargetIsGoneHarmlessOrLostButThePlayerNeverGivesUp) {
    struct Case {
        const char* label;
        int32_t fighterId;
        float dist;
        std::function<void(BrainCombatTest&, Actor& a, Actor& t)> change;
        int32_t targetAfter; // the attack target after one frame: 3 when the bot looked for enemies anew
    };
    // The cases show these thresholds: chaseTime 10.0 drops the attack while 9.9 keeps it; an
    // invulnerable target with variable 1 at 1.0 is abandoned but at 2.0 is kept; a target still
    // hostile to the fighter is kept even when the fighter's own view of it is neutral; and the
    // player (id 0) keeps its target in every case except a dead one.
    const std::vector<Case> cases{
        {"target missing", 1, 3, [](BrainCombatTest&, Actor& a, Actor&) { a.aiBrain->tasks.front().targetId = 77; }, 3},
        {"target not a bot", 1, 3,
         [](BrainCombatTest& t, Actor& a, Actor&) { a.aiBrain->tasks.front().targetId = t.placed(9, ActorObject, 1, 1)->id; },
         3},
        {"target dead", 1, 3, [](BrainCombatTest&, Actor&, Actor& t) { t.setVariable(1, 0.0); }, 3},
        {"invulnerable, nearly dead", 1, 3,
         [](BrainCombatTest&, Actor&, Actor& t) {
             // Invulnerable with the same variable that the dead case sets to 0 held at 1.0: this
             // counts as harmless, so the bot rescans.
             t.invulnerable = 1;
             t.setVariable(1, 1.0);
         },
         3},
        {"invulnerable, healthy", 1, 3,
         [](BrainCombatTest&, Actor&, Actor& t) {
             t.invulnerable = 1;
             t.setVariable(1, 2.0);
         },
         2},
        {"no side hostile", 1, 3, [](BrainCombatTest&, Actor& a, Actor& t) { relate(a, t, 0.0); }, 3},
        {"only the target hostile", 1, 3,
         [](BrainCombatTest&, Actor& a, Actor& t) { a.setRelationToSide(t.side, false, 0.0); }, 2},
        {"chase lost too long", 1, 3, [](BrainCombatTest&, Actor& a, Actor&) { a.aiBrain->chaseTime = 10.0f; }, -1},
        {"chase short enough", 1, 3, [](BrainCombatTest&, Actor& a, Actor&) { a.aiBrain->chaseTime = 9.9f; }, 2},
        {"beyond twice the sight", 1, 24.5f, [](BrainCombatTest&, Actor&, Actor&) {}, -1},
        {"player, chase lost too long", 0, 3, [](BrainCombatTest&, Actor& a, Actor&) { a.aiBrain->chaseTime = 10.0f; }, 2},
        {"player, beyond twice the sight", 0, 24.5f, [](BrainCombatTest&, Actor&, Actor&) {}, 2},
        {"player, target dead", 0, 3, [](BrainCombatTest&, Actor&, Actor& t) { t.setVariable(1, 0.0); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        freshWorld();
        // Fighter on side 1 at the origin, target on side 2 along x at c.dist.
        Actor* a = bot(c.fighterId, 0, 0, 1);
        Actor* t = bot(2, c.dist, 0, 2);
        // At distance 2 this bot is nearer than the target at 3, so a rescan that picks by
        // distance lands on id 3 and not on id 2.
        Actor* other = bot(3, 0, 2, 3); // nearer than the target: the new scan takes it
        // Hostile to both, so the rescan has a valid enemy to find.
        relate(*a, *t, -1.0);
        relate(*a, *other, -1.0);
        arm(a, kSword);
        brainOf(a).addTask(TaskAttackMelee, t, 0, 0, 0, false);
        // Applied after addTask so that cases can rewrite the front task's targetId.
        c.change(*this, *a, *t);
        fight(a, 0.1f);
        EXPECT_EQ(brainOf(a).getAttackTargetId(), c.targetAfter);
    }
}

// With both sword and bow in the pack, one frame decides what is wielded. Between 4 and 6 units
// the held weapon stays, beyond 6 the bow is taken and below 4 the sword. A target race's
// attackWithStrategy overrides this at 5 units, and the player never switches.
TEST_F(BrainCombatTest, BotsKeepAWeaponFitForTheDistanceAndThePlayerNeverSwitches) {
    struct Case {
        float dist;
        int32_t holding; // -1: nothing wielded
        const char* strategy; // the target race's attackWithStrategy
        int32_t fighterId;
        int32_t expected;
    };
    // An empty hand (-1) takes the weapon that fits the distance. "ranged" and "melee" each force
    // the opposite of what is held at 5.0.
    const std::vector<Case> cases{
        {5.0f, kSword, "", 1, kSword},   {5.0f, kBow, "", 1, kBow},       {6.1f, kSword, "", 1, kBow},
        {3.9f, kBow, "", 1, kSword},     {6.1f, -1, "", 1, kBow},         {3.9f, -1, "", 1, kSword},
        {5.0f, kSword, "ranged", 1, kBow}, {5.0f, kBow, "melee", 1, kSword}, {6.1f, kSword, "", 0, kSword},
        {3.9f, kBow, "", 0, kBow},
    };
    // The target bot below is built with race 2, so these settings apply to it; only the strategy
    // changes from case to case.
    Race& targets = addRace(2, "Target");
    targets.seeDistance = 12.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dist << " holding " << c.holding << " " << c.strategy << " by "
                                        << c.fighterId);
        freshWorld();
        targets.attackWithStrategy = c.strategy;
        Actor* a = bot(c.fighterId, 0, 0, 1);
        Actor* t = bot(2, c.dist, 0, 2, 2);
        relate(*a, *t, -1.0);
        // Slots are fixed: sword 0, bow 1, arrows 2. The holding field picks which of the first
        // two is wielded.
        give(*a, 0, kSword, 1);
        give(*a, 1, kBow, 1);
        give(*a, 2, kArrow, 5);
        if (c.holding == kSword) a->wieldItem(&a->inventory[0], false, false);
        if (c.holding == kBow) a->wieldItem(&a->inventory[1], false, false);
        brainOf(a).addTask(TaskAttackMelee, t, 0, 0, 0, false);
        fight(a);
        EXPECT_EQ(wielded(*a), c.expected);
    }
}

// One frame with blows held back by a 5 s cooldown, reading the move vector and goal. A zero move
// with a goal at the target's position means the fighter walks around the wall by pathing instead
// of moving straight.
TEST_F(BrainCombatTest, MeleeAndRangedFightersKeepTheirDistance) {
    constexpr float kNone = Brain::kNoGoal;
    struct Case {
        int32_t weapon;
        float dist;
        bool wall; // a tall wall halfway between
        int32_t fighterId;
        float moveX;
        float goalX;
        float goalY;
    };
    // Closing in from 12 toward 9: (12 - 9) / 9 + 0.1 = 0.433, capped at 1, times speed 2 gives
    // 0.867.
    const float closeIn = 2.0f * std::min((12.0f - 9.0f) / 9.0f + 0.1f, 1.0f);
    // Backing off at 3 units: 2/3 + 0.1 = 0.767, capped at 1, times speed 2 and then half speed
    // gives -0.767.
    const float backOff = -(2.0f * std::min(2.0f / 3.0f + 0.1f, 1.0f) * 0.5f);
    // Below 2 units a bow user does not back away by vector. It gets a goal at x = -2 instead. A
    // spear closes in from afar but holds still at 3 and at 1.5.
    const std::vector<Case> cases{
        // melee, range 1.5, speed 2: close in, hold from 0.9, a slow step back below it
        {kSword, 3.0f, false, 1, 2.0f, kNone, kNone},
        {kSword, 1.2f, false, 1, 0.0f, 0.0f, 0.0f},
        {kSword, 0.5f, false, 1, -0.2f, kNone, kNone},
        {kSword, 3.0f, true, 1, 0.0f, 3.0f, 0.0f},
        {kSword, 1.2f, true, 1, 0.0f, 1.2f, 0.0f},
        {kSword, 0.5f, false, 0, -0.2f, kNone, kNone}, // the player too
        // ranged, distance 10: close to 9, hold down to 4.5, back off at half speed, step away below 2
        {kBow, 12.0f, false, 1, closeIn, kNone, kNone},
        {kBow, 6.0f, false, 1, 0.0f, 0.0f, 0.0f},
        {kBow, 3.0f, false, 1, backOff, kNone, kNone},
        {kBow, 1.5f, false, 1, 0.0f, -2.0f, 0.0f},
        {kBow, 6.0f, true, 1, 0.0f, 6.0f, 0.0f},
        {kBow, 12.0f, true, 1, 0.0f, 12.0f, 0.0f},
        {kBow, 3.0f, false, 0, 0.0f, kNone, kNone}, // the player only walks for melee weapons
        // a weapon that stays never backs off
        {kSpear, 12.0f, false, 1, closeIn, kNone, kNone},
        {kSpear, 3.0f, false, 1, 0.0f, 0.0f, 0.0f},
        {kSpear, 1.5f, false, 1, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << " at " << c.dist << (c.wall ? " behind a wall" : "")
                                        << " by " << c.fighterId);
        freshWorld();
        wallIndexReady_ = false;
        if (c.wall) {
            // Terrain actor 50 owns the wall: a tall segment crossing the x axis at half the
            // distance, from y -3 to 3.
            placed(50, ActorTerrain, 0, 0);
            addWall(c.dist / 2, -3, c.dist / 2, 3, true, 50);
        }
        Actor* a = bot(c.fighterId, 0, 0, 1);
        Actor* t = bot(2, c.dist, 0, 2);
        relate(*a, *t, -1.0);
        arm(a, c.weapon);
        Brain& b = brainOf(a);
        b.addTask(TaskAttackMelee, t, 0, 0, 0, false);
        b.holdGoal = 0;
        a->setVariable(16, 5.0); // no blows
        fight(a);
        // The float comparison is needed for the derived closeIn and backOff values. The other
        // fields are compared exactly, because they are either set to constants or not touched at
        // all.
        EXPECT_FLOAT_EQ(b.moveVectorX, c.moveX);
        EXPECT_EQ(b.moveVectorY, 0.0f);
        EXPECT_EQ(b.goalX, c.goalX);
        EXPECT_EQ(b.goalY, c.goalY);
    }
}

// The leader stands 0.2 to the side of the fighter. The fighter still closes in at full speed 2
// along x, and adds a small push of -0.06 in y, away from the leader.
TEST_F(BrainCombatTest, AFighterTooCloseToItsLeaderStepsAside) {
    Actor* t = nullptr;
    Actor* a = fighterFacing(3.0f, &t);
    // Leader bot 5 shares side 1 with the fighter, so it is a friend and not a target.
    bot(5, 0.0f, 0.2f, 1);
    arm(a, kSword);
    brainOf(a).leaderId = 5;
    fight(a);
    EXPECT_FLOAT_EQ(brainOf(a).moveVectorX, 2.0f);
    EXPECT_FLOAT_EQ(brainOf(a).moveVectorY, -0.06f);
}

// Each case removes one condition from a blow that would land. A facing error of 1.0 blocks a blow
// unless the race cannot turn (turnSpeed 0). Other cases step past melee range 1.5 (1.6), past bow
// distance 10 (10.5), leave 0.5 s of cooldown, set a 0.3 s first-aim timer, or put a wall between
// the two.
TEST_F(BrainCombatTest, BlowsNeedSightASpentCooldownRangeFacingAndForShotsTheFirstAim) {
    struct Case {
        const char* label;
        int32_t weapon;
        float dist;
        double facingError;
        float turnSpeed;
        double cooldown;
        float firstAim;
        bool wall;
        std::vector<Blow> expected;
    };
    // A Blow holds the action, then the fighter's id, then the target's id; 231 is slash and 234
    // is shoot.
    const std::vector<Blow> slash{{231, 1, 2}};
    const std::vector<Blow> shot{{234, 1, 2}};
    const std::vector<Case> cases{
        {"melee in range, faced", kSword, 1.2f, 0.0, 5.0f, 0.0, 0.0f, false, slash},
        {"melee out of range", kSword, 1.6f, 0.0, 5.0f, 0.0, 0.0f, false, {}},
        {"melee not faced", kSword, 1.2f, 1.0, 5.0f, 0.0, 0.0f, false, {}},
        {"melee not faced, no turning", kSword, 1.2f, 1.0, 0.0f, 0.0, 0.0f, false, slash},
        {"melee cooling down", kSword, 1.2f, 0.0, 5.0f, 0.5, 0.0f, false, {}},
        {"melee behind a wall", kSword, 1.2f, 0.0, 5.0f, 0.0, 0.0f, true, {}},
        {"shot aimed", kBow, 6.0f, 0.0, 5.0f, 0.0, 0.0f, false, shot},
        {"shot before the first aim", kBow, 6.0f, 0.0, 5.0f, 0.0, 0.3f, false, {}},
        {"shot not faced", kBow, 6.0f, 1.0, 5.0f, 0.0, 0.0f, false, {}},
        {"shot beyond its distance", kBow, 10.5f, 0.0, 5.0f, 0.0, 0.0f, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        freshWorld();
        wallIndexReady_ = false;
        blows.clear();
        // Turn speed is set on the fighter's race, raceTable[1].
        raceTable[1].turnSpeed = c.turnSpeed;
        if (c.wall) {
            placed(50, ActorTerrain, 0, 0);
            addWall(c.dist / 2, -3, c.dist / 2, 3, true, 50);
        }
        Actor* a = fighterFacing(c.dist, nullptr);
        arm(a, c.weapon);
        // Each weapon gets the one skill that matches it, so the action in a blow shows which path
        // fired.
        GiveSkill(a, c.weapon == kSword ? "slash" : "shoot", true);
        // The fighter starts aimed exactly at the target, so this is the whole facing error.
        a->smoothedAngle += c.facingError;
        // Variable 16 holds the blow cooldown. Case values other than 0 must survive a frame
        // without a blow.
        a->setVariable(16, c.cooldown);
        brainOf(a).firstAimTimer = c.firstAim;
        fight(a);
        EXPECT_EQ(blows, c.expected);
        // A blow sets the cooldown from the attack interval (1 s here) and plays the weapon's sound.
        EXPECT_EQ(a->getVariable(16), c.expected.empty() ? c.cooldown : 1.0);
        // Only a sword blow plays "swish"; a shot and a missing blow stay silent.
        EXPECT_EQ(getSoundEngine().isDefinitionPlaying("swish"), c.weapon == kSword && !c.expected.empty());
        // Sounds are released so the next case's check on "swish" starts from silence.
        getSoundEngine().releaseAll();
    }
}

TEST_F(BrainCombatTest, TheAttackCrySoundsEveryTwoToThreeSecondsWhenNotInMeleeReach) {
    raceTable[1].attackSound = "warcry";
    Actor* a = fighterFacing(6.0f, nullptr);
    arm(a, kBow);
    Brain& b = brainOf(a);
    // The timer runs out within the 0.1 s frame, so the cry plays and the timer is drawn again in
    // [2, 3).
    b.attackCryTimer = 0.05f;
    fight(a, 0.1f);
    EXPECT_TRUE(getSoundEngine().isDefinitionPlaying("warcry"));
    EXPECT_GE(b.attackCryTimer, 2.0f);
    EXPECT_LT(b.attackCryTimer, 3.0f);

    // A melee fighter within 3 units keeps its cry for later.
    getSoundEngine().releaseAll();
    freshWorld();
    Actor* close = fighterFacing(2.0f, nullptr);
    arm(close, kSword);
    brainOf(close).attackCryTimer = 0.05f;
    fight(close, 0.1f);
    // At 2 units with a sword, the timer is not even counted down: exactly 0.05 remains.
    EXPECT_EQ(brainOf(close).attackCryTimer, 0.05f);
    EXPECT_FALSE(getSoundEngine().isDefinitionPlaying("warcry"));
}

TEST_F(BrainCombatTest, TheSkillOfABlowComesFromTheQueueThenThePlayersDefaultsOrABotsOwnSkills) {
    addSkill("bash", "IF THEN areaBlow()");
    // A bot: a queued skill first (and only once), then its own skills drawn at random.
    Actor* a = fighterFacing(1.2f, nullptr);
    arm(a, kSword);
    GiveSkill(a, "slash", true);
    GiveSkill(a, "bash", true);
    Brain& b = brainOf(a);
    // The skill is queued before the bot owns it as a non-default skill. The first blow still uses
    // it (234).
    b.queueSkill("shoot");
    GiveSkill(a, "shoot", false);
    // A fixed seed makes the random draws among slash, bash and shoot repeat the same way, which
    // the exact sequence below relies on.
    seedRandom(77);
    std::vector<int32_t> actions;
    for (int32_t i = 0; i < 8; ++i) {
        blows.clear();
        // The cooldown is cleared before each frame so every frame can land exactly one blow.
        a->setVariable(16, 0.0);
        fight(a);
        ASSERT_EQ(blows.size(), 1u);
        actions.push_back(blows[0].action);
    }
    EXPECT_EQ(actions, (std::vector<int32_t>{234, 231, 232, 234, 231, 234, 234, 231}));
    EXPECT_TRUE(b.queuedSkills.empty());

    // The player: the first default skill it has and may use; a missing one is taught on
    // the way and used from the next blow.
    freshWorld();
    // The list is walked in order. "bash" is not owned, so it is taught and skipped; "ghost" names
    // no skill; "shoot" is marked unavailable; "slash" is used, giving 231.
    raceTable[1].defaultSkills = {"bash", "ghost", "shoot", "slash"};
    Actor* p = fighterFacing(1.2f, nullptr, 0);
    arm(p, kSword);
    GiveSkill(p, "slash", false);
    GiveSkill(p, "shoot", false);
    p->skills[1].unavailable = 1; // "shoot": its conditions failed at the last check
    blows.clear();
    fight(p);
    EXPECT_EQ(blows, (std::vector<Blow>{{231, 0, 2}})); // "bash" taught, "shoot" passed over
    ASSERT_EQ(p->skills.size(), 3u);
    EXPECT_EQ(p->skills[2].name, "bash");
    // On the second blow the newly taught "bash" comes first in the defaults, giving 232.
    p->setVariable(16, 0.0);
    blows.clear();
    fight(p);
    EXPECT_EQ(blows, (std::vector<Blow>{{232, 0, 2}}));
}

// A bot with no skills still moves at full speed toward a target 3 away. At 1.2 it lands no blow
// and its cooldown stays 0.
TEST_F(BrainCombatTest, WithoutSkillsABotFightsButDealsNoBlows) {
    Actor* a = fighterFacing(3.0f, nullptr);
    arm(a, kSword);
    fight(a);
    EXPECT_TRUE(blows.empty());
    EXPECT_EQ(brainOf(a).moveVectorX, 2.0f); // it still closes in
    freshWorld();
    Actor* near = fighterFacing(1.2f, nullptr);
    arm(near, kSword);
    fight(near);
    EXPECT_TRUE(blows.empty());
    EXPECT_EQ(near->getVariable(16), 0.0);
}

// Critical chances accumulate along the list, and variable 23 scales them. With one chance of 0.1,
// a scale of 0 crits below r = 0.1 and a scale of 1.0 below 0.2. With chances 0.1 and 0.3, crit
// covers r < 0.1 and crit2 covers r < 0.4.
TEST_F(BrainCombatTest, CriticalVariantsAreDrawnWithTheCriticalChance) {
    addSkill("crit", "IF THEN areaBlow()");
    addSkill("crit2", "IF THEN shootAtMouse()");
    struct Case {
        std::vector<float> chances;
        double criticalChance;
        // The action for a draw r: slash 231, crit 232, crit2 251.
        std::function<int32_t(float r)> expected;
    };
    const std::vector<Case> cases{
        {{0.1f}, 1.0, [](float r) { return r < 0.2f ? 232 : 231; }},
        {{0.1f}, 0.0, [](float r) { return r < 0.1f ? 232 : 231; }},
        {{0.1f, 0.3f}, 0.0, [](float r) { return r < 0.1f ? 232 : (r < 0.4f ? 251 : 231); }},
    };
    // Counts of plain, crit and crit2 results over all seeds; each must appear at least once, so
    // every branch is exercised.
    int32_t seen[3] = {};
    for (const Case& c : cases) {
        Skill* slash = InfoHandler::getSkill("slash");
        slash->criticalChances = c.chances;
        slash->criticalTexts = {"crit", "crit2"};
        // Names are trimmed to the number of chances, so the one-chance cases can only ever
        // produce "crit".
        slash->criticalTexts.resize(c.chances.size());
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " chance " << c.criticalChance);
            freshWorld();
            blows.clear();
            Actor* a = fighterFacing(1.2f, nullptr);
            arm(a, kSword);
            for (const char* name : {"slash", "crit", "crit2"}) GiveSkill(a, name, true);
            a->setVariable(23, c.criticalChance);
            seedRandom(seed);
            // The same seed is set twice so that the r predicted here is the first draw attack()
            // makes.
            const float r = randomFloat(0.0f, 1.0f);
            seedRandom(seed);
            // Calls attack() directly, skipping the range, facing and cooldown checks of
            // combatAction.
            brainOf(a).attack("slash", brainOf(a).getTaskTarget(brainOf(a).tasks.front()), &a->inventory[0]);
            ASSERT_EQ(blows.size(), 1u);
            EXPECT_EQ(blows[0].action, c.expected(r));
            seen[blows[0].action == 231 ? 0 : (blows[0].action == 232 ? 1 : 2)] += 1;
        }
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST_F(BrainCombatTest, AnUnusedSkillSetsNoCooldownAndTheQueueMovesOnEitherWay) {
    Actor* t = nullptr;
    Actor* a = fighterFacing(1.2f, &t);
    arm(a, kSword);
    GiveSkill(a, "slash", true);
    a->skills[0].cooldown = 3.0; // still recharging: not used
    Brain& b = brainOf(a);
    // Queue order is slash, then shoot. Trying the slash removes it even though it is not used.
    b.queueSkill("slash");
    b.queueSkill("shoot");
    // The slash is still recharging with 3.0 left, so nothing fires: no blow, no cooldown on
    // variable 16 and no swish.
    b.attack("slash", t, &a->inventory[0]);
    EXPECT_TRUE(blows.empty());
    EXPECT_EQ(a->getVariable(16), 0.0);
    EXPECT_FALSE(getSoundEngine().isDefinitionPlaying("swish"));
    EXPECT_EQ(b.queuedSkills, (std::vector<std::string>{"shoot"}));

    // A queued name that names no skill is dropped with one log line, and the next blow
    // strikes with the bot's own skill.
    a->skills[0].cooldown = 0.0;
    b.queuedSkills = {"ghost"};
    // The log is flushed so that logText holds only this frame's lines.
    getGameLog().flush();
    fight(a);
    // The frame that drops the unknown name lands no blow at all, even with slash ready.
    EXPECT_TRUE(blows.empty());
    EXPECT_TRUE(b.queuedSkills.empty());
    const std::string log = logText();
    EXPECT_NE(log.find("\"ghost\""), std::string::npos);
    // The first and last positions of "ghost" match, so the name is logged exactly once, in
    // quotes.
    EXPECT_EQ(log.find("ghost"), log.rfind("ghost"));
    fight(a);
    // With the queue empty, the bot's own slash lands on the next frame.
    EXPECT_EQ(blows, (std::vector<Blow>{{231, 1, 2}}));
}

// The base interval is 2.0. Race multiplier 2 gives 1.0. Adding item multiplier 0.5 gives 2 / (2 ×
// 0.5) = 2. With item id -1 the item multiplier is ignored, giving 1.0. A dexterity multiplier of
// 0.1 times dexterity 5 halves 2.0 to 1.0, yet a stunned fighter stays at 2.0. A race multiplier
// of 0 is read as no change.
TEST_F(BrainCombatTest, TheAttackIntervalFollowsRaceAndWeaponSpeedDexterityAndStun) {
    struct Case {
        float raceMultiplier;
        int32_t itemTypeId; // kSword (multiplier set below) or -1
        float itemMultiplier;
        double dexterityMultiplier;
        double dexterity;
        bool stunned;
        float expected;
    };
    const std::vector<Case> cases{
        {1.0f, kSword, 1.0f, 0.0, 0.0, false, 2.0f},  {2.0f, kSword, 1.0f, 0.0, 0.0, false, 1.0f},
        {2.0f, kSword, 0.5f, 0.0, 0.0, false, 2.0f},  {2.0f, -1, 0.5f, 0.0, 0.0, false, 1.0f},
        {1.0f, kSword, 1.0f, 0.1, 5.0, false, 1.0f},  {1.0f, kSword, 1.0f, 0.1, 5.0, true, 2.0f},
        {0.0f, kSword, 1.0f, 0.0, 0.0, false, 2.0f}, // no race multiplier: not divided by 0
    };
    // The dexterity multiplier is global mod config. It is saved here and restored after the loop
    // so other tests see the old value.
    const double oldDexterity = getModConfig().dexterityMultiplier;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raceMultiplier << " " << c.itemTypeId << " " << c.itemMultiplier << " "
                                        << c.dexterity << (c.stunned ? " stunned" : ""));
        freshWorld();
        raceTable[1].weaponSpeedMultiplier = c.raceMultiplier;
        InfoHandler::getItemType(kSword)->weaponSpeedMultiplier = c.itemMultiplier;
        getModConfig().dexterityMultiplier = c.dexterityMultiplier;
        Actor* a = bot(1, 0, 0);
        // Variable 7 is the dexterity that the config multiplier scales.
        a->setVariable(7, c.dexterity);
        if (c.stunned) a->setStunTime(3.0f, false);
        EXPECT_EQ(brainOf(a).getAttackInterval(2.0f, c.itemTypeId), c.expected);
    }
    getModConfig().dexterityMultiplier = oldDexterity;
}

// The bow's ammo list is indexed by position. An emptied selection falls to the remembered index
// if it still has rounds, then to the first usable entry. An unknown type id (99) is passed over,
// and with nothing left the bow is unwielded. A race with endless ammunition keeps its selection
// at 0.
TEST_F(BrainCombatTest, AmmunitionRunsOutToTheRememberedChoiceThenTheFirstUsableThenTheBowGoesAway) {
    struct Case {
        const char* label;
        std::vector<int32_t> ammo;
        int32_t arrows;
        int32_t bolts;
        int32_t selected;   // -2: no entry
        int32_t remembered; // -2: no entry
        bool endless;
        int32_t expectedSelected;
        bool stillWielded;
    };
    const std::vector<Case> cases{
        {"selection holds", {kArrow, kBolt}, 5, 5, 0, -2, false, 0, true},
        {"no entry reads the first", {kArrow, kBolt}, 5, 0, -2, -2, false, 0, true},
        {"to the remembered choice", {kArrow, kBolt}, 0, 5, 0, 1, false, 1, true},
        {"to the first usable", {kArrow, kBolt}, 0, 5, 0, -2, false, 1, true},
        {"remembered one empty too", {kArrow, kBolt}, 3, 0, 1, 1, false, 0, true},
        {"no selection picks one", {kArrow, kBolt}, 0, 2, -1, -1, false, 1, true},
        {"unknown ammunition type", {99, kBolt}, 0, 4, 0, -2, false, 1, true},
        {"nothing left", {kArrow, kBolt}, 0, 0, 0, 1, false, -1, false},
        {"endless race untouched", {kArrow, kBolt}, 0, 0, 0, 1, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        freshWorld();
        // The bow first gets a valid list and one arrow so the wield succeeds. The case's counts
        // and list are applied afterwards.
        raceTable[1].endlessAmmo = false;
        InfoHandler::getItemType(kBow)->ammoItemIds = {kArrow, kBolt};
        Actor* a = bot(1, 0, 0);
        give(*a, 0, kBow, 1);
        give(*a, 1, kArrow, 1);
        a->wieldItem(&a->inventory[0], false, false);
        ASSERT_EQ(wielded(*a), kBow);
        give(*a, 1, kArrow, c.arrows);
        give(*a, 2, kBolt, c.bolts);
        InfoHandler::getItemType(kBow)->ammoItemIds = c.ammo;
        raceTable[1].endlessAmmo = c.endless;
        // Here -2 means no map entry is written at all, while -1 is stored as an explicit "none
        // selected".
        if (c.selected != -2) a->selectedAmmo[kBow] = c.selected;
        if (c.remembered != -2) a->previousAmmo[kBow] = c.remembered;
        // checkAmmo is called on its own, outside any attack task.
        brainOf(a).checkAmmo();
        EXPECT_EQ(a->getSelectedAmmoIndex(kBow), c.expectedSelected);
        // -1 from wielded means the bow was put away.
        EXPECT_EQ(wielded(*a), c.stillWielded ? kBow : -1);
    }
}

} // namespace
