// Start-up as a whole (with a scripted view and launcher, a fake crash hook and an
// injected program path), its pieces, and the crash callback, also in a real crash.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "engine/Profiler.h"
#include "frontend/Updater.h"
#include "platform/DirectXErrors.h"
#include "platform/RecordingRenderDevice.h"
#include "platform/RegistryStore.h"
#include "platform/TempFiles.h"
#include "platform/UpdateSignature.h"
#include "platform/UserFolders.h"
#include "support/TempFolder.h"
#include "support/TestWebServer.h"

namespace {

namespace fs = std::filesystem;

} // namespace

// Outside the anonymous namespace, as the fixture that holds it: GoogleTest's test classes
// derive from the fixture.
struct StartRecord {
    // Names of the crash-hook calls in the order start-up made them, so a test can check that
    // install comes before uninstall and that a failed install has no uninstall after it.
    std::vector<std::string> events;
    // Path and description of each file given to the crash reports, in call order; start-up gives
    // its log file first, which logPath relies on.
    std::vector<std::pair<std::string, std::string>> reportFiles;
    // Each started program's path, with " +args" added when it got arguments, so one string
    // comparison shows both what ran and whether arguments went with it.
    std::vector<std::string> started;
    // The argument lists of the started programs, in the same order as started.
    std::vector<std::vector<std::string>> startedArguments;
    // The settings from the latest install call; a later call overwrites them.
    platform::CrashHookSettings settings;
};

class ProgramStartTest : public EngineFixture {
protected:
    // runProgram changes the working folder to the program folder, so the previous one is saved
    // here and restored in TearDown. The scripted view's lambda holds its own copy of passes: its
    // pumps see 1 to 4 (below 5, so true) and the fifth pump sees 5 and returns false, which ends
    // each run after a few frames.
    void SetUp() override {
        EngineFixture::SetUp();
        previousFolder = fs::current_path().string();
        programFolder = testsupport::makeTempFolder("program-");
        setHooks(programFolder + "/tallowfen", true);
        int passes = 0;
        useScripted([passes](View&) mutable { return ++passes < 5; });
    }
    // Empty hooks are set first so that no later test reaches this fixture's record through a
    // dangling this, then the working folder goes back to what it was before the test.
    void TearDown() override {
        setProgramStartHooksForTests({});
        fs::current_path(previousFolder);
        EngineFixture::TearDown();
    }

    // Puts in hooks that only write to record, with the given program path in place of the real
    // one. With installs false, the install hook sets the error text and returns false, which is
    // how the failed-install test gets its message.
    void setHooks(const std::string& path, bool installs) {
        ProgramStartHooks hooks;
        hooks.programPath = path;
        hooks.installCrashHook = [this, installs](const platform::CrashHookSettings& s, std::string& error) {
            record.events.push_back("install");
            record.settings = s;
            if (!installs) error = "the alternate signal stack could not be set up";
            return installs;
        };
        hooks.uninstallCrashHook = [this] { record.events.push_back("uninstall"); };
        hooks.addFileToCrashReports = [this](const std::string& p, const std::string& d) {
            record.reportFiles.emplace_back(p, d);
        };
        // Never starts anything; it returns true so start-up takes the launch as done.
        hooks.startProgram = [this](const std::string& program, const std::vector<std::string>& arguments) {
            record.started.push_back(program + (arguments.empty() ? "" : " +args"));
            record.startedArguments.push_back(arguments);
            return true;
        };
        setProgramStartHooksForTests(hooks);
    }

    // The log file start-up made (the first file it gave the crash reports).
    std::string logPath() const { return record.reportFiles.empty() ? std::string() : record.reportFiles[0].first; }

    std::string previousFolder;
    std::string programFolder;
    StartRecord record;
};

namespace {

// argv for runProgram with argc 1: one writable name followed by the null entry that argv lists
// end with.
char arg0[] = "tallowfen";
char* argvFor[] = {arg0, nullptr};

} // namespace

