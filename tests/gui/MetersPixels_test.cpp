// The globe through the real OpenGL device under the test display: the lower part of each
// half's picture fills it from the bottom up to the meter's level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/SmallRealWindow.h"
#include "actor/Actor.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "support/PictureFiles.h"
#include "support/PixelTestContent.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "world/World.h"

namespace guiobjecttest {
namespace {

// An RGBA picture of w x h whose upper half is one colour and lower half another.
std::string twoBandPng(int w, int h, uint32_t upperRgb, uint32_t lowerRgb) {
    testsupport::PngPicture picture;
    picture.width = w;
    picture.height = h;
    // PNG colour type 6 is RGBA truecolour, so each pixel takes the four bytes pushed below, in R,
    // G, B, A order.
    picture.colourType = 6;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are filled top down, so with h 128, rows 0 to 63 take upperRgb and rows 64 to
            // 127 take lowerRgb.
            const uint32_t rgb = y < h / 2 ? upperRgb : lowerRgb;
            // The shifts and narrowing take out red, green and blue in turn; for example, 0xFF0000
            // gives 255, 0, 0.
            picture.rows.push_back(static_cast<uint8_t>(rgb >> 16));
            picture.rows.push_back(static_cast<uint8_t>(rgb >> 8));
            picture.rows.push_back(static_cast<uint8_t>(rgb));
            picture.rows.push_back(255);
        }
    return testsupport::encodePng(picture);
}

TEST(MetersPixels, GlobeHalvesShowTheLowerPartOfTheirPicturesUpToTheLevel) {
    // Without a DISPLAY the real window cannot open, so the test is skipped rather than failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testsupport::PixelTestContent content("tallowfen-gui-pixels-");
    auto write = [&content](const std::string& relative, const std::string& bytes) { content.write(relative, bytes); };
    write("graphics/default.png", testsupport::solidPng(4, 4, 0, 0, 0, 0));
    write("gui/healthmeter.png", twoBandPng(64, 128, 0x0000FF, 0xFF0000));  // blue over red
    write("gui/manameter.png", twoBandPng(64, 128, 0x0000FF, 0x00FF00));    // blue over green
    testsupport::activateMainModForTests();
    testsupport::useSmallRealWindow();
    // The single race gives the player maxima of 100 health and 50 mana, which the fills below are
    // measured against.
    raceTable.assign(1, Race{});
    raceTable[0].isPlaceholder = false;
    raceTable[0].defaultHealth = 100.0f;
    raceTable[0].defaultMana = 50.0f;
    {
        testsupport::SmallWindowWorld stage;
        ASSERT_TRUE(stage.view.ready);
        View& view = stage.view;
        World* world = stage.world;
        ASSERT_EQ(view.width(), 320);
        ASSERT_EQ(view.height(), 240);
        Actor* player = world->createActorInSlot(kPlayerId, ActorBot);
        player->raceId = 0;
        player->setVariable(VarHealth, 50.0);  // fill 0.5 x 106/128: below the picture's middle
        player->setVariable(VarMana, 50.0);    // full: the liquid reaches 106 of 128 px
        {
            FerrowsGUI gui(&view, kPlayerId);
            gui.renderMeters();
            // The GUI is destroyed in this scope before the presented frame is read back.
            view.drawSceneFrame(0.016f);
        }
        std::vector<uint32_t> argb;
        int w = 0, h = 0;
        ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
        auto pixel = [&](float x, float yUp) {
            // yUp counts from the bottom and the frame's rows are indexed from the top, so with h
            // 240, yUp 5 reads row 234.
            const int px = static_cast<int>(x), py = h - 1 - static_cast<int>(yUp);
            // Alpha is masked off, so the comparisons use RGB only.
            return argb[static_cast<size_t>(py) * w + px] & 0xFFFFFFu;
        };
        auto near = [](uint32_t a, uint32_t b) {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8)
                    return false;
            return true;
        };
        const float s = view.getFontScale();
        // The globe's base sits 5 px up, scaled by the font scale, plus half a pixel.
        const float base = 5.0f * s + 0.5f;
        // Health 50 of 100 fills half of the 106 px liquid share of the 128 px picture, which is
        // 53 px scaled by s; with s 0.5 this gives 3 + 26.5 = 29.5.
        const float healthTop = base + 0.5f * (106.0f / 128.0f) * 128.0f * s;
        const float manaTop = 5.5f + (106.0f / 128.0f) * 128.0f * s;
        // The two halves are 64 px wide scaled by s and meet at 160.5, so these x values are the
        // middles of the health half and the mana half.
        const float leftX = 160.5f - 32.0f * s, rightX = 160.5f + 32.0f * s;
        const float healthMiddle = (base + healthTop) / 2;
        // Halfway up the fill lies in the picture's lower band, which is red.
        EXPECT_TRUE(near(pixel(leftX, healthMiddle), 0xFF0000u)) << std::hex << pixel(leftX, healthMiddle);
        // Four pixels above the level, neither red nor the picture's blue upper band may show.
        EXPECT_FALSE(near(pixel(leftX, healthTop + 4.0f), 0xFF0000u)) << std::hex << pixel(leftX, healthTop + 4.0f);
        EXPECT_FALSE(near(pixel(leftX, healthTop + 4.0f), 0x0000FFu)) << "the picture's upper part stays hidden";
        // 8 px up, scaled, lies in the mana picture's green lower band.
        EXPECT_TRUE(near(pixel(rightX, 5.5f + 8.0f * s), 0x00FF00u)) << std::hex << pixel(rightX, 5.5f + 8.0f * s);
        // A full globe reaches 106 of 128 px, above the picture's middle at 64, so just below that
        // top the blue upper band shows.
        EXPECT_TRUE(near(pixel(rightX, manaTop - 4.0f), 0x0000FFu)) << "the full globe reaches into the upper part";
    }
    // The shared race table is emptied again for the tests that follow.
    raceTable.clear();
}

} // namespace
} // namespace guiobjecttest
