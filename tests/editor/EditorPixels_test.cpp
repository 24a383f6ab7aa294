// An editor frame through the real OpenGL device under the test display: the green clear
// colour and the blue border of a small map reach the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "editor/Editor.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"
#include "support/SmallRealWindow.h"
#include "world/World.h"

namespace {

TEST(EditorPixels, ASmallMapShowsTheGreenClearColourAndItsBlueBorder) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::KeepWindowOptions keepOptions;
    testsupport::useSmallRealWindow();
    testsupport::freshSession();
    {
        View view;
        ASSERT_TRUE(view.ready);
        theView = &view;
        startWorld(&view, true);
        ASSERT_NE(currentWorld, nullptr);
        // A map of 10 x 10 units seen from 40 units above its centre.
        currentWorld->borders[0] = -5.0;
        currentWorld->borders[1] = 5.0;
        currentWorld->borders[2] = 5.0;
        currentWorld->borders[3] = -5.0;
        {
            Editor editor(nullptr);
            editor.cameraDistance = 40.0f;
            editor.updateCamera(0.0f);
            EXPECT_FALSE(editor.runFrame(0.016f));

            std::vector<uint32_t> argb;
            int w = 0, h = 0;
            ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
            ASSERT_EQ(w, 320);
            ASSERT_EQ(h, 240);
            const auto pixel = [&](int x, int y) { return argb[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; };
            EXPECT_EQ(pixel(w / 2, h / 2), 0x008000u) << std::hex << pixel(w / 2, h / 2);
            // The left side of the border: a vertical line through the pixel of (-5, 0).
            int bx = 0, by = 0;
            view.worldToPixel({-5.0f, 0.0f, 0.0f}, bx, by);
            bool blue = false;
            for (int x = bx - 2; x <= bx + 2; ++x)
                if (x >= 0 && x < w) blue = blue || pixel(x, by) == 0x0000FFu;
            EXPECT_TRUE(blue) << "near " << bx << "," << by << ": " << std::hex << pixel(bx, by);
        }
        World::stopWorld();
        theView = nullptr;
    }
    testsupport::freshSession();
}

} // namespace
