// Starts the built program from a foreign working folder under the test display, waits
// for its window, ends it with SIGTERM and checks the exit and what it left behind.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/PlayRunner.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::set<std::string> listTree(const std::string& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        out.insert(it->path().string() + "|" +
                   (it->is_regular_file() ? std::to_string(fs::last_write_time(it->path()).time_since_epoch().count()) : ""));
    }
    return out;
}

// Other tests open windows titled "Tallowfen" on the same display: both the process and
// the title must match (xdotool ORs its conditions unless told --all).
bool windowVisible(pid_t pid) {
    const std::string cmd = "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name Tallowfen >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string findLog(const std::string& home) {
    std::error_code ec;
    const std::string logs = home + "/Documents/Tallowfen/logs";
    for (auto& e : fs::directory_iterator(logs, ec)) return e.path().string();
    return "";
}

} // namespace

TEST(ProgramSmoke, StartsShowsWindowAndStopsOnSigterm) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string game = TALLOWFEN_GAME_DIR;
    const std::string exe = game + "/tallowfen";
    ASSERT_TRUE(fs::exists(exe)) << exe;

    const std::string work = testsupport::makeTempFolder("tallowfen-work-");
    const std::string home = std::getenv("HOME");
    const auto gameBefore = listTree(game);

    pid_t pid = 0;
    std::vector<char*> argv{const_cast<char*>(exe.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    ASSERT_EQ(0, posix_spawn_file_actions_addchdir_np(&actions, work.c_str()));
    ASSERT_EQ(0, posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ));
    posix_spawn_file_actions_destroy(&actions);

    bool seen = false;
    for (int i = 0; i < 300 && !seen; ++i) {
        int status = 0;
        ASSERT_EQ(0, waitpid(pid, &status, WNOHANG)) << "the program ended before showing its window";
        seen = windowVisible(pid);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(seen) << "no window titled Tallowfen appeared";

    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (i == 199) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the program did not end after SIGTERM";
        }
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(0, WEXITSTATUS(status));

    EXPECT_EQ(gameBefore, listTree(game)) << "the program wrote into its own folder";
    EXPECT_TRUE(fs::is_empty(work)) << "the program wrote into the working folder";

    const std::string log = findLog(home);
    ASSERT_FALSE(log.empty()) << "no log under the test HOME's documents folder";
    const std::string text = testsupport::readFile(log);
    EXPECT_NE(std::string::npos, text.find("Graphics: Started successfully\n")) << text;
    EXPECT_LT(text.find("Graphics: Started successfully\n"), text.find("Game engine: Start game loop\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Game engine: Start game loop\n")) << text;
    const std::string tail = "Game engine: Stopped\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size())) << text;
    EXPECT_TRUE(fs::exists(home + "/.config/Tallowfen")) << "the options store should land under the test HOME";
    fs::remove_all(work);
}

namespace {

// The indented command under the README's "Play" paragraph, as a reader would copy it.
std::string readmePlayCommand() {
    const std::string readme = testsupport::readFile(TALLOWFEN_SOURCE_DIR "/README.md");
    const size_t play = readme.find("\nPlay ");
    if (play == std::string::npos) return "";
    size_t line = readme.find("\n    ", play);
    if (line == std::string::npos) return "";
    line += 5;
    return readme.substr(line, readme.find('\n', line) - line);
}

} // namespace

