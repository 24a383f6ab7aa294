#pragma once
// The mod-list worker: fills the launcher's mod and news lists from the cached list and the
// web server's, then fetches the mods' pictures. One run per launcher visit; it never waits.
// Stop: the launcher sets the stop flag while it holds the mod-list mutex; the run ends
// before its next record or picture. Runs on its own thread; the lists are shared with the
// main thread under the mod-list mutex.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/ModInfo.h"
#include "engine/Thread.h"

// A list of records that never move (each allocated on its own).
using ModList = std::vector<std::unique_ptr<ModInfo>>;

class ModListLoad : public openutils::Thread {
public:
    explicit ModListLoad(std::mutex& listMutex);
    ~ModListLoad() override;
    void run() override;

    // The launcher's lists; set before every start.
    void setLists(ModList* mods, ModList* news);
    // Call while holding the mod-list mutex.
    void setStopFlag() { stop = true; }

    // Guarded by the mod-list mutex.
    bool stop = false;
    // A test hook: the worker keeps delivering (nothing) until it is stopped.
    bool holdUntilStopped = false;
    std::atomic<int> deliveries{0};

private:
    std::mutex& listMutex_;
    ModList* mods_ = nullptr;
    ModList* news_ = nullptr;
};
