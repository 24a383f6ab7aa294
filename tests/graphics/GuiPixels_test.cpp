// The GUI through the real OpenGL device under the test display: one frame with a
// rectangle, a picture, a thick line and a text in slot 0 over the cleared scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/SmallRealWindow.h"
#include "engine/Options.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"
#include "platform/gl/GlWindow.h"
#include "support/TestKeys.h"

namespace {

TEST(GuiPixels, RectangleImageLineAndTextReachTheScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::useSmallRealWindow();
    View view;
    ASSERT_TRUE(view.ready);
    theView = &view;
    ASSERT_EQ(view.width(), 320);
    ASSERT_EQ(view.height(), 240);
    ASSERT_TRUE(view.fontForTests(0).isLoaded());

    // A green picture of 8 x 8 pixels.
    LoadedTexture picture;
    ASSERT_EQ(view.device->createTexture(8, 8, 1, 0, platform::PixelFormat::A8R8G8B8, platform::Pool::Managed,
                                         picture.texture),
              platform::D3D_OK);
    platform::LockedRect locked;
    ASSERT_EQ(view.device->lockTexture(picture.texture, 0, locked, 0), platform::D3D_OK);
    const uint32_t green = 0xFF00FF00u;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) std::memcpy(locked.bits + y * locked.pitch + x * 4, &green, 4);
    view.device->unlockTexture(picture.texture, 0);
    picture.width = picture.height = 8;

    view.drawRect(0.05f, 0.05f, 0.30f, 0.30f, 0, 0xFFFF0000u);
    view.drawImageRect(0.50f, 0.05f, 0.80f, 0.30f, &picture, 0xFFFFFFFFu, 1.0f, nullptr, true);
    view.drawLine(0.05f, 0.60f, 0.95f, 0.60f, 0xFF0000FFu, 0.01f);
    view.drawText(0.10f, 0.75f, "HHHH", 0, false, false, 0xFFFFFFFFu, 0);
    view.drawSceneFrame(0.016f);

    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    auto pixel = [&](int x, int y) { return argb[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 3)
                return false;
        return true;
    };
    EXPECT_TRUE(near(pixel(56, 42), 0xFF0000u)) << std::hex << pixel(56, 42);   // the rectangle's middle
    EXPECT_TRUE(near(pixel(208, 42), 0x00FF00u)) << std::hex << pixel(208, 42); // the picture's middle
    EXPECT_TRUE(near(pixel(160, 144), 0x0000FFu)) << std::hex << pixel(160, 144); // on the line
    EXPECT_TRUE(near(pixel(160, 138), 0x0D0F14u)) << std::hex << pixel(160, 138); // 2.4 pixels is its half width
    EXPECT_TRUE(near(pixel(5, 235), 0x0D0F14u)) << std::hex << pixel(5, 235);   // the cleared scene
    EXPECT_TRUE(near(pixel(315, 100), 0x0D0F14u)) << std::hex << pixel(315, 100);
    // The text's glyphs: bright coverage inside its line, nothing beside it.
    int bright = 0;
    const int top = static_cast<int>(0.75f * 240), left = static_cast<int>(0.10f * 320);
    const int lineHeight = view.fontForTests(0).lineHeight;
    for (int y = top; y < top + lineHeight; ++y)
        for (int x = left; x < left + 60; ++x) bright += (pixel(x, y) & 0xFF) > 200;
    EXPECT_GT(bright, 20);
    EXPECT_TRUE(near(pixel(left + 100, top + lineHeight / 2), 0x0D0F14u));

    view.device->release(picture.texture);
    theView = nullptr;
    getOptions().screenWidth = 0;
    getOptions().screenHeight = 0;
}

// The OK box drawn by the game over a cleared scene, answered by Esc after its first frame.
TEST(GuiPixels, OkBoxShowsItsPanelOutlineAndTitle) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    useScriptedViewForTests(std::nullopt);
    // The box is the point of this test: dialogs on while it runs.
    const char* noDialogs = std::getenv("TALLOWFEN_NO_DIALOGS");
    const std::string savedNoDialogs = noDialogs ? noDialogs : "";
    unsetenv("TALLOWFEN_NO_DIALOGS");
    Options& options = getOptions();
    options.windowed = true;
    options.fullscreenWindowed = false;
    options.screenWidth = 320;
    options.screenHeight = 240;
    options.fontScale = 0.5;
    {
        View view;
        ASSERT_TRUE(view.ready);
        theView = &view;
        platform::pushKeyEvent(virtualKeyOf(TestKey::Escape), true);
        EXPECT_TRUE(view.messageBox("Notice", "Short text.", true));
        std::vector<uint32_t> argb;
        int w = 0, h = 0;
        ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
        ASSERT_EQ(w, 320);
        auto pixel = [&](int x, int y) { return argb[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; };
        auto near = [](uint32_t a, uint32_t b, int tolerance) {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
                    return false;
            return true;
        };
        auto countIn = [&](int x0, int y0, int x1, int y1, uint32_t colour, int tolerance) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) n += near(pixel(x, y), colour, tolerance);
            return n;
        };
        // The layout at this size (font scale 0.5875): the panel spans x 48..271 and about
        // y 87..147, its title in the top padding row.
        EXPECT_TRUE(near(pixel(5, 5), 0x0A0A0Au, 3)) << std::hex << pixel(5, 5);
        EXPECT_TRUE(near(pixel(315, 235), 0x0A0A0Au, 3)) << std::hex << pixel(315, 235);
        EXPECT_TRUE(near(pixel(53, 120), 0x1A0F04u, 3)) << std::hex << pixel(53, 120);
        EXPECT_TRUE(near(pixel(266, 120), 0x1A0F04u, 3)) << std::hex << pixel(266, 120);
        EXPECT_GT(countIn(44, 100, 53, 130, 0x685745u, 3), 10);   // the left edge of the outline
        EXPECT_GT(countIn(55, 84, 160, 110, 0xA5A62Eu, 12), 3);   // the title's glyphs
        EXPECT_EQ(countIn(0, 0, 320, 80, 0xA5A62Eu, 12), 0);  // nothing of it above the panel
        theView = nullptr;
    }
    if (noDialogs) setenv("TALLOWFEN_NO_DIALOGS", savedNoDialogs.c_str(), 1);
    getOptions().screenWidth = 0;
    getOptions().screenHeight = 0;
}

} // namespace
