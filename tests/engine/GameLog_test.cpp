/*
 * Tests a text log that buffers what its writer methods append, formats printf output into the
 * buffer and echoes it to standard error, and moves the buffer into a file on flush. The first
 * group uses fresh GameLog objects. Each writer is checked against an expected string, and file
 * creation, flushing and unopenable paths are checked against real temporary files. The second
 * group drives the global log through ErrorReportTest. Its SetUp points the log at an empty file
 * and installs developer-mode and device-lost queries that read the file-level flags, so each test
 * steers reporting by setting those flags and the active mod.
 */
#include "engine/GameLog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ModConfig.h"
#include "platform/DirectXErrors.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"

namespace {

// Plain %f is the spelling the float and double writers must match. The 512-byte buffer holds the
// full expansion of DBL_MAX, which runs past 300 characters, as the last check of the table test
// confirms.
std::string fixedText(double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

TEST(GameLogTest, WritersAppendAsTabled) {
    struct Case {
        const char* name;
        void (*write)(GameLog&);
        std::string expected;
    };
    // Each case writes after a "<" already in the buffer, so the comparison also proves that
    // writers append rather than replace. A null C string appends nothing.
    const std::vector<Case> cases = {
        {"text", [](GameLog& l) { l.writeText(std::string("abc def")); }, "abc def"},
        {"text pointer", [](GameLog& l) { l.writeText("xyz"); }, "xyz"},
        {"null text", [](GameLog& l) { l.writeText(static_cast<const char*>(nullptr)); }, ""},
        {"line", [](GameLog& l) { l.writeLine("x"); }, "x\n"},
        {"int", [](GameLog& l) { l.writeInt(-42); }, "-42"},
        {"int min", [](GameLog& l) { l.writeInt(INT32_MIN); }, "-2147483648"},
        {"short", [](GameLog& l) { l.writeShort(-32768); }, "-32768"},
        {"unsigned max", [](GameLog& l) { l.writeUnsigned(4294967295u); }, "4294967295"},
        {"float", [](GameLog& l) { l.writeFloat(1.5f); }, "1.500000"},
        {"double", [](GameLog& l) { l.writeDouble(2.5); }, "2.500000"},
        {"negative double", [](GameLog& l) { l.writeDouble(-0.125); }, "-0.125000"},
        {"char", [](GameLog& l) { l.writeChar('q'); }, "q"},
        {"bool false", [](GameLog& l) { l.writeBool(false); }, "false"},
        {"bool true", [](GameLog& l) { l.writeBool(true); }, "true"},
        // Numbers longer than the old 19-character buffer are written whole.
        {"huge double", [](GameLog& l) { l.writeDouble(-DBL_MAX); }, fixedText(-DBL_MAX)},
        {"huge float", [](GameLog& l) { l.writeFloat(FLT_MAX); }, fixedText(FLT_MAX)},
    };
    for (const Case& c : cases) {
        // A fresh log per case keeps one writer's output out of the next case's expected text.
        GameLog log;
        log.writeText("<");
        c.write(log);
        EXPECT_EQ(log.text(), "<" + c.expected) << c.name;
    }
    // Guards the two huge cases: if %f gave a short string here, they would not exercise long
    // numbers at all.
    EXPECT_GT(fixedText(-DBL_MAX).size(), 300u);
}

TEST(GameLogTest, WritePointerUsesThePointerFormat) {
    int value = 0;
    char expected[64];
    // %p is spelled differently across C libraries, so the expected text comes from the same
    // library instead of a fixed string.
    std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(&value));
    GameLog log;
    log.writePointer(&value);
    EXPECT_EQ(log.text(), expected);
}

TEST(GameLogTest, WritersChain) {
    GameLog log;
    // Each writer returns the log itself, which lets calls chain; writeLine with an empty string
    // appends only the newline.
    log.writeText("a=").writeInt(1).writeChar(',').writeBool(true).writeLine("");
    EXPECT_EQ(log.text(), "a=1,true\n");
}

TEST(GameLogTest, PrintfFormatsAndEchoesTheTextAlone) {
    GameLog log;
    errno = ENOENT; // a stale error number must not show up in the echo
    testing::internal::CaptureStderr();
    log.printf("%s(%d) : %s\n", "view", 12, "bad");
    const std::string echoed = testing::internal::GetCapturedStderr();
    // Buffer and standard error both receive exactly the formatted text, with nothing added before
    // or after.
    EXPECT_EQ(log.text(), "view(12) : bad\n");
    EXPECT_EQ(echoed, "view(12) : bad\n");
}

TEST(GameLogTest, PrintfCutsAt2047Characters) {
    GameLog log;
    const std::string longText(5000, 'x');
    testing::internal::CaptureStderr();
    log.printf("%s", longText.c_str());
    const std::string echoed = testing::internal::GetCapturedStderr();
    // A 5000-character argument is cut to 2047 characters in both places; the rest is dropped
    // rather than appended in further pieces.
    EXPECT_EQ(log.text(), std::string(2047, 'x'));
    EXPECT_EQ(echoed, std::string(2047, 'x'));
}

TEST(GameLogTest, SetFileCreatesTheFileEmpty) {
    const std::string folder = testsupport::makeTempFolder("gamelog-");
    const std::string path = folder + "/log.txt";
    testsupport::writeFile(path, "old contents\n");
    GameLog log;
    // setFile truncates an existing file at once, before any flush, and fileName reports the path
    // exactly as given.
    log.setFile(path);
    EXPECT_EQ(log.fileName(), path);
    ASSERT_TRUE(testsupport::fileExists(path));
    EXPECT_EQ(testsupport::readFile(path), "");

    const std::string fresh = folder + "/fresh.txt";
    // A path that does not exist yet is created on the spot, still empty.
    log.setFile(fresh);
    EXPECT_TRUE(testsupport::fileExists(fresh));
}

TEST(GameLogTest, FlushAppendsThenEmptiesAndASecondFlushAddsNothing) {
    const std::string path = testsupport::makeTempFolder("gamelog-") + "/log.txt";
    GameLog log;
    // Text written before setFile stays buffered and reaches the file on the first flush, ahead of
    // later lines.
    log.writeText("before the file\n");
    log.setFile(path);
    log.writeLine("first");
    log.flush();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(testsupport::readFile(path), "before the file\nfirst\n");
    // flush appends the buffer and then clears it, so a second flush with nothing new leaves the
    // file as it was.
    log.flush();
    EXPECT_EQ(testsupport::readFile(path), "before the file\nfirst\n");
    log.writeLine("second");
    log.flush();
    EXPECT_EQ(testsupport::readFile(path), "before the file\nfirst\nsecond\n");
}

TEST(GameLogTest, FlushEmptiesTheTextWhenTheFileWillNotOpen) {
    const std::string missingFolder = testsupport::makeTempFolder("gamelog-") + "/no/such/folder/log.txt";
    // A path under folders that do not exist and an empty path both make the file unopenable.
    // Flush must still clear the buffer so text does not pile up, and it must not create the
    // missing folders.
    const std::vector<std::string> paths = {missingFolder, ""};
    for (const std::string& path : paths) {
        GameLog log;
        log.setFile(path);
        log.writeLine("lost");
        log.flush();
        EXPECT_EQ(log.text(), "") << path;
        EXPECT_FALSE(testsupport::fileExists(missingFolder));
    }
}

// ---- error reports: the global log with the hooks ----

std::vector<std::string> boxes;
// Read by the developer-mode query that SetUp installs; tests flip it to switch the mode per case.
bool developerMode = false;
// Read by the device-lost query; a test sets it to make a DirectX failure add the lost-device
// line.
bool deviceLost = false;

// Fixture around the global log and the error hooks, which are shared by every test in this group.
class ErrorReportTest : public testing::Test {
protected:
    void SetUp() override {
        path_ = testsupport::makeTempFolder("gamelog-") + "/log.txt";
        getGameLog().setFile(path_);
        // The flush before writeFile empties the file moves any text left over from earlier tests
        // out of the buffer. Each test then starts with an empty buffer, an empty file and no box
        // handler, which is the no-view case.
        getGameLog().flush();
        testsupport::writeFile(path_, "");
        boxes.clear();
        developerMode = false;
        deviceLost = false;
        getModConfig().activeMod = ModInfo{};
        errorhooks::setDeveloperModeQuery([] { return developerMode; });
        errorhooks::setDeviceLostQuery([] { return deviceLost; });
        errorhooks::setErrorBoxHandler(nullptr);
    }
    // Unsetting every hook keeps later tests from calling lambdas that read this file's flags. The
    // final flush sends leftover text to this test's file instead of the next test's buffer.
    void TearDown() override {
        getModConfig().activeMod = ModInfo{};
        errorhooks::setDeveloperModeQuery(nullptr);
        errorhooks::setDeviceLostQuery(nullptr);
        errorhooks::setErrorBoxHandler(nullptr);
        getGameLog().flush();
    }
    // Installs a box handler that records each message in boxes, standing in for an existing view.
    static void useView() {
        errorhooks::setErrorBoxHandler([](const std::string& message) { boxes.push_back(message); });
    }
    std::string path_;
};

TEST_F(ErrorReportTest, DeveloperOnlyReportsFollowTheOwnModRule) {
    struct Case {
        const char* name;
        bool mainMod;
        bool ownMod;
        bool developer;
        bool shown;
    };
    // A developer-only report is logged and boxed only for the player's own mod or in developer
    // mode. Main content and downloaded mods stay silent otherwise.
    const Case cases[] = {
        {"downloaded mod", false, false, false, false},
        {"main content", true, false, false, false},
        {"own mod", false, true, false, true},
        {"downloaded mod in developer mode", false, false, true, true},
        {"main content in developer mode", true, false, true, true},
    };
    useView();
    for (const Case& c : cases) {
        getModConfig().activeMod.isMainMod = c.mainMod;
        getModConfig().activeMod.isOwnMod = c.ownMod;
        developerMode = c.developer;
        boxes.clear();
        // Emptying the buffer before each case lets the text check see this case's report alone.
        getGameLog().flush();
        EXPECT_EQ(ownModRuleHolds(), c.shown) << c.name;
        // A shown report is logged without a newline and passed to the box handler once.
        reportError("broken item", true);
        EXPECT_EQ(getGameLog().text(), c.shown ? "broken item" : "") << c.name;
        EXPECT_EQ(boxes.size(), c.shown ? 1u : 0u) << c.name;
        // Reports for everyone are shown either way.
        reportError("Map not found", false);
        EXPECT_EQ(boxes.back(), "Map not found") << c.name;
    }
    // A default ModInfo is not the player's own mod either, so with both conditions false the
    // report leaves the log empty.
    errorhooks::setDeveloperModeQuery(nullptr); // nobody said developer mode is on
    getModConfig().activeMod = ModInfo{};
    getGameLog().flush();
    reportError("broken item", true);
    EXPECT_EQ(getGameLog().text(), "");
}

TEST_F(ErrorReportTest, ReportsGoToTheViewsBoxWhenThereIsAView) {
    useView();
    reportError("Map not found", false);
    // With a handler set, the report is logged and handed to the handler unchanged, exactly once.
    EXPECT_EQ(getGameLog().text(), "Map not found");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Map not found");
}

TEST_F(ErrorReportTest, WithoutAViewTheSystemErrorBoxAnswersAtOnceAndLogs) {
    testing::internal::CaptureStderr();
    // No handler was installed in SetUp, so the system message box is used and must return without
    // waiting for input.
    reportError("No view yet", false);
    const std::string echoed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.empty());
    // The message itself, once: the platform box's sink leaves out what was logged.
    EXPECT_EQ(getGameLog().text(), "No view yet");
    // The check only asks that the message appear on standard error, not how often.
    EXPECT_NE(echoed.find("No view yet"), std::string::npos);
}

