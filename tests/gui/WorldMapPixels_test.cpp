// The world map through the real OpenGL device under the test display: the world picture
// fills the 4:3 screen, an opened area's icon stands at its place on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "content/MainMapLocation.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "support/PictureFiles.h"
#include "support/PixelTestContent.h"
#include "support/SmallRealWindow.h"
#include "support/TestMods.h"

namespace worldmappixels {
namespace {

// The picture is drawn once through the real device, the presented frame is read back, and single
// pixels are checked against the picture's and the icon's colours.
TEST(WorldMapPixels, PictureAndAnAreaIconShow) {
    // The real window needs an X display, so the test skips without one.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testsupport::PixelTestContent content("tallowfen-worldmap-pixels-");
    content.write("graphics/default.png", testsupport::solidPng(4, 4, 0, 0, 0, 0));
    std::vector<uint8_t> picture;
    // Each of the 64 x 64 pixels is 40, 90, 200, which reads back as 0x285AC8 in the checks below.
    for (int i = 0; i < 64 * 64; ++i) picture.insert(picture.end(), {40, 90, 200});
    content.write("mainmap/back.jpg", testsupport::encodeJpegPicture(64, 64, 3, picture, 95));
    // 220, 200, 30 is the 0xDCC81E expected at the icon's centre.
    content.write("mainmap/tower.png", testsupport::solidPng(16, 16, 220, 200, 30, 255));
    testsupport::activateMainModForTests();
    testsupport::useSmallRealWindow();
    // The global table is swapped for the one tower and put back afterwards, so no other test sees
    // it.
    const std::vector<MainMapLocation> savedLocations = mainMapLocationTable;
    MainMapLocation tower;
    tower.name = "Tower";
    tower.visibleName = "";
    tower.x = 0.25f;  // screen x (0.25 - 0.5) x 1.34 x 0.75 + 0.5 = 0.24875: pixel 79.6
    tower.y = 0.5f;   // screen y 0.5: pixel 120
    tower.iconsize = 0.25f;  // 32 px
    tower.map = "tower.map";
    tower.icon = "tower.png";
    mainMapLocationTable = {tower};
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    {
        View view;
        ASSERT_TRUE(view.ready);
        theView = &view;
        // The pixel places below assume this 320 x 240 window.
        ASSERT_EQ(view.width(), 320);
        ASSERT_EQ(view.height(), 240);
        {
            FerrowsGUI gui(&view, kPlayerId);
            gui.renderWorldMap("", 0.1f, {SinglePlayer::OpenedArea{"Tower", 1}});
            // The frame is read while the GUI still exists, just after the map presented it.
            ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
        }
        mainMapLocationTable = savedLocations;  // its icon belongs to this view
        theView = nullptr;
    }
    // Only blue, green and red are compared, each within 12, which allows for JPEG and scaling
    // drift.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 12)
                return false;
        return true;
    };
    // The alpha byte is masked off, so pixels compare as plain 0xRRGGBB.
    auto pixel = [&](int x, int y) { return argb[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; };
    ASSERT_EQ(w, 320);
    EXPECT_TRUE(near(pixel(80, 120), 0xDCC81Eu)) << std::hex << pixel(80, 120);
    EXPECT_TRUE(near(pixel(240, 120), 0x285AC8u)) << std::hex << pixel(240, 120);
    EXPECT_TRUE(near(pixel(2, 2), 0x285AC8u)) << std::hex << pixel(2, 2);
    // 24 px below the icon's centre lies outside its 16 px half height, so the map's blue shows
    // there.
    EXPECT_TRUE(near(pixel(80, 120 + 24), 0x285AC8u)) << std::hex << pixel(80, 144);
    mainMapLocationTable = savedLocations;
}

} // namespace
} // namespace worldmappixels
