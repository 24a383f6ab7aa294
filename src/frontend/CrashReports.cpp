#include "frontend/CrashReports.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>

#include "engine/GameLog.h"
#include "engine/StepHook.h"
#include "engine/Thread.h"
#include "frontend/FrontendPalette.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "platform/CrashHook.h"
#include "platform/FolderExchange.h"
#include "platform/FolderHandle.h"
#include "platform/SafeWrite.h"
#include "platform/UserFolders.h"
#include "platform/WebServer.h"
#include "platform/WholeFile.h"
#include "platform/net/Http.h"

const char* const kCrashReportDecisionFile = "decision.txt";

namespace crashreports {
namespace {

using frontendpalette::kBlack;
using frontendpalette::kWhite;

namespace fs = std::filesystem;

constexpr const char* kErrorReportPath = "tallowfen_data/error2/";
constexpr uint64_t kMostSummaryBytes = 64 * 1024;

// The value of the line "<key>: ..." of the summary; "" when there is none.
std::string summaryValue(const std::string& summary, const std::string& key) {
    std::size_t at = 0;
    while (at < summary.size()) {
        std::size_t end = summary.find('\n', at);
        if (end == std::string::npos) end = summary.size();
        const std::string line = summary.substr(at, end - at);
        if (line.rfind(key + ": ", 0) == 0) return line.substr(key.size() + 2);
        at = end + 1;
    }
    return {};
}

// Lists the report's files and reads its summary, all through its folder opened once.
bool readReport(std::shared_ptr<const platform::FolderHandle> folder, const fs::path& path, CrashReportFolder& report) {
    report.path = path.string();
    report.name = path.filename().string();
    report.folder = std::move(folder);
    std::vector<platform::FolderEntry> entries;
    if (!report.folder->list(entries)) return false;
    bool tooMany = false;
    for (const platform::FolderEntry& entry : entries) {
        // Only the report's own files: no link is followed, no file that also has a name
        // elsewhere (a hard link) is taken, no sub-folder sent; the hook's mark is no part of it.
        if (entry.kind != platform::FolderEntry::Kind::File || entry.names != 1) continue;
        if (entry.name == platform::kCrashReportMarkFile) continue;
        if (report.files.size() >= kMostCrashReportFiles) {
            tooMany = true;
            break;
        }
        report.files.push_back(entry.name);
        report.bytes += entry.bytes;
    }
    std::sort(report.files.begin(), report.files.end());
    std::vector<uint8_t> bytes;
    std::string summary;
    // Read as the listing takes a file (its own, of one name), also when the listing stopped early.
    if (platform::readWholeFileIn(*report.folder, "report.txt", kMostSummaryBytes, bytes,
                                  platform::WholeFileLinks::Refused) == platform::WholeFileRead::Read)
        summary.assign(bytes.begin(), bytes.end());
    report.version = summaryValue(summary, "Version");
    report.subject = summaryValue(summary, "Subject");
    report.time = summaryValue(summary, "Time");
    report.crash = summaryValue(summary, "Signal");
    const std::string reason = summaryValue(summary, "Reason");
    if (!reason.empty()) report.crash += report.crash.empty() ? reason : ", " + reason;
    for (const std::string& name : report.files)
        if (summary.find("\n  " + name + " (Log File)") != std::string::npos) report.logFile = name;
    if (tooMany) {
        report.unsendable = "it holds more than " + std::to_string(kMostCrashReportFiles) + " files";
        report.files.clear();
        report.bytes = 0;
    } else if (report.bytes > kMostCrashReportBytes) {
        report.unsendable =
            "it is larger than " + std::to_string(kMostCrashReportBytes / (1024 * 1024)) + " MiB";
    }
    return true;
}

// The files of the save slot a report holds: every file but its summary and its log.
std::vector<std::string> slotFilesOf(const CrashReportFolder& report) {
    std::vector<std::string> slotFiles;
    for (const std::string& name : report.files)
        if (name != "report.txt" && name != report.logFile) slotFiles.push_back(name);
    return slotFiles;
}

// "a, b and c": the first `mostNamed` names, the others counted ("a, b and 60 more files";
// "62 files" when none is named).
std::string nameList(const std::vector<std::string>& names, std::size_t mostNamed) {
    const std::size_t named = std::min(mostNamed, names.size());
    std::vector<std::string> parts(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(named));
    const std::size_t others = names.size() - parts.size();
    if (others > 0)
        parts.push_back(std::to_string(others) + (parts.empty() ? "" : " more") + (others == 1 ? " file" : " files"));
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

// What a report holds: the first `mostNamed` files of its save slot named, the others counted.
std::string contents(const CrashReportFolder& report, std::size_t mostNamed) {
    const std::vector<std::string> slotFiles = slotFilesOf(report);
    const bool hasSummary = std::find(report.files.begin(), report.files.end(), "report.txt") != report.files.end();
    std::string text = hasSummary ? "the crash's summary (report.txt)" : "no summary";
    if (!report.logFile.empty()) text += ", the game's log (" + report.logFile + ")";
    if (slotFiles.empty()) text += " and no save slot files";
    else text += " and the files of the save slot in use (" + nameList(slotFiles, mostNamed) + ")";
    return text;
}

std::string whenOf(const CrashReportFolder& report) {
    const std::string when = report.time.empty() ? report.name : report.time;
    return report.crash.empty() ? when : when + ", " + report.crash;
}

std::string hostOf(const std::string& base) {
    const std::size_t scheme = base.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t end = base.find('/', start);
    return base.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The question about the reports that can be sent: every report named, and of each the
// first `mostFiles` files of its save slot (the others counted).
std::string boxText(const std::vector<CrashReportFolder>& reports, std::size_t mostFiles, const std::string& root,
                    const std::string& base, const std::string& blocker) {
    std::string text;
    if (reports.size() == 1) {
        const CrashReportFolder& report = reports.front();
        text = "Tallowfen stopped unexpectedly during an earlier run (" + whenOf(report) +
               "). A report of it was kept on this computer in " + report.path + ". It holds " +
               contents(report, mostFiles) + ".\n\n";
    } else {
        text = "Tallowfen stopped unexpectedly in " + std::to_string(reports.size()) +
               " earlier runs. Reports of them were kept on this computer in " + root + ":\n";
        for (const CrashReportFolder& report : reports)
            text += "- " + report.name + " (" + whenOf(report) + "): " + contents(report, mostFiles) + ".\n";
        text += "\n";
    }
    const char* it = reports.size() == 1 ? "it" : "them";
    if (blocker.empty())
        text += std::string("Send ") + it + " to Tallowfen's makers (" + hostOf(base) +
                ") to help them mend the fault? Nothing is sent unless you choose \"Send\".";
    else
        text += std::string("Nothing can be sent: ") + blocker + ". \"Keep for later\" asks again at a later start.";
    return text;
}

// The question about the reports that can never be sent.
std::string unsendableText(const std::vector<CrashReportFolder>& reports, const std::string& root) {
    std::string text = reports.size() == 1
                           ? "A crash report kept on this computer in " + root + " cannot be sent:\n"
                           : std::to_string(reports.size()) + " crash reports kept on this computer in " + root +
                                 " cannot be sent:\n";
    for (const CrashReportFolder& report : reports)
        text += "- " + report.name + " (" + whenOf(report) + "): " + report.unsendable + ".\n";
    text += reports.size() == 1 ? "\nDelete it from this computer? \"Keep\" asks again at a later start."
                                : "\nDelete them from this computer? \"Keep\" asks again at a later start.";
    return text;
}

// Sends the reports one after the other, each as one multipart form.
class CrashReportUpload : public openutils::Thread {
public:
    CrashReportUpload() : openutils::Thread("CrashReportUpload") {}
    ~CrashReportUpload() override {
        cancel = true;
        join();
    }
    void run() override {
        for (std::size_t i = 0; i < reports.size() && !cancel; ++i) causes[i] = send(reports[i]);
        finished = true;
    }

    // Set before start.
    std::string address;
    std::vector<CrashReportFolder> reports;
    // Written by the run before `finished`: "" sent, else why not (for the log and the box);
    // "-" not tried.
    std::vector<std::string> causes;
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};

private:
    std::string send(const CrashReportFolder& report) {
        if (!report.unsendable.empty()) return report.unsendable;
        if (!report.folder) return "its folder was not opened";
        std::vector<platform::HttpField> fields = {
            {"application", "Tallowfen"},
            {"version", report.version},
            {"subject", report.subject},
            {"report", report.name},
            {"crash", report.crash},
        };
        // Only the files the box named, each read here as the report's own file, in the
        // folder the box named: a name that became a link, or a file that got another name,
        // stops the report.
        std::vector<platform::HttpFilePart> files;
        uint64_t total = 0;
        for (const std::string& name : report.files) {
            std::vector<uint8_t> bytes;
            const platform::WholeFileRead read =
                platform::readWholeFileIn(*report.folder, name, kMostCrashReportBytes - total, bytes,
                                          platform::WholeFileLinks::Refused);
            if (read == platform::WholeFileRead::TooLarge)
                return "it has grown larger than " + std::to_string(kMostCrashReportBytes / (1024 * 1024)) + " MiB";
            if (read != platform::WholeFileRead::Read) return name + " is no longer a file of the report's own";
            total += bytes.size();
            platform::HttpFilePart part;
            part.fieldName = "file" + std::to_string(files.size() + 1);
            part.fileName = name;
            part.data.assign(bytes.begin(), bytes.end());
            const bool text = name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
            part.contentType = text ? "text/plain" : "application/octet-stream";
            files.push_back(std::move(part));
        }
        if (cancel) return "the upload was cancelled";
        const platform::HttpAnswer answer = platform::httpPostMultipart(address, fields, files, &cancel, 64 * 1024);
        if (answer.isComplete2xx()) return {};
        if (answer.cancelled) return "the upload was cancelled";
        if (answer.complete && answer.status >= 300 && answer.status <= 399)
            return "the server sent it on to another address (status " + std::to_string(answer.status) +
                   "), and a report goes only to the address you agreed to";
        if (answer.complete) return "the server answered with status " + std::to_string(answer.status);
        return answer.error;
    }
};

// How the sending ended.
enum class Sending { Finished, StoppedByPlayer, WindowClosed };

// Runs the upload while the window shows that it does. Esc or a closed window cancels it;
// the reports not yet sent stay undecided.
Sending sendWithProgress(View& view, CrashReportUpload& upload) {
    try {
        upload.start();
    } catch (const openutils::ThreadException&) {
        for (std::string& cause : upload.causes) cause = "the upload's thread could not be started";
        return Sending::Finished;
    }
    view.endInputFrame();
    const std::string sending =
        upload.reports.size() == 1 ? "Sending the crash report..." : "Sending the crash reports...";
    Sending how = Sending::Finished;
    while (!upload.finished) {
        if (!view.pumpMessages()) {
            how = Sending::WindowClosed;
            upload.cancel = true;
            break;
        }
        if (how == Sending::Finished && view.isKeyPressed(keys::kEscape)) {
            // The transfer notices the flag within about a second; the frames go on meanwhile.
            how = Sending::StoppedByPlayer;
            upload.cancel = true;
        }
        const float lineH = view.getFontHeight(kBodyFont);
        view.drawTextBox(0.1f, 0.5f - 1.6f * lineH, 0.9f, 0.5f + 1.6f * lineH,
                         how == Sending::StoppedByPlayer ? std::string("Stopping...") : sending, kBodyFont, kWhite);
        view.presentGuiFrame(kBlack);
        platform::sleepMilliseconds(1);
    }
    upload.join();
    view.clearKeys();
    view.clearMouseButtons();
    return how;
}

// "(N more reports wait for a later start.)" after a box's question; "" for none.
std::string waitingLine(std::size_t waiting, const char* which) {
    if (waiting == 0) return {};
    return "\n(" + std::to_string(waiting) + (waiting == 1 ? " more report" : " more reports") + which +
           (waiting == 1 ? " waits" : " wait") + " for a later start.)";
}

// How much of the reports a box names: the first `reports` of them, and of each at most
// `files` files of its save slot (the others counted).
struct Naming {
    std::size_t reports = 0;
    std::size_t files = kMostCrashReportFiles;
};

// The box's text, and whether it shows whole in the window with its buttons.
struct BoxShown {
    std::string text;
    bool whole = false;
};

// Names less of the reports than `naming` does: one report fewer, down to the oldest alone;
// then, where the box names the files (`namesFiles`), one of that report's files fewer
// named, down to none (all counted). False when nothing more can be left out.
bool nameLess(Naming& naming, const std::vector<CrashReportFolder>& reports, bool namesFiles) {
    if (naming.reports > 1) {
        --naming.reports;
        return true;
    }
    if (!namesFiles || reports.empty()) return false;
    naming.files = std::min(naming.files, slotFilesOf(reports.front()).size());
    if (naming.files == 0) return false;
    --naming.files;
    return true;
}

// Names of `reports` as much as lets their question (`textOf` a naming and the count of the
// reports that wait) show whole in the window with its buttons, at least the oldest report:
// the reports past those named wait for a later start, as those past the box's bounds do,
// and a report's files past those named are counted. A word too wide for the box (a long
// file name, a reason without blanks) is shortened with "..." in the text shown; the report
// sent stays whole. Answers the text, and whether even the least naming still does not show
// whole (a window too small).
template <typename TextOf>
BoxShown keepWhatTheWindowShows(View& view, std::vector<CrashReportFolder>& reports, std::size_t waitingBeyond,
                                bool namesFiles, const std::string& yesLabel, const std::string& noLabel,
                                const TextOf& textOf) {
    Naming naming;
    naming.reports = reports.size();
    BoxShown shown;
    shown.text = view.fitBoxWords(textOf(naming, waitingBeyond));
    while (!(shown.whole = view.questionBoxShowsWhole("Tallowfen crashed", shown.text, yesLabel, noLabel)) &&
           nameLess(naming, reports, namesFiles))
        shown.text = view.fitBoxWords(textOf(naming, waitingBeyond + reports.size() - naming.reports));
    reports.resize(naming.reports);
    return shown;
}

// The reports that can never be sent: named with the reason (those the window shows, the
// others counted), deleted or kept as the player chooses (Enter keeps them: only the
// "Delete" button deletes). Answers how many it named; none when the box had no answer.
std::size_t askAboutUnsendable(View& view, std::vector<CrashReportFolder> unsendable, const std::string& root) {
    GameLog& log = getGameLog();
    const std::string text = keepWhatTheWindowShows(
        view, unsendable, 0, /*namesFiles=*/false, "Delete", "Keep",
        [&](const Naming& naming, std::size_t waiting) {
            const auto end = unsendable.begin() + static_cast<std::ptrdiff_t>(naming.reports);
            return unsendableText(std::vector<CrashReportFolder>(unsendable.begin(), end), root) +
                   waitingLine(waiting, " that cannot be sent");
        }).text;
    bool answered = false;
    const bool remove = view.questionBox("Tallowfen crashed", text, "Delete", "Keep", &answered,
                                         /*enterAnswersYes=*/false);
    view.clearKeys();
    view.clearMouseButtons();
    if (!answered) {
        log.writeText("Crash reports: no answer; nothing is sent\n");
        return 0;
    }
    for (const CrashReportFolder& report : unsendable) {
        const bool deleted = remove && deleteCrashReport(report);
        log.writeText("Crash reports: ").writeText(report.path).writeText(" cannot be sent (")
            .writeText(report.unsendable)
            .writeText(!remove ? "); kept\n" : deleted ? "); deleted\n" : "); it could not be deleted\n");
    }
    return unsendable.size();
}

// Keeps the oldest reports whose files the box can name; answers how many of the `left`
// undecided reports (these among them) then wait for a later start.
std::size_t keepThoseTheBoxNames(std::vector<CrashReportFolder>& reports, std::size_t left) {
    std::size_t named = 0, offered = 0;
    while (offered < reports.size() && named + reports[offered].files.size() <= kMostNamedCrashReportFiles)
        named += reports[offered++].files.size();
    reports.resize(offered);
    return left > offered ? left - offered : 0;
}

// The answer that sends nothing: "Don't send" marks the reports declined; "Keep for later"
// leaves them for a later start.
void decideWithoutSending(const std::vector<CrashReportFolder>& reports, bool declined, const std::string& blocker) {
    GameLog& log = getGameLog();
    if (!declined) {
        log.writeText("Crash reports: kept for later; nothing can be sent: ").writeText(blocker).writeText("\n");
        return;
    }
    for (const CrashReportFolder& report : reports) {
        const bool marked = markCrashReport(report, "declined");
        log.writeText("Crash reports: not sent, as the player chose: ").writeText(report.path)
            .writeText(marked ? "\n" : " (its decision could not be written)\n");
    }
}

// "Send": the upload while the window shows it, each report marked "sent" when the server
// took it; a failure is logged and, unless the player stopped the sending, shown.
void sendReports(View& view, const std::vector<CrashReportFolder>& reports, const std::string& base) {
    GameLog& log = getGameLog();
    CrashReportUpload upload;
    upload.address = platform::onlineAddress(base, kErrorReportPath);
    upload.reports = reports;
    upload.causes.assign(reports.size(), "-");
    const Sending how = sendWithProgress(view, upload);
    std::string failures;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const std::string& cause = upload.causes[i];
        if (cause.empty()) {
            const bool marked = markCrashReport(reports[i], "sent");
            log.writeText("Crash reports: sent ").writeText(reports[i].path).writeText(" to ").writeText(upload.address)
                .writeText(marked ? "\n" : " (its decision could not be written)\n");
            continue;
        }
        const std::string why = cause == "-" ? std::string("the upload ended before it") : cause;
        log.writeText("Crash reports: ").writeText(reports[i].path).writeText(" could not be sent to ")
            .writeText(upload.address).writeText(": ").writeText(why).writeText("\n");
        if (failures.empty()) failures = why;
    }
    if (how == Sending::StoppedByPlayer)
        log.writeText("Crash reports: the sending was stopped with Esc; the rest stay for a later start\n");
    // The player who stopped the sending, or closed the window, is not told what they did.
    if (!failures.empty() && how == Sending::Finished)
        view.messageBox("Crash report",
                        view.fitBoxWords("The crash report could not be sent: " + failures +
                                         ". It stays on this computer and is offered again at a later start."),
                        true);
}

// The question about the reports that can be sent (those the window shows, the others
// counted), and what its answer does.
void askAndSend(View& view, std::vector<CrashReportFolder> reports, const std::string& root, std::size_t waiting) {
    const std::string base = platform::webServerBase(platform::workingFolder());
    const std::string blocker = whyCrashReportsCannotBeSent(base);
    const std::string yesLabel = blocker.empty() ? "Send" : "Keep for later";
    const BoxShown box = keepWhatTheWindowShows(
        view, reports, waiting, /*namesFiles=*/true, yesLabel, "Don't send",
        [&](const Naming& naming, std::size_t waitingThen) {
            const auto end = reports.begin() + static_cast<std::ptrdiff_t>(naming.reports);
            return boxText(std::vector<CrashReportFolder>(reports.begin(), end), naming.files, root, base, blocker) +
                   waitingLine(waitingThen, "");
        });
    bool answered = false;
    // Enter answers "Send" only to a question the window shows whole; in a window too small
    // for it only the button sends.
    const bool yes = view.questionBox("Tallowfen crashed", box.text, yesLabel, "Don't send", &answered,
                                      /*enterAnswersYes=*/box.whole);
    view.clearKeys();
    view.clearMouseButtons();
    if (!answered) {
        // A closed window, or no window to ask in, is no answer: the reports wait.
        getGameLog().writeText("Crash reports: no answer; nothing is sent\n");
        return;
    }
    if (!yes || !blocker.empty()) decideWithoutSending(reports, !yes, blocker);
    else sendReports(view, reports, base);
}

} // namespace
} // namespace crashreports

