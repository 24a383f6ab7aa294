// Play frames on the real OpenGL device (under a display, e.g. xvfb-run -a): the demo
// content's title started as the game starts it (the engine's main loop from the picked main
// content, a 1280 x 720 window, no vertical sync), then a new game on the start map ("home")
// as the title's New Game starts it, with the player, the villagers and the HUD. After 60
// frames to settle, 300 main-loop passes are timed one by one: the median and the 95th
// percentile of their wall-clock times (`median_ms`, `p95_ms`) and the process's CPU time per
// frame (`cpu_ms`, every thread: the driver's own threads draw for a software GL). Then the
// device's fragment counter runs for 20 more frames (its query waits for each frame, so it is
// off while the frames are timed): `fragments_x_window` is the fragments of a frame over the
// window's pixels. Each pass is the game's whole frame (world, physics, scripts, sound
// update, drawing, present); the world runs in steps of 1/60 s.
//
// Argument "walking" 1 is the game's case: the player walks right and left by the walk keys
// (a second each way) while the frames are timed, so the camera moves and the floor's chunks
// at the screen's edges come and go; 0 is the player standing still, as measured before.
// `walked` is the distance between where the player stood and where it ended.
//
// "EngineStartRealDeviceInProcess" is the start to the first title frame on the same device,
// inside this process (StartProcess_bench.cpp has the start as a player waits for it): from
// the picked main content, through the window and device's creation, the loading state and the
// title's start on "menu.map", to the first title frame presented; `cpu_ms` is the process's
// CPU time for it.
//
// "EditorFrameHome" is the editor on "home" at its default camera (see below).
//
// Targets (8 cores, otherwise quiet machine): frame median at most 16.7 ms, CPU per frame at
// most 30 ms, fragments at most 4x the window; start median at most 1.0 s; the editor's frame
// at most 40 ms of process CPU.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "content/AssetCaches.h"
#include "editor/Editor.h"
#include "engine/GameEngine.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "platform/gl/GlRenderDevice.h"
#include "platform/gl/GlWindow.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace playframebench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double cpuMilliseconds() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

