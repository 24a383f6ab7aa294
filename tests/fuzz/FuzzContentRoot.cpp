// The content root of the reader fuzz targets; see FuzzContentRoot.h.
#include "fuzz/FuzzContentRoot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/TextCompressor.h"
#include "graphics/View.h"

namespace fuzzsupport {
namespace {

namespace fs = std::filesystem;

// Set by setUp and read by removeRoot and fuzzContentRoot.
std::string rootFolder;

// Registered with atexit; it leaves the root first because setUp made it the current folder, and
// the error_code overloads keep failures from throwing.
void removeRoot() {
    // The test main may have removed its temporary folder already; nothing here may throw.
    std::error_code ec;
    fs::current_path(fs::path(rootFolder).parent_path(), ec);
    fs::remove_all(rootFolder, ec);
}

View* setUp() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        rootFolder = (fs::temp_directory_path() /
                      ("tallowfen-fuzz-" + std::to_string(std::rand()) + "-" + std::to_string(attempt)))
                         .string();
        // create_directories returns false when the folder already exists, so another name is
        // tried.
        if (fs::create_directories(rootFolder)) break;
    }
    // After this, relative paths such as "maps" are created inside the root.
    fs::current_path(rootFolder);
    std::atexit(removeRoot);
    for (const char* picture : {"default.png", "bodypartNotFound.png"}) {
        const fs::path path = fs::path(rootFolder) / "mainmod" / "graphics" / picture;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << "picture";
    }
    fs::create_directories("maps");
    fs::create_directories(fs::path(rootFolder) / "mainmod" / "objects");
    ModInfo mod;
    mod.isMainMod = true;
    mod.isInstalled = true;
    mod.name = "mainmod";
    mod.folder = "mainmod";
    getModConfig().initializeMod(mod);
    getModConfig().buildFileIndex();
    TextCompressor::addReference();  // old records read their texts through it
    useScriptedViewForTests(ScriptedView{});
    View* view = new View();
    getModConfig().worldSize = 120.0;
    getGameLog().flush();
    return view;
}

}  // namespace

View* fuzzContentView() {
    // setUp runs on the first call only; fuzzContentRoot calls this first so that rootFolder is
    // set before it is returned.
    static View* view = setUp();
    return view;
}

const std::string& fuzzContentRoot() {
    fuzzContentView();
    return rootFolder;
}

}  // namespace fuzzsupport
