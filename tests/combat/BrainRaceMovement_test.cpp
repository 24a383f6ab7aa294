// The movements of the ant, bird, seed and rollo strategies: sleeping off screen, the
// ant's wavering crawl and its probe, the bird's turn toward points near the view's
// centre and its speed curve, the seed's drift with the wind and toward a followed actor,
// and the rollo's roll.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "BrainFixture.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"

namespace {

using braintest::BrainFixture;

class BrainRaceMovementTest : public BrainFixture {
public:
    Actor* racer(const char* strategy, float x, float y) {
        raceTable[1].AIIdleStrategy = strategy;
        return bot(1, x, y);
    }
    static float speedOf(const Actor& a) {
        return static_cast<float>(std::sqrt(a.getVelocityX() * a.getVelocityX() + a.getVelocityY() * a.getVelocityY()));
    }
};

TEST_F(BrainRaceMovementTest, AntsAndSeedsOffScreenOnlySleep) {
    for (const char* strategy : {"ant", "seed"}) {
        SCOPED_TRACE(strategy);
        freshWorld();
        Actor* a = racer(strategy, 30.0f, 0.0f); // the visible area ends at 20, widened by 4
        a->body->SetAwake(true);
        const float heading = brainOf(a).heading;
        brain(a->aiBrain, 0.1f);
        EXPECT_FALSE(a->body->IsAwake());
        EXPECT_EQ(brainOf(a).heading, heading);
        EXPECT_EQ(brainOf(a).wanderTime, 0.0f);
        EXPECT_EQ(brainOf(a).flightTime, 0.0f);
        // Just inside it moves.
        a->setPosition(23.5f, 0.0f);
        brain(a->aiBrain, 0.1f);
        EXPECT_TRUE(a->body->IsAwake());
        EXPECT_GT(speedOf(*a), 0.0f);
    }
}

TEST_F(BrainRaceMovementTest, AnAntCrawlsAlongAWaveringHeadingAndTurnsAtObstaclesOrAfterFiveSeconds) {
    Actor* a = racer("ant", 0.0f, 0.0f);
    Brain& b = brainOf(a);
    b.heading = 0.0f;
    b.antMove(0.5f);
    const float h = 0.5f * std::sin(0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(a->getVelocityX()), std::cos(h) * 2.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(a->getVelocityY()), std::sin(h) * 2.0f);
    EXPECT_EQ(a->speedMultiplier, 10.0);
    EXPECT_FLOAT_EQ(static_cast<float>(a->aimX), std::cos(h) * 2.0f);
    EXPECT_EQ(b.heading, 0.0f);
    EXPECT_EQ(b.wanderTime, 0.5f);

    // After five seconds the heading is drawn anew.
    seedRandom(7);
    const float drawn = randomFloat(0.0f, 6.2831855f);
    seedRandom(7);
    b.wanderTime = 4.9f;
    b.antMove(0.2f);
    EXPECT_EQ(b.wanderTime, 0.0f);
    EXPECT_EQ(b.heading, drawn);

    // A wall just ahead (within (0.3 + 1) x 0.5) turns it at once.
    freshWorld();
    wallIndexReady_ = false;
    placed(50, ActorTerrain, 0, 0);
    addWall(0.5f, -2.0f, 0.5f, 2.0f, true, 50);
    Actor* blocked = racer("ant", 0.0f, 0.0f);
    brainOf(blocked).heading = 0.0f;
    brainOf(blocked).antMove(0.1f);
    EXPECT_EQ(brainOf(blocked).wanderTime, 0.0f);
    EXPECT_NE(brainOf(blocked).heading, 0.0f);
}

TEST_F(BrainRaceMovementTest, ABirdTurnsTowardAPointNearTheViewCentreAtItsOwnRateAndSpeed) {
    Actor* a = racer("bird", 0.0f, 0.0f);
    ASSERT_EQ(a->sceneView, view_);
    Brain& b = brainOf(a);
    b.wanderTime = 0.0f;
    b.flightTime = 0.0f;
    b.heading = 0.0f;
    BIRD_AI(&b, 0.1f);
    const float cx = view_->getCenterWorldX();
    const float cy = view_->getCenterWorldY();
    EXPECT_GE(b.flightTargetX, cx - 20.0f);
    EXPECT_LT(b.flightTargetX, cx + 20.0f);
    EXPECT_GE(b.flightTargetY, cy - 20.0f);
    EXPECT_LT(b.flightTargetY, cy + 20.0f);
    EXPECT_GE(b.wanderTime, 10.0f);
    EXPECT_LT(b.wanderTime, 20.0f);
    EXPECT_FLOAT_EQ(speedOf(*a), 3.0f * std::sin(0.05f) + 6.0f);
    EXPECT_EQ(a->speedMultiplier, 10.0);

    // The turn: dt x 0.4 the short way round; the stored heading is never wrapped.
    struct Case {
        float heading;
        float targetX;
        float targetY;
        float expected;
    };
    const std::vector<Case> cases{
        {0.0f, 0.0f, 10.0f, 0.04f},                  // target at +90 degrees: left
        {0.0f, 0.0f, -10.0f, -0.04f},                // at -90 degrees: right
        {6.0f, 10.0f, 1.0f, 6.04f},                  // across the wrap: on to the left
        {-3.0f, 0.0f, 10.0f, -3.04f},                // the long way is not taken
        {3.1415926f, -10.0f, 0.0f, 3.1415926f + 0.04f}, // straight ahead (by float rounding, left)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << " toward " << c.targetX << "," << c.targetY);
        b.heading = c.heading;
        b.wanderTime = 5.0f;
        b.flightTargetX = c.targetX;
        b.flightTargetY = c.targetY;
        BIRD_AI(&b, 0.1f);
        EXPECT_FLOAT_EQ(b.heading, c.expected);
    }
}

TEST_F(BrainRaceMovementTest, ASeedDriftsWithTheWindAndFollowsOnlyAFollowTask) {
    Actor* a = racer("seed", 2.0f, 1.0f);
    Brain& b = brainOf(a);
    world_->windAngle = 1.5707963705062866;
    world_->windStrength = 2.0;
    b.heading = 0.0f;
    b.wanderTime = 5.0f;
    b.seedMove(0.1f);
    EXPECT_EQ(b.flightTargetX, 2.0f); // an unset target becomes the own position
    EXPECT_EQ(b.flightTargetY, 1.0f);
    EXPECT_FLOAT_EQ(b.heading, 0.07f); // the target behind it: a turn at 0.7 per second
    const float speed = 0.4f * std::sin(1.0f + 0.05f) + 0.5f;
    EXPECT_FLOAT_EQ(static_cast<float>(a->getVelocityX()), std::cos(0.07f) * speed + std::cos(1.5707964f) * 1.2f);
    EXPECT_FLOAT_EQ(static_cast<float>(a->getVelocityY()), std::sin(0.07f) * speed + 1.2f);
    EXPECT_EQ(a->speedMultiplier, 0.3);

    // Any first task but a follow task goes at once.
    b.goToLocation(5.0f, 5.0f);
    b.seedMove(0.1f);
    EXPECT_TRUE(b.tasks.empty());

    // Following: toward the actor, 40 times faster and turning 40 times quicker.
    Actor* followed = bot(3, 2.0f, 9.0f);
    b.followActor(3);
    b.heading = 0.0f;
    b.flightTime = 0.0f;
    b.seedMove(0.1f);
    ASSERT_EQ(b.tasks.size(), 1u);
    EXPECT_EQ(b.flightTargetX, followed->x);
    EXPECT_EQ(b.flightTargetY, followed->y);
    EXPECT_FLOAT_EQ(b.heading, 0.1f * 40.0f * 0.7f);
    const float fast = 0.4f * std::sin(1.0f + 0.05f) + 20.0f;
    EXPECT_FLOAT_EQ(static_cast<float>(a->getVelocityX()), std::cos(2.8f) * fast + std::cos(1.5707964f) * 1.2f);
    // A followed actor that is gone ends the task.
    b.tasks.front().targetId = 77;
    b.seedMove(0.1f);
    EXPECT_TRUE(b.tasks.empty());
}

TEST_F(BrainRaceMovementTest, ARolloAtRestRollsOffAlongItsFacingAndKeepsRolling) {
    struct Case {
        float vx;
        float vy;
        float expectedX;
        float expectedY;
    };
    // moveSpeed 2; facing 0 rolls along +y.
    const std::vector<Case> cases{
        {0.0f, 0.0f, std::cos(1.5707964f) * 2.0f, 2.0f}, // at rest: full race speed
        {0.1f, 0.0f, std::cos(1.5707964f) * 2.0f, 2.0f}, // slower than a tenth: as at rest
        {1.0f, 0.0f, 1.1f, 0.0f},                        // slow: 0.9 x 1 + 0.1 x 2
        {1.95f, 0.0f, 1.95f, 0.0f},                      // fast enough: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vx << "," << c.vy);
        freshWorld();
        Actor* a = racer("rollo", 0.0f, 0.0f);
        a->angle = 0.0f;
        a->setVelocity(c.vx, c.vy);
        brainOf(a).rolloMove(0.1f);
        EXPECT_FLOAT_EQ(static_cast<float>(a->getVelocityX()), c.expectedX);
        EXPECT_FLOAT_EQ(static_cast<float>(a->getVelocityY()), c.expectedY);
        EXPECT_FLOAT_EQ(static_cast<float>(a->aimX), c.expectedX);
        EXPECT_FLOAT_EQ(static_cast<float>(a->aimY), c.expectedY);
    }
}

} // namespace
