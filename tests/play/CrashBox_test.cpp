// The crash-report box of a start after crashes whose save slot held many files, played from
// crashbox.play under the play driver against the loopback web server: the box names the
// first files of the report and counts the others, and shortens with "..." a name or a reason
// too wide for it, so its question, the server it names and both buttons show whole in the
// 1280 x 720 window (the script's layout check), and the upload still carries every file and
// the whole reason. Each run keeps its picture and logs in build/test-artefacts/play/<name>/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/CrashHook.h"
#include "support/PlayRunner.h"
#include "support/TempFolder.h"
#include "support/TestWebServer.h"

namespace crashbox {
namespace {

namespace fs = std::filesystem;

const std::string kScripts = std::string(TALLOWFEN_SOURCE_DIR) + "/tests/play/";

std::string describe(const playtest::PlayResult& r) {
    return "exit " + std::to_string(r.exitCode) + (r.exited ? "" : " (did not end by itself)") + "\nstderr:\n" +
           r.errors + "\nartefacts: " + r.artefacts;
}

// The save slot's files of each report: the player's file and 61 maps with the long names a
// mod may give them, longer than the report's folder, so the box is as wide as one and names
// one a line; with the summary and the log, as many files as a report sends. `wide`: names of
// 202 bytes, wider than the window at the largest text size.
std::map<std::string, std::string> slotFiles(bool wide) {
    std::map<std::string, std::string> files = {{"player.dat", "a saved player"}};
    const std::string stem = "the_old_causeway_over_the_drowned_reeds_where_the_lantern_men_walk_at_night_and_sing_to_the_fen_";
    for (int i = 0; i < 61; ++i) {
        std::string name = stem + std::to_string(10 + i);
        if (wide) name += "_" + std::string(202 - name.size() - 5, 'w');
        files[name + ".map"] = "map " + std::to_string(i);
    }
    return files;
}

// A crash's reason of 511 bytes without a blank, as wide as the window at any text size.
std::string wideReason() {
    std::string reason = "std::runtime_error:";
    while (reason.size() < 511) reason += "the_lantern_men_walk_at_night_";
    return reason.substr(0, 511);
}

// `count` reports as the crash hook leaves them in the player's documents, the oldest first
// by their folders' times, their save slots' files `slotFiles(wide)` and, when `wide`, with
// wideReason(); answers their folders.
std::vector<std::string> leaveReports(const std::string& home, int count, bool wide) {
    std::vector<std::string> folders;
    for (int i = 0; i < count; ++i) {
        const std::string folder =
            home + "/Documents/Tallowfen/crash_reports/2026-12-01_10-" + std::to_string(10 + i) + "-00";
        fs::create_directories(folder);
        testsupport::writeFile(folder + "/" + platform::kCrashReportMarkFile, platform::kCrashReportMarkText);
        std::string summary = "Version: 1.0\nSubject: Crash\nTime: 2026-12-01 10:" + std::to_string(10 + i) +
                              ":00\nSignal: SIGSEGV\n" + (wide ? "Reason: " + wideReason() + "\n" : "") +
                              "Files:\n  log.txt (Log File)\n";
        for (const auto& [name, bytes] : slotFiles(wide)) summary += "  " + name + " (" + name + ")\n";
        testsupport::writeFile(folder + "/report.txt", summary);
        testsupport::writeFile(folder + "/log.txt", "Game engine: Start game loop\n");
        for (const auto& [name, bytes] : slotFiles(wide)) testsupport::writeFile(folder + "/" + name, bytes);
        fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(100 - i));
        folders.push_back(folder);
    }
    return folders;
}

// One report of 64 files, and 20 such, at the usual text size and the largest, and 20 whose
// file names and reason are too wide for the box at the largest size: the box shows whole
// with the oldest report, Enter sends it whole, and the others wait undecided.
TEST(CrashBox, AReportOfManyFilesLeavesTheQuestionWholeAndIsSentWhole) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    struct Case {
        const char* name;
        int reports;
        bool largestText;
        bool wide; // 202-byte file names and a 511-byte reason
    };
    const Case cases[] = {
        {"crashbox_one", 1, false, false},
        {"crashbox_twenty", 20, false, false},
        {"crashbox_twenty_largest", 20, true, false},
        {"crashbox_wide_largest", 20, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestWebServer server;
        std::string why;
        ASSERT_TRUE(server.start(why)) << why;
        server.setRoutes({{"/tallowfen_data/error2/", testsupport::WebRoute(200, "OK\n")}});
        std::vector<std::string> decisions;
        playtest::PlayRun run;
        run.script = kScripts + "crashbox.play";
        run.name = c.name;
        run.secondsAllowed = 120;
        run.prepareHome = [&](const std::string& home) {
            leaveReports(home, c.reports, c.wide);
            if (c.largestText) {
                const std::string options = home + "/.config/Tallowfen/Software_Tallowfen.reg";
                testsupport::writeFile(options, testsupport::readFile(options) + "n fontScale=100\n");
            }
        };
        run.prepareGame = [&](const std::string& game) {
            testsupport::writeFile(game + "/data/webserver.txt", server.base() + "\n");
        };
        run.afterRun = [&](const std::string&, const std::string& home) {
            std::error_code ec;
            for (int i = 0; i < c.reports; ++i) {
                const std::string decision = home + "/Documents/Tallowfen/crash_reports/2026-12-01_10-" +
                                             std::to_string(10 + i) + "-00/decision.txt";
                decisions.push_back(fs::exists(decision, ec) ? testsupport::readFile(decision) : "none");
            }
        };
        const playtest::PlayResult r = playtest::runPlay(run);
        EXPECT_TRUE(r.exited && r.exitCode == 0) << describe(r);

        std::vector<testsupport::WebRequest> sent;
        for (const testsupport::WebRequest& request : server.requests())
            if (request.path == "/tallowfen_data/error2/") sent.push_back(request);
        ASSERT_EQ(sent.size(), 1u);
        std::map<std::string, std::string> files, fields;
        for (const testsupport::WebPart& part : sent[0].parts)
            (part.fileName.empty() ? fields[part.name] : files[part.fileName]) = part.data;
        EXPECT_EQ(files.size(), 64u);
        for (const auto& [name, bytes] : slotFiles(c.wide)) EXPECT_EQ(files[name], bytes) << name;
        EXPECT_EQ(fields["crash"], c.wide ? "SIGSEGV, " + wideReason() : "SIGSEGV");
        EXPECT_EQ(files.count("report.txt") + files.count("log.txt"), 2u);
        ASSERT_EQ(decisions.size(), std::size_t(c.reports));
        for (std::size_t i = 0; i < decisions.size(); ++i) EXPECT_EQ(decisions[i], i == 0 ? "sent\n" : "none") << i;
    }
}

} // namespace
} // namespace crashbox
