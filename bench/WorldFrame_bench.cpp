// One frame of the world's own passes, World::updateActors then World::updatePhysics (dt
// 1/60, one thread, the recording device, no window): 500 bots walking to fixed-seed goals
// 3 units apart and 2,000 resting one-unit boxes that do not touch, on a map of half-width
// 120 with gravity (0, 0) and the camera over the whole map. Wielded items and scripts are
// stand-ins and the brains have no goal, so the figure covers the world and actor passes
// with idle brains; the bots' steering is set here between frames, outside the timing. Reported: the median and p95
// of a frame, the median of each pass, and the growth of the grid's node pools during the
// run (0: refiling the moved actors allocated nothing).
// Argument "among" 0 is the case above; 1: the 2,000 boxes stand among the bots' walks (a
// grid over 10..110 at 2.2 apart) and are kept awake, so the bots push them and the physics
// pass steps every one. Argument "brains" 1 is the game's own case: the bots walk by their
// own brains instead of the hand steering, each given a go-to task to a fixed-seed goal over
// 10..110 whenever it has none (outside the timing), with a grid of path nodes every 12
// units, so the actor pass covers regeneration, scans, steering with feelers among the boxes,
// path requests and the walking force. Target for among 1: a frame of at most 4 ms.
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
#include "world/PathFinder.h"
#include "world/World.h"

namespace {

constexpr int kBots = 500;
constexpr int kBoxes = 2000;
constexpr float kDt = 1.0f / 60.0f;

struct Goal {
    float x = 0.0f, y = 0.0f;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

int32_t poolCapacity(const World& world) {
    int32_t total = 0;
    for (int32_t layer = 0; layer < ActorGrid::kLayerCount; ++layer) total += world.actorGrid.getPoolCapacity(layer);
    return total;
}

// Steers every bot toward its goal; a bot that arrives gets a new one.
void steer(World& world, std::vector<Goal>& goals) {
    for (int i = 0; i < kBots; ++i) {
        Actor* bot = world.getActor(i + 1);
        if (!bot || !bot->body) continue;
        float dx = goals[i].x - bot->x, dy = goals[i].y - bot->y;
        float length = std::sqrt(dx * dx + dy * dy);
        if (length < 0.5f) {
            goals[i] = Goal{static_cast<float>(randomDouble(10.0, 110.0)), static_cast<float>(randomDouble(10.0, 110.0))};
            dx = goals[i].x - bot->x;
            dy = goals[i].y - bot->y;
            length = std::max(0.001f, std::sqrt(dx * dx + dy * dy));
        }
        if (bot->aiBrain) {
            bot->aiBrain->moveVectorX = dx / length;
            bot->aiBrain->moveVectorY = dy / length;
        }
        bot->body->SetLinearVelocity(b2Vec2(2.0f * dx / length, 2.0f * dy / length));
    }
}

// A bot whose brain has no task walks to a new goal among the boxes.
void giveGoals(World& world) {
    for (int i = 0; i < kBots; ++i) {
        Actor* bot = world.getActor(i + 1);
        if (bot && bot->aiBrain && bot->aiBrain->tasks.empty())
            bot->aiBrain->goToLocation(static_cast<float>(randomDouble(10.0, 110.0)),
                                       static_cast<float>(randomDouble(10.0, 110.0)));
    }
}

void BM_WorldFrame(benchmark::State& state) {
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "tallowfen-worldframe-bench";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work); // nothing the world writes lands in the source tree

    ModConfig& config = getModConfig();
    config.worldSize = 120.0;
    config.defaultGravityX = 0.0;
    config.defaultGravityY = 0.0;
    raceTable.assign(2, Race{});
    Race& walker = raceTable[1];
    walker.isPlaceholder = false;
    walker.id = 1;
    walker.name = "walker";
    walker.animationWalk = -1; // no walk animation and no footprints
    const bool brains = state.range(1) != 0;
    if (brains) { // what a brain reads of its race to walk, see and regenerate
        walker.moveSpeed = 2.0f;
        walker.seeDistance = 12.0f;
        walker.defaultHealth = 100.0f;
        walker.healthRegenerateSpeed = 1.0f;
        walker.masterAttackOffset = 0.0f;
    }
    seedRandom(4242);

