// What a bot notices: the target filter, the enemy scan with its redirects and the memory
// of newcomers, the sight and walk line tests, the in-combat cache and the reactions to hits
// and shots.
#include <gtest/gtest.h>

#include <functional>

#include "BrainFixture.h"

namespace {

using braintest::BrainFixture;

class BrainPerceptionTest : public BrainFixture {
protected:
    // Race 2, "Calm", is what the "non-hostile race" case below builds its candidate from, and its
    // sight distance of 12 is the sight range the line tests in this file measure against: 11 away
    // passes and 13 fails.
    void SetUp() override {
        BrainFixture::SetUp();
        Race& calm = addRace(2, "Calm");
        calm.nonHostile = true;
        calm.moveSpeed = 2.0f;
        calm.seeDistance = 12.0f;
    }
};

// Each case starts from a fresh world with a searcher at the origin, then builds one candidate. It
// asks acceptsTarget whether the searcher's attitude to that candidate falls in the window
// [relMin, relMax].
TEST_F(BrainPerceptionTest, TheTargetFilter) {
    struct Case {
        const char* name;
        // Builds the candidate and may first change the searcher or the world, for example by
        // adding a wall or a stun.
        std::function<Actor*(BrainPerceptionTest&, Actor& searcher)> make;
        // The window -1 to -0.01 asks for enemies and 0 to 1 asks for friends. A case with -1 to 1
        // shows that the rejection does not come from the attitude.
        float relMin, relMax;
        bool accepted;
    };
    // Returns a factory that puts bot 2 at (x, y) and makes the searcher and it mutually hostile
    // at -1.
    auto hostileAt = [](float x, float y) {
        return [x, y](BrainPerceptionTest& t, Actor& s) {
            Actor* c = t.bot(2, x, y, 1);
            relate(s, *c, -1.0);
            return c;
        };
    };
    const Case cases[] = {
        {"hostile bot in sight", hostileAt(3, 0), -1.0f, -0.01f, true},
        {"beyond the sight distance", hostileAt(13, 0), -1.0f, -0.01f, false},
        {"hostile, asked for friends", hostileAt(3, 0), 0.0f, 1.0f, false},
        {"an object", [](BrainPerceptionTest& t, Actor&) { return t.placed(2, ActorObject, 2, 0); }, -1.0f, 1.0f,
         false},
        {"the searcher itself", [](BrainPerceptionTest&, Actor& s) { return &s; }, -1.0f, 1.0f, false},
        {"dead", [hostileAt](BrainPerceptionTest& t, Actor& s) {
             Actor* c = hostileAt(3, 0)(t, s);
             // Variable 1 is the health the case names speak of, so 0 makes the candidate dead.
             c->setVariable(1, 0);
             return c;
         }, -1.0f, -0.01f, false},
        {"invulnerable at 1 health", [hostileAt](BrainPerceptionTest& t, Actor& s) {
             Actor* c = hostileAt(3, 0)(t, s);
             // Together with the next case, this pins the boundary: an invulnerable bot at 1
             // health is skipped even with the widest window, while at 2 health it is taken.
             c->invulnerable = 1;
             c->setVariable(1, 1.0);
             return c;
         }, -1.0f, 1.0f, false},
        {"invulnerable at 2 health", [hostileAt](BrainPerceptionTest& t, Actor& s) {
             Actor* c = hostileAt(3, 0)(t, s);
             c->invulnerable = 1;
             c->setVariable(1, 2.0);
             return c;
         }, -1.0f, 1.0f, true},
        {"the invulnerable player at 1 health", [](BrainPerceptionTest& t, Actor& s) {
             Actor* c = t.bot(0, 3, 0, 1);
             // The player is made an enemy through the searcher's relation to side 1. At 1 health
             // and invulnerable it is still accepted, so the 1-health rule spares the player.
             s.setRelationToSide(1, false, -1.0);
             c->invulnerable = 1;
             c->setVariable(1, 1.0);
             return c;
         }, -1.0f, -0.01f, true},
        {"non-hostile race", [](BrainPerceptionTest& t, Actor& s) {
             // A bot of the non-hostile race is refused even at -1 and with the widest window.
             Actor* c = t.bot(2, 3, 0, 1, 2);
             relate(s, *c, -1.0);
             return c;
         }, -1.0f, 1.0f, false},
        {"behind a wall", [hostileAt](BrainPerceptionTest& t, Actor& s) {
             // The wall at x = 1.5 stands between the searcher at 0 and the candidate at 3.
             t.addWall(1.5f, -2, 1.5f, 2);
             return hostileAt(3, 0)(t, s);
         }, -1.0f, -0.01f, false},
        {"0.2 apart behind a wall", [hostileAt](BrainPerceptionTest& t, Actor& s) {
             // At 0.2 apart the pair counts as seen even with a wall between them.
             t.addWall(0.1f, -2, 0.1f, 2);
             return hostileAt(0.2f, 0)(t, s);
         }, -1.0f, -0.01f, true},
        {"stunned: half the sight", [hostileAt](BrainPerceptionTest& t, Actor& s) {
             // A stun halves the sight to 6, so a candidate 7 away is refused.
             s.stunTime = 4;
             return hostileAt(7, 0)(t, s);
         }, -1.0f, -0.01f, false},
        {"the smaller attitude counts", [](BrainPerceptionTest& t, Actor& s) {
             // The searcher likes side 1 at 1.0 but the candidate dislikes side 0 at -0.5. The
             // smaller value decides, so the candidate lands in the enemy window.
             Actor* c = t.bot(2, 3, 0, 1);
             s.setRelationToSide(1, false, 1.0);
             c->setRelationToSide(0, false, -0.5);
             return c;
         }, -1.0f, -0.01f, true},
    };
    for (const Case& c : cases) {
        // A new world for every case keeps a wall or stun from one case out of the next.
        wallIndexReady_ = false;
        freshWorld();
        Actor* searcher = bot(1, 0, 0);
        Actor* candidate = c.make(*this, *searcher);
        EXPECT_EQ(brainOf(searcher).acceptsTarget(candidate, c.relMin, c.relMax, 0.0f), c.accepted) << c.name;
    }
}

TEST_F(BrainPerceptionTest, ThePlayerTakesOnlyVisibleTargetsWithoutNoAutoAttack) {
    Actor* player = bot(0, 0, 15);
    Actor* seen = bot(2, 5, 15, 1);
    Actor* outside = bot(3, 0, 21, 1); // 6 away, just outside the visible area
    relate(*player, *seen, -1.0);
    relate(*player, *outside, -1.0);
    Brain& b = brainOf(player);
    EXPECT_TRUE(b.acceptsTarget(seen, -1, -0.01f, 0));
    EXPECT_FALSE(b.acceptsTarget(outside, -1, -0.01f, 0));
    // The visible, hostile target is refused once race entry 1 forbids the player's automatic
    // attack.
    raceTable[1].noPlayerAutoAttack = true;
    EXPECT_FALSE(b.acceptsTarget(seen, -1, -0.01f, 0));
    EXPECT_TRUE(brainOf(outside).acceptsTarget(seen, -1, 1, 0)); // others ignore both rules
}

// The nearer enemy, at 3, wins over the one at 6. The scan queues a short look, under 1.5, in
// front of a melee attack on it.
TEST_F(BrainPerceptionTest, TheEnemyScan) {
    Actor* a = bot(1, 0, 0);
    Actor* far = bot(2, 6, 0, 1);
    Actor* near = bot(3, 3, 0, 1);
    relate(*a, *far, -1.0);
    relate(*a, *near, -1.0);
    Brain& b = brainOf(a);
    b.lookForEnemies();
    ASSERT_EQ(b.tasks.size(), 2u);
    EXPECT_EQ(b.tasks[0].type, TaskLookAtActor);
    EXPECT_EQ(b.tasks[0].targetId, 3);
    EXPECT_GE(b.tasks[0].param, 0.0f);
    EXPECT_LT(b.tasks[0].param, 1.5f);
    EXPECT_EQ(b.tasks[1].type, TaskAttackMelee);
    EXPECT_EQ(b.tasks[1].targetId, 3);
    EXPECT_EQ(a->aiStatusText, "Found enemy");
    // The same enemy again changes nothing.
    b.tasks.erase(b.tasks.begin());
    b.lookForEnemies();
    EXPECT_EQ(b.tasks.size(), 1u);

    // Master redirect: the enemy's living leader, when it is not much farther.
    raceTable[1].masterAttackOffset = 1.75f;
    b.clearTasks();
    brainOf(near).leaderId = 2;
    b.lookForEnemies();
    EXPECT_EQ(b.getAttackTargetId(), 2);
    far->setVariable(1, 0.0); // a dead leader redirects nothing
    b.clearTasks();
    b.lookForEnemies();
    EXPECT_EQ(b.getAttackTargetId(), 3);
    // Reset so that the follower part below gets no redirect.
    raceTable[1].masterAttackOffset = 0.0f;

    // Without an attack of its own a follower takes its leader's target, seen or not.
    Actor* leader = bot(4, 0, 5);
    // At (40, 40) the remote bot is far outside sight, yet it becomes the follower's target
    // through the leader's melee task.
    Actor* remote = bot(5, 40, 40, 1);
    brainOf(leader).addTask(TaskAttackMelee, remote, 0, 0, 0, false);
    b.clearTasks();
    b.leaderId = 4;
    b.lookForEnemies();
    EXPECT_EQ(b.getAttackTargetId(), 5);
}

TEST_F(BrainPerceptionTest, NewcomersAreLookedAtOncePer30Seconds) {
    Actor* a = bot(1, 0, 0);
    Actor* friendBot = bot(2, 3, 0, 1);
    relate(*a, *friendBot, 1.0);
    Brain& b = brainOf(a);
    b.lookForEnemies();
    ASSERT_EQ(b.tasks.size(), 1u);
    EXPECT_EQ(b.tasks[0].type, TaskLookAtActor);
    // A friend gets a look of 2 to 4 and no attack.
    EXPECT_GE(b.tasks[0].param, 2.0f);
    EXPECT_LT(b.tasks[0].param, 4.0f);
    EXPECT_EQ(a->aiStatusText, "See new bot");
    b.clearTasks();
    // The first sighting was at clock 100, so at 129 only 29 s have passed and nothing is queued.
    world_->setClock(129.0f);
    b.lookForEnemies();
    EXPECT_TRUE(b.tasks.empty()); // seen at 100, 29 s ago
    // From 129, the last notice, to 161 is 32 s, which is past the 30 s limit, so the newcomer is
    // looked at again.
    world_->setClock(161.0f);
    b.lookForEnemies();
    EXPECT_EQ(b.tasks.size(), 1u); // last noticed at 129, more than 30 s ago
    // Busy, led or restless bots do not look.
    b.clearTasks();
    world_->setClock(300.0f);
    raceTable[1].AIIdleStrategy = "restless";
    b.lookForEnemies();
    EXPECT_TRUE(b.tasks.empty());
    raceTable[1].AIIdleStrategy = "";
    // A go-to task makes the bot busy. The scan leaves the list as it is, with no look in front.
    b.addTask(TaskGoToLocation, nullptr, 1, 1, 0, false);
    b.lookForEnemies();
    EXPECT_EQ(b.tasks.size(), 1u);
    EXPECT_EQ(b.tasks[0].type, TaskGoToLocation);
}

// Every line is checked three times: for sight, for a plain walk, and for a walk with its
// corridor, which is the last argument true.
TEST_F(BrainPerceptionTest, SightAndWalkLines) {
    Actor* a = bot(1, 0, 0);
    Brain& b = brainOf(a);
    addWall(3, 0.2f, 3, 0.8f); // beside the line y = 0, in its corridor
    addWall(2, 3, 2, 5);       // across the line y = 4
    struct Case {
        float x1, y1, x2, y2;
        bool sight, walk, corridor;
    };
    const Case cases[] = {
        {0, 0, 6, 0, true, true, false},       // the corridor meets the wall beside
        {0, 4, 6, 4, false, false, false},     // blocked
        {1.9f, 4, 2.1f, 4, true, true, true},  // 0.2 apart: clear, walls notwithstanding
        {0, -3, 11, -3, true, true, true},     // within sight 12
        {0, -3, 13, -3, false, true, true},    // beyond sight
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.isClearSight(c.x1, c.y1, c.x2, c.y2, nullptr), c.sight) << c.x2 << "," << c.y2;
        EXPECT_EQ(b.isClearWalk(c.x1, c.y1, c.x2, c.y2, nullptr, false), c.walk) << c.x2 << "," << c.y2;
        EXPECT_EQ(b.isClearWalk(c.x1, c.y1, c.x2, c.y2, nullptr, true), c.corridor) << c.x2 << "," << c.y2;
    }
    // The stun halves the sight of 12 to 6, so a line of 7 fails where 11 passed before.
    a->stunTime = 2;
    EXPECT_FALSE(b.isClearSight(0, -3, 7, -3, nullptr)); // 6 while stunned
}

