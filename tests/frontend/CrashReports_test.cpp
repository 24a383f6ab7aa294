// Crash reports with the player's consent, the whole way: a child program crashes with the
// game's crash hook and leaves its report (the log and the save slot's files); the next
// start's box asks and is answered by clicks; "Send" delivers one multipart upload to the
// loopback server's error-report path, "Don't send" sends nothing, and with online services
// off or a server that is not https nothing is sent and the box says why. A decided report
// is never offered again; a failed send is.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "ModalDialogFixture.h"
#include "frontend/CrashReports.h"
#include "graphics/KeyCodes.h"
#include "platform/CrashHook.h"
#include "platform/FolderExchange.h"
#include "platform/WebServer.h"
#include "platform/net/Http.h"
#include "support/FolderSnapshot.h"

namespace crashreportstest {
namespace {

namespace fs = std::filesystem;
using dialogtest::ModalDialogFixture;

const std::string kLog = "log_2026_3_9 7_5_30.txt";
const std::string kLogText = "Game engine: Start game loop\nAn unexpected error has occurred.\n";
const std::string kSlotFile = "player.dat";
const std::string kSlotBytes = std::string("SAVE\0\1\2\3", 8);
const std::string kMapFile = "fen.map";
const std::string kMapBytes = "a map of the fen";

class CrashReportsTest : public ModalDialogFixture {
protected:
    void SetUp() override {
        ModalDialogFixture::SetUp();
        if (HasFatalFailure()) return;
        if (const char* old = std::getenv("XDG_DOCUMENTS_DIR")) oldDocuments_ = old;
        documents_ = root_ + "/documents";
        fs::create_directories(documents_);
        setenv("XDG_DOCUMENTS_DIR", documents_.c_str(), 1);
        reports_ = documents_ + "/Tallowfen/crash_reports";
        server.setRoutes({{"/tallowfen_data/error2/", testsupport::WebRoute(200, "OK\n")}});
    }
    void TearDown() override {
        platform::setFolderRemovalHookForTests(nullptr);
        platform::setHttpCertificateAuthorityForTests("");
        if (oldDocuments_.empty()) unsetenv("XDG_DOCUMENTS_DIR");
        else setenv("XDG_DOCUMENTS_DIR", oldDocuments_.c_str(), 1);
        ModalDialogFixture::TearDown();
    }
    // The view's own boxes run their real loops: the test answers them with clicks.
    void adjustScript(ScriptedView& script) override {
        ModalDialogFixture::adjustScript(script);
        script.onMessageBox = nullptr;
    }

    // The crash child crashes with the hook installed, its log and a save slot of two files
    // added as the game adds them; answers the report folder it left.
    std::string crashChild() {
        const std::string work = root_ + "/child";
        const std::string slot = work + "/slot";
        fs::create_directories(slot);
        testsupport::writeFile(work + "/" + kLog, kLogText);
        testsupport::writeFile(slot + "/" + kSlotFile, kSlotBytes);
        testsupport::writeFile(slot + "/" + kMapFile, kMapBytes);
        const pid_t child = fork();
        if (child == 0) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            setenv("CRASH_CHILD_MODE", "segv", 1);
            setenv("CRASH_CHILD_DIR", work.c_str(), 1);
            setenv("CRASH_CHILD_RESTART", "0", 1);
            setenv("CRASH_CHILD_LOG", (work + "/" + kLog).c_str(), 1);
            setenv("CRASH_CHILD_SLOT", slot.c_str(), 1);
            execl(CRASH_CHILD_PATH, CRASH_CHILD_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        std::vector<std::string> folders;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(reports_, ec)) folders.push_back(entry.path().string());
        EXPECT_EQ(folders.size(), 1u);
        return folders.empty() ? std::string() : folders[0];
    }

    // Frames until the upload's worker has finished: the sending loop ends by itself.
    void keepPumping() { steps.push_back([this](View& v) { return keepPumpingStep(v); }); }
    bool keepPumpingStep(View&) {
        platform::sleepMilliseconds(1);
        steps.push_front([this](View& v) { return keepPumpingStep(v); });
        return true;
    }

    std::vector<testsupport::WebRequest> reportRequests() const {
        std::vector<testsupport::WebRequest> found;
        for (const testsupport::WebRequest& r : server.requests())
            if (r.path == "/tallowfen_data/error2/") found.push_back(r);
        return found;
    }
    static std::string decisionOf(const std::string& folder) {
        const std::string path = folder + "/" + kCrashReportDecisionFile;
        return testsupport::fileExists(path) ? testsupport::readFile(path) : std::string("none");
    }
    // Asks again: true when a box was shown (a frame was pumped).
    bool asksAgain() {
        const int before = pumps;
        offerCrashReports(*view);
        steps.clear();
        return pumps != before;
    }
    std::size_t timesLogged(const std::string& line) const {
        const std::string log = logText();
        std::size_t times = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++times;
        return times;
    }
    bool drewBoxContaining(const std::string& piece) const {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(piece) != std::string::npos; });
    }

    // A report folder as the hook leaves one: its mark, "report.txt" naming the log (and the
    // crash's reason, when one is given), the log and the given slot files; `age` orders the
    // folders (larger is older).
    std::string makeReport(const std::string& stamp, int age, const std::map<std::string, std::string>& slotFiles,
                           const std::string& reason = "") {
        const std::string folder = reports_ + "/" + stamp;
        fs::create_directories(folder);
        testsupport::writeFile(folder + "/" + platform::kCrashReportMarkFile, platform::kCrashReportMarkText);
        std::string summary = "Tallowfen crash report\nVersion: 1.006\nSubject: Tallowfen 1.006 Error Report\nTime: " +
                              stamp + "\nSignal: SIGSEGV\n" + (reason.empty() ? "" : "Reason: " + reason + "\n") +
                              "Files:\n  " + kLog + " (Log File)\n";
        for (const auto& [name, bytes] : slotFiles) summary += "  " + name + " (" + name + ")\n";
        testsupport::writeFile(folder + "/report.txt", summary);
        testsupport::writeFile(folder + "/" + kLog, kLogText);
        for (const auto& [name, bytes] : slotFiles) testsupport::writeFile(folder + "/" + name, bytes);
        setAge(folder, age);
        return folder;
    }
    // The folder's time `age` hours back: the reports are offered oldest first by it.
    static void setAge(const std::string& folder, int age) {
        fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(age));
    }
    // Frames until the box (or the sending) ends; then the script is dropped.
    void answerAndRun() {
        keepPumping();
        offerCrashReports(*view);
        steps.clear();
    }
    static std::map<std::string, std::string> filesOf(const testsupport::WebRequest& request) {
        std::map<std::string, std::string> files;
        for (const testsupport::WebPart& part : request.parts)
            if (!part.fileName.empty()) files[part.fileName] = part.data;
        return files;
    }
    static std::string fieldOf(const testsupport::WebRequest& request, const std::string& name) {
        for (const testsupport::WebPart& part : request.parts)
            if (part.fileName.empty() && part.name == name) return part.data;
        return "(none)";
    }

    std::string documents_, reports_, oldDocuments_;
};

