#include <limits>

#include "ScriptConditionsFixture.h"

namespace catalogtest {
namespace {

class LiveEnemiesTest : public ScriptConditionsFixture {};

TEST_F(LiveEnemiesTest, ADeadFirstActorIsNobodysEnemy) {
    Actor* first = placed(1, ActorBot, 0.0f, 0.0f);
    Actor* second = placed(2, ActorBot, 1.0f, 0.0f);
    first->setRelationToSide(second->getSide(), false, -1.0);
    first->setVariable(1, 0.0);
    EXPECT_FALSE(areLiveEnemies(*world_, *first, *second));
}

TEST_F(LiveEnemiesTest, HealthOfTheFirstReachabilityOverThePathGraphAndEitherAttitude) {
    // Two areas of the path graph on either side of a wall along x = 0.
    addWall(0.0f, -50.0f, 0.0f, 50.0f);
    buildPaths({{-10.0, 0.0}, {-10.0, 15.0}, {10.0, 0.0}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double firstHealth, secondHealth;
        float secondX, secondY;
        int hostile; // 1: the first toward the second, 2: the second toward the first, 3: both, 0: none
        bool expected;
    } cases[] = {
        {"the first is hostile", 10.0, 10.0, -11.0f, 16.0f, 1, true},
        {"the second is hostile", 10.0, 10.0, -11.0f, 16.0f, 2, true},
        {"both are", 10.0, 10.0, -11.0f, 16.0f, 3, true},
        {"neither is", 10.0, 10.0, -11.0f, 16.0f, 0, false},
        {"the first is dead", 0.0, 10.0, -11.0f, 16.0f, 3, false},
        {"the first's health is below 0", -5.0, 10.0, -11.0f, 16.0f, 3, false},
        {"the first's health is not a number", nan, 10.0, -11.0f, 16.0f, 3, false},
        {"only the first's health counts", 10.0, 0.0, -11.0f, 16.0f, 1, true},
        {"another area of the graph", 10.0, 10.0, 12.0f, 1.0f, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Actor* first = bot(1, -12.0f, 1.0f, 0, c.firstHealth);
        Actor* second = bot(2, c.secondX, c.secondY, 0, c.secondHealth);
        first->side = 1;
        second->side = 2;
        if (c.hostile & 1) first->setRelationToSide(2, false, -0.5);
        if (c.hostile & 2) second->setRelationToSide(1, false, -0.5);
        EXPECT_EQ(areLiveEnemies(*world_, *first, *second), c.expected);
        world_->destroyActor(second);
        world_->destroyActor(first);
    }
    // Away from the graph the straight line decides: free, or across the wall.
    Actor* first = bot(1, 60.0f, 60.0f);
    Actor* second = bot(2, 90.0f, 90.0f);
    first->side = 1;
    second->side = 2;
    first->setRelationToSide(2, false, -1.0);
    EXPECT_TRUE(areLiveEnemies(*world_, *first, *second));
    second->x = -60.0f; // the line crosses the wall at y = 10
    second->y = -40.0f;
    EXPECT_FALSE(areLiveEnemies(*world_, *first, *second));
}

} // namespace
} // namespace catalogtest
