#pragma once
// Crash reports with the player's consent. The crash hook (platform/CrashHook.h) leaves each
// report in a folder of its own under "<documents>/Tallowfen/crash_reports/". At the next
// start, before the launcher, `offerCrashReports` shows the reports not yet decided on in
// one box that names each report and the files it would send (as many as the window shows
// whole with the question, the others counted), "Send" and "Don't send".
// "Send" posts each report as one multipart form to the web server's error-report path
// ("tallowfen_data/error2/") through the HTTP layer, on a worker, while the window shows
// "Sending..." and keeps pumping; Esc or closing the window cancels it. Only an https
// server (or the loopback test server) ever gets a report, and only at the address the
// player agreed to (an upload follows no redirect): with online services off, or another
// server, nothing is sent and the box says why ("Keep for later" or "Don't send"). A
// report the server took is marked "sent", a declined one "declined" (the file
// "decision.txt" in its folder, written safely); neither is offered again. A report whose
// upload failed or was stopped stays undecided and is offered at a later start. Only the
// report's own files are read: regular files with no other name, no link followed. A report
// that can never be sent (too large, too many files) is named with the reason in a box of
// its own before the question, which lets the player delete it or keep it (Enter keeps it;
// only the "Delete" button deletes). Without a window
// to ask in nothing is decided and nothing is sent. Main thread (the upload's worker only
// sends).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class View;

namespace platform {
class FolderHandle;
}

// One report folder as the hook left it.
struct CrashReportFolder {
    std::string path;                // "<root>/<stamp>", no trailing "/"
    // The folder, opened once when the report was found (never through a link at its name):
    // its files are listed and read, and its decision written, through this, so a folder
    // renamed, removed or swapped for a link afterwards gives nothing else in its place.
    std::shared_ptr<const platform::FolderHandle> folder;
    std::string name;                // the stamp
    std::string version;             // "Version: " of its "report.txt"
    std::string subject;             // "Subject: "
    std::string time;                // "Time: "
    std::string crash;               // "Signal: " and, when there is one, "Reason: "
    std::string logFile;             // the file the report lists as the log; "" none
    std::vector<std::string> files;  // the report's own files, sorted (report.txt too): regular,
                                     // no link, no other name; what "Send" sends
    uint64_t bytes = 0;              // their size together
    std::string unsendable;          // "" when it can be sent; else why it never can
};

// The file whose presence marks a report decided; it holds "sent" or "declined".
extern const char* const kCrashReportDecisionFile;
// A start offers at most this many reports, the oldest first; the rest wait their turn.
constexpr std::size_t kMostOfferedCrashReports = 20;
// The box tells of every file it would send, at most this many in all (a report that alone
// holds more can never be sent); reports past that wait for a later start.
constexpr std::size_t kMostNamedCrashReportFiles = 64;
constexpr std::size_t kMostCrashReportFiles = kMostNamedCrashReportFiles;
// A report larger than this (its files together) can never be sent.
constexpr uint64_t kMostCrashReportBytes = 64ull * 1024 * 1024;

// The undecided reports under `root` (no decision file), oldest first, at most
// kMostOfferedCrashReports; those that can never be sent come with their reason
// (`unsendable`). Only the folders the crash hook wrote are reports
// (platform::isCrashHookReportFolder); every other folder there is left alone. A missing
// root has none. `undecidedInAll`, when given, gets how many undecided reports lie there,
// those past the first kMostOfferedCrashReports too (counted, not read).
std::vector<CrashReportFolder> undecidedCrashReports(const std::string& root, std::size_t* undecidedInAll = nullptr);
// "" when reports may be sent to the web server at `base` (a webServerBase answer); else
// why not, as the box says it.
std::string whyCrashReportsCannotBeSent(const std::string& base);
// Writes the decision file ("sent" or "declined") into the report's open folder; false
// when it could not be written.
bool markCrashReport(const CrashReportFolder& report, const std::string& decision);
// Deletes the report's folder (a link inside is removed, never followed) while its path
// still names the folder that was found; false, and nothing deleted, when the path now
// names anything else (a link, another folder), or when it could not be deleted whole.
bool deleteCrashReport(const CrashReportFolder& report);

// The start's question (see above). The reports' root is platform::crashReportsFolder()
// unless `root` names another.
void offerCrashReports(View& view, const std::string& root = "");
