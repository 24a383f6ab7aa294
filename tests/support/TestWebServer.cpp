#include "support/TestWebServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/Process.h"
#include "support/TempFolder.h"
#include "support/Waits.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

void writeWhole(const std::string& path, const std::string& bytes) {
    // Written beside the target and then renamed, so the server never reads a half-written table.
    writeFile(path + ".part", bytes);
    fs::rename(path + ".part", path);
}

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            static const char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Decodes "%XX" only when both hex digits follow, e.g. "a%20b" gives "a b"; a shorter '%'
        // tail is kept as is.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The line's fields, split at single blanks (an escaped empty value is an empty field).
std::vector<std::string> words(const std::string& line) {
    // Starts with one empty field, so "" gives [""] and "a  b" gives ["a", "", "b"].
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ' ') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

std::string lowerCase(std::string text) {
    // Lowers ASCII letters only.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

} // namespace

std::string WebRequest::header(const std::string& lowerName) const {
    const auto found = headers.find(lowerName);
    // An absent header reads as "".
    return found == headers.end() ? std::string() : found->second;
}

bool TestWebServer::waitUntil(const std::string& what, const std::function<bool()>& ready) const {
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kWaitBound;
    std::unique_lock<std::mutex> lock(eventsMutex_);
    for (;;) {
        // The count is read before ready() runs unlocked, so an event that arrives during ready()
        // changes the count and the wait returns at once instead of missing it.
        const uint64_t seen = events_;
        lock.unlock();
        if (ready()) return true;
        lock.lock();
        // One deadline covers the whole wait; a timeout records a non-fatal failure naming `what`.
        if (!eventsChanged_.wait_until(lock, deadline, [&] { return events_ != seen || readerEnds_; })) {
            lock.unlock();
            ADD_FAILURE() << "the loopback web server: waited " << testsupport::kWaitBound.count() << " s in vain for " << what;
            return false;
        }
        if (readerEnds_) {
            lock.unlock();
            // After the reader has ended, no more wake-ups come, so the condition is checked one
            // last time.
            return ready();
        }
    }
}

// Waits until one of the files exists (the server renames them into place, so they are
// whole); the index of the first that does (paths.size() when none came within the bound).
std::size_t TestWebServer::waitForOneOf(const std::string& what, const std::vector<std::string>& paths) const {
    // Stays paths.size() when the wait times out; waitUntil's own result is not needed.
    std::size_t found = paths.size();
    waitUntil(what, [&] {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (fileExists(paths[i])) {
                found = i;
                return true;
            }
        }
        return false;
    });
    return found;
}

void TestWebServer::stopEventReader() {
    if (eventsFd_ < 0) return;
    {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        // The end flag is set before the wake byte is written, so the reader returns right after
        // counting that byte.
        readerEnds_ = true;
    }
    const char wake = 'x';
    while (::write(eventsFd_, &wake, 1) < 0 && errno == EINTR) {
    }
    if (eventReader_.joinable()) eventReader_.join();
    ::close(eventsFd_);
    eventsFd_ = -1;
}

std::string TestWebServer::certificateAuthority() {
    return TALLOWFEN_SOURCE_DIR "/tests/support/loopback_tls_cert.pem";
}

bool TestWebServer::start(std::string& why, bool https) {
    // Any earlier server is stopped first, so start also restarts.
    stop();
    folder_ = makeTempFolder("web-server-");
    https_ = https;
    if (https) {
        writeFile(folder_ + "/tls-cert.pem", readFile(certificateAuthority()));
        writeFile(folder_ + "/tls-key.pem",
                  readFile(TALLOWFEN_SOURCE_DIR "/tests/support/loopback_tls_key.pem"));
    }
    // Opened for reading and writing, the fifo never blocks its writers' opening, and a
    // writer's byte is never lost while the server runs.
    const std::string events = folder_ + "/events";
    if (::mkfifo(events.c_str(), 0600) != 0 || (eventsFd_ = ::open(events.c_str(), O_RDWR | O_CLOEXEC)) < 0) {
        why = "the event fifo could not be made";
        return false;
    }
    {
        // Counters are reset before the reader thread starts.
        std::lock_guard<std::mutex> lock(eventsMutex_);
        readerEnds_ = false;
        events_ = 0;
    }
    eventReader_ = std::thread([this] {
        char bytes[64];
        for (;;) {
            // Because this process also holds the fifo open for writing, read blocks rather than
            // returning 0 while the server runs; 0 or an error ends the reader.
            const ssize_t got = ::read(eventsFd_, bytes, sizeof bytes);
            if (got < 0 && errno == EINTR) continue;
            std::lock_guard<std::mutex> lock(eventsMutex_);
            if (got > 0) events_ += uint64_t(got);
            else readerEnds_ = true; // the fifo failed: waiters look once more and go on
            eventsChanged_.notify_all();
            if (readerEnds_) return;
        }
    });
    std::string script = TALLOWFEN_SOURCE_DIR;
    script += "/tests/support/web_server.py";
    // The test process's own id, passed to the script as its third argument.
    const std::string ownPid = fs::read_symlink("/proc/self").filename().string();
    // The shell notes the server's end, so a server that cannot start is never waited for.
    const char* run = "p=/usr/bin/python3; [ -x \"$p\" ] || p=python3; \"$p\" \"$1\" \"$2\" \"$3\"; "
                      "echo $? > \"$2/exited.part\"; mv \"$2/exited.part\" \"$2/exited\"; printf x 1<> \"$2/events\"";
    if (!platform::startProgram("/bin/sh", {"-c", run, "sh", script, folder_, ownPid})) {
        why = "the shell could not be started";
        stopEventReader();
        return false;
    }
    // 0 means the port came, 1 that the server had already ended, 2 that neither came in time.
    const std::size_t came = waitForOneOf("its port or its end", {folder_ + "/port", folder_ + "/exited"});
    if (came != 0) {
        why = came == 1 ? "the web server ended at once (exit code " + readFile(folder_ + "/exited") + ")"
                        : "the web server wrote neither its port nor its end";
        // On failure the folder and reader stay until stop, which the destructor or the next start
        // calls.
        return false;
    }
    std::istringstream ports(readFile(folder_ + "/port"));
    // The port file holds two numbers: the listening port, then the closed one.
    ports >> port_ >> closedPort_;
    if (port_ <= 0 || closedPort_ <= 0) {
        why = "the web server wrote no port";
        return false;
    }
    // Starts with an empty table "{}".
    setRoutes({});
    return true;
}