// The program folder the build lays out, the main content picked, the real window and device,
// the save folders in a folder of the benchmark's own; undone by the destructor.
struct RealGame {
    fs::path oldCwd = fs::current_path();
    std::string savedExeFolder;
    // The user folders (saves, options, downloads) point into the benchmark's own folder.
    static constexpr const char* kFolders[3] = {"XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    std::optional<std::string> savedFolders[3];
    fs::path documents;

    bool begin(benchmark::State& state) {
        if (!std::getenv("DISPLAY")) {
            state.SkipWithError("needs a display (xvfb-run -a)");
            return false;
        }
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        documents = fs::temp_directory_path() / "tallowfen-playframe-bench";
        for (int i = 0; i < 3; ++i) {
            if (const char* d = std::getenv(kFolders[i])) savedFolders[i] = d;
            std::error_code ec;
            fs::create_directories(documents / kFolders[i], ec);
            setenv(kFolders[i], (documents / kFolders[i]).c_str(), 1);
        }
        fs::current_path(TALLOWFEN_GAME_DIR);
        ModConfig& config = getModConfig();
        savedExeFolder = config.exeFolder;
        config.exeFolder = std::string(TALLOWFEN_GAME_DIR) + "/";
        Options& options = getOptions();
        options.windowed = true;
        options.fullscreenWindowed = false;
        options.vsync = false;
        options.screenWidth = 1280;
        options.screenHeight = 720;
        pendingSaveSlot = kNoPendingSaveSlot;
        useScriptedViewForTests(std::nullopt);
        // The frame timer would give the first pass no time at all; a frame is 1/60 s.
        GameEngine::setFrameDeltaSourceForTests([] { return 1.0 / 60.0; });
        ModInfo mainMod;
        mainMod.isMainMod = true;
        mainMod.isInstalled = true;
        mainMod.name = "mainmod";
        mainMod.folder = "mainmod";
        config.initializeMod(mainMod);
        return true;
    }

    ~RealGame() {
        GameEngine::setFrameDeltaSourceForTests({});
        ModConfig& config = getModConfig();
        config.exeFolder = savedExeFolder;
        config.initializeMod(ModInfo());
        for (int i = 0; i < 3; ++i) {
            if (savedFolders[i]) setenv(kFolders[i], savedFolders[i]->c_str(), 1);
            else unsetenv(kFolders[i]);
        }
        std::error_code ec;
        fs::current_path(oldCwd, ec);
        fs::remove_all(documents, ec);
    }
};

// Runs main-loop passes until the title has drawn its first frame (at most 16 passes).
bool runToFirstTitleFrame(GameEngine& engine) {
    engine.state = kEngineModPicked;
    bool quit = false;
    for (int pass = 0; pass < 16 && engine.frames < 1 && !quit; ++pass) engine.runMainLoopPass(quit);
    return engine.frames >= 1 && engine.state == kEngineTitle && currentWorld &&
           currentWorld->mapPath == "mainmod/maps/menu.map";
}

void stopEngine(GameEngine& engine) {
    engine.stopGame();
    World::stopWorld();
    clearAssetCaches();
}

platform::GlRenderDevice* glDevice() {
    return theView ? dynamic_cast<platform::GlRenderDevice*>(theView->device) : nullptr;
}

void BM_PlayFrameHome(benchmark::State& state) {
    RealGame game;
    if (!game.begin(state)) return;
    const bool walking = state.range(0) != 0;
    constexpr int kSettle = 60, kTimed = 300, kCounted = 20;
    std::vector<double> wall;
    double cpuPerFrame = 0.0, fragmentsPerWindow = 0.0;
    float walked = 0.0f;
    bool ok = true;
    for (auto _ : state) {
        GameEngine engine(nullptr, 1.0f);
        theEngine = &engine;
        platform::GlRenderDevice* device = glDevice();
        if (!device || !runToFirstTitleFrame(engine)) {
            ok = false;
            stopEngine(engine);
            break;
        }
        // The title's New Game: "tempsave/" emptied, the start map with a new character.
        deleteFilesInSaveFolder(getUserSavePath("tempsave/"));
        start_single_player_game_(&engine, getModConfig().startMap + ".map", false, 1, "", 0, 0, 0.0, 0.0);
        getSinglePlayer().initNewCharacter({{1, 1, 1, 1, 1}}, "Wren");
        bool quit = false;
        for (int i = 0; i < kSettle && !quit; ++i) engine.runMainLoopPass(quit);
        ok = ok && getSinglePlayer().getPlayer() && currentWorld && currentWorld->mapPath == "mainmod/maps/home.map";
        const float startX = ok ? getSinglePlayer().getPlayer()->x : 0.0f;
        const float startY = ok ? getSinglePlayer().getPlayer()->y : 0.0f;

        wall.clear();
        // The player walks, as in play: right for a second, then left, then right again (the
        // camera follows, the floor's chunks come and go at the screen's edges).
        // The walk bindings, or the arrow keys (which walk while no action is bound to them)
        // when this program's options hold no bindings.
        constexpr int kArrowLeft = 0x25, kArrowRight = 0x27;
        const int boundRight = getOptions().keyBindings[size_t(kBindWalkRight)];
        const int boundLeft = getOptions().keyBindings[size_t(kBindWalkLeft)];
        const int right = boundRight ? boundRight : kArrowRight;
        const int left = boundLeft ? boundLeft : kArrowLeft;
        int held = 0;
        const double cpuStart = cpuMilliseconds();
        for (int i = 0; i < kTimed && !quit; ++i) {
            if (walking && i % 60 == 0) {
                if (held) platform::pushKeyEvent(held, false);
                held = (i / 60) % 2 == 0 ? right : left;
                platform::pushKeyEvent(held, true);
            }
            const Clock::time_point start = Clock::now();
            engine.runMainLoopPass(quit);
            wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        cpuPerFrame = (cpuMilliseconds() - cpuStart) / kTimed;
        if (held) platform::pushKeyEvent(held, false);
        const Actor* player = getSinglePlayer().getPlayer();
        walked = player ? std::hypot(player->x - startX, player->y - startY) : 0.0f;

        device->countFragments(true);
        uint64_t fragments = 0;
        for (int i = 0; i < kCounted && !quit; ++i) {
            engine.runMainLoopPass(quit);
            fragments += device->fragmentsLastFrame();
        }
        device->countFragments(false);
        const platform::PresentParameters& params = device->presentParameters();
        const double window = static_cast<double>(params.backBufferWidth) * params.backBufferHeight;
        fragmentsPerWindow = window > 0 ? static_cast<double>(fragments) / kCounted / window : 0.0;
        ok = ok && !quit;
        stopEngine(engine);
    }
    if (!ok) {
        state.SkipWithError("the new game on the start map did not run on the GL device");
        return;
    }
    state.counters["median_ms"] = percentile(wall, 0.5);
    state.counters["p95_ms"] = percentile(wall, 0.95);
    state.counters["cpu_ms"] = cpuPerFrame;
    state.counters["fragments_x_window"] = fragmentsPerWindow;
    state.counters["walked"] = walked;
}
BENCHMARK(BM_PlayFrameHome)->ArgName("walking")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The editor on "home" at its default camera (straight down from 45 units), as a modder
// meets it: the title started as above, then the editor with the map loaded as the title's
// Editor button loads it; the pointer moves over the map every frame (the overlays follow
// it). 30 frames to settle, 120 timed: `median_ms`, `p95_ms` and `cpu_ms` (process CPU a
// frame, the driver's threads included). Target: `cpu_ms` at most 40.
void BM_EditorFrameHome(benchmark::State& state) {
    RealGame game;
    if (!game.begin(state)) return;
    constexpr int kSettle = 30, kTimed = 120;
    std::vector<double> wall;
    double cpuPerFrame = 0.0;
    float distance = 0.0f;
    bool ok = true;
    for (auto _ : state) {
        GameEngine engine(nullptr, 1.0f);
        theEngine = &engine;
        if (!glDevice() || !runToFirstTitleFrame(engine)) {
            ok = false;
            stopEngine(engine);
            break;
        }
        engine.startEditor("home.map");
        ok = ok && engine.editor && currentWorld && currentWorld->mapPath == "mainmod/maps/home.map";
        bool quit = false;
        const auto pointer = [](int i) {
            platform::pushMouseMove(640 + static_cast<int>(200.0 * std::cos(i * 0.05)),
                                    400 + static_cast<int>(120.0 * std::sin(i * 0.05)));
        };
        for (int i = 0; i < kSettle && !quit && ok; ++i) {
            pointer(i);
            engine.runMainLoopPass(quit);
        }
        wall.clear();
        const double cpuStart = cpuMilliseconds();
        for (int i = 0; i < kTimed && !quit && ok; ++i) {
            pointer(kSettle + i);
            const Clock::time_point start = Clock::now();
            engine.runMainLoopPass(quit);
            wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        cpuPerFrame = (cpuMilliseconds() - cpuStart) / kTimed;
        distance = engine.editor ? engine.editor->cameraDistance : 0.0f;
        ok = ok && !quit && engine.editor;
        stopEngine(engine);
    }
    if (!ok) {
        state.SkipWithError("the editor did not run on home.map on the GL device");
        return;
    }
    state.counters["median_ms"] = percentile(wall, 0.5);
    state.counters["p95_ms"] = percentile(wall, 0.95);
    state.counters["cpu_ms"] = cpuPerFrame;
    state.counters["camera_distance"] = distance;
}
BENCHMARK(BM_EditorFrameHome)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EngineStartRealDeviceInProcess(benchmark::State& state) {
    RealGame game;
    if (!game.begin(state)) return;
    bool ok = true;
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpuStart = cpuMilliseconds();
        std::optional<GameEngine> engine;
        engine.emplace(nullptr, 1.0f);
        theEngine = &*engine;
        ok = ok && glDevice() && runToFirstTitleFrame(*engine);
        cpu += cpuMilliseconds() - cpuStart;
        state.PauseTiming();
        stopEngine(*engine);
        engine.reset();
        theEngine = nullptr;
        state.ResumeTiming();
    }
    if (!ok) state.SkipWithError("the title did not draw a frame on menu.map on the GL device");
    state.counters["cpu_ms"] = cpu / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_EngineStartRealDeviceInProcess)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(false);

} // namespace
} // namespace playframebench
