// Removing a large mod tree the installer set aside: 20,000 files in 200 folders (a mod of
// many small files), removed by `platform::emptyFolderTree` (as the installer empties its discard
// folders, `platform::DiscardFolder::remove`), and in the same
// iteration the same tree removed by `rm -rf` (what a player would run) and by
// `std::filesystem::remove_all` (what the installer used before). Counters: `tree_ms`,
// `rm_ms`, `remove_all_ms` and `ratio` (tree over rm -rf).
//
// Making the trees is not timed. The page cache is warm for all three alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/FolderExchange.h"

namespace folderremovalbench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A tree of kFolders x kFilesPerFolder small files under `root/tree`.
bool makeTree(const fs::path& tree) {
    for (int f = 0; f < kFolders; ++f) {
        const fs::path folder = tree / ("maps" + std::to_string(f / 20)) / ("part" + std::to_string(f));
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return false;
        for (int i = 0; i < kFilesPerFolder; ++i) {
            std::FILE* file = std::fopen((folder / ("piece" + std::to_string(i) + ".txt")).c_str(), "wb");
            if (!file) return false;
            std::fputs("a small file of a mod", file);
            std::fclose(file);
        }
    }
    return true;
}

void BM_RemoveSetAsideTree(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / "tallowfen-folder-removal-bench";
    double tree = 0, rm = 0, removeAll = 0;
    bool ok = true;
    int rounds = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove_all(root, ec);
        ok = ok && makeTree(root / "a" / "tree") && makeTree(root / "b" / "tree") && makeTree(root / "c" / "tree");
        Clock::time_point start = Clock::now();
        ok = ok && platform::emptyFolderTree((root / "a").string(), [] { return true; });
        tree += millisecondsSince(start);
        start = Clock::now();
        ok = ok && std::system(("rm -rf '" + (root / "b" / "tree").string() + "'").c_str()) == 0;
        rm += millisecondsSince(start);
        start = Clock::now();
        fs::remove_all(root / "c" / "tree", ec);
        removeAll += millisecondsSince(start);
        ok = ok && !ec && fs::is_empty(root / "a") && !fs::exists(root / "b" / "tree");
        ++rounds;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!ok) state.SkipWithError("a tree could not be made or removed");
    state.counters["tree_ms"] = tree / rounds;
    state.counters["rm_ms"] = rm / rounds;
    state.counters["remove_all_ms"] = removeAll / rounds;
    state.counters["ratio"] = rm > 0 ? tree / rm : 0;
}
BENCHMARK(BM_RemoveSetAsideTree)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace folderremovalbench
