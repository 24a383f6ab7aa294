// Content-path lookups: resolving a path on a 20,000-file index (hit and miss) and
// building that index from the folder listings.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/ModConfig.h"

namespace {

namespace fs = std::filesystem;

// The tree holds kFolders * kFilesPerFolder main files; the mod's copies of set0 reuse those keys,
// so only kModOnlyFiles add new ones.
constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 95; // 19,000 main content files
constexpr int kModOnlyFiles = 1000;  // plus 1,000 of the mod's own: 20,000 keys

// Relative content path with '/' separators, e.g. contentPath(3, 12) gives
// "graphics/set3/item_12.png".
std::string contentPath(int folder, int file) {
    return "graphics/set" + std::to_string(folder) + "/item_" + std::to_string(file) + ".png";
}

// A program folder with "mainmod/" and one mod, made once for every benchmark.
struct ContentTree {
    fs::path root;
    ModInfo mod;

    ContentTree() {
        // A random suffix keeps concurrent or leftover runs from sharing a folder.
        root = fs::temp_directory_path() / ("tallowfen-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
        // The working folder moves into root so the relative "mainmod/" paths below, and the index
        // built later, land under it; the mod folder is absolute instead.
        fs::current_path(root);
        for (int folder = 0; folder < kFolders; ++folder) {
            fs::create_directories("mainmod/graphics/set" + std::to_string(folder));
            for (int file = 0; file < kFilesPerFolder; ++file) std::ofstream("mainmod/" + contentPath(folder, file));
        }
        mod.id = 7;
        mod.name = "Bench";
        mod.folder = (root / "mods" / "7").string();
        fs::create_directories(mod.folder + "/graphics/modonly");
        for (int file = 0; file < kModOnlyFiles; ++file)
            std::ofstream(mod.folder + "/graphics/modonly/extra_" + std::to_string(file) + ".png");
        // The mod also replaces some main content files.
        fs::create_directories(mod.folder + "/graphics/set0");
        for (int file = 0; file < kFilesPerFolder; ++file) std::ofstream(mod.folder + "/" + contentPath(0, file));
    }
    ~ContentTree() {
        std::error_code error;
        // Leaves root before deleting it; the error_code overloads keep a failure from throwing
        // out of the destructor at program exit.
        fs::current_path(root.parent_path(), error);
        fs::remove_all(root, error);
    }
};

ContentTree& tree() {
    // Built on first use and kept until exit, so every benchmark shares one tree.
    static ContentTree instance;
    return instance;
}

ModConfig& indexedConfig() {
    // Runs once: tree() is created first, so the working folder is set before the global config
    // takes the mod and indexes the files.
    static ModConfig& config = [] () -> ModConfig& {
        ModConfig& c = getModConfig();
        c.initializeMod(tree().mod);
        c.buildFileIndex();
        return c;
    }();
    return config;
}

void BM_BuildFileIndex(benchmark::State& state) {
    ModConfig& config = indexedConfig();
    for (auto _ : state) {
        // Rebuilds over the already indexed config each iteration.
        config.buildFileIndex();
        benchmark::DoNotOptimize(config.fileIndex.size());
    }
    state.counters["files"] = static_cast<double>(config.fileIndex.size());
}
BENCHMARK(BM_BuildFileIndex)->Unit(benchmark::kMillisecond);

void BM_ResolvePathHit(benchmark::State& state) {
    ModConfig& config = indexedConfig();
    std::vector<std::string> paths;
    for (int i = 0; i < 1000; ++i) {
        // Spreads picks over folders and files, e.g. i = 3 gives set111/item_33, and being odd it
        // is written with backslashes.
        std::string path = contentPath((i * 37) % kFolders, (i * 11) % kFilesPerFolder);
        if (i % 2 == 1)
            for (char& c : path)
                if (c == '/') c = '\\';
        paths.push_back(path);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(config.resolvePath(paths[i]));
        // Cycles through the 1,000 paths, wrapping back to the first.
        i = (i + 1) % paths.size();
    }
    state.counters["files"] = static_cast<double>(config.fileIndex.size());
}
BENCHMARK(BM_ResolvePathHit);

void BM_ResolvePathMiss(benchmark::State& state) {
    ModConfig& config = indexedConfig();
    std::vector<std::string> paths;
    // No "missing" folder exists in the tree, so every lookup misses.
    for (int i = 0; i < 1000; ++i) paths.push_back("graphics\\missing\\nothing_" + std::to_string(i) + ".png");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(config.resolvePath(paths[i]));
        i = (i + 1) % paths.size();
    }
}
BENCHMARK(BM_ResolvePathMiss);

} // namespace
