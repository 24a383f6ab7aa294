// The value lists the script editor offers per parameter kind, on a small content root.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "content/ContentFixture.h"
#include "content/GlobalFlag.h"
#include "content/LoadInfo.h"
#include "content/Quest.h"
#include "engine/TextHelpers.h"
#include "script/ScriptParameterChoices.h"
#include "singleplayer/SinglePlayer.h"

namespace {

using Choices = std::vector<ScriptParameterChoice>;
using Texts = std::vector<std::string>;

Texts values(const Choices& choices) {
    Texts out;
    for (const ScriptParameterChoice& c : choices) out.push_back(c.value);
    return out;
}
Texts helps(const Choices& choices) {
    Texts out;
    for (const ScriptParameterChoice& c : choices) out.push_back(c.help);
    return out;
}

// An object file: its 32-bit length, then that many bytes.
std::string objectFile(const std::string& content) {
    const uint32_t n = static_cast<uint32_t>(content.size());
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    return bytes + content;
}

std::vector<StoredScriptParameter> params(const Texts& texts) {
    std::vector<StoredScriptParameter> out;
    for (const std::string& t : texts) out.push_back({1, t});
    return out;
}

class ScriptParameterChoicesTest : public contenttest::ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        getSinglePlayer().difficulty = 0;
        // Side 2 is a gap below side 3: the table holds a stand-in slot carrying its name.
        writeMain("script/sides.ini", "[Player]\nid=0\n[Fenfolk]\nid=1\n[Marsh]\nid=3\n");
        writeMain("script/sounds.ini", "[croak]\nfiles=croak.ogg\n[splash]\nfiles=splash.ogg\n");
        writeMain("script/hardcodedsounds.ini", "[click]\nfiles=click.ogg\n");
        // The knife becomes the cleaver on hard difficulty; items without "|" are their own
        // category.
        writeMain("script/items.ini",
            "[Tools|Knife]\nid=1\nhardDifficultyReplace=Tools|Cleaver\n[Reeds|Rush]\nid=2\n"
            "[Tools|Cleaver]\nid=3\n[Lantern]\nid=4\n");
        // Slot 0 holds a race but is never offered; slot 2 stays empty.
        writeMain("script/races.ini", "[Nobody]\nid=0\n[Toad]\nid=1\n[Heron]\nid=3\n[Eel]\nid=4\n");
        writeMain("script/particles.ini", "[mist]\nid=5\n[ember]\nid=1\n[spark]\nid=3\n");
        writeMain("objects/hut.ob2", objectFile("hut"));
        writeMain("objects/camp/tent.ob2", objectFile("tent"));
        writeMain("script/mainmap.ini", "[Tallowfen]\nmap=home\n");
        writeMain("script/quests.ini",
            "[eels]\nname=The Eel Traps\nstart=Catch the eels.\nmiddle=Two left.\ndone=Full.\n[peat]\nname=Cut Peat\n");
        writeMain("script/globalflags.ini", "[marraMet]\nusage=Set when Marra spoke.\n[bellRung]\n");
        activateMainContent();
        load_info();
        contenttest::reports().clear();
    }
    void TearDown() override {
        getSinglePlayer().difficulty = 0;
        ContentFixture::TearDown();
    }
};

TEST_F(ScriptParameterChoicesTest, EveryKindGivesItsListInOrder) {
    struct Case {
        std::string kind;
        Texts values;
        Texts helps; // empty: every help empty
    };
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"sides", {"Player", "Fenfolk", "Marsh", "Marsh"}, {}},
        {"items", {"Knife", "Cleaver", "Rush", "Lantern"}, {}},
        {"races", {"Toad", "Heron", "Eel"}, {}},
        {"questName", {"eels", "peat"}, {"The Eel Traps", "Cut Peat"}},
        {"particles", {"ember", "spark", "mist"}, {}},
        {"scriptActivationType", {"Use", "Start", "StartRandom", "Timed", "Never", "UseAsUI", "Death", "Damaged", "Hit"},
         {}},
        {"sound", {"croak", "splash", "click"}, {}},
        {"objectfile", {"hut", "camp/tent"}, {}},
        {"globalflag", {"marraMet", "bellRung"}, {"Set when Marra spoke.", ""}},
        // Kinds without a list of their own, and kinds in another letter case, give themselves.
        {"Sides", {"Sides"}, {}},
        {"ITEMS", {"ITEMS"}, {}},
        {"actorSelector", {"actorSelector"}, {}},
        {"target", {"target"}, {}},
        {"distance", {"distance"}, {}},
        {"questname", {"questname"}, {}},
        {" sound", {" sound"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind \"" + c.kind + "\"");
        const Choices choices = getScriptParameterChoices({}, c.kind);
        EXPECT_EQ(values(choices), c.values);
        EXPECT_EQ(helps(choices), c.helps.empty() ? Texts(c.values.size()) : c.helps);
    }
    EXPECT_TRUE(contenttest::reports().empty());
}

TEST_F(ScriptParameterChoicesTest, BoolAndOtherEditorKindsComeBackAsThemselves) {
    // The editor has its own pickers for these; asked anyway, they are answered like any
    // kind without a list, whatever the component's parameters hold.
    const Choices flags = getScriptParameterChoices(params({"eels"}), "Bool");
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0].value, "Bool");
    EXPECT_EQ(flags[0].help, "");
}

