#include <benchmark/benchmark.h>

#include "engine/Profiler.h"

namespace {

// One begin/end pair at a place the tree already knows: a tick read each way and a few
// pointer moves, no allocation.
void BM_ProfilerBeginEndPair(benchmark::State& state) {
    Profiler profiler;
    profiler.beginSection(52);
    profiler.beginSection(50);
    profiler.endSection();
    for (auto _ : state) {
        profiler.beginSection(50);
        profiler.endSection();
    }
    profiler.endSection();
    benchmark::DoNotOptimize(profiler.root().children[52]->children[50]->calls);
}
BENCHMARK(BM_ProfilerBeginEndPair);

// The same pair nested deeper, as in a frame of the game.
void BM_ProfilerNestedPair(benchmark::State& state) {
    Profiler profiler;
    for (int id : {52, 50, 15, 18}) profiler.beginSection(id);
    for (auto _ : state) {
        profiler.beginSection(181);
        profiler.beginSection(221);
        profiler.endSection();
        profiler.endSection();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ProfilerNestedPair);

} // namespace
