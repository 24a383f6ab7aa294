// A bot of each race of the main content drawn through the real OpenGL device under the
// test display: its body's own pictures reach the screen (none falls back to the stand-by
// picture) and its walk animation moves them between two frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "content/LoadInfo.h"
#include "content/AssetCaches.h"
#include "content/ObjectCache.h"
#include "content/ParticleType.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"
#include "support/SmallRealWindow.h"
#include "support/TestMods.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace racebodiespixelstest {
namespace {

struct BodyFrame {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x] & 0xFFFFFFu; }
};

bool channelsDiffer(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return true;
    return false;
}

// Pixels of the middle of the screen (where the camera's target stands) that differ.
int differingPixels(const BodyFrame& a, const BodyFrame& b) {
    int count = 0;
    for (int y = 60; y < 180; ++y)
        for (int x = 100; x < 220; ++x) count += channelsDiffer(a.at(x, y), b.at(x, y), 12);
    return count;
}

class RaceBodiesPixelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(TALLOWFEN_SOURCE_DIR);
        testsupport::activateMainModForTests();
        testsupport::useSmallRealWindow();
        view_.emplace();
        ASSERT_TRUE(view_->ready);
        theView = &*view_;
        load_info();
        startWorld(&*view_, false);
        ASSERT_NE(currentWorld, nullptr);
        currentWorld->floor->setUniformLighting(false); // white light everywhere
        testsupport::freshSession();
        SinglePlayer& session = getSinglePlayer();
        session.view = &*view_;
        session.playerId = kPlayerId;
        session.fadeOpacity = 0.0;
        session.fadeTimeLeft = 0.0;
        session.combatPaused = 1; // the world stands still; the frame is drawn all the same
    }
    void TearDown() override {
        if (!view_) return;
        World::stopWorld();
        testsupport::freshSession();
        clearAssetCaches();
        // The particle types hold references to this view's textures: reloaded without a
        // view, they let go of them before the view goes (a later load would release freed ones).
        theView = nullptr;
        InfoHandler::loadParticleTypes();
        view_.reset();
        getOptions().screenWidth = 0;
        getOptions().screenHeight = 0;
        std::filesystem::current_path(oldCwd_);
    }

    BodyFrame draw() {
        SinglePlayer& session = getSinglePlayer();
        session.updateCamera(0.0f, true);
        // Closer than the game's camera, so a body covers enough pixels of the small window.
        view_->setCamera({view_->cameraTarget.x, view_->cameraTarget.y, view_->cameraTarget.z - 10.0f}, view_->cameraTarget,
                         0.0f, 0.0f);
        session.render(0.016f);
        BodyFrame frame;
        EXPECT_TRUE(view_->device->readPresentedFrame(frame.argb, frame.width, frame.height));
        EXPECT_EQ(frame.width, 320);
        EXPECT_EQ(frame.height, 240);
        if (frame.argb.size() != 320u * 240u) frame.argb.assign(320u * 240u, 0u);
        frame.width = 320;
        frame.height = 240;
        return frame;
    }

    // Poses the walk at the phase with full weight, the stand at none.
    static void poseWalk(Actor& bot, const Race& race, float phase) {
        for (Animation& animation : bot.animations) animation.power = 0.0f;
        bot.playAnimation(race.animationWalk, 0.0f, phase, true, false, false, -1, false);
        bot.animations[static_cast<size_t>(race.animationWalk)].power = 1.0f;
        bot.setAnimationPhase(race.animationWalk, phase);
        bot.animateBodyParts(true);
    }

    std::filesystem::path oldCwd_;
    std::optional<View> view_;
};

TEST_F(RaceBodiesPixelsTest, EachRaceShowsItsOwnBodyAndWalks) {
    // The empty world as the background.
    const BodyFrame empty = draw();
    int races = 0;
    for (size_t raceId = 0; raceId < raceTable.size(); ++raceId) {
        const Race& race = raceTable[raceId];
        if (race.isPlaceholder || race.objectName.empty()) continue;
        ++races;
        SCOPED_TRACE(race.name);
        Actor* bot = currentWorld->createBot(kPlayerId, static_cast<int32_t>(raceId), 0.0, 0.0);
        ASSERT_NE(bot, nullptr);
        ASSERT_GT(bot->bodyPartList.size(), 1u);
        ASSERT_TRUE(bot->animationExists(race.animationWalk));
        bot->addToRenderLayer(); // what the running world's view culling does for a bot in sight

        poseWalk(*bot, race, 0.0f);
        const BodyFrame stepOne = draw();
        // Every part drew its own picture, none the stand-by one.
        for (BodyPart* part : bot->bodyPartList) {
            if (part->id < 0) continue;
            ASSERT_NE(part->texture, nullptr) << part->texturePath;
            EXPECT_TRUE(part->texture->loadedFromOwnPath) << part->texturePath;
            EXPECT_FALSE(part->texture->failed) << part->texturePath;
            EXPECT_NE(part->texture->resolvedPath.find("graphics/bodies/"), std::string::npos) << part->texture->resolvedPath;
        }
        poseWalk(*bot, race, 10.0f);
        const BodyFrame stepTwo = draw();
        EXPECT_GT(differingPixels(empty, stepOne), 60) << "the body is not drawn";
        EXPECT_GT(differingPixels(stepOne, stepTwo), 8) << "the walk does not move the body";
    }
    EXPECT_GE(races, 5);
}

} // namespace
} // namespace racebodiespixelstest
