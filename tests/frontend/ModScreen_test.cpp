// The launcher through its own frame loop on the scripted view at 1024 x 768: each pump
// of the loop runs the next step of a test's script, which reads what the frame before
// drew (the clickable regions and texts) and pushes the player's input as the window
// system would. A script that runs out closes the window. Also its workers: stopped under
// their lock and joined after its release.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/GameEngine.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "engine/StepHook.h"
#include "frontend/ModPictures.h"
#include "frontend/ModScreen.h"
#include "frontend/OwnMods.h"
#include "frontend/Updater.h"
#include "graphics/GuiFixture.h"
#include "graphics/JpegReader.h"
#include "graphics/KeyCodes.h"
#include "graphics/LoadedTexture.h"
#include "graphics/ScriptedSteps.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "platform/RegistryStore.h"
#include "platform/TextEncoding.h"
#include "platform/UserFolders.h"
#include "support/FolderSnapshot.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "support/TestWebServer.h"
#include "support/TypedText.h"
#include "support/Waits.h"
#include "support/ZipWriter.h"

namespace launchertest {
namespace {

using guitest::Step;

class LauncherTest : public guitest::GuiFixture, protected guitest::ScriptedSteps {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-launcher-");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        // The launcher's own pictures are missing beside the test program: they fall back
        // to this one.
        std::filesystem::create_directories(root_ + "/mainmod/graphics");
        testsupport::writeFile(root_ + "/mainmod/graphics/default.png", testsupport::solidPng(64, 32, 90, 90, 120, 255));
        testsupport::activateMainModForTests();
        Options& o = getOptions();
        saved_ = {o.modsEnabled, o.showModsInMainMenu, o.disableUpdater, o.fastMode, o.vsync, o.lastPlayedMod, o.lastSaveSlot};
        o.modsEnabled = false;
        o.showModsInMainMenu = false;
        o.disableUpdater = true;
        o.lastPlayedMod = -1;
        o.lastSaveSlot = -1;
        o.ownMods.clear();
        pendingSaveSlot = kNoPendingSaveSlot;
        GuiFixture::SetUp();
        if (HasFatalFailure()) return;
        view->setRecordingClickRegions(true);
    }
    void TearDown() override {
        EXPECT_EQ(boxesUnderListLock, std::vector<std::string>{}) << "a box was shown under the mod-list mutex";
        launcher.reset();
        setUpdaterForTests(nullptr);
        setDevVersionForTests(false);
        GuiFixture::TearDown();
        Options& o = getOptions();
        o.modsEnabled = saved_.modsEnabled;
        o.showModsInMainMenu = saved_.showModsInMainMenu;
        o.disableUpdater = saved_.disableUpdater;
        o.lastPlayedMod = saved_.lastPlayedMod;
        o.lastSaveSlot = saved_.lastSaveSlot;
        o.ownMods.clear();
        o.fastMode = saved_.fastMode;
        o.vsync = saved_.vsync;
        o.fontScale = 0.5;
        pendingSaveSlot = kNoPendingSaveSlot;
        getModConfig().initializeMod(ModInfo());
        std::filesystem::current_path(oldCwd_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void adjustScript(ScriptedView& script) override {
        // Repeats, small modes and a 16-bit one; the desktop (1280 x 1024) and the window
        // (1024 x 768) repeat listed sizes.
        script.displayModes = {{1920, 1080}, {1920, 1080, 32, 50}, {800, 600},   {1600, 900, 16},
                               {1280, 1024}, {1366, 768},          {1280, 720}, {1280, 960}, {1024, 768}};
        script.onPump = [this](View& v) { return pump(v); };
        script.onMessageBox = [this](const std::string& caption, const std::string& text, bool) {
            boxes.push_back(caption + ": " + text);
            // While the player answers, the workers can take the mod-list mutex (asked from
            // another thread: the box runs on the main thread). Only where no worker may hold
            // it for a moment itself.
            if (launcher && checkListLockInBoxes) {
                bool free = false;
                std::thread([&] {
                    if (launcher->modListMutex.try_lock()) {
                        free = true;
                        launcher->modListMutex.unlock();
                    }
                }).join();
                if (!free) boxesUnderListLock.push_back(caption);
            }
            return boxAnswer;
        };
    }

    // A new launcher; once a window has been closed, on a new view (a view that saw the
    // quit message stays closed).
    ModScreen& makeLauncher() {
        launcher.reset();
        if (view->quitSeen) {
            theView = nullptr;
            view.reset();
            view = std::make_unique<View>();
            theView = view.get();
            device = dynamic_cast<platform::RecordingRenderDevice*>(view->device);
            view->setRecordingClickRegions(true);
        }
        launcher = std::make_unique<ModScreen>();
        return *launcher;
    }
    bool run() { return ModScreenRender(launcher.get()); }

    // A downloaded mod in the launcher's list.
    void addDownloaded(int32_t id, const std::string& name, bool installed) {
        auto mod = std::make_unique<ModInfo>();
        mod->id = id;
        mod->name = name;
        mod->folder = root_ + "/" + name;
        mod->isInstalled = installed;
        std::lock_guard<std::mutex> lock(launcher->modListMutex);
        launcher->mods.push_back(std::move(mod));
    }
    // Queues the mod for the installer.
    void queueInstall(ModInfo* mod) {
        std::lock_guard<std::mutex> lock(launcher->installer->lock);
        launcher->installer->queue.push_back(mod);
    }

    std::unique_ptr<ModScreen> launcher;
    std::vector<std::string> boxes;
    std::vector<std::string> boxesUnderListLock; // captions of boxes shown while the list was locked
    bool checkListLockInBoxes = true;
    bool boxAnswer = false;
    std::string root_;
    std::filesystem::path oldCwd_;
    struct SavedOptions {
        bool modsEnabled, showModsInMainMenu, disableUpdater, fastMode, vsync;
        int32_t lastPlayedMod, lastSaveSlot;
    } saved_{};
};

const std::vector<std::string> kBrowserButtons = {"All Mods", "Installed Mods", "Recently Updated", "Highest Rated",
                                                  "Most Popular"};

TEST_F(LauncherTest, WithModsOffItShowsTheMainPageWithoutBrowserButtonsAndNoLoaderUntilModsAreEnabled) {
    getOptions().showModsInMainMenu = true;  // not heeded while mods are off
    ModScreen& screen = makeLauncher();
    EXPECT_EQ(screen.page, kLauncherMainGame);
    EXPECT_EQ(screen.modListThread, nullptr);
    idle();
    check([&] {
        EXPECT_TRUE(shows("Play Tallowfen!"));
        EXPECT_TRUE(shows("Main Game"));
        for (const std::string& b : kBrowserButtons) EXPECT_FALSE(shows(b)) << b;
        EXPECT_EQ(screen.modListThread, nullptr);
    });
    click("Settings");
    check([&] { EXPECT_EQ(screen.page, kLauncherSettings); });
    click("Enable Mods");
    check([&] {
        EXPECT_TRUE(getOptions().modsEnabled);
        EXPECT_TRUE(getOptions().showModsInMainMenu);
        EXPECT_NE(screen.modListThread, nullptr);
        EXPECT_NE(logText().find("Game engine: Start mod list thread\n"), std::string::npos);
        for (const std::string& b : kBrowserButtons) EXPECT_TRUE(shows(b)) << b;
    });
    EXPECT_TRUE(run());
    EXPECT_GE(pumps, 6);
}

TEST_F(LauncherTest, WithModsOnAndShownInTheMenuItOpensOnAllMods) {
    getOptions().modsEnabled = true;
    getOptions().showModsInMainMenu = true;
    ModScreen& screen = makeLauncher();
    EXPECT_EQ(screen.page, kLauncherAllMods);
    EXPECT_NE(screen.modListThread, nullptr);
    ASSERT_EQ(screen.mods.size(), 1u);
    const ModInfo& main = *screen.mods[0];
    EXPECT_TRUE(main.isMainMod);
    EXPECT_TRUE(main.isInstalled);
    EXPECT_EQ(main.id, 0);
    EXPECT_EQ(main.name, "Tallowfen");
    EXPECT_EQ(main.modder, "Quillwork");
    EXPECT_FALSE(main.description.empty());
    EXPECT_EQ(main.folder, screen.programFolder + "mainmod");
    // "Main Game" is remembered for the next start.
    idle();
    click("Main Game");
    check([&] { EXPECT_FALSE(getOptions().showModsInMainMenu); });
    click("All Mods");
    check([&] { EXPECT_TRUE(getOptions().showModsInMainMenu); });
    EXPECT_TRUE(run());
}

TEST_F(LauncherTest, PlayActivatesTheMainContentAndClosingTheWindowQuits) {
    makeLauncher();
    idle();
    click("Play Tallowfen!");
    EXPECT_FALSE(run());
    EXPECT_TRUE(getModConfig().activeMod.isMainMod);
    EXPECT_EQ(getModConfig().activeMod.name, "Tallowfen");
    EXPECT_NE(logText().find("Game engine: Initialize mod Tallowfen"), std::string::npos);
    EXPECT_EQ(pendingSaveSlot, kNoPendingSaveSlot);
    EXPECT_EQ(launcher->likeTexture, nullptr) << "the pictures are let go when a game starts";

    // The next visit: the window closes, even with mods queued no question is asked.
    queueInstall(launcher->mods[0].get());
    idle();
    EXPECT_TRUE(run());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LauncherTest, ContinueLastSaveTakesTheInstalledDownloadedModElseTheOwnMod) {
    struct Case {
        const char* name;
        bool listed, installed, ownMod;
        const char* expected;  // the mod made active; nullptr: none, the launcher stays
    };
    const Case cases[] = {
        {"installed downloaded mod and an own mod", true, true, true, "Marsh Lights"},
        {"downloaded but not installed: the own mod", true, false, true, "My Fen"},
        {"only the own mod", false, false, true, "My Fen"},
        {"neither", true, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options& o = getOptions();
        o.lastPlayedMod = 7;
        o.lastSaveSlot = 4;
        o.ownMods.clear();
        if (c.ownMod) {
            ModInfo own;
            own.id = 7;
            own.isOwnMod = true;
            own.isInstalled = true;
            own.name = "My Fen";
            o.ownMods.push_back(own);
        }
        pendingSaveSlot = kNoPendingSaveSlot;
        getModConfig().initializeMod(ModInfo());
        makeLauncher();
        if (c.listed) addDownloaded(7, "Marsh Lights", c.installed);
        idle();
        click("Continue Last Save");
        check([this] { EXPECT_FALSE(shows("Continue Last Save")) << "the button stays only while a mod is known"; });
        const bool quit = run();
        EXPECT_NE(logText().find("Game engine: Continue from save\n"), std::string::npos);
        if (c.expected) {
            EXPECT_FALSE(quit);
            EXPECT_EQ(getModConfig().activeMod.name, c.expected);
            EXPECT_EQ(pendingSaveSlot, 4);
        } else {
            EXPECT_TRUE(quit);  // the window closed after the check
            EXPECT_EQ(o.lastPlayedMod, -1);
            EXPECT_EQ(pendingSaveSlot, kNoPendingSaveSlot);
            EXPECT_EQ(getModConfig().activeMod.name, "");
        }
        steps.clear();
        clearLog();
    }
}

// A mod the installer has queued may be having its folder replaced: "Continue Last Save"
// leaves it, and keeps both the button and the record of the last save. Offline the queued
// entry says why nothing happens.
TEST_F(LauncherTest, ContinueLastSaveLeavesAQueuedModWhoseEntrySaysOnlineServicesAreOff) {
    unsetenv("TALLOWFEN_WEB_SERVER");
    Options& o = getOptions();
    o.modsEnabled = true;
    o.showModsInMainMenu = true;
    o.lastPlayedMod = 7;
    o.lastSaveSlot = 4;
    getModConfig().initializeMod(ModInfo());
    makeLauncher();
    addDownloaded(7, "Marsh Lights", true);
    ModInfo* queued = launcher->mods.back().get();
    launcher->installer->enqueue(queued, true);
    idle();
    click("Continue Last Save");
    check([this] { EXPECT_TRUE(shows("Continue Last Save")); });
    click("Installed Mods");
    check([this] {
        EXPECT_TRUE(drew("Online services are off"));
        EXPECT_FALSE(drew("Installing: 0%"));
    });
    EXPECT_TRUE(run());
    EXPECT_EQ(o.lastPlayedMod, 7);
    EXPECT_EQ(pendingSaveSlot, kNoPendingSaveSlot);
    EXPECT_EQ(getModConfig().activeMod.name, "");
}

TEST_F(LauncherTest, ExitOrEscWithAQueuedModAsksFirstAndNoKeepsTheLauncher) {
    const std::string question =
        "Installing Incomplete: Mods are still being downloaded. Do you want to cancel the download and quit?";
    struct Case {
        const char* name;
        bool byEscape;
        bool queued;
        bool answer;
        bool asked;
        bool left;  // the launcher ended on the exit (else it ran on to the window's close)
        bool offline = false;
    };
    const Case cases[] = {
        {"Exit, nothing queued", false, false, false, false, true},
        {"Esc, nothing queued", true, false, false, false, true},
        {"Exit, queued, No", false, true, false, true, false},
        {"Esc, queued, No", true, true, false, true, false},
        {"Exit, queued, Yes", false, true, true, true, true},
        {"Esc, queued, Yes", true, true, true, true, true},
        // Offline a queued mod only waits: nothing is under way, nothing to ask about.
        {"Exit, queued while online services are off", false, true, false, false, true, true},
        {"Esc, queued while online services are off", true, true, false, false, true, true},
    };
    // The queued mod's package: the server holds it back, so its download is under way
    // until the launcher's end stops it.
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    server.setRoutes({{"/pkg/held.zip", testsupport::WebRoute(200, std::string(100, 'z'), "slow")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        boxAnswer = c.answer;
        if (c.offline) {
            unsetenv("TALLOWFEN_WEB_SERVER");
        } else {
            setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
        }
        makeLauncher();
        if (c.queued) {
            auto mod = std::make_unique<ModInfo>();
            mod->id = 7;
            mod->name = "Held Back";
            mod->folder = *platform::localAppDataFolder() + "/Tallowfen/7";
            mod->file = server.base() + "pkg/held.zip";
            mod->filesize = 100;
            ModInfo* queued = mod.get();
            {
                std::lock_guard<std::mutex> lock(launcher->modListMutex);
                launcher->mods.push_back(std::move(mod));
            }
            launcher->installer->enqueue(queued, false);
        }
        idle();
        if (c.byEscape) {
            key(keys::kEscape);
        } else {
            click("Exit");
        }
        bool ranOn = false;  // a frame came after the exit's
        check([&] { ranOn = true; });
        const int pumpsBefore = pumps;
        EXPECT_TRUE(run());
        EXPECT_EQ(boxes, c.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
        EXPECT_EQ(ranOn, !c.left);
        EXPECT_GT(pumps, pumpsBefore);
        EXPECT_TRUE(launcher->installer->stop.load()) << "leaving stops the installer";
        steps.clear();
        launcher.reset();
    }
    unsetenv("TALLOWFEN_WEB_SERVER");
}

TEST_F(LauncherTest, TheSettingsPageSetsTheOptions) {
    struct Case {
        const char* label;
        std::function<void(Options&)> before;
        std::function<void(const Options&)> after;
    };
    const Case cases[] = {
        {"Enable Mods", [](Options& o) { o.modsEnabled = true; },
         [](const Options& o) { EXPECT_FALSE(o.modsEnabled); }},
        {"Enable Automatic Updates", [](Options& o) { o.disableUpdater = false; },
         [](const Options& o) { EXPECT_TRUE(o.disableUpdater); }},
        {"Enable Automatic Updates", [](Options& o) { o.disableUpdater = true; },
         [](const Options& o) { EXPECT_FALSE(o.disableUpdater); }},
        {"High Graphics Quality", [](Options& o) { o.fastMode = false; },
         [](const Options& o) { EXPECT_TRUE(o.fastMode); }},
        {"Fullscreen", [](Options& o) { o.windowed = true; o.fullscreenWindowed = true; },
         [](const Options& o) { EXPECT_FALSE(o.windowed); EXPECT_FALSE(o.fullscreenWindowed); }},
        {"Fullscreen (Windowed)", [](Options& o) { o.windowed = false; o.fullscreenWindowed = false; },
         [](const Options& o) { EXPECT_TRUE(o.windowed); EXPECT_TRUE(o.fullscreenWindowed); }},
        {"Windowed", [](Options& o) { o.windowed = true; o.fullscreenWindowed = true; },
         [](const Options& o) { EXPECT_TRUE(o.windowed); EXPECT_FALSE(o.fullscreenWindowed); }},
        {"Vertical Sync", [](Options& o) { o.vsync = false; },
         [](const Options& o) { EXPECT_TRUE(o.vsync); }},
        {"1366x768", [](Options& o) { o.screenWidth = 1024; o.screenHeight = 768; },
         [](const Options& o) { EXPECT_EQ(o.screenWidth, 1366); EXPECT_EQ(o.screenHeight, 768); }},
    };
    Options& o = getOptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool windowed = o.windowed, fullscreenWindowed = o.fullscreenWindowed;
        const int32_t width = o.screenWidth, height = o.screenHeight;
        c.before(o);
        makeLauncher().page = kLauncherSettings;
        idle();
        click(c.label);
        check([&] { c.after(o); });
        EXPECT_TRUE(run());
        o.windowed = windowed;
        o.fullscreenWindowed = fullscreenWindowed;
        o.screenWidth = width;
        o.screenHeight = height;
        steps.clear();
    }
}

TEST_F(LauncherTest, TheResolutionsHoldEachSizeOnceLargestFirstAndOnlyFullColourOnes) {
    ModScreen& screen = makeLauncher();
    screen.page = kLauncherSettings;
    idle(2);
    EXPECT_TRUE(run());
    std::vector<std::string> sizes;
    for (const LauncherResolution& r : screen.resolutions) {
        sizes.push_back(std::to_string(r.width) + "x" + std::to_string(r.height));
        EXPECT_EQ(r.bitsPerPixel, 32u);
    }
    EXPECT_EQ(sizes, (std::vector<std::string>{"1920x1080", "1366x768", "1280x1024", "1280x960", "1024x768"}));
    for (const std::string& s : sizes) EXPECT_TRUE(shows(s)) << s;
}

TEST_F(LauncherTest, TheTextSizeSliderReloadsTheFontsOnlyOnAChangeAndGoesWithThePage) {
    ModScreen& screen = makeLauncher();
    screen.page = kLauncherSettings;
    idle(2);
    check([&] {
        ASSERT_NE(screen.textSizeSlider, nullptr);
        EXPECT_EQ(screen.textSizeSlider->getPosition(), 50);
        ASSERT_FALSE(view->textTexturesForTests().empty());
        screen.textSizeSlider->setPosition(50);  // no change: the cached texts stay
        EXPECT_FALSE(view->textTexturesForTests().empty());
        screen.textSizeSlider->setPosition(70);
        EXPECT_DOUBLE_EQ(getOptions().fontScale, 0.7);
        EXPECT_TRUE(view->textTexturesForTests().empty());
    });
    click("Credits");
    check([&] { EXPECT_EQ(screen.textSizeSlider, nullptr); });
    EXPECT_TRUE(run());
    EXPECT_TRUE(view->scrollBars.empty());
}

TEST_F(LauncherTest, ApplySettingsAndRestartRestartsTheProgram) {
    makeLauncher().page = kLauncherSettings;
    idle();
    click("Apply Settings and Restart");
    EXPECT_TRUE(run());
    EXPECT_NE(logText().find("Game engine: Restarting.\n"), std::string::npos);
}

TEST_F(LauncherTest, TheUpdateLineTellsTheUpdatersState) {
    struct Case {
        const char* name;
        std::string address;
        bool checking;
        float newest;
        std::string package;
        bool developer;
        const char* shown;
    };
    const Case cases[] = {
        {"online services off", "", false, 0.0f, "", false, "Online services are off"},
        {"checking", "http://127.0.0.1/u.txt", true, 0.0f, "", false, "Checking for updates..."},
        {"a newer version", "http://127.0.0.1/u.txt", false, 2.0f, "http://127.0.0.1/p.zip", false, "Update Tallowfen!"},
        {"this version", "http://127.0.0.1/u.txt", false, 1.0f, "http://127.0.0.1/p.zip", false,
         "Tallowfen is up to date"},
        {"no list", "http://127.0.0.1/u.txt", false, 0.0f, "", false, "No updates available"},
        {"no list in developer mode", "http://127.0.0.1/u.txt", false, 0.0f, "", true, "Server connection error"},
    };
    const std::vector<std::string> all = {"Online services are off", "Checking for updates...", "Update Tallowfen!",
                                          "Tallowfen is up to date", "No updates available", "Server connection error"};
    getOptions().disableUpdater = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Updater updater("/opt/game/", "tallowfen", c.address, 1.0f);
        updater.checking = c.checking;
        updater.newestVersion = c.newest;
        updater.packageUrl = c.package;
        updater.dismissed = true;  // no dialog of its own
        setUpdaterForTests(&updater);
        setDevVersionForTests(c.developer);
        makeLauncher();
        idle();
        check([&] {
            for (const std::string& t : all) EXPECT_EQ(drew(t), t == c.shown) << t;
        });
        EXPECT_TRUE(run());
        setUpdaterForTests(nullptr);
        steps.clear();
    }
    // A check that could not reach the server, or whose answer is no update list (an error
    // page in its place), says so, not "No updates available", and the log says why.
    {
        testsupport::TestWebServer server;
        std::string why;
        ASSERT_TRUE(server.start(why)) << why;
        server.setRoutes({{"/u.txt", testsupport::WebRoute(200, "<html><body>Service unavailable</body></html>\n")}});
        struct Failed {
            std::string address;
            const char* shown;
            const char* cause;
        };
        for (const Failed& f : {Failed{server.refusedBase() + "u.txt", "Update server could not be reached", ""},
                                Failed{server.base() + "u.txt", "Update check failed",
                                       "the answer is no update list: its first line holds no version\n"}}) {
            SCOPED_TRACE(f.shown);
            Updater updater("/opt/game/", "tallowfen", f.address, 1.0f);
            updater.startVersionCheck();
            updater.joinVersionCheck();
            setUpdaterForTests(&updater);
            setDevVersionForTests(false);
            makeLauncher();
            idle();
            check([&] {
                EXPECT_TRUE(drew(f.shown));
                for (const std::string& t : all) EXPECT_FALSE(drew(t)) << t;
            });
            EXPECT_TRUE(run());
            setUpdaterForTests(nullptr);
            steps.clear();
            EXPECT_NE(logText().find("Updater: the update list could not be read from " + f.address + ": " + f.cause),
                      std::string::npos)
                << logText();
        }
    }
    // With automatic updates off there is no line.
    Updater updater("/opt/game/", "tallowfen", "", 1.0f);
    setUpdaterForTests(&updater);
    getOptions().disableUpdater = true;
    makeLauncher();
    idle();
    check([&] { EXPECT_FALSE(drew("Online services are off")); });
    EXPECT_TRUE(run());
}

TEST_F(LauncherTest, AnAvailableUpdateOpensTheDialogOnceAndItsButtonOpensItAgain) {
    getOptions().disableUpdater = false;
    Updater updater("/opt/game/", "tallowfen", "http://127.0.0.1/u.txt", 1.0f);
    updater.newestVersion = 2.0f;
    updater.packageUrl = "http://127.0.0.1/p.zip";
    setUpdaterForTests(&updater);
    makeLauncher();
    idle(2);
    check([&] {
        // The stand-in dialog closed as put off: it does not open by itself again.
        EXPECT_TRUE(updater.dismissed);
        EXPECT_FALSE(updater.dialogRequested);
    });
    click("Update Tallowfen!");
    EXPECT_TRUE(run());
    EXPECT_FALSE(updater.dialogRequested);
    EXPECT_FALSE(getOptions().disableUpdater);
}

TEST_F(LauncherTest, ThePagesShowTheirHeadingsAndTheMainPagePlaysTheMainContent) {
    getOptions().modsEnabled = true;
    makeLauncher();
    idle();
    struct Case {
        const char* button;
        int page;
        const char* heading;
    };
    const Case cases[] = {
        {"Installed Mods", kLauncherInstalledMods, "Installed Mods"},
        {"Recently Updated", kLauncherRecentlyUpdated, "Recently Updated"},
        {"Highest Rated", kLauncherHighestRated, "Highest Rated"},
        {"Most Popular", kLauncherMostPopular, "Most Popular"},
        {"My Mods", kLauncherMyMods, "My Mods"},
        {"Create New Mod", kLauncherCreateMod, "Create New Mod"},
        {"Credits", kLauncherCredits, "Credits"},
        {"All Mods", kLauncherAllMods, "All Mods"},
    };
    for (const Case& c : cases) {
        click(c.button);
        check([this, c] {
            SCOPED_TRACE(c.button);
            EXPECT_EQ(launcher->page, c.page);
            // The column's button and the page's own heading.
            EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(c.heading)), 2);
        });
    }
    click("ui/maingame.jpg");
    EXPECT_FALSE(run());
    EXPECT_EQ(getModConfig().activeMod.name, "Tallowfen");
}

TEST_F(LauncherTest, TheLayoutIsSoundOnEveryPage) {
    getOptions().modsEnabled = true;
    getOptions().lastPlayedMod = 0;
    getOptions().disableUpdater = false;
    Updater updater("/opt/game/", "tallowfen", "", 1.0f);
    setUpdaterForTests(&updater);
    makeLauncher();
    idle();
    for (const char* page : {"Main Game", "All Mods", "Installed Mods", "Settings", "Credits", "Create New Mod", "My Mods"}) {
        click(page);
        check([this, page] { EXPECT_EQ(layoutFaultsOfLastFrame(), "") << page; });
    }
    EXPECT_TRUE(run());
}

// ---- the mod browser ----

// A downloaded mod of the list with its counters.
struct Listed {
    const char* name;
    int32_t date, likes, downloads;
    bool installed;
    int32_t featured;
};

class BrowserTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        getOptions().modsEnabled = true;
        getOptions().showModsInMainMenu = true;
    }
    ModInfo* add(const Listed& l) {
        auto mod = std::make_unique<ModInfo>();
        mod->id = ++lastId;
        mod->name = l.name;
        mod->date = l.date;
        mod->likes = l.likes;
        mod->downloads = l.downloads;
        mod->isInstalled = l.installed;
        mod->featured = l.featured;
        mod->type = "mod";
        mod->folder = root_ + "/" + std::to_string(mod->id);
        ModInfo* raw = mod.get();
        std::lock_guard<std::mutex> lock(launcher->modListMutex);
        launcher->mods.push_back(std::move(mod));
        return raw;
    }
    // Until the picture thread has no decode waiting or running.
    void waitForPictures() {
        EXPECT_TRUE(launcher->pictures->waitUntilIdleForTests(testsupport::kWaitBound))
            << "waited " << testsupport::kWaitBound.count() << " s in vain for the picture thread to be idle";
    }
    // The launcher on Recently Updated with one mod beside a 240-pixel picture, its picture
    // loaded.
    void showBesideAWidePicture(const Listed& listed) {
        makeLauncher();
        ModInfo* mod = add(listed);
        std::filesystem::create_directories(root_ + "/images");
        mod->picturePath = root_ + "/images/" + std::to_string(mod->id) + ".jpg";
        testsupport::writeFile(mod->picturePath, testsupport::halvesJpeg(240, 120, {150, 150, 160}, {40, 160, 50}));
        idle();
        click("Recently Updated");
        for (int i = 0; i < 3; ++i) check([this] { waitForPictures(); });
    }
    // The texts of the last frame that are one of the names, in drawing order.
    std::vector<std::string> namesDrawn(const std::set<std::string>& names) const {
        std::vector<std::string> out;
        for (const std::string& t : texts)
            if (names.count(t)) out.push_back(t);
        return out;
    }
    // The colour of the last frame's text; 0 when it was not drawn.
    uint32_t colourOf(const std::string& text) const {
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.text == text) return item.command.outlineColor;
        return 0;
    }
    // The texts drawn in the colour, in drawing order, joined by blanks (a state line in its
    // rows).
    std::string textsIn(uint32_t colour) const {
        std::string joined;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.outlineColor == colour)
                joined += (joined.empty() ? "" : " ") + item.command.text;
        return joined;
    }
    int32_t lastId = 100;
};

