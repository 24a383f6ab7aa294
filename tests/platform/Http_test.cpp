// The HTTP client against the loopback test server: what a caller gets for each kind of
// answer, redirects and schemes, cancelling, time-outs and multipart posts.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "platform/net/Http.h"
#include "support/TempFolder.h"
#include "support/TestWebServer.h"

namespace {

using testsupport::WebRoute;

// Holds everything the receiver was handed. lastLength starts at −2, which differs from the −1 the
// cases expect for an unknown length, so it shows whether the receiver ever ran.
struct Received {
    std::string body;
    std::size_t largestPiece = 0;
    int pieces = 0;
    int64_t lastLength = -2;
};

// A GET whose receiver keeps every piece and always returns true to go on. The cancel flag is
// passed through unchanged.
platform::HttpAnswer getInto(const std::string& address, Received& received, const std::atomic<bool>* cancel = nullptr) {
    return platform::httpGet(
        address,
        [&](const char* data, std::size_t size, int64_t length) {
            // length is the total the client reports with each piece. The first test expects
            // 100000 on the last call.
            received.body.append(data, size);
            received.largestPiece = std::max(received.largestPiece, size);
            ++received.pieces;
            received.lastLength = length;
            return true;
        },
        cancel);
}

std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    // The i / 251 term shifts the pattern every 251 bytes, so the bytes do not repeat every 256.
    // Pieces that are swapped or doubled then change the body. For example, i = 251 gives (1757 +
    // 1) & 0xFF = 222.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

// Outside the anonymous namespace: GoogleTest's test classes derive from it.
class HttpTest : public testsupport::WebServerFixture {
protected:
    void TearDown() override {
        // Puts back the test-only timeouts, deadline and certificate authority that a test may
        // have changed, so none carries over into the next test. The base fixture's tear-down runs
        // last.
        platform::setHttpTimeoutsForTests(0, 0);
        platform::setHttpDeadlineForTests(0);
        platform::setHttpCertificateAuthorityForTests("");
        WebServerFixture::TearDown();
    }
};

TEST_F(HttpTest, AGetSendsTheGamesNameAndHandsTheBodyOverInSmallPieces) {
    // 100000 bytes must arrive in pieces no larger than kHttpPieceBytes, and at least 10 of them.
    const std::string body = patterned(100000);
    server.setRoutes({{"/data/list/", {200, body}}});
    Received received;
    // server.base() ends in a slash, as every address built from it shows.
    const platform::HttpAnswer answer = getInto(server.base() + "data/list/?a=1&b=two", received);
    EXPECT_TRUE(answer.complete) << answer.error;
    EXPECT_TRUE(answer.isComplete2xx());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentLength, 100000);
    EXPECT_EQ(received.body, body);
    EXPECT_LE(received.largestPiece, platform::kHttpPieceBytes);
    EXPECT_GE(received.pieces, 10);
    EXPECT_EQ(received.lastLength, 100000);

    // The server records each request it receives. The query must arrive split from the path, with
    // the user agent set.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/data/list/");
    EXPECT_EQ(requests[0].query, "a=1&b=two");
    EXPECT_EQ(requests[0].header("user-agent"), "Tallowfen");
}

