/*
 * Runs one HTTP GET or multipart POST per call through libcurl's easy interface on the calling
 * thread. Each call first refuses bad addresses and already-set cancel flags, then makes a handle
 * and fills a Transfer that the write and progress callbacks share. It sets the common options,
 * performs, turns the outcome into an HttpAnswer and cleans the handle up. A GET streams its body
 * to the caller's piece callback, while a post keeps the body in the answer up to a byte limit.
 * Test hooks, held in atomics and a mutex-guarded path, override the time-outs, the deadline and
 * the trusted authority for requests started afterwards.
 */
#include "platform/net/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

namespace platform {

namespace {

constexpr long kConnectSeconds = 15;
constexpr long kLowSpeedSeconds = 30;
constexpr int kMostRedirects = 5;

// Zero means the constant above applies; a positive value set by the tests replaces it for every
// request that starts afterwards.
std::atomic<long> connectSecondsForTests{0};
std::atomic<long> lowSpeedSecondsForTests{0};
std::atomic<long> deadlineMillisecondsForTests{0};
// The path is a std::string and cannot be atomic, so this mutex guards both its reads and its
// writes.
std::mutex certificateAuthorityMutex;
std::string certificateAuthorityForTests; // "" the system's

// Returns a copy taken under the lock, so setCommonOptions can pass its c_str to curl without
// holding the mutex.
std::string certificateAuthority() {
    std::lock_guard<std::mutex> lock(certificateAuthorityMutex);
    return certificateAuthorityForTests;
}

// curl_global_init must run once per process; call_once keeps it to a single call even when
// several threads start their first request together.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks of one transfer share with it (the transfer's own thread only).
struct Transfer {
    CURL* handle = nullptr;
    // Null when the caller gave no flag; the transfer then ends only by finishing, failing or
    // timing out.
    const std::atomic<bool>* cancel = nullptr;
    const HttpPieceCallback* onPiece = nullptr;
    // Set only for posts, whose body is kept here; a GET leaves it null and uses onPiece instead.
    std::string* keptBody = nullptr;
    std::size_t maxKeptBytes = 0;
    // Set when the write callback returned 0 because of the byte limit or a refusing piece
    // callback. This lets perform tell that abort apart from a cancel or a time-out.
    bool receiverStopped = false;
    bool cancelled = false;

