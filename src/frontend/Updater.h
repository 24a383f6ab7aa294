#pragma once
// The auto-updater: a version check on its own thread against the update list of the
// game's web server. For now the check finds nothing, and no downloaded program is ever
// started (self-update stays off until packages are signed and checked).
// Main thread; the check's result fields are polled from the main thread.
#include <atomic>
#include <string>

#include "engine/Thread.h"

class GetUpdateVersionThread : public openutils::Thread {
public:
    GetUpdateVersionThread();
    ~GetUpdateVersionThread() override;
    void run() override;

    std::string address;                 // set before start
    std::atomic<bool> finished{false};
    std::atomic<bool> updateFound{false};
};

class Updater {
public:
    Updater(const std::string& programFolder, const std::string& programFileName, const std::string& updateListAddress,
            float version);
    // Joins the version-check thread.
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Records that a check is running and starts the check (after joining an earlier one).
    void startVersionCheck();
    bool isUpdateAccepted() const { return updateAccepted_; }
    // Starts nothing: no downloaded program runs. Logs that and returns false.
    bool launchUpdaterProgram();

    std::string programFolder;
    std::string programFileName;
    std::string updateListAddress;
    float version = 0.0f;
    bool checkRunning = false;
    int checksStarted = 0;

    bool checkFinished() const { return versionThread_.finished; }
    // Waits for the running check.
    void joinVersionCheck() { versionThread_.join(); }

private:
    GetUpdateVersionThread versionThread_;
    bool updateAccepted_ = false;
};
