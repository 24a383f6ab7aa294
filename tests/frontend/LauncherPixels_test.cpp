// The launcher through the real OpenGL device under the test display, in a small real
// window: its column and the lit button of the page shown keep their greys on screen, and
// Scroll Lock writes a screenshot. Each presented frame is looked at from the launcher's
// frame hook, which also pushes the next input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "frontend/ModScreen.h"
#include "graphics/View.h"
#include "platform/UserFolders.h"
#include "platform/gl/GlWindow.h"
#include "support/SmallRealWindow.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScrollLock = 145;

// The screenshots in "<documents>/Tallowfen/".
std::vector<std::string> launcherShots() {
    std::vector<std::string> names;
    const auto documents = platform::documentsFolder();
    std::error_code ec;
    if (!documents) return names;
    for (const auto& entry : fs::directory_iterator(*documents + "/Tallowfen", ec))
        if (entry.path().extension() == ".jpg") names.push_back(entry.path().filename().string());
    return names;
}

TEST(LauncherPixels, TheColumnAndTheShownPagesButtonKeepTheirGreysAndScrollLockWritesAScreenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string root = testsupport::makeTempFolder("tallowfen-launcherpixels-");
    const fs::path oldCwd = fs::current_path();
    fs::current_path(root);
    testsupport::activateMainModForTests();
    const auto documents = platform::documentsFolder();
    ASSERT_TRUE(documents.has_value());
    std::error_code ec;
    fs::remove_all(*documents + "/Tallowfen", ec);
    setScreenShotClockForTests([] {
        std::tm t{};
        t.tm_year = 124;
        t.tm_mon = 2;
        t.tm_mday = 9;
        t.tm_hour = 10;
        return t;
    });
    Options& options = getOptions();
    const bool modsEnabled = options.modsEnabled, disableUpdater = options.disableUpdater;
    const int32_t lastPlayed = options.lastPlayedMod;
    options.modsEnabled = false;
    options.lastPlayedMod = -1;

    testsupport::KeepWindowOptions keep;
    testsupport::useSmallRealWindow();
    {
        View view;
        ASSERT_TRUE(view.ready);
        theView = &view;
        view.setRecordingClickRegions(true);
        ModScreen launcher;
        ASSERT_EQ(launcher.page, kLauncherMainGame);

        std::vector<uint32_t> argb;
        int width = 0, height = 0;
        View::ClickRegion lit, below;  // "Main Game" (the page shown) and "Credits" (another)
        int frames = 0;
        setLauncherFrameHookForTests([&](View& v) {
            ++frames;
            if (frames == 1) {
                EXPECT_TRUE(v.device->readPresentedFrame(argb, width, height));
                for (const View::ClickRegion& r : v.lastFrameClickRegions()) {
                    if (r.label == "Main Game") lit = r;
                    if (r.label == "Credits") below = r;
                }
                platform::pushKeyEvent(kScrollLock, true);
                platform::pushKeyEvent(kScrollLock, false);
            } else {
                platform::pushQuit();
            }
        });
        // The pointer away from the column, so no button shows its hover grey.
        platform::pushMouseMove(view.width() - 2, view.height() - 2);
        EXPECT_TRUE(ModScreenRender(&launcher));
        setLauncherFrameHookForTests({});
        EXPECT_GE(frames, 2);
        ASSERT_GT(width, 0);
        const auto at = [&](int x, int y) {
            return argb.at(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) | 0xFF000000u;
        };
        ASSERT_GT(lit.y2, lit.y1) << "no \"Main Game\" button";
        ASSERT_GT(below.y2, below.y1) << "no \"Credits\" button";
        // Left of the label, inside the button.
        EXPECT_EQ(at(lit.x1 + 2, (lit.y1 + lit.y2) / 2), 0xFF505050u);
        EXPECT_EQ(at(below.x1 + 2, (below.y1 + below.y2) / 2), 0xFF303030u);
        // The empty row under "Credits" is the column itself.
        EXPECT_EQ(at(2, below.y2 + (below.y2 - below.y1) / 2), 0xFF303030u);
        theView = nullptr;
    }
    EXPECT_EQ(launcherShots().size(), 1u) << "one screenshot for one press of Scroll Lock";

    setScreenShotClockForTests({});
    options.modsEnabled = modsEnabled;
    options.disableUpdater = disableUpdater;
    options.lastPlayedMod = lastPlayed;
    options.screenWidth = 0;
    options.screenHeight = 0;
    getModConfig().initializeMod(ModInfo());
    fs::remove_all(*documents + "/Tallowfen", ec);
    fs::current_path(oldCwd);
    fs::remove_all(root, ec);
}

} // namespace
