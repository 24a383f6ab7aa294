// The engine object: run with a scripted launcher and view, the rules of one pass of the
// main loop, one frame, game and editor starts, and the order of destruction.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "actor/Actor.h"
#include "editor/Editor.h"
#include "frontend/GameMenu.h"
#include "engine/Profiler.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "graphics/scene/ParticleSceneNode.h"
#include "platform/CrashHook.h"
#include "platform/RecordingRenderDevice.h"
#include "platform/gl/GlWindow.h"
#include "engine/ModInfo.h"
#include "platform/UserFolders.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptRuntime.h"
#include "sound/SoundEngine.h"
#include "support/TempFolder.h"
#include "support/SoundsForTests.h"
#include "support/TestKeys.h"
#include "terrain/FloorSceneNode.h"

// Outside the anonymous namespace: GoogleTest's test classes derive from it.
class GameEngineTest : public EngineFixture {};

namespace {

// An engine whose view is scripted; run() is not entered.
std::unique_ptr<GameEngine> makeEngine() {
    auto engine = std::make_unique<GameEngine>(nullptr, 1.006f);
    theEngine = engine.get();
    engine->timeScale = 1.0;
    return engine;
}

// Everything logged while it lives, also across the flushes a game start makes.
class LogCapture {
public:
    LogCapture() {
        getGameLog().flush();
        captured().clear();
        getGameLog().setFlushObserver(&LogCapture::observe);
    }
    ~LogCapture() { getGameLog().setFlushObserver(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::string text() const { return captured() + getGameLog().text(); }
    // How often the text stands in it.
    int count(const std::string& what) const {
        const std::string log = text();
        int n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    }

private:
    static std::string& captured() {
        static std::string text;
        return text;
    }
    static void observe(const std::string& text) { captured() += text; }
};

// Starts the title screen directly, as the loading sequence ends.
void enterTitle(GameEngine& engine) {
    engine.enterTitleScreen();
    engine.resetProfilerRequest = false;
    clearRecordedSteps();
}

// The editor's "Test Play" clicked by a hand: the press in one frame, the release in the next.
void clickTestPlay(GameEngine& engine) {
    theView->setRecordingClickRegions(true);
    engine.frame(0.016f);
    theView->endInputFrame();
    const View::ClickRegion* play = nullptr;
    for (const View::ClickRegion& r : theView->lastFrameClickRegions())
        if (r.label == "Test Play") play = &r;
    ASSERT_NE(play, nullptr);
    const int x = (play->x1 + play->x2) / 2, y = (play->y1 + play->y2) / 2;
    platform::pushMouseMove(x, y);
    platform::pushMouseButton(1, true, x, y);
    ASSERT_TRUE(theView->pumpMessages());
    engine.frame(0.016f);
    theView->endInputFrame();
    platform::pushMouseButton(1, false, x, y);
    ASSERT_TRUE(theView->pumpMessages());
    engine.frame(0.016f);
    theView->endInputFrame();
}

} // namespace

TEST_F(GameEngineTest, RunShowsLoadingTextsInOrderAndReachesTheTitle) {
    int passes = 0;
    useScripted([&](View&) { return ++passes < 6; });
    const std::string logFolder = testsupport::makeTempFolder("engine-log-");
    getGameLog().setFile(logFolder + "/log.txt");
    {
        auto engine = makeEngine();
        engine->run();
        EXPECT_EQ(engine->state, kEngineTitle);
        // The loading screen's texts, in order, in the log.
        const std::string log = testsupport::readFile(logFolder + "/log.txt") + getGameLog().text();
        const std::vector<std::string> expected = {
            "Loading...",          "Initializing mod directory...", "Loading definitions...", "Initializing audio...",
            "Preloading sounds...", "Loading scripts...",           "Loading...",
        };
        std::vector<size_t> at;
        for (const std::string& text : expected) {
            const size_t found = log.find("\n" + text + "\n", at.empty() ? 0 : at.back() + 1);
            ASSERT_NE(found, std::string::npos) << text << "\n" << log;
            at.push_back(found);
        }
        // The audio's text comes before its work; the steps' work is in order.
        EXPECT_LT(at[3], log.find("Sound engine: Initializing\n", at[3]));
        EXPECT_LT(log.find("Sound engine: Initializing\n", at[3]), at[4]);
        const size_t preloaded = log.find("Preloaded sounds: ", at[4]);
        ASSERT_NE(preloaded, std::string::npos);
        EXPECT_LT(preloaded, at[5]); // the sounds load before the scripts
        EXPECT_LT(indexOf("load_info"), indexOf("ScriptDefinitions::load"));
        EXPECT_LT(indexOf("ScriptDefinitions::load"), indexOf("startSinglePlayerGame menu.map"));
        EXPECT_EQ(getSinglePlayer().menu->page, 0);
        EXPECT_EQ(engine->lastMapName, "menu.map");
        EXPECT_GT(engine->frames, 0);
    }
    EXPECT_EQ(theView, nullptr);
    getGameLog().flush();
    getGameLog().setFile("");
    std::error_code error;
    std::filesystem::remove_all(logFolder, error);
}

TEST_F(GameEngineTest, RunTriesAPendingSlotFirstAndClearsIt) {
    scriptLauncher([](ModScreen& launcher, int run) {
        if (run > 1) return true;
        getModConfig().initializeMod(*launcher.mods[0]);
        pendingSaveSlot = 3;
        return false;
    });
    int passes = 0;
    useScripted([&](View&) { return ++passes < 4; });
    const std::string logFolder = testsupport::makeTempFolder("engine-log-");
    getGameLog().setFile(logFolder + "/log.txt");
    auto engine = makeEngine();
    engine->run();
    // Slot 3 holds no saved game: its message is shown and the title screen comes instead.
    const std::string log = testsupport::readFile(logFolder + "/log.txt") + getGameLog().text();
    getGameLog().flush();
    getGameLog().setFile("");
    std::error_code error;
    std::filesystem::remove_all(logFolder, error);
    EXPECT_NE(log.find("Saved game not found!"), std::string::npos);
    EXPECT_EQ(count("startSinglePlayerGame menu.map"), 1);
    EXPECT_EQ(engine->state, kEngineTitle);
    EXPECT_EQ(pendingSaveSlot, kNoPendingSaveSlot);
    EXPECT_EQ(getOptions().currentSaveSlot, 3);
}

TEST_F(GameEngineTest, QuitReturnsToTheLauncherWhichIsCreatedOnce) {
    Options& options = getOptions();
    options.askedUpdateAndModListQuestion = false;
    int passes = 0;
    useScripted([&](View&) {
        ++passes;
        if (theEngine && theEngine->state == kEngineTitle && passes > 4) theEngine->quit();
        return passes < 100;
    });
    auto engine = makeEngine();
    engine->run();
    // The first-run dialog only while unanswered; the launcher picked, then quit.
    EXPECT_EQ(count("askFirstRunQuestions"), 1);
    EXPECT_TRUE(options.askedUpdateAndModListQuestion);
    EXPECT_TRUE(oneLauncherThroughout());
    EXPECT_EQ(launcherRuns(), 2);
    EXPECT_LT(passes, 100);
    EXPECT_EQ(currentWorld, nullptr);
    // After the loop: the game stops, then the caches are emptied.
    const int stop = indexOf("World::stopWorld");
    ASSERT_GE(stop, 0);
    EXPECT_GT(indexOf("clearAssetCaches", stop), stop);
}

// A report an earlier run's crash left brings its box once a run, before the launcher.
TEST_F(GameEngineTest, ACrashReportIsAskedAboutOnceBeforeTheLauncher) {
    const auto documents = platform::documentsFolder();
    ASSERT_TRUE(documents);
    const std::string report = *documents + "/Tallowfen/crash_reports/2026_3_9 7_5_30";
    std::filesystem::create_directories(report);
    testsupport::writeFile(report + "/" + platform::kCrashReportMarkFile, platform::kCrashReportMarkText);
    testsupport::writeFile(report + "/report.txt", "Application: Tallowfen\nVersion: 1.006\nSignal: SIGSEGV (11)\n");
    std::vector<std::string> boxes;
    int launchersBeforeBox = -1;
    int passes = 0;
    ScriptedView script;
    script.onPump = [&](View&) {
        ++passes;
        if (theEngine && theEngine->state == kEngineTitle && passes > 4) theEngine->quit();
        return passes < 100;
    };
    script.onMessageBox = [&](const std::string& caption, const std::string&, bool) {
        boxes.push_back(caption);
        launchersBeforeBox = launcherRuns();
        return false;  // "Don't send"
    };
    useScriptedViewForTests(script);
    auto engine = makeEngine();
    engine->run();
    EXPECT_EQ(boxes, std::vector<std::string>{"Tallowfen crashed"});
    EXPECT_EQ(launchersBeforeBox, 0);
    EXPECT_EQ(launcherRuns(), 2);
    EXPECT_EQ(testsupport::readFile(report + "/decision.txt"), "declined\n");
}

TEST_F(GameEngineTest, ClosingTheWindowEndsRunAfterStoppingTheGame) {
    int passes = 0;
    useScripted([&](View&) { return ++passes < 12; });
    auto engine = makeEngine();
    engine->run();
    EXPECT_EQ(launcherRuns(), 1); // no second launcher run: the window is gone
    EXPECT_EQ(currentWorld, nullptr);
    EXPECT_EQ(passes, 13); // the last pass still ran, then one more pump
}

TEST_F(GameEngineTest, AViewThatFailedToStartEndsRunAtOnce) {
    useScripted([](View&) { return true; }, /*failToStart=*/true);
    auto engine = makeEngine();
    ASSERT_NE(theView, nullptr);
    EXPECT_FALSE(theView->ready);
    engine->run();
    EXPECT_EQ(launcherRuns(), 0);
    EXPECT_EQ(engine->modScreen, nullptr);
}

namespace {

// The screenshot files in "<documents>/Tallowfen/", sorted by name.
std::vector<std::string> screenShots() {
    std::vector<std::string> names;
    const auto documents = platform::documentsFolder();
    std::error_code ec;
    if (!documents) return names;
    for (const auto& entry : std::filesystem::directory_iterator(*documents + "/Tallowfen", ec))
        if (entry.path().extension() == ".jpg") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(GameEngineTest, NoWorkInAPassWithoutElapsedTime) {
    for (double d : {0.0, -0.5}) {
        auto engine = makeEngine();
        enterTitle(*engine);
        delta = d;
        const int32_t frames = engine->frames;
        bool quit = false;
        theView->pressKeyForTests(145);
        engine->runMainLoopPass(quit);
        EXPECT_FALSE(quit);
        EXPECT_EQ(engine->frames, frames) << d;
        EXPECT_TRUE(screenShots().empty()) << d;
        EXPECT_EQ(getProfiler().depth(), 1) << d;
        World::stopWorld(); // the world goes before the view it hangs its layers in
        engine.reset();
    }
}

TEST_F(GameEngineTest, InactiveWindowHoldsTheClockAndPausesSoundOnceThenResumesOnce) {
    useStartMaps();
    auto engine = makeEngine();
    enterTitle(*engine);
    // One looping sound in each category, started.
    std::vector<int32_t> sounds;
    for (const char* bus : {"ambient", "ingame", "top", "gui"})
        testsupport::playableSoundsForTests({std::string("engine_") + bus}, bus);
    for (const char* bus : {"ambient", "ingame", "top", "gui"})
        sounds.push_back(getSoundEngine().playSound(std::string("engine_") + bus, true, 1.0f, 1.0f));
    testsupport::updateSoundsForTests();
    auto soundPaused = [](int32_t id) {
        for (int c = 0; c < kSoundCategoryCount; ++c)
            for (const auto& sound : getSoundEngine().category(c))
                if (sound->id == id) return sound->paused && sound->voice->paused();
        return false;
    };
    for (int32_t id : sounds) EXPECT_FALSE(soundPaused(id)) << id;
    const int32_t frames = engine->frames;
    bool quit = false;
    theView->setWindowActiveForTests(false);
    for (int i = 0; i < 3; ++i) engine->runMainLoopPass(quit);
    EXPECT_EQ(engine->frames, frames);
    EXPECT_EQ(count("World::setClock"), 3);
    for (int32_t id : sounds) EXPECT_TRUE(soundPaused(id)) << id;

    theView->setWindowActiveForTests(true);
    for (int i = 0; i < 2; ++i) engine->runMainLoopPass(quit);
    EXPECT_EQ(engine->frames, frames + 2);
    for (int32_t id : sounds) EXPECT_FALSE(soundPaused(id)) << id;
    EXPECT_EQ(getProfiler().depth(), 1);
}

TEST_F(GameEngineTest, LostDeviceSkipsFramesUntilItIsReset) {
    auto engine = makeEngine();
    enterTitle(*engine);
    const int32_t frames = engine->frames;
    theView->forceDeviceLoss(2);
    bool quit = false;
    engine->runMainLoopPass(quit);
    engine->runMainLoopPass(quit);
    EXPECT_EQ(engine->frames, frames);
    engine->runMainLoopPass(quit);
    EXPECT_FALSE(theView->deviceLost);
    EXPECT_EQ(engine->frames, frames + 1);
}

TEST_F(GameEngineTest, ProfilerResetEndsThePassWithoutClosingTheLoopSection) {
    auto engine = makeEngine();
    enterTitle(*engine);
    const int32_t frames = engine->frames;
    engine->resetProfilerRequest = true;
    bool quit = false;
    engine->runMainLoopPass(quit);
    EXPECT_FALSE(engine->resetProfilerRequest);
    EXPECT_EQ(engine->frames, frames);
    // The new tree holds nothing: section 52 was neither closed nor counted again.
    EXPECT_EQ(getProfiler().depth(), 1);
    EXPECT_EQ(getProfiler().root().children[52], nullptr);
    engine->runMainLoopPass(quit);
    EXPECT_EQ(engine->frames, frames + 1);
    ASSERT_NE(getProfiler().root().children[52], nullptr);
    EXPECT_EQ(getProfiler().root().children[52]->calls, 1);
}

TEST_F(GameEngineTest, ScrollLockGivesTwoScreenshotsOverTwoPasses) {
    setScreenShotClockForTests([] {
        std::tm t{};
        t.tm_year = 126, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 7, t.tm_min = 8, t.tm_sec = 9;
        return t;
    });
    auto engine = makeEngine();
    enterTitle(*engine);
    bool quit = false;
    theView->pressKeyForTests(145);
    engine->runMainLoopPass(quit);
    EXPECT_EQ(screenShots(), std::vector<std::string>{"screen2026.03.05_07.08.09.jpg"});
    EXPECT_TRUE(engine->noUiScreenshotPending);
    EXPECT_FALSE(theView->isKeyPressed(145)); // the input frame was closed

    // The second picture comes in the next pass, which advances only 0.0001 s even
    // when the timer shows no time.
    delta = 0.0;
    const double before = engine->totalTime;
    engine->runMainLoopPass(quit);
    EXPECT_EQ(screenShots(),
              (std::vector<std::string>{"screen2026.03.05_07.08.09.jpg", "screen2026.03.05_07.08.09_noUI.jpg"}));
    EXPECT_FALSE(engine->noUiScreenshotPending);
    EXPECT_NEAR(engine->totalTime - before, 0.0001, 1e-6);
    engine->runMainLoopPass(quit);
    EXPECT_EQ(screenShots().size(), 2u);
    setScreenShotClockForTests(nullptr);
}

TEST_F(GameEngineTest, StateTwoEndsTheLoopAndStateThreeShowsLoading) {
    auto engine = makeEngine();
    bool quit = false;
    engine->state = kEngineModPicked;
    getGameLog().flush();
    engine->runMainLoopPass(quit);
    EXPECT_EQ(engine->state, kEngineLoadMod);
    EXPECT_EQ(("\n" + getGameLog().text()).find("\nLoading...\n"), 0u) << getGameLog().text();
    engine->quit();
    engine->runMainLoopPass(quit);
    EXPECT_TRUE(quit);
}

struct FrameCase {
    float dt;
    double timeScale;
    float expectedDt;
};

TEST_F(GameEngineTest, FrameCapsTheElapsedTimeButCountsAllOfIt) {
    useStartMaps();
    const FrameCase cases[] = {
        {3.0f, 1.0, 0.2f},   // a stall hands 0.2 s on
        {0.1f, 1.0, 0.1f},
        {0.2f, 4.0, 0.5f},   // scaled, capped at 0.5
        {0.1f, 0.5, 0.05f},
        {3.0f, 2.0, 0.4f},   // capped first, then scaled
    };
    for (const FrameCase& c : cases) {
        auto engine = makeEngine();
        enterTitle(*engine);
        engine->timeScale = c.timeScale;
        const double before = engine->totalTime;
        engine->frame(c.dt);
        EXPECT_NEAR(engine->totalTime - before, c.dt, 1e-6) << c.dt << " x" << c.timeScale;
        EXPECT_FLOAT_EQ(getSinglePlayer().lastUpdateDt, c.expectedDt) << c.dt << " x" << c.timeScale;
        EXPECT_EQ(engine->timeScale, 1.0);
        // The next frame is unscaled.
        engine->frame(0.1f);
        EXPECT_FLOAT_EQ(getSinglePlayer().lastUpdateDt, 0.1f);
        World::stopWorld(); // the world goes before the view it hangs its layers in
        engine.reset();
    }
}

TEST_F(GameEngineTest, FrameRunsTheWorldStepsInOrderAndStopsAWorldThatAskedForIt) {
    useStartMaps();
    auto engine = makeEngine();
    enterTitle(*engine);
    ASSERT_NE(currentWorld, nullptr);
    currentWorld->setPaused(false); // a start pauses the world until the session's first frame
    Particle resting;
    resting.lifetime = 100.0f;
    currentWorld->particleNode->addParticle(0, resting);
    auto* device = dynamic_cast<platform::RecordingRenderDevice*>(theView->device);
    ASSERT_NE(device, nullptr);
    const int presented = device->presentCount();
    engine->frame(0.016f);
    // The physics tick ages the particles once (through the particle effects' update).
    EXPECT_EQ(currentWorld->particleNode->particleLists[0].at(0).age, 0.016f);
    // The session's render comes after the world animation and presents the frame.
    EXPECT_EQ(calls(), (std::vector<std::string>{"World::animateWorld", "renderGameMenu 0", "DebugView::clear"}));
    EXPECT_EQ(device->presentCount(), presented + 1);
    EXPECT_FLOAT_EQ(currentWorld->floor->getLastStep(), 0.016f); // the animation moved the floor's clock
    EXPECT_EQ(engine->physicsFrames, 1);
    EXPECT_EQ(engine->graphicsFrames, 1);
    EXPECT_EQ(engine->frames, 1);

    clearRecordedSteps();
    currentWorld->scheduleStop();
    engine->frame(0.016f);
    EXPECT_EQ(currentWorld, nullptr);
    EXPECT_LT(indexOf("World::stopWorld"), indexOf("DebugView::clear"));
    EXPECT_EQ(engine->state, kEngineTitle); // the state stays
    // Without a world only the render runs.
    clearRecordedSteps();
    engine->frame(0.016f);
    EXPECT_EQ(calls(), (std::vector<std::string>{"renderGameMenu 0", "DebugView::clear"}));
}

struct ReloadCase {
    const char* name;
    bool mainMod;
    bool ownMod;
    bool devMode;
    bool reloadFlag;
    int expectedLoads;
};

TEST_F(GameEngineTest, GameStartReloadsUnderTheOwnModRuleAndWhenAsked) {
    useStartMaps();
    const ReloadCase cases[] = {
        {"main content", true, false, false, false, 0},
        {"main content, developer mode", true, false, true, false, 1},
        {"own mod", false, true, false, false, 1},
        {"downloaded mod, developer mode", false, false, true, false, 0},
        {"downloaded mod, test play", false, false, false, true, 1},
        {"own mod, test play", false, true, false, true, 2},
    };
    for (const ReloadCase& c : cases) {
        ModInfo mod;
        mod.isMainMod = c.mainMod;
        mod.isOwnMod = c.ownMod;
        mod.id = 77;
        mod.name = "test";
        getModConfig().initializeMod(mod);
        setDevVersionForTests(c.devMode);
        auto engine = makeEngine();
        engine->frames = 5;
        engine->editor = new Editor(engine.get(), theView, currentWorld);
        clearRecordedSteps();
        const LogCapture log;
        start_single_player_game_(engine.get(), "home.map", c.reloadFlag, 2, "edited.map", 7, 8, 1.5, 2.5);
        EXPECT_EQ(count("load_info"), c.expectedLoads) << c.name;
        EXPECT_EQ(engine->editor, nullptr) << c.name;
        EXPECT_EQ(log.count("Shut down editor. \n"), 1) << c.name;
        EXPECT_EQ(engine->state, kEngineRunning) << c.name;
        EXPECT_TRUE(engine->singlePlayerOn) << c.name;
        EXPECT_FALSE(engine->editorOn) << c.name;
        EXPECT_EQ(engine->frames, 0) << c.name;
        EXPECT_EQ(engine->lastMapName, "home.map") << c.name;
        EXPECT_EQ(engine->editorMapName, "edited.map") << c.name;
        EXPECT_TRUE(engine->resetProfilerRequest) << c.name;
        EXPECT_LT(indexOf("SinglePlayer::loadHudIcons"), indexOf("startSinglePlayerGame home.map")) << c.name;
        ASSERT_NE(currentWorld, nullptr) << c.name;
        World::stopWorld(); // the world goes before the view it hangs its layers in
        engine.reset();
    }
}

TEST_F(GameEngineTest, EditorStartAlwaysReloadsAndLoadsTheNamedMap) {
    const std::string home = std::getenv("HOME");
    ModInfo mod; // a downloaded mod: the own-mod rule does not hold
    mod.id = 12;
    mod.name = "downloaded";
    mod.folder = home + "/mod12";
    // A map whose start position the editor's camera takes once it is loaded.
    startWorld(nullptr, false);
    currentWorld->cameraStartX = 6.5;
    currentWorld->cameraStartY = -2.0;
    std::filesystem::create_directories(mod.folder + "/maps");
    ASSERT_TRUE(saveWorld(currentWorld, mod.folder + "/maps/cave.map", false, nullptr));
    World::stopWorld();
    getModConfig().initializeMod(mod);
    auto engine = makeEngine();
    enterTitle(*engine);
    engine->editorMapName = "kept.map";
    engine->startEditor("cave.map");
    EXPECT_EQ(count("load_info"), 1);
    EXPECT_LT(indexOf("World::stopWorld"), indexOf("startWorld rebuildPaths"));
    ASSERT_NE(engine->editor, nullptr);
    EXPECT_EQ(engine->editor->mapName, "kept.map");
    const int load = indexOf("loadWorld " + getModConfig().resolvePath("maps/cave.map"));
    EXPECT_GE(load, 0);
    EXPECT_LT(load, indexOf("World::resetAllAnimations"));
    EXPECT_EQ(engine->editor->world, currentWorld) << "made on the editor world before the load";
    EXPECT_EQ(engine->editor->cameraX, 6.5f) << "the camera looks at the loaded map's start";
    EXPECT_EQ(engine->editor->cameraY, -2.0f);
    EXPECT_TRUE(engine->editorOn);
    EXPECT_FALSE(engine->singlePlayerOn);
    EXPECT_EQ(engine->state, kEngineRunning);
    EXPECT_NE(getGameLog().text().find("Game engine: Start editor\n"), std::string::npos);
    EXPECT_NE(getGameLog().text().find("Editor started\n"), std::string::npos);

    // The editor draws the frame instead of the session's render: the editor's green.
    auto* device = dynamic_cast<platform::RecordingRenderDevice*>(theView->device);
    ASSERT_NE(device, nullptr);
    const int presented = device->presentCount();
    engine->frame(0.016f);
    EXPECT_EQ(device->presentCount(), presented + 1);
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(device->readPresentedFrame(argb, w, h));
    EXPECT_EQ(argb[argb.size() / 2], 0xFF008000u);

    // Without a map name: an empty world, nothing loaded.
    clearRecordedSteps();
    {
        const LogCapture log;
        engine->startEditor("");
        EXPECT_EQ(log.count("Shut down editor. \n"), 1);
        EXPECT_EQ(log.count("Editor closed. \n"), 1);
    }
    EXPECT_EQ(callsStartingWith("loadWorld").size(), 0u);
    EXPECT_EQ(count("load_info"), 1);
}

// A save the program was killed in leaves the safe write's temporary file; the editor's
// next start removes those of the folders it writes, and nothing else.
TEST_F(GameEngineTest, EditorStartRemovesWhatKilledSavesLeft) {
    namespace fs = std::filesystem;
    const std::string home = std::getenv("HOME");
    ModInfo mod;
    mod.id = 12;
    mod.name = "downloaded";
    mod.folder = home + "/mod12-leftovers";
    const std::optional<std::string> documents = platform::documentsFolder();
    ASSERT_TRUE(documents.has_value());
    for (const char* sub : {"/maps/caves", "/objects", "/dialogue", "/script", "/sound"})
        fs::create_directories(mod.folder + sub);
    fs::create_directories(*documents + "/Tallowfen/map_backup");
    testsupport::writeFile(mod.folder + "/maps/home.map", "the saved map");
    std::vector<std::string> killed;
    for (const std::string& path : {mod.folder + "/maps/home.map", mod.folder + "/maps/caves/deep.map",
                                   mod.folder + "/objects/chest.ob2", mod.folder + "/dialogue/smith.dia",
                                   mod.folder + "/script/races.ini",
                                   *documents + "/Tallowfen/map_backup/home.map_03.07.26_10.00.00.backup"})
        killed.push_back(testsupport::leaveKilledSafeWrite(path, "half written"));
    // A modder's own files, even named like the helper's, outside the folders the editor
    // writes; and in every folder it sweeps, files of any other name, those a person gives a
    // backup or a copy among them.
    std::vector<std::string> kept = {testsupport::leaveKilledSafeWrite(mod.folder + "/sound/wind.ogg", "the modder's")};
    for (const std::string& swept : {mod.folder + "/maps", mod.folder + "/maps/caves", mod.folder + "/objects",
                                     mod.folder + "/dialogue", mod.folder + "/script",
                                     *documents + "/Tallowfen/map_backup"})
        for (const char* name : {"ideas.backup.tmp", "home.before.tmp", "village.v2copy.tmp", "notes.txt.latest.tmp",
                                 "notes.tmp", "home.map.tmp", "home.map.ABCDEF.tmp"}) {
            kept.push_back(swept + "/" + name);
            testsupport::writeFile(kept.back(), "the modder's");
        }
    getModConfig().initializeMod(mod);
    auto engine = makeEngine();
    enterTitle(*engine);
    engine->startEditor("");
    ASSERT_NE(engine->editor, nullptr);
    for (const std::string& path : killed) EXPECT_FALSE(fs::exists(path)) << path;
    for (const std::string& path : kept) EXPECT_EQ(testsupport::readFile(path), "the modder's") << path;
    EXPECT_EQ(testsupport::readFile(mod.folder + "/maps/home.map"), "the saved map");
    engine.reset();
    fs::remove_all(mod.folder);
    for (const std::string& path : kept) fs::remove(path);
}

TEST_F(GameEngineTest, ExitFromTheEditorLeavesAfterTheEditorsFrameForTheTitle) {
    useStartMaps();
    bool answer = false;
    std::vector<std::string> questions;
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    script.onMessageBox = [&](const std::string& caption, const std::string& text, bool okOnly) {
        questions.push_back(caption + ": " + text + (okOnly ? " [OK]" : " [Yes/No]"));
        return answer;
    };
    useScriptedViewForTests(script);
    auto engine = makeEngine();
    engine->startEditor("");
    ASSERT_NE(engine->editor, nullptr);

    // Esc asks; No keeps the editor.
    theView->pressKeyForTests(keys::kEscape);
    engine->frame(0.016f);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Exit: Exit editor and lose all changes? [Yes/No]");
    EXPECT_NE(engine->editor, nullptr);
    EXPECT_TRUE(engine->editorOn);
    EXPECT_EQ(engine->state, kEngineRunning);
    theView->endInputFrame();

    // Yes: the editor is deleted once, after its frame, and the title comes.
    answer = true;
    const LogCapture log;
    getProfiler().reset();
    theView->pressKeyForTests(keys::kEscape);
    engine->frame(0.016f);
    // The profiler's call tree shows where the title's game start ran: beside the editor's
    // frame (sections 55 and 211 under the frame's 50), not inside it.
    const ProfilerNode* serverTime = getProfiler().root().children[50].get();
    ASSERT_NE(serverTime, nullptr);
    ASSERT_NE(serverTime->children[55], nullptr);
    EXPECT_TRUE(serverTime->children[55]->children[211] == nullptr) << "the game started inside the editor's frame";
    EXPECT_TRUE(serverTime->children[211] != nullptr);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(engine->editor, nullptr);
    EXPECT_FALSE(engine->editorOn);
    EXPECT_TRUE(engine->singlePlayerOn);
    EXPECT_EQ(engine->state, kEngineTitle);
    EXPECT_EQ(engine->lastMapName, "menu.map");
    EXPECT_EQ(log.count("Shut down editor. \n"), 1);
    const std::string text = log.text();
    ASSERT_NE(text.find("Editor closed. \n"), std::string::npos);
    EXPECT_LT(text.find("Editor closed. \n"), text.find("Game engine: Start single player game\n"));
    ASSERT_NE(currentWorld, nullptr);
    EXPECT_EQ(currentWorld->editorFlag, 0) << "the title's world";
    World::stopWorld();
    engine.reset();
}

// The test-play copy damaged or gone between the start and the return: the return says so
// and gives the editor no map name, so the modder's Save asks for one (here declined) and
// never writes the empty world over the map that was played.
TEST_F(GameEngineTest, AFailedReturnFromTestPlaySaysSoAndTheNextSaveLeavesTheMapAsItWas) {
    useStartMaps();
    ModInfo mod;
    mod.isOwnMod = true;
    mod.name = "mine";
    mod.folder = std::string(std::getenv("HOME")) + "/ownmod-return";
    std::filesystem::create_directories(mod.folder + "/maps");
    getModConfig().initializeMod(mod);
    getModConfig().buildFileIndex();
    getOptions().editorRunMap = "editor_run.map";
    bool saving = false;
    int savePumps = 0;
    ScriptedView script;
    // While the Save runs, a box of its own pumps: Esc declines it (the quit message ends
    // it should Esc not).
    script.onPump = [&](View&) {
        if (!saving) return true;
        if (++savePumps == 1) platform::pushKeyEvent(virtualKeyOf(TestKey::Escape), true);
        return savePumps < 50;
    };
    useScriptedViewForTests(script);
    auto engine = makeEngine();
    const std::string map = mod.folder + "/maps/fen.map";
    const std::string copy = mod.folder + "/maps/editor_run.map";
    const struct {
        const char* name;
        bool removed;          // the copy deleted, else cut in half
        const char* message;   // what the return says
    } cases[] = {
        {"damaged copy", false, "Unfortunately this saved file is broken."},
        {"missing copy", true, "Couldn't load file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The modder's map: a light in the editor's world, saved as fen.map.
        engine->startEditor("");
        ASSERT_NE(engine->editor, nullptr);
        Actor* light = engine->editor->world->createActor(ActorLight, true);
        ASSERT_NE(light, nullptr);
        light->x = 3.0f;
        engine->editor->mapName = "fen.map";
        engine->editor->saveMap();
        const std::string saved = testsupport::readFile(map);
        ASSERT_FALSE(saved.empty());

        // Test Play by a hand's click: the press in one frame, the release in the next.
        ASSERT_NO_FATAL_FAILURE(clickTestPlay(*engine));
        ASSERT_EQ(engine->editor, nullptr);
        ASSERT_TRUE(engine->singlePlayerOn);
        ASSERT_EQ(engine->editorMapName, "fen.map");

        // The copy goes bad while the game runs; then "Return to Editor".
        const std::string played = testsupport::readFile(copy);
        ASSERT_FALSE(played.empty());
        if (c.removed) std::filesystem::remove(copy);
        else testsupport::writeFile(copy, played.substr(0, played.size() / 2));
        {
            const LogCapture log;
            getSinglePlayer().returnToEditorPending = 1;
            engine->frame(0.016f);
            EXPECT_GE(log.count(c.message), 1) << log.text();
        }
        ASSERT_NE(engine->editor, nullptr);
        EXPECT_TRUE(engine->editorOn);
        EXPECT_EQ(engine->editor->mapName, "") << "the empty world kept the played map's name";

        // The modder's Save: it asks for a name (its box pumps) and writes nothing over fen.map.
        saving = true;
        savePumps = 0;
        engine->editor->saveMap();
        saving = false;
        EXPECT_GT(savePumps, 0) << "the Save asked for no name";
        EXPECT_TRUE(testsupport::readFile(map) == saved) << "the Save wrote over the played map";
        platform::pushKeyEvent(virtualKeyOf(TestKey::Escape), false);
        ASSERT_TRUE(theView->pumpMessages());
        theView->endInputFrame();
    }
    getOptions().editorRunMap.clear();
    World::stopWorld();
    engine.reset();
}

TEST_F(GameEngineTest, DestructionKeepsItsOrderAndFlushesTheLog) {
    const std::string folder = testsupport::makeTempFolder("engine-log-");
    const std::string logPath = folder + "/log.txt";
    getGameLog().setFile(logPath);
    {
        auto engine = makeEngine();
        engine->modScreen = new ModScreen();
        engine->physicsFrames = 7;
        engine->graphicsFrames = 6;
        engine->frames = 10;
        engine->totalTime = 4.0;
        clearRecordedSteps();
    }
    EXPECT_EQ(theView, nullptr);
    EXPECT_EQ(theEngine, nullptr);
    std::vector<std::string> order;
    // The installer's worker reports its own steps whenever it gets to them: not part of the order.
    for (const auto& c : calls())
        if (c.rfind("TextCompressor::", 0) != 0 && c.rfind("ModInstaller::", 0) != 0) order.push_back(c);
    EXPECT_EQ(order, (std::vector<std::string>{"ModScreen::~ModScreen", "View::~View"}));
    const std::string log = testsupport::readFile(logPath);
    const std::size_t report = log.find("Profiler report: \n");
    const std::size_t physics = log.find("Physics frames: 7 \nGraphics frames: 6 \nAverage FPS: 2 \n");
    const std::size_t saving = log.find("Saving options\n");
    ASSERT_NE(report, std::string::npos);
    ASSERT_NE(physics, std::string::npos);
    ASSERT_NE(saving, std::string::npos);
    EXPECT_LT(report, physics);
    EXPECT_LT(physics, saving);
    const std::string end = "Game engine: Stopped\n";
    ASSERT_GE(log.size(), end.size());
    EXPECT_EQ(log.substr(log.size() - end.size()), end);
    EXPECT_TRUE(getGameLog().text().empty());
    getGameLog().setFile("");
}

TEST_F(GameEngineTest, AverageFrameRateAndVersionString) {
    auto engine = makeEngine();
    EXPECT_EQ(engine->getAverageFps(), 0);
    engine->frames = 99;
    engine->totalTime = 2.0;
    EXPECT_EQ(engine->getAverageFps(), 49);
    EXPECT_EQ(engine->getVersionString(), "1.006");
}

TEST_F(GameEngineTest, TestPlayStartsAfterTheEditorsFrameAndReturnToEditorBringsTheMapNameBack) {
    useStartMaps();
    ModInfo mod;
    mod.isOwnMod = true;
    mod.name = "mine";
    mod.folder = std::string(std::getenv("HOME")) + "/ownmod";
    std::filesystem::create_directories(mod.folder + "/maps");
    getModConfig().initializeMod(mod);
    getModConfig().buildFileIndex();
    getOptions().editorRunMap = "editor_run.map";
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    auto engine = makeEngine();
    engine->startEditor("");
    ASSERT_NE(engine->editor, nullptr);
    engine->editor->mapName = ".\\west\\fen.map";
    engine->editor->testPlayDifficulty = -1;
    theView->setRecordingClickRegions(true);
    engine->frame(0.016f);
    theView->endInputFrame();
    const View::ClickRegion* play = nullptr;
    for (const View::ClickRegion& r : theView->lastFrameClickRegions())
        if (r.label == "Test Play") play = &r;
    ASSERT_NE(play, nullptr);
    const int x = (play->x1 + play->x2) / 2, y = (play->y1 + play->y2) / 2;

    // A hand's click: the press in one frame, the release (on which the button acts) in the next.
    platform::pushMouseMove(x, y);
    platform::pushMouseButton(1, true, x, y);
    ASSERT_TRUE(theView->pumpMessages());
    engine->frame(0.016f);
    theView->endInputFrame();
    ASSERT_NE(engine->editor, nullptr) << "the press alone starts nothing";
    getProfiler().reset();
    platform::pushMouseButton(1, false, x, y);
    ASSERT_TRUE(theView->pumpMessages());
    engine->frame(0.016f);
    // The game started beside the editor's frame (sections 55 and 211 under 50), not inside it.
    const ProfilerNode* serverTime = getProfiler().root().children[50].get();
    ASSERT_NE(serverTime, nullptr);
    ASSERT_NE(serverTime->children[55], nullptr);
    EXPECT_TRUE(serverTime->children[55]->children[211] == nullptr) << "the game started inside the editor's frame";
    EXPECT_TRUE(serverTime->children[211] != nullptr);
    EXPECT_EQ(engine->editor, nullptr);
    EXPECT_TRUE(engine->singlePlayerOn);
    EXPECT_FALSE(engine->editorOn);
    EXPECT_EQ(engine->lastMapName, "editor_run.map");
    EXPECT_EQ(engine->editorMapName, ".\\west\\fen.map");
    EXPECT_TRUE(std::filesystem::is_regular_file(mod.folder + "/maps/editor_run.map"));
    SinglePlayer& session = getSinglePlayer();
    EXPECT_TRUE(session.wasStartedFromEditor());
    EXPECT_EQ(session.difficulty, -1);
    EXPECT_EQ(session.mapName, "west\\fen.map") << "the game knows the map by the editor's name";
    theView->endInputFrame();

    // "Return to Editor": the editor comes back on the copy with the editor's own name.
    session.returnToEditorPending = 1;
    engine->frame(0.016f);
    ASSERT_NE(engine->editor, nullptr);
    EXPECT_EQ(engine->editor->mapName, ".\\west\\fen.map");
    EXPECT_TRUE(engine->editorOn);
    getOptions().editorRunMap.clear();
    World::stopWorld();
    engine.reset();
}

// A test play of a map the editor knows by its name on disk (UTF-8): the game knows it by
// the letters of that name, the name a script types for it, so the map left and travelled
// back to by the typed name through the script action is the map as the player left it
// (a barrel smashed in play stays gone), also through a save slot. The Test Play is clicked
// as a hand clicks it.
TEST_F(GameEngineTest, ATestPlayedMapIsKnownByItsTypedNameAndComesBackAsLeft) {
    useStartMaps();
    ModInfo mod;
    mod.isOwnMod = true;
    mod.name = "mine";
    mod.folder = std::string(std::getenv("HOME")) + "/ownmod-spelling";
    std::filesystem::remove_all(mod.folder);
    std::filesystem::create_directories(mod.folder + "/maps");
    getModConfig().initializeMod(mod);
    getModConfig().buildFileIndex();
    getOptions().editorRunMap = "editor_run.map";
    installScriptCatalogue();
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    auto engine = makeEngine();
    engine->startEditor("");
    ASSERT_NE(engine->editor, nullptr);
    // The modder's map with a barrel, saved as the browser answers "Caf\xC3\xA9" (the
    // letters "Caf\xE9" typed).
    Actor* barrel = engine->editor->world->createActor(ActorObject, true);
    ASSERT_NE(barrel, nullptr);
    barrel->setName("barrel");
    barrel->x = 4.0f;
    engine->editor->mapName = "Caf\xC3\xA9.map";
    engine->editor->saveMap();
    ASSERT_TRUE(std::filesystem::is_regular_file(mod.folder + "/maps/Caf\xC3\xA9.map"));

    ASSERT_NO_FATAL_FAILURE(clickTestPlay(*engine));
    ASSERT_TRUE(engine->singlePlayerOn);
    SinglePlayer& session = getSinglePlayer();
    EXPECT_EQ(session.mapName, "Caf\xE9.map") << "the game knows the map by the letters of its name";

    const auto barrels = [] {
        int n = 0;
        for (const Actor* a : currentWorld->actors)
            if (a && !a->removeRequested && a->getDisplayName(false) == "barrel") ++n;
        return n;
    };
    // The script's travel, the map change on the next frame.
    const auto travel = [&](const std::string& typed) {
        ASSERT_NE(currentWorld, nullptr);
        Actor* target = session.getPlayer();
        for (Actor* a : currentWorld->actors)
            if (!target && a && !a->removeRequested) target = a;
        ASSERT_NE(target, nullptr);
        const std::vector<ScriptParameter> parameters = {{typed, 0.0}, {"", 0.0}, {"", 1.0}, {"", 0.0}};
        runScriptAction(target, *currentWorld, 9, parameters, nullptr, nullptr);
        engine->frame(0.016f);
        theView->endInputFrame();
        ASSERT_NE(currentWorld, nullptr);
        ASSERT_EQ(session.mapName, typed + ".map");
    };
    ASSERT_EQ(barrels(), 1);
    for (Actor* a : currentWorld->actors)
        if (a && a->getDisplayName(false) == "barrel") currentWorld->removeActor(a);
    world_release_scheduled_actors();
    ASSERT_EQ(barrels(), 0);

    ASSERT_NO_FATAL_FAILURE(travel("home"));
    ASSERT_NO_FATAL_FAILURE(travel("Caf\xE9"));
    EXPECT_EQ(barrels(), 0) << "the map travelled back to came back as shipped";
    if (session.getPlayer()) {
        ASSERT_NO_FATAL_FAILURE(travel("home"));
        ASSERT_TRUE(SaveGame(&session, 2));
        ASSERT_TRUE(LoadGame(&session, 2));
        engine->frame(0.016f);
        theView->endInputFrame();
        ASSERT_NO_FATAL_FAILURE(travel("Caf\xE9"));
        EXPECT_EQ(barrels(), 0) << "through the save slot";
    } else {
        ADD_FAILURE() << "the test play has no player to save";
    }
    clearScriptHandlers();
    getOptions().editorRunMap.clear();
    World::stopWorld();
    engine.reset();
    std::filesystem::remove_all(mod.folder);
}
