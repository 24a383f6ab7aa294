#pragma once
// The launcher: the screen of every program start and of every return from a game, with
// the list of installed mods and of those the web server offers, and its worker threads
// (mod-list download, installer, likes). `ModScreenRender` runs its own frame loop: the
// left column of buttons (LauncherColumn.cpp) and one page beside it (settings, credits,
// and the mod browser's pages), until the player picks something to play or leaves.
// Workers are stopped by setting their stop flag under their lock; they are joined only
// after that lock is released (the mod-list worker takes the same lock to deliver).
// Main thread, except the workers' `run`.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ModInfo.h"
#include "engine/Thread.h"
#include "frontend/ModListLoad.h"

class LoadedTexture;
class ModPictureCache;
class ScrollBar;
class View;
namespace platform {
class DiscardFolder;
class LockFile;
}

// The installer: downloads and installs the queued mods one at a time, also while a game
// runs (ModInstaller.cpp). A package goes to "<base>/<id>.download" (a whole 2xx answer of
// exactly the record's filesize), is unpacked into a fresh "<base>/<id>.staging" with
// "version.txt" written there, and only a staging folder holding "script/installed.txt"
// takes the place of "<base>/<id>" (a folder exchange); the old tree is moved at once into
// the attempt's own discard folder ("<base>/.tallowfen-discard-<six letters>"), which goes
// with its contents while the installer is idle. Any failure
// sets the record's error and leaves the old installation as it was; temporary files go
// after every attempt, and those of an earlier run when the installer starts. An attempt
// holds the mod's lock ("<base>/<id>.lock") throughout: another running game's start leaves
// that mod's files alone, and its attempt at the same mod waits. Nothing is requested while
// online services are off (queued records wait).
class ModInstaller : public openutils::Thread {
public:
    // `modListMutex` guards the texts of the records (the mod-list worker rewrites them);
    // the installer copies them under it when it takes a record.
    // Main thread (it reads the program's version from ModConfig and whether online
    // services are on).
    explicit ModInstaller(std::mutex* modListMutex = nullptr);
    ~ModInstaller() override;
    void run() override;
    // Queues the record unless it is queued already: its updating field set to the flag,
    // installing set, progress 0. Main thread; the record must never move.
    void enqueue(ModInfo* mod, bool updating);
    // Mods are queued for download or installation and online services are on (offline,
    // queued records only wait: nothing is under way).
    bool isBusy() {
        std::lock_guard<std::mutex> guard(lock);
        return !queue.empty() && !offline;
    }
    // The record is queued while online services are off: it waits, and nothing is under way.
    bool waitsOffline(const ModInfo* mod) {
        std::lock_guard<std::mutex> guard(lock);
        return offline && std::find(queue.begin(), queue.end(), mod) != queue.end();
    }
    // Sets stop under the lock and wakes the run; the owner joins after this returns. A
    // running download is cancelled.
    void setStopFlag();
    // The log lines of failed installations since the last call, oldest first (the
    // installer's thread may not write the log; the launcher's frame takes them).
    std::vector<std::string> takeLogLines();

    std::mutex lock;      // guards queue and the log lines; stop is set under it
    std::atomic<bool> stop{false};
    // Online services are off: queued records wait ("Online services are off"). Set when
    // the installer is made and by its run at each look at the queue.
    std::atomic<bool> offline{false};
    std::vector<ModInfo*> queue; // the record being installed first

private:
    // One attempt at the first queued record; its id (taken under the mod-list mutex).
    int32_t installFirst(ModInfo& mod, const std::string& base);
    // Moves a staging folder with the "installed" marker into the mod's place and marks the
    // record installed, both under the mod-list mutex; false when it has no marker or the
    // exchange fails.
    bool exchangeInstalledFolder(ModInfo& mod, int32_t date, const std::string& staging, const std::string& target);
    bool pause(int milliseconds);
    // Removes the discard folders this run made or took over from a killed one (`discards_`)
    // with the trees set aside in them, entry by entry, until done, stopped, or a record can
    // be fetched.
    void removeDiscarded();
    // A discard folder of this run's own (an attempt's, the start's): made in `base` when a
    // tree first goes there, kept with the others until it is removed.
    platform::DiscardFolder& newDiscardFolder(const std::string& base);

    // Takes the mod's lock for an attempt (`held`), waiting while another running game holds
    // it, and clears what a killed attempt left beside it; false when the attempt goes no
    // further: stopped (the record stays queued), or failed (the lock could not be made, or
    // something of someone else's stands at the lock's name or a side name: the record names
    // every one, the log says what each is).
    bool lockForAttempt(ModInfo& mod, int32_t id, const std::string& base, platform::LockFile& held,
                        platform::DiscardFolder& discard);
    // Fails the attempt as something in the way: `inTheWay` (names in `base`) on the record,
    // the log saying of each that the game did not make it (of "<id>.lock", `lockCause` when
    // given) and asking to move them away.
    void failInTheWay(ModInfo& mod, int32_t id, const std::string& base, const std::vector<std::string>& inTheWay,
                      const std::string& lockCause);
    // Records the failure on the record (with what stood in the way, under the mod-list
    // mutex) and a log line with its cause.
    void fail(ModInfo& mod, int32_t id, ModInstallFailure kind, const std::string& cause,
              const std::vector<std::string>& inTheWay = {});
    // Keeps a line for the log (`takeLogLines`).
    void note(const std::string& line);