TEST_F(HttpTest, EachKindOfAnswerIsReportedAsItIs) {
    const std::string body = patterned(30000);
    // "cut" sends only part of the body, "nolength" sends no length, and 204 sends no body at all.
    server.setRoutes({{"/ok", {200, body}},
                      {"/missing", {404, "<html>not here</html>"}},
                      {"/broken", {500, "oops"}},
                      {"/cut", {200, body, "cut"}},
                      {"/nolength", {200, body, "nolength"}},
                      {"/empty", {204, ""}}});
    struct Case {
        std::string address;
        bool complete;
        bool complete2xx;
        long status;
        int64_t length;
        std::string body;
    };
    // An unrouted path answers 404 with an empty body of length 0. "cut" keeps status 200 but is
    // incomplete, holding the first 15000 bytes. "nolength" is complete with length −1. A refused
    // connection reports status 0.
    const Case cases[] = {
        {server.base() + "ok", true, true, 200, 30000, body},
        {server.base() + "missing", true, false, 404, 21, "<html>not here</html>"},
        {server.base() + "broken", true, false, 500, 4, "oops"},
        {server.base() + "not/routed", true, false, 404, 0, ""},
        {server.base() + "cut", false, false, 200, 30000, body.substr(0, 15000)},
        {server.base() + "nolength", true, true, 200, -1, body},
        {server.base() + "empty", true, true, 204, -1, ""},
        {server.refusedBase() + "ok", false, false, 0, -1, ""},
    };
    for (const Case& c : cases) {
        Received received;
        const platform::HttpAnswer answer = getInto(c.address, received);
        EXPECT_EQ(answer.complete, c.complete) << c.address << ": " << answer.error;
        EXPECT_EQ(answer.isComplete2xx(), c.complete2xx) << c.address;
        // An error text is present exactly when the answer is incomplete.
        EXPECT_EQ(answer.error.empty(), c.complete) << c.address << ": " << answer.error;
        EXPECT_EQ(answer.status, c.status) << c.address;
        // The length of the 204 answer is not checked.
        if (c.status != 204) {
            EXPECT_EQ(answer.contentLength, c.length) << c.address;
        }
        EXPECT_EQ(received.body, c.body) << c.address;
        EXPECT_FALSE(answer.cancelled) << c.address;
    }
}

TEST_F(HttpTest, FollowsAtMostFiveRedirects) {
    std::map<std::string, WebRoute> routes;
    // hop0 to hop5 each redirect to the next, and hop6 answers.
    for (int i = 0; i < 6; ++i)
        routes["/hop" + std::to_string(i)] = {302, "", "", {{"Location", "/hop" + std::to_string(i + 1)}}};
    routes["/hop6"] = {200, "arrived"};
    server.setRoutes(routes);

    Received fiveHops;
    // From hop1 there are five redirects before hop6, so six requests.
    const platform::HttpAnswer five = getInto(server.base() + "hop1", fiveHops);
    EXPECT_TRUE(five.isComplete2xx()) << five.error;
    EXPECT_EQ(fiveHops.body, "arrived");
    EXPECT_EQ(server.requests().size(), 6u);

    Received sixHops;
    // From hop0 the sixth redirect is refused. The server sees hop0 to hop5, six more requests,
    // and hop6 is never asked.
    const platform::HttpAnswer six = getInto(server.base() + "hop0", sixHops);
    EXPECT_FALSE(six.complete);
    EXPECT_FALSE(six.error.empty());
    EXPECT_EQ(sixHops.body, "");
    EXPECT_EQ(server.requests().size(), 12u); // the sixth redirect is not followed
}

TEST_F(HttpTest, OnlyHttpAndHttpsAreSentAlsoOnRedirects) {
    server.setRoutes({{"/to-file", {302, "", "", {{"Location", "file:///etc/hostname"}}}},
                      {"/to-ftp", {301, "", "", {{"Location", "ftp://127.0.0.1/x"}}}},
                      {"/ok", {200, "fine"}}});
    // base() ends in a slash, so port comes out with its trailing slash and "ok" can be appended
    // directly.
    const std::string port = server.base().substr(std::string("http://127.0.0.1:").size());
    // Other schemes, a missing scheme, an empty host, a CR LF inside the address and an empty
    // address are each refused without reaching the server.
    for (const std::string& refused :
         {std::string("file:///etc/hostname"), "ftp://127.0.0.1:" + port + "ok", "gopher://127.0.0.1:" + port,
          "dict://127.0.0.1:" + port + "ok", std::string("127.0.0.1/ok"), std::string("http://"),
          server.base() + "ok\r\nX: y", std::string("")}) {
        Received received;
        const platform::HttpAnswer answer = getInto(refused, received);
        EXPECT_FALSE(answer.complete) << refused;
        EXPECT_FALSE(answer.error.empty()) << refused;
        EXPECT_EQ(received.body, "") << refused;
    }
    EXPECT_TRUE(server.requests().empty());

    // A redirect to file or ftp ends the GET incomplete with no body.
    for (const char* path : {"to-file", "to-ftp"}) {
        Received received;
        const platform::HttpAnswer answer = getInto(server.base() + path, received);
        EXPECT_FALSE(answer.complete) << path;
        EXPECT_EQ(received.body, "") << path;
    }
    Received upper;
    // The scheme is matched regardless of case.
    EXPECT_TRUE(getInto("HTTP://127.0.0.1:" + port + "ok", upper).isComplete2xx());
    EXPECT_EQ(upper.body, "fine");
}

