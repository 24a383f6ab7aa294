#pragma once
// The auto-updater: a version check on its own thread against the update list of the
// game's web server. For now the check finds nothing, the update dialog does not open
// (asking for it counts as putting the update off), and no downloaded program is ever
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
    std::atomic<bool>* checkingFlag = nullptr;  // the updater's; cleared when the check ends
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
    // A newer version than ours is offered with a package.
    bool isUpdateAvailable() const { return newestVersion > version && !packageUrl.empty(); }
    // The update list came with a version and a package.
    bool isListReceived() const { return newestVersion > 0.0f && !packageUrl.empty(); }
    // The update dialog; for now it closes at once as "Remind me later" would: dismissed
    // set, dialogRequested cleared.
    void runUpdateDialog();
    // Starts nothing: no downloaded program runs. Logs that and returns false.
    bool launchUpdaterProgram();

    std::string programFolder;
    std::string programFileName;
    std::string updateListAddress;
    float version = 0.0f;
    bool checkRunning = false;
    int checksStarted = 0;
    // The check runs: set when it is started, cleared when it ends.
    std::atomic<bool> checking{false};
    // The list's newest version and its package (none found for now).
    float newestVersion = 0.0f;
    std::string packageUrl;
    bool dialogRequested = false;  // the launcher wants the update dialog
    bool dismissed = false;        // the player put the update off in this run

    bool checkFinished() const { return versionThread_.finished; }
    // Waits for the running check.
    void joinVersionCheck() { versionThread_.join(); }

private:
    GetUpdateVersionThread versionThread_;
    bool updateAccepted_ = false;
};
