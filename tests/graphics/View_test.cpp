// The view over a real window (under the test display): frames, screenshots as JPEG,
// closing; keys and the error box through the scripted view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/GameLog.h"
#include "engine/Options.h"
#include "graphics/JpegWriter.h"
#include "graphics/View.h"
#include "platform/UserFolders.h"
#include "platform/gl/GlRenderDevice.h"
#include "platform/gl/GlWindow.h"
#include "support/SmallRealWindow.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"

namespace fs = std::filesystem;

TEST(View, RealWindowPresentsCapturesAndSavesScreenshots) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testsupport::KeepWindowOptions keepOptions; // the small window's size goes back
    useScriptedViewForTests(std::nullopt);
    getOptions().windowed = true;
    getOptions().screenWidth = 320;
    getOptions().screenHeight = 200;
    View view;
    ASSERT_TRUE(view.ready);
    theView = &view;
    EXPECT_TRUE(view.pumpMessages());
    view.drawEmptyFrame();
    const ScreenCapture capture = view.captureScreen();
    ASSERT_EQ(capture.width, 320);
    ASSERT_EQ(capture.height, 200);
    ASSERT_EQ(capture.pixels.size(), static_cast<size_t>(capture.width) * capture.height * 4);
    // The clear colour of an empty frame (blue, green, red, alpha in memory).
    EXPECT_NEAR(capture.pixels[2], 13, 2);
    EXPECT_NEAR(capture.pixels[0], 20, 2);

    const auto documents = platform::documentsFolder();
    ASSERT_TRUE(documents);
    ScreenCapture* shot = take_screen_shot();
    ASSERT_NE(shot, nullptr);
    const std::string saved = save_screen_shot(shot, "_noUI", 100);
    delete shot;
    EXPECT_FALSE(saved.empty());
    bool found = false;
    for (auto& e : fs::directory_iterator(*documents + "/Tallowfen")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("screen", 0) == 0 && name.size() > 9 && name.substr(name.size() - 9) == "_noUI.jpg") {
            const std::string bytes = testsupport::readFile(e.path().string());
            ASSERT_GE(bytes.size(), 4u);
            EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
            EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
            found = true;
        }
    }
    EXPECT_TRUE(found);

    // Destroying the window posts the quit message.
    view.destroyWindow();
    EXPECT_FALSE(view.pumpMessages());
    theView = nullptr;
}

namespace {
// Corners and centre of the last presented frame are the empty frame's clear colour
// (0x0d0f14) within a small tolerance.
void expectClearColour(platform::RenderDevice& device, int width, int height) {
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(device.readPresentedFrame(argb, w, h));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    ASSERT_EQ(argb.size(), static_cast<size_t>(w) * h);
    const std::pair<int, int> points[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}};
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
        const uint32_t p = argb[static_cast<size_t>(y) * w + x];
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xff), 0x0d, 2);
        EXPECT_NEAR(static_cast<int>((p >> 8) & 0xff), 0x0f, 2);
        EXPECT_NEAR(static_cast<int>(p & 0xff), 0x14, 2);
    }
}
} // namespace

TEST(View, FirstFrameShowsTheClearColourAlsoAfterTheContextWasMadeAnew) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::useSmallWindowForTests(160, 120);
    View view;
    ASSERT_TRUE(view.ready);
    ASSERT_NE(view.device, nullptr);
    // The start-up's own frame, before anything else was drawn.
    expectClearColour(*view.device, 160, 120);

    // A context made anew: the device answers "lost", then "needs reset", and the
    // view's reset runs as for any lost device.
    auto* gl = dynamic_cast<platform::GlRenderDevice*>(view.device);
    ASSERT_NE(gl, nullptr);
    GameLog& log = getGameLog();
    log.flush();
    gl->simulateContextLoss();
    EXPECT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.deviceLost);
    EXPECT_TRUE(view.pumpMessages());
    EXPECT_FALSE(view.deviceLost);
    EXPECT_FALSE(view.volatilesReleased);
    const std::string text = log.text();
    const size_t resetting = text.find("Device resetting.\n");
    ASSERT_NE(resetting, std::string::npos) << text;
    EXPECT_LT(resetting, text.find("Recreate volatiles 1.\n"));
    EXPECT_LT(text.find("Recreate volatiles 4.\n"), text.find("Device reset complete.\n"));
    EXPECT_EQ(text.find("Device reset failed."), std::string::npos);
    log.flush();
    view.drawEmptyFrame();
    expectClearColour(*view.device, 160, 120);
}

