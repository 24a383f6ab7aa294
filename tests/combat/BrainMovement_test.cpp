// Steering: the straight walk in a clear corridor, the three path states, shortcuts, the
// waypoint inside the bot, the feelers around walls and bots, and the walk sway.
#include <gtest/gtest.h>

#include <cmath>

#include "BrainFixture.h"

namespace {

using braintest::BrainFixture;

class BrainMovementTest : public BrainFixture {
protected:
    // A bot at the origin with a goal behind a wall across the way.
    Actor* blockedBot() {
        addWall(2, -3, 2, 3);
        Actor* a = bot(1, 0, 0);
        brainOf(a).setGoal(5, 0);
        return a;
    }
    static float angleOf(const Brain& b) { return std::atan2(b.moveVectorY, b.moveVectorX); }
    static float lengthOf(const Brain& b) { return std::hypot(b.moveVectorX, b.moveVectorY); }
};

TEST_F(BrainMovementTest, AClearCorridorIsWalkedStraightAndCancelsTheRequest) {
    pathNodes({{-10, -10}, {10, -10}});
    Actor* a = bot(1, 0, 0);
    Brain& b = brainOf(a);
    b.requestPath(-10, -10, 10, -10);
    ASSERT_EQ(b.pathRequestState, 1);
    b.setGoal(0.6f, 0.8f);
    brain_move_rays(&b, 0.1f);
    EXPECT_EQ(b.pathRequestState, 0);
    EXPECT_TRUE(world_->pathFinder.requests.empty());
    ASSERT_EQ(b.path.size(), 1u);
    EXPECT_FLOAT_EQ(b.path[0].x, 0.6f);
    // Speed: min(d, 1) x moveSpeed x speedFactor, straight at the goal (no feeler touches).
    EXPECT_NEAR(b.moveVectorX, 0.6f * 2.0f, 1e-5);
    EXPECT_NEAR(b.moveVectorY, 0.8f * 2.0f, 1e-5);
    // Within the arrival radius nothing changes; a held goal is still steered to.
    b.setGoal(0.1f, 0.0f);
    b.moveVectorX = 9;
    brain_move_rays(&b, 0.1f);
    EXPECT_EQ(b.moveVectorX, 9.0f);
    b.holdGoal = 1;
    brain_move_rays(&b, 0.1f);
    EXPECT_EQ(b.moveVectorX, 0.0f); // the waypoint lies inside the bot: dropped, no steering
    EXPECT_TRUE(b.path.empty());
    // No goal: nothing at all.
    b.clearGoal();
    b.moveVectorX = 7;
    brain_move_rays(&b, 0.1f);
    EXPECT_EQ(b.moveVectorX, 7.0f);
}

TEST_F(BrainMovementTest, TheThreeRequestStates) {
    Actor* a = blockedBot();
    Brain& b = brainOf(a);
    // 2: wait 2 s, walk at the goal meanwhile.
    b.pathRequestState = 2;
    brain_move_rays(&b, 0.1f);
    EXPECT_EQ(b.pathRequestState, 0);
    EXPECT_EQ(b.repathTimer, 2.0f);
    ASSERT_EQ(b.path.size(), 1u);
    EXPECT_EQ(b.path[0].x, 5.0);
    // 0 with a delay: it counts down and asks when it runs out.
    b.repathTimer = 0.25f;
    b.path = {{1, 0}, {4.5, 0}};
    brain_move_rays(&b, 0.2f);
    EXPECT_FLOAT_EQ(b.repathTimer, 0.05f);
    EXPECT_EQ(b.pathRequestState, 0);
    brain_move_rays(&b, 0.2f);
    EXPECT_EQ(b.repathTimer, 0.0f);
    EXPECT_EQ(b.pathRequestState, 2); // no path graph: refused at once
    // 1: pending; the old path is followed, the timers are reset.
    b.pathRequestState = 1;
    b.repathTimer = 1;
    b.blockedTime = 0.5f;
    b.path = {{1, 0}};
    brain_move_rays(&b, 0.1f);
    EXPECT_EQ(b.repathTimer, 0.0f);
    EXPECT_EQ(b.blockedTime, 0.0f);
    EXPECT_GT(b.moveVectorX, 0.0f);
    b.pathRequestState = 0;
    // 0 without a path: a request, and nothing else this frame.
    b.path.clear();
    b.moveVectorX = 3;
    brain_move_rays(&b, 0.1f);
    EXPECT_EQ(b.pathRequestState, 2);
    EXPECT_EQ(b.moveVectorX, 3.0f);
}

TEST_F(BrainMovementTest, ABlockedWaypointAndAMovedGoalAskAgain) {
    Actor* a = blockedBot();
    Brain& b = brainOf(a);
    b.path = {{3, 0}, {5, 0}}; // the first waypoint is behind the wall
    b.blockedTime = 0.85f;
    brain_move_rays(&b, 0.1f);
    EXPECT_FLOAT_EQ(b.blockedTime, 0.95f);
    EXPECT_EQ(b.pathRequestState, 0);
    brain_move_rays(&b, 0.1f);
    EXPECT_EQ(b.blockedTime, 0.0f);
    EXPECT_EQ(b.pathRequestState, 2); // asked
    // A free first waypoint resets the time; a goal more than 2 from the path's end asks.
    b.pathRequestState = 0;
    b.path = {{1, 1}, {5, 1.9}};
    b.blockedTime = 0.5f;
    brain_move_rays(&b, 0.1f);
    EXPECT_EQ(b.blockedTime, 0.0f);
    EXPECT_EQ(b.pathRequestState, 0);
    b.path = {{1, 1}, {5, 2.1}};
    brain_move_rays(&b, 0.1f);
    EXPECT_EQ(b.pathRequestState, 2);
}

TEST_F(BrainMovementTest, ShortcutsDropWaypointsInClearView) {
    addWall(6, -3, 6, 3);
    Actor* a = bot(1, 0, 0);
    Brain& b = brainOf(a);
    b.setGoal(8, 0);
    b.path = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {8, 0}};
    brain_move_rays(&b, 0.1f);
    ASSERT_EQ(b.path.size(), 2u); // one, then two more
    EXPECT_EQ(b.path[0].x, 4.0);
    b.path = {{1, 0}, {7, 0}, {8, 0}};
    brain_move_rays(&b, 0.1f);
    EXPECT_EQ(b.path.size(), 3u); // the second waypoint lies behind the wall
}

