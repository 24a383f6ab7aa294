// Documented global flags and the question about undocumented ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "content/ContentFixture.h"
#include "content/GlobalFlag.h"
#include "engine/IniFile.h"
#include "graphics/View.h"
#include "support/TempFolder.h"

namespace {

using contenttest::reports;

// One message box raised by the code under test, as the scripted view recorded it, so a test can
// check its caption, its text and whether only OK was offered.
struct Question {
    std::string caption;
    std::string text;
    bool okOnly;
};

// Function-local static so the record outlives each test's lambda; SetUp clears it, otherwise
// questions left over from an earlier test would be counted again.
std::vector<Question>& questions() {
    static std::vector<Question> asked;
    return asked;
}
// The answer every scripted message box gives back: false means No, and tests set it to true
// before a check to take the Yes path.
bool answerYes = false;

class GlobalFlagTest : public contenttest::ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        questions().clear();
        answerYes = false;
        ScriptedView script;
        // The lambda captures nothing and reaches the record and the answer only through the
        // globals above.
        script.onMessageBox = [](const std::string& caption, const std::string& text, bool okOnly) {
            questions().push_back({caption, text, okOnly});
            return answerYes;
        };
        // The script is installed before view_ is built; TearDown undoes these steps in reverse
        // order.
        useScriptedViewForTests(script);
        view_.emplace();
        theView = &*view_;
        captureReports();
    }
    void TearDown() override {
        // theView is cleared before view_ is destroyed, so the global pointer never refers to a
        // destroyed View.
        theView = nullptr;
        view_.reset();
        useScriptedViewForTests(std::nullopt);
        ContentFixture::TearDown();
    }
    // The path where a Yes answer is expected to write the active mod's flag file.
    std::string modFlagFile() const { return modFolder_ + "/script/globalflags.ini"; }

    std::optional<View> view_;
};

TEST_F(GlobalFlagTest, FlagsOfBothFilesAreDocumented) {
    writeMain("script/globalflags.ini", "[marraMet]\nusage=Met Marra.\n[sluiceShut]\n");
    writeMain("script_add/globalflags.ini", "[ferryPaid]\nusage=Paid.\n");
    activateMod(true);
    InfoHandler::loadGlobalFlags();
    // Entries from script/ come first, then those from script_add/, so index 2 holds the one flag
    // of the second file.
    ASSERT_EQ(globalFlagTable.size(), 3u);
    EXPECT_EQ(globalFlagTable[0].name, "marraMet");
    EXPECT_EQ(globalFlagTable[0].usage, "Met Marra.");
    // sluiceShut has no usage key and still loads, with an empty usage.
    EXPECT_EQ(globalFlagTable[1].usage, "");
    EXPECT_EQ(globalFlagTable[2].name, "ferryPaid");
    EXPECT_EQ(globalFlagNames.size(), 3u);

    // The empty name is in the list too; neither it nor any documented name raises a question.
    for (const char* name : {"marraMet", "sluiceShut", "ferryPaid", ""}) InfoHandler::checkGlobalFlag(name);
    EXPECT_TRUE(questions().empty());
}

TEST_F(GlobalFlagTest, AnOwnModIsAskedOncePerNamePerLoad) {
    activateMod(true);
    InfoHandler::loadGlobalFlags();
    InfoHandler::checkGlobalFlag("eelsCounted");
    // The repeated check of the same name in the same load must not ask a second time.
    InfoHandler::checkGlobalFlag("eelsCounted");
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0].caption, "Undocumented Global Flag");
    EXPECT_EQ(questions()[0].text,
        "Using an undocumented global flag: \"eelsCounted\"\nDo you want to add it to globalflags.ini?");
    EXPECT_FALSE(questions()[0].okOnly);
    EXPECT_FALSE(testsupport::fileExists(modFlagFile())); // answered No

    InfoHandler::loadGlobalFlags(); // No is asked again after the next load
    InfoHandler::checkGlobalFlag("eelsCounted");
    EXPECT_EQ(questions().size(), 2u);
}