TEST(View, FullScreenStepsAsideOnFocusLossAndKeepsDrawing) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    useScriptedViewForTests(std::nullopt);
    getOptions().windowed = false;
    getOptions().fullscreenWindowed = false;
    getOptions().screenWidth = 0;
    getOptions().screenHeight = 0;
    View view;
    getOptions().windowed = true;
    ASSERT_TRUE(view.ready);
    ASSERT_FALSE(view.windowed);
    platform::pushFocusEvent(false);
    EXPECT_TRUE(view.pumpMessages());
    platform::pushFocusEvent(true);
    platform::pushMouseMove(5, 5);
    EXPECT_TRUE(view.pumpMessages());
    EXPECT_FALSE(view.deviceLost);
    EXPECT_FALSE(view.reclipPending);
    view.drawEmptyFrame();
    expectClearColour(*view.device, view.width(), view.height());
}

TEST(View, KeysCountOnlyInTheirInputFrameAndOnlyEscWhileInputIsDisabled) {
    ScriptedView script;
    script.onPump = [](View& v) {
        v.pressKeyForTests(145);
        v.pressKeyForTests(0x1B);
        return true;
    };
    useScriptedViewForTests(script);
    View view;
    ASSERT_TRUE(view.ready);
    EXPECT_FALSE(view.hasWindow());
    EXPECT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.isKeyPressed(145));
    view.inputEnabled = false;
    EXPECT_FALSE(view.isKeyPressed(145));
    EXPECT_TRUE(view.isKeyPressed(0x1B));
    view.endInputFrame();
    EXPECT_FALSE(view.isKeyPressed(0x1B));
    for (int bad : {-1, 0, 256, 1000}) EXPECT_FALSE(view.isKeyPressed(bad)) << bad;
    useScriptedViewForTests(std::nullopt);
}

// Which box a message reached: without a display the box's "<caption>: <text>" goes to
// stderr.
std::string boxesShownBy(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

TEST(View, ErrorBoxLogsOnlyWhatItShowsItselfAndFallsBackToTheSystemBox) {
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    GameLog& log = getGameLog();
    log.flush();
    // Without a view: the system box captioned "Error" (the report has logged the text).
    EXPECT_EQ(boxesShownBy([] { view_showerror("first"); }), "Error: first\n");
    EXPECT_EQ(log.text(), "");
    {
        View view;
        theView = &view;
        log.flush();
        // The view's own box; a scripted view without its loop answers at once.
        EXPECT_EQ(boxesShownBy([] { view_showerror("second"); }), "Error!: second\n");
        EXPECT_EQ(log.text(), "second\n"); // the view's line, no copy from the box's sink
        // While a box is open, or during a reset, a second one goes to the system box.
        view.errorBoxOpen = true;
        EXPECT_EQ(boxesShownBy([] { view_showerror("third"); }), "Error: third\n");
        view.errorBoxOpen = false;
        view.deviceResetting = true;
        EXPECT_EQ(boxesShownBy([] { view_showerror("fourth"); }), "Error: fourth\n");
        view.deviceResetting = false;
        // After "Don't show more errors" nothing at all.
        view.noMoreErrors = true;
        log.flush();
        EXPECT_EQ(boxesShownBy([] { view_showerror("fifth"); }), "");
        EXPECT_EQ(log.text().find("fifth"), std::string::npos);
        theView = nullptr;
    }
    log.flush();
    useScriptedViewForTests(std::nullopt);
}

TEST(View, DeviceLossLastsTheForcedPumpsThenResets) {
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    View view;
    view.forceDeviceLoss(2);
    EXPECT_TRUE(view.deviceLost);
    view.pumpMessages();
    EXPECT_TRUE(view.deviceLost);
    view.pumpMessages();
    EXPECT_TRUE(view.deviceLost);
    view.pumpMessages();
    EXPECT_FALSE(view.deviceLost);
    useScriptedViewForTests(std::nullopt);
}

TEST(JpegWriter, RefusesEmptyPicturesAndEncodesOthers) {
    std::vector<uint8_t> out;
    EXPECT_FALSE(encodeJpeg(out, nullptr, 4, 4, 90));
    const std::vector<uint8_t> rgb(4 * 2 * 3, 200);
    EXPECT_FALSE(encodeJpeg(out, rgb.data(), 0, 2, 90));
    ASSERT_TRUE(encodeJpeg(out, rgb.data(), 4, 2, 100));
    ASSERT_GT(out.size(), 4u);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xD8);
    // A file under a regular file cannot be written and leaves nothing.
    const std::string folder = testsupport::makeTempFolder("jpeg-");
    testsupport::writeFile(folder + "/file", "x");
    EXPECT_FALSE(writeJpegFile(folder + "/file/shot.jpg", rgb.data(), 4, 2, 90));
}