TEST_F(CrashReportsTest, SendDeliversTheReportWithTheLogAndTheSlotFilesAndMarksItSent) {
    const std::string folder = crashChild();
    ASSERT_FALSE(folder.empty());
    // The report holds the log and the slot's files as the crash left them.
    EXPECT_EQ(testsupport::readFile(folder + "/" + kLog), kLogText);
    EXPECT_EQ(testsupport::readFile(folder + "/" + kSlotFile), kSlotBytes);
    EXPECT_EQ(decisionOf(folder), "none");

    idle();
    check([&] {
        EXPECT_TRUE(drew("Tallowfen crashed"));
        EXPECT_TRUE(drewBoxContaining("the game's log (" + kLog + ")"));
        EXPECT_TRUE(drewBoxContaining("the files of the save slot in use (" + kMapFile + " and " + kSlotFile + ")"));
        EXPECT_TRUE(drewBoxContaining("Nothing is sent unless you choose \"Send\"."));
        EXPECT_TRUE(shows("Send"));
        EXPECT_TRUE(shows("Don't send"));
        // Nothing left before the answer.
        EXPECT_TRUE(reportRequests().empty());
        EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    });
    click("Send");
    keepPumping();
    offerCrashReports(*view);
    steps.clear();

    const std::vector<testsupport::WebRequest> sent = reportRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].header("user-agent"), "Tallowfen");
    std::map<std::string, std::string> files, fields;
    for (const testsupport::WebPart& part : sent[0].parts) {
        if (part.fileName.empty()) fields[part.name] = part.data;
        else files[part.fileName] = part.data;
    }
    EXPECT_EQ(fields["application"], "Tallowfen");
    EXPECT_EQ(fields["version"], "1.006");
    EXPECT_EQ(fields["subject"], "Tallowfen 1.006 Error Report");
    EXPECT_NE(fields["crash"].find("SIGSEGV"), std::string::npos);
    EXPECT_EQ(files[kLog], kLogText);
    EXPECT_EQ(files[kSlotFile], kSlotBytes);
    EXPECT_EQ(files[kMapFile], kMapBytes);
    EXPECT_NE(files["report.txt"].find("Signal: SIGSEGV"), std::string::npos);
    EXPECT_EQ(files.size(), 4u);
    EXPECT_EQ(decisionOf(folder), "sent\n");
    EXPECT_NE(logText().find("Crash reports: sent " + folder), std::string::npos);

    // Never offered again.
    EXPECT_FALSE(asksAgain());
    EXPECT_EQ(reportRequests().size(), 1u);
}

TEST_F(CrashReportsTest, DontSendSendsNothingAndNeverAsksAgain) {
    const std::string folder = crashChild();
    ASSERT_FALSE(folder.empty());
    idle();
    click("Don't send");
    offerCrashReports(*view);
    steps.clear();
    EXPECT_TRUE(reportRequests().empty());
    EXPECT_EQ(decisionOf(folder), "declined\n");
    // The report stays on this computer, untouched.
    EXPECT_EQ(testsupport::readFile(folder + "/" + kLog), kLogText);
    EXPECT_FALSE(asksAgain());
    EXPECT_TRUE(reportRequests().empty());
}

// With online services off, or a server that is not https (only the loopback test server
// is let through over http), nothing is sent and the box says why; "Keep for later" asks
// again at the next start.
TEST_F(CrashReportsTest, WithServicesOffOrAnHttpServerNothingIsSentAndTheBoxSaysWhy) {
    const std::string folder = crashChild();
    ASSERT_FALSE(folder.empty());
    const std::string base = server.base();
    // Another host of the loopback net: not the test server's own address, so not let through.
    const std::string plainHttp = "http://127.0.0.2:" + base.substr(base.rfind(':') + 1);
    struct Case {
        const char* name;
        std::string server;  // "" unset
        std::string why;
    };
    const Case cases[] = {
        {"online services off", "", "Nothing can be sent: online services are off"},
        {"an http server", plainHttp, "is not reached over https, and crash reports go only over https"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.server.empty()) unsetenv("TALLOWFEN_WEB_SERVER");
        else setenv("TALLOWFEN_WEB_SERVER", c.server.c_str(), 1);
        idle();
        check([&] {
            EXPECT_TRUE(drewBoxContaining(c.why));
            EXPECT_FALSE(shows("Send"));
            EXPECT_TRUE(shows("Keep for later"));
            EXPECT_TRUE(shows("Don't send"));
        });
        click("Keep for later");
        offerCrashReports(*view);
        steps.clear();
        EXPECT_EQ(decisionOf(folder), "none");
        EXPECT_NE(logText().find("Crash reports: kept for later; nothing can be sent: "), std::string::npos);
    }
    // Declined from the same box: never asked again.
    idle();
    click("Don't send");
    offerCrashReports(*view);
    steps.clear();
    EXPECT_EQ(decisionOf(folder), "declined\n");
    EXPECT_FALSE(asksAgain());
    setenv("TALLOWFEN_WEB_SERVER", base.c_str(), 1);
    EXPECT_FALSE(asksAgain());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CrashReportsTest, AFailedSendStaysQueuedAndIsOfferedAgain) {
    const std::string folder = crashChild();
    ASSERT_FALSE(folder.empty());
    server.setRoutes({{"/tallowfen_data/error2/", testsupport::WebRoute(500, "broken\n")}});
    idle();
    click("Send");
    waitUntil("the box saying the server answered with status 500", [this] {
        return drewBoxContaining("The crash report could not be sent: the server answered with status 500");
    });
    click("OK");
    offerCrashReports(*view);
    steps.clear();
    EXPECT_EQ(reportRequests().size(), 1u);
    EXPECT_EQ(decisionOf(folder), "none");
    EXPECT_NE(logText().find("could not be sent to " + server.base() + "tallowfen_data/error2/: the server answered "
                             "with status 500"),
              std::string::npos)
        << logText();
    // The next start asks again, and this time the server takes it.
    server.setRoutes({{"/tallowfen_data/error2/", testsupport::WebRoute(200, "OK\n")}});
    idle();
    check([&] { EXPECT_TRUE(drew("Tallowfen crashed")); });
    click("Send");
    keepPumping();
    offerCrashReports(*view);
    steps.clear();
    EXPECT_EQ(reportRequests().size(), 2u);
    EXPECT_EQ(decisionOf(folder), "sent\n");
}

