#include "ScriptCatalogueFixture.h"

namespace catalogtest {
namespace {

class LiveEnemiesTest : public ScriptCatalogueFixture {};

TEST_F(LiveEnemiesTest, ADeadFirstActorIsNobodysEnemy) {
    Actor* first = placed(1, ActorBot, 0.0f, 0.0f);
    Actor* second = placed(2, ActorBot, 1.0f, 0.0f);
    first->setRelationToSide(second->getSide(), false, -1.0);
    first->setVariable(1, 0.0);
    EXPECT_FALSE(areLiveEnemies(*world_, *first, *second));
}

} // namespace
} // namespace catalogtest
