// Auto difficulty on the brain tests' fighting world: the player (bot 0, health 100) and its
// followers carry a sword of 15 damage a second; the bot to scale stands 5 units away
// without a weapon. Level 0 needs 0 experience, level 1 needs 100 (the step E is 100).
#include <gtest/gtest.h>

#include <vector>

#include "actor/Actor.h"
#include "combat/CombatFixture.h"
#include "content/ItemType.h"
#include "content/Level.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"

namespace {

class AutoDifficultyTest : public braintest::CombatFixture {
public:
    void SetUp() override {
        CombatFixture::SetUp();
        testsupport::freshSession();
        savedLevels_ = levelTable;
        Level first, second;
        first.xpRequirement = 0;
        second.xpRequirement = 100;
        levelTable = {first, second};
        ItemType* sword = InfoHandler::getItemType(kSword);
        sword->meleeDamage[0] = 10.0f;
        sword->meleeDamage[3] = 5.0f;
        sword->meleeDamage[4] = -3.0f;  // negative values add nothing
    }
    void TearDown() override {
        levelTable = savedLevels_;
        testsupport::freshSession();
        CombatFixture::TearDown();
    }
    static SinglePlayer& session() { return getSinglePlayer(); }

    Actor* armed(int32_t id, float x) {
        Actor* a = bot(id, x, 0.0f, 1);
        a->setVariable(VarMaxHealthOverride, 100.0);
        give(*a, 0, kSword, 1);
        return a;
    }
    Actor* makePlayer() {
        Actor* p = armed(0, 0.0f);
        session().playerId = 0;
        return p;
    }
    Actor* scaledBot(int8_t setting, float x = 5.0f) {
        Actor* b = bot(9, x, 0.0f, 2);
        b->autoDifficulty = setting;
        session().applyAutoDifficulty(*b);
        return b;
    }

    std::vector<Level> savedLevels_;
};

TEST_F(AutoDifficultyTest, TheBotIsScaledOnceWhenThePlayerComesWithinTenUnits) {
    makePlayer();
    Actor* far = scaledBot(2, 10.5f);
    EXPECT_EQ(far->autoDifficulty, 2);
    EXPECT_EQ(far->getVariable(VarMaxHealthOverride), 0.0);
    far->setPosition(9.9f, 0.0f);
    session().applyAutoDifficulty(*far);
    EXPECT_EQ(far->autoDifficulty, 0);
    EXPECT_DOUBLE_EQ(far->getVariable(VarHealth), 20.0);
}

TEST_F(AutoDifficultyTest, HealthAndExperienceFollowTheSettingThePartyAndTheDifficulty) {
    struct Case {
        const char* label;
        int8_t setting;
        int followers;
        int32_t difficulty;
        double armor;
        double health;
        double experience;
    };
    // Alone: party health 100, strength 15. With two followers: 280 and 45, of which the
    // settings 1 to 4 count a fifth of the followers' share.
    const Case cases[] = {
        {"regular alone", 2, 0, 0, 0.0, 20.0, 0.02 * 1.6 * 100.0},
        {"wimp with followers", 1, 2, 0, 0.0, 20.0 / 15.0 * 21.0, 0.015 * 1.6 * 100.0},
        {"level boss with followers", 5, 2, 0, 0.0, 336.0 / 15.0 * 45.0, 0.24 * 1.6 * 100.0},
        {"end boss alone", 6, 0, 0, 0.0, 400.0, 1.4 * 1.6 * 100.0},
        {"beyond the editor's settings", 7, 2, 0, 0.0, 280.0 / 15.0 * 45.0, 100.0},
        {"hard", 2, 0, 1, 0.0, 1.2 * 20.0, 0.02 * 1.6 * 100.0},
        {"easy", 2, 0, -1, 0.0, 0.6 * 20.0, 0.02 * 1.6 * 100.0},
        {"impossible", 2, 0, 2, 0.0, 1.4 * 20.0, 0.02 * 1.6 * 100.0},
        {"armor capped at 0.9", 2, 0, 0, 150.0, 38.0, 0.02 * 1.6 * 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        freshWorld();
        testsupport::freshSession();
        session().setDifficulty(c.difficulty);
        Actor* p = makePlayer();
        p->setVariable(VarArmor, c.armor);
        for (int i = 0; i < c.followers; ++i) armed(1 + i, -2.0f - i)->aiBrain->leaderId = p->id;
        Actor* b = scaledBot(c.setting);
        EXPECT_EQ(b->autoDifficulty, 0);
        EXPECT_NEAR(b->getVariable(VarHealth), c.health, 1e-9);
        EXPECT_NEAR(b->getVariable(VarMaxHealthOverride), c.health, 1e-9);
        EXPECT_NEAR(b->getVariable(20), c.experience, 1e-4);  // kept in single precision
    }
}

TEST_F(AutoDifficultyTest, AnArmedBotUsesItsOwnStrengthAndWithNobodyArmedKeepsItsHealth) {
    makePlayer();
    Actor* b = bot(9, 5.0f, 0.0f, 2);
    InfoHandler::getItemType(kSpear)->meleeDamage[0] = 30.0f;  // twice the player's sword
    give(*b, 0, kSpear, 1);
    b->autoDifficulty = 2;
    session().applyAutoDifficulty(*b);
    EXPECT_DOUBLE_EQ(b->getVariable(VarHealth), 20.0 / 30.0 * 15.0);

    // Without a weapon anywhere the bot keeps its own health (no division by 0), while its
    // setting is cleared and its experience set.
    freshWorld();
    Actor* p = bot(0, 0.0f, 0.0f, 1);
    p->setVariable(VarMaxHealthOverride, 100.0);
    session().playerId = 0;
    Actor* unarmed = scaledBot(2);
    EXPECT_EQ(unarmed->autoDifficulty, 0);
    EXPECT_DOUBLE_EQ(unarmed->getVariable(VarHealth), 100.0);
    EXPECT_DOUBLE_EQ(unarmed->getVariable(VarMaxHealthOverride), 0.0);
    EXPECT_NEAR(unarmed->getVariable(20), 0.02 * 1.6 * 100.0, 1e-4);
}

} // namespace