// A closed window is no answer: nothing is decided, nothing is sent, and the next start
// asks again.
TEST_F(CrashReportsTest, ClosingTheWindowDecidesNothing) {
    const std::string folder = crashChild();
    ASSERT_FALSE(folder.empty());
    idle();
    steps.push_back([](View&) { return false; });  // the window is closed
    offerCrashReports(*view);
    steps.clear();
    EXPECT_EQ(decisionOf(folder), "none");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(undecidedCrashReports(reports_).size(), 1u);
}

// The player agreed to send to the address the box names: a server that answers the upload
// with a redirect to another host gets nothing sent on, and the report stays for a later
// start, never marked "sent".
TEST_F(CrashReportsTest, AnUploadTheServerRedirectsGoesNowhereElseAndStaysQueued) {
    const std::string folder = makeReport("2026_3_9 7_5_30", 1, {{kSlotFile, kSlotBytes}});
    testsupport::TestWebServer elsewhere;
    std::string why;
    ASSERT_TRUE(elsewhere.start(why)) << why;
    // The other host would take anything.
    elsewhere.setRoutes({{"/tallowfen_data/error2/", testsupport::WebRoute(200, "OK\n")},
                         {"/taken", testsupport::WebRoute(200, "OK\n")}});
    // The game's server over https, sending the report on to plain http.
    testsupport::TestWebServer secure;
    ASSERT_TRUE(secure.start(why, true)) << why;
    platform::setHttpCertificateAuthorityForTests(testsupport::TestWebServer::certificateAuthority());
    struct Case {
        testsupport::TestWebServer* server;
        int status;
        std::string location;
    };
    const Case cases[] = {
        {&server, 307, elsewhere.base() + "tallowfen_data/error2/"},
        {&server, 308, elsewhere.base() + "taken"},
        {&server, 302, elsewhere.base() + "taken"},
        {&secure, 307, elsewhere.base() + "taken"},
        {&secure, 308, elsewhere.base() + "tallowfen_data/error2/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server->base() + " " + std::to_string(c.status));
        setenv("TALLOWFEN_WEB_SERVER", c.server->base().c_str(), 1);
        c.server->setRoutes({{"/tallowfen_data/error2/",
                              testsupport::WebRoute(c.status, "", "", {{"Location", c.location}})}});
        const std::size_t before = c.server->requests().size();
        idle();
        click("Send");
        waitUntil("the box saying a report goes only to the agreed address",
                  [this] { return drewBoxContaining("a report goes only to the address you agreed to"); });
        click("OK");
        offerCrashReports(*view);
        steps.clear();
        EXPECT_EQ(c.server->requests().size(), before + 1);
        EXPECT_TRUE(elsewhere.requests().empty());
        EXPECT_EQ(decisionOf(folder), "none");
    }
    platform::setHttpCertificateAuthorityForTests("");
    EXPECT_EQ(undecidedCrashReports(reports_).size(), 1u);
}

// The box names every report and every file "Send" sends, and "Send" sends only the reports'
// own files: no symbolic link, no hard link to a file elsewhere, and no summary read through
// a link.
TEST_F(CrashReportsTest, TheBoxNamesEveryFileItSendsAndNoLinkIsSent) {
    // As many files as the box names: two in the older report, 62 in the newer.
    std::map<std::string, std::string> manyMaps;
    for (int i = 0; i < 60; ++i) manyMaps["map" + std::to_string(10 + i) + ".map"] = "map " + std::to_string(i);
    const std::string older = makeReport("2026_3_8 6_0_0", 2, {{"old.map", "the old map"}});
    const std::string newer = makeReport("2026_3_9 7_5_30", 1, manyMaps);
    // Files from outside put into the reports.
    const std::string secret = root_ + "/secret.txt";
    testsupport::writeFile(secret, "Version: 9.999\nSubject: a secret\n");
    fs::create_symlink(secret, newer + "/linked.txt");
    fs::create_hard_link(secret, newer + "/hard.txt");
    fs::remove(older + "/report.txt");
    fs::create_symlink(secret, older + "/report.txt");
    // Those changes moved both folders' times, which give the reports' order: their ages again.
    setAge(older, 2);
    setAge(newer, 1);
    // A third, newest report no longer fits the box: it waits for a later start.
    const std::string newest = makeReport("2026_3_10 8_0_0", 0, {});

    idle();
    check([&] {
        EXPECT_TRUE(drew("Tallowfen crashed"));
        // Without its summary the report cannot say which file is the log.
        EXPECT_TRUE(drewBoxContaining("2026_3_8 6_0_0 (2026_3_8 6_0_0): no summary and the files of the save slot in "
                                      "use (" + kLog + " and old.map)"));
        std::string names;
        for (const auto& [name, bytes] : manyMaps) names += (names.empty() ? "" : ", ") + name;
        names.replace(names.rfind(", "), 2, " and ");
        EXPECT_TRUE(drewBoxContaining("2026_3_9 7_5_30 (2026_3_9 7_5_30, SIGSEGV): the crash's summary (report.txt), "
                                      "the game's log (" + kLog + ") and the files of the save slot in use (" + names +
                                      ")"));
        EXPECT_FALSE(drewBoxContaining("linked.txt"));
        EXPECT_FALSE(drewBoxContaining("hard.txt"));
        EXPECT_FALSE(drewBoxContaining("2026_3_10 8_0_0"));
        EXPECT_TRUE(drewBoxContaining("(1 more report waits for a later start.)"));
        EXPECT_FALSE(drewBoxContaining(" more)"));
        EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    });
    click("Send");
    answerAndRun();

    const std::vector<testsupport::WebRequest> sent = reportRequests();
    ASSERT_EQ(sent.size(), 2u);
    const std::map<std::string, std::string> first = filesOf(sent[0]), second = filesOf(sent[1]);
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(first.count(kLog), 1u);
    EXPECT_EQ(first.count("old.map"), 1u);
    EXPECT_EQ(fieldOf(sent[0], "version"), "");
    EXPECT_EQ(fieldOf(sent[0], "subject"), "");
    EXPECT_EQ(second.size(), manyMaps.size() + 2);
    EXPECT_EQ(second.count("linked.txt") + second.count("hard.txt"), 0u);
    for (const auto& [name, bytes] : manyMaps) EXPECT_EQ(second.at(name), bytes);
    for (const testsupport::WebRequest& r : sent)
        for (const testsupport::WebPart& part : r.parts) EXPECT_EQ(part.data.find("a secret"), std::string::npos);
    EXPECT_EQ(decisionOf(older), "sent\n");
    EXPECT_EQ(decisionOf(newer), "sent\n");
    EXPECT_EQ(decisionOf(newest), "none");
}

// Esc while the reports are being sent stops the sending: the transfer is cancelled (the
// server still holds its answer back when the box is gone), no box follows, and the report
// stays for a later start.
TEST_F(CrashReportsTest, EscWhileSendingCancelsTheUploadAndLeavesTheReportQueued) {
    const std::string folder = makeReport("2026_3_9 7_5_30", 1, {{kSlotFile, kSlotBytes}});
    server.setRoutes({{"/tallowfen_data/error2/", testsupport::WebRoute(200, "OK\n", "slow", {}, 40)}});
    idle();
    click("Send");
    waitForText("Sending the crash report...");
    steps.push_back([this](View&) {
        server.waitForRequests(1);  // the upload is under way
        return true;
    });
    key(keys::kEscape);
    answerAndRun();
    EXPECT_EQ(server.slowAnswerEnd(), "");  // the transfer ended before the server answered
    EXPECT_EQ(decisionOf(folder), "none");
    EXPECT_NE(logText().find("the sending was stopped with Esc"), std::string::npos) << logText();
    EXPECT_NE(logText().find("the upload was cancelled"), std::string::npos);
    EXPECT_FALSE(drewBoxContaining("could not be sent"));
    EXPECT_EQ(undecidedCrashReports(reports_).size(), 1u);
    server.releaseSlowAnswers();
}

// A report that can never be sent (more files than the box names, larger than the upload
// takes) is named with its reason at the start's question; "Delete" lets it go, "Keep" asks
// again, and the reports that can be sent stay queued either way.
TEST_F(CrashReportsTest, ReportsThatCannotBeSentAreNamedWithTheReasonAndCanBeDeleted) {
    std::map<std::string, std::string> tooMany;
    for (std::size_t i = 0; i < kMostCrashReportFiles; ++i) tooMany["f" + std::to_string(100 + i)] = "x";
    const std::string crowded = makeReport("2026_3_7 1_0_0", 3, tooMany);
    const std::string large = makeReport("2026_3_8 1_0_0", 2, {});
    fs::resize_file(large + "/" + kLog, kMostCrashReportBytes + 1);
    const std::string fine = makeReport("2026_3_9 1_0_0", 1, {{kSlotFile, kSlotBytes}});
    // Online services off: the question about the report that can be sent keeps it for later.
    unsetenv("TALLOWFEN_WEB_SERVER");

    for (const char* answer : {"Keep", "Delete"}) {
        SCOPED_TRACE(answer);
        idle();
        check([&] {
            EXPECT_TRUE(drewBoxContaining("2 crash reports kept on this computer in " + reports_ + " cannot be sent:"));
            EXPECT_TRUE(drewBoxContaining("- 2026_3_7 1_0_0 (2026_3_7 1_0_0, SIGSEGV): it holds more than 64 files."));
            EXPECT_TRUE(drewBoxContaining("- 2026_3_8 1_0_0 (2026_3_8 1_0_0, SIGSEGV): it is larger than 64 MiB."));
            EXPECT_FALSE(drewBoxContaining("2026_3_9 1_0_0"));
            EXPECT_TRUE(shows("Delete"));
            EXPECT_TRUE(shows("Keep"));
        });
        click(answer);
        // Then the question about the report that can be sent.
        check([&] {
            EXPECT_TRUE(drewBoxContaining("2026_3_9 1_0_0"));
            EXPECT_FALSE(drewBoxContaining("2026_3_8 1_0_0"));
            EXPECT_TRUE(shows("Keep for later"));
        });
        click("Keep for later");
        offerCrashReports(*view);
        steps.clear();
        EXPECT_TRUE(reportRequests().empty());
        EXPECT_EQ(decisionOf(fine), "none");
    }
    EXPECT_FALSE(fs::exists(crowded));
    EXPECT_FALSE(fs::exists(large));
    const std::vector<CrashReportFolder> left = undecidedCrashReports(reports_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].path, fine);
    EXPECT_NE(logText().find("cannot be sent (it holds more than 64 files); deleted"), std::string::npos);
}

