// The character sheet's headings through the real OpenGL device in a 1280 x 720 window with
// the game's own panel picture (its gold rule and star near the top) and fonts, at the
// normal and the largest text size, read by the layout check with the presented pixels:
// drawn where they stood before (15 and 20 px into the panel) the rule runs through
// "Skills" and "Talents" and the check says so; the sheet as it draws its Skills and
// Talents tabs passes the check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "content/Race.h"
#include "graphics/GuiLayoutCheck.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "support/PictureFiles.h"
#include "support/PixelTestContent.h"
#include "support/SmallRealWindow.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "world/World.h"

namespace charactersheetpixels {
namespace {

// The layout faults of the view's last presented frame whose text lies on the sheet's
// panel (from its left edge on), one a line.
std::string sheetFaults(View& view, float panelLeft) {
    ScreenCapture capture = view.captureScreen();
    guilayout::Frame frame{view.width(), view.height(), view.lastFrameDrawList(), {}};
    if (capture.width == frame.width && capture.height == frame.height) frame.bgra = std::move(capture.pixels);
    std::string all;
    for (const guilayout::Fault& f :
         guilayout::checkFrame(frame, [&view](const GuiDrawCommand& c) { return view.measureTextForLayout(c); }))
        if (f.rect.left >= panelLeft * static_cast<float>(view.width()) - 1.0f) all += f.describe() + "\n";
    return all;
}

class CharacterSheetPixels : public ::testing::TestWithParam<double> {};

TEST_P(CharacterSheetPixels, TheRuleRunsThroughTheOldHeadingsAndClearOfTheSheetsOwn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testsupport::PixelTestContent content("tallowfen-sheet-pixels-");
    content.write("graphics/default.png", testsupport::solidPng(4, 4, 0, 0, 0, 0));
    content.write("gui/statsback.png",
                  testsupport::readFile(std::string(TALLOWFEN_SOURCE_DIR) + "/mainmod/gui/statsback.png"));
    content.write("gui/inventoryback.png", testsupport::solidPng(256, 512, 40, 40, 40, 255));
    content.write("gui/quickslots.png", testsupport::solidPng(1024, 128, 40, 40, 40, 255));
    testsupport::activateMainModForTests();
    const testsupport::KeepWindowOptions keep;
    const double textSize = getOptions().fontScale;
    testsupport::useSmallWindowForTests(1280, 720);
    getOptions().fontScale = GetParam();
    raceTable.assign(1, Race{});
    raceTable[0].isPlaceholder = false;
    raceTable[0].defaultHealth = 100.0f;
    {
        testsupport::SmallWindowWorld stage;
        ASSERT_TRUE(stage.view.ready);
        View& view = stage.view;
        view.setRecordingClickRegions(true);
        view.setMouseForTests(10, 10);
        Actor* player = stage.world->createActorInSlot(kPlayerId, ActorBot);
        player->raceId = 0;
        player->setVariable(VarHealth, 100.0);
        player->ensureInventorySize(200);
        getSinglePlayer().playerId = kPlayerId;
        FerrowsGUI gui(&view, kPlayerId);
        const float s = view.getFontScale();
        const float w = view.getImageWidth(gui.texture(GuiTexture::StatsBack)) * s;
        const float h = view.getImageHeight(gui.texture(GuiTexture::StatsBack)) * s;
        const float x1 = 1.0f - 1.1f * w, y1 = 0.5f - 0.5f * h;
        ASSERT_GT(w, 0.0f);

        // Where the headings stood: the rule begins inside "Skills", and runs under
        // "Talents" to the star on its last letters.
        for (const char* heading : {"Skills", "Talents"}) {
            SCOPED_TRACE(heading);
            view.drawImageRect(x1, y1, x1 + w, y1 + h, gui.texture(GuiTexture::StatsBack), 0xFFFFFFFFu, 1.0f, nullptr,
                               false);
            view.drawText(x1 + 15.0f * s / static_cast<float>(view.width()), y1 + 20.0f * s / static_cast<float>(view.height()), heading, kDisplayFont, false, false,
                          0xFF000000u, 0);
            view.drawSceneFrame(0.016f);
            const std::string faults = sheetFaults(view, x1);
            EXPECT_NE(faults.find(std::string("line through: \"") + heading + "\""), std::string::npos) << faults;
        }

        // The sheet as it is drawn: the Skills tab (the skill list's heading and hint) and
        // the Talents tab.
        for (const int32_t tab : {0, 2}) {
            SCOPED_TRACE(tab);
            gui.characterSheetTab = tab;
            gui.renderInventory(-1, -1, false, false, -1, 0.016f, false, false, false);
            view.drawSceneFrame(0.016f);
            EXPECT_EQ(sheetFaults(view, x1), "");
        }
    }
    getOptions().fontScale = textSize;
    raceTable.clear();
    getSinglePlayer().playerId = -1;
}

// The normal and the largest text size the options offer.
INSTANTIATE_TEST_SUITE_P(TextSizes, CharacterSheetPixels, ::testing::Values(0.5, 1.0));

} // namespace
} // namespace charactersheetpixels
