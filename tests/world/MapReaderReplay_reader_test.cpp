// The map-reader fuzz target replayed under the normal build: seeds made at run time (a
// current map, one with actors of every kind, old versions, maps carrying hostile numbers
// and a huge body-part id, cut and damaged copies) and every saved crash input from
// tests/world/fuzz/crashes/ go through the entry point and must load or fail cleanly.
// With TALLOWFEN_FUZZ_SEED_DIR set, the seeds are also written to its "map_reader_fuzz"
// folder for the fuzzer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/GameLog.h"
#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "support/OldMapWriter.h"
#include "support/SeedActors.h"
#include "support/TempFolder.h"
#include "terrain/FloorSceneNode.h"
#include "world/MapFile.h"
#include "world/World.h"
#include "world/fuzz/MapReaderFuzz.h"

namespace {

namespace fs = std::filesystem;

void feed(const std::string& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The whole maps first (each must load), then their cut and damaged copies.
std::vector<std::string> makeSeeds(size_t& wholeCount) {
    std::vector<std::string> whole;
    World* world = new World(mapReaderFuzzView(), false);
    currentWorld = world;
    world->mapSize = 40.0f;
    world->resizeSoundscapeGrid(40);
    world->floor->resize(40); // a floor section with names and runs
    world->music = "music/cave.ogg";
    world->pathFinder.newPaths({{1.5f, 2.5f}, {-3.0f, 4.0f}}, 2);
    world->freeActorIds = {3};
    if (saveWorld(world, "maps/seed.map", false, nullptr)) whole.push_back(testsupport::readFile("maps/seed.map"));
    testsupport::OldMapContent content;
    for (int32_t version : {1, 2, 16, 19, 22})
        whole.push_back(testsupport::writeOldMap(version, content, *world->floor, {}));
    testsupport::makeSeedActors(*world, 1);
    if (saveWorld(world, "maps/seed.map", false, nullptr)) whole.push_back(testsupport::readFile("maps/seed.map"));

    // Hostile numbers, one map each: they load made safe or fail as damaged.
    std::vector<std::string> hostile;
    for (const testsupport::BadPhysicsValue& bad : testsupport::badPhysicsValues()) {
        world->removeAllActors();
        std::vector<Actor*> actors = testsupport::makeSeedActors(*world, 1);
        bad.apply(*actors[size_t(bad.actorIndex)]);
        if (saveWorld(world, "maps/seed.map", false, nullptr)) hostile.push_back(testsupport::readFile("maps/seed.map"));
    }
    world->removeAllActors();
    std::vector<Actor*> actors = testsupport::makeSeedActors(*world, 1);
    actors[1]->bodyPartList.back()->id = 1000000000;
    if (saveWorld(world, "maps/seed.map", false, nullptr)) hostile.push_back(testsupport::readFile("maps/seed.map"));
    currentWorld = nullptr;
    delete world;
    getGameLog().flush();

    wholeCount = whole.size();
    std::vector<std::string> seeds = whole;
    seeds.insert(seeds.end(), hostile.begin(), hostile.end());
    for (const std::string& bytes : whole) {
        for (size_t cut : {size_t(1), size_t(5), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1})
            if (cut < bytes.size()) seeds.push_back(bytes.substr(0, cut));
        std::string damaged = bytes;
        for (size_t at = 1; at < damaged.size(); at += 97) damaged[at] = char(damaged[at] ^ 0x5A);
        seeds.push_back(damaged);
    }
    seeds.emplace_back();
    return seeds;
}

TEST(MapReaderReplay, SeedsAndSavedCrashesLoadOrFailCleanly) {
    size_t wholeCount = 0;
    const std::vector<std::string> seeds = makeSeeds(wholeCount);
    ASSERT_EQ(wholeCount, 7u); // every writer gave its map
    for (size_t i = 0; i < wholeCount; ++i) {
        testsupport::writeFile("maps/whole.map", seeds[i]);
        World* world = new World(mapReaderFuzzView(), false);
        currentWorld = world;
        EXPECT_TRUE(loadWorld(world, "maps/whole.map")) << "seed " << i;
        currentWorld = nullptr;
        delete world;
        getGameLog().flush();
    }
    if (const char* dir = std::getenv("TALLOWFEN_FUZZ_SEED_DIR")) {
        const fs::path folder = fs::path(dir) / "map_reader_fuzz";
        fs::create_directories(folder);
        for (size_t i = 0; i < seeds.size(); ++i)
            testsupport::writeFile((folder / ("seed" + std::to_string(i) + ".map")).string(), seeds[i]);
    }
    for (const std::string& bytes : seeds) feed(bytes);

    const fs::path crashes = fs::path(TALLOWFEN_SOURCE_DIR) / "tests/world/fuzz/crashes";
    ASSERT_TRUE(fs::is_directory(crashes));
    for (const auto& entry : fs::directory_iterator(crashes)) {
        if (entry.path().filename() == "README.md") continue;
        SCOPED_TRACE(entry.path().string());
        feed(testsupport::readFile(entry.path().string()));
    }
}

} // namespace
