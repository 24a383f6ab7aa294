// Sides from "script/sides.ini": slots by id, placeholders, relations both ways, the id
// window and repeated ids.
#include <gtest/gtest.h>

#include "content/ContentFixture.h"
#include "content/Side.h"
#include "engine/ModConfig.h"

namespace {

using contenttest::reports;

class SideTest : public contenttest::ContentFixture {
protected:
    // Each call replaces what the last one read: the loop below loads four files in turn and still
    // finds exactly two sides each time.
    void load(const std::string& text) {
        writeMod("script/sides.ini", text);
        activateMod(true);
        InfoHandler::loadSides(getModConfig().resolvePath("script/sides.ini"));
    }
    // Uses at(), so an index past the relations vector throws instead of reading out of range; the
    // side for the first index must exist, because the pointer is dereferenced.
    float relation(uint8_t a, uint8_t b) { return InfoHandler::getSide(a)->relations.at(b); }
};

TEST_F(SideTest, RelationsAreSetBothWaysAndTheLaterSectionWins) {
    struct Case {
        const char* name;
        const char* text;
        float expected;
    };
    // In "both given" the later section [B] sets -3 over the 5 from [A], and that value lands in
    // both directions; a given -10 leaves the relation at 0, the same as an absent key.
    const Case cases[] = {
        {"both given", "[A]\nid=0\nB=5\n[B]\nid=1\nA=-3\n", -3.0f},
        {"one given", "[A]\nid=0\nB=5\n[B]\nid=1\n", 5.0f},
        {"none given", "[A]\nid=0\n[B]\nid=1\n", 0.0f},
        {"-10 means none", "[A]\nid=0\nB=-10\n[B]\nid=1\n", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.text);
        ASSERT_EQ(sideTable.size(), 2u);
        EXPECT_EQ(relation(0, 1), c.expected);
        EXPECT_EQ(relation(1, 0), c.expected);
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(SideTest, AGapIsFilledWithPlaceholdersCarryingTheLaterSidesName) {
    // Ids 0 and 2 are given with nothing at 1, so slot 1 is filled by a placeholder that copies
    // the name and id of the side read after the gap.
    load("[Fenfolk]\nid=0\n[Mirelings]\nid=2\nMirelings=7\n");
    ASSERT_EQ(sideTable.size(), 3u);
    EXPECT_FALSE(sideTable[0].isPlaceholder);
    EXPECT_TRUE(sideTable[1].isPlaceholder);
    EXPECT_EQ(sideTable[1].name, "Mirelings");
    EXPECT_EQ(sideTable[1].id, 2);
    EXPECT_FALSE(sideTable[2].isPlaceholder);
    // The placeholder comes first in the table, so the name finds it.
    EXPECT_EQ(InfoHandler::getSideIndex("Mirelings"), 1);
    EXPECT_EQ(InfoHandler::getSideIndex("Fenfolk"), 0);
    // An unknown name answers 0, the same index as the first side.
    EXPECT_EQ(InfoHandler::getSideIndex("Nobody"), 0);
    for (const Side& side : sideTable) EXPECT_EQ(side.relations.size(), 3u);
    // A side's own name sets its relation to itself.
    EXPECT_EQ(relation(2, 2), 7.0f);
    // The table holds ids 0 to 2, so 3 and the top uint8_t value 255 find no side.
    EXPECT_EQ(InfoHandler::getSide(3), nullptr);
    EXPECT_EQ(InfoHandler::getSide(255), nullptr);
}

TEST_F(SideTest, ARepeatedIdIsReportedAndTheLaterSectionIsStored) {
    // Id 3 alone grows the table to four slots, with slots 0 to 2 as placeholders; the second
    // section overwrites slot 3 and one report is made.
    load("[First]\nid=3\n[Second]\nid=3\n");
    ASSERT_EQ(sideTable.size(), 4u);
    EXPECT_EQ(sideTable[3].name, "Second");
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "ERROR: Two sides with ID: 3");
}

TEST_F(SideTest, IdsOutsideZeroTo255AreSkippedWithTheWindowReport) {
    load("[Low]\nid=-1\n[Edge]\nid=255\n[High]\nid=256\n[Huge]\nid=2000000000\n[Zero]\nid=0\n");
    ASSERT_EQ(sideTable.size(), 256u); // the huge id grew nothing
    EXPECT_EQ(sideTable[255].name, "Edge");
    EXPECT_FALSE(sideTable[255].isPlaceholder);
    EXPECT_EQ(sideTable[0].name, "Zero");
    EXPECT_FALSE(sideTable[0].isPlaceholder);
    const std::vector<std::string> expected = {
        "Info Handler: ERROR: Side with ID -1. Should be 0-255.\n",
        "Info Handler: ERROR: Side with ID 256. Should be 0-255.\n",
        "Info Handler: ERROR: Side with ID 2000000000. Should be 0-255.\n",
    };
    EXPECT_EQ(reports(), expected);
}

TEST_F(SideTest, SidesAreReadFromScriptOnlyAndAMissingFileGivesAnEmptyTable) {
    // The mod writes no script/sides.ini, so the resolved path falls back to the main file; the
    // mod's script_add file is never read.
    writeMain("script/sides.ini", "[Main]\nid=0\n");
    writeMod("script_add/sides.ini", "[Added]\nid=1\n");
    activateMod(true);
    InfoHandler::loadSides(getModConfig().resolvePath("script/sides.ini"));
    ASSERT_EQ(sideTable.size(), 1u);
    EXPECT_EQ(sideTable[0].name, "Main");

    // A missing file empties the table, and name lookups then still answer 0.
    InfoHandler::loadSides(getModConfig().resolvePath("script/nothing.ini"));
    EXPECT_TRUE(sideTable.empty());
    EXPECT_EQ(InfoHandler::getSide(0), nullptr);
    EXPECT_EQ(InfoHandler::getSideIndex("Main"), 0);
}

} // namespace