    useScriptedViewForTests(ScriptedView{});
    {
        View view;
        World world(&view, false);
        currentWorld = &world;
        CameraBounds = CameraRect{-120.0f, -120.0f, 120.0f, 120.0f};

        if (brains) {
            std::vector<PathPoint> nodes;
            for (int gx = 10; gx <= 110; gx += 12)
                for (int gy = 10; gy <= 110; gy += 12) nodes.push_back(PathPoint{double(gx) + 1.0, double(gy) + 1.0});
            world.pathFinder.newPaths(nodes, static_cast<int32_t>(nodes.size()));
        }
        std::vector<Goal> goals(kBots);
        for (int i = 0; i < kBots; ++i) {
            Actor* bot = world.createActorInSlot(i + 1, ActorBot);
            bot->raceId = 1;
            bot->x = 20.0f + 3.0f * static_cast<float>(i % 25);
            bot->y = 20.0f + 3.0f * static_cast<float>(i / 25);
            if (brains) {
                bot->side = static_cast<uint8_t>(i % 4); // four sides, all attitudes 0: scans find no enemy
                bot->setVariable(1, 50.0);
            }
            bot->shapeKind = ShapeCircle;
            bot->shapeWidth = bot->shapeHeight = 0.5f;
            ActorRecreatePhysics(bot);
            world.actorGrid.updateActor(bot);
            goals[i] = Goal{static_cast<float>(randomDouble(10.0, 110.0)), static_cast<float>(randomDouble(10.0, 110.0))};
        }
        const bool among = state.range(0) != 0;
        for (int i = 0; i < kBoxes; ++i) {
            Actor* box = world.createActorInSlot(kBots + 1 + i, ActorObject);
            if (among) {
                box->x = 11.1f + 2.2f * static_cast<float>(i % 45);
                box->y = 11.1f + 2.2f * static_cast<float>(i / 45);
            } else {
                box->x = -110.0f + 2.5f * static_cast<float>(i % 50);
                box->y = -110.0f + 2.5f * static_cast<float>(i / 50);
            }
            box->shapeKind = ShapeRectangle;
            box->shapeWidth = box->shapeHeight = 0.5f;
            ActorRecreatePhysics(box);
            if (among && box->body) {
                box->body->SetSleepingAllowed(false);
                box->body->SetAwake(true);
            }
            world.actorGrid.updateActor(box);
        }
        // Warm-up: pools, lists and the profiler's sections grow to their working size.
        for (int i = 0; i < 120; ++i) {
            if (brains) giveGoals(world);
            else steer(world, goals);
            world.updateActors(kDt);
            world.updatePhysics(kDt, true);
        }

        const int32_t poolsBefore = poolCapacity(world);
        std::vector<b2Vec2> startPositions;
        for (int i = 0; i < kBots; ++i) startPositions.emplace_back(world.getActor(i + 1)->x, world.getActor(i + 1)->y);
        std::vector<double> frames, actorPasses, physicsPasses;
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            if (brains) giveGoals(world);
            else steer(world, goals);
            const auto start = Clock::now();
            world.updateActors(kDt);
            const auto middle = Clock::now();
            world.updatePhysics(kDt, true);
            const auto end = Clock::now();
            const double actorsMs = std::chrono::duration<double, std::milli>(middle - start).count();
            const double physicsMs = std::chrono::duration<double, std::milli>(end - middle).count();
            actorPasses.push_back(actorsMs);
            physicsPasses.push_back(physicsMs);
            frames.push_back(actorsMs + physicsMs);
            state.SetIterationTime((actorsMs + physicsMs) / 1000.0);
        }
        state.counters["median_ms"] = percentile(frames, 0.5);
        state.counters["p95_ms"] = percentile(frames, 0.95);
        state.counters["updateActors_ms"] = percentile(actorPasses, 0.5);
        state.counters["updatePhysics_ms"] = percentile(physicsPasses, 0.5);
        state.counters["grid_pool_growth"] = poolCapacity(world) - poolsBefore;
        state.counters["actors"] = static_cast<double>(kBots + kBoxes);
        int movedBots = 0; // a check that the bots really walked
        for (int i = 0; i < kBots; ++i) {
            const Actor* bot = world.getActor(i + 1);
            if (std::hypot(bot->x - startPositions[i].x, bot->y - startPositions[i].y) > 1.0f) ++movedBots;
        }
        state.counters["bots_moved"] = movedBots;
        int awakeBoxes = 0;
        for (int i = 0; i < kBoxes; ++i) {
            const Actor* box = world.getActor(kBots + 1 + i);
            if (box && box->body && box->body->IsAwake()) ++awakeBoxes;
        }
        state.counters["boxes_awake"] = awakeBoxes;
        currentWorld = nullptr;
    }
    useScriptedViewForTests(std::nullopt);
    raceTable.clear();
    std::filesystem::current_path(oldCwd);
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
}
BENCHMARK(BM_WorldFrame)
    ->ArgNames({"among", "brains"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace
