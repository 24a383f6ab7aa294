// The view's start-up on the recording device: log lines, the boxes of each creation
// failure, the windowed retry, DPI, sizes and mode choice; loss and reset; input from
// pushed window-system events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/GameLog.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"
#include "platform/RecordingRenderDevice.h"
#include "platform/TextEncoding.h"
#include "platform/gl/GlWindow.h"
#include "support/TestKeys.h"

namespace {

struct StartResult {
    std::string log;
    std::vector<std::string> boxes;
    bool ready = false;
    int width = 0, height = 0;
    bool windowed = false;
    bool dpiAcceptable = true;
};

// Starts a scripted view on the described display and answers what happened.
StartResult start(ScriptedView script) {
    StartResult out;
    script.onPump = [](View&) { return true; };
    script.onMessageBox = [&out](const std::string& caption, const std::string& text, bool) {
        out.boxes.push_back(caption + ": " + text);
        return true;
    };
    useScriptedViewForTests(script);
    GameLog& log = getGameLog();
    log.flush();
    {
        View view;
        out.ready = view.ready;
        out.width = view.width();
        out.height = view.height();
        out.windowed = view.windowed;
        out.dpiAcceptable = view.dpiAcceptable;
    }
    out.log = log.text();
    log.flush();
    useScriptedViewForTests(std::nullopt);
    return out;
}

} // namespace

// Outside the anonymous namespace: GoogleTest's test classes derive from it.
class ViewStart : public testing::Test {
protected:
    void SetUp() override {
        Options& o = getOptions();
        o.windowed = true;
        o.fullscreenWindowed = false;
        o.screenWidth = 1024;
        o.screenHeight = 600;
    }
};

TEST_F(ViewStart, LogsEveryStepThroughStartedSuccessfully) {
    const StartResult r = start(ScriptedView{});
    ASSERT_TRUE(r.ready);
    EXPECT_TRUE(r.boxes.empty());
    const char* lines[] = {"Graphics: Initialize\n", "Graphics: Start windowed\n", "Graphics: Creating window\n",
                           "Graphics: Direct3DCreate9\n", "Graphics: Create device\n", "Video adapters:\n  Recording device\n",
                           "Available video memory 0 MB\n", "Graphics: Test render\n", "Graphics: loading fonts\n",
                           "Graphics: load cursors\n", "Graphics: Started successfully\n", "Releasing textures\n",
                           "Releasing graphics device 1 2\n", "View released\n"};
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = r.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << r.log;
        at = found;
    }
    EXPECT_EQ(r.width, 1024);
    EXPECT_EQ(r.height, 600);
}

TEST_F(ViewStart, CreationFailuresShowTheirBoxAndLeaveTheViewNotReady) {
    const std::string drivers = "Error: There was an error initializing the graphics hardware. Please make sure your "
                                "graphics drivers are up to date.\n(DX) ";
    const std::string reserved = "Error: Tallowfen cannot start because another program is reserving the graphics "
                                 "card. Please close the other program, and retry.";
    const std::string retry = "Error: There was an error initializing the graphics hardware. We're going to try one "
                              "more time in windowed mode.";
    struct Case {
        const char* name;
        bool fullScreen;
        bool noVideo;
        int32_t failure;
        int failures;
        int resetFailures;
        std::vector<std::string> boxes;
        bool ready;
    };
    const std::string notAvailable = drivers + platform::directXErrorName(platform::D3DERR_NOTAVAILABLE) + " - " +
                                     platform::directXErrorDescription(platform::D3DERR_NOTAVAILABLE);
    const Case cases[] = {
        {"no OpenGL", false, true, 0, 0, 0,
         {"Error: OpenGL 3.3 could not be started. Updating your graphics drivers may fix the problem."}, false},
        {"windowed failure", false, false, platform::D3DERR_NOTAVAILABLE, 1, 0, {notAvailable}, false},
        {"full screen retried windowed", true, false, platform::D3DERR_NOTAVAILABLE, 1, 0, {retry}, true},
        {"retry fails too", true, false, platform::D3DERR_NOTAVAILABLE, 2, 0, {retry, notAvailable}, false},
        {"card reserved, rescued by a reset", false, false, platform::D3DERR_DEVICELOST, 1, 0, {}, true},
        {"card reserved", false, false, platform::D3DERR_DEVICELOST, 1, 1, {reserved}, false},
    };
    for (const Case& c : cases) {
        getOptions().windowed = !c.fullScreen;
        ScriptedView script;
        script.failToStart = c.noVideo;
        script.displayModes = {{1024, 600}};
        script.prepareDevice = [&c](platform::RecordingRenderDevice& device, int attempt) {
            if (attempt <= c.failures) device.failCreate(c.failure);
            if (c.resetFailures) device.simulateResetFailures(c.resetFailures);
        };
        const StartResult r = start(script);
        EXPECT_EQ(r.boxes, c.boxes) << c.name;
        EXPECT_EQ(r.ready, c.ready) << c.name;
        // (A drivers box also reports the result, which flushes the log.)
        if (c.failures && (c.fullScreen || c.failure == platform::D3DERR_DEVICELOST)) {
            EXPECT_NE(r.log.find("Graphics: Failed to create device\n"), std::string::npos) << c.name;
        }
        // The destructor copes with whatever was made.
        EXPECT_NE(r.log.find("View released\n"), std::string::npos) << c.name;
        if (c.fullScreen) {
            EXPECT_TRUE(getOptions().windowed) << c.name << ": the retry saves the windowed option";
        }
    }
}

