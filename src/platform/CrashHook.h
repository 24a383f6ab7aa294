#pragma once
// The game's own crash hook. Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, on
// an alternate stack) and std::terminate run the crash callback once (first crash only),
// then copy the added files into "<documents>/Tallowfen/crash_reports/<Y_M_D h_m_s>/" with
// a "report.txt", restart the program with "/restart" when asked, and re-raise with the
// default action, so the process dies of its signal (an uncaught exception: SIGABRT).
// The hook itself sends nothing: a report waits in its folder until the next start asks
// the player whether to send it (src/frontend/CrashReports.h). A run started by a crash
// restart never restarts again. SIGTERM is left alone (it is a normal quit).
//
// A crash on another thread while one is being handled waits for the process to end; a
// crash inside the callback or the report skips that step and goes on with the next, and
// so does a step that outlives its deadline (a lock the crash left taken, say the heap's
// after a crash inside free, would otherwise hang the callback for good).
#include <functional>
#include <string>

namespace platform {

class FolderHandle;

struct CrashHookSettings {
    std::string appName;
    std::string appVersion;
    std::string subject;
    bool restartAfterCrash = false;
    std::string restartArgument = "/restart";
    // Seconds each step of the crash handling (callback, report, restart) may take before
    // it is given up and the next one starts; at least 1.
    int stepDeadlineSeconds = 10;
};

// False and `error` filled when the hook cannot be installed. Installing again replaces
// the settings. The calling thread gets the alternate stack.
bool installCrashHook(const CrashHookSettings& settings, std::string& error);
void uninstallCrashHook();
// Gives the calling thread (not the one that installed the hook) an alternate stack, so
// a stack overflow there still reaches the hook; uninstall before the thread ends.
bool installCrashHookForThread();
void uninstallCrashHookForThread();
void setCrashCallback(std::function<void()> callback);
// The file is copied into every later report under its own name.
void addFileToCrashReports(const std::string& path, const std::string& description);
// Runs the same path as a real crash (SIGSEGV raised on purpose).
[[noreturn]] void testCrash();
// True when this process was started by a crash restart (it never restarts again).
bool startedByCrashRestart();
// Noting the command line lets the hook tell a crash restart ("/restart").
void noteCommandLine(int argc, char** argv);
// The folder that holds the report folders: "<documents>/Tallowfen/crash_reports"; empty
// without a documents folder.
std::string crashReportsFolder();

// The file the hook writes into every report folder it makes, first of all (a crash in the
// middle of the report still leaves its folder marked), holding kCrashReportMarkText: what
// tells the hook's folders from anything else in the reports' folder (own mods named
// "crash_reports" before that name was refused keep their saves there). It is no part of
// the report itself.
extern const char* const kCrashReportMarkFile;
extern const char* const kCrashReportMarkText;
// True when the open folder, named `name` in the reports' folder, is a report folder the
// hook wrote: it holds the mark, a file of its own (no link, no other name) with the mark's
// text; or, written before the hook marked its folders, a "report.txt" of its own in the
// hook's form ("Application: " first, a "Signal: " line) whose "Time: " is the folder's
// name (with "_<n>" after it when several crashes shared a second).
bool isCrashHookReportFolder(const FolderHandle& folder, const std::string& name);

} // namespace platform