TEST_F(BrowserTest, EachPageListsAndSortsItsRecordsStably) {
    makeLauncher();
    // Alder rates 3 (no downloads count as one), Birch and Cedar 2 each, Dogwood 0.
    add({"Alder", 300, 3, 0, true, 0});
    add({"Birch", 500, 20, 10, false, 0});
    add({"Cedar", 300, 2, 1, true, 1});
    add({"Dogwood", 100, 0, 10, false, 0});
    const std::set<std::string> names = {"Alder", "Birch", "Cedar", "Dogwood"};
    struct Case {
        const char* button;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"Recently Updated", {"Birch", "Alder", "Cedar", "Dogwood"}},
        {"Installed Mods", {"Alder", "Cedar"}},
        {"Highest Rated", {"Alder", "Birch", "Cedar", "Dogwood"}},
        {"Most Popular", {"Birch", "Dogwood", "Cedar", "Alder"}},
        {"All Mods", {"Cedar", "Birch", "Alder", "Cedar", "Dogwood"}},
        {"My Mods", {}},
    };
    idle();
    for (const Case& c : cases) {
        click(c.button);
        check([this, c, names] {
            SCOPED_TRACE(c.button);
            EXPECT_EQ(namesDrawn(names), c.order);
            EXPECT_EQ(drew("Featured Mods"), std::string(c.button) == "All Mods");
        });
    }
    EXPECT_TRUE(run());
}