// Only the folders the crash hook wrote are reports. Own mods registered as "crash_reports"
// before that name was refused keep their save slots here, and a person may keep anything
// here: such a folder is never offered, never counted and never deleted, however many files
// or bytes it holds. A report the hook wrote before it marked its folders (its "report.txt"
// in the hook's form, naming the folder's own time) is still offered.
TEST_F(CrashReportsTest, AFolderTheCrashHookDidNotWriteIsNeverOffered) {
    const std::string mark = platform::kCrashReportMarkFile, markText = platform::kCrashReportMarkText;
    const std::string oldSummary = "Application: Tallowfen\nVersion: 1.005\nSubject: Tallowfen 1.005 Error Report\nTime: ";
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
    };
    std::map<std::string, std::string> slotFiles;
    for (int i = 0; i < 70; ++i) slotFiles["object" + std::to_string(i) + ".dat"] = "saved";
    std::map<std::string, std::string> markedOtherwise = {{mark, "Some other text\n"}, {"report.txt", "x"}};
    const std::vector<Case> persons = {
        {"slot0", slotFiles},  // an own mod's save slot, over the file bound
        {"autosave", {{"player.dat", "saved"}}},
        {"notes", {{"report.txt", "Tallowfen crash report\nVersion: 1.0\nTime: notes\nSignal: SIGSEGV\n"}}},
        {"2026_1_2 3_4_5 copy", {{"report.txt", oldSummary + "2026_1_2 3_4_5\nSignal: SIGSEGV (11)\n"}}},
        {"2026_1_2 3_4_6", {{"report.txt", oldSummary + "2026_1_2 3_4_6\nReason: none\n"}}},  // no signal line
        {"2026_1_2 3_4_7_1", {{"report.txt", oldSummary + "2026_1_2 3_4_7\nSignal: SIGSEGV (11)\n"}}},
        {"marked otherwise", markedOtherwise},
    };
    for (const Case& c : persons) {
        fs::create_directories(reports_ + "/" + c.name);
        for (const auto& [name, bytes] : c.files) testsupport::writeFile(reports_ + "/" + c.name + "/" + name, bytes);
    }
    // Marks that are no file of the folder's own: a link to a real mark, a second name of
    // one, a folder at the mark's name.
    const std::string realMark = root_ + "/mark";
    testsupport::writeFile(realMark, markText);
    fs::create_directories(reports_ + "/linked mark");
    fs::create_symlink(realMark, reports_ + "/linked mark/" + mark);
    fs::create_directories(reports_ + "/hard mark");
    fs::create_hard_link(realMark, reports_ + "/hard mark/" + mark);
    fs::create_directories(reports_ + "/folder mark/" + mark);
    // A link to a marked report elsewhere is no folder of the reports' own either.
    fs::create_directories(root_ + "/elsewhere");
    testsupport::writeFile(root_ + "/elsewhere/" + mark, markText);
    fs::create_directory_symlink(root_ + "/elsewhere", reports_ + "/linked report");
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(reports_);

    // Alone, they make no box at all, whatever the answer would be.
    unsetenv("TALLOWFEN_WEB_SERVER");
    EXPECT_TRUE(undecidedCrashReports(reports_).empty());
    idle();
    key(keys::kEnter);
    EXPECT_FALSE(asksAgain());
    EXPECT_EQ(testsupport::snapshotFolder(reports_), before);

    // Beside the hook's own reports, marked and from before the mark, only those come up.
    const std::string marked = makeReport("2026_3_9 7_5_30", 1, {{kSlotFile, kSlotBytes}});
    const std::vector<std::string> oldStamps = {"2026_3_8 6_0_0", "2026_3_8 6_0_0_2"};
    for (const std::string& stamp : oldStamps) {
        fs::create_directories(reports_ + "/" + stamp);
        testsupport::writeFile(reports_ + "/" + stamp + "/report.txt",
                               oldSummary + "2026_3_8 6_0_0\nSignal: SIGSEGV (11)\nRestarted run: no\nFiles:\n");
        fs::last_write_time(reports_ + "/" + stamp, fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    std::size_t undecided = 0;
    const std::vector<CrashReportFolder> found = undecidedCrashReports(reports_, &undecided);
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(undecided, 3u);
    idle();
    check([&] {
        EXPECT_TRUE(drewBoxContaining("Tallowfen stopped unexpectedly in 3 earlier runs."));
        for (const Case& c : persons) EXPECT_FALSE(drewBoxContaining(c.name)) << c.name;
        for (const char* name : {"linked mark", "hard mark", "folder mark", "linked report", "cannot be sent"})
            EXPECT_FALSE(drewBoxContaining(name)) << name;
    });
    click("Don't send");
    offerCrashReports(*view);
    steps.clear();
    EXPECT_EQ(decisionOf(marked), "declined\n");
    for (const std::string& stamp : oldStamps) EXPECT_EQ(decisionOf(reports_ + "/" + stamp), "declined\n");
    for (const std::string& stamp : oldStamps) fs::remove_all(reports_ + "/" + stamp);
    fs::remove_all(marked);
    EXPECT_EQ(testsupport::snapshotFolder(reports_), before);
}

// "Delete" cannot be undone: Enter in the box of the reports that can never be sent keeps
// them, as Esc does; only the button deletes.
TEST_F(CrashReportsTest, EnterInTheBoxOfReportsThatCannotBeSentDeletesNothing) {
    std::map<std::string, std::string> tooMany;
    for (std::size_t i = 0; i <= kMostCrashReportFiles; ++i) tooMany["f" + std::to_string(100 + i)] = "x";
    const std::string crowded = makeReport("2026_3_7 1_0_0", 1, tooMany);
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(crowded);
    for (const int pressed : {keys::kEnter, keys::kEscape}) {
        SCOPED_TRACE(pressed);
        idle();
        check([&] {
            EXPECT_TRUE(drewBoxContaining("2026_3_7 1_0_0 (2026_3_7 1_0_0, SIGSEGV): it holds more than 64 files."));
            EXPECT_TRUE(shows("Delete"));
        });
        key(pressed);
        offerCrashReports(*view);
        steps.clear();
        EXPECT_EQ(testsupport::snapshotFolder(crowded), before);
    }
    EXPECT_EQ(undecidedCrashReports(reports_).size(), 1u);
    EXPECT_EQ(logText().find("deleted"), std::string::npos) << logText();
    EXPECT_NE(logText().find("cannot be sent (it holds more than 64 files); kept"), std::string::npos);
}

// "Delete" removes the report's folder through the folder opened when the report was found:
// a person's folder renamed into its place between the look at the path and the removal
// stays with all it holds, and the report itself is removed in the normal case.
TEST_F(CrashReportsTest, DeleteTakesOnlyTheReportThatWasFoundNeverAFolderPutInItsPlace) {
    const std::string persons = root_ + "/persons", aside = root_ + "/aside";
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "a folder put in its place" : "nothing put in its place");
        const std::string folder = makeReport("2026_3_9 7_5_30", 1, {{kSlotFile, kSlotBytes}});
        fs::create_directories(persons);
        testsupport::writeFile(persons + "/" + kSlotFile, "the person's own");
        const std::vector<CrashReportFolder> found = undecidedCrashReports(reports_);
        ASSERT_EQ(found.size(), 1u);
        platform::setFolderRemovalHookForTests([&](platform::FolderRemovalStep step) {
            if (!swapped || step != platform::FolderRemovalStep::PathChecked) return;
            fs::rename(folder, aside);
            fs::rename(persons, folder);
        });
        const bool deleted = deleteCrashReport(found[0]);
        platform::setFolderRemovalHookForTests(nullptr);
        if (swapped) {
            EXPECT_FALSE(deleted);
            EXPECT_EQ(testsupport::snapshotFolder(folder),
                      (testsupport::FolderSnapshot{{kSlotFile, "file:the person's own"}}));
            EXPECT_TRUE(fs::is_empty(aside));
        } else {
            EXPECT_TRUE(deleted);
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
        }
        fs::remove_all(folder);
        fs::remove_all(persons);
        fs::remove_all(aside);
    }
}