// An upload goes to the address it was given and nowhere else: a redirect of any kind is
// an answer that is not 2xx, and the other host hears nothing. A GET still follows.
TEST_F(HttpTest, AnUploadFollowsNoRedirect) {
    // A second server acts as the redirect destination and must hear nothing from the uploads.
    testsupport::TestWebServer elsewhere;
    std::string why;
    ASSERT_TRUE(elsewhere.start(why)) << why;
    elsewhere.setRoutes({{"/taken", {200, "taken"}}});
    std::map<std::string, WebRoute> routes;
    for (const int status : {301, 302, 303, 307, 308})
        routes["/r" + std::to_string(status)] = {status, "", "", {{"Location", elsewhere.base() + "taken"}}};
    server.setRoutes(routes);
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        const platform::HttpFilePart file{"report", "", "report.txt", "text/plain", "what happened"};
        // Each post ends complete, carrying the redirect's own status, which is not 2xx.
        const platform::HttpAnswer answer =
            platform::httpPostMultipart(server.base() + "r" + std::to_string(status), {{"a", "b"}}, &file);
        EXPECT_TRUE(answer.complete) << answer.error;
        EXPECT_EQ(answer.status, status);
        EXPECT_FALSE(answer.isComplete2xx());
    }
    EXPECT_TRUE(elsewhere.requests().empty());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    // A part given as bytes goes as a file part all the same.
    ASSERT_EQ(requests[0].parts.size(), 2u);
    EXPECT_EQ(requests[0].parts[1].fileName, "report.txt");
    EXPECT_EQ(requests[0].parts[1].data, "what happened");

    // The same 307 route is followed by a GET, which ends at the other server.
    Received followed;
    EXPECT_TRUE(getInto(server.base() + "r307", followed).isComplete2xx());
    EXPECT_EQ(followed.body, "taken");
}

// What began on https never goes on over plain http: a GET redirected from the https server
// to an http one ends there (an https hop is still followed), and an upload is not
// redirected at all.
TEST_F(HttpTest, NothingThatBeganOnHttpsGoesOnOverHttp) {
    testsupport::TestWebServer secure;
    std::string why;
    // The second argument starts this server with TLS. The client is then told to trust the test
    // certificate authority.
    ASSERT_TRUE(secure.start(why, true)) << why;
    platform::setHttpCertificateAuthorityForTests(testsupport::TestWebServer::certificateAuthority());
    server.setRoutes({{"/plain", {200, "in the clear"}}});
    secure.setRoutes({{"/down", {302, "", "", {{"Location", server.base() + "plain"}}}},
                      {"/up", {307, "", "", {{"Location", server.base() + "plain"}}}},
                      {"/hop", {302, "", "", {{"Location", secure.base() + "safe"}}}},
                      {"/safe", {200, "still secure"}}});
    Received secureHop;
    // An https-to-https redirect is followed to "still secure".
    const platform::HttpAnswer hop = getInto(secure.base() + "hop", secureHop);
    EXPECT_TRUE(hop.isComplete2xx()) << hop.error;
    EXPECT_EQ(secureHop.body, "still secure");

    Received downgraded;
    // An https-to-http redirect ends the GET incomplete, with an error and no body.
    const platform::HttpAnswer down = getInto(secure.base() + "down", downgraded);
    EXPECT_FALSE(down.complete);
    EXPECT_FALSE(down.error.empty());
    EXPECT_EQ(downgraded.body, "");

    // The upload stops at 307 without following it.
    const platform::HttpAnswer up = platform::httpPostMultipart(secure.base() + "up", {{"feedback", "hello"}}, nullptr);
    EXPECT_FALSE(up.isComplete2xx());
    EXPECT_EQ(up.status, 307);
    EXPECT_TRUE(server.requests().empty());
    // The secure server saw four requests: hop, safe, down and up. The plain server saw none.
    EXPECT_EQ(secure.requests().size(), 4u);
    platform::setHttpCertificateAuthorityForTests("");
}