// The cases show how the first line is read. Leading spaces go, the text stops at ';' but keeps
// the space before it, and the text keeps at most 49 characters: the 60-character line gives "2.5"
// plus 46 x. The number is taken from the start of the text, so "abc" gives 0. An empty file, like
// a missing one, gives the text "1.0" and the number 0.
TEST(ProgramVersion, ReadsTheFirstLineOfTheVersionFile) {
    const std::string folder = testsupport::makeTempFolder("version-");
    struct Case {
        const char* name;
        std::string content;
        std::string text;
        float number;
    };
    const Case cases[] = {
        {"comment", "  1.006 ;comment\n", "1.006 ", 1.006f},
        {"long line", "2.5" + std::string(57, 'x') + "\n", "2.5" + std::string(46, 'x'), 2.5f},
        {"no number", "abc\n", "abc", 0.0f},
        {"empty file", "", "1.0", 0.0f},
    };
    // Every case writes to the same path, so each write replaces the content of the case before.
    for (const Case& c : cases) {
        const std::string path = folder + "/version.txt";
        testsupport::writeFile(path, c.content);
        const ProgramVersion version = readProgramVersion(path);
        EXPECT_EQ(version.text, c.text) << c.name;
        EXPECT_FLOAT_EQ(version.number, c.number) << c.name;
    }
    const ProgramVersion missing = readProgramVersion(folder + "/absent.txt");
    EXPECT_EQ(missing.text, "1.0");
    EXPECT_EQ(missing.number, 0.0f);
    // versionToString always writes three decimals, so 1.0f gives "1.000".
    EXPECT_EQ(versionToString(1.006f), "1.006");
    EXPECT_EQ(versionToString(1.0f), "1.000");
}

// The date and time parts are joined with '_' and not padded, and a space separates the date from
// the time: 9:05:07 becomes "9_5_7".
TEST(ProgramVersion, LogFileNamesHaveNoLeadingZeros) {
    EXPECT_EQ(logFileName(2014, 3, 3, 9, 5, 7), "log_2014_3_3 9_5_7.txt");
    EXPECT_EQ(logFileName(2013, 12, 31, 23, 59, 30), "log_2013_12_31 23_59_30.txt");
}

TEST_F(ProgramStartTest, RunsTheStepsInOrderAndLogsIntoTheDocumentsFolder) {
    // The documents folder must not exist yet, so this shows that start-up makes it together with
    // its parents before it writes the log under Tallowfen/logs.
    const auto documents = platform::documentsFolder();
    ASSERT_TRUE(documents);
    ASSERT_FALSE(fs::exists(*documents)); // created with its parents
    testsupport::writeFile(programFolder + "/data/version.txt", "1.006\n");
    EXPECT_EQ(runProgram(1, argvFor), 0);
    // Both sides get a trailing "/" so the check passes whether or not the program folder string
    // ends in one.
    EXPECT_EQ(fs::current_path().string() + "/", programFolder + "/");
    EXPECT_EQ(record.events, (std::vector<std::string>{"install", "uninstall"}));
    EXPECT_EQ(record.settings.appName, "Tallowfen");
    EXPECT_EQ(record.settings.appVersion, "1.006");
    EXPECT_EQ(record.settings.subject, "Tallowfen 1.006 Error Report");
    EXPECT_EQ(record.settings.restartArgument, "/restart");
    EXPECT_TRUE(record.started.empty());
    EXPECT_FALSE(isDevVersion());
    EXPECT_EQ(getUpdater(), nullptr);

    ASSERT_FALSE(logPath().empty());
    EXPECT_EQ(fs::path(logPath()).parent_path().string(), *documents + "/Tallowfen/logs");
    EXPECT_EQ(record.reportFiles[0].second, "Log File");

    const std::string log = testsupport::readFile(logPath());
    const char* order[] = {"Engine compile date: ", "Log file: log_", "Loading options\n",
                           "Install path: ", "Game engine: Start game loop\n", "Game engine: Starting mod\n",
                           "Game engine: End game loop\n", "Saving options\n", "Game engine: Stopped\n"};
    // Each search starts where the piece before it was found, so the pieces must appear in this
    // order; a piece that only occurs earlier in the log fails the assertion.
    std::size_t at = 0;
    for (const char* piece : order) {
        const std::size_t found = log.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece;
        at = found;
    }
    EXPECT_NE(log.find(" time: "), std::string::npos);
    // The last 21 characters are exactly "Game engine: Stopped\n", so nothing is logged after the
    // engine stops.
    EXPECT_EQ(log.substr(log.size() - 21), "Game engine: Stopped\n");
    // The updater got the program's folder and file name; the check ran once.
    EXPECT_EQ(count("Updater::Updater " + programFolder + "/"), 1);
    EXPECT_EQ(count("Updater::startVersionCheck"), 1);
}

