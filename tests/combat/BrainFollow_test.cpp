// Following a leader: losing it, the formation places, the catch-up off screen, the copied
// side and attitudes, fighting together and falling back, and the speed factors.
#include <gtest/gtest.h>

#include <cmath>

#include "BrainFixture.h"
#include "actor/Inventory.h"

namespace {

using braintest::BrainFixture;

class BrainFollowTest : public BrainFixture {};

TEST_F(BrainFollowTest, TheLeaderIsLostAfterTwoSecondsMissingInAll) {
    Actor* a = bot(1, 0, 0);
    Brain& b = brainOf(a);
    b.leaderId = 5; // no such actor
    b.followLeader(1.5f);
    EXPECT_EQ(b.leaderId, 5);
    Actor* leader = bot(5, 2, 0);
    b.followLeader(1.0f); // present: the missing time is kept
    EXPECT_FLOAT_EQ(b.leaderLostTime, 1.5f);
    world_->destroyActor(leader);
    b.followLeader(0.4f);
    EXPECT_EQ(b.leaderId, 5);
    b.followLeader(0.2f); // 2.1 s in all
    EXPECT_EQ(b.leaderId, -1);
    EXPECT_EQ(b.leaderLostTime, 0.0f);
    // A leader that is not a bot counts as missing.
    b.leaderId = 6;
    placed(6, ActorObject, 1, 1);
    b.followLeader(2.5f);
    EXPECT_EQ(b.leaderId, -1);
}

TEST_F(BrainFollowTest, FormationPlaces) {
    Actor* leader = bot(1, 0, 0);
    struct Case {
        int32_t index, count;
        float angle, distance; // custom place (0: default)
        float offset, radius;  // expected
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0.0f, 1.5f},   {0, 2, 0, 0, -0.3f, 1.5f}, {1, 2, 0, 0, 0.3f, 2.2f},
        {1, 5, 0, 0, 0.3f, 2.2f},   {2, 5, 0, 0, -0.3f, 2.9f}, {3, 5, 0, 0, 0.6f, 3.6f},
        {4, 5, 0, 0, -0.6f, 4.3f},  {5, 6, 0, 0, 0.0f, 5.0f},  {1, 2, 0.5f, 4.0f, 0.5f, 4.0f},
    };
    for (const Case& c : cases) {
        Actor* a = bot(2, 10, 0);
        Brain& b = brainOf(a);
        b.setFollowFormation(c.angle, c.distance);
        b.moveToFormationSlot(leader, c.index, c.count);
        const float angle = std::atan2(0.0f - 0.0f, 0.0f - 10.0f) + c.offset;
        EXPECT_NEAR(b.goalX, -std::cos(angle) * c.radius, 1e-5) << c.index << "/" << c.count;
        EXPECT_NEAR(b.goalY, -std::sin(angle) * c.radius, 1e-5) << c.index << "/" << c.count;
        EXPECT_EQ(b.holdGoal, 0);
    }
    // Too close: the place is 1.5 away on the bot's side.
    Actor* a = bot(2, 0.5f, 0);
    brainOf(a).moveToFormationSlot(leader, 0, 1);
    EXPECT_NEAR(brainOf(a).goalX, 1.5f, 1e-5);
    // A wall between the place and the leader: closer places are tried (1.5, 1.2, then 0.9).
    addWall(-1.1f, -3, -1.1f, 3);
    a = bot(3, -10, 0);
    brainOf(a).moveToFormationSlot(leader, 0, 1);
    EXPECT_NEAR(brainOf(a).goalX, -0.9f, 1e-5);
}

TEST_F(BrainFollowTest, FollowersCountTheirPlacesEvery1point1Seconds) {
    Actor* leader = bot(1, 0, 0);
    std::vector<Actor*> followers{bot(4, 5, 0), bot(2, 5, 2), bot(7, 5, -2)};
    for (Actor* f : followers) brainOf(f).leaderId = 1;
    for (Actor* f : followers) brainOf(f).followLeader(0.1f);
    EXPECT_EQ(brainOf(world_->getActor(2)).formationIndex, 0);
    EXPECT_EQ(brainOf(world_->getActor(4)).formationIndex, 1);
    EXPECT_EQ(brainOf(world_->getActor(7)).formationIndex, 2);
    EXPECT_EQ(brainOf(world_->getActor(7)).formationCount, 3);
    EXPECT_FLOAT_EQ(brainOf(world_->getActor(7)).formationTimer, 1.1f);
    // A custom place counts nothing.
    Brain& custom = brainOf(world_->getActor(4));
    custom.setFollowFormation(1.0f, 3.0f);
    custom.formationTimer = 0;
    custom.followLeader(0.1f);
    EXPECT_EQ(custom.formationCount, 0);
    (void)leader;
}

