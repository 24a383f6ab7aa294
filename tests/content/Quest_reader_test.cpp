// Quests and the documented global flags.
#include <gtest/gtest.h>

#include "content/ContentFixture.h"
#include "content/MainMapLocation.h"
#include "content/Quest.h"

namespace {

using contenttest::reports;

class QuestTest : public contenttest::ContentFixture {};

// Section "eels" holds six keys: "name" and "description" fill fields, the others become states,
// and the second "start" adds no further state.
TEST_F(QuestTest, StatesAreEveryOtherKeyInOrderOfFirstAppearance) {
    writeMain("script/quests.ini",
        "[eels]\nstart=Catch the eels.\nname=The Eel Traps\nmiddle=Two traps left.\\nHurry.\ndescription=Old Marra's traps.\n"
        "done=The traps are full.\nstart=ignored repeat\n[peat]\nName=Cut Peat\n");
    activateMod(false);
    InfoHandler::loadQuests();
    // There is one quest per section, "eels" and "peat".
    ASSERT_EQ(questTable.size(), 2u);
    const Quest* quest = InfoHandler::getQuest("eels");
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->name, "The Eel Traps");
    EXPECT_EQ(quest->description, "Old Marra's traps.");
    // Without a belongsToMap key the quest belongs to no map and the field stays empty.
    EXPECT_EQ(quest->belongsToMap, "");
    std::vector<std::string> keys;
    for (const QuestStateText& state : quest->states) keys.push_back(state.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"start", "middle", "done"}));
    ASSERT_NE(quest->getStateText("start"), nullptr);
    // The first value of the repeated "start" is the one kept, not "ignored repeat".
    EXPECT_EQ(quest->getStateText("start")->text, "Catch the eels.");
    // The file holds a backslash followed by n, and the reader turns it into a line break.
    EXPECT_EQ(quest->getStateText("middle")->text, "Two traps left.\nHurry.");
    // State keys and quest ids are both looked up with their exact letter case.
    EXPECT_EQ(quest->getStateText("START"), nullptr);
    EXPECT_EQ(InfoHandler::getQuest("Eels"), nullptr);

    // "Name" is the quest's name (the ini layer ignores letter case) and, not being the
    // exact key "name", a state as well.
    const Quest* peat = InfoHandler::getQuest("peat");
    ASSERT_NE(peat, nullptr);
    EXPECT_EQ(peat->name, "Cut Peat");
    ASSERT_EQ(peat->states.size(), 1u);
    EXPECT_EQ(peat->states[0].key, "Name");
    EXPECT_EQ(peat->states[0].text, "Cut Peat");
}

// The mod's script/quests.ini stands in for the main one, and script_add/quests.ini is read after
// it.
TEST_F(QuestTest, TheFirstFileAnswersForARepeatedIdAndTheModReplacesScriptFiles) {
    writeMain("script/quests.ini", "[main]\nname=Main only\n");
    writeMod("script/quests.ini", "[peat]\nname=First\n");
    writeMod("script_add/quests.ini", "[peat]\nname=Second\n[extra]\n");
    activateMod(false);
    InfoHandler::loadQuests();
    // Both "peat" sections stay in the table, along with "extra", so there are three entries.
    ASSERT_EQ(questTable.size(), 3u);
    EXPECT_EQ(InfoHandler::getQuest("peat")->name, "First");
    EXPECT_EQ(InfoHandler::getQuest("main"), nullptr);
    // A section with no keys is still a quest.
    EXPECT_NE(InfoHandler::getQuest("extra"), nullptr);
}

// The only test that meets an unknown map: the reminder lasts for the whole program run.
TEST_F(QuestTest, AnUnknownMapIsReportedOncePerRunAndTheQuestStays) {
    writeMain("script/mainmap.ini", "[Tallowfen]\nmap=home\n");
    writeMain("script/quests.ini",
        "[ok]\nbelongsToMap=Tallowfen\n[lost]\nbelongsToMap=Drowned Abbey\n[lost2]\nbelongsToMap=Nowhere\n");
    activateMod(true);
    // Locations load first, since each belongsToMap is checked against the map names they define.
    InfoHandler::loadMainMapLocations();
    InfoHandler::loadQuests();
    ASSERT_EQ(questTable.size(), 3u);
    // The "Nowhere" of lost2 is unknown too, but only the first unknown map of the run is
    // reported.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0],
        "Error loading quest lost value belongsToMap. Can't find a map named: Drowned Abbey.");
    InfoHandler::loadQuests();
    EXPECT_EQ(reports().size(), 1u); // not again, also not after a reload
    EXPECT_EQ(questTable.size(), 3u);
}

} // namespace