// Without a usable web server address the log says once that online services are off; the
// variable decides over the program folder's file.
TEST_F(ProgramStartTest, TheLogSaysOnceWhenOnlineServicesAreOff) {
    // Each case counts this line; it should appear once when online services are off and not at
    // all when a server is named.
    const std::string off = "Game engine: Online services are off (no data/webserver.txt, no TALLOWFEN_WEB_SERVER)\n";
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    struct Case {
        const char* name;
        std::string variable; // "" unset
        std::string file;     // "" none
        int lines;
    };
    const Case cases[] = {
        {"neither", "", "", 1},
        {"the file names the server", "", server.base() + "\n", 0},
        {"the variable names the server", server.base(), "", 0},
        {"the file names no http address", "", "ftp://127.0.0.1/\n", 1},
        {"a bad variable turns the file off", "file:///tmp/", server.base() + "\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is reset so that logPath names this run's log file and not an earlier one.
        record = StartRecord();
        // The file is removed before every case so that a file from an earlier case cannot decide
        // this one.
        fs::remove(programFolder + "/data/webserver.txt");
        if (!c.file.empty()) testsupport::writeFile(programFolder + "/data/webserver.txt", c.file);
        if (c.variable.empty()) unsetenv("TALLOWFEN_WEB_SERVER");
        else setenv("TALLOWFEN_WEB_SERVER", c.variable.c_str(), 1);
        const int result = runProgram(1, argvFor);
        // The variable is cleared right after the run, before any check, so a failed expectation
        // cannot leave it set for later tests.
        unsetenv("TALLOWFEN_WEB_SERVER");
        EXPECT_EQ(result, 0);
        const std::string log = testsupport::readFile(logPath());
        int lines = 0;
        // Each search starts one character after the last match, so every occurrence is counted
        // once.
        for (std::size_t at = log.find(off); at != std::string::npos; at = log.find(off, at + 1)) ++lines;
        EXPECT_EQ(lines, c.lines);
        // The crash report address is the server base plus "tallowfen_data/error2/" when services
        // are on, and empty when they are off. The last case shows that an unusable variable
        // switches services off even when the file names a working server.
        EXPECT_EQ(crashReportAddress(), c.lines ? std::string() : server.base() + "tallowfen_data/error2/");
    }
}

// The backslash stays part of the folder name on the way to the working folder, the version file
// and the updater; it is not read as a separator.
TEST_F(ProgramStartTest, ABackslashInTheProgramFolderIsPartOfItsName) {
    const std::string folder = programFolder + "/my\\games";
    fs::create_directories(folder);
    testsupport::writeFile(folder + "/data/version.txt", "1.006\n");
    setHooks(folder + "/tallowfen", true);
    EXPECT_EQ(runProgram(1, argvFor), 0);
    EXPECT_EQ(fs::current_path().string() + "/", folder + "/");
    EXPECT_EQ(record.settings.appVersion, "1.006");
    EXPECT_EQ(count("Updater::Updater " + folder + "/"), 1);
}

TEST_F(ProgramStartTest, UpdateCheckOnlyWhenEnabled) {
    // With disableUpdater set to 1 no version check starts. The value is set back to 0 afterwards
    // so later tests see the check run again.
    platform::RegistryKey("Software\\Tallowfen").writeNumber("disableUpdater", 1);
    EXPECT_EQ(runProgram(1, argvFor), 0);
    EXPECT_EQ(count("Updater::startVersionCheck"), 0);
    platform::RegistryKey("Software\\Tallowfen").writeNumber("disableUpdater", 0);
}

TEST_F(ProgramStartTest, TheUpdateCheckRunsAgainAtEveryReturnToTheLauncher) {
    // At the title screen the view quits the engine, so each game run goes back to the launcher.
    useScripted([](View&) {
        if (theEngine && theEngine->state == kEngineTitle) theEngine->quit();
        return true;
    });
    // In the first two launcher runs the main mod is started and false is returned, which lets the
    // game run. The third run returns true and ends the launcher. That makes three launcher runs,
    // and a version check starts before each one: 3 checks.
    scriptLauncher([](ModScreen& launcher, int run) {
        if (run > 2) return true;
        getModConfig().initializeMod(*launcher.mods[0]);
        return false;
    });
    EXPECT_EQ(runProgram(1, argvFor), 0);
    EXPECT_EQ(count("Updater::startVersionCheck"), 3);
    EXPECT_TRUE(oneLauncherThroughout());
    EXPECT_EQ(launcherRuns(), 3);
}

// Every start, with automatic updates off too, removes the unpack folder a killed update
// left in the temporary folder, and nothing of the person's there: folders named as an unpack
// folder is, and a copy of the game kept there and run from it, stay whole.
TEST_F(ProgramStartTest, TheStartRemovesOnlyTheUnpackFoldersTheUpdaterMade) {
    const std::string tmp = platform::tempFolder();
    const std::string killed = tmp + "/Tallowfen4242";
    {
        // The folder is made as the updater makes it. The block ends before the run, which leaves
        // the folder behind as a killed update would.
        platform::FolderInUse unpacking;  // as the updater makes its unpack folder
        ASSERT_TRUE(unpacking.create(killed));
        testsupport::writeFile(killed + "/Updater", "#!/bin/sh\n");
    }
    // Folder names that look like unpack folders but were not made that way; start-up must leave
    // each one and its contents as they are.
    const std::vector<std::pair<std::string, std::string>> persons = {
        {"Tallowfen2/deep/notes.txt", "notes"},
        {"Tallowfen2024_12/photo.txt", "photo"},
        {"Tallowfen125_2/photo.txt", "another photo"},
        {"Tallowfen1006/data/version.txt", "1.006\n"},
        {"Tallowfen1006/tallowfen", "the game"},
    };
    for (const auto& [path, content] : persons) testsupport::writeFile(tmp + "/" + path, content);
    // The program itself runs from a folder in the temporary folder, so the clean-up must not
    // remove the folder it runs from.
    setHooks(tmp + "/Tallowfen1006/tallowfen", true);
    platform::RegistryKey("Software\\Tallowfen").writeNumber("disableUpdater", 1);
    EXPECT_EQ(runProgram(1, argvFor), 0);
    platform::RegistryKey("Software\\Tallowfen").writeNumber("disableUpdater", 0);
    EXPECT_EQ(count("Updater::Updater " + tmp + "/Tallowfen1006/"), 1);
    EXPECT_EQ(count("Updater::startVersionCheck"), 0);
    // The killed unpack folder is removed even though updates are switched off.
    EXPECT_FALSE(fs::exists(killed));
    for (const auto& [path, content] : persons) EXPECT_EQ(testsupport::readFile(tmp + "/" + path), content) << path;
    // runProgram left the working folder inside Tallowfen1006, so it is moved back before that
    // folder is removed.
    fs::current_path(previousFolder);
    for (const char* name : {"Tallowfen2", "Tallowfen2024_12", "Tallowfen125_2", "Tallowfen1006"})
        fs::remove_all(tmp + "/" + name);
}

TEST_F(ProgramStartTest, DeveloperModeAppendsTheUpdateTestFolder) {
    // An empty devVersion.txt is enough to turn developer mode on; the updater then works in the
    // updateTest subfolder.
    testsupport::writeFile(programFolder + "/devVersion.txt", "");
    EXPECT_EQ(runProgram(1, argvFor), 0);
    EXPECT_TRUE(isDevVersion());
    EXPECT_EQ(count("Updater::Updater " + programFolder + "/updateTest/"), 1);
}

TEST_F(ProgramStartTest, APathOfMoreThan150CharactersIsRefusedBeforeLogAndHook) {
    // 150 characters are accepted and 151 refused. The padding makes the path exactly this long,
    // which the assertion checks, as long as the temporary folder's own path is shorter.
    for (std::size_t length : {150u, 151u}) {
        record = StartRecord();
        const std::string base = programFolder + "/";
        const std::string path = base + std::string(length - base.size(), 'p');
        ASSERT_EQ(path.size(), length);
        setHooks(path, true);
        // Flushing empties the in-memory log, so the text checked below comes only from this run.
        getGameLog().flush();
        const int result = runProgram(1, argvFor);
        if (length == 150) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(record.events.size(), 2u);
        } else {
            // The refusal comes before the crash hook and the log file: nothing is installed, no
            // file is given to the reports, and the message is found only in the in-memory log,
            // without the compile-date line.
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(record.events.empty()); // no crash hook
            EXPECT_TRUE(record.reportFiles.empty());
            EXPECT_EQ(getGameLog().text().find("Engine compile date: "), std::string::npos);
            EXPECT_NE(getGameLog().text().find("Error: Tallowfen is installed into a directory that is too long. "
                                               "Please install into a different directory."),
                      std::string::npos);
        }
    }
}

