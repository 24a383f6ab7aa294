// A paused play frame through the real OpenGL device under the test display: the red
// frame along the screen's edges and "PAUSED" near the top reach the screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/SmallRealWindow.h"
#include "actor/Actor.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"
#include "world/World.h"

namespace {

TEST(FrameRenderPixels, PausedPlayFrameShowsTheRedFrameAndPaused) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::useSmallRealWindow();
    View view;
    ASSERT_TRUE(view.ready);
    theView = &view;

    // A small map: an empty world with the player standing in it.
    startWorld(&view, false);
    ASSERT_NE(currentWorld, nullptr);
    Actor* player = currentWorld->createActorInSlot(kPlayerId, ActorBot);
    ASSERT_NE(player, nullptr);
    player->setVariable(VarMaxHealthOverride, 100.0); // in good health: no red pulse
    player->setVariable(VarHealth, 100.0);
    testsupport::freshSession();
    SinglePlayer& session = getSinglePlayer();
    session.view = &view;
    session.playerId = kPlayerId;
    session.fadeOpacity = 0.0;
    session.fadeTimeLeft = 0.0;
    session.combatPaused = 1;
    session.updateCamera(0.0f, true);
    session.render(0.016f);
    EXPECT_TRUE(currentWorld->paused);

    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    auto pixel = [&](int x, int y) { return argb[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 6)
                return false;
        return true;
    };
    // Half-transparent dark red over the black clear colour.
    const uint32_t frameRed = 0x4B0F0Fu;
    EXPECT_TRUE(near(pixel(160, 0), frameRed)) << std::hex << pixel(160, 0);     // top edge
    EXPECT_TRUE(near(pixel(160, 239), frameRed)) << std::hex << pixel(160, 239); // bottom edge
    EXPECT_TRUE(near(pixel(0, 120), frameRed)) << std::hex << pixel(0, 120);     // left edge
    EXPECT_TRUE(near(pixel(319, 120), frameRed)) << std::hex << pixel(319, 120); // right edge
    EXPECT_TRUE(near(pixel(160, 200), 0x000000u)) << std::hex << pixel(160, 200); // the empty world
    // "PAUSED": white glyphs around (0.5, 0.15), nothing far beside them.
    int bright = 0;
    for (int y = 24; y < 50; ++y)
        for (int x = 120; x < 200; ++x) bright += (pixel(x, y) & 0xFF) > 200;
    EXPECT_GT(bright, 20);
    EXPECT_TRUE(near(pixel(40, 36), 0x000000u)) << std::hex << pixel(40, 36);

    World::stopWorld();
    testsupport::freshSession();
    theView = nullptr;
    getOptions().screenWidth = 0;
    getOptions().screenHeight = 0;
}

} // namespace
