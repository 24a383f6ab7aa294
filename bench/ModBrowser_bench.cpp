// The mod browser's "Highest Rated" page on the scripted view at 1280 x 720, one frame at a
// time; the queued commands are dropped after each frame.
//
// BM_ModBrowserPage: 2,000 downloaded mods (the page builds and stably sorts its list every
// frame, draws the entries on the screen and skips the others), each with its picture, texts,
// counters and state line. Only ModScreenRenderMods is timed. Target: median at most 2 ms.
//
// BM_ModBrowserInTheWayEntry: one entry whose installation failed on names in its way, under
// the usual data folder (~/.local/share/Tallowfen), beside its picture: the entry naming two
// of them, and the same entry with 1,000 (unpack-like folders ".7.staging.unpack-xxxxxx", 24
// bytes each), whose line names as many as its rows hold and how many more. Both frames in
// each iteration; the counters `two_us` and `thousand_us` are their times, `ratio` the 1,000
// names' over the two names', and `cache_growth_bytes` what the text width cache grew by over
// the timed frames (memory flat: 0). Target: ratio at most 1.5, cache growth 0.
#include <benchmark/benchmark.h>

#include <algorithm>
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

void writeBrowserPicture(const std::string& path, int width, int height, uint8_t shade) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, shade);
    writePngFile(path, rgb.data(), width, height);
}

// The browser's surroundings for one benchmark: a fresh working folder named `folder` in the
// temporary folder with the main content's fallback picture, the main mod, the options of a
// 1280 x 720 window and the scripted view; all put back as they were when it goes.
struct BrowserBench {
    explicit BrowserBench(const std::string& folder)
        : oldCwd(std::filesystem::current_path()), work(std::filesystem::temp_directory_path() / folder) {
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        std::filesystem::current_path(work);
        writeBrowserPicture("mainmod/graphics/default.png", 4, 4, 30);
        ModConfig& config = getModConfig();
        savedFolder = config.exeFolder;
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
        script.onPump = [](View&) { return true; };
        useScriptedViewForTests(script);
        view = std::make_unique<View>();
        theView = view.get();
        static_cast<platform::RecordingRenderDevice&>(*view->device).setKeepDraws(false);
        view->setMouseForTests(700, 300);  // over an entry
    }
    ~BrowserBench() {
        for (const std::unique_ptr<ModScreen>& screen : screens) {
            if (!screen->pageScrollBar) continue;
            view->removeScrollBar(screen->pageScrollBar);
            delete screen->pageScrollBar;
            screen->pageScrollBar = nullptr;
        }
        screens.clear();
        theView = nullptr;
        view.reset();
        useScriptedViewForTests(std::nullopt);
        getModConfig().initializeMod(ModInfo());
        getModConfig().exeFolder = savedFolder;
        std::filesystem::current_path(oldCwd);
        std::filesystem::remove_all(work);
    }
    BrowserBench(const BrowserBench&) = delete;
    BrowserBench& operator=(const BrowserBench&) = delete;

    // A page on "Highest Rated", kept (with its scroll bar) until the bench goes.
    ModScreen& page() {
        screens.push_back(std::make_unique<ModScreen>());
        screens.back()->page = kLauncherHighestRated;
        return *screens.back();
    }
    void frame(ModScreen& screen) {
        view->clearDrawLayers();
        view->tooltip.clear();
        ModScreenRenderMods(&screen, 0.2f);
    }

    std::filesystem::path oldCwd;
    std::filesystem::path work;
    std::string savedFolder;
    ScriptedView script;
    std::unique_ptr<View> view;
    std::vector<std::unique_ptr<ModScreen>> screens;
};

void BM_ModBrowserPage(benchmark::State& state) {
    BrowserBench bench("tallowfen-browser-bench");
    writeBrowserPicture((bench.work / "images/picture.png").string(), 128, 128, 90);
    ModScreen& screen = bench.page();
    {
        std::lock_guard<std::mutex> lock(screen.modListMutex);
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
            mod->picturePath = (bench.work / "images/picture.png").string();
            screen.mods.push_back(std::move(mod));
        }
    }
    for (int warm = 0; warm < 5; ++warm) bench.frame(screen);
    for (auto _ : state) bench.frame(screen);
    state.counters["commands"] = static_cast<double>(bench.view->queuedCountForTests());
}
BENCHMARK(BM_ModBrowserPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The page with the one entry, its installation failed on `names` in its way.
ModScreen& pageWithNamesInTheWay(BrowserBench& bench, const std::vector<std::string>& names, const std::string& home,
                                 const std::string& picture) {
    ModScreen& screen = bench.page();
    std::lock_guard<std::mutex> lock(screen.modListMutex);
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
    screen.mods.push_back(std::move(mod));
    return screen;
}

void BM_ModBrowserInTheWayEntry(benchmark::State& state) {
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const std::string home = "/home/marguerite-fenwick";
    setenv("HOME", home.c_str(), 1);
    {
        BrowserBench bench("tallowfen-in-the-way-bench");
        const std::string picture = (bench.work / "images/picture.png").string();
        writeBrowserPicture(picture, 240, 120, 90);
        std::vector<std::string> thousand;
        for (int i = 0; i < 1000; ++i) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, "%06x", i * 2654435761u % 0xFFFFFFu);
            thousand.push_back(std::string(".7.staging.unpack-") + suffix);
        }
        ModScreen& two = pageWithNamesInTheWay(bench, {"7.lock", "7.download"}, home, picture);
        ModScreen& many = pageWithNamesInTheWay(bench, thousand, home, picture);

        // The pictures decoded and shown before the frames are timed.
        for (int warm = 0; warm < 3; ++warm) {
            bench.frame(two);
            bench.frame(many);
            for (ModScreen* screen : {&two, &many})
                if (screen->pictures && !screen->pictures->waitUntilIdleForTests(std::chrono::milliseconds(30000)))
                    state.SkipWithError("the list picture was not decoded in 30 s");
        }
        for (int warm = 0; warm < 5; ++warm) {
            bench.frame(two);
            bench.frame(many);
        }
        const size_t cacheBefore = bench.view->widthCacheBytesForTests();
        using Clock = std::chrono::steady_clock;
        Clock::duration twoTime{}, manyTime{};
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            bench.frame(two);
            const Clock::time_point middle = Clock::now();
            bench.frame(many);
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
            static_cast<double>(bench.view->widthCacheBytesForTests()) - static_cast<double>(cacheBefore);
    }
    setenv("HOME", savedHome.c_str(), 1);
}
BENCHMARK(BM_ModBrowserInTheWayEntry)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
