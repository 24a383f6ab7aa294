// The map-reader fuzz target; see MapReaderFuzz.h.
#include "world/fuzz/MapReaderFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "graphics/View.h"
#include "world/World.h"

namespace {

namespace fs = std::filesystem;

std::string fuzzRoot;

void removeRoot() {
    // The test main may have removed its temporary folder already; nothing here may throw.
    std::error_code ec;
    fs::current_path(fs::path(fuzzRoot).parent_path(), ec);
    fs::remove_all(fuzzRoot, ec);
}

View* setUp() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fuzzRoot = (fs::temp_directory_path() /
                    ("tallowfen-fuzz-" + std::to_string(std::rand()) + "-" + std::to_string(attempt)))
                       .string();
        if (fs::create_directories(fuzzRoot)) break;
    }
    fs::current_path(fuzzRoot);
    std::atexit(removeRoot);
    for (const char* picture : {"default.png", "bodypartNotFound.png"}) {
        const fs::path path = fs::path(fuzzRoot) / "mainmod" / "graphics" / picture;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << "picture";
    }
    fs::create_directories("maps");
    ModInfo mod;
    mod.isMainMod = true;
    mod.isInstalled = true;
    mod.name = "mainmod";
    mod.folder = "mainmod";
    getModConfig().initializeMod(mod);
    getModConfig().buildFileIndex();
    useScriptedViewForTests(ScriptedView{});
    View* view = new View();
    getModConfig().worldSize = 120.0;
    getGameLog().flush();
    return view;
}

} // namespace

View* mapReaderFuzzView() {
    static View* view = setUp();
    return view;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    View* view = mapReaderFuzzView();
    {
        std::ofstream out("maps/fuzz.map", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    World* world = new World(view, false);
    currentWorld = world;
    loadWorld(world, "maps/fuzz.map");
    currentWorld = nullptr;
    delete world;
    getGameLog().flush();
    return 0;
}
