// Tried as a new user would: a small valid map with one bit flipped anywhere (every byte,
// a fixed set of bits) either loads or fails with its message (the broken-file box, or the
// newer-version one when a version grows), leaving the world as startWorld made it. Before,
// a flipped sign or exponent bit in a float handed Box2D a negative damping or a NaN and
// ended the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actor/ActorFixture.h"
#include "support/SeedActors.h"
#include "support/TempFolder.h"
#include "terrain/FloorSceneNode.h"
#include "world/MapFile.h"
#include "world/World.h"

namespace {

constexpr const char* kBroken = "Unfortunately this saved file is broken.";
constexpr const char* kNewerMap = "This file was saved with a newer version of the game. Please update your version.";
constexpr const char* kNewerRecord =
    "This file was saved with a newer version of the game. Please update your installation.";

class MapBitFlipTest : public actortest::ActorFixture {};

TEST_F(MapBitFlipTest, EveryFlippedBitLoadsOrFailsWithItsMessage) {
    std::filesystem::create_directories("maps");
    world_->mapSize = 8.0f;
    world_->resizeSoundscapeGrid(8);
    world_->floor->resize(8);
    std::vector<Actor*> actors = testsupport::makeSeedActors(*world_, 1);
    for (Actor* actor : actors) actor->setPositionClamped(actor->x / 3.0f, actor->y / 3.0f, true);
    ASSERT_TRUE(saveWorld(world_, "maps/small.map", false, nullptr));
    const std::string original = testsupport::readFile("maps/small.map");
    ASSERT_TRUE(loadWorld(world_, "maps/small.map"));

    int loaded = 0, failed = 0;
    for (size_t at = 0; at < original.size(); ++at) {
        for (int bit : {0, 5, 6, 7}) {
            std::string flipped = original;
            flipped[at] = char(flipped[at] ^ (1 << bit));
            // A new file each time, not the last one cut short and written over: ext4 writes
            // a file truncated and written again out to the disk when it is closed, so each
            // of the 7,444 loads waited on the disk (34 s here, 7 s with a new file each
            // time). loadWorld reads the same bytes either way.
            std::filesystem::remove("maps/flipped.map");
            testsupport::writeFile("maps/flipped.map", flipped);
            getGameLog().flush();
            bool ok = false;
            ASSERT_NO_THROW(ok = loadWorld(world_, "maps/flipped.map")) << "byte " << at << " bit " << bit;
            if (ok) {
                ++loaded;
                continue;
            }
            ++failed;
            const std::string& log = logText();
            const bool broken = log.find("Error loading map, ") != std::string::npos && log.find(kBroken) != std::string::npos;
            const bool newer = log.find(kNewerMap) != std::string::npos || log.find(kNewerRecord) != std::string::npos;
            EXPECT_TRUE(broken || newer) << "byte " << at << " bit " << bit;
            EXPECT_TRUE(world_->mapPath.empty());
            for (const Actor* actor : world_->actors) EXPECT_EQ(actor, nullptr) << "byte " << at << " bit " << bit;
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
    RecordProperty("bytes", int(original.size()));
}

}  // namespace