TEST_F(HttpTest, TheCancelFlagEndsAStalledTransfer) {
    server.setRoutes({{"/stall", {200, patterned(5000), "slow"}}});
    std::atomic<bool> cancel{false};
    platform::HttpAnswer answer;
    Received received;
    // The GET runs on a worker thread. Waiting for the server to record the request makes sure the
    // cancel lands while the transfer is stalled, not before it starts.
    std::thread worker([&] { answer = getInto(server.base() + "stall", received, &cancel); });
    server.waitForRequests(1);
    cancel = true;
    worker.join();
    // The server still holds its answer (for up to 120 s): the transfer did not wait for it.
    EXPECT_EQ(server.slowAnswerEnd(), "");
    EXPECT_TRUE(answer.cancelled);
    EXPECT_FALSE(answer.complete);
    EXPECT_FALSE(answer.error.empty());
    EXPECT_EQ(received.body, "");

    // A flag already set sends nothing.
    Received none;
    // The flag is still set, so the server count stays at one.
    const platform::HttpAnswer early = getInto(server.base() + "stall", none, &cancel);
    EXPECT_TRUE(early.cancelled);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpTest, ATransferThatStopsMovingIsAbandoned) {
    // Only the second test timeout is set. The stall must end the transfer incomplete and not
    // cancelled, which tells a time-out apart from the cancel flag.
    platform::setHttpTimeoutsForTests(0, 1);
    server.setRoutes({{"/stall", {200, "late", "slow"}}});
    Received received;
    const platform::HttpAnswer answer = getInto(server.base() + "stall", received);
    EXPECT_FALSE(answer.complete);
    EXPECT_FALSE(answer.cancelled);
    EXPECT_FALSE(answer.error.empty());
    EXPECT_EQ(server.slowAnswerEnd(), "");
}

TEST_F(HttpTest, EveryRequestRunsUnderAnOverallDeadline) {
    server.setRoutes({{"/ok", {200, "fine"}}});
    Received received;
    // Without an explicit deadline, a GET reports kHttpDeadlineSeconds in milliseconds. The
    // package call passes its own deadline as the last argument.
    EXPECT_EQ(getInto(server.base() + "ok", received).deadlineMilliseconds, platform::kHttpDeadlineSeconds * 1000);
    const platform::HttpAnswer package = platform::httpGet(
        server.base() + "ok", [](const char*, std::size_t, int64_t) { return true; }, nullptr, false,
        platform::kHttpPackageDeadlineSeconds);
    EXPECT_TRUE(package.isComplete2xx()) << package.error;
    EXPECT_EQ(package.deadlineMilliseconds, platform::kHttpPackageDeadlineSeconds * 1000);
    const platform::HttpAnswer post = platform::httpPostMultipart(server.base() + "ok", {{"a", "b"}}, nullptr);
    // A post reports the same default deadline as a GET.
    EXPECT_EQ(post.deadlineMilliseconds, platform::kHttpDeadlineSeconds * 1000);
    EXPECT_LE(platform::kHttpDeadlineSeconds, 120);
}