TEST_F(BrowserTest, WithoutDownloadedModsThePagesShowOnlyTheirHeadings) {
    makeLauncher();
    idle();
    for (const char* page : {"Recently Updated", "Installed Mods", "All Mods", "Highest Rated", "Most Popular"}) {
        click(page);
        check([this, page] {
            SCOPED_TRACE(page);
            EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(page)), 2);
            EXPECT_FALSE(drew("Featured Mods"));
            for (const std::string& t : texts) EXPECT_EQ(t.find("Click to"), std::string::npos) << t;
            EXPECT_EQ(shows("ui/maingame.jpg"), std::string(page) == "All Mods");
        });
    }
    EXPECT_TRUE(run());
}

TEST_F(BrowserTest, EntriesShowTheirDateStateLineAndCounters) {
    makeLauncher();
    ModInfo* playable = add({"Playable", 1700000000, 3, 12, true, 0});
    playable->installedDate = 1600000000;
    ModInfo* tooNew = add({"Too New", 1, 0, 0, true, 0});
    tooNew->version = 99.5f;
    tooNew->installedDate = 1;
    ModInfo* installing = add({"Busy", 0, 0, 0, false, 0});
    installing->installing = true;
    installing->progress = 0.427f;
    ModInfo* failed = add({"Failed", 0, 0, 0, false, 0});
    failed->error = true;
    failed->installFailure = kInstallFailureDownload;
    ModInfo* offered = add({"Offered", 0, 0, 0, false, 0});
    offered->filesize = 5 * 1024 * 1024 + 7;
    offered->type = "tc";
    idle();
    click("Recently Updated");
    check([this] {
        struct Line {
            const char* text;
            uint32_t colour;
        };
        for (const Line& line : {Line{"Installed, Click to Play", 0xFFFFBA00u},
                                 Line{"Requires at least game version 99.500", 0xFFFFAAAAu},
                                 Line{"Installing: 42%", 0xFF29DC11u},
                                 Line{"Installation Error: download failed. Click to retry.", 0xFFFFAAAAu},
                                 Line{"Click to Install (5 MB)", 0xFF29DC11u}}) {
            EXPECT_EQ(colourOf(line.text), line.colour) << line.text;
        }
        // The installed package's date, not the offered one's; no date before 1970's first second.
        EXPECT_TRUE(drew("13.09.2020"));
        EXPECT_FALSE(drew("14.11.2023"));
        EXPECT_TRUE(drew("01.01.1970"));
        EXPECT_TRUE(drew("3 Likes"));
        EXPECT_TRUE(drew("12 Downloads"));
        // The update button only for the installed mod whose package is older than the offered.
        EXPECT_EQ(std::count(regions.begin(), regions.end(), std::string("Update this mod!")), 1);
        EXPECT_EQ(std::count(regions.begin(), regions.end(), std::string("Click if you like this mod")), 2);
    });
    EXPECT_TRUE(run());
}

// An update that failed leaves the installed version, which still plays (the click table
// below): its line says the update failed and why, never "Installed, Click to Play", and
// "Update this mod!" stays to try again.
TEST_F(BrowserTest, AFailedUpdateSaysItFailed) {
    makeLauncher();
    ModInfo* mod = add({"Update Failed", 1600000000, 0, 0, true, 0});
    mod->installedDate = 1500000000;
    mod->error = true;
    mod->installFailure = kInstallFailureReplace;
    idle();
    click("Recently Updated");
    check([this] {
        EXPECT_EQ(textsIn(0xFFFFAAAAu), "Update Error: the old version could not be replaced. Click to Play");
        EXPECT_FALSE(drew("Installed, Click to Play"));
        EXPECT_EQ(std::count(regions.begin(), regions.end(), std::string("Update this mod!")), 1);
    });
    EXPECT_TRUE(run());
}

