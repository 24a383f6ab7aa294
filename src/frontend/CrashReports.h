#pragma once
// Crash reports with the player's consent. The crash hook (platform/CrashHook.h) leaves each
// report in a folder of its own under "<documents>/Tallowfen/crash_reports/". At the next
// start, before the launcher, `offerCrashReports` shows the reports not yet decided on in
// one box: what happened, what they hold (the log, the save slot's files), "Send" and
// "Don't send". "Send" posts each report as one multipart form to the web server's
// error-report path ("tallowfen_data/error2/") through the HTTP layer, on a worker, while
// the window shows "Sending..." and keeps pumping; closing the window cancels it. Only an
// https server (or the loopback test server) ever gets a report: with online services off,
// or another server, nothing is sent and the box says why ("Keep for later" or
// "Don't send"). A report the server took is marked "sent", a declined one "declined"
// (the file "decision.txt" in its folder, written safely); neither is offered again. A
// report whose upload failed stays undecided and is offered at a later start. Without a
// window to ask in nothing is decided and nothing is sent. Main thread (the upload's
// worker only sends).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class View;

// One report folder as the hook left it.
struct CrashReportFolder {
    std::string path;                // "<root>/<stamp>", no trailing "/"
    std::string name;                // the stamp
    std::string version;             // "Version: " of its "report.txt"
    std::string subject;             // "Subject: "
    std::string time;                // "Time: "
    std::string crash;               // "Signal: " and, when there is one, "Reason: "
    std::string logFile;             // the file the report lists as the log; "" none
    std::vector<std::string> files;  // every regular file in it, sorted (report.txt too)
    uint64_t bytes = 0;              // their size together
};

// The file whose presence marks a report decided; it holds "sent" or "declined".
extern const char* const kCrashReportDecisionFile;
// A start offers at most this many reports, the oldest first; the rest wait their turn.
constexpr std::size_t kMostOfferedCrashReports = 20;
// A report folder lists at most this many files; a larger report is not sent.
constexpr std::size_t kMostCrashReportFiles = 200;
constexpr uint64_t kMostCrashReportBytes = 64ull * 1024 * 1024;

// The undecided reports under `root` (no decision file), oldest first, at most
// kMostOfferedCrashReports. A missing root has none.
std::vector<CrashReportFolder> undecidedCrashReports(const std::string& root);
// "" when reports may be sent to the web server at `base` (a webServerBase answer); else
// why not, as the box says it.
std::string whyCrashReportsCannotBeSent(const std::string& base);
// Writes the decision file ("sent" or "declined"); false when it could not be written.
bool markCrashReport(const CrashReportFolder& report, const std::string& decision);

// The start's question (see above). The reports' root is platform::crashReportsFolder()
// unless `root` names another.
void offerCrashReports(View& view, const std::string& root = "");
