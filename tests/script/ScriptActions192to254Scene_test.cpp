// A fight through the real combat behaviour and the real blow actions: a sword bot whose
// skill strikes with the melee blow (231) and a bow bot whose skill shoots aimed arrows
// (234) and uses one up (235) fight until one of them dies. Fixed seed, fixed steps; the
// health of both after every change is compared exactly.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "combat/CombatFixture.h"
#include "content/ItemType.h"
#include "engine/RandomGenerator.h"
#include "script/ScriptCatalogue.h"
#include "world/FreeLine.h"

namespace {

struct HealthStep192to254 {
    int32_t frame;
    int32_t actorId;
    double health;
    bool operator==(const HealthStep192to254&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HealthStep192to254& step) {
    return out << "{" << step.frame << ", " << step.actorId << ", " << step.health << "}";
}

class FightScene192to254 : public braintest::CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        installScriptCatalogue(); // the real blow actions in place of the recorders
        hitScriptsRunning = false;
        world_->freeLine->reset(world_); // arrows fly along rays
        wallIndexReady_ = true;
        skillTable.clear();
        addSkill("cut", "IF THEN meleeBlow(1,1,0,\"\")");
        addSkill("loose", "IF THEN shootAtTarget(1,0.8,1.2,0,-1,\"\") AND useAmmo(1,1)");
        Race& walker = raceTable[1];
        walker.damageClasses[0] = 1.0f;
        walker.meleeHitAnimation = -1;
        walker.blockedAnimation = -1;
        walker.hitSound = "thud";
        ItemType& sword = *InfoHandler::getItemType(kSword);
        sword.meleeDamage[0] = 20.0f;
        ItemType& bow = *InfoHandler::getItemType(kBow);
        bow.projectileSpeed = 15.0f;
        bow.damageMultiplier = 1.0f;
        bow.projectileVisible = false;
        InfoHandler::getItemType(kArrow)->meleeDamage[0] = 12.0f;
    }
    void TearDown() override {
        clearScriptHandlers();
        hitScriptsRunning = false;
        CombatFixture::TearDown();
    }
};

TEST_F(FightScene192to254, ASwordBotAndABowBotFightToADeath) {
    seedRandom(2031);
    Actor* swordBot = bot(1, -5.0f, 0.0f, 1);
    Actor* bowBot = bot(2, 5.0f, 0.0f, 2);
    relate(*swordBot, *bowBot, -1.0);
    give(*swordBot, 0, kSword, 1);
    GiveSkill(swordBot, "cut", true);
    give(*bowBot, 0, kBow, 1);
    give(*bowBot, 1, kArrow, 6);
    GiveSkill(bowBot, "loose", true);

    std::vector<HealthStep192to254> steps;
    double last[3] = {0.0, 100.0, 100.0};
    int32_t deathFrame = -1;
    for (int32_t i = 0; i < 1200 && deathFrame < 0; ++i) {
        frame(0.05f);
        for (Actor* fighter : {swordBot, bowBot}) {
            const double health = fighter->getVariable(VarHealth);
            if (health != last[fighter->id]) steps.push_back({i, fighter->id, health});
            last[fighter->id] = health;
            if (fighter->type != ActorBot) deathFrame = i;
        }
    }
    // Six arrows of 12 as the sword bot walks up (each shot uses one up), then the bow bot,
    // its quiver empty, takes five cuts of 20 a second apart.
    const std::vector<HealthStep192to254> expected = {
        {52, 1, 88.0},  {70, 1, 76.0},  {89, 1, 64.0},  {108, 1, 52.0}, {127, 1, 40.0}, {146, 1, 28.0},
        {222, 2, 80.0}, {243, 2, 60.0}, {263, 2, 40.0}, {283, 2, 20.0}, {303, 2, 0.0},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(deathFrame, 303);
    EXPECT_EQ(bowBot->type, ActorObject);
    EXPECT_EQ(swordBot->type, ActorBot);
    EXPECT_EQ(bowBot->countItems(kArrow), 0);
}

} // namespace
