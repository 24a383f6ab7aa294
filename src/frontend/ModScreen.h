#pragma once
// The launcher: the list of installed mods and of those the web server offers, with its
// worker threads (mod-list download, installer, likes). For now a stand-in: the lists
// hold the main content only, the mod-list download finds nothing, and `ModScreenRender`
// picks the main content at its first run and quits at every later one.
// Workers are stopped by setting their stop flag under their lock; they are joined only
// after that lock is released (the mod-list worker takes the same lock to deliver).
// Main thread, except the workers' `run`.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/ModInfo.h"
#include "engine/Thread.h"
#include "frontend/ModListLoad.h"

class ModInstaller : public openutils::Thread {
public:
    ~ModInstaller() override;
    void run() override;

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

class ModScreen {
public:
    ModScreen();
    // Stops and joins the workers (flag under the lock, join after release), frees the lists.
    ~ModScreen();
    ModScreen(const ModScreen&) = delete;
    ModScreen& operator=(const ModScreen&) = delete;

    // When the mod-list worker exists: logs "Game engine: Start mod list thread\n" and
    // starts it (after joining its earlier run).
    void startModListThread();

    std::mutex modListMutex;
    // Records are allocated one by one and never move, removed or freed while the launcher
    // exists: the installer's queue and the browser's pages refer to them. mods[0] is the
    // main content. Guarded by modListMutex (the installation fields are atomics).
    ModList mods;
    ModList news;
    ModListLoad* modListThread = nullptr; // only when mods are enabled
    ModInstaller* installer = nullptr;
    LikeThread* likeThread = nullptr;
    int startPage = 0;  // 1: the mod list page
    int renders = 0;    // runs of ModScreenRender
};

// Runs the launcher until the player picks a mod (false; the mod is then active) or quits
// (true). It may set pendingSaveSlot.
bool ModScreenRender(ModScreen* launcher);

// Tests replace the stand-in's choice; an empty function restores it.
void setModScreenRenderForTests(std::function<bool(ModScreen&)> render);