std::vector<CrashReportFolder> undecidedCrashReports(const std::string& root, std::size_t* undecidedInAll) {
    namespace fs = std::filesystem;
    std::vector<CrashReportFolder> reports;
    if (undecidedInAll) *undecidedInAll = 0;
    if (root.empty()) return reports;
    std::error_code ec;
    // The stamps are local times; the folders' own times give the order.
    std::vector<std::pair<fs::file_time_type, fs::path>> dated;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
        if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
        dated.emplace_back(fs::last_write_time(entry.path(), ec), entry.path());
    }
    std::sort(dated.begin(), dated.end());
    std::size_t undecided = 0;
    for (const auto& [when, path] : dated) {
        // Each folder opened once, never through a link; only the hook's own undecided reports
        // count, and only the first ones are read (at most one open folder per report kept).
        auto folder = std::make_shared<platform::FolderHandle>();
        if (!folder->open(path.string()) || folder->holds(kCrashReportDecisionFile) ||
            !platform::isCrashHookReportFolder(*folder, path.filename().string()))
            continue;
        if (reports.size() >= kMostOfferedCrashReports) {
            ++undecided;
            continue;
        }
        CrashReportFolder report;
        if (!crashreports::readReport(std::move(folder), path, report)) continue;
        reports.push_back(std::move(report));
        ++undecided;
    }
    if (undecidedInAll) *undecidedInAll = undecided;
    return reports;
}