TEST_F(BrowserTest, AClickPlaysAsksOrQueuesAndDoesNothingWhileInstalling) {
    struct Case {
        const char* name;
        bool installed, installing;
        float version;
        bool quits;  // the launcher ran on to the window's close
        const char* box;
        bool queued;
        bool failed; // the last attempt failed (for an installed mod: its update)
    };
    const Case cases[] = {
        {"Playable", true, false, 0.0f, false, nullptr, false, false},
        {"Offered", false, false, 0.0f, true, nullptr, true, false},
        {"Busy", false, true, 0.0f, true, nullptr, false, false},
        {"Too New", true, false, 99.0f, true, "Version: This mod requires a newer version of the game.", false, false},
        {"Update Failed", true, false, 0.0f, false, nullptr, false, true},
        {"Install Failed", false, false, 0.0f, true, nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeLauncher();
        ModInfo* mod = add({c.name, 5, 0, 0, c.installed, 0});
        mod->installing = c.installing;
        mod->error = c.failed;
        if (c.failed) mod->installFailure = kInstallFailureDownload;
        mod->version = c.version;
        boxes.clear();
        const auto logged = [this] {
            const std::string text = logText();
            std::size_t n = 0;
            for (std::size_t at = text.find("Play or install mod\n"); at != std::string::npos;
                 at = text.find("Play or install mod\n", at + 1))
                ++n;
            return n;
        };
        const std::size_t before = logged();
        idle();
        click("Recently Updated");
        click(c.name);
        EXPECT_EQ(run(), c.quits);
        EXPECT_EQ(logged() - before, c.installing ? 0u : 1u);
        EXPECT_EQ(boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        if (!c.quits) {
            EXPECT_EQ(getModConfig().activeMod.name, c.name);
        }
        std::lock_guard<std::mutex> lock(launcher->installer->lock);
        EXPECT_EQ(launcher->installer->queue.size(), c.queued ? 1u : 0u);
        if (c.queued) {
            EXPECT_TRUE(mod->installing);
        }
        steps.clear();
    }
}

// An installed mod's "script/reqversion.txt" is read as the updater reads versions (three
// decimals), from the mod's folder through the mod-list worker: on a 1.006 game "1.0064" plays,
// and "1.0066" asks for exactly the 1.007 the updater would offer.
TEST_F(BrowserTest, AModsRequiredVersionIsComparedAsTheUpdaterComparesVersions) {
    const char* oldDataHome = std::getenv("XDG_DATA_HOME");
    struct Restore {
        std::string dataHome;
        bool hadDataHome;
        float programVersion;
        ~Restore() {
            if (hadDataHome) setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
            else unsetenv("XDG_DATA_HOME");
            getModConfig().programVersion = programVersion;
        }
    } restore{oldDataHome ? oldDataHome : "", oldDataHome != nullptr, getModConfig().programVersion};
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    getModConfig().programVersion = 1.006f;
    const std::string base = root_ + "/data/Tallowfen";
    testsupport::writeFile(base + "/mods.txt", "<mod><id>7</id><name>Marsh Lights</name><date>5</date></mod>\n");
    testsupport::writeFile(base + "/7/script/installed.txt", "x");
    struct Case {
        const char* required;
        const char* line;
        uint32_t colour;
        bool plays;
    };
    const Case cases[] = {
        {"1.0064", "Installed, Click to Play", 0xFFFFBA00u, true},
        {"1.006", "Installed, Click to Play", 0xFFFFBA00u, true},
        {"1.0055", "Installed, Click to Play", 0xFFFFBA00u, true},
        {"1.0066", "Requires at least game version 1.007", 0xFFFFAAAAu, false},
        {"1.01", "Requires at least game version 1.010", 0xFFFFAAAAu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required);
        testsupport::writeFile(base + "/7/script/reqversion.txt", std::string(c.required) + "\n");
        getModConfig().initializeMod(ModInfo());
        makeLauncher();
        launcher->startModListThread();
        launcher->modListThread->join();
        boxes.clear();
        idle();
        click("Installed Mods");
        check([&] { EXPECT_EQ(colourOf(c.line), c.colour) << c.line; });
        click("Marsh Lights");
        EXPECT_EQ(run(), !c.plays);
        EXPECT_EQ(getModConfig().activeMod.name == "Marsh Lights", c.plays);
        EXPECT_EQ(boxes, c.plays ? std::vector<std::string>{}
                                 : std::vector<std::string>{"Version: This mod requires a newer version of the game."});
        steps.clear();
    }
}

TEST_F(BrowserTest, ANewerGameOffersTheUpdateWhenTheUpdaterHasOne) {
    getOptions().disableUpdater = true;
    Updater updater("/opt/game/", "tallowfen", "http://127.0.0.1/u.txt", 1.0f);
    updater.newestVersion = 2.0f;
    updater.packageUrl = "http://127.0.0.1/p.zip";
    updater.dismissed = true;
    setUpdaterForTests(&updater);
    makeLauncher();
    ModInfo* mod = add({"Too New", 5, 0, 0, true, 0});
    mod->version = 2.0f;
    boxAnswer = true;
    // The request is seen at the end of the frame of the answer; the next frame's dialog
    // takes it.
    bool requested = false;
    setLauncherFrameHookForTests([&](View&) { requested = requested || updater.dialogRequested; });
    idle();
    click("Recently Updated");
    check([&] { EXPECT_FALSE(requested); });
    click("Too New");
    check([&] {
        EXPECT_EQ(boxes, std::vector<std::string>{
                             "Version: This mod requires a newer version of Tallowfen. Do you want to update?"});
        EXPECT_TRUE(requested);
        EXPECT_FALSE(getOptions().disableUpdater);
    });
    EXPECT_TRUE(run());
    setLauncherFrameHookForTests({});
}

// With online services off a like is recorded and counted at once, and nothing is sent.
TEST_F(BrowserTest, ALikeIsRecordedAtOnce) {
    makeLauncher();
    ModInfo* mod = add({"Liked", 5, 7, 9, true, 0});
    idle();
    click("Recently Updated");
    click("Click if you like this mod");
    check([&] {
        EXPECT_TRUE(getOptions().isModLiked(mod->id));
        EXPECT_EQ(mod->likes, 8);
        EXPECT_TRUE(mod->liked);
        EXPECT_TRUE(launcher->likeQueue.empty());
        EXPECT_FALSE(shows("Click if you like this mod")) << "a liked mod has no like button";
        EXPECT_TRUE(drew("8 Likes"));
    });
    EXPECT_TRUE(run());
    EXPECT_NE(logText().find("Like mod\n"), std::string::npos);
}

// One like is on its way at a time; of those waiting, the newest goes next.
TEST_F(BrowserTest, LikesGoOneAtATimeNewestWaitingFirst) {
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
    server.setRoutes({{"/tallowfen_data/like/", testsupport::WebRoute(200, "ok", "slow")}});
    makeLauncher();
    const int32_t first = add({"First", 3, 0, 0, true, 0})->id;
    const int32_t second = add({"Second", 2, 0, 0, true, 0})->id;
    const int32_t third = add({"Third", 1, 0, 0, true, 0})->id;
    idle();
    click("Recently Updated");
    click("Click if you like this mod");  // First's: sent at once, the server holds it
    check([&] { server.waitForRequests(1); });
    click("Click if you like this mod");  // Second's, waiting
    click("Click if you like this mod");  // Third's, waiting
    check([&] {
        EXPECT_EQ(launcher->likeQueue, (std::vector<int32_t>{second, third}));
        server.releaseSlowAnswers();
        launcher->likeThread->join();
    });
    idle();
    check([&] { launcher->likeThread->join(); });
    idle();
    check([&] { launcher->likeThread->join(); });
    EXPECT_TRUE(run());
    std::vector<std::string> sent;
    for (const auto& request : server.requests()) sent.push_back(request.query);
    EXPECT_EQ(sent, (std::vector<std::string>{"mod=" + std::to_string(first), "mod=" + std::to_string(third),
                                              "mod=" + std::to_string(second)}));
    launcher.reset();
    unsetenv("TALLOWFEN_WEB_SERVER");
}

// A JPEG of one colour per 8 x 8 block: a few bits a block, so a huge picture stays a small file.
std::string blockyJpeg(int width, int height, uint32_t seed) {
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v = uint32_t(x / 8) * 2654435761u ^ uint32_t(y / 8) * 40503u ^ seed;
            v ^= v >> 13;
            for (int c = 0; c < 3; ++c) rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = uint8_t(v >> (8 * c));
        }
    return testsupport::encodeJpegPicture(width, height, 3, rgb, 75);
}

// A server whose list names twelve 4096 x 4096 pictures (each a small file inside every
// cap) and two ordinary ones whose sides are no powers of two. The launcher shows them while
// the player scrolls the whole list: each picture is fitted into its entry's box, what the
// pictures hold stays within the cache's stated bound at every frame (nothing lands in the
// view's store for the run), no size is reported, and leaving the page lets every one go.
TEST_F(BrowserTest, ListPicturesFromTheServerAreFittedToTheirEntryAndHeldOnlyWhileShown) {
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);

    const std::string large = blockyJpeg(4096, 4096, 7);
    ASSERT_LT(large.size(), kMaxModPictureBytes);
    std::map<std::string, testsupport::WebRoute> routes = {
        {"/img/large.jpg", testsupport::WebRoute(200, large)},
        {"/img/plain.jpg", testsupport::WebRoute(200, blockyJpeg(180, 110, 1))},
        {"/img/wide.jpg", testsupport::WebRoute(200, blockyJpeg(300, 200, 2))},
    };
    std::string list;
    const auto record = [&](int id, const std::string& name, int date, const std::string& img) {
        list += "<mod><id>" + std::to_string(id) + "</id><name>" + name + "</name><date>" + std::to_string(date) +
                "</date><imgDate>1</imgDate><img>" + server.base() + "img/" + img + "</img></mod>\n";
    };
    record(1, "Plain", 5000, "plain.jpg");
    record(2, "Wide", 4000, "wide.jpg");
    for (int i = 0; i < 12; ++i) record(10 + i, "Large " + std::to_string(i), 100 - i, "large.jpg");
    routes["/tallowfen_data/mods/"] = testsupport::WebRoute(200, list);
    server.setRoutes(routes);

    makeLauncher();
    launcher->startModListThread();
    launcher->modListThread->join(); // the list merged, every picture fetched
    ASSERT_EQ(launcher->mods.size(), 15u);

    uint64_t peak = 0;
    std::set<std::string> seenLarge;
    const auto measure = [&] {
        waitForPictures();
        const uint64_t held = launcher->pictures->bytesHeld();
        peak = std::max(peak, held);
        EXPECT_LE(held + uint64_t(view->getTextureMemory()), kModPictureCacheBound);
        EXPECT_LE(launcher->pictures->picturesHeld(), kMaxHeldModPictures);
        for (const auto& entry : view->textures)
            EXPECT_EQ(entry.first.first.find("/images/"), std::string::npos) << entry.first.first;
        // The sizes drawn: fitted into 240 x 127, never enlarged.
        for (const guilayout::FrameItem& item : view->lastFrameDrawList()) {
            if (item.command.kind != GuiDrawKind::Image || !item.command.texture) continue;
            const LoadedTexture& t = *item.command.texture;
            const std::string& path = t.resolvedPath;
            if (path.find("/images/") == std::string::npos) continue;
            const std::string name = path.substr(path.rfind('/') + 1);
            if (name == "1.jpg") EXPECT_EQ(std::make_pair(t.width, t.height), std::make_pair(180, 110));
            else if (name == "2.jpg") EXPECT_EQ(std::make_pair(t.width, t.height), std::make_pair(191, 127));
            else {
                EXPECT_EQ(std::make_pair(t.width, t.height), std::make_pair(127, 127)) << name;
                seenLarge.insert(name);
            }
        }
    };
    idle();
    click("Recently Updated");
    for (int i = 0; i < 3; ++i) {
        check(measure);
        idle();
    }
    // The Down key held scrolls the page to its end, 50 pixels a frame.
    steps.push_back([](View&) {
        platform::pushKeyEvent(0x28, true);
        return true;
    });
    for (int i = 0; i < 60; ++i) {
        check(measure);
        idle();
    }
    steps.push_back([](View&) {
        platform::pushKeyEvent(0x28, false);
        return true;
    });
    idle();
    check(measure);
    click("Settings");
    check([&] {
        EXPECT_EQ(launcher->pictures->picturesHeld(), 0u);
        EXPECT_EQ(launcher->pictures->bytesHeld(), 0u);
    });
    EXPECT_TRUE(run());
    EXPECT_EQ(seenLarge.size(), 12u);
    EXPECT_GT(peak, 0u);
    EXPECT_LE(peak, kModPictureCacheBound);
    EXPECT_EQ(logText().find("Texture size not power of two!"), std::string::npos);
    launcher.reset();
    setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
    unsetenv("TALLOWFEN_WEB_SERVER");
}

// A picture the server sends while its entry is already on the page (the mod-list worker
// fetches pictures after the list): the entry shows the stand-in until the file is there,
// then the picture itself.
TEST_F(BrowserTest, APictureFetchedWhileItsEntryShowsReplacesTheStandIn) {
    makeLauncher();
    ModInfo* mod = add({"Late Heron", 5, 0, 0, false, 0});
    std::filesystem::create_directories(root_ + "/images");
    const std::string path = root_ + "/images/" + std::to_string(mod->id) + ".jpg";
    mod->picturePath = path;
    const auto drawsPicture = [this, path] {
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Image && item.command.texture &&
                item.command.texture->resolvedPath == path)
                return true;
        return false;
    };
    const auto settle = [this] { waitForPictures(); };
    idle();
    click("Recently Updated");
    for (int i = 0; i < 5; ++i) check(settle);
    check([&] {
        EXPECT_FALSE(drawsPicture()) << "no file yet";
        testsupport::writeFile(path, testsupport::halvesJpeg(240, 120, {150, 150, 160}, {40, 160, 50}));
    });
    for (int i = 0; i < 2 * kModPictureRetryFrames; ++i) check(settle);
    check([&] { EXPECT_TRUE(drawsPicture()) << "the fetched picture never replaced the stand-in"; });
    EXPECT_TRUE(run());
}

// The picture thread held at its decode's first look at the progress, until the test lets it
// go; the looks it takes are counted (the main thread's own decodes pass untouched).
struct HeldDecode {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id mainThread;
    bool entered = false;
    bool released = false;
    int looks = 0;
};
HeldDecode& heldDecode() {
    static HeldDecode held;
    return held;
}
void holdDecodeAtFirstLook(int) {
    HeldDecode& held = heldDecode();
    std::unique_lock<std::mutex> lock(held.mutex);
    if (std::this_thread::get_id() == held.mainThread) return;
    ++held.looks;
    held.entered = true;
    held.changed.notify_all();
    testsupport::waitFor("the test to let the held decode go on", held.changed, lock, [&] { return held.released; });
}

