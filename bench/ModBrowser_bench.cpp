// One frame of the mod browser's "Highest Rated" page on the scripted view at 1280 x 720:
// 2,000 downloaded mods (the page builds and stably sorts its list every frame, draws the
// entries on the screen and skips the others), each with its picture, texts, counters and
// state line. Only ModScreenRenderMods is timed; the queued commands are dropped after each
// frame. Target: median at most 2 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "frontend/ModScreen.h"
#include "graphics/PngWriter.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "platform/RecordingRenderDevice.h"

namespace {

void writeBrowserPicture(const std::string& path, int width, int height, uint8_t shade) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, shade);
    writePngFile(path, rgb.data(), width, height);
}

void BM_ModBrowserPage(benchmark::State& state) {
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "tallowfen-browser-bench";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    writeBrowserPicture("mainmod/graphics/default.png", 4, 4, 30);
    writeBrowserPicture((work / "images/picture.png").string(), 128, 128, 90);
    ModConfig& config = getModConfig();
    const std::string savedFolder = config.exeFolder;
    config.exeFolder = std::string(TALLOWFEN_GAME_DIR) + "/";
    ModInfo mainMod;
    mainMod.isMainMod = true;
    mainMod.isInstalled = true;
    mainMod.name = "mainmod";
    mainMod.folder = "mainmod";
    config.initializeMod(mainMod);
    config.buildFileIndex();

    Options& options = getOptions();
    options.windowed = true;
    options.screenWidth = 1280;
    options.screenHeight = 720;
    options.modsEnabled = false;
    options.ownMods.clear();
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    auto view = std::make_unique<View>();
    theView = view.get();
    static_cast<platform::RecordingRenderDevice&>(*view->device).setKeepDraws(false);

    auto screen = std::make_unique<ModScreen>();
    {
        std::lock_guard<std::mutex> lock(screen->modListMutex);
        for (int32_t id = 1; id <= 2000; ++id) {
            auto mod = std::make_unique<ModInfo>();
            mod->id = id;
            mod->name = "Mod number " + std::to_string(id);
            mod->description = "A walk through the reeds to the old mill, with " + std::to_string(id % 17) +
                               " new quests and a bog hound that follows the lantern light.";
            mod->modder = "Modder " + std::to_string(id % 40);
            mod->date = 1600000000 + id * 977 % 50000;
            mod->likes = id * 31 % 200;
            mod->downloads = id * 17 % 900;
            mod->filesize = id * 4099;
            mod->isInstalled = id % 3 == 0;
            mod->type = id % 2 ? "mod" : "tc";
            mod->picturePath = (work / "images/picture.png").string();
            screen->mods.push_back(std::move(mod));
        }
    }
    screen->page = kLauncherHighestRated;
    view->setMouseForTests(700, 300);  // over an entry

    auto oneFrame = [&] {
        view->clearDrawLayers();
        view->tooltip.clear();
        ModScreenRenderMods(screen.get(), 0.2f);
    };
    for (int warm = 0; warm < 5; ++warm) oneFrame();
    for (auto _ : state) oneFrame();
    state.counters["commands"] = static_cast<double>(view->queuedCountForTests());

    if (screen->pageScrollBar) {
        view->removeScrollBar(screen->pageScrollBar);
        delete screen->pageScrollBar;
        screen->pageScrollBar = nullptr;
    }
    screen.reset();
    theView = nullptr;
    view.reset();
    useScriptedViewForTests(std::nullopt);
    config.initializeMod(ModInfo());
    config.exeFolder = savedFolder;
    std::filesystem::current_path(oldCwd);
    std::filesystem::remove_all(work);
}
BENCHMARK(BM_ModBrowserPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
