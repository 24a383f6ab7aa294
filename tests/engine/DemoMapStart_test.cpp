// The game starts on the main content's shipped maps: the title screen loads
// "maps/menu.map" and a new game "maps/home.map" (the default start map), each with its
// floor and actors, and the title runs frames on its map. Uses a copy of the source
// tree's mainmod as the content folder.
#include <filesystem>
#include <fstream>
#include <memory>

#include "EngineFixture.h"
#include "actor/Actor.h"
#include "content/ParticleType.h"
#include "engine/FileHelpers.h"
#include "frontend/OwnMods.h"
#include "singleplayer/PlayerFile.h"
#include "support/TempFolder.h"
#include "terrain/FloorSceneNode.h"

namespace {

namespace fs = std::filesystem;

class DemoMapStartTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root_ = testsupport::makeTempFolder("tallowfen-demo-start-");
        fs::copy(fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod", fs::path(root_) / "mainmod", fs::copy_options::recursive);
        oldCwd_ = fs::current_path();
        fs::current_path(root_);
        getModConfig().buildFileIndex();
    }

    void TearDown() override {
        EngineFixture::TearDown();
        fs::current_path(oldCwd_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    std::string root_;
    fs::path oldCwd_;
};

int32_t countObjects(const World& world) {
    int32_t n = 0;
    for (const Actor* actor : world.actors)
        if (actor && actor->type == ActorObject) ++n;
    return n;
}

TEST_F(DemoMapStartTest, TitleLoadsTheMenuMapAndANewGameTheHomeMap) {
    auto engine = std::make_unique<GameEngine>(nullptr, 1.006f);
    theEngine = engine.get();
    engine->timeScale = 1.0;

    engine->enterTitleScreen();
    EXPECT_EQ(engine->state, kEngineTitle);
    EXPECT_EQ(count("loadWorld mainmod/maps/menu.map"), 1);
    ASSERT_NE(currentWorld, nullptr);
    EXPECT_EQ(currentWorld->mapPath, "mainmod/maps/menu.map");
    ASSERT_NE(currentWorld->floor, nullptr);
    EXPECT_EQ(currentWorld->floor->getSize(), 36);
    EXPECT_GT(currentWorld->floor->getTextures().size(), 1u);
    EXPECT_EQ(countObjects(*currentWorld), 2);

    // The title runs on its map.
    engine->resetProfilerRequest = false;
    bool quit = false;
    for (int i = 0; i < 3; ++i) engine->runMainLoopPass(quit);
    EXPECT_FALSE(quit);
    EXPECT_GT(engine->frames, 0);

    // A saved game on the home map: its player file alone (the map comes from "maps/").
    playerfile::PlayerFileData saved;
    saved.mapName = "home.map";
    const std::vector<uint8_t> file = playerfile::playerFileBytes(saved);
    fs::create_directories(getSaveSlotFolder(1));
    std::ofstream(getSaveSlotFolder(1) + "player.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    ASSERT_TRUE(LoadGame(&getSinglePlayer(), 1));
    EXPECT_EQ(count("loadWorld mainmod/maps/home.map"), 1);
    ASSERT_NE(currentWorld, nullptr);
    EXPECT_EQ(currentWorld->mapPath, "mainmod/maps/home.map");
    EXPECT_EQ(currentWorld->floor->getSize(), 62);
    // The four mooring posts and the eel trap's model, the notice's post, the signpost to
    // Marra, the east gate, the shed chest and the carrier of the map's own scripts.
    EXPECT_EQ(countObjects(*currentWorld), 10);
    EXPECT_EQ(engine->state, kEngineRunning);
}

// A new own mod made from the program's template: it unpacks through the game's
// extraction, carries the installed file's sentence, takes "home" as its start map and
// starts there on the main content's map.
TEST_F(DemoMapStartTest, ANewModFromTheTemplateStartsOnTheHomeMap) {
    const std::string folder = root_ + "/my mods/first";
    fs::create_directories(root_ + "/my mods");
    std::string why;
    ASSERT_TRUE(extractZip(nullptr, std::string(TALLOWFEN_SOURCE_DIR) + "/data/barebones.zip", folder, &why)) << why;
    std::ifstream marker(folder + "/script/installed.txt", std::ios::binary);
    const std::string sentence((std::istreambuf_iterator<char>(marker)), std::istreambuf_iterator<char>());
    EXPECT_EQ(sentence, kInstalledFileText);
    for (const char* empty : {"maps", "objects", "dialogue", "heightmaps", "floortexturemaps"})
        EXPECT_TRUE(fs::is_directory(folder + "/" + empty)) << empty;
    EXPECT_TRUE(fs::is_regular_file(folder + "/gui/logo.png"));

    ModInfo own;
    own.isOwnMod = true;
    own.isInstalled = true;
    own.name = "first";
    own.folder = folder;
    own.id = 4242;
    getModConfig().initializeMod(own);
    getModConfig().loadModSettings();
    EXPECT_EQ(getModConfig().startMap, "home");

    auto engine = std::make_unique<GameEngine>(nullptr, 1.006f);
    theEngine = engine.get();
    start_single_player_game_(engine.get(), getModConfig().startMap + ".map", false, 1, "", 1, 0, 0.0, 0.0);
    EXPECT_EQ(count("loadWorld mainmod/maps/home.map"), 1);
    ASSERT_NE(currentWorld, nullptr);
    EXPECT_EQ(currentWorld->mapPath, "mainmod/maps/home.map");
    EXPECT_EQ(engine->state, kEngineRunning);

    // The own mod's game start loaded the particle types with the engine's view: when the
    // engine goes, so do their pictures, or the next content load would release pictures
    // of a view that is gone.
    int32_t pictured = 0;
    for (int32_t id = 0; id <= highestParticleTypeId; ++id)
        if (const ParticleType* type = InfoHandler::getParticleType(id); type && type->textureHandle) ++pictured;
    ASSERT_GT(pictured, 0) << "the fixture needs particle types with pictures";
    engine.reset();
    theEngine = nullptr;
    for (int32_t id = 0; id <= highestParticleTypeId; ++id)
        if (const ParticleType* type = InfoHandler::getParticleType(id)) {
            EXPECT_EQ(type->textureHandle, nullptr) << "particle type " << id;
        }
}

} // namespace
