// The crash hook, seen from outside: a child program crashes in several ways; each run
// must call the callback once, leave its report folder and die of its signal, and a
// run asked to restart comes back exactly once with "/restart".
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CrashHook.h"
#include "platform/FolderHandle.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testsupport::readFile;

namespace {

struct Ending {
    int signal = 0;    // the signal the run died of, 0 when it exited
    int exitCode = -1; // its exit code when it exited
};

// Starts the child in a harness process that adopts the child's descendants, so the
// restarted run is reaped as well. Returns how every run ended, in order.
std::vector<Ending> runCrashChild(const std::string& mode, bool restart, const std::string& folder,
                                  const std::string& documents) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t harness = fork();
    if (harness == 0) {
        close(pipeEnds[0]);
        signal(SIGCHLD, SIG_DFL);
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        alarm(60);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[1]);
            setenv("CRASH_CHILD_MODE", mode.c_str(), 1);
            setenv("CRASH_CHILD_DIR", folder.c_str(), 1);
            setenv("CRASH_CHILD_RESTART", restart ? "1" : "0", 1);
            setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
            if (chdir(folder.c_str()) != 0) _exit(126);
            execl(CRASH_CHILD_PATH, CRASH_CHILD_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
        for (;;) {
            int status = 0;
            const pid_t ended = waitpid(-1, &status, 0);
            if (ended < 0 && errno == EINTR) continue;
            if (ended < 0) break;
            char line[64];
            const int length = std::snprintf(line, sizeof(line), "%d %d\n",
                WIFSIGNALED(status) ? WTERMSIG(status) : 0, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            if (write(pipeEnds[1], line, static_cast<size_t>(length)) != length) _exit(1);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(harness, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the harness did not finish";
    std::vector<Ending> endings;
    std::istringstream lines(text);
    Ending ending;
    while (lines >> ending.signal >> ending.exitCode) endings.push_back(ending);
    return endings;
}

std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> lines;
    if (!testsupport::fileExists(path)) return lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<fs::path> reportFolders(const std::string& documents) {
    std::vector<fs::path> folders;
    const fs::path root = fs::path(documents) / "Tallowfen" / "crash_reports";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

struct CrashCase {
    const char* mode;
    int signal;
    const char* reportLine;
};

} // namespace

TEST(CrashHook, EveryKindOfCrashReportsOnceAndDiesOfItsSignal) {
    const CrashCase cases[] = {
        {"segv", SIGSEGV, "Signal: SIGSEGV (11)"},
        {"abort", SIGABRT, "Signal: SIGABRT (6)"},
        {"exception", SIGABRT, "Reason: uncaught exception: boom from the crash child"},
        {"test", SIGSEGV, "Signal: SIGSEGV (11)"},
        {"overflow", SIGSEGV, "Signal: SIGSEGV (11)"},       // handled on the alternate stack
        {"callback-crash", SIGSEGV, "Signal: SIGSEGV (11)"}, // the report still follows
    };
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string folder = testsupport::makeTempFolder("crash-child-");
        const std::string documents = folder + "/Documents";
        testsupport::writeFile(folder + "/added.txt", "added file\nsecond line\n");

        const std::vector<Ending> endings = runCrashChild(c.mode, false, folder, documents);
        ASSERT_EQ(1u, endings.size());
        EXPECT_EQ(c.signal, endings[0].signal);
        EXPECT_EQ(std::vector<std::string>{"callback"}, linesOf(folder + "/callbacks.txt"));

        const std::vector<fs::path> reports = reportFolders(documents);
        ASSERT_EQ(1u, reports.size());
        EXPECT_EQ("added file\nsecond line\n", readFile((reports[0] / "added.txt").string()));
        EXPECT_FALSE(fs::exists(reports[0] / "absent.txt"));
        const std::vector<std::string> report = linesOf((reports[0] / "report.txt").string());
        for (const char* expected : {"Application: Tallowfen", "Version: 1.006",
                 "Subject: Tallowfen 1.006 Error Report", "Restarted run: no", "  added.txt (Added File)"})
            EXPECT_NE(report.end(), std::find(report.begin(), report.end(), expected)) << expected;
        EXPECT_NE(report.end(), std::find(report.begin(), report.end(), c.reportLine)) << c.reportLine;
        // The folder is marked as the hook's own, and known as such.
        EXPECT_EQ(platform::kCrashReportMarkText, readFile((reports[0] / platform::kCrashReportMarkFile).string()));
        platform::FolderHandle opened;
        ASSERT_TRUE(opened.open(reports[0].string()));
        EXPECT_TRUE(platform::isCrashHookReportFolder(opened, reports[0].filename().string()));
        // Nothing lands in the working folder (no core file, no report).
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ((std::vector<std::string>{"Documents", "added.txt", "callbacks.txt", "starts.txt"}), left);
        fs::remove_all(folder);
    }
}

TEST(CrashHook, AHungCallbackIsGivenUpAtItsDeadlineAndTheReportStillFollows) {
    // The heap is damaged inside free with a second thread alive: the callback's first
    // allocation waits for a lock that is never given back.
    const std::string folder = testsupport::makeTempFolder("crash-child-");
    const std::string documents = folder + "/Documents";
    testsupport::writeFile(folder + "/added.txt", "added");
    const std::vector<Ending> endings = runCrashChild("heap", false, folder, documents);
    ASSERT_EQ(1u, endings.size());
    EXPECT_EQ(SIGABRT, endings[0].signal);
    const std::vector<fs::path> reports = reportFolders(documents);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ("added", readFile((reports[0] / "added.txt").string()));
    const std::vector<std::string> report = linesOf((reports[0] / "report.txt").string());
    EXPECT_NE(report.end(), std::find(report.begin(), report.end(), "Signal: SIGABRT (6)"));
    fs::remove_all(folder);
}

TEST(CrashHook, AskedToRestartComesBackOnceWithRestart) {
    for (const char* mode : {"segv", "exception"}) {
        SCOPED_TRACE(mode);
        const std::string folder = testsupport::makeTempFolder("crash-child-");
        const std::string documents = folder + "/Documents";
        testsupport::writeFile(folder + "/added.txt", "added");

        // The restarted run crashes the same way; it must not restart a third time.
        const std::vector<Ending> endings = runCrashChild(mode, true, folder, documents);
        const int signal = std::string(mode) == "segv" ? SIGSEGV : SIGABRT;
        ASSERT_EQ(2u, endings.size());
        EXPECT_EQ(signal, endings[0].signal);
        EXPECT_EQ(signal, endings[1].signal);
        EXPECT_EQ((std::vector<std::string>{"start", "start /restart"}), linesOf(folder + "/starts.txt"));
        EXPECT_EQ((std::vector<std::string>{"callback", "callback"}), linesOf(folder + "/callbacks.txt"));

        // Two crashes in the same second still make two folders.
        const std::vector<fs::path> reports = reportFolders(documents);
        ASSERT_EQ(2u, reports.size());
        int restartedReports = 0;
        for (const fs::path& report : reports) {
            const std::vector<std::string> lines = linesOf((report / "report.txt").string());
            if (std::find(lines.begin(), lines.end(), "Restarted run: yes") != lines.end()) ++restartedReports;
            EXPECT_EQ("added", readFile((report / "added.txt").string()));
        }
        EXPECT_EQ(1, restartedReports);
        fs::remove_all(folder);
    }
}