    std::mutex* modListMutex_;
    const float programVersion_; // taken from ModConfig on the main thread
    std::condition_variable wake_;
    std::vector<std::string> logLines_;  // under lock
    // The discard folders waiting for their removal: each attempt's, the start's, and those a
    // killed run left (`platform::takeOverLeftDiscardFolders`). The installer's thread only,
    // as the five below.
    std::vector<std::unique_ptr<platform::DiscardFolder>> discards_;
    bool discardsWaiting_ = true;         // something may have been set aside since the last removal
    bool discardRefused_ = false;         // the last removal of set-aside trees was refused
    bool discardRefusalLogged_ = false;   // the log has said so since the last removal went through
    uint32_t discardRefusedAt_ = 0;       // the tick count of that refusal
    uint32_t discardRetryWait_ = 0;       // how long after it the removal is tried again
};

// Test hook: the installer's package writes fail once this many bytes were written (0: never).
void setInstallerWriteLimitForTests(std::size_t bytes);

// Sends one like at a time to the web server ("tallowfen_data/like/?mod=<id>"); its answer
// is not read. The launcher gives it the newest waiting like when it is done.
class LikeThread : public openutils::Thread {
public:
    LikeThread();
    ~LikeThread() override;
    void run() override;
    // The mod of the next run; clears done. Only while done (no run under way).
    void setMod(int32_t id) {
        modId = id;
        done = false;
    }
    std::atomic<bool> done{true};       // no like is being sent
    std::atomic<bool> cancelled{false}; // ends a running request (the launcher is going)
    int32_t modId = 0;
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
    // Writes the lines the mod-list worker left for the game's log (each launcher frame and
    // after the worker was joined). Not while holding the mod-list mutex.
    void writeWorkerLog();

    std::mutex modListMutex;
    // Records are allocated one by one and never move, removed or freed while the launcher
    // exists: the installer's queue and the browser's pages refer to them. mods[0] is the
    // main content. Guarded by modListMutex (the installation fields are atomics).
    ModList mods;
    ModList news;
    ModListLoad* modListThread = nullptr; // only when mods are enabled
    ModInstaller* installer = nullptr;
    LikeThread* likeThread = nullptr;
    std::vector<int32_t> likeQueue; // liked mods not yet sent, newest last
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
    // The browser's list pictures: decoded off the main thread, held only while shown.
    std::unique_ptr<ModPictureCache> pictures;
    ScrollBar* pageScrollBar = nullptr;   // the browser pages'; only while a page needs it
    // The height (screen fractions) of everything the list page `measuredPage` drew in its
    // last whole frame; the page's scroll range follows it (-1: no page measured yet).
    int measuredPage = -1;
    float measuredPageHeight = 0.0f;
    ScrollBar* textSizeSlider = nullptr;  // exists only while the settings page is shown
    // The Create New Mod page's texts; they keep their values between visits.
    std::string modNameText;    // as the box shows it
    std::string modFolderText;
    std::string modNameInput;   // the boxes' live texts (what "Create" takes)
    std::string modFolderInput;
    std::string createStatusText;
    // The publish page's archive and its size in bytes (0: packing failed).
    std::string zipPath;
    int64_t zipSize = 0;
};

// Runs the launcher until the player picks a mod (false; the mod is then active) or quits
// (true: the window was closed or "Exit"). "Continue Last Save" also sets pendingSaveSlot.
bool ModScreenRender(ModScreen* launcher);

// The launcher's button (screen fractions): outline and fill, or the hover fill while the
// mouse is over it (0: none); the text 10 pixels in, centred vertically. True on the frame
// it is pressed, or with onRelease (a button that opens a box or prompt of its own loop) on
// the frame it is released, so that loop sees no part of the click.
bool ModScreenButton(ModScreen* launcher, const std::string& text, uint32_t fill, uint32_t outline, uint32_t hoverFill,
                     int font, double x1, double y1, double x2, double y2, bool onRelease = false);

// The pages, each given the left edge of the page area (a screen fraction).
void ModScreenRenderDisplaySettings(ModScreen* launcher, float left);
void ModScreenRenderCredits(ModScreen* launcher, float left);
void ModScreenRenderMods(ModScreen* launcher, float left);
void ModScreenRenderCreateMod(ModScreen* launcher, float left);
void ModScreenRenderPublish(ModScreen* launcher, float left);

// One entry of a browser page: the record's frame, picture, texts, state line, info column
// and buttons, with its clicks; the entry's bottom (top + 135 pixels). A null record draws
// nothing and answers the top. Call while holding the mod-list mutex.
float ModScreenRenderMod(ModScreen* launcher, ModInfo* mod, float left, float right, float top);
// One news entry (its link opens on a click); its bottom (top + 100 pixels).
float ModScreenRenderNews(ModScreen* launcher, ModInfo* news, float left, float right, float top);
// The browser's orders, each "a before b": date newest first; likes per download (below 1
// download counts as 1) highest first; downloads most first. Used with a stable sort.
bool compareModDate(const ModInfo* a, const ModInfo* b);
bool compareModRating(const ModInfo* a, const ModInfo* b);
bool compareModDownloads(const ModInfo* a, const ModInfo* b);

// Tests replace the whole launcher run; an empty function restores it.
void setModScreenRenderForTests(std::function<bool(ModScreen&)> render);
// Tests look at each presented launcher frame (and push the next input); an empty
// function removes the hook.
void setLauncherFrameHookForTests(std::function<void(View&)> hook);
