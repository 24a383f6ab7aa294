// The writing side of the mod browser's picture fill: 200 pictures of 30 KB (a list entry's
// JPEG) written into a fresh folder as the mod-list worker writes a fetched picture, through
// the safe write without its syncs (`Durability::Rebuildable`, what the pictures use), and in
// the same iteration the same pictures with the syncs (`Synced`, what they used before and
// what saves still use), and with a plain write of each file (open, write, close: what a
// download tool does). Counters: `rebuildable_ms`, `synced_ms`, `plain_ms` and `ratio`
// (rebuildable over plain).
//
// The fetches themselves are not in it: the download's share is the same for the game and a
// download tool (one HTTP GET each over the loopback), so the writes are what tells them apart.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/SafeWrite.h"

namespace picturecachebench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPictures = 200;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_PictureCacheWrites(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / "tallowfen-picture-cache-bench";
    const std::string picture(30000, 'p');
    double rebuildable = 0, synced = 0, plain = 0;
    bool ok = true;
    int round = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove_all(root, ec);
        const std::string folders[3] = {(root / "rebuildable").string(), (root / "synced").string(),
                                        (root / "plain").string()};
        for (const std::string& f : folders) fs::create_directories(f, ec);
        Clock::time_point start = Clock::now();
        for (int i = 0; i < kPictures; ++i)
            ok = platform::safeWriteFile(folders[0] + "/" + std::to_string(i) + ".jpg", picture,
                                         platform::Durability::Rebuildable) && ok;
        rebuildable += millisecondsSince(start);
        start = Clock::now();
        for (int i = 0; i < kPictures; ++i)
            ok = platform::safeWriteFile(folders[1] + "/" + std::to_string(i) + ".jpg", picture) && ok;
        synced += millisecondsSince(start);
        start = Clock::now();
        for (int i = 0; i < kPictures; ++i) {
            std::FILE* file = std::fopen((folders[2] + "/" + std::to_string(i) + ".jpg").c_str(), "wb");
            ok = file && std::fwrite(picture.data(), 1, picture.size(), file) == picture.size() && ok;
            if (file) std::fclose(file);
        }
        plain += millisecondsSince(start);
        ++round;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!ok) {
        state.SkipWithError("a picture was not written");
        return;
    }
    state.counters["rebuildable_ms"] = rebuildable / round;
    state.counters["synced_ms"] = synced / round;
    state.counters["plain_ms"] = plain / round;
    state.counters["ratio"] = plain > 0 ? rebuildable / plain : 0.0;
}
BENCHMARK(BM_PictureCacheWrites)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace picturecachebench
