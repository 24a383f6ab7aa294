// Levels ("script/levels.ini", amended by "script_add/levels.ini") and talents.
#include <gtest/gtest.h>

#include "content/ContentFixture.h"
#include "content/Level.h"
#include "content/Talent.h"
#include "engine/ModConfig.h"

namespace {

using contenttest::reports;

// The path goes through `resolvePath`, so a mod's "script/levels.ini" is read in place of the main
// one, as a later test shows.
class LevelTest : public contenttest::ContentFixture {
protected:
    void loadLevels() { InfoHandler::loadLevels(getModConfig().resolvePath("script/levels.ini")); }
};

TEST_F(LevelTest, RequirementsAreCumulativeAndOutsideNumbersGiveTheFinalLevel) {
    // Four levels, where the last one sets no `xpRequirement` at all.
    writeMain("script/levels.ini",
        "[One]\nxpRequirement=100\n[Two]\nxpRequirement=200\nxpMultiplier=1.5\n[Three]\nxpRequirement=300\n"
        "[Four]\n");
    activateMod(true);
    loadLevels();
    ASSERT_EQ(levelTable.size(), 4u);
    EXPECT_EQ(levelTable[0].xpRequirement, 100);
    // Each requirement adds to the previous total: 100, then 100 + 200 = 300, then 300 + 300 =
    // 600.
    EXPECT_EQ(levelTable[1].xpRequirement, 300);
    EXPECT_EQ(levelTable[2].xpRequirement, 600);
    EXPECT_EQ(levelTable[3].xpRequirement, 601); // a missing key adds 1
    EXPECT_FLOAT_EQ(levelTable[1].xpMultiplier, 1.5f);
    // `xpMultiplier` defaults to 1.0 when the key is missing.
    EXPECT_FLOAT_EQ(levelTable[0].xpMultiplier, 1.0f);
    EXPECT_FALSE(levelTable[0].isFinal);

    // Any number outside 0 to size-1, whether negative, just past the end, or the largest int32,
    // gets the one shared `finalLevel` object.
    for (int32_t number : {-1, 4, 2147483647}) {
        const Level& level = InfoHandler::getLevel(number);
        EXPECT_EQ(&level, &finalLevel);
        EXPECT_TRUE(level.isFinal);
        EXPECT_EQ(level.name, "final level");
        EXPECT_EQ(level.xpRequirement, 2147483647);
        EXPECT_EQ(level.xpMultiplier, 0.0f);
    }
    // An in-range number returns a reference into the table itself.
    EXPECT_EQ(&InfoHandler::getLevel(3), &levelTable[3]);
    EXPECT_NE(logText().find("Info Handler: Load levels\nInfo Handler: Loaded levels\n"), std::string::npos);
    EXPECT_TRUE(reports().empty());
}

TEST_F(LevelTest, ANegativeRequirementIsReportedAndLowersTheTotal) {
    writeMain("script/levels.ini", "[One]\nxpRequirement=100\n[Two]\nxpRequirement=-30\n");
    activateMod(true);
    loadLevels();
    ASSERT_EQ(levelTable.size(), 2u);
    // The negative value is still added after the report: 100 + -30 = 70.
    EXPECT_EQ(levelTable[1].xpRequirement, 70);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "levels.ini: xpRequirement cannot be a negative number\n");
}