// A new user's first start asks for full screen at the desktop's size. A display that
// lists no usable mode (one that the window system could not reach lists a single 0 x 0
// mode) gets full screen at the desktop's size, never a back buffer without pixels.
TEST_F(ViewStart, FullScreenWithoutAUsableModeUsesTheDesktopSize) {
    struct Case {
        const char* name;
        std::vector<platform::DisplayMode> modes;
        int width, height;
    };
    const Case cases[] = {
        {"only a 0 x 0 mode", {{0, 0}}, 1280, 720},
        {"no modes", {}, 1280, 720},
        {"a 0 x 0 mode beside a real one", {{0, 0}, {1024, 768}}, 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getOptions().windowed = false;
        getOptions().screenWidth = 1280;
        getOptions().screenHeight = 720;
        ScriptedView script;
        script.displayModes = c.modes;
        const StartResult r = start(script);
        EXPECT_TRUE(r.ready) << r.log;
        EXPECT_TRUE(r.boxes.empty());
        EXPECT_FALSE(r.windowed);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.log.find("Failed to create device"), std::string::npos) << r.log;
        EXPECT_FALSE(getOptions().windowed);
    }
}

// The windowed retry after a refused full-screen start begins from nothing the failed
// attempt left: a new device, asked for the window a windowed start would open (the
// options' size, not the refused full-screen mode). The refusal is logged with its reason
// and what was asked for.
TEST_F(ViewStart, TheWindowedRetryStartsCleanLikeAWindowedStart) {
    getOptions().windowed = false;
    getOptions().screenWidth = 1024;
    getOptions().screenHeight = 600;
    int attempts = 0;
    ScriptedView script;
    script.displayModes = {{800, 600}};
    script.prepareDevice = [&attempts](platform::RecordingRenderDevice& device, int attempt) {
        attempts = attempt;
        if (attempt != 1) return;
        // The refused device also leaves a mark that a reused one would carry on.
        device.mutableCaps().maxTextureWidth = 1234;
        device.failCreate(platform::D3DERR_NOTAVAILABLE);
    };
    script.onPump = [](View&) { return true; };
    std::vector<std::string> boxes;
    script.onMessageBox = [&boxes](const std::string&, const std::string& text, bool) {
        boxes.push_back(text);
        return true;
    };
    useScriptedViewForTests(script);
    GameLog& log = getGameLog();
    log.flush();
    {
        View view;
        ASSERT_TRUE(view.ready) << log.text();
        EXPECT_EQ(attempts, 2);
        auto& device = static_cast<platform::RecordingRenderDevice&>(*view.device);
        EXPECT_EQ(std::count(device.calls().begin(), device.calls().end(), "create"), 1);
        EXPECT_NE(view.maxTextureWidth, 1234);
        const platform::PresentParameters& asked = device.presentParameters();
        EXPECT_TRUE(asked.windowed);
        EXPECT_EQ(asked.backBufferWidth, 1024);
        EXPECT_EQ(asked.backBufferHeight, 600);
        EXPECT_EQ(asked.backBufferFormat, platform::PixelFormat::Unknown);
        EXPECT_TRUE(view.windowed);
        EXPECT_EQ(view.width(), 1024);
        EXPECT_EQ(view.height(), 600);
        EXPECT_EQ(boxes.size(), 1u);
    }
    const std::string text = log.text();
    log.flush();
    useScriptedViewForTests(std::nullopt);
    EXPECT_NE(text.find("Graphics: Failed to create device\nGraphics: D3DERR_NOTAVAILABLE: the device answered "
                        "D3DERR_NOTAVAILABLE; asked for 800 x 600 full screen, back buffer X8R8G8B8, depth D24S8\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Failed to create device"), text.rfind("Failed to create device")) << text;
    EXPECT_TRUE(getOptions().windowed);
}

