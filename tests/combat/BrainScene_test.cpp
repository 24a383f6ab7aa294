// Small scenes run as the engine runs them (fixed seed, fixed steps): a bot walks a
// delivered path around a wall to its goal while two hostile bots notice each other; a
// sword bot and a bow bot fight. Positions and blows after the run are compared exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BrainFixture.h"
#include "CombatFixture.h"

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
    int32_t arrivedAt = -1;
    for (int32_t i = 0; i < 300; ++i) {
        frame(0.05f);
        lowest = std::min(lowest, walker->y);
        const auto& tasks = brainOf(walker).tasks;
        if (arrivedAt < 0 && (tasks.empty() || tasks.front().type != TaskGoToLocation)) arrivedAt = i;
    }
    EXPECT_LT(lowest, -3.0f); // around the wall's end, along the path finder's way
    EXPECT_GT(arrivedAt, 0);  // arrived, then idled (it wanders off a little)
    EXPECT_EQ(brainOf(red).getAttackTargetId(), 4);
    EXPECT_EQ(brainOf(blue).getAttackTargetId(), 3);
    EXPECT_EQ(walker->x, 2.59303451f);
    EXPECT_EQ(walker->y, -0.477052361f);
    EXPECT_EQ(red->x, -10.0f); // they face each other; their fight is not theirs to walk yet
    EXPECT_EQ(red->y, 10.0f);
    EXPECT_EQ(blue->x, -4.0f);
    EXPECT_EQ(blue->y, 10.0f);
}

class BrainFightTest : public braintest::CombatFixture {};

TEST_F(BrainFightTest, ASwordBotClosesInOnABowBotThatKeepsItsRangeUntilItsArrowsRunOut) {
    seedRandom(2024);
    // A shot uses up one arrow of the shooter (the ammunition action is not the brain's).
    setScriptActionHandler(234, [this](const ScriptCall& call) {
        blows.push_back(braintest::Blow{call.id, call.caller ? call.caller->id : -1, call.target.id});
        call.caller->removeItemsOfType(kArrow, 1, 1.0);
    });
    Actor* swordBot = bot(1, -5.0f, 0.0f, 1);
    Actor* bowBot = bot(2, 5.0f, 0.0f, 2);
    relate(*swordBot, *bowBot, -1.0);
    give(*swordBot, 0, kSword, 1);
    GiveSkill(swordBot, "slash", true);
    give(*bowBot, 0, kBow, 1);
    give(*bowBot, 1, kArrow, 6);
    GiveSkill(bowBot, "shoot", true);

    std::vector<float> shotDistances;
    std::vector<int32_t> slashFrames;
    int32_t bowPutAwayAt = -1;
    for (int32_t i = 0; i < 240; ++i) {
        const size_t before = blows.size();
        frame(0.05f);
        for (size_t k = before; k < blows.size(); ++k) {
            if (blows[k].action == 234) shotDistances.push_back(std::sqrt(swordBot->distanceSquaredTo(*bowBot)));
            if (blows[k].action == 231) slashFrames.push_back(i);
        }
        if (bowPutAwayAt < 0 && bowBot->countItems(kArrow) == 0 && wielded(*bowBot) == -1) bowPutAwayAt = i;
    }
    // The bow bot shoots at its pace while the sword bot walks up, backing off once it
    // comes within half its range; the sixth shot empties the quiver and the bow goes away.
    EXPECT_EQ(shotDistances,
              (std::vector<float>{9.37436485f, 8.28707504f, 7.24428988f, 6.20150709f, 5.15872526f, 4.21777916f}));
    EXPECT_EQ(bowPutAwayAt, 133);
    EXPECT_EQ(bowBot->countItems(kArrow), 0);
    // Then the sword bot reaches it and strikes once a second (its attack interval).
    EXPECT_EQ(slashFrames, (std::vector<int32_t>{206, 226}));
    EXPECT_EQ(blows.size(), 8u);
    for (const braintest::Blow& blow : blows)
        EXPECT_TRUE(blow == (braintest::Blow{234, 2, 1}) || blow == (braintest::Blow{231, 1, 2}));
    EXPECT_EQ(swordBot->x, 5.06284714f);
    EXPECT_EQ(swordBot->y, 0.0f);
    EXPECT_EQ(bowBot->x, 6.54316854f); // backed off from 5
    EXPECT_EQ(bowBot->y, 0.0f);
}

} // namespace
