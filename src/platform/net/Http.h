#pragma once
// The game's HTTP client: one request per call, on the calling thread, through libcurl.
// User agent "Tallowfen"; http and https only (a GET follows at most 5 redirects, an upload
// none; whatever began on https never goes on over http);
// certificates are checked; no signals are used (worker threads). A connection must be made
// within 15 s, a transfer that moves less than 1 byte a second for 30 s is abandoned, and
// every request has an overall deadline: a server that trickles bytes ends with a time-out.
// The caller's cancel flag is read while the transfer runs and ends it soon after it is set.
// Nothing throws: every failure is an error text in the answer.
// Any thread; calls share nothing but libcurl's one-time set-up.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The largest piece of a body handed to a piece callback.
constexpr std::size_t kHttpPieceBytes = 10239;
// The overall deadline of a request (connecting, sending and receiving together): lists,
// pictures, likes, the feedback upload.
constexpr long kHttpDeadlineSeconds = 120;
// The deadline of a package download (a mod or an update).
constexpr long kHttpPackageDeadlineSeconds = 3600;

struct HttpAnswer {
    // The transfer ran to its end: every byte the server promised arrived (a body cut short
    // is an error). Any status counts as complete; see `isComplete2xx`.
    bool complete = false;
    // The last answer's status (after redirects); 0 when no answer arrived.
    long status = 0;
    // The announced length of the body; -1 when the server did not say.
    int64_t contentLength = -1;
    // The body of a multipart post (a GET hands its body to the piece callback).
    std::string body;
    // Why the transfer failed; empty when it completed.
    std::string error;
    // The transfer was ended by the cancel flag.
    bool cancelled = false;
    // The transfer ran out of time: its overall deadline passed, or it stalled.
    bool timedOut = false;
    // The overall deadline the transfer ran under (milliseconds); 0 when it never began.
    long deadlineMilliseconds = 0;

    // A complete answer with a 2xx status: the only kind a caller keeps as data.
    bool isComplete2xx() const { return complete && status >= 200 && status <= 299; }
};

// Receives the body in order, at most kHttpPieceBytes at a time, together with the announced
// length (-1 unknown). Returning false ends the transfer (an error "the receiver stopped").
using HttpPieceCallback = std::function<bool(const char* data, std::size_t size, int64_t contentLength)>;

struct HttpField {
    std::string name;
    std::string value;
};

// A file sent as one part of a multipart post: its bytes are read from `path`, or, when the
// path is empty, are `data` (a caller that has read and checked the file itself).
struct HttpFilePart {
    std::string fieldName;
    std::string path;
    std::string fileName;    // the name the server is told; empty: the path's last part
    std::string contentType; // empty: "application/octet-stream"
    std::string data;
};

// GET `address`. `cancel` may be null. `noProxy`: straight to the server, whatever proxy the
// environment names. `deadlineSeconds`: the whole request's time (at least 1).
HttpAnswer httpGet(const std::string& address, const HttpPieceCallback& onPiece,
                   const std::atomic<bool>* cancel = nullptr, bool noProxy = false,
                   long deadlineSeconds = kHttpDeadlineSeconds);

// POST `fields` and, when `file` is not null, one file part as multipart/form-data. The
// answer's body is kept (at most `maxBodyBytes`; more is an error).
HttpAnswer httpPostMultipart(const std::string& address, const std::vector<HttpField>& fields,
                             const HttpFilePart* file, const std::atomic<bool>* cancel = nullptr,
                             std::size_t maxBodyBytes = std::size_t(1) << 20,
                             long deadlineSeconds = kHttpDeadlineSeconds);

// The same with any number of file parts, in their order, in one request.
HttpAnswer httpPostMultipart(const std::string& address, const std::vector<HttpField>& fields,
                             const std::vector<HttpFilePart>& files, const std::atomic<bool>* cancel = nullptr,
                             std::size_t maxBodyBytes = std::size_t(1) << 20,
                             long deadlineSeconds = kHttpDeadlineSeconds);

// Whether the address is one the client sends at all ("http://" or "https://", any case).
bool isHttpAddress(const std::string& address);

// Tests shorten the time-outs (seconds; 0 restores the game's 15 s to connect and 30 s
// below 1 byte a second).
void setHttpTimeoutsForTests(long connectSeconds, long lowSpeedSeconds);
// Tests: every request's overall deadline in milliseconds, whatever the caller asked (0
// restores the callers' deadlines).
void setHttpDeadlineForTests(long milliseconds);
// Tests: the only certificate authority trusted (a PEM file; the loopback https server's
// own); "" restores the system's.
void setHttpCertificateAuthorityForTests(const std::string& path);

} // namespace platform
