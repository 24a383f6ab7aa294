// The GUI through the real OpenGL device under the test display: one frame with a
// rectangle, a picture, a thick line and a text in slot 0 over the cleared scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Every rectangle is drawn on the pixels where it is clicked (View::isMouseOver, edges
// included), in even- and odd-sized windows alike, filled and filled and framed (the
// frame on the outermost clickable pixels only). Sides at whole pixels and between
// two, as a rectangle about the window's middle lies in an odd-sized one. (The test
// display is 1280 x 1024: the odd sizes stay inside it.)
TEST(GuiPixels, RectanglesAreDrawnOnThePixelsWhereTheyAreClicked) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::KeepWindowOptions keep;
    const struct {
        int width, height;
    } windows[] = {{1280, 720}, {1279, 719}, {1023, 767}, {1024, 767}};
    const struct {
        float x1, y1, x2, y2;
    } rects[] = {{0.1f, 0.1f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.625f, 0.5625f}, {0.3333f, 0.41f, 0.4567f, 0.52f},
                 {0.25f, 0.75f, 0.2503f, 0.7507f}};
    const struct {
        const char* name;
        uint32_t outline, fill;
    } looks[] = {{"filled", 0, 0xFFFF0000u}, {"filled and framed", 0xFF00FF00u, 0xFFFF0000u}};
    for (const auto& window : windows) {
        testsupport::RealViewOfSize real(window.width, window.height);
        View& view = real.view;
        ASSERT_TRUE(view.ready);
        ASSERT_EQ(view.width(), window.width);
        ASSERT_EQ(view.height(), window.height);
        for (const auto& look : looks) {
            for (const auto& r : rects) {
                view.drawRect(0.0f, 0.0f, 1.0f, 1.0f, 0, 0xFF000000u);
                view.drawRect(r.x1, r.y1, r.x2, r.y2, look.outline, look.fill);
                view.drawSceneFrame(0.016f);
                std::vector<uint32_t> argb;
                int w = 0, h = 0;
                ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
                ASSERT_EQ(w, window.width);
                const int left = static_cast<int>(r.x1 * w) - 3, right = static_cast<int>(r.x2 * w) + 3;
                const int top = static_cast<int>(r.y1 * h) - 3, bottom = static_cast<int>(r.y2 * h) + 3;
                auto clickable = [&](int x, int y) {
                    view.setMouseForTests(x, y);
                    return view.isMouseOver(r.x1, r.y1, r.x2, r.y2);
                };
                std::string wrong;
                int drawnCount = 0, clickableCount = 0;
                for (int y = top; y <= bottom; ++y)
                    for (int x = left; x <= right; ++x) {
                        const uint32_t pixel = argb[static_cast<size_t>(y) * w + x] & 0xFFFFFFu;
                        const bool inside = clickable(x, y);
                        const bool edge = inside && (!clickable(x - 1, y) || !clickable(x + 1, y) ||
                                                     !clickable(x, y - 1) || !clickable(x, y + 1));
                        const bool drawn = pixel != 0;
                        // The frame's colour only on the outermost pixels (which of the four
                        // corners its line takes is the rasteriser's: the fill holds them).
                        const bool framed = look.outline != 0 && pixel == (look.outline & 0xFFFFFFu);
                        drawnCount += drawn;
                        clickableCount += inside;
                        if ((drawn != inside || (framed && !edge)) && wrong.size() < 400)
                            wrong += " (" + std::to_string(x) + "," + std::to_string(y) +
                                     (framed ? " framed)" : drawn ? " drawn)" : " not drawn)");
                    }
                EXPECT_EQ(wrong, "") << window.width << " x " << window.height << ", " << look.name << " rectangle ("
                                     << r.x1 << ", " << r.y1 << ") - (" << r.x2 << ", " << r.y2 << "): " << drawnCount
                                     << " pixels drawn, " << clickableCount << " clickable";
            }
        }
    }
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