std::string whyCrashReportsCannotBeSent(const std::string& base) {
    if (base.empty()) return "online services are off (no data/webserver.txt, no TALLOWFEN_WEB_SERVER)";
    if (!platform::isHttpsOrLoopback(base))
        return "the web server (" + base + ") is not reached over https, and crash reports go only over https";
    return {};
}

bool markCrashReport(const CrashReportFolder& report, const std::string& decision) {
    return report.folder && platform::safeWriteFileIn(*report.folder, kCrashReportDecisionFile, decision + "\n");
}

bool deleteCrashReport(const CrashReportFolder& report) {
    // Only the folder that was found, removed through the folder opened then: a link or
    // another folder put in its place, before or during the removal, stays with all it holds.
    return report.folder && platform::removeOpenFolderTree(*report.folder, report.path);
}

void offerCrashReports(View& view, const std::string& rootOverride) {
    const std::string root = rootOverride.empty() ? platform::crashReportsFolder() : rootOverride;
    std::size_t undecided = 0;
    const std::vector<CrashReportFolder> found = undecidedCrashReports(root, &undecided);
    if (found.empty()) return;
    reportStep("offerCrashReports");
    getGameLog().writeText("Crash reports: ").writeInt(static_cast<int32_t>(undecided))
        .writeText(" not yet decided on in ").writeText(root).writeText("\n");

    // Those that can never be sent first, then the question about the others.
    std::vector<CrashReportFolder> unsendable, reports;
    for (const CrashReportFolder& report : found) (report.unsendable.empty() ? reports : unsendable).push_back(report);
    // Every report neither box names waits for a later start, and is counted.
    std::size_t asked = 0;
    if (!unsendable.empty() && (asked = crashreports::askAboutUnsendable(view, unsendable, root)) == 0) return;
    const std::size_t waiting = crashreports::keepThoseTheBoxNames(reports, undecided - asked);
    if (reports.empty()) return;
    crashreports::askAndSend(view, reports, root, waiting);
}
