// The launcher through its own frame loop on the scripted view at 1024 x 768: each pump
// of the loop runs the next step of a test's script, which reads what the frame before
// drew (the clickable regions and texts) and pushes the player's input as the window
// system would. A script that runs out closes the window. Also its workers: stopped under
// their lock and joined after its release.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameEngine.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "frontend/ModScreen.h"
#include "frontend/Updater.h"
#include "graphics/GuiFixture.h"
#include "graphics/KeyCodes.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "platform/UserFolders.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"

namespace launchertest {
namespace {

using Step = std::function<bool(View&)>;  // false closes the window

class LauncherTest : public guitest::GuiFixture {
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
            return boxAnswer;
        };
    }

    // Each pump notes what the frame before drew, then runs the next step.
    bool pump(View& v) {
        ++pumps;
        regions.clear();
        for (const View::ClickRegion& r : v.lastFrameClickRegions()) regions.push_back(r.label);
        texts.clear();
        for (const guilayout::FrameItem& item : v.lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text) texts.push_back(item.command.text);
        if (steps.empty()) return false;
        Step step = std::move(steps.front());
        steps.pop_front();
        return step(v);
    }
    bool shows(const std::string& label) const {
        return std::find(regions.begin(), regions.end(), label) != regions.end();
    }
    bool drew(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }

    // Steps: a frame without input; a click on the region with the label the frame before
    // drew (the step fails the test when there is none); a key press.
    void idle(int frames = 1) {
        for (int i = 0; i < frames; ++i) steps.push_back([](View&) { return true; });
    }
    void click(const std::string& label) {
        steps.push_back([this, label](View& v) {
            for (const View::ClickRegion& r : v.lastFrameClickRegions()) {
                if (r.label != label) continue;
                const int x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
                pushLeft(true, x, y);
                pushLeft(false, x, y);
                return true;
            }
            ADD_FAILURE() << "no \"" << label << "\" was drawn";
            return false;
        });
        idle();  // the click's frame
    }
    void key(int virtualKey) {
        steps.push_back([virtualKey](View&) {
            platform::pushKeyEvent(virtualKey, true);
            platform::pushKeyEvent(virtualKey, false);
            return true;
        });
        idle();
    }
    void check(std::function<void()> what) {
        steps.push_back([what](View&) {
            what();
            return true;
        });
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
    std::deque<Step> steps;
    std::vector<std::string> regions, texts;
    std::vector<std::string> boxes;
    bool boxAnswer = false;
    int pumps = 0;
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
    };
    const Case cases[] = {
        {"Exit, nothing queued", false, false, false, false, true},
        {"Esc, nothing queued", true, false, false, false, true},
        {"Exit, queued, No", false, true, false, true, false},
        {"Esc, queued, No", true, true, false, true, false},
        {"Exit, queued, Yes", false, true, true, true, true},
        {"Esc, queued, Yes", true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        boxAnswer = c.answer;
        makeLauncher();
        if (c.queued) queueInstall(launcher->mods[0].get());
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
        EXPECT_EQ(launcher->installer->stop, true) << "leaving stops the installer";
        steps.clear();
    }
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
    for (;;) {
        std::lock_guard<std::mutex> lock(launcher->modListMutex);
        if (launcher->mods.size() > 3) break;
    }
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