TEST_F(GlobalFlagTest, YesCreatesTheOwnModsFileAndReloads) {
    writeMain("script/globalflags.ini", "[marraMet]\nusage=Met Marra.\n");
    activateMod(true);
    InfoHandler::loadGlobalFlags();
    answerYes = true;
    InfoHandler::checkGlobalFlag("eelsCounted");
    ASSERT_TRUE(testsupport::fileExists(modFlagFile()));
    {
        IniFile written = IniFile::open(modFlagFile());
        EXPECT_EQ(written.getSections(), std::vector<std::string>{"eelsCounted"});
        // A Yes writes a section for the name with an empty usage value.
        EXPECT_EQ(written.getAllValues("eelsCounted", "usage"), std::vector<std::string>{""});
    }
    // The reload reads the mod's new file, which now replaces the main content's.
    ASSERT_EQ(globalFlagTable.size(), 1u);
    // marraMet from the main content is gone, because the mod's file replaces it rather than
    // adding to it.
    EXPECT_EQ(globalFlagTable[0].name, "eelsCounted");

    // A second Yes extends the file and keeps what was there.
    InfoHandler::checkGlobalFlag("peatDry");
    IniFile extended = IniFile::open(modFlagFile());
    EXPECT_EQ(extended.getSections(), (std::vector<std::string>{"eelsCounted", "peatDry"}));
    // Each Yes reloads the flags, so the table grows from 1 to 2 entries.
    EXPECT_EQ(globalFlagTable.size(), 2u);
    EXPECT_EQ(questions().size(), 2u);
}

TEST_F(GlobalFlagTest, YesMakesTheScriptFolderOfAModWithoutOne) {
    writeMain("script/globalflags.ini", "[marraMet]\n");
    writeMod("graphics/peat.png", "picture"); // the mod folder exists, its "script/" not
    // With script/ removed, the Yes path must create that folder before it can write the file.
    std::filesystem::remove_all(modFolder_ + "/script");
    activateMod(true);
    InfoHandler::loadGlobalFlags();
    answerYes = true;
    InfoHandler::checkGlobalFlag("eelsCounted");
    ASSERT_TRUE(testsupport::fileExists(modFlagFile()));
    EXPECT_EQ(IniFile::open(modFlagFile()).getSections(), std::vector<std::string>{"eelsCounted"});
    ASSERT_EQ(globalFlagTable.size(), 1u);
    EXPECT_EQ(globalFlagTable[0].name, "eelsCounted");
}

TEST_F(GlobalFlagTest, ADownloadedModOrTheMainContentWithoutDeveloperModeIsNeverAsked) {
    activateMod(false);
    InfoHandler::loadGlobalFlags();
    answerYes = true;
    InfoHandler::checkGlobalFlag("eelsCounted");
    // After activateMod(false) and then the main content, answerYes is true, yet neither check
    // asks anything or writes a file.
    activateMainContent();
    InfoHandler::checkGlobalFlag("eelsCounted");
    EXPECT_TRUE(questions().empty());
    EXPECT_FALSE(testsupport::fileExists(modFlagFile()));
}

TEST_F(GlobalFlagTest, NamesThatWouldBreakTheFileAreReportedNotWritten) {
    writeMod("script/globalflags.ini", "[kept]\nusage=Stays.\n");
    activateMod(true);
    InfoHandler::loadGlobalFlags();
    answerYes = true;
    const std::string before = testsupport::readFile(modFlagFile());
    // Each name holds a bracket, an equals sign, a semicolon, a newline or a carriage return.
    const char* names[] = {"a]b", "[x", "k=v", "semi;colon", "line\nbreak", "cr\rname"};
    for (const char* name : names) {
        reports().clear();
        InfoHandler::checkGlobalFlag(name);
        // Exactly one report per bad name, and it contains the name itself.
        ASSERT_EQ(reports().size(), 1u) << name;
        EXPECT_NE(reports()[0].find(name), std::string::npos);
        InfoHandler::checkGlobalFlag(name); // not reported or asked again in this load
        EXPECT_EQ(reports().size(), 1u) << name;
    }
    EXPECT_TRUE(questions().empty());
    // The file is unchanged byte for byte, and the table still holds only "kept".
    EXPECT_EQ(testsupport::readFile(modFlagFile()), before);
    EXPECT_EQ(globalFlagTable.size(), 1u);
}

} // namespace