TEST_F(ProgramStartTest, AFailedHookInstallPrintsTheReasonAndExits) {
    setHooks(programFolder + "/tallowfen", false);
    getGameLog().flush();
    testing::internal::CaptureStdout();
    const int result = runProgram(1, argvFor);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    // The install error goes to stdout followed by a newline. There is no uninstall, no log file
    // and no updater after it.
    EXPECT_EQ(out, "the alternate signal stack could not be set up\n");
    EXPECT_EQ(record.events, std::vector<std::string>{"install"});
    EXPECT_TRUE(record.reportFiles.empty()); // no log file was made
    EXPECT_EQ(count("Updater::Updater " + programFolder + "/"), 0);
}

TEST_F(ProgramStartTest, WithoutADocumentsFolderTheLogLandsBesideTheProgram) {
    // With HOME and XDG_DOCUMENTS_DIR both unset there is no documents folder. Both are restored
    // before any assertion, because an assertion that fails returns from the test early.
    const std::string home = std::getenv("HOME");
    const std::string docs = std::getenv("XDG_DOCUMENTS_DIR");
    unsetenv("HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    const int result = runProgram(1, argvFor);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(record.reportFiles.empty());
    const std::string name = record.reportFiles[0].first;
    // The log name has no '/', so it is relative to the working folder, which is the program
    // folder.
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_TRUE(fs::exists(programFolder + "/" + name));
}

TEST_F(ProgramStartTest, ARestartStartsTheProgramAgainAfterTheEngineIsGone) {
    useScripted([](View&) {
        // The limit of 200 recorded steps keeps restartGame from being called on every title frame
        // without end.
        if (theEngine && theEngine->state == kEngineTitle && recordedSteps().size() < 200) restartGame();
        return true;
    });
    EXPECT_EQ(runProgram(1, argvFor), 0);
    // The program is started again with its own path and no arguments, and only after the engine
    // is gone; no updater is launched.
    EXPECT_EQ(record.started, std::vector<std::string>{programFolder + "/tallowfen"});
    EXPECT_EQ(count("Updater::launchUpdaterProgram"), 0);
    const std::string log = testsupport::readFile(logPath());
    EXPECT_NE(log.find("Game engine: Restarting.\n"), std::string::npos);
    // The window went, so the launcher did not come back.
    EXPECT_EQ(launcherRuns(), 1);
}

// An update the player accepted in the launcher is handed over once, after the engine is
// gone: the unpacked package's updater gets the program's path as its one argument. The
// update key is read from the real program folder, also in developer mode.
TEST_F(ProgramStartTest, AnAcceptedUpdateHandsOverToTheUnpackedUpdaterOnce) {
    // A fresh key pair is made and its public key written to the program folder. Developer mode is
    // on too, to show the key is still read from the program folder and not from updateTest.
    platform::SigningKeyPair keys;
    ASSERT_TRUE(platform::makeSigningKeyPair(keys));
    testsupport::writeFile(programFolder + "/data/update_key.pub", keys.publicKey + "\n");
    testsupport::writeFile(programFolder + "/devVersion.txt", "");
    const std::string unpacked = programFolder + "/unpacked/";
    bool keyRead = false;
    scriptLauncher([&](ModScreen&, int) {
        Updater* updater = getUpdater();
        EXPECT_NE(updater, nullptr);
        if (!updater) return true;
        // Any non-empty signature will do; canInstallUpdate returning true shows only that the
        // public key was found and read.
        updater->packageSignature = "c2ln";
        keyRead = updater->canInstallUpdate();
        updater->acceptUpdateForTests(unpacked);
        return true;  // the launcher ends for the update
    });
    EXPECT_EQ(runProgram(1, argvFor), 0);
    EXPECT_TRUE(keyRead);
    // The unpacked updater starts once, and its one argument is the program path, here inside
    // updateTest because developer mode is on.
    EXPECT_EQ(record.started, std::vector<std::string>{unpacked + "Updater +args"});
    ASSERT_EQ(record.startedArguments.size(), 1u);
    EXPECT_EQ(record.startedArguments[0], std::vector<std::string>{programFolder + "/updateTest/tallowfen"});
    EXPECT_EQ(count("Updater::launchUpdaterProgram"), 1);
    // The "starting" line may be in the log file or still in the in-memory log, so both are
    // searched.
    const std::string log = testsupport::readFile(logPath()) + getGameLog().text();
    EXPECT_NE(log.find("Updater: starting " + unpacked + "Updater\n"), std::string::npos);
}

// A new user's start (no options file: full screen) on a device layer that refuses some
// creations: the windowed retry rescues one refusal; with no device at all the boxes are
// shown, the log says why each creation was refused, the run ends cleanly and the program
// fails.
TEST_F(ProgramStartTest, AStartWithoutAGraphicsDeviceEndsWithAFailureCode) {
    const std::string retryBox = "There was an error initializing the graphics hardware. We're going to try one "
                                 "more time in windowed mode.";
    const std::string driversBox = "There was an error initializing the graphics hardware. Please make sure your "
                                   "graphics drivers are up to date.\n(DX) D3DERR_NOTAVAILABLE";
    const std::string noOpenGlBox = "OpenGL 3.3 could not be started. Updating your graphics drivers may fix the problem.";
    struct Case {
        const char* name;
        bool noVideo;
        int refusals;  // creations refused, from the first
        int exitCode;
        std::vector<std::string> boxes;  // the start of each box's text
    };
    const Case cases[] = {
        {"the windowed retry succeeds", false, 1, 0, {retryBox}},
        {"full screen and windowed refused", false, 2, 1, {retryBox, driversBox}},
        {"no graphics system", true, 0, 1, {noOpenGlBox}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record = StartRecord();
        // Each case starts like a new user. Removing the configuration folder takes away the
        // options file, so the start is full screen, and the registry files are loaded again.
        launchers.clear();
        fs::remove_all(*platform::configFolder() + "/Tallowfen");
        platform::reloadRegistryFiles();
        getGameLog().flush();
        std::vector<std::string> boxes;
        ScriptedView script;
        script.failToStart = c.noVideo;
        // A single display mode, so every logged request names 1280 x 720.
        script.displayModes = {{1280, 720}};
        int passes = 0;
        script.onPump = [passes](View&) mutable { return ++passes < 5; };
        script.onMessageBox = [&boxes](const std::string&, const std::string& text, bool) {
            boxes.push_back(text);
            return true;
        };
        // Attempts count from 1; attempt 1 is full screen and attempt 2 windowed. With refusals 1
        // only the full-screen creation fails and the windowed retry gets a device. With 2 both
        // fail and the start fails.
        script.prepareDevice = [&c](platform::RecordingRenderDevice& device, int attempt) {
            if (attempt <= c.refusals) device.failCreate(platform::D3DERR_NOTAVAILABLE);
        };
        useScriptedViewForTests(script);
        EXPECT_EQ(runProgram(1, argvFor), c.exitCode);
        ASSERT_EQ(boxes.size(), c.boxes.size());
        // rfind with position 0 matches only at the start, so each box must begin with the
        // expected text.
        for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].rfind(c.boxes[i], 0), 0u) << boxes[i];
        const std::string log = testsupport::readFile(logPath());
        // "Start full screen" is expected in every case, including the one where the view fails to
        // start.
        EXPECT_NE(log.find("Graphics: Start full screen\n"), std::string::npos) << log;
        // Each refusal once, with its reason and what was asked for.
        const std::string fullScreen = "Graphics: Failed to create device\nGraphics: D3DERR_NOTAVAILABLE: the device "
                                       "answered D3DERR_NOTAVAILABLE; asked for 1280 x 720 full screen";
        const std::string windowed = "Graphics: Failed to create device\nGraphics: D3DERR_NOTAVAILABLE: the device "
                                     "answered D3DERR_NOTAVAILABLE; asked for 1280 x 720 windowed";
        size_t failures = 0;
        for (size_t at = log.find("Failed to create device"); at != std::string::npos;
             at = log.find("Failed to create device", at + 1))
            ++failures;
        // Every refused creation is logged exactly once, so the count equals refusals: 1 in the
        // first case, 2 in the second, 0 when there is no graphics system.
        EXPECT_EQ(failures, static_cast<size_t>(c.refusals)) << log;
        if (c.refusals >= 1) {
            EXPECT_NE(log.find(fullScreen), std::string::npos) << log;
        }
        if (c.refusals >= 2) {
            EXPECT_NE(log.find(windowed), std::string::npos) << log;
        }
        if (c.exitCode != 0) {
            EXPECT_NE(log.find("Game engine: The graphics could not be started\n"), std::string::npos) << log;
            // When the graphics cannot start, the launcher never runs.
            EXPECT_EQ(launcherRuns(), 0);
        }
        EXPECT_EQ(log.substr(log.size() - 21), "Game engine: Stopped\n");
        // Steps are cleared after each case so that each case's counts start from zero.
        clearRecordedSteps();
    }
}