// The mod configuration logs while globals are constructed, so the log attaches its box
// sink before main; that sink must still be there afterwards.
TEST_F(ErrorReportTest, PlatformMessageBoxesAlsoLog) {
    testing::internal::CaptureStderr();
    platform::showMessageBox("Tallowfen", "Could not start");
    // Captured output is discarded; only the log text matters here.
    testing::internal::GetCapturedStderr();
    // A box shown straight through the platform layer is logged as title, colon, space, message
    // and newline.
    EXPECT_EQ(getGameLog().text(), "Tallowfen: Could not start\n");
}

TEST_F(ErrorReportTest, DirectXSuccessCodesLeaveTheLogAlone) {
    getGameLog().writeText("pending");
    // Zero and every positive result count as success; even the largest one neither writes nor
    // flushes, so "pending" stays buffered and the file stays empty.
    for (int32_t result : {0, 1, 0x7fffffff}) {
        reportDirectXError(result, "view", 10);
        EXPECT_EQ(getGameLog().text(), "pending");
        EXPECT_EQ(testsupport::readFile(path_), "");
    }
}

TEST_F(ErrorReportTest, DirectXFailureIsWrittenToTheFileAtOnce) {
    const int32_t result = platform::D3DERR_INVALIDCALL;
    // The expected line is built from the platform's own name and description for the code, so the
    // test does not depend on their wording.
    const std::string line = "view(321) : Error: (DX) " + platform::directXErrorName(result) + " - " +
                             platform::directXErrorDescription(result) + "\n";
    getGameLog().writeText("earlier\n");
    testing::internal::CaptureStderr();
    reportDirectXError(result, "view", 321);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(getGameLog().text(), "");
    // A failure flushes at once: the earlier buffered text reaches the file first, then the report
    // line with its "DirectX Error " prefix.
    EXPECT_EQ(testsupport::readFile(path_), "earlier\nDirectX Error " + line);

    // With the device-lost query answering true, an extra line follows the report in the same
    // flush.
    deviceLost = true;
    testing::internal::CaptureStderr();
    reportDirectXError(result, "LoadedTexture", 7);
    testing::internal::GetCapturedStderr();
    const std::string second = "DirectX Error LoadedTexture(7) : Error: (DX) " + platform::directXErrorName(result) +
                               " - " + platform::directXErrorDescription(result) + "\n" +
                               "Device is LOST by the way...\n";
    EXPECT_EQ(testsupport::readFile(path_), "earlier\nDirectX Error " + line + second);
}

TEST_F(ErrorReportTest, DirectXDeviceLostNeedsAView) {
    // With the query unset, the device is never reported lost, even for a failure code.
    errorhooks::setDeviceLostQuery(nullptr);
    testing::internal::CaptureStderr();
    reportDirectXError(platform::E_FAIL, "view", 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::readFile(path_).find("LOST"), std::string::npos);
}

} // namespace
