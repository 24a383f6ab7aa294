// The level-up window through the real OpenGL device under the test display: the screen
// around the dialog darkened, the dialog's picture in the middle and a plus button's
// picture where the window queued it.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "support/SessionHelpers.h"
#include "support/PixelTestContent.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "world/World.h"

namespace guiobjecttest {
namespace {

// A point in screen fractions, y up from the bottom.
struct LevelUpPixelPoint {
    // Both coordinates run from 0 to 1, x from the left and yUp from the bottom, as in the queued
    // command's points, so the pixel lookup below flips y only once.
    float x = 0.0f, yUp = 0.0f;
};

TEST(LevelUpPixels, TheDialogAndItsPlusButtonsShowOverTheDarkenedScreen) {
    // The test skips rather than fails when no X display is set, because the real window needs
    // one.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testsupport::PixelTestContent content("tallowfen-levelup-pixels-");
    auto write = [&content](const std::string& relative, const std::string& bytes) { content.write(relative, bytes); };
    write("graphics/default.png", testsupport::solidPng(4, 4, 0, 0, 0, 0));
    // The dialog is an opaque 200, 180, 120, which is 0xC8B478 in the pixel checks below, and the
    // plus picture is pure green, 0x00FF00.
    write("gui/newleveldialog0.png", testsupport::solidPng(256, 256, 200, 180, 120, 255));
    write("gui/splus0.png", testsupport::solidPng(32, 32, 0, 255, 0, 255));
    testsupport::activateMainModForTests();
    testsupport::useSmallRealWindow();
    testsupport::freshSession();
    // This is one usable race, so that the player's raceId 0 has an entry to index.
    raceTable.assign(1, Race{});
    raceTable[0].isPlaceholder = false;
    {
        testsupport::SmallWindowWorld stage;
        ASSERT_TRUE(stage.view.ready);
        View& view = stage.view;
        World* world = stage.world;
        getSinglePlayer().playerId = kPlayerId;
        Actor* player = world->createActorInSlot(kPlayerId, ActorBot);
        player->raceId = 0;
        // Two skill points put the window on the attribute page, which draws the plus buttons.
        player->setVariable(48, 2.0);  // skill points
        getSinglePlayer().openLevelUpWindow();
        LevelUpPixelPoint plus, dialogEdge;
        {
            // The GUI is destroyed after the frame is drawn and before the presented frame is read
            // back.
            FerrowsGUI gui(&view, kPlayerId);
            gui.renderLevelUp();
            ASSERT_EQ(getSinglePlayer().levelUpWindowOpen, 1);
            bool foundPlus = false, foundDialog = false;
            for (const GuiDrawCommand& c : view.queuedCommandsForTests(0)) {
                if (c.kind != GuiDrawKind::Image) continue;
                // Only the first plus button is kept; any one of them shows the same picture.
                if (!foundPlus && c.texture == gui.texture(GuiTexture::SkillPlus0)) {
                    plus.x = (c.points[0].x + c.points[3].x) * 0.5f;
                    plus.yUp = (c.points[0].y + c.points[3].y) * 0.5f;
                    foundPlus = true;
                }
                if (c.texture == gui.heldPicture("gui/newleveldialog0.png")) {
                    // Left of the inner margin, half way down: no row or text there.
                    dialogEdge.x = c.points[0].x + 0.05f * (c.points[3].x - c.points[0].x);
                    dialogEdge.yUp = (c.points[0].y + c.points[3].y) * 0.5f;
                    foundDialog = true;
                }
            }
            ASSERT_TRUE(foundPlus);
            ASSERT_TRUE(foundDialog);
            // One frame of 0.016 s draws everything queued above, so it can be read back.
            view.drawSceneFrame(0.016f);
        }
        std::vector<uint32_t> argb;
        int w = 0, h = 0;
        ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
        auto pixel = [&](float x, float yUp) {
            // Fractions scale to pixels and clamp to the edges, so x = 1.0 gives w - 1, and x =
            // 0.5 with w = 320 gives 160.
            const int px = std::clamp(static_cast<int>(x * static_cast<float>(w)), 0, w - 1);
            // Rows are counted from the top, so y flips: with h = 240, yUp 0.01 gives row 240 - 1
            // - 2 = 237, near the bottom.
            const int py = std::clamp(h - 1 - static_cast<int>(yUp * static_cast<float>(h)), 0, h - 1);
            // The mask drops alpha, leaving only the RGB part to compare.
            return argb[static_cast<size_t>(py) * w + px] & 0xFFFFFFu;
        };
        // Each of the three 8-bit channels may differ by at most 8, so 0xC0B070 matches 0xC8B478
        // but 0xC0B06F does not.
        auto near = [](uint32_t a, uint32_t b) {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8)
                    return false;
            return true;
        };
        // The dialog, a plus button, and a corner darkened to at most 0x5f of any channel.
        EXPECT_TRUE(near(pixel(dialogEdge.x, dialogEdge.yUp), 0xC8B478u)) << std::hex
                                                                           << pixel(dialogEdge.x, dialogEdge.yUp);
        EXPECT_TRUE(near(pixel(plus.x, plus.yUp), 0x00FF00u)) << std::hex << pixel(plus.x, plus.yUp);
        // A point 1% in from the left and bottom lies outside the dialog and its buttons.
        const uint32_t corner = pixel(0.01f, 0.01f);
        for (int shift = 0; shift < 24; shift += 8) EXPECT_LE((corner >> shift) & 0xFF, 0x5Fu) << std::hex << corner;
    }
    raceTable.clear();
    testsupport::freshSession();
}

} // namespace
} // namespace guiobjecttest
