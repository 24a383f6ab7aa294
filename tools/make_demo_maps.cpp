// Writes the main content's demo maps through the game's own map saver: each is a fen of
// the main content's terrains (low marsh ground, open water pools edged with reeds, a gravel
// causeway raised above the marsh, willow carr on a rise) with the people, props and
// scripts its recipe places. The recipes and their shared kit live in demo_maps/. Every
// map is drawn with the same fixed seed, so the same files come out every run.
//
//   ninja -C build make_demo_maps
//   build/make_demo_maps .        (the folder that holds mainmod/)
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "demo_maps/DemoMapKit.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/RandomGenerator.h"
#include "content/Terrain.h"
#include "world/MapFile.h"

int main(int argc, char** argv) {
    const std::filesystem::path root = argc > 1 ? argv[1] : ".";
    std::error_code ec;
    std::filesystem::current_path(root, ec);
    if (ec || !std::filesystem::is_directory("mainmod/script")) {
        std::fprintf(stderr, "usage: make_demo_maps <folder holding mainmod/>\n");
        return 2;
    }
    std::filesystem::create_directories("mainmod/maps", ec);

    ModInfo mod;
    mod.isMainMod = true;
    mod.isInstalled = true;
    mod.name = "mainmod";
    mod.folder = "mainmod";
    getModConfig().initializeMod(mod);
    getModConfig().buildFileIndex();
    InfoHandler::loadTerrain();
    for (const char* name : {demomaps::kMarsh, demomaps::kReeds, demomaps::kWater, demomaps::kWillows, demomaps::kGravel})
        if (!InfoHandler::getTerrainSet(name)) {
            std::fprintf(stderr, "the main content has no terrain set \"%s\"\n", name);
            return 1;
        }

    // The maps carry a date; pinned, so a rebuilt tool writes the same bytes.
    setMapDateStamp("Dec 12 2026");

    bool ok = true;
    std::vector<demomaps::DemoMap> maps = demomaps::homeMaps();
    for (demomaps::DemoMap& map : demomaps::marshMaps()) maps.push_back(std::move(map));
    for (const demomaps::DemoMap& map : maps) {
        seedRandom(20261212); // the floor's seed comes from the game's generator
        ok = demomaps::writeDemoMap(map) && ok;
    }
    getGameLog().flush();
    return ok ? 0 : 1;
}
