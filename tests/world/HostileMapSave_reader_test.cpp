// Saving a map where someone placed links: at the old temporary name "<name>.tmp", at the
// map's own name, at both. The map lands in the maps folder and reads back; the outside
// folder the links point into stays byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actor/ActorFixture.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"
#include "world/MapFile.h"

namespace {

namespace fs = std::filesystem;

class HostileMapSaveTest : public actortest::ActorFixture {};

TEST_F(HostileMapSaveTest, LinksBesideTheMapAreNeverWrittenThrough) {
    struct Case {
        const char* name;
        bool linkAtTemporary;
        bool linkAtMap;
    };
    const Case cases[] = {
        {"link at old.map.tmp", true, false},
        {"link at old.map", false, true},
        {"links at both", true, true},
    };
    const std::string outside = fs::current_path().string() + "/outside";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("maps");
        fs::remove_all(outside);
        fs::create_directories("maps");
        fs::create_directories(outside);
        testsupport::writeFile(outside + "/victim.map", "someone else's file");
        if (!c.linkAtMap) testsupport::writeFile("maps/old.map", "the old map");
        if (c.linkAtTemporary) testsupport::makeLink(outside + "/victim.map", "maps/old.map.tmp");
        if (c.linkAtMap) testsupport::makeLink(outside + "/victim.map", "maps/old.map");
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(outside);

        world_->mapSize = 30.0f;
        ASSERT_TRUE(saveWorld(world_, "maps/old.map", false, nullptr));
        EXPECT_EQ(testsupport::snapshotFolder(outside), before);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("maps/old.map")));
        const testsupport::FolderSnapshot maps = testsupport::snapshotFolder("maps");
        EXPECT_EQ(maps.size(), c.linkAtTemporary ? 2u : 1u);
        if (c.linkAtTemporary) {
            EXPECT_EQ(maps.at("old.map.tmp"), "link:" + outside + "/victim.map");
        }

        currentWorld = nullptr;
        delete world_;
        world_ = new World(view_, false);
        currentWorld = world_;
        EXPECT_TRUE(loadWorld(world_, "maps/old.map"));
        EXPECT_EQ(world_->mapSize, 30.0f);
    }
}

} // namespace