// A list picture of 10,000 scans (a small file that once kept the picture thread busy for a
// minute, and Exit waiting for it): leaving the launcher while it decodes ends the decode at
// its next look, and nothing waits for it.
TEST_F(BrowserTest, LeavingTheLauncherEndsARunningPictureDecodeAtOnce) {
    HeldDecode& held = heldDecode();
    held.mainThread = std::this_thread::get_id();
    held.entered = held.released = false;
    held.looks = 0;
    makeLauncher();
    ModInfo* mod = add({"Many Scans", 5, 0, 0, false, 0});
    std::filesystem::create_directories(root_ + "/images");
    mod->picturePath = root_ + "/images/" + std::to_string(mod->id) + ".jpg";
    const std::string picture = testsupport::manyScanJpeg(512, 512, 10000);
    ASSERT_LT(picture.size(), kMaxModPictureBytes);
    testsupport::writeFile(mod->picturePath, picture);
    setJpegProgressHookForTests(&holdDecodeAtFirstLook);
    idle();
    click("Recently Updated");
    check([&] {
        std::unique_lock<std::mutex> lock(held.mutex);
        testsupport::waitFor("the picture decode's first look", held.changed, lock, [&] { return held.entered; });
    });
    click("Exit");
    EXPECT_TRUE(run());
    {
        std::lock_guard<std::mutex> lock(held.mutex);
        held.released = true;
    }
    held.changed.notify_all();
    waitForPictures();
    EXPECT_EQ(held.looks, 1) << "the decode went on after the launcher was left";
    EXPECT_EQ(launcher->pictures->bytesHeld(), 0u);
    setJpegProgressHookForTests(nullptr);
}

// Whether a thread of this process waits to open a named pipe for reading (no writer yet): the
// kernel names where each thread sleeps.
bool aThreadWaitsToOpenAPipe() {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const std::string where = testsupport::readFile(task.path().string() + "/wchan");
        if (where == "wait_for_partner" || where == "fifo_open") return true;
    }
    return false;
}

// Watches a step that must never wait on a named pipe. A thread of the process that waits to
// open one is seen as it waits (the test fails then, whatever the machine's load), and so is
// the step still running after `bound`; either way the pipes' waiting readers are let go,
// again until `finish`, so a launcher stuck on one ends and the test fails instead of hanging.
class PipeWatch {
public:
    PipeWatch(std::vector<std::string> pipes, std::chrono::seconds bound)
        : pipes_(std::move(pipes)), deadline_(std::chrono::steady_clock::now() + bound),
          thread_([this] { watch(); }) {}
    ~PipeWatch() { finish(); }
    // Ends the watch.
    void finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    // After `finish`: whether a thread waited to open a pipe, and whether the bound ran out.
    bool sawAWait() const { return sawAWait_; }
    bool ranOut() const { return ranOut_; }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        // A look at the threads every 10 ms; the step itself never waits for the watch.
        while (!changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; })) {
            const bool waits = aThreadWaitsToOpenAPipe();
            sawAWait_ = sawAWait_ || waits;
            ranOut_ = ranOut_ || std::chrono::steady_clock::now() >= deadline_;
            if (waits || ranOut_)
                for (const std::string& pipe : pipes_) testsupport::releasePipeReaders(pipe);
        }
    }

    const std::vector<std::string> pipes_;
    const std::chrono::steady_clock::time_point deadline_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;     // guarded by mutex_
    bool sawAWait_ = false; // written by the watch, read after `finish` joined it
    bool ranOut_ = false;   // likewise
    std::thread thread_;
};

// Named pipes where the launcher reads files of its data folder: a listed mod's picture, an
// installed mod's version file, and an own mod's installed file. The launcher starts, its
// worker merges the list and fetches the pictures, the page draws every entry, and Exit ends
// it: no thread ever waits to open a pipe (which held the launcher for good), and the pipes
// stay as they are.
TEST_F(BrowserTest, NamedPipesInTheDataFolderNeverHoldTheLauncherUp) {
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    const std::string data = root_ + "/data/Tallowfen";
    testsupport::writeFile(data + "/7/script/installed.txt", "x");
    std::filesystem::create_directories(data + "/images");
    std::filesystem::create_directories(root_ + "/own/script");
    const std::vector<std::string> pipes = {data + "/7/version.txt", data + "/images/8.jpg",
                                            root_ + "/own/script/installed.txt"};
    for (const std::string& pipe : pipes) ASSERT_TRUE(testsupport::makeFifo(pipe)) << pipe;
    ModInfo own;
    own.isOwnMod = true;
    own.id = 12345;
    own.name = "Piped Own";
    own.folder = root_ + "/own";
    getOptions().ownMods.push_back(own);
    const std::string list = "<mod><id>7</id><name>Piped Version</name><date>20</date></mod>\n"
                             "<mod><id>8</id><name>Piped Picture</name><date>10</date><imgDate>1</imgDate><img>" +
                             server.base() + "img/p.jpg</img></mod>\n";
    server.setRoutes({{"/tallowfen_data/mods/", testsupport::WebRoute(200, list)},
                      {"/img/p.jpg", testsupport::WebRoute(200, testsupport::halvesJpeg(64, 32, {1, 2, 3}, {4, 5, 6}))}});

    PipeWatch watch(pipes, std::chrono::seconds(30));
    makeLauncher();
    launcher->startModListThread();
    idle();
    check([this] { launcher->modListThread->join(); });
    click("Recently Updated");
    check([this] {
        EXPECT_TRUE(drew("Piped Version"));
        EXPECT_TRUE(drew("Piped Picture"));
    });
    click("Exit");
    EXPECT_TRUE(run());
    launcher.reset();
    watch.finish();
    EXPECT_FALSE(watch.sawAWait()) << "a thread of the launcher waited to open a named pipe";
    EXPECT_FALSE(watch.ranOut()) << "waited 30 s for the launcher to draw its list and end on Exit";
    for (const std::string& pipe : pipes)
        EXPECT_EQ(std::filesystem::symlink_status(pipe).type(), std::filesystem::file_type::fifo) << pipe;
    setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
    unsetenv("TALLOWFEN_WEB_SERVER");
}

// A long name beside the date and a picture as wide as the entry's box: the name is cut
// before the date, so neither is printed over the other.
TEST_F(BrowserTest, ALongNameStopsBeforeTheDateBesideAWidePicture) {
    showBesideAWidePicture({"The Lanterns of the Drowned Causeway at Midnight", 1700000000, 0, 0, false, 0});
    check([this] {
        EXPECT_TRUE(drew("14.11.2023"));
        EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    });
    EXPECT_TRUE(run());
}

// A short name beside the 240-pixel picture, with no room for the date after it: the name is
// whole and the date stands at the right end of the state line.
TEST_F(BrowserTest, AShortNameBesideAWidePictureStaysWholeAndItsDateMovesToTheStateLine) {
    showBesideAWidePicture({"Heron Weir", 1700900000, 4, 17, false, 0});
    check([this] {
        EXPECT_TRUE(drew("Heron Weir")) << ::testing::PrintToString(texts);
        EXPECT_TRUE(drew("25.11.2023"));
        EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    });
    EXPECT_TRUE(run());
}

// Every failure's line, of a failed update and of a failed installation, beside the
// 240-pixel picture: its rows keep to the text column, clear of the picture, the date and the
// name (the layout check), and they hold the whole line, what a click does on the last row.
TEST_F(BrowserTest, EveryFailuresLineKeepsToTheTextColumnBesideAWidePicture) {
    const ModInstallFailure failures[] = {kInstallFailureRecord, kInstallFailureDownload, kInstallFailureSave,
                                          kInstallFailureUnpack, kInstallFailureNotAMod, kInstallFailureReplace,
                                          kInstallFailureDiskFull, kInstallFailureInTheWay, kInstallFailureNone};
    for (const bool update : {true, false}) {
        for (const ModInstallFailure failure : failures) {
            SCOPED_TRACE(std::string(update ? "update" : "installation") + ", failure " + std::to_string(failure));
            makeLauncher();
            ModInfo* mod = add({"Mended Weir", 1700000000, 0, 0, update, 0});
            mod->installedDate = update ? 1600000000 : 0;
            mod->error = true;
            mod->installFailure = failure;
            std::filesystem::create_directories(root_ + "/images");
            mod->picturePath = root_ + "/images/" + std::to_string(mod->id) + ".jpg";
            testsupport::writeFile(mod->picturePath, testsupport::halvesJpeg(240, 120, {150, 150, 160}, {40, 160, 50}));
            idle();
            click("Recently Updated");
            for (int i = 0; i < 3; ++i) check([this] { waitForPictures(); });
            check([this, update] {
                EXPECT_EQ(layoutFaultsOfLastFrame(), "");
                const std::string line = textsIn(0xFFFFAAAAu);
                EXPECT_EQ(line.rfind(update ? "Update Error: " : "Installation Error: ", 0), 0u) << line;
                const std::string action = update ? " Click to Play" : " Click to retry.";
                ASSERT_GE(line.size(), action.size()) << line;
                EXPECT_EQ(line.substr(line.size() - action.size()), action) << line;
                EXPECT_EQ(line.find("..."), std::string::npos) << line;
            });
            EXPECT_TRUE(run());
        }
    }
}

// What stood in an installation's way, named on its entry as what to do about it: every name
// to move from the folder they stand in (a player's data folder, "~" for the home folder; a
// folder elsewhere whole), whole in the text column beside the 240-pixel picture, clear of the
// picture, the date and the name (the layout check), what a click does on the last row, for a
// failed installation and a failed update. (This window's largest text size is its normal one; inway.play plays the
// largest where it is larger.)
TEST_F(BrowserTest, WhatStandsInTheWayIsNamedWholeOnTheEntry) {
    struct Case {
        const char* folder;
        std::vector<std::string> names;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"/home/marguerite-fenwick/.local/share/Tallowfen", {"7.lock"},
         "move 7.lock from ~/.local/share/Tallowfen"},
        {"/home/marguerite-fenwick/.local/share/Tallowfen", {"7.download"},
         "move 7.download from ~/.local/share/Tallowfen"},
        {"/home/marguerite-fenwick/.local/share/Tallowfen", {"7.lock", "7.download", "7.staging", "7.aside"},
         "move 7.lock, 7.download, 7.staging and 7.aside from ~/.local/share/Tallowfen"},
        {"/srv/games/Tallowfen", {"7.lock", "7.download"},
         "move 7.lock and 7.download from /srv/games/Tallowfen"},
    };
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/marguerite-fenwick", 1);
    const auto withoutBlanks = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    };
    for (const bool update : {true, false}) {
        for (const Case& c : cases) {
            const std::string expected = update ? "Update Error: " + std::string(c.said) + ". Click to Play"
                                                : "Installation Error: " + std::string(c.said) + ". Click to retry.";
            SCOPED_TRACE(expected);
            makeLauncher();
            ModInfo* mod = add({"Mended Weir", 1700000000, 0, 0, update, 0});
            mod->folder = std::string(c.folder) + "/" + std::to_string(mod->id);
            mod->installedDate = update ? 1600000000 : 0;
            mod->error = true;
            mod->installFailure = kInstallFailureInTheWay;
            mod->inTheWay = c.names;
            std::filesystem::create_directories(root_ + "/images");
            mod->picturePath = root_ + "/images/" + std::to_string(mod->id) + ".jpg";
            testsupport::writeFile(mod->picturePath, testsupport::halvesJpeg(240, 120, {150, 150, 160}, {40, 160, 50}));
            idle();
            click("Recently Updated");
            for (int i = 0; i < 3; ++i) check([this] { waitForPictures(); });
            check([&] {
                EXPECT_EQ(layoutFaultsOfLastFrame(), "");
                const std::string line = textsIn(0xFFFFAAAAu);
                // The rows joined by blanks: a path broken after a slash gains one.
                EXPECT_EQ(withoutBlanks(line), withoutBlanks(expected)) << line;
                EXPECT_EQ(line.find("..."), std::string::npos) << line;
            });
            EXPECT_TRUE(run());
        }
    }
    setenv("HOME", savedHome.c_str(), 1);
}