// Between the box and "Send" the report's folder goes and a link to another folder with
// files of the same names takes its place: nothing of that folder is sent, and no decision
// is written into it. A report moved aside is still the one the box named; one removed
// sends nothing.
TEST_F(CrashReportsTest, AReportFolderSwappedForALinkSendsNothingOfTheTarget) {
    const std::string target = root_ + "/target";
    fs::create_directories(target);
    for (const std::string& name : {std::string("report.txt"), kLog, kSlotFile})
        testsupport::writeFile(target + "/" + name, "a secret of " + name + "\n");
    testsupport::writeFile(target + "/" + std::string(platform::kCrashReportMarkFile), platform::kCrashReportMarkText);
    const testsupport::FolderSnapshot targetBefore = testsupport::snapshotFolder(target);
    for (const bool movedAside : {true, false}) {
        SCOPED_TRACE(movedAside ? "moved aside" : "removed");
        const std::string folder = makeReport("2026_3_9 7_5_30", 1, {{kSlotFile, kSlotBytes}});
        const std::string aside = root_ + "/aside";
        const std::size_t requestsBefore = reportRequests().size();
        idle();
        check([&] { EXPECT_TRUE(shows("Send")); });
        steps.push_back([&](View&) {
            if (movedAside) fs::rename(folder, aside);
            else fs::remove_all(folder);
            fs::create_directory_symlink(target, folder);
            return true;
        });
        click("Send");
        // Until the sending has ended: sent, or said why not (that box answered).
        const std::size_t sentBefore = timesLogged("Crash reports: sent ");
        waitUntil("the sending to end (sent, or the box saying why not)", [&] {
            return drewBoxContaining("The crash report could not be sent") ||
                   timesLogged("Crash reports: sent ") > sentBefore;
        });
        click("OK");
        offerCrashReports(*view);
        steps.clear();

        const std::vector<testsupport::WebRequest> sent = reportRequests();
        for (std::size_t i = requestsBefore; i < sent.size(); ++i)
            for (const testsupport::WebPart& part : sent[i].parts)
                EXPECT_EQ(part.data.find("a secret"), std::string::npos) << part.name;
        EXPECT_EQ(testsupport::snapshotFolder(target), targetBefore);
        if (movedAside) {
            ASSERT_EQ(sent.size(), requestsBefore + 1);
            const std::map<std::string, std::string> files = filesOf(sent.back());
            EXPECT_EQ(files.at(kSlotFile), kSlotBytes);
            EXPECT_EQ(files.at(kLog), kLogText);
            EXPECT_EQ(decisionOf(aside), "sent\n");
        } else {
            EXPECT_EQ(sent.size(), requestsBefore);
            EXPECT_NE(logText().find("is no longer a file of the report's own"), std::string::npos) << logText();
        }
        fs::remove(folder);
        fs::remove_all(aside);
    }
}