    // Sticky: once the flag has been seen set, cancelled stays true even if the caller clears the
    // flag later.
    bool cancelRequested() {
        if (cancel && cancel->load()) cancelled = true;
        return cancelled;
    }
    int64_t announcedLength() const {
        curl_off_t length = -1;
        if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
        return length < 0 ? -1 : int64_t(length);
    }
};

// libcurl's write callback. Returning anything but `size` makes curl abort the transfer, and
// perform then reports it through receiverStopped or cancelled.
size_t receiveBody(char* data, size_t one, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t size = one * count;
    // The flag is checked here as well as in watchCancel, so a body that arrives quickly stops at
    // the next chunk.
    if (transfer.cancelRequested()) return 0;
    if (transfer.keptBody) {
        // Room left is the limit minus what is kept, clamped at zero so the subtraction cannot
        // wrap. Example: limit 1048576, 1048000 kept, room 576; a 600-byte chunk stops the
        // transfer and nothing of it is appended.
        if (size > transfer.maxKeptBytes - std::min(transfer.maxKeptBytes, transfer.keptBody->size())) {
            transfer.receiverStopped = true;
            return 0;
        }
        transfer.keptBody->append(data, size);
        return size;
    }
    const int64_t length = transfer.announcedLength();
    // Splits curl's chunk into pieces of at most kHttpPieceBytes. Example: a 16384-byte chunk
    // becomes pieces of 10239 and 6145 bytes, each with the same announced length.
    for (size_t at = 0; at < size; at += kHttpPieceBytes) {
        const size_t piece = std::min(kHttpPieceBytes, size - at);
        if (!(*transfer.onPiece)(data + at, piece, length)) {
            transfer.receiverStopped = true;
            return 0;
        }
    }
    return size;
}

// Progress callback, enabled by CURLOPT_NOPROGRESS 0. A nonzero return makes curl abort, so a set
// flag also ends a transfer that is receiving nothing.
int watchCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancelRequested() ? 1 : 0;
}

// The overall deadline in milliseconds: the caller's (at least a second), or the tests'.
long deadlineMilliseconds(long deadlineSeconds) {
    // Example: a caller passing 0 seconds gets 1000 ms, and the default 120 s gives 120000 ms. Any
    // positive test value wins over both.
    const long forTests = deadlineMillisecondsForTests.load();
    if (forTests > 0) return forTests;
    return std::max(1L, deadlineSeconds) * 1000;
}

// Whether the address names the https scheme (any case).
bool isHttpsAddress(const std::string& address) {
    const std::string scheme = "https://";
    if (address.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = address[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

// `followRedirects`: a GET follows up to kMostRedirects; an upload follows none, so what the
// player agreed to send goes to the address they agreed to and nowhere else. Whatever began
// on https never goes on over plain http.
bool setCommonOptions(CURL* handle, const std::string& address, Transfer& transfer, char* errorText,
                      long deadline, bool followRedirects) {
    // Read once per request, so a change made by the tests during a transfer affects only later
    // requests.
    const long connect = connectSecondsForTests.load();
    const long lowSpeed = lowSpeedSecondsForTests.load();
    // Each setopt runs only while every earlier one succeeded; the first refusal leaves the rest
    // unset and the caller refuses the request.
    bool ok = curl_easy_setopt(handle, CURLOPT_URL, address.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_USERAGENT, "Tallowfen") == CURLE_OK;
    // No signals: curl's name lookups then never rely on signal-based time-outs, which would not
    // be safe on worker threads.
    ok = ok && curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // A request that starts on https may only be redirected to https; one that starts on http may
    // be redirected to either.
    ok = ok && curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR,
                                isHttpsAddress(address) ? "https" : "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L) == CURLE_OK;
    // Set for posts too, where it has no effect because following is off.
    ok = ok && curl_easy_setopt(handle, CURLOPT_MAXREDIRS, long(kMostRedirects)) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    // 2 requires the certificate to name the host asked for, on top of the chain check above.
    ok = ok && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    const std::string authority = certificateAuthority();
    if (!authority.empty()) ok = ok && curl_easy_setopt(handle, CURLOPT_CAINFO, authority.c_str()) == CURLE_OK;
    // The loopback interface is never reached through a proxy.
    ok = ok && curl_easy_setopt(handle, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1") == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connect > 0 ? connect : kConnectSeconds) == CURLE_OK;
    // Together with the next option: a transfer that stays below 1 byte a second for the low-speed
    // time is aborted as a time-out.
    ok = ok && curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, lowSpeed > 0 ? lowSpeed : kLowSpeedSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, deadline) == CURLE_OK;
    // Without this, curl never calls watchCancel.
    ok = ok && curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, watchCancel) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receiveBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    return ok;
}

// Runs the prepared transfer and fills the answer.
void perform(CURL* handle, Transfer& transfer, const char* errorText, long deadline, HttpAnswer& answer) {
    // Recorded before performing, so a failed transfer still reports the deadline it ran under.
    answer.deadlineMilliseconds = deadline;
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    // Status stays 0 when no answer arrived, for example when the connection failed.
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) answer.status = status;
    answer.contentLength = transfer.announcedLength();
    answer.cancelled = transfer.cancelled;
    // A time-out is reported only when neither the cancel flag nor the receiver caused the abort.
    answer.timedOut = !transfer.cancelled && !transfer.receiverStopped && result == CURLE_OPERATION_TIMEDOUT;
    // Any status counts as complete here; callers use isComplete2xx to keep only successful
    // answers.
    if (result == CURLE_OK) {
        answer.complete = true;
        return;
    }
    if (transfer.cancelled) answer.error = "the transfer was cancelled";
    else if (transfer.receiverStopped) answer.error = "the receiver stopped the transfer";
    else {
        answer.error = curl_easy_strerror(result);
        // Adds curl's detailed text when it filled the zeroed error buffer.
        if (errorText[0] != '\0') answer.error += std::string(": ") + errorText;
    }
}

// A file part sent from the caller's bytes as curl reads them, without a copy (the caller's
// parts outlive the transfer).
struct MemoryPart {
    // Points at the caller's HttpFilePart data, which must stay alive and unchanged until the
    // transfer ends.
    const std::string* bytes = nullptr;
    std::size_t at = 0;
};

// Read callback. It copies as much as curl's buffer takes from where the last read stopped and
// returns 0 at the end. Example: 25000 bytes with a 16384-byte buffer gives 16384, then 8616, then
// 0.
size_t readMemoryPart(char* buffer, size_t one, size_t count, void* user) {
    auto& part = *static_cast<MemoryPart*>(user);
    const size_t size = std::min(one * count, part.bytes->size() - part.at);
    std::memcpy(buffer, part.bytes->data() + part.at, size);
    part.at += size;
    return size;
}

// Seek callback. It accepts only absolute positions from 0 to the part's size; anything else tells
// curl it cannot seek.
int seekMemoryPart(void* user, curl_off_t offset, int origin) {
    auto& part = *static_cast<MemoryPart*>(user);
    if (origin != SEEK_SET || offset < 0 || uint64_t(offset) > part.bytes->size()) return CURL_SEEKFUNC_CANTSEEK;
    part.at = std::size_t(offset);
    return CURL_SEEKFUNC_OK;
}

// Only the error is set, so complete is false, status 0 and deadlineMilliseconds 0, marking a
// request that never began.
HttpAnswer refused(const std::string& why) {
    HttpAnswer answer;
    answer.error = why;
    return answer;
}

} // namespace

bool isHttpAddress(const std::string& address) {
    auto startsWith = [&](const char* scheme) {
        const std::string prefix = scheme;
        if (address.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = address[i];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

// An address the layer does not fetch, or a transfer cancelled before it began.
static std::optional<HttpAnswer> refusedBeforeTransfer(const std::string& address, const std::atomic<bool>* cancel) {
    // Both checks run before curl is initialised or a handle is made.
    if (!isHttpAddress(address)) return refused("not an http or https address");
    if (cancel && cancel->load()) {
        HttpAnswer answer = refused("the transfer was cancelled");
        answer.cancelled = true;
        return answer;
    }
    return std::nullopt;
}

HttpAnswer httpGet(const std::string& address, const HttpPieceCallback& onPiece, const std::atomic<bool>* cancel,
                   bool noProxy, long deadlineSeconds) {
    if (std::optional<HttpAnswer> early = refusedBeforeTransfer(address, cancel)) return *early;
    initialiseCurlOnce();
    // From here on, every path reaches curl_easy_cleanup below.
    CURL* handle = curl_easy_init();
    if (!handle) return refused("the HTTP client could not be made");
    Transfer transfer;
    transfer.handle = handle;
    transfer.cancel = cancel;
    transfer.onPiece = &onPiece;
    // Zeroed, so perform adds curl's detail only when curl actually wrote some.
    char errorText[CURL_ERROR_SIZE] = {};
    HttpAnswer answer;
    const long deadline = deadlineMilliseconds(deadlineSeconds);
    // An empty CURLOPT_PROXY makes libcurl use no proxy at all, even one named in the environment.
    if (!setCommonOptions(handle, address, transfer, errorText, deadline, true) ||
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L) != CURLE_OK ||
        (noProxy && curl_easy_setopt(handle, CURLOPT_PROXY, "") != CURLE_OK))
        answer = refused("the HTTP client refused its settings");
    else
        perform(handle, transfer, errorText, deadline, answer);
    curl_easy_cleanup(handle);
    return answer;
}

HttpAnswer httpPostMultipart(const std::string& address, const std::vector<HttpField>& fields,
                             const HttpFilePart* file, const std::atomic<bool>* cancel, std::size_t maxBodyBytes,
                             long deadlineSeconds) {
    // A null file gives an empty list, so the post carries the fields alone.
    std::vector<HttpFilePart> files;
    if (file) files.push_back(*file);
    return httpPostMultipart(address, fields, files, cancel, maxBodyBytes, deadlineSeconds);
}

HttpAnswer httpPostMultipart(const std::string& address, const std::vector<HttpField>& fields,
                             const std::vector<HttpFilePart>& files, const std::atomic<bool>* cancel,
                             std::size_t maxBodyBytes, long deadlineSeconds) {
    if (std::optional<HttpAnswer> early = refusedBeforeTransfer(address, cancel)) return *early;
    initialiseCurlOnce();
    CURL* handle = curl_easy_init();
    if (!handle) return refused("the HTTP client could not be made");
    // The form is tied to the handle and is freed after the handle is cleaned up.
    curl_mime* form = curl_mime_init(handle);
    bool ok = form != nullptr;
    for (const HttpField& field : fields) {
        if (!ok) break;
        curl_mimepart* part = curl_mime_addpart(form);
        ok = part && curl_mime_name(part, field.name.c_str()) == CURLE_OK &&
             curl_mime_data(part, field.value.data(), field.value.size()) == CURLE_OK;
    }
    // One reader for each part given as bytes; never moved while the form lives.
    std::vector<MemoryPart> memoryParts(files.size());
    for (std::size_t i = 0; i < files.size() && ok; ++i) {
        const HttpFilePart& file = files[i];
        curl_mimepart* part = curl_mime_addpart(form);
        // Set for every part, but read only when the part is sent from memory, that is when its
        // path is empty.
        memoryParts[i].bytes = &file.data;
        // A path makes curl read the file itself; an empty path sends `data` through
        // readMemoryPart and seekMemoryPart, with the size given up front.
        ok = part && curl_mime_name(part, file.fieldName.c_str()) == CURLE_OK &&
             (file.path.empty() ? curl_mime_data_cb(part, curl_off_t(file.data.size()), readMemoryPart,
                                                    seekMemoryPart, nullptr, &memoryParts[i])
                                : curl_mime_filedata(part, file.path.c_str())) == CURLE_OK &&
             curl_mime_type(part, file.contentType.empty() ? "application/octet-stream" : file.contentType.c_str()) ==
                 CURLE_OK &&
             (file.fileName.empty() || curl_mime_filename(part, file.fileName.c_str()) == CURLE_OK);
    }
    HttpAnswer answer;
    Transfer transfer;
    transfer.handle = handle;
    transfer.cancel = cancel;
    // The write callback appends straight into the answer. Reassigning `answer` below happens only
    // on paths where no transfer runs.
    transfer.keptBody = &answer.body;
    transfer.maxKeptBytes = maxBodyBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    const long deadline = deadlineMilliseconds(deadlineSeconds);
    if (!ok) answer = refused("the form could not be made");
    else if (!setCommonOptions(handle, address, transfer, errorText, deadline, false) ||
             curl_easy_setopt(handle, CURLOPT_MIMEPOST, form) != CURLE_OK)
        answer = refused("the HTTP client refused its settings");
    else
        perform(handle, transfer, errorText, deadline, answer);
    // The handle is cleaned up before the form it was given is freed.
    curl_easy_cleanup(handle);
    curl_mime_free(form);
    return answer;
}

// Read at the start of each request; 0 restores the 15 s connect and 30 s low-speed defaults.
void setHttpTimeoutsForTests(long connectSeconds, long lowSpeedSeconds) {
    connectSecondsForTests = connectSeconds;
    lowSpeedSecondsForTests = lowSpeedSeconds;
}

void setHttpDeadlineForTests(long milliseconds) {
    deadlineMillisecondsForTests = milliseconds;
}

void setHttpCertificateAuthorityForTests(const std::string& path) {
    std::lock_guard<std::mutex> lock(certificateAuthorityMutex);
    certificateAuthorityForTests = path;
}

} // namespace platform