// The browser in the play driver's window (1280 x 720), where the largest text size draws
// larger than the normal one (in the 1024 x 768 window both are the same).
class BrowserAt720Test : public BrowserTest {
protected:
    void adjustScript(ScriptedView& script) override {
        BrowserTest::adjustScript(script);
        getOptions().screenWidth = 1280;
        getOptions().screenHeight = 720;
    }
    // The state line's rows of the last frame, top row first.
    std::vector<std::string> stateRowsDrawn() const {
        std::vector<std::string> rows;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.outlineColor == 0xFFFFAAAAu)
                rows.push_back(item.command.text);
        return rows;
    }
};

// What stood in an installation's way on entries with short and long names, beside the
// 240-pixel picture and a small one, under the usual data folder and under one whose path
// holds a part wider than the text column, at the normal and the largest text size: every row
// in the text column, clear of the picture, the date and the name (the layout check); every
// name whole and the folder there, whole or shortened in its middle (its start, "...", its
// end with the data folder's own name); what a click does at the end; no row holding one short
// word alone; and the description's first line above the line where the entry has room. More
// names than the rows hold (20 unpack-like folders, 1,000 names) are named as far as they go,
// each whole, in their order, with how many more; one name wider than a row keeps its start
// and its end around "..."; the folder is named all the same.
TEST_F(BrowserAt720Test, AnInstallsWayIsNamedWholeInEvenRowsWithTheFolder) {
    const std::string usual = "/home/marguerite-fenwick/.local/share/Tallowfen";
    const std::string wide =
        "/home/marguerite-fenwick/Reedwrights-Archive-of-the-Drowned-Causeway-Lanterns-and-Bells/Tallowfen";
    const std::string shortName = "Mire Lantern", longName = "The Lanterns of the Drowned Causeway at Midnight";
    const std::vector<std::string> two = {"7.lock", "7.download"};
    const std::vector<std::string> all = {"7.lock", "7.download", "7.staging", "7.aside", ".7.staging.unpack-k2j4x9"};
    // Names as an unpack folder's: ".7.staging.unpack-" and six letters.
    const auto unpackLike = [](std::size_t count) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i) {
            std::string letters;
            for (std::size_t n = i * 7919 + 12345, d = 0; d < 6; ++d, n /= 26) letters += char('a' + n % 26);
            names.push_back(".7.staging.unpack-" + letters);
        }
        return names;
    };
    // A name of 248 bytes: an unpack folder's start and 230 letters.
    std::string longest = ".7.staging.unpack-";
    for (std::size_t i = 0; longest.size() < 248; ++i) longest += char('a' + i * 11 % 26);
    // How the names are said: every one whole; the first ones whole and how many more (or
    // every one, where they all go in); the one name with its middle left out.
    enum class Said { Every, FirstOnes, Middle };
    struct Case {
        std::string name;
        bool widePicture;
        std::vector<std::string> names;
        std::string folder;
        bool descriptionShown; // else only where the line takes four rows or fewer
        Said said = Said::Every;
    };
    const std::vector<Case> cases = {
        {shortName, true, {"7.lock"}, usual, true},
        {shortName, true, two, usual, true},
        {shortName, false, all, usual, true},
        {longName, true, two, usual, true},
        {shortName, true, two, wide, true},
        {shortName, false, {"7.lock"}, wide, true},
        // Five rows for the installation: no room for the description's first line.
        {longName, true, {"7.lock", "7.download", ".7.staging.unpack-k2j4x9"}, wide, false},
        {shortName, true, unpackLike(20), usual, true, Said::FirstOnes},
        {shortName, false, unpackLike(20), wide, true, Said::FirstOnes},
        {shortName, true, {longest}, usual, true, Said::Middle},
        {longName, true, {longest}, wide, true, Said::Middle},
        {shortName, true, unpackLike(1000), usual, true, Said::FirstOnes},
        {longName, true, unpackLike(1000), wide, true, Said::FirstOnes},
    };
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/marguerite-fenwick", 1);
    const auto withoutBlanks = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    };
    for (const double textSize : {0.5, 1.0}) {
        for (const bool update : {false, true}) {
            for (const Case& c : cases) {
                std::string names;
                for (std::size_t i = 0; i < c.names.size(); ++i)
                    names += (i == 0 ? "" : i + 1 == c.names.size() ? " and " : ", ") + c.names[i];
                const std::string folder = "~" + c.folder.substr(std::string("/home/marguerite-fenwick").size());
                const std::string before = update ? "Update Error: move " : "Installation Error: move ";
                const std::string after = update ? ". Click to Play" : ". Click to retry.";
                SCOPED_TRACE(before + (c.names.size() > 3 ? std::to_string(c.names.size()) + " names" : names) +
                             " from " + folder + after + (c.widePicture ? ", beside the wide picture" : "") +
                             (textSize > 0.5 ? ", the largest text size" : ""));
                makeLauncher();
                getOptions().fontScale = textSize;
                view->loadFonts();
                ModInfo* mod = add({c.name.c_str(), 1700000000, 0, 0, update, 0});
                mod->folder = c.folder + "/" + std::to_string(mod->id);
                mod->installedDate = update ? 1600000000 : 0;
                mod->error = true;
                mod->installFailure = kInstallFailureInTheWay;
                mod->inTheWay = c.names;
                mod->description = "A path over the fen.";
                std::filesystem::create_directories(root_ + "/images");
                mod->picturePath = root_ + "/images/" + std::to_string(mod->id) + ".jpg";
                testsupport::writeFile(mod->picturePath,
                                       c.widePicture ? testsupport::halvesJpeg(240, 120, {150, 150, 160}, {40, 160, 50})
                                                     : testsupport::halvesJpeg(64, 64, {150, 150, 160}, {40, 160, 50}));
                idle();
                click("Recently Updated");
                for (int i = 0; i < 3; ++i) check([this] { waitForPictures(); });
                check([&] {
                    EXPECT_EQ(layoutFaultsOfLastFrame(), "");
                    if (c.name == shortName) EXPECT_TRUE(drew(c.name)) << "the entry's name is not whole";
                    const std::vector<std::string> rows = stateRowsDrawn();
                    std::string line;
                    for (const std::string& row : rows) {
                        line += (line.empty() ? "" : " ") + row;
                        EXPECT_FALSE(row.size() <= 4 && row.find(' ') == std::string::npos)
                            << "a row holds \"" << row << "\" alone: " << testing::PrintToString(rows);
                    }
                    // The rows joined without blanks (a path broken after a slash gains one):
                    // what happened and what to do ("move"), the names, " from ", the folder
                    // ("~/..."), what a click does.
                    const std::string joined = withoutBlanks(line);
                    ASSERT_EQ(joined.rfind(withoutBlanks(before), 0), 0u) << testing::PrintToString(rows);
                    ASSERT_GE(joined.size(), withoutBlanks(before).size() + withoutBlanks(after).size());
                    ASSERT_EQ(joined.substr(joined.size() - withoutBlanks(after).size()), withoutBlanks(after))
                        << testing::PrintToString(rows);
                    const std::size_t beforeSize = withoutBlanks(before).size();
                    const std::size_t afterSize = withoutBlanks(after).size();
                    const std::string middle = joined.substr(beforeSize, joined.size() - beforeSize - afterSize);
                    const std::size_t in = middle.rfind("from~");
                    ASSERT_NE(in, std::string::npos) << "no folder named: " << testing::PrintToString(rows);
                    const std::string said = middle.substr(0, in), shown = middle.substr(in + 4);
                    // The names said whole, each in one row.
                    std::vector<std::string> whole;
                    if (said == withoutBlanks(names)) {
                        EXPECT_NE(c.said, Said::Middle) << "the name wider than a row is drawn whole";
                        whole = c.names;
                    } else if (c.said == Said::FirstOnes) {
                        // "a,b,c" then "and<count>more".
                        const std::size_t andAt = said.rfind("and");
                        ASSERT_NE(andAt, std::string::npos) << said;
                        ASSERT_EQ(said.substr(said.size() - 4), "more") << said;
                        const std::string count = said.substr(andAt + 3, said.size() - 4 - andAt - 3);
                        ASSERT_FALSE(count.empty()) << said;
                        ASSERT_EQ(count.find_first_not_of("0123456789"), std::string::npos) << said;
                        for (std::size_t at = 0; at < andAt;) {
                            const std::size_t comma = std::min(said.find(',', at), andAt);
                            whole.push_back(said.substr(at, comma - at));
                            at = comma + 1;
                        }
                        ASSERT_GE(whole.size(), 1u) << said;
                        EXPECT_EQ(whole.size() + std::stoul(count), c.names.size()) << said;
                        ASSERT_LE(whole.size(), c.names.size()) << said;
                        EXPECT_EQ(whole, std::vector<std::string>(c.names.begin(), c.names.begin() + whole.size()))
                            << said;
                    } else {
                        ASSERT_EQ(c.said, Said::Middle) << "the names are not said: " << said;
                        ASSERT_EQ(c.names.size(), 1u);
                        const std::size_t dots = said.find("...");
                        ASSERT_NE(dots, std::string::npos) << said;
                        EXPECT_GE(dots, 1u) << said;
                        EXPECT_EQ(c.names[0].rfind(said.substr(0, dots), 0), 0u) << said;
                        const std::string end = said.substr(dots + 3);
                        EXPECT_GE(end.size(), 1u) << said;
                        EXPECT_EQ(c.names[0].substr(c.names[0].size() - std::min(end.size(), c.names[0].size())), end)
                            << said;
                        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
                            return row.find(said) != std::string::npos;
                        })) << said << " is not in one row: " << testing::PrintToString(rows);
                    }
                    for (const std::string& name : whole) {
                        const auto holdsName = [&](const std::string& row) {
                            return row.find(name) != std::string::npos;
                        };
                        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), holdsName))
                            << name << " is not whole in a row: " << testing::PrintToString(rows);
                    }
                    if (shown.find("...") == std::string::npos) {
                        EXPECT_EQ(shown, folder);
                    } else {
                        // Its start, "..." and its end, the data folder's own name whole (a
                        // start may end in a dot itself: "~/..../Tallowfen").
                        bool startAndEnd = false;
                        for (std::size_t dots = shown.find("..."); dots != std::string::npos;
                             dots = shown.find("...", dots + 1)) {
                            const std::string start = shown.substr(0, dots), end = shown.substr(dots + 3);
                            startAndEnd = startAndEnd ||
                                          (start.size() >= 2 && end.size() >= std::string("/Tallowfen").size() &&
                                           start.size() + end.size() < folder.size() && folder.rfind(start, 0) == 0 &&
                                           folder.compare(folder.size() - end.size(), end.size(), end) == 0);
                        }
                        EXPECT_TRUE(startAndEnd) << shown << " is not " << folder << " shortened in its middle";
                    }
                    // The entry holds the description's first line above four rows.
                    if (c.descriptionShown || rows.size() <= 4)
                        EXPECT_TRUE(drew("A path over the fen.")) << testing::PrintToString(rows);
                });
                EXPECT_TRUE(run());
            }
        }
    }
    setenv("HOME", savedHome.c_str(), 1);
}

