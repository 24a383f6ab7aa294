// A small scene run as the engine runs it (fixed seed, fixed steps): a bot walks a
// delivered path around a wall to its goal, and two hostile bots notice each other and
// take attack tasks. The positions after the run are compared exactly.
#include <gtest/gtest.h>

#include <algorithm>

#include "BrainFixture.h"

namespace {

using braintest::BrainFixture;

class BrainSceneTest : public BrainFixture {};

TEST_F(BrainSceneTest, AWalkAroundAWallAndTwoEnemiesMeeting) {
    seedRandom(2024);
    placed(50, ActorTerrain, 0, 0);
    addWall(0, -3, 0, 3, true, 50);
    pathNodes({{-3, -5}, {3, -5}});
    Actor* walker = bot(1, -3, 0);
    brainOf(walker).goToLocation(3, 0);
    Actor* red = bot(3, -10, 10, 1);
    Actor* blue = bot(4, -4, 10, 2);
    relate(*red, *blue, -1.0);
    float lowest = walker->y;
    for (int32_t i = 0; i < 300; ++i) {
        frame(0.05f);
        lowest = std::min(lowest, walker->y);
    }
    EXPECT_LT(lowest, -3.0f); // around the wall's end, along the path finder's way
    EXPECT_TRUE(brainOf(walker).tasks.empty()); // arrived
    EXPECT_EQ(brainOf(red).getAttackTargetId(), 4);
    EXPECT_EQ(brainOf(blue).getAttackTargetId(), 3);
    EXPECT_EQ(walker->x, 2.61855531f);
    EXPECT_EQ(walker->y, -0.497501969f);
    EXPECT_EQ(red->x, -10.0f); // they face each other; their fight is not theirs to walk yet
    EXPECT_EQ(red->y, 10.0f);
    EXPECT_EQ(blue->x, -4.0f);
    EXPECT_EQ(blue->y, 10.0f);
}

} // namespace
