#include "frontend/Updater.h"

#include "engine/GameLog.h"
#include "engine/StandInCalls.h"

GetUpdateVersionThread::GetUpdateVersionThread() : openutils::Thread("GetUpdateVersionThread") {}

GetUpdateVersionThread::~GetUpdateVersionThread() {
    join();
}

void GetUpdateVersionThread::run() {
    // No update list is fetched yet: the check finds nothing.
    updateFound = false;
    finished = true;
    if (checkingFlag) *checkingFlag = false;
}

Updater::Updater(const std::string& folder, const std::string& fileName, const std::string& listAddress, float v)
    : programFolder(folder), programFileName(fileName), updateListAddress(listAddress), version(v) {
    noteStandInCall("Updater::Updater " + programFolder);
}

Updater::~Updater() {
    versionThread_.join();
    noteStandInCall("Updater::~Updater");
}

void Updater::startVersionCheck() {
    checkRunning = true;
    ++checksStarted;
    noteStandInCall("Updater::startVersionCheck");
    versionThread_.join();
    versionThread_.finished = false;
    versionThread_.address = updateListAddress;
    versionThread_.checkingFlag = &checking;
    checking = true;
    versionThread_.start();
}

bool Updater::launchUpdaterProgram() {
    noteStandInCall("Updater::launchUpdaterProgram");
    getGameLog().writeText("Game engine: Self-update is off; no downloaded program is started.\n");
    return false;
}

void Updater::runUpdateDialog() {
    noteStandInCall("Updater::runUpdateDialog");
    dismissed = true;
    dialogRequested = false;
}