// A short name ("Marsh Lights") on an entry whose installation failed on names in its way in
// the usual data folder, beside the 240-pixel picture and a small one, at the normal and the
// largest text size: where the date beside it would cut the name, the date stands beside the
// line's last row and the line takes the rows it needs for that (down to the description's
// first line, and that too); the name stays whole, the date is drawn, the description ends
// above the line (shortened with "..." where it has fewer lines than it takes), and the line
// names every name (one wider than a row with its middle left out) and the folder, through
// the layout check.
TEST_F(BrowserTest, AShortNameStaysWholeBesideALineOfWhatStoodInTheWay) {
    const std::vector<std::vector<std::string>> nameSets = {
        {"7.lock"},
        {"7.lock", "7.download"},
        {".7.staging.unpack-k2j4x9"},
        {"7.download.tallowfen-write-a1b2c3.tmp"},
        {"7.lock", "7.download", "7.staging", "7.aside", ".7.staging.unpack-k2j4x9"},
    };
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/marguerite-fenwick", 1);
    for (const double textSize : {0.5, 1.0}) {
        for (const bool widePicture : {true, false}) {
            for (const bool update : {false, true}) {
                for (const std::vector<std::string>& names : nameSets) {
                    SCOPED_TRACE(testing::PrintToString(names) + (update ? ", an update" : "") +
                                 (widePicture ? ", beside the wide picture" : "") +
                                 (textSize > 0.5 ? ", the largest text size" : ""));
                    makeLauncher();
                    getOptions().fontScale = textSize;
                    view->loadFonts();
                    ModInfo* mod = add({"Marsh Lights", 1700000000, 0, 0, update, 0});
                    mod->folder = "/home/marguerite-fenwick/.local/share/Tallowfen/" + std::to_string(mod->id);
                    mod->installedDate = update ? 1600000000 : 0;
                    mod->error = true;
                    mod->installFailure = kInstallFailureInTheWay;
                    mod->inTheWay = names;
                    mod->description = "Lanterns drift over the reeds at night.";
                    std::filesystem::create_directories(root_ + "/images");
                    mod->picturePath = root_ + "/images/" + std::to_string(mod->id) + ".jpg";
                    testsupport::writeFile(mod->picturePath,
                                           widePicture
                                               ? testsupport::halvesJpeg(240, 120, {150, 150, 160}, {40, 160, 50})
                                               : testsupport::halvesJpeg(64, 64, {150, 150, 160}, {40, 160, 50}));
                    idle();
                    click("Recently Updated");
                    for (int i = 0; i < 3; ++i) check([this] { waitForPictures(); });
                    check([&] {
                        EXPECT_EQ(layoutFaultsOfLastFrame(), "");
                        EXPECT_TRUE(drew("Marsh Lights")) << testing::PrintToString(texts);
                        // The installed version's date on an update.
                        EXPECT_TRUE(drew(update ? "13.09.2020" : "14.11.2023")) << testing::PrintToString(texts);
                        std::vector<std::string> rows;
                        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
                            if (item.command.kind == GuiDrawKind::Text && item.command.outlineColor == 0xFFFFAAAAu)
                                rows.push_back(item.command.text);
                        for (const std::string& name : names) {
                            // Whole, or its start and its end around "..." in one row.
                            const auto holdsName = [&](const std::string& row) {
                                if (row.find(name) != std::string::npos) return true;
                                for (std::size_t dots = row.find("..."); dots != std::string::npos;
                                     dots = row.find("...", dots + 1)) {
                                    const std::size_t from = row.rfind(' ', dots) + 1;
                                    const std::size_t to = std::min(row.find(' ', dots), row.size());
                                    const std::string start = row.substr(from, dots - from);
                                    const std::string end = row.substr(dots + 3, to - dots - 3);
                                    if (!start.empty() && !end.empty() && name.rfind(start, 0) == 0 &&
                                        name.size() > start.size() + end.size() &&
                                        name.compare(name.size() - end.size(), end.size(), end) == 0)
                                        return true;
                                }
                                return false;
                            };
                            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), holdsName))
                                << name << " is not in a row: " << testing::PrintToString(rows);
                        }
                        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
                            return row.find("~/") != std::string::npos;
                        })) << "no folder named: " << testing::PrintToString(rows);
                    });
                    EXPECT_TRUE(run());
                }
            }
        }
    }
    setenv("HOME", savedHome.c_str(), 1);
}

// All Mods with news, a featured mod and more mods than the window holds, scrolled by the
// Down key from its top to its end: at every frame the page passes the layout check (of an
// entry or news the scroll has moved partly out of the window only the lines wholly inside
// are drawn; a heading partly out is not).
TEST_F(BrowserTest, AScrolledPageDrawsNothingPastTheWindow) {
    makeLauncher();
    {
        auto news = std::make_unique<ModInfo>();
        news->id = 900;
        news->name = "Causeway News";
        news->date = 1700100000;
        std::lock_guard<std::mutex> lock(launcher->modListMutex);
        launcher->news.push_back(std::move(news));
    }
    add({"Heron's Watch", 1700900000, 4, 17, false, 1});
    for (int i = 1; i <= 10; ++i) add({("Fen Tale " + std::to_string(i)).c_str(), 1700000000 + i, 4, 17, false, 0});
    idle();
    click("All Mods");
    const auto sound = [this] { EXPECT_EQ(layoutFaultsOfLastFrame(), ""); };
    check(sound);
    steps.push_back([](View&) {
        platform::pushKeyEvent(0x28, true);
        return true;
    });
    for (int i = 0; i < 50; ++i) check(sound);
    steps.push_back([](View&) {
        platform::pushKeyEvent(0x28, false);
        return true;
    });
    idle();
    check([this] {
        EXPECT_EQ(layoutFaultsOfLastFrame(), "");
        EXPECT_TRUE(shows("Fen Tale 1")) << "the last entry is reached";
    });
    EXPECT_TRUE(run());
}

// The installer's finished attempts, handed to a waiting test without polling.
struct AttemptsSeen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> steps;
};
AttemptsSeen& attemptsSeen() {
    static AttemptsSeen seen;
    return seen;
}
void noteAttempt(const std::string& step) {
    AttemptsSeen& seen = attemptsSeen();
    std::lock_guard<std::mutex> lock(seen.mutex);
    seen.steps.push_back(step);
    seen.changed.notify_all();
}

// The workers and the main thread at once (tools/tsan_modlist.sh runs this under
// ThreadSanitizer): a list refresh merging while the page draws, an install whose folder
// exchange lands meanwhile, and the "Remove mod?" box answered while both run.
TEST_F(BrowserTest, AListRefreshAnInstallAndARemoveBoxAtOnce) {
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    {
        std::lock_guard<std::mutex> lock(attemptsSeen().mutex);
        attemptsSeen().steps.clear();
    }
    stephooks::setStepObserver(&noteAttempt);

    testsupport::ZipWriter writer;
    writer.addFile("script/installed.txt", "x");
    writer.addFile("maps/home.map", "map");
    const std::string zipFolder = testsupport::makeTempFolder("package-");
    ASSERT_TRUE(writer.save(zipFolder + "/p.zip"));
    const std::string package = testsupport::readFile(zipFolder + "/p.zip");
    std::filesystem::remove_all(zipFolder);
    std::string list;
    for (int id = 1; id <= 300; ++id)
        list += "<mod><id>" + std::to_string(id) + "</id><name>Listed " + std::to_string(id) + "</name><date>" +
                std::to_string(id) + "</date><file>" + server.base() + "pkg/p.zip</file><filesize>" +
                std::to_string(package.size()) + "</filesize></mod>\n";
    server.setRoutes({{"/tallowfen_data/mods/", testsupport::WebRoute(200, list)},
                      {"/pkg/p.zip", testsupport::WebRoute(200, package)}});

    ModInfo own;
    own.isOwnMod = true;
    own.name = "Mine";
    own.folder = root_ + "/own";
    own.description = own.folder;
    own.id = 12345;
    getOptions().ownMods = {own};
    checkListLockInBoxes = false; // the workers take the list's mutex while the box is open
    makeLauncher();
    launcher->startModListThread();
    launcher->modListThread->join(); // the first visit's list
    ModInfo* listed = nullptr;
    std::string listedName;
    int32_t listedId = 0;
    {
        // The refresh below rewrites the record's fields under the list's mutex: what the
        // checks need is read here, under it, not from the record while the worker merges.
        std::lock_guard<std::mutex> lock(launcher->modListMutex);
        ASSERT_EQ(launcher->mods.size(), 301u);
        listed = launcher->mods[150].get();
        listedName = listed->name;
        listedId = listed->id;
    }
    boxAnswer = true;
    idle();
    click("My Mods");
    check([&] {
        launcher->startModListThread(); // a refresh merging while the pages draw
        launcher->installer->enqueue(listed, false);
    });
    click("Remove mod");
    idle();
    check([&] {
        EXPECT_TRUE(getOptions().ownMods.empty());
        AttemptsSeen& seen = attemptsSeen();
        std::unique_lock<std::mutex> lock(seen.mutex);
        const std::string attempt = "ModInstaller::attempt " + std::to_string(listedId);
        testsupport::waitFor("the installer's \"" + attempt + "\"", seen.changed, lock, [&] {
            return std::find(seen.steps.begin(), seen.steps.end(), attempt) != seen.steps.end();
        });
    });
    click("Installed Mods");
    check([&] {
        launcher->modListThread->join();
        EXPECT_TRUE(listed->isInstalled.load());
        EXPECT_FALSE(listed->error.load());
        EXPECT_TRUE(drew(listedName));
    });
    EXPECT_TRUE(run());
    EXPECT_EQ(boxes.size(), 1u);
    stephooks::setStepObserver(nullptr);
    launcher.reset();
    setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
    unsetenv("TALLOWFEN_WEB_SERVER");
}

// An own mod's buttons: "Remove mod" asks, and Yes takes it out of the saved options
// without touching a file; "Zip and Publish" packs it and shows the publish page.
TEST_F(BrowserTest, OwnModsAreRemovedOnlyOnYesAndPublishedFromTheirEntry) {
    setPublishDateForTests(2026, 3, 7);
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        const std::string folder = root_ + "/own";
        std::filesystem::create_directories(folder + "/maps");
        testsupport::writeFile(folder + "/maps/home.map", "map");
        ModInfo own;
        own.isOwnMod = true;
        own.name = "Mine";
        own.folder = folder;
        own.description = folder;
        own.id = 12345;
        getOptions().ownMods = {own};
        getOptions().save();
        makeLauncher();
        boxes.clear();
        boxAnswer = yes;
        idle();
        click("My Mods");
        check([this] {
            EXPECT_EQ(colourOf("Click to edit"), 0xFF29DC11u);
            EXPECT_TRUE(shows("Open Mod Dir"));
        });
        click("Remove mod");
        idle();
        check([&] {
            EXPECT_EQ(boxes, std::vector<std::string>{
                                 "Remove mod?: Are you sure you want to remove the mod Mine? The files will not be "
                                 "deleted, and you can restore the mod by starting a new mod in the same directory."});
            EXPECT_EQ(getOptions().ownMods.empty(), yes);
            platform::reloadRegistryFiles();
            const auto saved = platform::RegistryKey("Software\\Tallowfen").readText("ownmods").value_or("");
            EXPECT_EQ(saved.empty(), yes) << saved;
            EXPECT_EQ(testsupport::readFile(folder + "/maps/home.map"), "map");
            EXPECT_EQ(drew("Mine"), !yes);
        });
        if (!yes) {
            click("Zip and Publish");
            idle();
            check([&] {
                EXPECT_EQ(launcher->page, kLauncherPublish);
                EXPECT_GT(launcher->zipSize, 0);
                EXPECT_TRUE(drew("Publish Your Mod"));
                EXPECT_TRUE(drew("1. Your mod has been zipped to " + launcher->zipPath +
                                 "\n2. Log into the Tallowfen mod server and upload your mod for others to download!"));
            });
        }
        EXPECT_TRUE(run());
        steps.clear();
    }
    getOptions().ownMods.clear();
    getOptions().save();
    setPublishDateForTests(0, 0, 0);
}

TEST_F(BrowserTest, ThePublishPageTellsAFailureAndATooLargeArchive) {
    const std::string failed = "Mod zipping failed! I guess you'd better zip it up yourself...";
    const std::string tooLarge =
        "The mod file was too large! The server won't accept files over 50 MB, unless you've been given special "
        "privileges...\nRemember that you can use the textures and the sounds from the main mod by referencing them, "
        "you don't need to copy them to your mod. Usually sound files take up most of the space.\nMake your mod "
        "smaller, then zip again.";
    struct Case {
        int64_t size;
        bool failed, tooLarge;
    };
    for (const Case& c : {Case{0, true, false}, Case{52428800, false, false}, Case{52428801, false, true}}) {
        SCOPED_TRACE(c.size);
        makeLauncher();
        launcher->page = kLauncherPublish;
        launcher->zipSize = c.size;
        launcher->zipPath = "/home/me/mods/mod/Mine_2026.03.07.zip";
        idle(2);
        check([&] {
            EXPECT_EQ(drew(failed), c.failed);
            EXPECT_EQ(drew(tooLarge), c.tooLarge);
            EXPECT_EQ(colourOf(tooLarge), c.tooLarge ? 0xFFFF0000u : 0u);
            EXPECT_TRUE(shows("Open server"));
        });
        EXPECT_TRUE(run());
        steps.clear();
    }
}

