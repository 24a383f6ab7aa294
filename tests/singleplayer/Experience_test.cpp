// Experience and levels through the session's player: levels need 0, 100, 200 and 400
// points; reaching level 1 runs its script. Scripts are seen through the script runner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/Level.h"
#include "engine/ModConfig.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SessionFixture.h"

namespace {

// Replaces the level table with four levels needing 0, 100, 200 and 400 points and records each
// script text the runner is given in ran; TearDown puts every changed global back.
class ExperienceTest : public sessiontest::SessionFixture {
public:
    // Player variable ids that these tests read as the skill and talent point counts.
    static constexpr int32_t kSkillPoints = 48;
    static constexpr int32_t kTalentPoints = 49;

    void SetUp() override {
        SessionFixture::SetUp();
        // The globals are saved before being changed, so TearDown can restore them for later
        // tests.
        savedLevels_ = levelTable;
        savedFinal_ = finalLevel;
        finalLevel.isFinal = true;  // the record every number beyond the table gives
        savedMultiplier_ = getModConfig().intelligenceMultiplier;
        getModConfig().intelligenceMultiplier = 0.011;
        levelTable.clear();
        for (int32_t requirement : {0, 100, 200, 400}) {
            Level level;
            level.xpRequirement = requirement;
            levelTable.push_back(level);
        }
        // Only level 1 has a script, so ran shows exactly which crossings reached level 1.
        levelTable[1].scripts = {"reached one"};
        scripthooks::setTextRunner([this](int32_t, const std::string& text, int32_t) {
            ran.push_back(text);
            return true;
        });
    }
    void TearDown() override {
        // Cleared before the fixture goes, since the runner captures this and would otherwise
        // write into a destroyed ran.
        scripthooks::setTextRunner({});
        levelTable = savedLevels_;
        finalLevel = savedFinal_;
        getModConfig().intelligenceMultiplier = savedMultiplier_;
        SessionFixture::TearDown();
    }
    double var(int32_t id) const { return player_->getVariable(id); }

    std::vector<std::string> ran;
    std::vector<Level> savedLevels_;
    Level savedFinal_;
    double savedMultiplier_ = 0.0;
};

TEST_F(ExperienceTest, IntelligenceScalesTheGainAndTheIntegerPartIsTaken) {
    struct Case {
        double intelligence;
        int32_t gained;
    };
    // The expected gains fit 100 scaled by 1 + intelligence × 0.011 with the fraction dropped: 20
    // gives 122, while 10 gives 110 because 10 × 0.011 in doubles lands just below 0.11.
    for (const Case& c : {Case{20.0, 122}, Case{10.0, 110}, Case{0.0, 100}}) {
        SCOPED_TRACE(c.intelligence);
        player_->setVariable(VarIntelligence, c.intelligence);
        player_->setVariable(VarExperiencePoints, 0.0);
        player_->setVariable(VarExperienceLevel, 0.0);
        // Each case's 100 points reach level 1 and start the delay, so it is reset to keep one
        // case from holding over the next.
        session().levelUpDelay = 0.0;
        EXPECT_EQ(giveExperience(&session(), 100, false), c.gained);
        EXPECT_EQ(var(VarExperiencePoints), c.gained);
    }
}

TEST_F(ExperienceTest, CrossingARequirementRaisesTheLevelAtOnceAndThePointsLater) {
    player_->setVariable(VarExperiencePoints, 90.0);
    // 90 + 20 = 110 passes the 100 requirement.
    EXPECT_EQ(giveExperience(&session(), 20, false), 20);
    EXPECT_EQ(var(VarExperienceLevel), 1.0);
    EXPECT_EQ(ran, std::vector<std::string>{"reached one"});
    EXPECT_DOUBLE_EQ(session().levelUpDelay, 0.2);
    EXPECT_EQ(var(kSkillPoints), 0.0);  // granted when the delay runs out

    // A second crossing within the delay grants the first level's points at once.
    EXPECT_EQ(giveExperience(&session(), 100, false), 100);
    // 110 + 100 = 210 passes 200 while the first delay still runs.
    EXPECT_EQ(var(VarExperienceLevel), 2.0);
    EXPECT_EQ(var(kSkillPoints), 1.0);
    EXPECT_EQ(var(kTalentPoints), 1.0);
    EXPECT_DOUBLE_EQ(session().levelUpDelay, 0.2);
}

TEST_F(ExperienceTest, AGainPastTwoRequirementsRaisesOnceAndTheNextCallCatchesUp) {
    player_->setVariable(VarExperiencePoints, 90.0);
    // 90 + 160 = 250 passes both 100 and 200, yet the level rises only once.
    giveExperience(&session(), 160, false);
    EXPECT_EQ(var(VarExperiencePoints), 250.0);
    EXPECT_EQ(var(VarExperienceLevel), 1.0);
    // The delay is cleared so the next gain is free to catch up the missed level.
    session().levelUpDelay = 0.0;
    giveExperience(&session(), 1, false);
    EXPECT_EQ(var(VarExperienceLevel), 2.0);
    EXPECT_EQ(var(kSkillPoints), 1.0);  // the caught-up level's points, at once
    EXPECT_EQ(var(VarExperiencePoints), 251.0);
}

TEST_F(ExperienceTest, TheTopLevelRefusesExperience) {
    // Level 3 is the last table entry, so the next level would be the final record.
    player_->setVariable(VarExperienceLevel, 3.0);  // level 4 is beyond the table
    player_->setVariable(VarExperiencePoints, 400.0);
    EXPECT_EQ(giveExperience(&session(), 50, true), 0);
    EXPECT_EQ(var(VarExperiencePoints), 400.0);
}

TEST_F(ExperienceTest, LevelUpChoicesRaiseAttributesRunTheirScriptsAndSpendPoints) {
    getModConfig().strengthScript = "stronger";
    getModConfig().intelligenceScript = "wiser";
    player_->setVariable(kSkillPoints, 3.0);
    player_->setVariable(VarStrength, 2.0);
    session().levelUpWindowOpen = 1;
    // Choices 0, 0 and 4 raise strength twice and intelligence once; 9 matches no attribute, yet
    // all four entries spend a point, so 3 points end at -1.
    session().applyLevelUpChoices("ignored", {0, 0, 4, 9});
    EXPECT_EQ(var(VarStrength), 4.0);
    EXPECT_EQ(var(VarIntelligence), 1.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"stronger", "stronger", "wiser"}));
    EXPECT_EQ(var(kSkillPoints), -1.0);  // one point per entry, the unknown one too
    EXPECT_EQ(session().levelUpFlag, 0);
    EXPECT_EQ(session().levelUpWindowOpen, 0);

    player_->setVariable(kSkillPoints, 1.0);
    session().applyLevelUpChoices("", {1});
    EXPECT_EQ(session().levelUpFlag, 1);
    // These script names are not restored by TearDown, so they are cleared here.
    getModConfig().strengthScript.clear();
    getModConfig().intelligenceScript.clear();
}

} // namespace
