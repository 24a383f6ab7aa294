// Line tests and rays over the wall-segment index: a map of half-width 120 with 4000 short
// walls (terrain-outline sized), tested by 10-unit sight lines as moving bots and
// projectiles do every frame. Each line visits only the cells under it.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "world/FreeLine.h"
#include "world/World.h"

namespace {

// The two endpoints of one test segment, in map units.
struct Line {
    float x1, y1, x2, y2;
};

// The fixture builds a world with no view and makes it the global `currentWorld` for as long as it
// lives. It then fills the wall index with 4000 short walls, each starting in [-115, 115] on both
// axes with its far end at most 3 units away per axis. Finally it makes 1024 query lines whose far
// ends are up to 9 units away per axis. The fixed seed 17 gives every run the same walls and
// lines.
struct Walls {
    Walls() : world(nullptr, false) {
        currentWorld = &world;
        world.freeLine->reset(&world);
        std::mt19937 random(17);
        std::uniform_real_distribution<float> at(-115.0f, 115.0f);
        std::uniform_real_distribution<float> offset(-3.0f, 3.0f);
        for (int i = 0; i < 4000; ++i) {
            const float x = at(random), y = at(random);
            world.freeLine->FreeLineAddLine(x, y, x + offset(random), y + offset(random), -1, 1, 0);
        }
        // 1024 is a power of two so that `i++ & 1023` can cycle through the lines: i = 1024 gives
        // index 0 again.
        for (int i = 0; i < 1024; ++i) {
            const float x = at(random), y = at(random);
            lines.push_back({x, y, x + offset(random) * 3.0f, y + offset(random) * 3.0f});
        }
    }
    // Clears the global so nothing later sees the world this object is about to destroy.
    ~Walls() { currentWorld = nullptr; }
    World world;
    std::vector<Line> lines;
};

void BM_FreeLineIsClearLine(benchmark::State& state) {
    Walls walls;
    const FreeLine& index = *walls.world.freeLine;
    size_t i = 0;
    int64_t clear = 0;
    for (auto _ : state) {
        const Line& l = walls.lines[i++ & 1023];
        // Results are summed into `clear`, and `DoNotOptimize` below keeps the calls from being
        // dropped as unused.
        clear += index.IsClearLine(l.x1, l.y1, l.x2, l.y2, nullptr, true, false, nullptr, false, false);
    }
    benchmark::DoNotOptimize(clear);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeLineIsClearLine);

void BM_FreeLineRayWithHitPoint(benchmark::State& state) {
    Walls walls;
    const FreeLine& index = *walls.world.freeLine;
    size_t i = 0;
    // The hit point and normal buffers are reused by every call; only the return value is kept.
    float point[2], normal[2];
    for (auto _ : state) {
        const Line& l = walls.lines[i++ & 1023];
        benchmark::DoNotOptimize(
            index.raycastTerrain(l.x1, l.y1, l.x2, l.y2, nullptr, nullptr, point, normal, true, true, true, false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeLineRayWithHitPoint);

void BM_FreeLineAddAndRemove(benchmark::State& state) {
    Walls walls;
    FreeLine& index = *walls.world.freeLine;
    size_t i = 0;
    for (auto _ : state) {
        const Line& l = walls.lines[i++ & 1023];
        // Each line is removed by the handle its add returned, so the index stays at the fixture's
        // 4000 walls however many iterations run.
        index.removeLine(index.FreeLineAddLine(l.x1, l.y1, l.x2, l.y2, -1, 1, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeLineAddAndRemove);

} // namespace
