// Filing moving actors in the actor grid: once the node pools have grown, re-filing must
// allocate nothing. The program's allocation counter (AllocationCounter.h) is reported as
// "allocs/iter".
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "actor/Actor.h"
#include "world/ActorGrid.h"

namespace {

// Each iteration moves every actor 0.7 along x and refiles it. The allocation count taken after
// the warm-up, divided by the iterations, gives allocs/iter.
void BM_ActorGridRefileMovingActors(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ActorGrid grid;
    grid.resize(120);
    std::vector<std::unique_ptr<Actor>> actors;
    for (int i = 0; i < count; ++i) {
        auto actor = std::make_unique<Actor>();
        actor->id = i;
        // Kinds rotate through bot, object and item by i % 3.
        actor->type = i % 3 == 0 ? ActorBot : (i % 3 == 1 ? ActorObject : ActorItem);
        actor->shapeKind = ShapeRectangle;
        // Widths cycle through 0.5, 1.5, 2.5 and 3.5 (i % 4), so the actors vary in size.
        actor->shapeWidth = 0.5f + static_cast<float>(i % 4);
        actor->shapeHeight = 0.5f;
        // x = i % 200 - 100 runs from -100 to 99. y = i / 200 - 50 gives rows -50..-46 for 1,000
        // actors and rows -50..-1 for 10,000.
        actor->x = static_cast<float>(i % 200) - 100.0f;
        actor->y = static_cast<float>(i / 200) - 50.0f;
        actors.push_back(std::move(actor));
    }
    // Warm-up: the pools, free lists, the actors' cell lists and the profiler's sections grow.
    for (int pass = 0; pass < 4; ++pass)
        for (auto& actor : actors) {
            // Alternating +0.7 and -0.7 over four passes leaves every actor back at its starting
            // x.
            actor->x += (pass % 2 ? -0.7f : 0.7f);
            grid.updateActor(actor.get());
        }
    // Read after the warm-up so the growth of the pools is not counted.
    const long long before = benchAllocationCount();
    long long iterations = 0;
    float step = 0.7f;
    for (auto _ : state) {
        // Flipping before the move makes the first timed step -0.7, so the actors swing between
        // the same two positions as in the warm-up.
        step = -step;
        for (auto& actor : actors) {
            actor->x += step;
            grid.updateActor(actor.get());
        }
        ++iterations;
    }
    const long long allocations = benchAllocationCount() - before;
    // With zero iterations the counter is 0 instead of a division by zero.
    state.counters["allocs/iter"] = iterations ? static_cast<double>(allocations) / iterations : 0.0;
    state.SetItemsProcessed(iterations * count);
    // actors is destroyed before grid, since it was declared later, so every actor leaves the grid
    // while it is still alive.
    for (auto& actor : actors) grid.removeActor(actor.get());
}
BENCHMARK(BM_ActorGridRefileMovingActors)->Arg(1000)->Arg(10000);

void BM_ActorGridQuery(benchmark::State& state) {
    ActorGrid grid;
    grid.resize(120);
    std::vector<std::unique_ptr<Actor>> actors;
    // x = i % 200 - 100 and y = i / 100 - 50, so each row of 100 actors covers half the x range: i
    // 0..99 sit at y -50 with x -100..-1, and i 100..199 sit at y -49 with x 0..99.
    for (int i = 0; i < 10000; ++i) {
        auto actor = std::make_unique<Actor>();
        actor->id = i;
        actor->type = ActorItem;
        actor->x = static_cast<float>(i % 200) - 100.0f;
        actor->y = static_cast<float>(i / 100) - 50.0f;
        grid.updateActor(actor.get());
        actors.push_back(std::move(actor));
    }
    for (auto _ : state) {
        // A fresh iterator for each query; query fills it, and next() advances it until actor is
        // null.
        ActorGridIterator it;
        grid.query(it, 4, -10.0f, -10.0f, 10.0f, 10.0f);
        int found = 0;
        while (it.actor) {
            ++found;
            it.next();
        }
        // Keeps the count alive so the walk is not optimised away.
        benchmark::DoNotOptimize(found);
    }
    for (auto& actor : actors) grid.removeActor(actor.get());
}
BENCHMARK(BM_ActorGridQuery);

} // namespace