// The README's play command as written, from the source folder with a fresh HOME under the
// test display: it builds (nothing left to do), starts the game on the bundled content,
// passes the launcher, reaches the title, takes a picture there and leaves by the title's
// and the launcher's "Exit" with exit code 0. The game is brought up to date first, outside
// the command's bound, so the bound is the start's, not a rebuild's (a header most files
// include, changed, costs minutes on two cores).
TEST(ProgramSmoke, TheReadmePlayCommandReachesTheTitleAndExits) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string source = TALLOWFEN_SOURCE_DIR;
    if (fs::path(TALLOWFEN_GAME_DIR) != fs::path(source) / "build" / "game")
        GTEST_SKIP() << "the README's command starts build/game; this build is " << TALLOWFEN_GAME_DIR;
    const std::string command = readmePlayCommand();
    ASSERT_EQ(command, "scripts/play.sh") << "the README's play command changed: update this check";

    const std::string folder = testsupport::makeTempFolder("readme-play-");
    const std::string built = "cd '" + source + "' && BUILD_TARGETS=tallowfen scripts/build.sh >'" + folder +
                              "/build.txt' 2>&1";
    ASSERT_EQ(std::system(built.c_str()), 0) << testsupport::readFile(folder + "/build.txt");
    const std::string script = folder + "/title.play";
    testsupport::writeFile(script,
                           "click \"Play Tallowfen!\" timeout 120\n"
                           "wait-log \"startSinglePlayerGame menu.map\" timeout 120\n"
                           "wait-log \"Ready to play.\" timeout 60\n"
                           "expect-shown \"New Game\"\n"
                           "picture title\n"
                           "click \"Exit\"\n"
                           "expect-shown \"Play Tallowfen!\"\n"
                           "click \"Exit\"\n");
    playtest::PlayRun run;
    run.script = script;
    run.name = "readme";
    run.command = {"bash", "-c", command};
    run.workingFolder = source;
    run.secondsAllowed = 300;
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << r.errors << "\nartefacts: " << r.artefacts;
    EXPECT_EQ(r.exitCode, 0) << r.errors << "\nartefacts: " << r.artefacts;
    const playtest::PictureFacts title = playtest::readPicture(r.artefacts + "/01_title.png");
    ASSERT_TRUE(title.read) << r.artefacts;
    EXPECT_FALSE(title.uniform);
    const std::string tail = "Game engine: Stopped\n";
    ASSERT_GE(r.log.size(), tail.size()) << r.log;
    EXPECT_EQ(tail, r.log.substr(r.log.size() - tail.size()));
    fs::remove_all(folder);
}

// What scripts/build.sh says when a build fails, for each kind of failure its output shows: a
// build folder whose build.ninja prints a compiler's lines and fails. A missing include is an
// error, never "a warning failed the build", also beside a warning made an error. (Each run
// first asks dpkg about the packages, some seconds: the cases are the three that matter.)
TEST(BuildScript, SaysWhatFailedTheBuild) {
    const std::string missingInclude = "src/a.cpp:3:10: fatal error: missing.h: No such file or directory\n";
    const std::string warningMadeError =
        "src/b.cpp:9:7: error: unused variable 'x' [-Werror=unused-variable]\ncc1plus: all warnings being treated as errors\n";
    struct Case {
        const char* name;
        std::string output;
        std::string said;
        std::string neverSaid;
    };
    const Case cases[] = {
        {"a missing include", missingInclude, "failed on these errors:\n" + missingInclude, "warning"},
        {"a missing include beside a warning made an error", warningMadeError + missingInclude,
         "failed on these errors (and on warnings made errors):\n" + missingInclude, "a warning failed the build"},
        {"a warning made an error", warningMadeError, "a warning failed the build", "failed on these errors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = testsupport::makeTempFolder("build-script-");
        testsupport::writeFile(folder + "/CMakeCache.txt",
                               "CMAKE_PROJECT_NAME:STATIC=fake\nCMAKE_GENERATOR:INTERNAL=Ninja\nCMAKE_MAKE_PROGRAM:FILEPATH=ninja\n");
        testsupport::writeFile(folder + "/compiler-output.txt", c.output);
        testsupport::writeFile(folder + "/build.ninja", "rule fail\n  command = cat compiler-output.txt && false\n"
                                                        "build everything: fail\ndefault everything\n");
        const std::string command = "cd '" TALLOWFEN_SOURCE_DIR "' && BUILD_DIR='" + folder + "' BUILD_TARGETS= " +
                                    "bash scripts/build.sh >'" + folder + "/out.txt' 2>'" + folder + "/said.txt'";
        EXPECT_NE(std::system(command.c_str()), 0);
        const std::string said = testsupport::readFile(folder + "/said.txt");
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find(c.neverSaid), std::string::npos) << said;
        fs::remove_all(folder);
    }
}