TEST_F(BrainMovementTest, FeelersBendAroundWallsAndBots) {
    // A wall close on the left turns the heading to the right.
    placed(50, ActorTerrain, 0, 5);
    addWall(0.2f, 0.4f, 3, 0.4f, true, 50);
    Actor* a = bot(1, 0, 0);
    Brain& b = brainOf(a);
    b.holdGoal = 1;
    b.goalX = 3;
    b.goalY = 0;
    b.path = {{3, 0}};
    b.pathRequestState = 1; // keeps the path as it is
    brain_move_rays(&b, 0.1f);
    EXPECT_LT(angleOf(b), -0.05f);
    EXPECT_NEAR(lengthOf(b), 2.0f, 1e-5);

    // A bot ahead: the lower id waits when the other stands on its waypoint.
    freshWorld();
    wallIndexReady_ = false;
    addWall(100, 100, 101, 100); // the index the rays walk
    Actor* low = bot(1, 0, 0);
    Actor* high = bot(2, 1.0f, 0);
    Brain& lb = brainOf(low);
    lb.setGoal(1.05f, 0);
    lb.path = {{1.05, 0}};
    lb.pathRequestState = 1;
    lb.moveVectorX = 0.123f;
    lb.moveVectorY = 0;
    brain_move_rays(&lb, 0.1f);
    EXPECT_EQ(lb.moveVectorX, 0.123f); // waits, the steering kept
    // Not on the waypoint: it turns aside by 0.5 instead.
    lb.setGoal(3, 0);
    lb.path = {{3, 0}};
    brain_move_rays(&lb, 0.1f);
    const float turned = angleOf(lb);
    EXPECT_GT(turned, 0.3f);
    // Bots of the same leader ignore each other.
    lb.leaderId = 9;
    brainOf(high).leaderId = 9;
    brain_move_rays(&lb, 0.1f);
    EXPECT_NEAR(angleOf(lb), 0.0f, 0.05f);
    // The higher id does not wait for the lower one.
    Brain& hb = brainOf(high);
    hb.leaderId = -1;
    hb.setGoal(-0.05f, 0);
    hb.path = {{-0.05, 0}};
    hb.pathRequestState = 1;
    hb.moveVectorX = 0.5f;
    brain_move_rays(&hb, 0.1f);
    EXPECT_NE(hb.moveVectorX, 0.5f);
}

TEST_F(BrainMovementTest, WalkSwaySwingsTheAngleAndKeepsTheLength) {
    raceTable[1].walkSway = 0.3f;
    raceTable[1].walkSwayTime = 1.0f;
    Actor* a = bot(1, 0, 0);
    Brain& b = brainOf(a);
    struct Case {
        double clock;
        float swing;
    };
    for (const Case c : {Case{0.0, 0.0f}, Case{1.5707963267948966, 0.3f}, Case{-1.5707963267948966, -0.3f}}) {
        a->clock = c.clock;
        b.setMoveVector(3, 4);
        EXPECT_NEAR(lengthOf(b), 5.0f, 1e-5) << c.clock;
        EXPECT_NEAR(angleOf(b), std::atan2(4.0f, 3.0f) + c.swing, 1e-5) << c.clock;
    }
    raceTable[1].walkSwayTime = 0.0f;
    a->clock = 1.0;
    b.setMoveVector(3, 4);
    EXPECT_EQ(b.moveVectorX, 3.0f);
    EXPECT_EQ(b.moveVectorY, 4.0f);
}

TEST_F(BrainMovementTest, GoalSetters) {
    Actor* a = bot(1, 1, 1);
    Actor* other = bot(2, 1.5f, 1);
    Brain& b = brainOf(a);
    b.setGoalToActor(other);
    EXPECT_EQ(b.goalX, 1.5f);
    EXPECT_EQ(b.holdGoal, 0);
    b.holdPosition(); // within sqrt(0.5) of the goal: the goal stays
    EXPECT_EQ(b.goalX, 1.5f);
    EXPECT_EQ(b.holdGoal, 1);
    b.setGoal(5, 5);
    b.holdPosition();
    EXPECT_EQ(b.goalX, 1.0f);
    b.path = {{1, 1}};
    b.clearGoal();
    EXPECT_FALSE(b.hasGoal());
    EXPECT_TRUE(b.path.empty());
    b.stopAiming();
    EXPECT_EQ(a->aimX, -9999999.0);
    EXPECT_GT(a->frozenAngleTime, 0.0f);
    b.stepAwayFrom(other);
    EXPECT_FLOAT_EQ(b.goalX, -1.0f);
    EXPECT_FLOAT_EQ(b.goalY, 1.0f);
}

} // namespace
