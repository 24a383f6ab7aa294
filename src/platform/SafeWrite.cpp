#include "platform/SafeWrite.h"

#include "platform/DescriptorWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace platform {

namespace {

std::atomic<bool> failAllWrites{false};
std::atomic<uint64_t> syncsMade{0};

int syncDescriptor(int fd) {
    syncsMade.fetch_add(1, std::memory_order_relaxed);
    return ::fsync(fd);
}

// Six letters that differ from call to call and process to process; the exclusive create
// below is what makes the name ours, so they need not be secret.
std::string uniqueLetters() {
    static std::atomic<uint64_t> counter{0};
    const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mixed = now ^ (static_cast<uint64_t>(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    mixed ^= mixed >> 29;
    mixed *= 0xBF58476D1CE4E5B9ull;
    mixed ^= mixed >> 32;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string text(6, 'a');
    for (char& c : text) {
        c = letters[mixed % 36];
        mixed /= 36;
    }
    return text;
}

} // namespace

void setSafeWritesFailForTests(bool fail) {
    failAllWrites = fail;
}

uint64_t safeWriteSyncsForTests() {
    return syncsMade.load(std::memory_order_relaxed);
}

bool safeWriteFile(const std::string& path, const std::function<bool(FileWriter&)>& writer, Durability durability) {
    const bool sync = durability == Durability::Synced;
    if (path.empty() || path.back() == '/' || failAllWrites) return false;
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return false;

    // Everything below happens relative to the target's folder, opened once, so both names
    // stay in the same folder whatever happens to the path meanwhile.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return false;

    // A fresh file of our own: an exclusive create never follows a link and never opens a
    // file someone else made, whatever lies at "<name>.tmp" or at the target.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = name + "." + uniqueLetters() + ".tmp";
        fd = ::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        ::close(folderFd);
        return false;
    }

    DescriptorWriter out(fd);
    bool ok = false;
    try {
        ok = writer(out) && !out.failed();
    } catch (...) {
        ::close(fd);
        ::unlinkat(folderFd, temp.c_str(), 0);
        ::close(folderFd);
        throw;
    }
    if (ok && sync) ok = syncDescriptor(fd) == 0;
    if (::close(fd) != 0) ok = false;
    // The rename replaces whatever entry has the target's name (a link is replaced, not
    // followed); a folder there makes it fail.
    if (ok) ok = ::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(folderFd, temp.c_str(), 0);
        ::close(folderFd);
        return false;
    }
    // Syncs the folder so the rename itself survives a power cut; a failure here does not
    // undo a completed replacement, so it is not reported.
    if (sync) syncDescriptor(folderFd);
    ::close(folderFd);
    return true;
}

bool safeWriteFile(const std::string& path, const void* data, std::size_t size, Durability durability) {
    return safeWriteFile(
        path, [&](FileWriter& out) { return size == 0 || out.write(data, size); }, durability);
}

bool safeWriteFile(const std::string& path, const std::string& bytes, Durability durability) {
    return safeWriteFile(path, bytes.data(), bytes.size(), durability);
}

} // namespace platform