TEST_F(ViewStart, HighDpiStartsWindowedAndSizesFollowScreenAndModes) {
    getOptions().windowed = false;
    ScriptedView highDpi;
    highDpi.dpi = 144;
    StartResult r = start(highDpi);
    EXPECT_TRUE(r.windowed);
    EXPECT_FALSE(r.dpiAcceptable);
    EXPECT_NE(r.log.find("Graphics: Start windowed\n"), std::string::npos);

    // Over-large sizes are cut to the screen.
    getOptions().windowed = true;
    getOptions().screenWidth = 4000;
    getOptions().screenHeight = 3000;
    r = start(ScriptedView{});
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 720);

    // Full screen: the nearest listed mode by summed difference, the first of equals.
    getOptions().windowed = false;
    getOptions().screenWidth = 1000;
    getOptions().screenHeight = 700;
    ScriptedView modes;
    modes.displayModes = {{640, 480}, {1024, 680}, {960, 720}, {1280, 720}};
    r = start(modes);
    EXPECT_NE(r.log.find("Graphics: Start full screen\n"), std::string::npos);
    EXPECT_EQ(r.width, 1024);
    EXPECT_EQ(r.height, 680);
    // Borderless over the usable area.
    getOptions().windowed = true;
    getOptions().fullscreenWindowed = true;
    ScriptedView borderless;
    borderless.usableY = 30;
    borderless.usableWidth = 1280;
    borderless.usableHeight = 690;
    r = start(borderless);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 690);
}

TEST_F(ViewStart, LossAndResetFollowTheProtocolAndAFailedResetIsRetriedWithoutASecondRelease) {
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    GameLog& log = getGameLog();
    View view;
    ASSERT_TRUE(view.ready);
    auto& device = static_cast<platform::RecordingRenderDevice&>(*view.device);
    view.setCursor(3);
    view.applyCursor();
    EXPECT_EQ(view.currentCursor, 3);
    log.flush();
    device.simulateDeviceLoss(1);
    device.simulateResetFailures(1);
    EXPECT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.deviceLost);
    EXPECT_TRUE(view.pumpMessages()); // needs reset: released, reset fails
    EXPECT_TRUE(view.deviceLost);
    EXPECT_TRUE(view.volatilesReleased);
    EXPECT_TRUE(view.pumpMessages()); // tried again
    EXPECT_FALSE(view.deviceLost);
    EXPECT_FALSE(view.volatilesReleased);
    EXPECT_FALSE(view.deviceResetting);
    EXPECT_EQ(std::count(device.calls().begin(), device.calls().end(), "reset"), 2);
    const std::string text = log.text();
    const size_t resetting = text.find("Device resetting.\n");
    ASSERT_NE(resetting, std::string::npos);
    EXPECT_LT(resetting, text.find("Recreate volatiles 1.\n"));
    EXPECT_LT(text.find("Recreate volatiles 4.\n"), text.find("Device reset complete.\n"));
    // The defaults are back after the reset, and the cursor is shown anew.
    EXPECT_EQ(device.getRenderState(platform::RenderState::AlphaRef), 2u);
    EXPECT_EQ(view.currentCursor, 16);
    EXPECT_EQ(view.requestedCursor(), 3);
    // A broken draw rebuilds at the next scene.
    log.flush();
    view.deviceObjectsBroken = true;
    view.renderScene(0.016f);
    EXPECT_FALSE(view.deviceObjectsBroken);
    EXPECT_NE(log.text().find("Recreate volatiles 1.\n"), std::string::npos);
    log.flush();
    useScriptedViewForTests(std::nullopt);
}

