#pragma once
// The loopback web server of the online tests (tests/support/web_server.py, python3) and a
// fixture that runs one per test: it listens on 127.0.0.1 only, at a port the system picks;
// the test rewrites its route table between runs and reads back every request it received.
// The fixture points TALLOWFEN_WEB_SERVER at it and takes the variable away again.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// One answer of the route table.
struct WebRoute {
    WebRoute() = default;
    WebRoute(int status, std::string body, std::string mode = "",
             std::vector<std::pair<std::string, std::string>> headers = {}, int holdSeconds = 120)
        : status(status), body(std::move(body)), mode(std::move(mode)), headers(std::move(headers)),
          holdSeconds(holdSeconds) {}

    int status = 200;
    std::string body;
    // "" plain, "cut" (half the promised body, then closed), "slow" (the body held back until
    // `releaseSlowAnswers` or `holdSeconds`), "halfslow" (half the body, then the rest held
    // back the same way), "nolength" (no length, closed after the body), "endless" (the body
    // again and again without a length, as fast as the client reads, until the client leaves or
    // `holdSeconds` passed), "trickle" (the same, one byte every 50 ms).
    std::string mode;
    std::vector<std::pair<std::string, std::string>> headers;
    int holdSeconds = 120;
};

struct WebPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string data;
};

struct WebRequest {
    std::string method;
    std::string path;
    std::string query; // raw, without "?"
    std::vector<std::pair<std::string, std::string>> params;
    std::map<std::string, std::string> headers; // names in lower case
    std::vector<WebPart> parts;
    std::string body;
    std::string header(const std::string& lowerName) const;
};

class TestWebServer {
public:
    TestWebServer() = default;
    ~TestWebServer() { stop(); }
    TestWebServer(const TestWebServer&) = delete;
    TestWebServer& operator=(const TestWebServer&) = delete;

    // Starts the server and waits until it listens; false (with the reason) when it cannot.
    // `https`: it speaks https with the tests' own certificate (`certificateAuthority`).
    bool start(std::string& why, bool https = false);
    // The certificate the https server shows, for the HTTP layer to trust
    // (platform::setHttpCertificateAuthorityForTests).
    static std::string certificateAuthority();
    // Ends the server and waits until its process is gone.
    void stop();

    // "http://127.0.0.1:<port>/" ("https://" for an https server).
    std::string base() const;
    // An address at a port that was just let go: a request there is refused.
    std::string refusedBase() const;

    // Replaces the whole route table (path without query -> answer).
    void setRoutes(const std::map<std::string, WebRoute>& routes);
    // Every request received so far, in order of arrival.
    std::vector<WebRequest> requests() const;
    // Waits until at least `count` requests arrived; false (the test failed, saying so) when
    // they did not within testsupport::kWaitBound.
    bool waitForRequests(std::size_t count) const;
    // Lets every "slow" answer go on; "" until a slow answer ended, then "told" or "time".
    void releaseSlowAnswers();
    // After releaseSlowAnswers: the "slow" answers from now on are held back again (and
    // slowAnswerEnd is "" again).
    void holdSlowAnswersAgain();
    std::string slowAnswerEnd() const;

private:
    // The server (and the shell that runs it) writes a byte into the fifo "events" after each
    // file it makes; a reader thread counts them, and a waiting test blocks until the count
    // moves, then looks again, for testsupport::kWaitBound at most: then the test fails
    // naming `what`, and the wait says false.
    bool waitUntil(const std::string& what, const std::function<bool()>& ready) const;
    std::size_t waitForOneOf(const std::string& what, const std::vector<std::string>& paths) const;
    void stopEventReader();

    std::string folder_;
    int port_ = 0;
    int closedPort_ = 0;
    bool https_ = false;
    int bodies_ = 0;
    int eventsFd_ = -1;
    std::thread eventReader_;
    mutable std::mutex eventsMutex_;
    mutable std::condition_variable eventsChanged_;
    uint64_t events_ = 0;
    bool readerEnds_ = false;
};

// Starts a server for each test, with TALLOWFEN_WEB_SERVER pointing at it.
class WebServerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TestWebServer server;
};

} // namespace testsupport