void TestWebServer::stop() {
    // Nothing to do when never started.
    if (folder_.empty()) return;
    if (port_ > 0 || eventsFd_ >= 0) {
        // The "stop" file asks the server to end.
        writeFile(folder_ + "/stop", "");
        waitForOneOf("its end after the stop", {folder_ + "/exited"});
    }
    stopEventReader();
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
    port_ = 0;
}

std::string TestWebServer::base() const {
    return (https_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + "/";
}

std::string TestWebServer::refusedBase() const {
    return "http://127.0.0.1:" + std::to_string(closedPort_) + "/";
}

void TestWebServer::setRoutes(const std::map<std::string, WebRoute>& routes) {
    std::string json = "{";
    for (const auto& [path, route] : routes) {
        // Each body goes to its own numbered file; bodies_ keeps counting over the object's life,
        // so a new table never reuses an earlier body file name.
        const std::string bodyFile = folder_ + "/body" + std::to_string(++bodies_);
        writeFile(bodyFile, route.body);
        if (json.size() > 1) json += ",";
        // Builds entries like
        // "/a":{"status":200,"body_file":"...","mode":"","hold":120,"headers":[["K","V"]]}.
        json += jsonText(path) + ":{\"status\":" + std::to_string(route.status) + ",\"body_file\":" +
                jsonText(bodyFile) + ",\"mode\":" + jsonText(route.mode) +
                ",\"hold\":" + std::to_string(route.holdSeconds) + ",\"headers\":[";
        for (std::size_t i = 0; i < route.headers.size(); ++i)
            json += (i ? ",[" : "[") + jsonText(route.headers[i].first) + "," + jsonText(route.headers[i].second) + "]";
        json += "]}";
    }
    writeWhole(folder_ + "/routes.json", json + "}");
}

std::vector<WebRequest> TestWebServer::requests() const {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing requests folder gives no requests; only ".txt" files count.
    for (const auto& entry : fs::directory_iterator(folder_ + "/requests", ec))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    // Requests are ordered by file name.
    std::sort(files.begin(), files.end());
    std::vector<WebRequest> out;
    for (const fs::path& file : files) {
        WebRequest request;
        std::istringstream lines(readFile(file.string()));
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> w = words(line);
            if (w.empty()) continue;
            for (std::size_t i = 1; i < w.size(); ++i) w[i] = unescape(w[i]);
            // Short lines are padded to five fields, so w[1]..w[4] can always be read; unknown
            // keys are ignored.
            w.resize(std::max<std::size_t>(w.size(), 5));
            if (w[0] == "method") request.method = w[1];
            else if (w[0] == "path") request.path = w[1];
            else if (w[0] == "query") request.query = w[1];
            else if (w[0] == "param") request.params.emplace_back(w[1], w[2]);
            else if (w[0] == "header") request.headers[lowerCase(w[1])] = w[2];
            else if (w[0] == "part") request.parts.push_back({w[1], w[2], w[3], w[4]});
            else if (w[0] == "body") request.body = w[1];
        }
        out.push_back(std::move(request));
    }
    return out;
}

bool TestWebServer::waitForRequests(std::size_t count) const {
    // Every check reads all request files again.
    return waitUntil(std::to_string(count) + " request(s)", [&] { return requests().size() >= count; });
}

void TestWebServer::releaseSlowAnswers() {
    writeFile(folder_ + "/release", "");
}

void TestWebServer::holdSlowAnswersAgain() {
    std::error_code ignored;
    std::filesystem::remove(folder_ + "/release", ignored);
    // Removing "slow-ended" too makes slowAnswerEnd answer "" again.
    std::filesystem::remove(folder_ + "/slow-ended", ignored);
}

std::string TestWebServer::slowAnswerEnd() const {
    const std::string path = folder_ + "/slow-ended";
    if (!fileExists(path)) return {};
    std::string reason = readFile(path);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    return reason;
}

void WebServerFixture::SetUp() {
    std::string why;
    // On failure ASSERT_TRUE returns from SetUp, so the variable is never set.
    ASSERT_TRUE(server.start(why)) << why;
    setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
}

void WebServerFixture::TearDown() {
    unsetenv("TALLOWFEN_WEB_SERVER");
    // Held slow answers are released before stopping, so the server is not kept waiting on them.
    server.releaseSlowAnswers();
    server.stop();
}

} // namespace testsupport
