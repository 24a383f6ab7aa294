// The shared loader rules: id windows, the next free id and the report texts.
#include <gtest/gtest.h>

#include <set>

#include "content/ContentFixture.h"
#include "content/LoaderConventions.h"
#include "engine/IniFile.h"

namespace {

using contenttest::reports;

// Adds nothing of its own; each test uses the fixture's mod activation, file writers, report list
// and log text.
class LoaderConventionsTest : public contenttest::ContentFixture {};

TEST_F(LoaderConventionsTest, IdWindowsIncludeBothEnds) {
    activateMod(true);
    struct Case {
        int32_t id, start, end;
        bool inside;
    };
    // Each window is closed at both ends. With 0-10000, both 0 and 10000 pass while -1 and 10001
    // fail. A window starting at 10000 refuses 9999 and 20001.
    const Case cases[] = {
        {0, 0, 10000, true},       {10000, 0, 10000, true},      {10001, 0, 10000, false},
        {-1, 0, 10000, false},     {10000, 10000, 20000, true},  {20000, 10000, 20000, true},
        {9999, 10000, 20000, false}, {20001, 10000, 20000, false}, {500, 500, 1000, true},
    };
    for (const Case& c : cases) {
        // Cleared for each case so the count below belongs to that one call: an id inside adds no
        // report, one outside adds exactly one.
        reports().clear();
        EXPECT_EQ(InfoHandler::checkIdWindow("Race", c.id, c.start, c.end), c.inside) << c.id;
        EXPECT_EQ(reports().size(), c.inside ? 0u : 1u) << c.id;
    }
    reports().clear();
    InfoHandler::checkIdWindow("Race", 10001, 0, 10000);
    // The report names the kind, the id and the window as "start-end", and ends with a newline.
    EXPECT_EQ(reports().at(0), "Info Handler: ERROR: Race with ID 10001. Should be 0-10000.\n");
}

TEST_F(LoaderConventionsTest, WindowReportsReachOnlyTheOwnModRule) {
    activateMod(false); // a downloaded mod, developer mode off: dropped, not even logged
    EXPECT_FALSE(InfoHandler::checkIdWindow("Item", 20001, 10000, 20000));
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(logText().find("Item with ID"), std::string::npos);
    EXPECT_FALSE(InfoHandler::ownModRuleApplies());

    // Once the own mod rule applies, the same refused id is both reported and written to the log.
    activateMod(true);
    EXPECT_TRUE(InfoHandler::ownModRuleApplies());
    EXPECT_FALSE(InfoHandler::checkIdWindow("Item", 20001, 10000, 20000));
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_NE(logText().find("Info Handler: ERROR: Item with ID 20001. Should be 10000-20000.\n"), std::string::npos);

    activateMainContent(); // the main content without developer mode
    EXPECT_FALSE(InfoHandler::ownModRuleApplies());
}

TEST_F(LoaderConventionsTest, NextFreeIdSkipsHeldIdsAndIdsOfTheCurrentFile) {
    // Held ids 0, 1, 2 and 5 leave 3 and 4 as the first gaps.
    const std::set<int32_t> held = {0, 1, 2, 5};
    const auto isHeld = [&](int32_t id) { return held.count(id) > 0; };
    EXPECT_EQ(InfoHandler::nextFreeId(0, isHeld, {}), 3);
    // Ids of the current file count as taken too: from 0, the file uses 3 and 4 and 5 is held, so
    // 6 comes back.
    EXPECT_EQ(InfoHandler::nextFreeId(0, isHeld, {3, 4}), 6);
    EXPECT_EQ(InfoHandler::nextFreeId(0, isHeld, {4, 3, 6}), 7); // any order
    // The search starts at the given first id: 10000 is taken by the file, so 10001 comes back.
    EXPECT_EQ(InfoHandler::nextFreeId(10000, isHeld, {10000}), 10001);
    // Unlike the base class message below, the duplicate message has no prefix and no trailing
    // newline.
    EXPECT_EQ(InfoHandler::duplicateIdMessage("races", 5, "Mireling", 3),
        "ERROR: Two races with ID: 5. Mireling was ignored. Next free ID: 3.");
    EXPECT_EQ(InfoHandler::baseClassNotDeclaredMessage("Race", "Mireling", "Fenfolk",
                  "BaseClass race should be declared before the race referencing them."),
        "Info Handler: ERROR: Race: \"Mireling\" baseClass: \"Fenfolk\" not declared. BaseClass race should be "
        "declared before the race referencing them.\n");
}

TEST_F(LoaderConventionsTest, MergedSectionsAndSectionIdsComeFromTheFile) {
    // Section "a" appears twice, with ids 4 and 9; "c" has no id line.
    writeMain("script/things.ini", "[a]\nid=4\n[b]\nid=2\n[a]\nid=9\n[c]\n");
    activateMod(false);
    IniFile ini = InfoHandler::openDefinitionFile("script/things.ini");
    const std::vector<std::string> sections = ini.getSections();
    // Repeated sections merge into one, so three names remain.
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_TRUE(InfoHandler::isMergedSection(ini, "a"));
    EXPECT_FALSE(InfoHandler::isMergedSection(ini, "b"));
    EXPECT_FALSE(InfoHandler::isMergedSection(ini, "c"));
    // A section without an id gives the default -1, the merged "a" gives 4 rather than 9, and the
    // ids come back sorted ascending.
    EXPECT_EQ(InfoHandler::sectionIds(ini, sections, -1), (std::vector<int32_t>{-1, 2, 4}));
}

TEST_F(LoaderConventionsTest, ScriptFilesResolveThroughTheModAndMissingFilesAreEmpty) {
    writeMain("script/things.ini", "[main]\nid=1\n");
    writeMain("script_add/things.ini", "[mainadd]\nid=1\n");
    writeMod("script/things.ini", "[mod]\nid=1\n");
    activateMod(false);
    // A file name yields both the base and the add folder's path, base first.
    EXPECT_EQ(InfoHandler::definitionFilePaths("things.ini"),
        (std::vector<std::string>{"script/things.ini", "script_add/things.ini"}));
    // The mod's copy replaces the main one, while script_add, which the mod lacks, still comes
    // from the main content.
    EXPECT_EQ(InfoHandler::openDefinitionFile("script/things.ini").getSections(), std::vector<std::string>{"mod"});
    EXPECT_EQ(InfoHandler::openDefinitionFile("script_add/things.ini").getSections(),
        std::vector<std::string>{"mainadd"});
    // A missing file opens as an empty file and does not fail.
    EXPECT_TRUE(InfoHandler::openDefinitionFile("script/missing.ini").getSections().empty());
    // A parent step is never followed out of the content folders.
    EXPECT_TRUE(InfoHandler::openDefinitionFile("script/../script/things.ini").getSections().empty());
    // Neither the missing file nor the refused parent step adds a report.
    EXPECT_TRUE(reports().empty());
}

} // namespace
