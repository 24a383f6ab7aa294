#pragma once
// Start-up and shut-down of the program: working folder, version, crash hook, log file,
// options, developer mode, updater, the engine's run, and the restart afterwards; the
// crash callback that adds the game's own context to every crash report.
// Main thread, except the crash callback, which runs on whichever thread crashed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/CrashHook.h"

class Updater;

// The program's entry: 0 after a normal run, 1 when start-up is refused or the graphics
// (window and device) could not be started.
int runProgram(int argc, char** argv);

// Developer mode: "devVersion.txt" could be opened in the program's folder at start.
bool isDevVersion();
// The updater; null before start-up creates it and after shut-down.
Updater* getUpdater();
// Logs "Game engine: Restarting.\n", sets the restart flag, saves the options and
// destroys the game window; the program starts itself again after the engine is gone.
void restartGame();
// Starts another program once the main loop has ended (the restart, the updater's
// hand-over): an argument vector, never a shell; the test hook's starter when one is set.
// `inherited`: a descriptor the program keeps (platform::startProgram), -1 for none.
bool startProgramAfterRun(const std::string& program, const std::vector<std::string>& arguments,
                          int inherited = -1);
// "%.3f": 1.0 becomes "1.000".
std::string versionToString(float version);

// The crash context: ids of the script condition, the script action and the actor being
// processed; -1 when none. Only the crash callback reads them.
extern int32_t currentScriptConditionId;
extern int32_t currentScriptActionId;
extern int32_t currentUpdatedActorId;

// Adds the context lines to the log, flushes it and attaches every file of the current
// save slot's folder to the report. Returns 1.
int crashCallback();

constexpr std::size_t kMaxProgramPathLength = 150;
constexpr int kVersionLineLimit = 50;

struct ProgramVersion {
    std::string text = "1.0";
    float number = 0.0f;
};
// The first line of the version file (at most 49 characters, leading blanks dropped, cut
// at ";") and its leading number; the defaults when the file won't open or is empty.
ProgramVersion readProgramVersion(const std::string& path);
// "log_" Y "_" M "_" D " " h "_" m "_" s ".txt", numbers without leading zeros.
std::string logFileName(int year, int month, int day, int hour, int minute, int second);

// The web address of the error-report path as start-up formed it; empty while online
// services are off. Reports go there only when the player says so at a later start
// (src/frontend/CrashReports.h).
std::string crashReportAddress();

// Tests replace the program's path and the calls that leave the process. Empty members
// keep the real ones.
struct ProgramStartHooks {
    std::string programPath;
    std::function<bool(const platform::CrashHookSettings&, std::string&)> installCrashHook;
    std::function<void()> uninstallCrashHook;
    std::function<void(const std::string& path, const std::string& description)> addFileToCrashReports;
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> startProgram;
};
void setProgramStartHooksForTests(ProgramStartHooks hooks);
// Developer mode as start-up would have found it.
void setDevVersionForTests(bool on);
// The updater getUpdater answers (the caller keeps it; null for none).
void setUpdaterForTests(Updater* testUpdater);