TEST_F(LevelTest, ScriptsKeepDigitOrderAndTheAddFileOnlyAmendsKnownLevels) {
    writeMain("script/levels.ini",
        "[One]\nscript0=first\nscript1=\nscript2=third\ntalents=a\n[Two]\ntalents=b, c\nscript9=last\n");
    writeMod("script_add/levels.ini",
        "[Two]\ntalents=d,e\nscript3=added\n[Unknown]\ntalents=x\nscript0=never\n");
    activateMod(true);
    loadLevels();
    ASSERT_EQ(levelTable.size(), 2u); // the add file never adds a level
    // Empty script values are skipped, and scripts are taken in digit order.
    EXPECT_EQ(levelTable[0].scripts, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(levelTable[0].talents, (std::vector<std::string>{"a"}));
    // Talents are split on commas with spaces dropped. The add file appends its talents to a level
    // it knows.
    EXPECT_EQ(levelTable[1].talents, (std::vector<std::string>{"b", "c", "d", "e"}));
    // Scripts from the add file go after the main file's own, whatever their digit.
    EXPECT_EQ(levelTable[1].scripts, (std::vector<std::string>{"last", "added"}));
    EXPECT_TRUE(reports().empty());
}

TEST_F(LevelTest, AModsLevelsFileReplacesTheMainOneAndAMissingFileLeavesOnlyTheFinalLevel) {
    writeMain("script/levels.ini", "[Main1]\n[Main2]\n");
    writeMod("script/levels.ini", "[ModOnly]\nxpRequirement=5\n");
    // Both files are named "script/levels.ini", and only the mod's is read.
    activateMod(false);
    loadLevels();
    ASSERT_EQ(levelTable.size(), 1u);
    EXPECT_EQ(levelTable[0].name, "ModOnly");

    // A path with no file empties the table, so every number then gets the final level.
    InfoHandler::loadLevels(getModConfig().resolvePath("script/none.ini"));
    EXPECT_TRUE(levelTable.empty());
    EXPECT_TRUE(InfoHandler::getLevel(0).isFinal);
}

TEST_F(LevelTest, TalentsTakeTheirDefaultsAndTheFirstOfARepeatedIdAnswers) {
    writeMain("script/talents.ini",
        "[reedwalker]\nname=Reed Walker\ndesc=Walks the reeds\\nunseen.\nx=2\ny=3\nskillLevel=4\n"
        "hiddenUntilRequirementFilled=true\nhideWhenHas=yes\nrequirement=level 2\nicon=reed.png\n"
        "wieldScript=w\nunWieldScript=u\ninitializeScript=i\n[bare]\n");
    writeMod("script_add/talents.ini", "[reedwalker]\nname=Second\n[added]\nname=Added\n");
    // The mod is not the player's own, yet its "script_add" talents are still read.
    activateMod(false);
    InfoHandler::loadTalents();
    // Four entries: the main file's two, then the add file's repeated reedwalker and added.
    ASSERT_EQ(talentTable.size(), 4u);
    const Talent* reed = InfoHandler::getTalent("reedwalker");
    ASSERT_NE(reed, nullptr);
    // The lookup returns the first entry with that id, so the main file's entry answers and the
    // add file's "Second" is not used.
    EXPECT_EQ(reed, &talentTable[0]);
    EXPECT_EQ(reed->name, "Reed Walker");
    // The text "\n" written in the file becomes a real line break.
    EXPECT_EQ(reed->desc, "Walks the reeds\nunseen.");
    EXPECT_EQ(reed->x, 2);
    EXPECT_EQ(reed->y, 3);
    EXPECT_EQ(reed->skillLevel, 4);
    EXPECT_TRUE(reed->hiddenUntilRequirementFilled);
    // "yes" counts as true here.
    EXPECT_TRUE(reed->hideWhenHas);
    EXPECT_EQ(reed->requirement, "level 2");
    EXPECT_EQ(reed->icon, "reed.png");
    EXPECT_EQ(reed->wieldScript, "w");
    EXPECT_EQ(reed->unWieldScript, "u");
    EXPECT_EQ(reed->initializeScript, "i");

    const Talent* bare = InfoHandler::getTalent("bare");
    ASSERT_NE(bare, nullptr);
    // A section with no keys takes the defaults: name "Unnamed", skillLevel 1, hideWhenHas false,
    // x 0.
    EXPECT_EQ(bare->name, "Unnamed");
    EXPECT_EQ(bare->skillLevel, 1);
    EXPECT_FALSE(bare->hideWhenHas);
    EXPECT_EQ(bare->x, 0);
    EXPECT_EQ(talentTable[2].name, "Second");
    EXPECT_NE(InfoHandler::getTalent("added"), nullptr);
    EXPECT_EQ(InfoHandler::getTalent("Reedwalker"), nullptr); // ids match exactly
    EXPECT_NE(logText().find("Info Handler: Load talents\nInfo Handler: Loaded talents\n"), std::string::npos);
}

} // namespace