TEST_F(BrainPerceptionTest, InCombatIsCachedForHalfASecond) {
    Actor* a = bot(1, 0, 0);
    Actor* enemy = bot(2, 10, 0);
    Brain& b = brainOf(a);
    EXPECT_FALSE(b.isInCombat());
    // The enemy attacks from 10 units away, which is inside the 15-unit combat radius.
    brainOf(enemy).addTask(TaskAttackMelee, a, 0, 0, 0, false);
    EXPECT_FALSE(b.isInCombat()); // cached
    // Taking 0.5 s off the timer expires the cached false, so the new attack is seen.
    b.inCombatTimer -= 0.5f;
    EXPECT_TRUE(b.isInCombat());
    enemy->setPosition(16, 0);
    // The grid is told of the move so that the lookup finds the enemy at 16.
    world_->actorGrid.updateActor(enemy);
    b.inCombatTimer = 0;
    EXPECT_FALSE(b.isInCombat()); // beyond 15 units
}

TEST_F(BrainPerceptionTest, ReactionsToHitsAndShots) {
    Actor* a = bot(1, 0, 0);
    Actor* foe = bot(2, 3, 0, 1);
    Actor* pal = bot(3, 2, 0, 2);
    relate(*a, *foe, -1.0);
    relate(*a, *pal, 1.0);
    Brain& b = brainOf(a);
    // The idle task shows where the retaliation lands. A friend's hit adds nothing, and a foe's
    // attack goes in front of it.
    b.addTask(TaskIdle, nullptr, 0, 0, 5, false);
    b.retaliate(pal);
    EXPECT_EQ(b.tasks.size(), 1u);
    b.retaliate(foe);
    ASSERT_EQ(b.tasks.size(), 2u);
    EXPECT_EQ(b.tasks[0].type, TaskAttackMelee); // in front
    EXPECT_EQ(b.tasks[0].targetId, 2);
    b.clearTasks();
    // With a leader set, id 7, the bot does not strike back itself.
    b.leaderId = 7;
    b.retaliate(foe);
    EXPECT_TRUE(b.tasks.empty()); // followers leave it to their leader
    b.leaderId = -1;

    // A hit: the combat animation, then retaliation unless the attacker's race forbids it.
    b.onHit(a, false, 5);
    EXPECT_EQ(b.combatAnimationTime, 0.0f);
    raceTable[1].preventAutoCombat = true;
    b.onHit(foe, false, 5);
    EXPECT_EQ(b.combatAnimationTime, 5.0f);
    EXPECT_TRUE(b.tasks.empty());
    b.combatAnimationTime = 0;
    b.onHit(foe, true, 5); // silent: neither the animation nor the race's veto
    EXPECT_EQ(b.combatAnimationTime, 0.0f);
    EXPECT_EQ(b.getAttackTargetId(), 2);
    raceTable[1].preventAutoCombat = false;

    // A shot resets the chase and strikes back once.
    b.clearTasks();
    // Two shots from the same foe leave one attack task, and the first one already zeroes the
    // chase time.
    b.chaseTime = 3;
    b.onShotAt(foe);
    b.onShotAt(foe);
    EXPECT_EQ(b.chaseTime, 0.0f);
    EXPECT_EQ(b.tasks.size(), 1u);

    // The idle player strikes back at a close attacker even when not hostile to it.
    Actor* player = bot(0, 0, 10);
    relate(*player, *pal, 1.0);
    Brain& p = brainOf(player);
    // The attacker is 4 away from the player at (0, 10) and gets attacked. At 15.5, 5.5 away, it
    // does not.
    pal->setPosition(0, 14);
    p.onHit(pal, false, 3);
    EXPECT_EQ(p.getAttackTargetId(), 3);
    p.clearTasks();
    pal->setPosition(0, 15.5f);
    p.onHit(pal, false, 3); // 5.5 away
    EXPECT_TRUE(p.tasks.empty());
    // A hit with no loss draws no reaction even from close by.
    p.onHit(pal, false, 0); // no loss
    EXPECT_TRUE(p.tasks.empty());
}

} // namespace
