// The actor pass with thinking bots: World::updateActors (dt 1/60, one thread, the
// recording device, no window) over 200 bots whose brains walk go-to tasks to fixed-seed
// goals across a map of half-width 120 with a grid of path nodes every 12 units and 40
// wall segments, so the pass covers regeneration, scans, steering with feelers, path
// requests with their A* steps and the walking force. Four sides fight nobody (all
// attitudes 0), so scans run but find no enemy. The physics tick runs between frames,
// outside the timing. Reported: the median and p95 of the pass, and how many bots moved.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "world/FreeLine.h"
#include "world/World.h"

namespace {

constexpr int kBrainBots = 200;
constexpr float kFrame = 1.0f / 60.0f;

double brainPercentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

// A bot without a task walks to a new random goal.
void giveGoals(World& world) {
    for (int i = 0; i < kBrainBots; ++i) {
        Actor* bot = world.getActor(i + 1);
        if (bot && bot->aiBrain && bot->aiBrain->tasks.empty())
            bot->aiBrain->goToLocation(static_cast<float>(randomDouble(-100.0, 100.0)),
                                       static_cast<float>(randomDouble(-100.0, 100.0)));
    }
}

void BM_BrainActorPass(benchmark::State& state) {
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "tallowfen-brain-bench";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);

    ModConfig& config = getModConfig();
    config.worldSize = 120.0;
    config.defaultGravityX = 0.0;
    config.defaultGravityY = 0.0;
    raceTable.assign(2, Race{});
    Race& walker = raceTable[1];
    walker.isPlaceholder = false;
    walker.id = 1;
    walker.name = "walker";
    walker.animationWalk = -1;
    walker.moveSpeed = 3.0f;
    walker.seeDistance = 12.0f;
    walker.defaultHealth = 100.0f;
    walker.healthRegenerateSpeed = 1.0f;
    walker.masterAttackOffset = 0.0f;
    seedRandom(4243);

    useScriptedViewForTests(ScriptedView{});
    {
        View view;
        World world(&view, false);
        currentWorld = &world;
        CameraBounds = CameraRect{-120.0f, -120.0f, 120.0f, 120.0f};

        world.freeLine->reset(&world);
        for (int i = 0; i < 40; ++i) {
            const float x = static_cast<float>(-95 + (i % 8) * 25);
            const float y = static_cast<float>(-90 + (i / 8) * 40);
            world.freeLine->FreeLineAddLine(x, y, x + 6.0f, y + 4.0f, -1, 0, 1);
        }
        std::vector<PathPoint> nodes;
        for (int gx = -108; gx <= 108; gx += 12)
            for (int gy = -108; gy <= 108; gy += 12) nodes.push_back(PathPoint{double(gx) + 1.0, double(gy) + 1.0});
        world.pathFinder.newPaths(nodes, static_cast<int32_t>(nodes.size()));

        for (int i = 0; i < kBrainBots; ++i) {
            Actor* bot = world.createActorInSlot(i + 1, ActorBot);
            bot->raceId = 1;
            bot->side = static_cast<uint8_t>(i % 4);
            bot->x = -100.0f + 10.0f * static_cast<float>(i % 20);
            bot->y = -100.0f + 10.0f * static_cast<float>(i / 20);
            bot->setVariable(1, 50.0);
            bot->shapeKind = ShapeCircle;
            bot->shapeWidth = bot->shapeHeight = 0.3f;
            ActorRecreatePhysics(bot);
            world.actorGrid.updateActor(bot);
        }
        for (int i = 0; i < 120; ++i) {
            giveGoals(world);
            world.updateActors(kFrame);
            world.updatePhysics(kFrame, true);
        }
        std::vector<b2Vec2> startPositions;
        for (int i = 0; i < kBrainBots; ++i) startPositions.emplace_back(world.getActor(i + 1)->x, world.getActor(i + 1)->y);
        std::vector<double> passes;
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            giveGoals(world);
            const auto start = Clock::now();
            world.updateActors(kFrame);
            const auto end = Clock::now();
            world.updatePhysics(kFrame, true);
            const double ms = std::chrono::duration<double, std::milli>(end - start).count();
            passes.push_back(ms);
            state.SetIterationTime(ms / 1000.0);
        }
        state.counters["median_ms"] = brainPercentile(passes, 0.5);
        state.counters["p95_ms"] = brainPercentile(passes, 0.95);
        int moved = 0;
        for (int i = 0; i < kBrainBots; ++i) {
            const Actor* bot = world.getActor(i + 1);
            if (std::hypot(bot->x - startPositions[i].x, bot->y - startPositions[i].y) > 1.0f) ++moved;
        }
        state.counters["bots_moved"] = moved;
        currentWorld = nullptr;
    }
    useScriptedViewForTests(std::nullopt);
    raceTable.clear();
    std::filesystem::current_path(oldCwd);
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
}
BENCHMARK(BM_BrainActorPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace
