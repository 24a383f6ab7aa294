// Saving and loading a map of 5,000 mixed actors (objects, items, terrain, bots, lights in
// turn) on a map of half-width 120, one thread, the recording device, no window. Save: the
// whole saveWorld, the safe write's flush and sync included. Load: a fresh world each
// time; reported are the whole loadWorld and its figure up to the log line "Map Load
// Actors took" (the later phases run stand-ins for now). Medians over the iterations.
// Two maps: "bare" (argument 0) holds the actors alone; "rich" (argument 1) gives each
// object and bot a physics body, every actor a map script of three actions with
// parameters, and objects and bots an inventory of five stacks, as a played map has them.
// Targets for the rich map: load at most 100 ms, save at most 50 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "graphics/View.h"
#include "world/MapFile.h"
#include "world/World.h"

namespace {

constexpr int kActors = 5000;

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct BenchFolder {
    std::filesystem::path oldCwd = std::filesystem::current_path();
    std::filesystem::path work = std::filesystem::temp_directory_path() / "tallowfen-mapfile-bench";
    BenchFolder() {
        std::filesystem::create_directories(work / "maps");
        std::filesystem::current_path(work);
        getModConfig().worldSize = 120.0;
        raceTable.assign(2, Race{});
        raceTable[1].isPlaceholder = false;
        raceTable[1].id = 1;
        raceTable[1].name = "walker";
        ItemType coin;
        coin.id = 12;
        itemTypes.store(coin);
        useScriptedViewForTests(ScriptedView{});
    }
    ~BenchFolder() {
        useScriptedViewForTests(std::nullopt);
        raceTable.clear();
        itemTypes.clear();
        std::filesystem::current_path(oldCwd);
        std::error_code ec;
        std::filesystem::remove_all(work, ec);
    }
};

// A map script as the editor makes them: three actions, each with two parameters.
MapScript richScript(int i) {
    MapScript script;
    script.id = 1;
    script.name = "script " + std::to_string(i);
    script.minInterval = 1.0f;
    script.maxInterval = 3.0f;
    for (int a = 0; a < 3; ++a) {
        ScriptComponent action;
        action.definitionId = 1 + a;
        action.parameters.push_back({0, "actor " + std::to_string((i + a) % kActors)});
        action.parameters.push_back({1, std::to_string(a * 10)});
        script.actions.push_back(std::move(action));
    }
    return script;
}

void fill(World& world, bool rich) {
    const int32_t kinds[] = {ActorObject, ActorItem, ActorTerrain, ActorBot, ActorLight};
    for (int i = 0; i < kActors; ++i) {
        Actor* actor = world.createActorInSlot(i + 1, kinds[i % 5]);
        actor->name = "actor " + std::to_string(i);
        actor->x = static_cast<float>(i % 200) - 100.0f;
        actor->y = static_cast<float>(i / 200) * 4.0f - 100.0f;
        if (actor->type == ActorItem) actor->itemTypeId = 12;
        if (actor->type == ActorBot) actor->raceId = 1;
        if (!rich) continue;
        actor->mapScripts.push_back(richScript(i));
        if (actor->type == ActorObject || actor->type == ActorBot) {
            actor->shapeKind = actor->type == ActorBot ? ShapeCircle : ShapeRectangle;
            actor->shapeWidth = actor->shapeHeight = 0.5f;
            ActorRecreatePhysics(actor);
            for (int k = 0; k < 5; ++k) {
                InventorySlot slot;
                slot.itemTypeId = 12;
                slot.count = 1 + k;
                slot.slotIndex = 1 + k;
                actor->inventory.push_back(slot);
            }
        }
        world.actorGrid.updateActor(actor);
    }
}

void BM_MapSave(benchmark::State& state) {
    BenchFolder folder;
    View view;
    World world(&view, false);
    currentWorld = &world;
    fill(world, state.range(0) != 0);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool saved = saveWorld(&world, "maps/bench.map", false, nullptr);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!saved) state.SkipWithError("save failed");
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["median_ms"] = median(times);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size("maps/bench.map"));
    currentWorld = nullptr;
}
BENCHMARK(BM_MapSave)->ArgName("rich")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_MapLoad(benchmark::State& state) {
    BenchFolder folder;
    View view;
    {
        World world(&view, false);
        currentWorld = &world;
        fill(world, state.range(0) != 0);
        saveWorld(&world, "maps/bench.map", false, nullptr);
        currentWorld = nullptr;
    }
    std::vector<double> totals, actorPhases;
    const std::string marker = "Map Load Actors took ";
    for (auto _ : state) {
        state.PauseTiming();
        World* world = new World(&view, false);
        currentWorld = world;
        getGameLog().flush();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = loadWorld(world, "maps/bench.map");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!loaded) state.SkipWithError("load failed");
        totals.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        const std::string& log = getGameLog().text();
        const size_t at = log.find(marker);
        if (at != std::string::npos) actorPhases.push_back(std::stod(log.substr(at + marker.size())) * 1000.0);
        state.PauseTiming();
        currentWorld = nullptr;
        delete world;
        state.ResumeTiming();
    }
    state.counters["median_ms"] = median(totals);
    state.counters["to_actors_took_ms"] = median(actorPhases);
    state.counters["actors"] = kActors;
}
BENCHMARK(BM_MapLoad)->ArgName("rich")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace
