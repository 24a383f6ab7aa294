#pragma once
// The launcher: the screen of every program start and of every return from a game, with
// the list of installed mods and of those the web server offers, and its worker threads
// (mod-list download, installer, likes). `ModScreenRender` runs its own frame loop: the
// left column of buttons (LauncherColumn.cpp) and one page beside it (settings, credits,
// and the mod browser's pages), until the player picks something to play or leaves.
// Workers are stopped by setting their stop flag under their lock; they are joined only
// after that lock is released (the mod-list worker takes the same lock to deliver).
// Main thread, except the workers' `run`.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ModInfo.h"
#include "engine/Thread.h"
#include "frontend/ModListLoad.h"

class LoadedTexture;
class ScrollBar;
class View;

// The installer: for now it only queues (downloads and installation come with the mod
// browser).
class ModInstaller : public openutils::Thread {
public:
    ~ModInstaller() override;
    void run() override;
    // Mods are queued for download or installation.
    bool isBusy() {
        std::lock_guard<std::mutex> guard(lock);
        return !queue.empty();
    }

    std::mutex lock;      // guards stop and queue
    bool stop = false;
    std::vector<ModInfo*> queue;
};

class LikeThread : public openutils::Thread {
public:
    ~LikeThread() override;
    void run() override { done = true; }
    std::atomic<bool> done{false};
};

// The launcher's pages (ModScreen::page); any other value is a mod list without a heading.
enum LauncherPage : int {
    kLauncherRecentlyUpdated = 0,
    kLauncherInstalledMods = 1,
    kLauncherSettings = 2,
    kLauncherMainGame = 3,
    kLauncherAllMods = 4,
    kLauncherHighestRated = 5,
    kLauncherMostPopular = 6,
    kLauncherCreateMod = 7,
    kLauncherMyMods = 8,
    kLauncherPublish = 9,
    kLauncherCredits = 10,
};

// A display size the settings page offers.
struct LauncherResolution {
    uint32_t width = 0, height = 0, refreshRate = 0, bitsPerPixel = 0;
};

class ModScreen {
public:
    // Page 3, or 4 when mods are enabled and shown in the main menu; the main content's
    // record at mods[0]; the installer started.
    ModScreen();
    // Stops and joins the workers (flag under the lock, join after release), frees the lists.
    ~ModScreen();
    ModScreen(const ModScreen&) = delete;
    ModScreen& operator=(const ModScreen&) = delete;

    // When the mod-list worker exists: logs "Game engine: Start mod list thread\n" and
    // starts it (after joining its earlier run).
    void startModListThread();
    // Turns mods on (and shows them in the main menu); makes and starts the mod-list worker
    // when there is none yet.
    void enableMods();

    std::mutex modListMutex;
    // Records are allocated one by one and never move, removed or freed while the launcher
    // exists: the installer's queue and the browser's pages refer to them. mods[0] is the
    // main content. Guarded by modListMutex (the installation fields are atomics).
    ModList mods;
    ModList news;
    ModListLoad* modListThread = nullptr; // only when mods are enabled
    ModInstaller* installer = nullptr;
    LikeThread* likeThread = nullptr;
    int page = kLauncherMainGame;  // survives between visits
    bool startRequested = false;   // the player chose something to play: the loop ends
    std::string programFolder;     // ends in its separator
    // The settings page's display sizes; filled on its first frame.
    std::vector<LauncherResolution> resolutions;
    // Loaded at each start of ModScreenRender, released when a game starts.
    LoadedTexture* likeTexture = nullptr;
    LoadedTexture* likedTexture = nullptr;
    LoadedTexture* titlePictureTexture = nullptr;
    LoadedTexture* playTexture = nullptr;
    LoadedTexture* addOnTexture = nullptr;
    LoadedTexture* conversionTexture = nullptr;
    // Loaded on first use; the credits picture goes with the others.
    LoadedTexture* makerLogo = nullptr;
    LoadedTexture* creditsPicture = nullptr;
    ScrollBar* pageScrollBar = nullptr;   // the browser pages' (none yet)
    ScrollBar* textSizeSlider = nullptr;  // exists only while the settings page is shown
};

// Runs the launcher until the player picks a mod (false; the mod is then active) or quits
// (true: the window was closed or "Exit"). "Continue Last Save" also sets pendingSaveSlot.
bool ModScreenRender(ModScreen* launcher);

// The launcher's button (screen fractions): outline and fill, or the hover fill while the
// mouse is over it (0: none); the text 10 pixels in, centred vertically. True on the frame
// it is clicked.
bool ModScreenButton(ModScreen* launcher, const std::string& text, uint32_t fill, uint32_t outline, uint32_t hoverFill,
                     int font, double x1, double y1, double x2, double y2);

// The pages, each given the left edge of the page area (a screen fraction).
void ModScreenRenderDisplaySettings(ModScreen* launcher, float left);
void ModScreenRenderCredits(ModScreen* launcher, float left);
void ModScreenRenderMods(ModScreen* launcher, float left);
void ModScreenRenderCreateMod(ModScreen* launcher, float left);
void ModScreenRenderPublish(ModScreen* launcher, float left);

// Tests replace the whole launcher run; an empty function restores it.
void setModScreenRenderForTests(std::function<bool(ModScreen&)> render);
// Tests look at each presented launcher frame (and push the next input); an empty
// function removes the hook.
void setLauncherFrameHookForTests(std::function<void(View&)> hook);