TEST_F(ViewStart, FullScreenClipsAgainAtTheFirstMouseMoveAfterActivation) {
    struct Case {
        const char* name;
        bool fullScreen;
        bool reclipAfterMove;  // reclipPending after a mouse move with the device usable
    };
    const Case cases[] = {{"full screen", true, false}, {"windowed", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getOptions().windowed = !c.fullScreen;
        ScriptedView script;
        script.onPump = [](View&) { return true; };
        script.displayModes = {{1024, 600}};
        useScriptedViewForTests(script);
        {
            View view;
            ASSERT_TRUE(view.ready);
            EXPECT_EQ(view.windowed, !c.fullScreen);
            EXPECT_TRUE(view.reclipPending);
            platform::pushMouseMove(10, 10);
            ASSERT_TRUE(view.pumpMessages());
            EXPECT_EQ(view.reclipPending, c.reclipAfterMove);
            // Losing and regaining the focus: the clip is set again at the next move, not
            // while the device is lost.
            platform::pushFocusEvent(false);
            platform::pushFocusEvent(true);
            ASSERT_TRUE(view.pumpMessages());
            EXPECT_TRUE(view.reclipPending);
            EXPECT_FALSE(view.deviceLost);
            view.forceDeviceLoss(2);
            platform::pushMouseMove(20, 20);
            ASSERT_TRUE(view.pumpMessages());
            EXPECT_TRUE(view.reclipPending);
            ASSERT_TRUE(view.pumpMessages());  // reset
            ASSERT_TRUE(view.pumpMessages());
            EXPECT_FALSE(view.deviceLost);
            platform::pushMouseMove(30, 30);
            ASSERT_TRUE(view.pumpMessages());
            EXPECT_EQ(view.reclipPending, c.reclipAfterMove);
        }
        useScriptedViewForTests(std::nullopt);
    }
    getGameLog().flush();
}

TEST(ViewInput, PushedEventsFollowTheQueryTableAndTheEndOfFrame) {
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    View view;
    ASSERT_TRUE(view.ready);
    const int esc = virtualKeyOf(TestKey::Escape);
    const int a = 'A';

    // Input off: Esc alone answers; getPressedKey and isAnyKeyPressed still see keys.
    view.setInputEnabled(false);
    platform::pushKeyEvent(esc, true);
    platform::pushKeyEvent(a, true);
    platform::pushMouseButton(1, true, 10, 10);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.isKeyPressed(27));
    EXPECT_TRUE(view.isKeyDown(27));
    EXPECT_FALSE(view.isKeyPressed('A'));
    EXPECT_FALSE(view.isKeyDown('A'));
    EXPECT_FALSE(view.isMouseDown());
    EXPECT_FALSE(view.wasMousePressed());
    EXPECT_EQ(view.getPressedKey(), 1);
    EXPECT_TRUE(view.isAnyKeyPressed());
    view.setInputEnabled(true);
    view.endInputFrame();
    EXPECT_FALSE(view.isKeyPressed('A'));
    EXPECT_TRUE(view.isKeyDown('A'));
    // A cleared key stays up until a new key-down.
    view.clearKey('A');
    view.endInputFrame();
    EXPECT_FALSE(view.isKeyDown('A'));
    platform::pushMouseButton(1, false, 10, 10);
    platform::pushKeyEvent(esc, false);
    ASSERT_TRUE(view.pumpMessages());
    view.endInputFrame();

    // Press and release between two frames: pressed, released and down in the next frame.
    platform::pushMouseMove(100, 100);
    platform::pushMouseButton(1, true, 100, 100);
    platform::pushMouseButton(1, false, 100, 100);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.wasMousePressed());
    EXPECT_TRUE(view.wasMouseReleased());
    EXPECT_TRUE(view.isMouseDown());
    EXPECT_EQ(view.getDragOriginX(), -1);
    view.endInputFrame();
    EXPECT_FALSE(view.isMouseDown());
    // A second click 9 pixels away is a double click; 10 away is not.
    platform::pushMouseMove(109, 100);
    platform::pushMouseButton(1, true, 109, 100);
    platform::pushMouseButton(1, false, 109, 100);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.doubleClick);
    view.endInputFrame();
    EXPECT_FALSE(view.doubleClick);
    platform::pushMouseMove(119, 100);
    platform::pushMouseButton(1, true, 119, 100);
    platform::pushMouseButton(1, false, 119, 100);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_FALSE(view.doubleClick);
    view.endInputFrame();

    // Dragging: more than 11 pixels from where the button went down.
    platform::pushMouseButton(1, true, 200, 200);
    platform::pushMouseMove(211, 200);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_FALSE(view.isDragging());
    EXPECT_EQ(view.getDragOriginX(), 200);
    platform::pushMouseMove(209, 208);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.isDragging());
    view.clearMouseButtons();
    EXPECT_FALSE(view.isDragging());
    EXPECT_FALSE(view.isMouseDown());
    platform::pushMouseButton(1, false, 209, 208);
    ASSERT_TRUE(view.pumpMessages());
    view.endInputFrame();

    // Two wheel messages in a frame: the last counts; the end of frame clears it.
    platform::pushWheel(2);
    platform::pushWheel(-1);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_EQ(view.wheel, -1.0f);
    view.endInputFrame();
    EXPECT_EQ(view.wheel, 0.0f);

    // Right and middle buttons.
    platform::pushMouseButton(3, true, 0, 0);
    platform::pushMouseButton(2, true, 0, 0);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.isRightButtonPressed());
    EXPECT_TRUE(view.isMiddleButtonPressed());
    EXPECT_TRUE(view.keys[2]);
    EXPECT_TRUE(view.keys[4]);
    view.endInputFrame();
    platform::pushMouseButton(3, false, 0, 0);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.isRightButtonReleased());
    view.endInputFrame();
    EXPECT_FALSE(view.isRightButtonReleased());

    // Alt Gr comes as Ctrl and Alt; Alt going up clears Ctrl as well.
    platform::pushKeyEvent(virtualKeyOf(TestKey::Ctrl), true);
    platform::pushKeyEvent(virtualKeyOf(TestKey::Alt), true);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.isControlDown());
    platform::pushKeyEvent(virtualKeyOf(TestKey::Alt), false);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_FALSE(view.isControlDown());
    EXPECT_FALSE(view.isKeyDown(18));

    // The '5' key going up is the one released key the world asks for.
    platform::pushKeyEvent('5', true);
    ASSERT_TRUE(view.pumpMessages());
    view.endInputFrame();
    platform::pushKeyEvent('5', false);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.isKeyReleased('5'));

    // Closing posts quit code 18; from then on pumpMessages answers false.
    platform::pushQuit();
    EXPECT_FALSE(view.pumpMessages());
    EXPECT_EQ(view.quitExitCode, 18);
    EXPECT_FALSE(view.pumpMessages());
    useScriptedViewForTests(std::nullopt);
}

