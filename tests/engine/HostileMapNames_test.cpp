// Map names that climb out of the maps folder once resolved, at the editor start and at a
// game start: nothing is loaded and the file they aim at stays as it was. A name in other
// letter case finds the map that exists (content made on Windows).
#include <filesystem>
#include <memory>
#include <string>

#include "EngineFixture.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class HostileMapNamesTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        previous = fs::current_path().string();
        root = testsupport::makeTempFolder("map-names-");
        fs::current_path(root);
        // A map file outside "maps/" that a name resolving to ".." would reach.
        testsupport::writeFile(root + "/mainmod/x.map", "not a map of the maps folder");
        testsupport::writeFile(root + "/mainmod/maps/home.map", "the start map");
        getModConfig().buildFileIndex();
    }
    void TearDown() override {
        fs::current_path(previous);
        std::error_code ec;
        fs::remove_all(root, ec);
        EngineFixture::TearDown();
    }
    std::unique_ptr<GameEngine> makeEngine() {
        auto engine = std::make_unique<GameEngine>(nullptr, 1.006f);
        theEngine = engine.get();
        engine->timeScale = 1.0;
        return engine;
    }
    std::string previous;
    std::string root;
};

const char* const kHostileNames[] = {".../x.map", "...///x.map", "...///...///...///etc/passwd", "../x.map",
                                     "..\\x.map", "/etc/passwd", "maps/../../x.map", "C:/x.map"};

TEST_F(HostileMapNamesTest, EditorStartLoadsNothingForANameOutsideTheMaps) {
    auto engine = makeEngine();
    for (const char* name : kHostileNames) {
        SCOPED_TRACE(name);
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(root);
        clearRecordedSteps();
        engine->startEditor(name);
        EXPECT_TRUE(callsStartingWith("loadWorld").empty());
        EXPECT_NE(engine->editor, nullptr);
        EXPECT_EQ(testsupport::snapshotFolder(root), before);
    }
    clearRecordedSteps();
    engine->startEditor("Home.map");
    EXPECT_EQ(callsStartingWith("loadWorld"), std::vector<std::string>{"loadWorld mainmod/maps/home.map"});
    World::stopWorld();
}

TEST_F(HostileMapNamesTest, GameStartLoadsNothingForANameOutsideTheMaps) {
    auto engine = makeEngine();
    for (const char* name : kHostileNames) {
        SCOPED_TRACE(name);
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(root);
        clearRecordedSteps();
        start_single_player_game_(engine.get(), name, false, 2, "", 7, 8, 1.5, 2.5);
        EXPECT_TRUE(callsStartingWith("loadWorld").empty());
        EXPECT_EQ(testsupport::snapshotFolder(root), before);
        World::stopWorld();
    }
    clearRecordedSteps();
    start_single_player_game_(engine.get(), "Home.map", false, 2, "", 7, 8, 1.5, 2.5);
    EXPECT_EQ(callsStartingWith("loadWorld"), std::vector<std::string>{"loadWorld mainmod/maps/home.map"});
    World::stopWorld();
}

} // namespace
