// Shared test entry: every test process gets a fresh, private HOME and XDG folders, no
// dialogs and no audio device, so no test reads or writes the developer's own files.
// Mesa's shader cache is the one exception to the fresh folders: the test processes of one
// build share a folder in the build tree, so only the first window of a build compiles the
// software renderer's shaders (Mesa writes its cache entries atomically, so parallel test
// processes may share it). A fresh build starts cold; the developer's own cache is untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Clock.h"
#include "support/TempFolder.h"

namespace {
// A test that held the clock (exact play times) gets the real clock back when it ends.
class ReleaseHeldClock : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { platform::releaseTickCountForTests(); }
};
} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::string home = testsupport::makeTempFolder("tallowfen-home-");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("MESA_SHADER_CACHE_DIR", TALLOWFEN_TEST_SHADER_CACHE, 0);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    fs::create_directories(home + "/tmp");
    setenv("TALLOWFEN_NO_DIALOGS", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The parallel test processes share one display, and with it one system clipboard: each
    // keeps its clipboard to itself, so one test's copy never lands in another's paste.
    setenv("TALLOWFEN_PROCESS_CLIPBOARD", "1", 1);
    // And one pointer: another test moving it over this one's window must not move this
    // one's mouse, so only the input a test pushes reaches its window.
    setenv("TALLOWFEN_PUSHED_INPUT_ONLY", "1", 1);
    unsetenv("TALLOWFEN_WEB_SERVER");
    // Test programs are never played by the play driver (only the programs they start are).
    unsetenv("TALLOWFEN_PLAY_SCRIPT");

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseHeldClock);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    if (!std::getenv("TALLOWFEN_KEEP_TEST_HOME")) fs::remove_all(home, ec);
    return result;
}
