// One frame of the mod browser's "Highest Rated" page on the scripted view at 1280 x 720 with
// one entry whose installation failed on names in its way, under the usual data folder
// (~/.local/share/Tallowfen), beside its picture: the entry naming two of them, and the same
// entry with 1,000 (unpack-like folders ".7.staging.unpack-xxxxxx", 24 bytes each), whose
// line names as many as its rows hold and how many more. Both frames in each iteration; the
// counters `two_us` and `thousand_us` are their times, `ratio` the 1,000 names' over the two
// names', and `cache_growth_bytes` what the text width cache grew by over the timed frames
// (memory flat: 0). Target: ratio at most 1.5, cache growth 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "frontend/ModPictures.h"
#include "frontend/ModScreen.h"
#include "graphics/PngWriter.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "platform/RecordingRenderDevice.h"

namespace {

void writeEntryPicture(const std::string& path, int width, int height, uint8_t shade) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, shade);
    writePngFile(path, rgb.data(), width, height);
}

// The page with the one entry, its installation failed on `names` in its way.
std::unique_ptr<ModScreen> pageWithNamesInTheWay(const std::vector<std::string>& names, const std::string& home,
                                                 const std::string& picture) {
    auto screen = std::make_unique<ModScreen>();
    std::lock_guard<std::mutex> lock(screen->modListMutex);
    auto mod = std::make_unique<ModInfo>();
    mod->id = 7;
    mod->name = "Mire Lantern";
    mod->description = "A path over the fen.";
    mod->modder = "Reedwright";
    mod->date = 1700000000;
    mod->type = "mod";
    mod->folder = home + "/.local/share/Tallowfen/7";
    mod->error = true;
    mod->installFailure = kInstallFailureInTheWay;
    mod->inTheWay = names;
    mod->picturePath = picture;
    screen->mods.push_back(std::move(mod));
    screen->page = kLauncherHighestRated;
    return screen;
}

void BM_ModBrowserInTheWayEntry(benchmark::State& state) {
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "tallowfen-in-the-way-bench";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const std::string home = "/home/marguerite-fenwick";
    setenv("HOME", home.c_str(), 1);
    writeEntryPicture("mainmod/graphics/default.png", 4, 4, 30);
    const std::string picture = (work / "images/picture.png").string();
    writeEntryPicture(picture, 240, 120, 90);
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

    std::vector<std::string> thousand;
    for (int i = 0; i < 1000; ++i) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%06x", i * 2654435761u % 0xFFFFFFu);
        thousand.push_back(std::string(".7.staging.unpack-") + suffix);
    }
    auto two = pageWithNamesInTheWay({"7.lock", "7.download"}, home, picture);
    auto many = pageWithNamesInTheWay(thousand, home, picture);
    view->setMouseForTests(700, 300);  // over the entry

    const auto oneFrame = [&](ModScreen& screen) {
        view->clearDrawLayers();
        view->tooltip.clear();
        ModScreenRenderMods(&screen, 0.2f);
    };
    // The pictures decoded and shown before the frames are timed.
    for (int warm = 0; warm < 3; ++warm) {
        oneFrame(*two);
        oneFrame(*many);
        for (ModScreen* screen : {two.get(), many.get()})
            if (screen->pictures && !screen->pictures->waitUntilIdleForTests(std::chrono::milliseconds(30000)))
                state.SkipWithError("the list picture was not decoded in 30 s");
    }
    for (int warm = 0; warm < 5; ++warm) {
        oneFrame(*two);
        oneFrame(*many);
    }
    const size_t cacheBefore = view->widthCacheBytesForTests();
    using Clock = std::chrono::steady_clock;
    Clock::duration twoTime{}, manyTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        oneFrame(*two);
        const Clock::time_point middle = Clock::now();
        oneFrame(*many);
        const Clock::time_point end = Clock::now();
        twoTime += middle - start;
        manyTime += end - middle;
    }
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double twoUs = std::chrono::duration<double, std::micro>(twoTime).count() / iterations;
    const double manyUs = std::chrono::duration<double, std::micro>(manyTime).count() / iterations;
    state.counters["two_us"] = twoUs;
    state.counters["thousand_us"] = manyUs;
    state.counters["ratio"] = twoUs > 0.0 ? manyUs / twoUs : 0.0;
    state.counters["cache_growth_bytes"] =
        static_cast<double>(view->widthCacheBytesForTests()) - static_cast<double>(cacheBefore);

    for (ModScreen* screen : {two.get(), many.get()}) {
        if (screen->pageScrollBar) {
            view->removeScrollBar(screen->pageScrollBar);
            delete screen->pageScrollBar;
            screen->pageScrollBar = nullptr;
        }
    }
    two.reset();
    many.reset();
    theView = nullptr;
    view.reset();
    useScriptedViewForTests(std::nullopt);
    config.initializeMod(ModInfo());
    config.exeFolder = savedFolder;
    setenv("HOME", savedHome.c_str(), 1);
    std::filesystem::current_path(oldCwd);
    std::filesystem::remove_all(work);
}
BENCHMARK(BM_ModBrowserInTheWayEntry)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
