// The session's share of one play frame on the recording device (no window, draws not
// kept): SinglePlayer::update, the camera (SinglePlayer::updateCamera) and
// SinglePlayer::render with its housekeeping, the play screen and the scene render, on a
// map of half-width 120 holding 500 bots around the player, 20 of them in view, in a
// 320 x 240 window. The actor update, the physics tick and the world animation are not
// part of it (the visible area the tick refreshes is), and the device draws nothing. Reported: the median and p95 of a frame. Target: a median of at most
// 0.5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "platform/RecordingRenderDevice.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace sessionframebench {
namespace {

constexpr int kBots = 500;
constexpr float kDt = 1.0f / 60.0f;

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

void BM_SessionFrame(benchmark::State& state) {
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "tallowfen-sessionframe-bench";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work); // nothing the world writes lands in the source tree

    ModConfig& config = getModConfig();
    const std::string savedFolder = config.exeFolder;
    config.exeFolder = std::string(TALLOWFEN_GAME_DIR) + "/"; // the game's fonts
    config.worldSize = 120.0;
    config.tiltMin = 0.2;
    config.tiltMax = 0.9;
    raceTable.assign(2, Race{});
    Race& walker = raceTable[1];
    walker.isPlaceholder = false;
    walker.id = 1;
    walker.name = "walker";
    walker.defaultHealth = 100.0f;
    walker.animationWalk = -1;
    seedRandom(4242);

    // The recording device clears and copies its back buffer in memory, which stands for
    // the driver's work and is not the session's: a small window keeps that share small.
    Options& options = getOptions();
    options.windowed = true;
    options.screenWidth = 320;
    options.screenHeight = 240;
    useScriptedViewForTests(ScriptedView{});
    {
        View view;
        theView = &view;
        auto& device = static_cast<platform::RecordingRenderDevice&>(*view.device);
        device.setKeepDraws(false);
        World world(&view, false);
        currentWorld = &world;

        Actor* player = world.createActorInSlot(kPlayerId, ActorBot);
        player->raceId = 1;
        player->x = 0.0f;
        player->y = 0.0f;
        world.actorGrid.updateActor(player);
        for (int i = 0; i < kBots; ++i) {
            Actor* bot = world.createActorInSlot(i + 1, ActorBot);
            bot->raceId = 1;
            bot->x = static_cast<float>(randomDouble(-110.0, 110.0));
            bot->y = static_cast<float>(randomDouble(-110.0, 110.0));
            if (i < 20) { // a few in view of the player
                bot->x = static_cast<float>(randomDouble(-8.0, 8.0));
                bot->y = static_cast<float>(randomDouble(-6.0, 6.0));
            }
            world.actorGrid.updateActor(bot);
        }

        SinglePlayer& session = getSinglePlayer();
        session.view = &view;
        session.playerId = kPlayerId;
        session.fadeOpacity = 0.0;
        session.fadeTimeLeft = 0.0;
        session.updateCamera(0.0f, true);

        auto oneFrame = [&] {
            session.update(kDt);
            session.updateCamera(kDt, false);
            view.updateVisibleArea();
            session.render(kDt);
            view.endInputFrame();
        };
        for (int i = 0; i < 60; ++i) oneFrame(); // warm-up: layers, caches and sections grow

        std::vector<double> frames;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            oneFrame();
            const auto end = std::chrono::steady_clock::now();
            frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        state.counters["median_ms"] = percentile(frames, 0.5);
        state.counters["p95_ms"] = percentile(frames, 0.95);

        session.view = nullptr;
        session.playerId = -1;
        currentWorld = nullptr;
        theView = nullptr;
    }
    useScriptedViewForTests(std::nullopt);
    options.screenWidth = 0;
    options.screenHeight = 0;
    raceTable.clear();
    config.exeFolder = savedFolder;
    std::filesystem::current_path(oldCwd);
}

BENCHMARK(BM_SessionFrame)->Unit(benchmark::kMillisecond)->Iterations(2000);

} // namespace
} // namespace sessionframebench
