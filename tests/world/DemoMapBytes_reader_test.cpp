// The map writer's bytes for the two demo maps the main content ships: each map loaded with
// the game's reader and saved again gives the bytes the writer gave before the world block
// was read into a value of its own (the fingerprints below), and so does such a save read
// back and saved again. The build date the writer stamps is blanked first. A loaded
// object's ground height moves slightly on load, so a save is compared with what the writer
// gave, not with the committed file; a second save is pinned on its own (the maps' people
// and props settle again on each load). Loading draws from the game's generator, which the
// test seeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/RandomGenerator.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "world/MapFile.h"
#include "world/World.h"

namespace {

namespace fs = std::filesystem;

// FNV-1a over the bytes, enough to tell two writers apart.
uint64_t fingerprint(const std::string& bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The saved bytes with the build date ("Mmm dd yyyy", after the version and block length)
// blanked.
std::string withoutDate(std::string bytes) {
    constexpr size_t kDateAt = 1 + 4 + 4, kDateLength = 11;
    if (bytes.size() >= kDateAt + kDateLength) bytes.replace(kDateAt, kDateLength, kDateLength, '-');
    return bytes;
}

class DemoMapBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-demo-map-bytes-");
        fs::copy(fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod", fs::path(root_) / "mainmod", fs::copy_options::recursive);
        oldCwd_ = fs::current_path();
        fs::current_path(root_);
        testsupport::activateMainModForTests();
        InfoHandler::loadTerrain();
        getGameLog().flush();
    }

    void TearDown() override {
        terrainSets.clear();
        terrains.clear();
        getGameLog().flush();
        getModConfig().initializeMod(ModInfo());
        fs::current_path(oldCwd_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The bytes saveWorld writes for the map `from` read into a fresh world.
    static std::string loadAndSave(const std::string& from, const std::string& to) {
        // A loaded bot draws from the game's generator: the same seed gives the same bytes
        // whatever ran before.
        seedRandom(20261212);
        World* world = new World(nullptr, false);
        currentWorld = world;
        const bool loaded = loadWorld(world, from);
        const bool saved = loaded && saveWorld(world, to, false, nullptr);
        currentWorld = nullptr;
        delete world;
        EXPECT_TRUE(loaded) << from;
        EXPECT_TRUE(saved) << to;
        return saved ? testsupport::readFile(to) : std::string();
    }

    std::string root_;
    fs::path oldCwd_;
};

TEST_F(DemoMapBytesTest, SavedDemoMapsKeepTheirBytes) {
    struct Case {
        const char* file;
        size_t size;
        uint64_t fingerprint;
        uint64_t savedAgain; // the save read back and saved again
    };
    const Case cases[] = {
        // The maps as tools/make_demo_maps writes them, with their people, props, lights,
        // scripts, dialogues and minimap pictures.
        // The floor's levels come back as they were written, so its runs are the shipped
        // ones (the first save had merged drifted levels into fewer, longer runs).
        {"home.map", 38749, 0xff0e5d60b1e3068cull, 0xff0e5d60b1e3068cull},
        {"menu.map", 13103, 0x19d49a3d51317fa2ull, 0x19d49a3d51317fa2ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string first = loadAndSave(std::string("mainmod/maps/") + c.file, "first.map");
        const std::string bytes = withoutDate(first);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(fingerprint(bytes), c.fingerprint) << std::hex << fingerprint(bytes);
        // A save read back and saved again: the same size, and the bytes that writer gave.
        const std::string second = withoutDate(loadAndSave("first.map", "second.map"));
        EXPECT_EQ(second.size(), bytes.size());
        EXPECT_EQ(fingerprint(second), c.savedAgain) << std::hex << fingerprint(second);
    }
}

} // namespace