// Only 20 reports are read a start, but the box counts every undecided report that waits
// past the ones it names, also past the first 20 (decided reports and other folders aside).
TEST_F(CrashReportsTest, EveryReportThatWaitsIsCounted) {
    for (int i = 0; i < 25; ++i) makeReport("2026_3_9 7_5_" + std::to_string(10 + i), 40 - i, {});
    const std::string decided = makeReport("2026_3_1 1_1_1", 1, {});
    testsupport::writeFile(decided + "/" + kCrashReportDecisionFile, "declined\n");
    fs::create_directories(reports_ + "/slot0");
    testsupport::writeFile(reports_ + "/slot0/player.dat", "saved");

    std::size_t undecided = 0;
    EXPECT_EQ(undecidedCrashReports(reports_, &undecided).size(), kMostOfferedCrashReports);
    EXPECT_EQ(undecided, 25u);
    // The box names the oldest reports the window shows whole (at most the 20 read) and
    // counts every other one.
    std::size_t named = 0;
    idle();
    check([&] {
        for (named = kMostOfferedCrashReports; named > 1; --named)
            if (drewBoxContaining("Tallowfen stopped unexpectedly in " + std::to_string(named) + " earlier runs.")) break;
        EXPECT_TRUE(drewBoxContaining("- 2026_3_9 7_5_10 ("));
        EXPECT_TRUE(drewBoxContaining("- 2026_3_9 7_5_" + std::to_string(10 + named - 1) + " ("));
        EXPECT_FALSE(drewBoxContaining("- 2026_3_9 7_5_" + std::to_string(10 + named) + " ("));
        EXPECT_TRUE(drewBoxContaining("(" + std::to_string(25 - named) + " more reports wait for a later start.)"));
    });
    click("Don't send");
    offerCrashReports(*view);
    steps.clear();
    EXPECT_EQ(undecidedCrashReports(reports_, &undecided).size(), std::min<std::size_t>(25 - named, 20));
    EXPECT_EQ(undecided, 25 - named);
}