// The type icon above an entry's corner names the mod's type while the mouse is over it,
// and a click there plays nothing.
TEST_F(BrowserTest, TheTypeIconTellsTheTypeAndIsNoPartOfTheEntry) {
    makeLauncher();
    add({"Reed Boats", 2, 0, 0, true, 0});
    add({"Deep Fen", 1, 0, 0, true, 0})->type = "tc";
    const std::string addOn = "Add-On. Modifies the regular Tallowfen in some way.";
    const std::string conversion = "Total Conversion. A new game.";
    idle();
    click("Recently Updated");
    for (const auto& [name, tip, other] : {std::tuple<std::string, std::string, std::string>{"Reed Boats", addOn, conversion},
                                           {"Deep Fen", conversion, addOn}}) {
        // Into the icon's square where it overlaps the entry's body.
        auto at = std::make_shared<std::pair<int, int>>();  // the steps run later, in run()
        steps.push_back([at, name = name](View& v) {
            for (const View::ClickRegion& r : v.lastFrameClickRegions()) {
                if (r.label != name) continue;
                // Inside the body too: the square covers the body's corner.
                const int in = int(10.0f * v.getFontScale());
                *at = {r.x1 + in, r.y1 + in};
                platform::pushMouseMove(at->first, at->second);
                return true;
            }
            ADD_FAILURE() << "no entry " << name;
            return false;
        });
        idle();
        check([this, tip = tip, other = other] {
            EXPECT_TRUE(drew(tip));
            EXPECT_FALSE(drew(other));
        });
        steps.push_back([at](View&) {
            pushLeft(true, at->first, at->second);
            pushLeft(false, at->first, at->second);
            return true;
        });
        idle();
        check([this] { EXPECT_FALSE(launcher->startRequested); });
    }
    EXPECT_TRUE(run());
    EXPECT_EQ(logText().find("Play or install mod\n"), std::string::npos);
}

// "Browse" asks for the folder in its own prompt; "Create" names the first thing missing.
TEST_F(BrowserTest, BrowseAsksForTheFolderAndCreateSaysWhatIsMissing) {
    makeLauncher();
    idle();
    click("Create New Mod");
    click("Browse");  // the prompt runs its own frames from here
    steps.push_back([](View&) {
        platform::pushText("/home/me/mods/mod");
        return true;
    });
    idle();
    check([this] {
        EXPECT_TRUE(drew("Select Folder"));
        EXPECT_TRUE(drew("An absolute folder, for example /home/me/mods/mod"));
    });
    key(keys::kEnter);
    check([this] {
        EXPECT_EQ(launcher->modFolderInput, "/home/me/mods/mod");
        EXPECT_EQ(launcher->page, kLauncherCreateMod);
    });
    click("Create");
    check([this] {
        EXPECT_EQ(launcher->createStatusText, "No name!");
        EXPECT_EQ(colourOf("No name!"), 0xFFFF0000u);
        EXPECT_TRUE(getOptions().ownMods.empty());
    });
    EXPECT_TRUE(run());
}

// Create New Mod with names and folders typed as the window system hands them over (UTF-8),
// each on a new launcher: the folder made or imported is the one typed, named with its
// letters' UTF-8; a letter the game's text cannot hold is refused with its cause, and the
// folder above the typed one is never taken, written or registered.
TEST_F(BrowserTest, TypedNamesAndFoldersAreTheLettersTypedOrRefusedWithTheirCause) {
    namespace fs = std::filesystem;
    const std::string e = "\xC3\xA9";  // "é"
    const std::string chateau = root_ + "/mods/xCh\xC3\xA2teau";
    const std::string castle = "\xD0\x97\xD0\xB0\xD0\xBC\xD0\xBE\xD0\xBA";  // "Замок"
    const std::string person = root_ + "/omenc3";
    const std::string lostInName = "Name has a letter the game cannot keep (shown as a box)!";
    const std::string lostInFolder = "Directory has a letter the game cannot keep (shown as a box)!";
    struct Restore {
        std::string exeFolder = getModConfig().exeFolder;
        ~Restore() {
            getModConfig().exeFolder = exeFolder;
            getOptions().ownMods.clear();
            getOptions().save();
        }
    } restore;
    fs::create_directories(root_ + "/program/data");
    fs::copy_file(std::string(TALLOWFEN_SOURCE_DIR) + "/data/barebones.zip", root_ + "/program/data/barebones.zip");
    getModConfig().exeFolder = root_ + "/program/";
    // The modder's mod in a folder named with a letter beyond ASCII; a person's own files.
    testsupport::writeFile(chateau + "/script/installed.txt", "theirs");
    testsupport::writeFile(chateau + "/maps/keep.map", "mine");
    testsupport::writeFile(person + "/letter.txt", "a person's letter");
    fs::create_directories(person + "/photos");
    const testsupport::FolderSnapshot personBefore = testsupport::snapshotFolder(person);
    const testsupport::FolderSnapshot chateauBefore = testsupport::snapshotFolder(chateau);

    struct Case {
        std::string name, folder;  // typed, UTF-8
        std::string status;        // empty: made or imported
        std::string template_;     // "new": filled from the template; "import": kept as it was
    };
    const Case cases[] = {
        {"Reedwater", root_ + "/mods/reedwater", "", "new"},
        {"Caf" + e, root_ + "/mods/Caf" + e, "", "new"},
        {"Ch" + e, chateau, "", "import"},
        {"Omen", person + "/" + castle, lostInFolder, ""},
        {castle, root_ + "/mods/castle", lostInName, ""},
        {"Xx\xF0\x9F\x98\x80Yy", root_ + "/mods/xxyy", lostInName, ""},
    };
    // Each text into its box: the box pressed, let go a frame later, then typed into.
    auto typeInto = [this](int box, const std::string& text) {
        auto at = std::make_shared<std::pair<int, int>>();
        steps.push_back([box, at](View& v) {
            int seen = 0;
            for (const View::ClickRegion& r : v.lastFrameClickRegions()) {
                if (r.label != "edit box" || seen++ != box) continue;
                *at = {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
                platform::pushMouseMove(at->first, at->second);
                platform::pushMouseButton(1, true, at->first, at->second);
                return true;
            }
            ADD_FAILURE() << "no edit box " << box;
            return false;
        });
        steps.push_back([at](View&) {
            platform::pushMouseButton(1, false, at->first, at->second);
            return true;
        });
        steps.push_back([text](View&) {
            testsupport::pushTypedText(text);
            return true;
        });
        idle();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in " + c.folder.substr(root_.size()));
        const size_t modsBefore = getOptions().ownMods.size();
        makeLauncher();
        idle();
        click("Create New Mod");
        typeInto(0, c.name);
        typeInto(1, c.folder);
        click("Create");
        check([&] {
            EXPECT_EQ(launcher->createStatusText, c.status);
            if (!c.status.empty()) EXPECT_TRUE(drew(c.status)) << "the cause is shown";
        });
        run();
        if (!c.status.empty()) {
            EXPECT_EQ(getOptions().ownMods.size(), modsBefore) << "nothing registered";
            continue;
        }
        ASSERT_EQ(getOptions().ownMods.size(), modsBefore + 1);
        const ModInfo& mod = getOptions().ownMods.back();
        EXPECT_EQ(mod.folder, c.folder) << "the folder typed, as the file system names it";
        EXPECT_EQ(mod.name, platform::utf8ToLatin1(c.name)) << "the name as the game's text";
        if (c.template_ == "new")
            EXPECT_TRUE(fs::is_regular_file(c.folder + "/gui/logo.png")) << "filled from the template";
    }
    // Nothing but the folders typed below mods/; the modder's mod kept as it was, the
    // person's folder untouched by the refusal and by every launcher start after it.
    std::set<std::string> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ + "/mods"))
        made.insert(entry.path().filename().string());
    EXPECT_EQ(made, (std::set<std::string>{"reedwater", "Caf" + e, "xCh\xC3\xA2teau"}));
    EXPECT_EQ(testsupport::snapshotFolder(chateau), chateauBefore);
    EXPECT_EQ(testsupport::snapshotFolder(person), personBefore);
}

// The browser's pages with their entries, news and buttons keep the layout rules at the
// window size players use most.
class BrowserLayoutTest : public BrowserTest {
protected:
    void adjustScript(ScriptedView& script) override {
        BrowserTest::adjustScript(script);
        getOptions().screenWidth = 1280;
        getOptions().screenHeight = 720;
    }
};

TEST_F(BrowserLayoutTest, EveryBrowserPageIsSoundAt1280x720) {
    ModInfo own;
    own.isOwnMod = true;
    own.isInstalled = true;
    own.name = "Mine";
    own.folder = root_ + "/own";
    own.description = own.folder;
    own.id = 12345;
    getOptions().ownMods = {own};
    makeLauncher();
    ModInfo* a = add({"Marsh Lights", 1700000000, 4, 17, true, 1});
    a->description = "Lanterns drift over the reeds at night; follow them to the drowned chapel.";
    a->modder = "Reedwright";
    a->installedDate = 1600000000;
    ModInfo* b = add({"The Eel Court", 1600000000, 0, 3, false, 0});
    b->description = "A total conversion set in the courts beneath the fen.";
    b->type = "tc";
    b->filesize = 12 * 1024 * 1024;
    auto news = std::make_unique<ModInfo>();
    news->id = 900;
    news->name = "Patch notes";
    news->description = "The marsh paths are shorter now.";
    news->date = 1700000000;
    launcher->news.push_back(std::move(news));
    idle();
    for (const char* page : {"Main Game", "All Mods", "Installed Mods", "Recently Updated", "Highest Rated",
                             "Most Popular", "My Mods", "Create New Mod"}) {
        click(page);
        check([this, page] { EXPECT_EQ(layoutFaultsOfLastFrame(), "") << page; });
    }
    // The longest refusal the Create page says: the name of another own mod, 50 wide letters.
    check([this] {
        launcher->createStatusText = "Name shares its save folder with your mod \"" + std::string(50, 'W') + "\"!";
    });
    idle(2);
    check([this] { EXPECT_EQ(layoutFaultsOfLastFrame(), "") << "the longest refusal"; });
    check([this] { launcher->page = kLauncherPublish; });
    idle(2);
    check([this] { EXPECT_EQ(layoutFaultsOfLastFrame(), "") << "publish"; });
    EXPECT_TRUE(run());
    getOptions().ownMods.clear();
}

// ---- the workers ----

// The worker takes the list lock for every record it merges; the launcher sets the stop flag
// under the same lock and joins after releasing it, here while a long cached list merges.
TEST(ModScreen, StopsAWorkerThatTakesTheListLockWithoutDeadlock) {
    const auto dataHome = platform::localAppDataFolder();
    ASSERT_TRUE(dataHome);
    std::string list;
    for (int id = 1; id <= 5000; ++id) list += "<mod><id>" + std::to_string(id) + "</id></mod>";
    std::filesystem::create_directories(*dataHome + "/Tallowfen");
    testsupport::writeFile(*dataHome + "/Tallowfen/mods.txt", list);
    getOptions().modsEnabled = true;
    auto* launcher = new ModScreen();
    ASSERT_NE(launcher->modListThread, nullptr);
    launcher->startModListThread();
    testsupport::waitFor("the mod list worker to list the cached mods", [&] {
        std::lock_guard<std::mutex> lock(launcher->modListMutex);
        return launcher->mods.size() > 3;
    });
    delete launcher; // returns only when the worker has seen the flag and ended
    getOptions().modsEnabled = false;
    std::filesystem::remove_all(*dataHome + "/Tallowfen");
}

TEST(ModScreen, TheModListWorkerExistsOnlyWhenModsAreEnabled) {
    getOptions().modsEnabled = false;
    ModScreen launcher;
    EXPECT_EQ(launcher.modListThread, nullptr);
    launcher.startModListThread(); // nothing to start
    ASSERT_EQ(launcher.mods.size(), 1u);
    EXPECT_TRUE(launcher.mods[0]->isMainMod);
}

} // namespace
} // namespace launchertest
