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
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ModalDialogFixture.h"
#include "frontend/CrashReports.h"
#include "platform/WebServer.h"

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
    bool drewBoxContaining(const std::string& piece) const {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(piece) != std::string::npos; });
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
    waitUntil([this] { return drewBoxContaining("The crash report could not be sent: the server answered with status 500"); });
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