// However many reports wait, each box about them shows whole in the 1280 x 720 window: the
// reports it names, where they would go, its question, the count of the others and both
// buttons, uncut, uncovered and inside the window (the layout check). The reports it names
// are fewer where the window holds no more; the rest are counted and wait, and only those
// named are decided.
TEST_F(CrashReportsTest, EachBoxShowsWholeHoweverManyReportsWait) {
    std::string host = server.base().substr(server.base().find("://") + 3);
    host = host.substr(0, host.find('/'));
    const std::string question = "Send them to Tallowfen's makers (" + host +
                                 ") to help them mend the fault? Nothing is sent unless you choose \"Send\".";
    int made = 0;
    const auto makeReports = [&](int upTo, const std::map<std::string, std::string>& files) {
        for (; made < upTo; ++made) makeReport("2026_3_9 7_5_" + std::to_string(10000 + made), 6000 - made, files);
    };
    // The named reports and the count of the others, as the last frame's box says them.
    const auto namedAndCounted = [&](const std::string& opening, std::size_t& named, std::size_t& counted) {
        named = counted = 0;
        for (const std::string& t : texts) {
            if (t.find(opening) == std::string::npos) continue;
            for (std::size_t at = t.find("\n- "); at != std::string::npos; at = t.find("\n- ", at + 1)) ++named;
            const std::size_t more = t.find("\n(");
            if (more != std::string::npos) counted = std::stoul(t.substr(more + 2));
        }
    };
    for (const int waiting : {19, 20, 5000}) {
        SCOPED_TRACE(waiting);
        makeReports(waiting, {{kSlotFile, kSlotBytes}});
        idle();
        std::size_t named = 0, counted = 0;
        check([&] {
            EXPECT_TRUE(drewBoxContaining(question));
            EXPECT_TRUE(shows("Send"));
            EXPECT_TRUE(shows("Don't send"));
            EXPECT_EQ(layoutFaultsOfLastFrame(), "");
            namedAndCounted("earlier runs. Reports of them were kept", named, counted);
            EXPECT_GE(named, 1u);
            EXPECT_EQ(named + counted, std::size_t(waiting));
            if (counted > 0) {
                EXPECT_TRUE(drewBoxContaining(question + "\n(" + std::to_string(counted) +
                                              " more reports wait for a later start.)"));
            }
        });
        // The last one is answered: only the reports it named are declined. The others end
        // with the script, unanswered.
        if (waiting == 5000) {
            click("Don't send");
            answerAndRun();
        } else {
            offerCrashReports(*view);
            steps.clear();
        }
        std::size_t undecided = 0;
        undecidedCrashReports(reports_, &undecided);
        EXPECT_EQ(undecided, waiting == 5000 ? std::size_t(waiting) - named : std::size_t(waiting));
    }

    // As many reports that can never be sent, each too large, come up in a box of their own.
    fs::remove_all(reports_);
    made = 0;
    makeReports(kMostOfferedCrashReports, {});
    for (int i = 0; i < made; ++i)
        fs::resize_file(reports_ + "/2026_3_9 7_5_" + std::to_string(10000 + i) + "/" + kLog, kMostCrashReportBytes + 1);
    idle();
    std::size_t named = 0, counted = 0;
    check([&] {
        EXPECT_TRUE(drewBoxContaining("\nDelete them from this computer? \"Keep\" asks again at a later start."));
        EXPECT_TRUE(shows("Delete"));
        EXPECT_TRUE(shows("Keep"));
        EXPECT_EQ(layoutFaultsOfLastFrame(), "");
        namedAndCounted("cannot be sent:", named, counted);
        EXPECT_GE(named, 1u);
        EXPECT_EQ(named + counted, kMostOfferedCrashReports);
    });
    click("Delete");
    answerAndRun();
    EXPECT_EQ(undecidedCrashReports(reports_).size(), kMostOfferedCrashReports - named);
}

