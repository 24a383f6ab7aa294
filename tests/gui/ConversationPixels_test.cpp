// The conversation window through the real OpenGL device under the test display: a
// partner with a portrait and two replies; the panel's background and the portrait show
// where they belong.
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
#include "support/SessionHelpers.h"
#include "support/PixelTestContent.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "world/World.h"

namespace guiobjecttest {
namespace {

TEST(ConversationPixels, PanelAndPortraitWithTwoReplies) {
    // Skips rather than fails without an X display, because the test reads back frames from the
    // real OpenGL device.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testsupport::PixelTestContent content("tallowfen-conversation-pixels-");
    auto write = [&content](const std::string& relative, const std::string& bytes) { content.write(relative, bytes); };
    // The panel background is solid 0x0000C8 and the portrait solid 0x00DC00, the two colours the
    // pixel checks near the end look for.
    write("graphics/default.png", testsupport::solidPng(4, 4, 0, 0, 0, 0));
    write("gui/dialogueback.png", testsupport::solidPng(8, 8, 0, 0, 200, 255));
    write("graphics/portraits/marl.png", testsupport::solidPng(16, 16, 0, 220, 0, 255));
    testsupport::activateMainModForTests();
    testsupport::useSmallRealWindow();
    testsupport::freshSession();
    {
        testsupport::SmallWindowWorld stage;
        ASSERT_TRUE(stage.view.ready);
        View& view = stage.view;
        World* world = stage.world;
        Actor* player = world->createActorInSlot(kPlayerId, ActorBot);
        player->setName("Hero");
        // Slot 5 must match conversationPartnerId and the partner id passed to the GUI calls
        // below.
        Actor* partner = world->createActorInSlot(5, ActorBot);
        partner->setName("Marl");
        partner->setPortrait("graphics/portraits/marl.png");
        DialogueNode question;
        question.id = 0;
        question.text = "Well?";
        question.replyIds = {1, 2};
        DialogueNode yes, no;
        yes.id = 1;
        yes.text = "Yes";
        no.id = 2;
        no.text = "No";
        partner->dialogue = {question, yes, no};
        SinglePlayer& session = getSinglePlayer();
        session.view = &view;
        session.playerId = kPlayerId;
        // The window renders only for a session that is in a conversation with this partner.
        session.inConversation = 1;
        session.conversationPartnerId = 5;
        float top = 0.0f;
        {
            FerrowsGUI gui(&view, kPlayerId);
            gui.resetConversation();
            // Entering node 0 logs the partner's line and offers nodes 1 and 2, so two reply ids
            // are expected after the render.
            gui.enterDialogueNode(0, 5, partner->conversationLog);
            gui.renderConversation(5, 0.016f, partner->conversationLog);
            EXPECT_EQ(gui.replyIds.size(), 2u);
            top = gui.conversationTop;
            EXPECT_GE(top, 0.0f); // a small window: the panel fills it, never beyond its top
            // Presenting the frame is what makes the queued GUI draws visible to
            // readPresentedFrame.
            view.drawSceneFrame(0.016f);
            std::vector<uint32_t> argb;
            int w = 0, h = 0;
            ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
            // Row-major lookup from the top-left corner with alpha masked off; x 10.9 and yDown
            // 3.2 read index 3 * w + 10.
            auto pixel = [&](float x, float yDown) {
                const int px = static_cast<int>(x), py = static_cast<int>(yDown);
                return argb[static_cast<size_t>(py) * w + px] & 0xFFFFFFu;
            };
            // Each of the three 8-bit channels may differ by at most 8, so 0x00D800 still counts
            // as near 0x00DC00.
            auto near = [](uint32_t a, uint32_t b) {
                for (int shift = 0; shift < 24; shift += 8)
                    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8)
                        return false;
                return true;
            };
            const float s = view.getFontScale();
            // top is a fraction of the height; with top 0.25, h 768 and scale 1 the sample sits at
            // (82.5, 332).
            const float portraitX = 82.5f * s, portraitY = top * h + (40.0f + 100.0f) * s;
            EXPECT_TRUE(near(pixel(portraitX, portraitY), 0x00DC00u)) << std::hex << pixel(portraitX, portraitY);
            EXPECT_TRUE(near(pixel(w * 0.7f, h - 3.0f), 0x0000C8u)) << std::hex << pixel(w * 0.7f, h - 3.0f);
            // Checked only when at least six pixel rows lie above the panel.
            if (top * h > 6.0f) {
                EXPECT_FALSE(near(pixel(w * 0.7f, top * h - 6.0f), 0x0000C8u)) << "nothing above the panel";
            }
            // Ends the conversation while the GUI and view still exist.
            gui.endConversation();
        }
    }
    testsupport::freshSession();
}

} // namespace
} // namespace guiobjecttest
