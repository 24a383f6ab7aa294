// The mod-list worker's merge of a list at sizes up to the record cap: each iteration parses
// and merges a list of N records into empty launcher lists, then merges the same list again
// (every record found by its id and updated in place), as a second launcher visit does.
// The fitted complexity shows how the merge grows with the list (N log N, not N squared).
// Target: at the cap (5,000 records) both merges together at most 150 ms on a quiet machine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "engine/ModInfo.h"
#include "frontend/ModListLoad.h"

namespace {

std::string benchList(std::size_t records) {
    std::string list;
    // Ids out of order, so no order of the list helps the merge.
    for (std::size_t i = 0; i < records; ++i) {
        const std::size_t id = (i * 7919) % records + 1;
        list += "<mod><id>" + std::to_string(id) + "</id><name>Mod " + std::to_string(id) +
                "</name><desc>A mod of the bench.</desc><date>1400000000</date><downloads>12</downloads>"
                "<likes>3</likes><filesize>1048576</filesize><type>mod</type></mod>\n";
    }
    return list;
}

void BM_ModListMerge(benchmark::State& state) {
    const std::size_t records = std::size_t(state.range(0));
    const std::string list = benchList(records);
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "tallowfen-modlist-bench";
    std::filesystem::create_directories(base);
    for (auto _ : state) {
        std::mutex mutex;
        ModList mods, news;
        ModListLoad loader(mutex);
        loader.setLists(&mods, &news);
        loader.mergeList(list, base.string());
        loader.mergeList(list, base.string());
        benchmark::DoNotOptimize(mods.size());
    }
    state.SetComplexityN(int64_t(records));
    std::filesystem::remove_all(base);
}
BENCHMARK(BM_ModListMerge)
    ->RangeMultiplier(2)
    ->Range(625, int64_t(kMaxModListRecords))
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

} // namespace