TEST(Updater, LaunchesNoDownloadedProgram) {
    // No download is set up here, so the check ends without an accepted update and there is no
    // updater program to launch.
    Updater updater("/opt/game/", "tallowfen", "", 1.0f);
    updater.startVersionCheck();
    updater.joinVersionCheck();
    EXPECT_TRUE(updater.checkFinished());
    EXPECT_FALSE(updater.isUpdateAccepted());
    EXPECT_FALSE(updater.launchUpdaterProgram());
    // A second check joins the first and runs again.
    updater.startVersionCheck();
    EXPECT_EQ(updater.checksStarted, 2);
}

class CrashCallbackTest : public EngineFixture {};

TEST_F(CrashCallbackTest, WritesTheContextFlushesAndAttachesTheSlotFiles) {
    std::vector<std::pair<std::string, std::string>> attached;
    ProgramStartHooks hooks;
    // Only addFileToCrashReports is set, because crashCallback is called directly and uses only
    // that hook.
    hooks.addFileToCrashReports = [&](const std::string& p, const std::string& d) { attached.emplace_back(p, d); };
    setProgramStartHooksForTests(hooks);
    const std::string folder = testsupport::makeTempFolder("crash-log-");
    getGameLog().setFile(folder + "/log.txt");

    // Slot -1 is the autosave slot. The subfolder shows that only plain files are attached; the
    // expected list below holds just the two files.
    const std::string autosave = getSaveSlotFolder(-1);
    testsupport::writeFile(autosave + "player.dat", "p");
    testsupport::writeFile(autosave + "home.map", "m");
    fs::create_directories(autosave + "sub");

    struct Case {
        // -1 means "none": the first case gives no script or bot lines, and without an engine
        // there is no frame count or total time.
        int32_t condition, action, actor;
        bool engine;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {-1, -1, -1, false, {},
         {"script condition", "script action", "This bot", "Frame count", "Total time"}},
        {4, 0, 12, true,
         {"Error occurred while running script condition 4\n", "Error occurred while running script action 0\n",
          "This bot was being updated 12\n", "Frame count: 321\n", "Total time: 7\n"},
         {}},
    };
    GameEngine* engine = nullptr;
    for (const Case& c : cases) {
        attached.clear();
        // The log file is emptied before each case so the report can be checked from its first
        // byte.
        testsupport::writeFile(folder + "/log.txt", "");
        if (c.engine) {
            engine = new GameEngine(nullptr, 1.0f);
            engine->frames = 321;
            // Total time is logged as a whole number, so 7.9 appears as "Total time: 7".
            engine->totalTime = 7.9;
            theEngine = engine;
            // The view's start-up lines go to the file first; the report starts afresh.
            getGameLog().flush();
            testsupport::writeFile(folder + "/log.txt", "");
        }
        currentScriptConditionId = c.condition;
        currentScriptActionId = c.action;
        currentUpdatedActorId = c.actor;
        getOptions().currentSaveSlot = -1;
        getProfiler().beginSection(52);
        getGameLog().writeText("before\n");
        // crashCallback returns 1. The check below shows that "before", which was still only in
        // memory, reaches the file ahead of the report, and that the in-memory log is empty
        // afterwards.
        EXPECT_EQ(crashCallback(), 1);
        getProfiler().endSection();
        const std::string log = testsupport::readFile(folder + "/log.txt");
        EXPECT_EQ(log.find("before\n****************************************************\n"
                           "An unexpected error has occurred.\nProfiler stack report:\n  root\n  main_loop\n"),
                  0u)
            << log;
        for (const auto& p : c.present) EXPECT_NE(log.find(p), std::string::npos) << p;
        for (const auto& a : c.absent) EXPECT_EQ(log.find(a), std::string::npos) << a;
        EXPECT_TRUE(getGameLog().text().empty());
        EXPECT_EQ(attached, (std::vector<std::pair<std::string, std::string>>{
                                {autosave + "home.map", "home.map"}, {autosave + "player.dat", "player.dat"}}));
    }
    // The globals go back to -1 so that later tests do not report script or bot lines.
    currentScriptConditionId = currentScriptActionId = currentUpdatedActorId = -1;
    delete engine;
    // A slot folder that does not exist attaches nothing.
    attached.clear();
    // Slot 9 has no folder, so nothing is attached.
    getOptions().currentSaveSlot = 9;
    crashCallback();
    EXPECT_TRUE(attached.empty());
    // Setting an empty file name detaches the log from the temporary file.
    getGameLog().setFile("");
}