// A key or a right button that goes down and up again before the frame ends (a quick tap)
// is one press in that frame, for every way a screen asks; the next frame has none. A key
// cleared by the screen that took it is not pressed any more. A key already held (the
// window system's repeat) is no new press.
TEST(ViewInput, APressAndItsReleaseInOneFrameCountAsOnePress) {
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    View view;
    ASSERT_TRUE(view.ready);
    const int tab = 0x09;
    for (const int code : {tab, int('M'), int('S')}) {
        SCOPED_TRACE(code);
        platform::pushKeyEvent(code, true);
        platform::pushKeyEvent(code, false);
        ASSERT_TRUE(view.pumpMessages());
        EXPECT_TRUE(view.isKeyPressed(code));
        EXPECT_FALSE(view.isKeyDown(code));
        EXPECT_TRUE(view.isAnyKeyPressed());
        EXPECT_EQ(view.getPressedKey(), code);
        view.endInputFrame();
        EXPECT_FALSE(view.isKeyPressed(code));
        EXPECT_FALSE(view.isAnyKeyPressed());
        // Taken and cleared by the screen that read it.
        platform::pushKeyEvent(code, true);
        platform::pushKeyEvent(code, false);
        ASSERT_TRUE(view.pumpMessages());
        view.clearKey(code);
        EXPECT_FALSE(view.isKeyPressed(code));
        view.endInputFrame();
    }
    // Held over two frames, then a repeat: one press only.
    platform::pushKeyEvent('M', true);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.isKeyPressed('M'));
    view.endInputFrame();
    platform::pushKeyEvent('M', true);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_FALSE(view.isKeyPressed('M'));
    platform::pushKeyEvent('M', false);
    ASSERT_TRUE(view.pumpMessages());
    view.endInputFrame();
    // The right button's tap.
    platform::pushMouseButton(3, true, 20, 20);
    platform::pushMouseButton(3, false, 20, 20);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_TRUE(view.isRightButtonPressed());
    EXPECT_FALSE(view.isRightMouseDown());
    view.endInputFrame();
    EXPECT_FALSE(view.isRightButtonPressed());
    // With input off only Esc counts, tapped or not.
    view.setInputEnabled(false);
    platform::pushKeyEvent('M', true);
    platform::pushKeyEvent('M', false);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_FALSE(view.isKeyPressed('M'));
    view.endInputFrame();
    view.setInputEnabled(true);
    useScriptedViewForTests(std::nullopt);
}

