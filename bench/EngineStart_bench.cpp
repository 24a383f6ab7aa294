// Engine start to the first title frame on the demo content: from the moment the launcher
// has picked the main content, through the view's creation (the windowless recording
// device), the loading state (mod settings, every definition, sounds, script definitions)
// and the title screen's start on "menu.map", to the end of the first frame drawn on it.
// Runs in the program folder the build lays out (build/game: the main content, data/ and
// ui/), as the game does. Target: at most 1.5 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "content/AssetCaches.h"
#include "engine/GameEngine.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace enginestartbench {
namespace {

void BM_EngineStartToFirstTitleFrame(benchmark::State& state) {
    // No sound card on a build machine: the mixer runs on SDL's silent driver.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(TALLOWFEN_GAME_DIR);
    ModConfig& config = getModConfig();
    const std::string savedFolder = config.exeFolder;
    config.exeFolder = std::string(TALLOWFEN_GAME_DIR) + "/";
    ModInfo mainMod;
    mainMod.isMainMod = true;
    mainMod.isInstalled = true;
    mainMod.name = "mainmod";
    mainMod.folder = "mainmod";
    pendingSaveSlot = kNoPendingSaveSlot;
    // The frame timer would give the first pass no time at all; a frame is 1/60 s.
    GameEngine::setFrameDeltaSourceForTests([] { return 1.0 / 60.0; });
    useScriptedViewForTests(ScriptedView());

    int32_t passes = 0;
    bool reachedTitle = true;
    for (auto _ : state) {
        config.initializeMod(mainMod);
        std::optional<View> view;
        view.emplace();
        theView = &*view;
        GameEngine engine(nullptr, 1.0f);
        theEngine = &engine;
        engine.state = kEngineModPicked;
        bool quit = false;
        passes = 0;
        while (engine.frames < 1 && !quit && passes < 16) {
            engine.runMainLoopPass(quit);
            ++passes;
        }
        reachedTitle = reachedTitle && engine.frames >= 1 && engine.state == kEngineTitle &&
                       currentWorld && currentWorld->mapPath == "mainmod/maps/menu.map";

        state.PauseTiming();
        engine.stopGame();
        World::stopWorld();
        clearAssetCaches();
        theEngine = nullptr;
        theView = nullptr;
        view.reset();
        state.ResumeTiming();
    }
    state.counters["passes"] = passes;
    if (!reachedTitle) state.SkipWithError("the title screen did not draw a frame on menu.map");

    useScriptedViewForTests(std::nullopt);
    GameEngine::setFrameDeltaSourceForTests({});
    config.exeFolder = savedFolder;
    config.initializeMod(ModInfo());
    std::filesystem::current_path(oldCwd);
}
BENCHMARK(BM_EngineStartToFirstTitleFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(false);

} // namespace
} // namespace enginestartbench
