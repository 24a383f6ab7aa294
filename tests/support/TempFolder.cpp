/*
 * File-system helpers for tests. They make uniquely named temporary folders on disk or in
 * /dev/shm, write and read whole files, and make and release named pipes. They also stage what a
 * killed program leaves behind. leaveKilledSafeWrite catches the temporary file
 * platform::safeWriteFile picks and abandons that write. leaveKilledLock lets a forked child die
 * holding a LockFile. leaveEarlierVersionsLock writes a lock file's identity mark into it by hand.
 * BirthTimesBack undoes platform::setBirthTimesUnknownForTests when it is destroyed.
 */
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FolderListing.h"
#include "platform/LockFile.h"
#include "platform/SafeWrite.h"
#include "platform/TempFiles.h"

namespace testsupport {

std::string makeTempFolder(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::random_device rd;
    // create_directory answers false when the name is taken, so a clash tries another random
    // suffix; after 100 failed tries it throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / (prefix + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p.string();
    }
    throw std::runtime_error("cannot create a temporary folder");
}

std::string makeMemoryFolder(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Without /dev/shm, or after 100 failed names there, it falls back to the system temp folder.
    if (!fs::is_directory("/dev/shm", ec)) return makeTempFolder(prefix);
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = fs::path("/dev/shm") / ("tallowfen-test-" + prefix + std::to_string(rd()));
        if (fs::create_directory(p, ec)) return p.string();
    }
    return makeTempFolder(prefix);
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Missing parent folders are made first; a failed write is not reported.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
    // A missing or unreadable file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool makeFifo(const std::string& path) {
    // Readable and writable by the owner only; fails when the path already exists.
    return ::mkfifo(path.c_str(), 0600) == 0;
}

void releasePipeReaders(const std::string& path) {
    // Opening a pipe for reading and writing never waits, and counts as its writer.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // A failed open (no pipe there) is ignored.
    if (fd >= 0) ::close(fd);
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    // An error while checking counts as "does not exist".
    return std::filesystem::exists(path, ec);
}

std::string leaveKilledSafeWrite(const std::string& path, const std::string& bytes) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // The temporary name begins with the target's name, or with its first bytes for a name
    // too long to be held whole (platform::kMaxSafeWriteNameBytes).
    std::string prefix = target.filename().string() + ".";
    // A name longer than the limit keeps its first kMaxSafeWriteNameBytes - 3 bytes.
    if (prefix.size() > platform::kMaxSafeWriteNameBytes) prefix.resize(platform::kMaxSafeWriteNameBytes - 3);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::vector<std::string> before;
    // Snapshot of the folder before the write, so only a file that the write itself made is taken
    // as its temporary.
    for (const auto& entry : fs::directory_iterator(folder)) before.push_back(entry.path().string());
    std::string temporary;
    // The write is given up once its temporary file's name is known; the helper then removes
    // the file, and the test puts one back at that name as a killed program would leave it.
    platform::safeWriteFile(path, [&](platform::FileWriter&) {
        // Runs inside the writer callback, while the temporary file exists; the last new entry
        // that matches wins.
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && platform::isSafeWriteTemporaryName(name) &&
                std::find(before.begin(), before.end(), entry.path().string()) == before.end())
                temporary = entry.path().string();
        }
        // Returning false gives the write up, so the safe write removes its own temporary file.
        return false;
    });
    // Throws when no new temporary name was seen.
    if (temporary.empty()) throw std::runtime_error("the safe write made no temporary file beside " + path);
    // The temporary file is made again at the caught name, holding the caller's bytes.
    writeFile(temporary, bytes);
    return temporary;
}

bool leaveKilledLock(const std::string& path) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    // The child takes the lock and kills itself with SIGKILL, so it dies still holding it; it
    // exits 1 when the lock is not taken, and _exit(2) runs only if the raise returns.
    if (child == 0) {
        platform::LockFile lock;
        if (lock.take(path) != platform::LockFile::Taken::Yes) ::_exit(1);
        ::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    // True only for death by SIGKILL; exit code 1 (lock not taken) or any other end gives false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool leaveEarlierVersionsLock(const std::string& path, const std::string& device) {
    writeFile(path, "");
    // O_NOFOLLOW makes the open fail when the path is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::string identity = platform::entryIdentity(fd, false);
    // "device <major>:<minor>, entry ...": the device's numbers replaced when asked.
    const std::size_t comma = identity.find(',');
    // Replaces everything before the first comma, e.g. "device 259:2, entry 77" with device "8:1"
    // becomes "device 8:1, entry 77".
    if (!device.empty() && comma != std::string::npos) identity = "device " + device + identity.substr(comma);
    const std::string mark = "Tallowfen made this lock file for itself: " + identity + "\n";
    // An empty identity writes nothing and answers false.
    const bool written = !identity.empty() && platform::writeWholeText(fd, mark);
    ::close(fd);
    return written;
}

BirthTimesBack::~BirthTimesBack() { platform::setBirthTimesUnknownForTests(false); }

} // namespace testsupport