// The parallel test processes share one display: with TALLOWFEN_PUSHED_INPUT_ONLY (the test
// entry's setting) the pointer the window system moves over this window (another process's)
// does not move the view's mouse, nor does a focus change it reports; pushed ones do. The
// game, without the setting, follows both. (A launcher pixel test once found "Main Game"
// lit by a hover.)
TEST(ViewInput, OnlyPushedInputCountsWhileTheTestsShareTheDisplay) {
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    View view;
    ASSERT_TRUE(view.ready);
    struct Case {
        const char* name;
        bool pushedOnly;
        bool followsTheWindowSystem;
    };
    const Case cases[] = {{"tests", true, false}, {"the game", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pushedOnly) setenv("TALLOWFEN_PUSHED_INPUT_ONLY", "1", 1);
        else unsetenv("TALLOWFEN_PUSHED_INPUT_ONLY");
        platform::pushMouseMove(40, 30);
        platform::pushWindowSystemMouseMoveForTests(70, 60);
        ASSERT_TRUE(view.pumpMessages());
        EXPECT_EQ(view.mouseX, c.followsTheWindowSystem ? 70 : 40);
        EXPECT_EQ(view.mouseY, c.followsTheWindowSystem ? 60 : 30);
        // The focus coming back asks for the mouse clip again.
        view.reclipPending = false;
        platform::pushWindowSystemFocusForTests(true);
        ASSERT_TRUE(view.pumpMessages());
        EXPECT_EQ(view.reclipPending, c.followsTheWindowSystem);
        view.reclipPending = false;
        platform::pushFocusEvent(true);
        ASSERT_TRUE(view.pumpMessages());
        EXPECT_TRUE(view.reclipPending);
        view.endInputFrame();
    }
    setenv("TALLOWFEN_PUSHED_INPUT_ONLY", "1", 1);
    useScriptedViewForTests(std::nullopt);
}