// The child half of the next test: sets up the log and the crash hook as start-up does,
// saves a slot file and crashes.
TEST(CrashChild, CrashesWithLogAndSlot) {
    const char* documents = std::getenv("TALLOWFEN_CRASH_CHILD_DOCUMENTS");
    // A normal run skips this test; it runs only when the parent test starts it with the variable
    // set.
    if (!documents) GTEST_SKIP() << "only run as the crash child";
    // The documents folder is pointed at the parent's temporary folder, so the crash report is
    // written under a folder the parent can inspect.
    setenv("XDG_DOCUMENTS_DIR", documents, 1);
    platform::createFolders(std::string(documents) + "/Tallowfen/logs");
    const std::string logPath = std::string(documents) + "/Tallowfen/logs/log_child.txt";
    getGameLog().setFile(logPath);
    platform::CrashHookSettings settings;
    settings.appName = "Tallowfen";
    settings.appVersion = "1.0";
    settings.subject = "Tallowfen 1.0 Error Report";
    std::string error;
    ASSERT_TRUE(platform::installCrashHook(settings, error)) << error;
    platform::setCrashCallback([] { crashCallback(); });
    platform::addFileToCrashReports(logPath, "Log File");
    ModInfo main;
    main.isMainMod = true;
    getModConfig().initializeMod(main);
    // Slot 2 is made current and given a file, so the crash report must copy that slot's files.
    // The bot id 5 must appear in the report's log.
    getOptions().currentSaveSlot = 2;
    testsupport::writeFile(getSaveSlotFolder(2) + "player.dat", "slot two");
    currentUpdatedActorId = 5;
    getGameLog().writeText("Child: about to crash\n");
    platform::testCrash();
}

TEST(CrashReport, ARealCrashLeavesTheLogAndTheSlotFiles) {
    const std::string documents = testsupport::makeTempFolder("crash-docs-");
    // The child is this same test binary, run through /proc/self/exe with a filter that selects
    // only the child test; its output is thrown away.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = "TALLOWFEN_CRASH_CHILD_DOCUMENTS='" + documents + "' '" + self +
                                "' --gtest_filter=CrashChild.CrashesWithLogAndSlot >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_NE(status, 0); // the child died of its signal
    const fs::path reports = fs::path(documents) / "Tallowfen" / "crash_reports";
    std::vector<fs::path> folders;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(reports, ec)) folders.push_back(e.path());
    // Exactly one report folder must exist; it holds the copied log and the slot file.
    ASSERT_EQ(folders.size(), 1u);
    const std::string log = testsupport::readFile((folders[0] / "log_child.txt").string());
    EXPECT_NE(log.find("Child: about to crash\n"), std::string::npos) << log;
    EXPECT_NE(log.find("An unexpected error has occurred.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("This bot was being updated 5\n"), std::string::npos) << log;
    EXPECT_EQ(testsupport::readFile((folders[0] / "player.dat").string()), "slot two");
}