// A server that keeps the transfer above the low-speed limit for ever (it gives up only
// after 30 s) cannot hold a request past its deadline, a GET or a post.
TEST_F(HttpTest, ATrickleEndsWithATimeOutAtTheDeadline) {
    // A 300 ms deadline is set against a route that keeps trickling for 30 s.
    platform::setHttpDeadlineForTests(300);
    server.setRoutes({{"/trickle", {200, "abc", "trickle", {}, 30}}});
    Received received;
    const platform::HttpAnswer get = getInto(server.base() + "trickle", received);
    EXPECT_FALSE(get.complete);
    EXPECT_TRUE(get.timedOut) << get.error;
    EXPECT_FALSE(get.cancelled);
    EXPECT_EQ(get.deadlineMilliseconds, 300);
    // "imeout" matches the word whether its first letter is upper or lower case.
    EXPECT_NE(get.error.find("imeout"), std::string::npos) << get.error;

    const platform::HttpAnswer post = platform::httpPostMultipart(server.base() + "trickle", {{"a", "b"}}, nullptr);
    EXPECT_FALSE(post.complete);
    EXPECT_TRUE(post.timedOut) << post.error;
    // Both the GET and the post reached the server before timing out.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(HttpTest, AReceiverThatStopsEndsTheTransferAsAFailure) {
    server.setRoutes({{"/big", {200, patterned(200000)}}});
    int pieces = 0;
    const platform::HttpAnswer answer =
        platform::httpGet(server.base() + "big", [&](const char*, std::size_t, int64_t) { return ++pieces < 2; });
    EXPECT_FALSE(answer.complete);
    EXPECT_FALSE(answer.error.empty());
    EXPECT_EQ(pieces, 2);
}

TEST_F(HttpTest, AMultipartPostCarriesItsFieldsAndFileAndKeepsTheAnswer) {
    const std::string folder = testsupport::makeTempFolder("post-");
    const std::string picture = patterned(20000);
    testsupport::writeFile(folder + "/shot.bmp", picture);
    server.setRoutes({{"/upload/", {200, "thanks"}}, {"/big-answer/", {200, patterned(5000)}}});

    // This file part is given by path and empty bytes. The fields go first, in the order given,
    // and the file part last, as parts 0, 1 and 2.
    const platform::HttpFilePart file{"screenshot", folder + "/shot.bmp", "screen.bmp", "image/bmp", ""};
    const platform::HttpAnswer answer = platform::httpPostMultipart(
        server.base() + "upload/", {{"text", "It fell over\nat the bridge"}, {"flag", "1"}}, &file);
    EXPECT_TRUE(answer.isComplete2xx()) << answer.error;
    EXPECT_EQ(answer.body, "thanks");
    // The post keeps the answer body, "thanks", whose length is 6.
    EXPECT_EQ(answer.contentLength, 6);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("user-agent"), "Tallowfen");
    ASSERT_EQ(requests[0].parts.size(), 3u);
    EXPECT_EQ(requests[0].parts[0].name, "text");
    EXPECT_EQ(requests[0].parts[0].data, "It fell over\nat the bridge");
    EXPECT_EQ(requests[0].parts[1].name, "flag");
    EXPECT_EQ(requests[0].parts[1].data, "1");
    EXPECT_EQ(requests[0].parts[2].name, "screenshot");
    EXPECT_EQ(requests[0].parts[2].fileName, "screen.bmp");
    EXPECT_EQ(requests[0].parts[2].contentType, "image/bmp");
    EXPECT_EQ(requests[0].parts[2].data, picture);

    // No file part; an answer over the caller's cap is a failure.
    const platform::HttpAnswer capped =
        platform::httpPostMultipart(server.base() + "big-answer/", {{"a", "b"}}, nullptr, nullptr, 4000);
    EXPECT_FALSE(capped.complete);
    EXPECT_FALSE(capped.error.empty());
    const auto after = server.requests();
    ASSERT_EQ(after.size(), 2u);
    // With no file part, only the single field is sent.
    ASSERT_EQ(after[1].parts.size(), 1u);
    EXPECT_EQ(after[1].parts[0].name, "a");
    std::filesystem::remove_all(folder);
}