TEST_F(ScriptParameterChoicesTest, ItemsFollowTheCurrentDifficulty) {
    getSinglePlayer().difficulty = 1; // hard
    EXPECT_EQ(values(getScriptParameterChoices({}, "items")), (Texts{"Cleaver", "Cleaver", "Rush", "Lantern"}));
    getSinglePlayer().difficulty = -1; // easy: no easy replacement written
    EXPECT_EQ(values(getScriptParameterChoices({}, "items")), (Texts{"Knife", "Cleaver", "Rush", "Lantern"}));
}

TEST_F(ScriptParameterChoicesTest, QuestStatesComeFromTheQuestTheFirstParameterNames) {
    const Choices states = getScriptParameterChoices(params({"eels", "ignored"}), "questState");
    EXPECT_EQ(values(states), (Texts{"start", "middle", "done"}));
    EXPECT_EQ(helps(states), (Texts{"Catch the eels.", "Two left.", "Full."}));

    // No stored parameter, a name no quest has (ids are case-sensitive), a quest without
    // states, or the quest named only by a later parameter: nothing.
    const std::vector<std::vector<StoredScriptParameter>> none = {
        {}, params({"nope"}), params({"Eels"}), params({""}), params({"peat"}), params({"", "eels"})};
    for (const auto& p : none) EXPECT_TRUE(getScriptParameterChoices(p, "questState").empty());
}

TEST_F(ScriptParameterChoicesTest, QuestsAndGlobalFlagsAreReadAnewAtEveryCall) {
    // Written while the editor runs: offered at once, without a content load.
    writeMain("script/quests.ini", "[bell]\nname=The Bell\nrung=It rang.\n");
    writeMain("script/globalflags.ini", "[fogLifted]\nusage=u\n");
    EXPECT_EQ(values(getScriptParameterChoices({}, "questName")), (Texts{"bell"}));
    EXPECT_EQ(values(getScriptParameterChoices(params({"bell"}), "questState")), (Texts{"rung"}));
    EXPECT_EQ(questTable.size(), 1u);
    EXPECT_EQ(values(getScriptParameterChoices({}, "globalflag")), (Texts{"fogLifted"}));
    EXPECT_EQ(globalFlagTable.size(), 1u);

    // The other kinds read the loaded tables only.
    writeMain("script/sounds.ini", "[new]\nfiles=new.ogg\n");
    EXPECT_EQ(values(getScriptParameterChoices({}, "sound")), (Texts{"croak", "splash", "click"}));
}

TEST_F(ScriptParameterChoicesTest, ActorVariablesAreTheFixedTableWithHelpTexts) {
    const Choices vars = getScriptParameterChoices({}, "actorvariable");
    ASSERT_EQ(vars.size(), 45u);
    struct Row {
        size_t index;
        const char* value;
        const char* help;
    };
    const Row rows[] = {
        {0, "money", "Bot's money amount. Usable for merchants, or player."},
        {1, "health", "Bot's health. Setting it to 0 or below kills the bot."},
        {9, "block", "Chance percent to completely block all attacks. Automatically increased by the item parameter "
                     "blockChance. (0-1)"},
        {17, "regeneratehealth",
         "Amount of health to refill. Used in health potions. Can also be used to reduce health steadily."},
        {25, "poisonImmunityTime", "Amount of time that poisons have no effect for this bot."},
        {26, "preventManaRegenerationTime",
         "Amount of time that the player is forced to the combat mana regeneration, even outside combat."},
        {34, "this", "ID number of this object."},
        {37, "sunAngle", "The current sun angle in degrees. Cannot be set."},
        {39, "immuneToDamage", "Cumulative with immuneToDamage in races.ini. 0=false, 1=true"},
        {43, "projectileinaccuracy", "Added inaccuracy to all fireProjectile calls. Specified in Radians."},
        {44, "seedistanceadd", "Added range to the race seeDistance. Affects ranged weapon firing."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(vars[row.index].value, row.value) << row.index;
        EXPECT_EQ(vars[row.index].help, row.help) << row.index;
    }
    const Texts names = values(vars);
    const Texts temps(names.begin() + 29, names.begin() + 34);
    EXPECT_EQ(temps, (Texts{"agilitytemp", "constitutiontemp", "dexteritytemp", "strengthtemp", "intelligencetemp"}));
    for (size_t i = 29; i < 34; ++i)
        EXPECT_EQ(vars[i].help, "Amount of stat to show in the bonus ability counters. Purely visual.");

    // Every name once, even ignoring letter case (variables are named case-insensitively),
    // and every entry has help.
    std::set<std::string> lower;
    for (const ScriptParameterChoice& c : vars) {
        lower.insert(toLowerCase(c.value));
        EXPECT_FALSE(c.help.empty()) << c.value;
    }
    EXPECT_EQ(lower.size(), 45u);
}

TEST_F(ScriptParameterChoicesTest, EmptyTablesGiveEmptyListsForTheContentKinds) {
    // A content root with nothing in it.
    for (const char* file : {"sides.ini", "sounds.ini", "hardcodedsounds.ini", "items.ini", "races.ini",
                             "particles.ini", "quests.ini", "globalflags.ini", "mainmap.ini"})
        std::filesystem::remove(root_ + "/mainmod/script/" + file);
    std::filesystem::remove_all(root_ + "/mainmod/objects");
    reindex();
    load_info();
    for (const char* kind : {"sides", "items", "races", "questName", "questState", "particles", "sound",
                             "objectfile", "globalflag"})
        EXPECT_TRUE(getScriptParameterChoices(params({"eels"}), kind).empty()) << kind;
    // Lists that do not come from the content stay.
    EXPECT_EQ(getScriptParameterChoices({}, "scriptActivationType").size(), 9u);
    EXPECT_EQ(getScriptParameterChoices({}, "actorvariable").size(), 45u);
}

} // namespace