TEST_F(BrainFollowTest, AFollowerFarBehindOffScreenIsBroughtCloser) {
    pathNodes({{100, 100}}); // cells for the reachability test; no node near the two points
    Actor* leader = bot(1, 30, 0);
    Actor* a = bot(2, 50, 0);
    brainOf(a).leaderId = 1;
    seedRandom(5);
    const float length = randomFloat(1.0f, 5.0f);
    seedRandom(5);
    brainOf(a).followLeader(0.1f);
    EXPECT_FLOAT_EQ(a->x, 50.0f - length);
    const float dist = a->x - leader->x;
    EXPECT_GT(dist, 15.0f);
    EXPECT_LE(dist, 19.0f);
    // Not when the point cannot be reached.
    addWall(40, -50, 40, 50);
    a->setPosition(60, 0);
    brainOf(a).followLeader(0.1f);
    EXPECT_EQ(a->x, 60.0f);
    // Nor on screen.
    Actor* seen = bot(3, 0, 19);
    Actor* near = bot(4, 0, -3);
    brainOf(seen).leaderId = 4;
    brainOf(seen).followLeader(0.1f);
    EXPECT_EQ(seen->y, 19.0f);
    (void)near;
}

TEST_F(BrainFollowTest, SideAndAttitudesAreTheLeaders) {
    Actor* leader = bot(1, 0, 0, 2);
    leader->setRelationToSide(1, false, -0.5);
    leader->setRelationToSide(3, false, 0.25);
    Actor* a = bot(2, 2, 0, 0);
    a->setRelationToSide(1, false, 1.0);
    brainOf(a).leaderId = 1;
    brainOf(a).followLeader(0.1f);
    EXPECT_EQ(a->side, 2);
    EXPECT_DOUBLE_EQ(a->getRelationToSide(1), -0.5);
    EXPECT_DOUBLE_EQ(a->getRelationToSide(3), 0.25);
    EXPECT_DOUBLE_EQ(a->getRelationToSide(0), 0.0);
}

TEST_F(BrainFollowTest, FightingBesideTheLeaderAndFallingBack) {
    Actor* leader = bot(1, 0, 0);
    Actor* enemy = bot(3, 5, 5, 1);
    Actor* a = bot(2, 3, 0);
    Brain& b = brainOf(a);
    b.leaderId = 1;
    brainOf(leader).addTask(TaskAttackMelee, enemy, 0, 0, 0, false);
    b.followLeader(0.1f);
    EXPECT_EQ(b.getAttackTargetId(), 3); // imitates the target
    // An attacking follower of the player more than 15 away falls back.
    bot(0, 0, 0);
    b.leaderId = 0;
    brainOf(world_->getActor(0)).addTask(TaskAttackMelee, enemy, 0, 0, 0, false);
    a->setPosition(16, 0);
    b.followLeader(0.1f);
    EXPECT_TRUE(b.tasks.empty());
    EXPECT_EQ(b.holdGoal, 0); // sent to its place
    b.leaderId = 1;
    a->setPosition(3, 0);

    // Weak and stunned: falls back.
    b.addTask(TaskAttackMelee, enemy, 0, 0, 0, false);
    a->setVariable(1, 10);
    a->stunTime = 2;
    b.followLeader(0.1f);
    EXPECT_TRUE(b.tasks.empty());
    a->setVariable(1, 100);
    a->stunTime = 0;

    // The leader's pattern: against a "melee" race a bow holds back, a sword joins.
    raceTable[1].imitateHostAttackPattern = true;
    Race& target = addRace(3, "Brute");
    target.attackWithStrategy = "melee";
    target.defaultHealth = 100.0f;
    enemy->raceId = 3;
    ItemType& bow = addItemType(30, "Bow", "Bows");
    bow.AIHint = "weapon_ranged";
    ItemType& sword = addItemType(31, "Sword", "Swords");
    sword.AIHint = "weapon_melee";
    const int32_t bowSlot = ActorGiveItem(a, 30, 1, -1, false, true, -1, 1.0, 0.0);
    a->inventory[static_cast<size_t>(bowSlot)].wielded = 1;
    b.addTask(TaskLookAround, nullptr, 0, 0, 5, false);
    b.followLeader(0.1f);
    EXPECT_EQ(b.getAttackTargetId(), -1);
    a->inventory[static_cast<size_t>(bowSlot)].wielded = 0;
    const int32_t swordSlot = ActorGiveItem(a, 31, 1, -1, false, true, -1, 1.0, 0.0);
    a->inventory[static_cast<size_t>(swordSlot)].wielded = 1;
    b.followLeader(0.1f);
    ASSERT_EQ(b.tasks.size(), 1u); // the look_around task went
    EXPECT_EQ(b.tasks[0].targetId, 3);
    // The leader stops: the follower falls back.
    brainOf(leader).clearTasks();
    b.followLeader(0.1f);
    EXPECT_TRUE(b.tasks.empty());
}

TEST_F(BrainFollowTest, SpeedFactorsByDistance) {
    Actor* leader = bot(1, 0, 0);
    struct Case {
        float x;
        float speedFactor;
    };
    // In sight: (distance to the place - 0.8) x 0.5 within [0, 1]; far 1.5; very near 0.5.
    for (const Case c : {Case{3.0f, 0.35f}, Case{5.0f, 1.0f}, Case{12.0f, 1.5f}, Case{0.6f, 0.5f}}) {
        Actor* a = bot(2, c.x, 0);
        Brain& b = brainOf(a);
        b.leaderId = 1;
        b.followLeader(0.1f);
        EXPECT_NEAR(b.speedFactor, c.speedFactor, 1e-5) << c.x;
        EXPECT_EQ(a->speedMultiplier, 5.0);
        EXPECT_EQ(a->aimX, 0.0); // at the leader
    }
    (void)leader;
}

} // namespace
