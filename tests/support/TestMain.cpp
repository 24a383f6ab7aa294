// Shared test entry: every test process gets a fresh, private HOME and XDG folders, no
// dialogs and no audio device, so no test reads or writes the developer's own files.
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
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    fs::create_directories(home + "/tmp");
    setenv("TALLOWFEN_NO_DIALOGS", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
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