// A report whose save slot held many files, alone or the oldest of 20 such: its box names
// the first of the slot's files and counts the others, so the question, the host it names
// and both buttons show whole in the 1280 x 720 window at the usual and the largest text
// size (the layout check). The files named are the report's first; Enter, the box's default,
// answers "Send" to the question shown, and every file of the report is sent all the same.
TEST_F(CrashReportsTest, AReportOfManyFilesShowsItsQuestionWholeAndSendsEveryFile) {
    std::string host = server.base().substr(server.base().find("://") + 3);
    host = host.substr(0, host.find('/'));
    const std::string question = "Send it to Tallowfen's makers (" + host +
                                 ") to help them mend the fault? Nothing is sent unless you choose \"Send\".";
    // The player's file and 61 maps with the long names a mod may give them, longer than the
    // report's folder, so the box is as wide as one and names one a line: with the summary
    // and the log, as many files as a report can send.
    std::map<std::string, std::string> slot = {{kSlotFile, kSlotBytes}};
    for (int i = 0; i < 61; ++i)
        slot["the_old_causeway_over_the_drowned_reeds_where_the_lantern_men_walk_at_night_" + std::to_string(10 + i) +
             ".map"] = "map " + std::to_string(i);
    ASSERT_EQ(slot.size() + 2, kMostCrashReportFiles);
    std::vector<std::string> slotNames;
    for (const auto& [name, bytes] : slot) slotNames.push_back(name);
    const std::string opening = "the files of the save slot in use (";

    struct Case {
        const char* name;
        int reports;
        double textSize;
    };
    const Case cases[] = {
        {"one report", 1, 0.5},
        {"20 reports", 20, 0.5},
        {"one report, the largest text", 1, 1.0},
        {"20 reports, the largest text", 20, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(reports_);
        std::vector<std::string> folders;
        for (int i = 0; i < c.reports; ++i)
            folders.push_back(makeReport("2026_3_9 7_5_" + std::to_string(10 + i), 100 - i, slot));
        getOptions().fontScale = c.textSize;
        view->loadFonts();
        const std::size_t before = reportRequests().size();
        std::vector<std::string> named;
        std::size_t counted = 0;
        idle();
        check([&] {
            EXPECT_TRUE(drewBoxContaining("Tallowfen stopped unexpectedly during an earlier run (2026_3_9 7_5_10, "
                                          "SIGSEGV)."));
            EXPECT_TRUE(drewBoxContaining(question));
            EXPECT_TRUE(shows("Send"));
            EXPECT_TRUE(shows("Don't send"));
            EXPECT_EQ(layoutFaultsOfLastFrame(), "");
            for (const View::ClickRegion& r : view->lastFrameClickRegions())
                EXPECT_TRUE(r.x1 >= 0 && r.y1 >= 0 && r.x2 <= 1280 && r.y2 <= 720) << r.label << " lies outside";
            if (c.reports > 1)
                EXPECT_TRUE(drewBoxContaining(question + "\n(" + std::to_string(c.reports - 1) +
                                              " more reports wait for a later start.)"));
            // The slot's files as the box tells of them: "a, b and 59 more files".
            for (const std::string& t : texts) {
                const std::size_t from = t.find(opening);
                if (t.find(question) == std::string::npos || from == std::string::npos) continue;
                std::string list = t.substr(from + opening.size());
                list = list.substr(0, list.find(')'));
                const std::size_t more = list.rfind(" more files");
                EXPECT_NE(more, std::string::npos) << list;
                if (more == std::string::npos) continue;
                const std::size_t number = list.rfind(' ', more - 1) + 1;
                counted = std::stoul(list.substr(number, more - number));
                list = list.substr(0, number - std::string(" and ").size());
                for (std::size_t at = 0; at < list.size();) {
                    const std::size_t end = list.find(", ", at);
                    named.push_back(list.substr(at, end == std::string::npos ? std::string::npos : end - at));
                    at = end == std::string::npos ? list.size() : end + 2;
                }
            }
        });
        key(keys::kEnter);
        answerAndRun();

        // The first files named, the others counted.
        EXPECT_GE(named.size(), 1u);
        EXPECT_EQ(named.size() + counted, slotNames.size());
        const auto firstNames = slotNames.begin() + static_cast<std::ptrdiff_t>(named.size());
        EXPECT_EQ(named, std::vector<std::string>(slotNames.begin(), firstNames));
        // Every file of the report shown went, none of the others'.
        const std::vector<testsupport::WebRequest> sent = reportRequests();
        ASSERT_EQ(sent.size(), before + 1);
        const std::map<std::string, std::string> files = filesOf(sent.back());
        EXPECT_EQ(files.size(), kMostCrashReportFiles);
        for (const auto& [name, bytes] : slot)
            EXPECT_EQ(files.count(name) ? files.at(name) : std::string("(not sent)"), bytes) << name;
        EXPECT_EQ(files.count(kLog), 1u);
        EXPECT_EQ(files.count("report.txt"), 1u);
        EXPECT_EQ(fieldOf(sent.back(), "report"), "2026_3_9 7_5_10");
        for (std::size_t i = 0; i < folders.size(); ++i) EXPECT_EQ(decisionOf(folders[i]), i == 0 ? "sent\n" : "none");
    }
}

// Enter answers "Send" only to a question the window shows whole: in a window too small for
// even the least of the box, Enter answers as Esc does and nothing is sent; in the window the
// game is laid out for it sends.
TEST_F(CrashReportsTest, EnterSendsOnlyAQuestionTheWindowShowsWhole) {
    struct Case {
        int width, height;
        bool sent;
    };
    for (const Case c : {Case{400, 60, false}, Case{1280, 720, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        fs::remove_all(reports_);
        const std::string folder = makeReport("2026_3_9 7_5_30", 1, {{kSlotFile, kSlotBytes}, {kMapFile, kMapBytes}});
        view->setScreenSizeForTests(c.width, c.height);
        view->loadFonts();
        const std::size_t before = reportRequests().size();
        idle();
        check([&] {
            EXPECT_TRUE(shows("Send"));
            // The least the box names: the oldest report, its slot's files counted.
            EXPECT_EQ(drewBoxContaining("the files of the save slot in use (2 files)"), !c.sent);
        });
        key(keys::kEnter);
        answerAndRun();
        EXPECT_EQ(reportRequests().size(), before + (c.sent ? 1 : 0));
        EXPECT_EQ(decisionOf(folder), c.sent ? "sent\n" : "declined\n");
    }
}

// A word of the box wider than the window at the largest text size, in the crash's reason or
// in a save slot's map name, with a tab or other spacing inside that the layout does not
// break at: the box shortens it as the layout lays it out, one word, so the box stays whole
// in the window. With a space inside, the layout breaks it into words that each fit, and
// nothing is shortened.
TEST_F(CrashReportsTest, AWideWordIsShortenedAsTheLayoutSplitsItWhateverSpacingItHolds) {
    struct Case {
        const char* name;
        bool inReason; // else in a map name of the save slot
        char inside;   // between the word's pieces
        bool shortened;
    };
    const Case cases[] = {
        {"a tab in the reason", true, '\t', true},
        {"a tab in a map name", false, '\t', true},
        {"a carriage return in the reason", true, '\r', true},
        {"a vertical tab in a map name", false, '\v', true},
        {"a form feed in the reason", true, '\f', true},
        {"a space in the reason", true, ' ', false},
        {"a space in a map name", false, ' ', false},
    };
    getOptions().fontScale = 1.0;
    view->loadFonts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(reports_);
        // Seven pieces of 30 bytes, each narrower than the box, the whole wider than the window
        // (and the map's file name within the 255 bytes a name may have).
        std::string word = "lantern";
        for (int i = 0; i < 7; ++i) word += std::string(1, c.inside) + "the_lantern_men_walk_at_night";
        std::map<std::string, std::string> slot = {{kSlotFile, kSlotBytes}, {c.inReason ? kMapFile : word + ".map", kMapBytes}};
        const std::string folder = makeReport("2026_3_9 7_5_40", 1, slot, c.inReason ? "std::runtime_error: " + word : "");
        ASSERT_TRUE(testsupport::fileExists(folder + "/" + (c.inReason ? kMapFile : word + ".map")));
        idle();
        check([&] {
            EXPECT_TRUE(shows("Send"));
            EXPECT_TRUE(drewBoxContaining(c.inReason ? word.substr(0, 40) : "save slot in use (" + word.substr(0, 40)));
            EXPECT_EQ(drewBoxContaining("..."), c.shortened);
            EXPECT_EQ(layoutFaultsOfLastFrame(), "");
            for (const View::ClickRegion& r : view->lastFrameClickRegions())
                EXPECT_TRUE(r.x1 >= 0 && r.y1 >= 0 && r.x2 <= 1280 && r.y2 <= 720) << r.label << " lies outside";
        });
        key(keys::kEscape);
        answerAndRun();
        EXPECT_EQ(decisionOf(folder), "declined\n");
    }
}

TEST(CrashReportAddress, OnlyHttpsOrTheLoopbackHostItselfTakesReports) {
    for (const char* yes : {"https://tallowfen.example/", "HTTPS://host:8443/x", "http://127.0.0.1:8000/",
                            "http://localhost/", "http://[::1]:99/"})
        EXPECT_TRUE(platform::isHttpsOrLoopback(yes)) << yes;
    for (const char* no : {"http://tallowfen.example/", "http://127.0.0.2/", "http://127.0.0.1@evil.example/",
                           "http://127.0.0.1.evil.example/", "http://localhost.evil.example/", "ftp://127.0.0.1/",
                           "", "https://", "http://[::1/"})
        EXPECT_FALSE(platform::isHttpsOrLoopback(no)) << no;
}

} // namespace
} // namespace crashreportstest
