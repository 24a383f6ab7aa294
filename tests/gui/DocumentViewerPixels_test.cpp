// A picture document through the real OpenGL device under the test display: a quarter turn
// stands the wide picture upright, and the pan moves it off the centre.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/SmallRealWindow.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "support/PictureFiles.h"
#include "support/PixelTestContent.h"
#include "support/TestMods.h"
#include "world/World.h"

namespace guiobjecttest {
namespace {

// Renders a 128 x 16 red bar into a 320 x 240 real window, reads the presented frame back and
// checks the bar's pixels: it should be upright and centred where the pan puts it.
TEST(DocumentViewerPixels, AQuarterTurnStandsThePictureUprightWhereThePanPutsIt) {
    // Without a display no real window can open, so the test is skipped rather than failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testsupport::PixelTestContent content("tallowfen-document-pixels-");
    content.write("graphics/default.png", testsupport::solidPng(4, 4, 0, 0, 0, 0));
    content.write("drawings/bar.png", testsupport::solidPng(128, 16, 255, 0, 0, 255));  // a wide red bar
    testsupport::activateMainModForTests();
    testsupport::useSmallRealWindow();
    {
        testsupport::SmallWindowWorld stage;
        ASSERT_TRUE(stage.view.ready);
        View& view = stage.view;
        ASSERT_EQ(view.width(), 320);
        ASSERT_EQ(view.height(), 240);
        std::vector<uint32_t> argb;
        int w = 0, h = 0;
        {
            FerrowsGUI gui(&view, kPlayerId);
            // A quarter turn (pi / 2) makes the bar 16 px wide and 128 px tall.
            gui.documentRotation = 1.5707963f;
            // The pan is a fraction of the window's width: 160 + 0.25 x 320 = 240.
            gui.documentPanX = 0.25f;  // the centre at x 240
            ASSERT_TRUE(gui.renderDocument("drawings/bar.png", "", 0.0f, "", false, 1.0, 1.0, 0));
            view.drawSceneFrame(0.016f);
            ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
        }
        // Only the low 24 colour bits are compared, and the thresholds allow for filtered edges.
        auto red = [&](int x, int yFromTop) {
            const uint32_t p = argb[static_cast<size_t>(yFromTop) * w + x] & 0xFFFFFFu;
            return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60;
        };
        // The turned bar spans y 56 to 184 and x 232 to 248, so 50 px up or down is inside it and
        // 30 px to either side is outside.
        EXPECT_TRUE(red(240, 120));
        EXPECT_TRUE(red(240, 120 - 50)) << "upright: 64 px above the centre";
        EXPECT_TRUE(red(240, 120 + 50));
        EXPECT_FALSE(red(240 + 30, 120)) << "only 8 px to each side";
        EXPECT_FALSE(red(240 - 30, 120));
        EXPECT_FALSE(red(160, 120)) << "nothing at the screen's centre";
    }
}

} // namespace
} // namespace guiobjecttest