// Injected keys are virtual-key codes: every code the window layer can map back arrives at
// the view as that same code, and the keys the game names all have a symbol.
TEST(ViewInput, EveryInjectedVirtualKeyArrivesAsItself) {
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    View view;
    ASSERT_TRUE(view.ready);
    const int named[] = {0x08, 0x09, 0x0D, 0x10, 0x11, 0x12, 0x1B, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
                         0x27, 0x28, 0x2E, 'A', 'Z', '0', '9', 0x60, 0x69, 0x70, 0x7B, 0x91, 0xBA, 0xDE};
    for (const int code : named) EXPECT_NE(platform::sdlKeycodeFromVirtualKey(code), 0) << code;
    int mapped = 0;
    for (int code = 1; code < 256; ++code) {
        const int symbol = platform::sdlKeycodeFromVirtualKey(code);
        if (symbol == 0) continue;
        ++mapped;
        EXPECT_EQ(platform::virtualKeyFromSdl(symbol), code) << code;
        platform::pushKeyEvent(code, true);
        ASSERT_TRUE(view.pumpMessages());
        EXPECT_TRUE(view.isKeyDown(code)) << code;
        platform::pushKeyEvent(code, false);
        ASSERT_TRUE(view.pumpMessages());
        EXPECT_FALSE(view.isKeyDown(code)) << code;
        view.endInputFrame();
    }
    EXPECT_GT(mapped, 60);
    // A code without a symbol is dropped, not sent as some other key.
    EXPECT_EQ(platform::sdlKeycodeFromVirtualKey(0x07), 0);
    platform::pushKeyEvent(0x07, true);
    ASSERT_TRUE(view.pumpMessages());
    EXPECT_FALSE(view.isAnyKeyPressed());
    useScriptedViewForTests(std::nullopt);
}

TEST(TextEncoding, TypedTextBecomesLatin1AndPathsGoBackToUtf8) {
    // A character the game's text cannot hold leaves one stand-in, never nothing.
    EXPECT_EQ(platform::utf8ToLatin1("a\xC3\xA9" "b\xE2\x82\xAC" "c\xC3"), "a\xE9" "b\x1A" "c\x1A");
    EXPECT_EQ(platform::latin1ToUtf8("M\xF6we"), "M\xC3\xB6we");
    EXPECT_EQ(platform::utf8ToLatin1(platform::latin1ToUtf8("\xFF\x80 z")), "\xFF\x80 z");
}

// Typed text as it becomes a path, and names from disk as they are shown.
TEST(TextEncoding, TypedNamesBecomeTheirUtf8OrAreRefusedAndDiskNamesShowTheirLetters) {
    struct Case {
        const char* typedUtf8;  // what the window system hands over
        const char* game;       // the game's text
        const char* path;       // the bytes written; null: refused
    };
    const Case cases[] = {
        {"mods/fen", "mods/fen", "mods/fen"},
        {"Caf\xC3\xA9", "Caf\xE9", "Caf\xC3\xA9"},
        {"\xC3\xBF\xC2\xA0", "\xFF\xA0", "\xC3\xBF\xC2\xA0"},
        {"o/\xD0\x97\xD0\xB0", "o/\x1A\x1A", nullptr},     // Cyrillic: two bytes, above U+00FF
        {"Xx\xF0\x9F\x98\x80Yy", "Xx\x1AYy", nullptr},      // an emoji
        {"a\xC1\xA1", "a\x1A", nullptr},                      // an overlong "a"
        {"\xE2\x82", "\x1A", nullptr},                         // cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedUtf8);
        const std::string game = platform::utf8ToLatin1(c.typedUtf8);
        EXPECT_EQ(game, c.game);
        std::string path = "untouched";
        EXPECT_EQ(platform::typedTextToPath(game, path), c.path != nullptr);
        EXPECT_EQ(path, c.path ? c.path : "untouched");
    }
    // From disk: UTF-8 shows its letters; bytes that are not UTF-8 show as they are.
    EXPECT_EQ(platform::pathToShownText("Caf\xC3\xA9"), "Caf\xE9");
    EXPECT_EQ(platform::pathToShownText("\xD0\x97ok"), "\x1Aok");
    EXPECT_EQ(platform::pathToShownText("Caf\xE9"), "Caf\xE9");
    EXPECT_EQ(platform::pathToShownText("\xED\xA0\x80"), "\xED\xA0\x80");  // a surrogate is not UTF-8
}
