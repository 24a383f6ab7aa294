#pragma once
// The auto-updater. A version check on its own thread reads the update list of the game's
// web server (line 1 the newest version, line 2 the package's address, line 3 the package's
// base64 Ed25519ph signature). The update dialog, opened by the launcher, asks, downloads
// the package on a worker into a private temporary file, checks its signature against the
// game's public key ("data/update_key.pub"), unpacks it into a private folder and, once the
// main loop has ended, hands over to the package's "Updater" program. Without a usable key
// or signature the update is only announced. No downloaded program ever runs unless its
// package verified.
// Main thread; the workers publish their results under a lock (the check) or as atomics
// (the download).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/Thread.h"

namespace platform {
class FolderInUse;
}

// What a finished check found; the check publishes it once, under the lock.
struct UpdateListResult {
    bool received = false;  // a complete 2xx list arrived
    float newestVersion = 0.0f;
    std::string packageUrl;
    std::string signature;
    // The check failed: what the launcher shows ("" when the list arrived) and the cause.
    std::string failure;
    std::string failureCause;
};

class GetUpdateVersionThread : public openutils::Thread {
public:
    GetUpdateVersionThread();
    ~GetUpdateVersionThread() override;
    void run() override;

    std::string address;                       // set before start
    std::atomic<bool> finished{false};
    std::atomic<bool>* checkingFlag = nullptr;  // the updater's; cleared when the check ends
    std::atomic<bool> cancel{false};            // ends a running transfer (the updater goes)

    // Takes what the last run published (once); false when nothing new is there.
    bool takeResult(UpdateListResult& out);

private:
    std::mutex resultLock_;
    bool resultReady_ = false;
    UpdateListResult result_;
};

// The update list's lines as the check reads them: "\n"-separated, each line without its
// trailing CR and blanks; line 1's leading number, line 2 the package address, line 3 the
// signature. A text whose line 1 holds no version (versionAsOffered above 0) or that names no
// package is no update list: the result is a failed check ("Update check failed") with why.
UpdateListResult parseUpdateList(const std::string& text);

// A version in the one form the updater knows it by: the three decimals the dialog offers and
// the package's signature names ("%.3f"), read back ("1.0064" is 1.006). Versions are compared
// only in this form: the offered against the running one, and a mod's required game version
// against the running game's. Anything that is not a finite number is no version (0).
double versionAsOffered(float version);

class Updater {
public:
    // `keyPath`: the public key file ("<program folder>data/update_key.pub"); empty, missing
    // or not a key: updates are only announced. Removes what killed runs left in the
    // temporary folder: package and unpack folders the updater made and stamped that no
    // running download or updater program marks (never a person's file or folder).
    Updater(const std::string& programFolder, const std::string& programFileName, const std::string& updateListAddress,
            float version, const std::string& keyPath = "");
    // Ends a running check and joins it.
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Records that a check is running and starts the check (after joining an earlier one).
    void startVersionCheck();
    bool isUpdateAccepted() const { return updateAccepted_; }
    // A newer version than ours is offered with a package. Versions are compared in the
    // three decimals the dialog offers and the package is signed for ("1.0064" is 1.006).
    bool isUpdateAvailable();
    // The update list came with a version and a package.
    bool isListReceived();
    // The offered package was downloaded in this run and refused by its checks (its
    // signature, its size, its archive or its updater program): the same offer (version,
    // address and signature) is not made again in this run; a different one is.
    bool isUpdateRefused();
    // The game can install the offered update itself: a usable key and a signature line.
    bool canInstallUpdate();
    // The update dialog (a modal loop of its own). Without a window to show it in (or with
    // dialogs off) it closes at once as "Remind me later" would.
    void runUpdateDialog();
    // Starts "<unpack folder>Updater" with the one argument programFolder + programFileName,
    // through an argument vector (never a shell); only after an accepted (verified) update.
    bool launchUpdaterProgram();

    std::string programFolder;
    std::string programFileName;
    std::string updateListAddress;
    float version = 0.0f;
    bool checkRunning = false;
    int checksStarted = 0;
    // The check runs: set when it is started, cleared when it ends.
    std::atomic<bool> checking{false};
    // What the last finished check found (main thread; taken from the check when it ends).
    float newestVersion = 0.0f;
    std::string packageUrl;
    std::string packageSignature;
    // What the last finished check could not do ("" when it read the list): the launcher's
    // update line shows it; the log has the cause.
    std::string checkFailure;
    bool dialogRequested = false;  // the launcher wants the update dialog
    bool dismissed = false;        // the player put the update off in this run
    // Where the accepted package was unpacked ("<tmp>/Tallowfen<ms>/"); empty until then.
    std::string unpackFolder;

    bool checkFinished() const { return versionThread_.finished; }
    // Waits for the running check.
    void joinVersionCheck() { versionThread_.join(); }
    // Tests: an update counts as downloaded, verified and unpacked into the folder.
    void acceptUpdateForTests(const std::string& folder) {
        unpackFolder = folder;
        updateAccepted_ = true;
    }

private:
    // Takes the check's result once it has ended.
    void collectCheck();
    GetUpdateVersionThread versionThread_;
    std::string updateKey_;  // base64 public key; empty when none is usable
    bool updateAccepted_ = false;
    // The offer whose package was refused in this run.
    bool refused_ = false;
    float refusedVersion_ = 0.0f;
    std::string refusedPackageUrl_;
    std::string refusedSignature_;
    // The accepted unpack folder's mark, handed down to the updater program at the hand-over.
    std::unique_ptr<platform::FolderInUse> unpackMark_;
};

// The update dialog's texts.
// A package whose signature does not verify.
extern const char* const kUpdateRefusedText;
// The download's worker could not be started.
extern const char* const kUpdateStartFailedText;
extern const char* const kUpdateAnnouncementText;
// Tests: the pause between a finished unpack and the dialog's completion (2000 ms).
void setUpdateCompletionPauseForTests(uint32_t milliseconds);
// Tests: a lower cap on the package's bytes (0 restores 1 GiB), the bytes the last download
// wrote into its temporary file, and the prefix of the name of that file's folder.
void setUpdatePackageLimitForTests(uint64_t bytes);
uint64_t updatePackageBytesWrittenForTests();
const char* updatePackagePrefixForTests();
