#include "platform/LockFile.h"

#include "platform/FolderListing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// The mark a lock file holds, naming that very file; empty when the file cannot be looked at.
std::string markText(int fd) {
    const std::string identity = entryIdentity(fd, false);
    return identity.empty() ? std::string() : "Tallowfen made this lock file for itself: " + identity + "\n";
}

bool markFile(int fd) {
    const std::string text = markText(fd);
    return !text.empty() && writeWholeText(fd, text);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

enum class Made {
    Named,       // the marked, locked file now stands at the name
    NameTaken,   // something stands at the name already
    Unsupported, // the file system keeps no locks: nothing was left at the name
    Failed,
};

// Gives the open, marked and locked file without a name (O_TMPFILE) the name `path`; never
// replaces anything standing there.
bool linkUnnamed(int fd, const std::string& path) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    // Without the right to link by descriptor, the descriptor's name in /proc does.
    const std::string byName = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, byName.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A new lock file at `path`, marked and locked before anyone can open it at its name: made
// without a name in its folder and linked in. Where the file system makes no unnamed files
// it is made at the name itself (exclusively) and marked before it is locked: another taker
// that opens it in that moment finds the mark and waits for the lock, or (before the mark is
// written) takes it for a file in the way, once.
Made makeLockFile(const std::string& path, int& fdOut, std::string* error) {
    fdOut = -1;
    int fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const EntryLock lock = lockEntry(fd);
        if (lock == EntryLock::Unsupported) {
            ::close(fd);
            return Made::Unsupported;
        }
        if (lock != EntryLock::Taken || !markFile(fd)) {
            if (error) *error = "cannot lock or mark a lock file for " + path + ": " + std::strerror(errno);
            ::close(fd);
            return Made::Failed;
        }
        if (linkUnnamed(fd, path)) {
            fdOut = fd;
            return Made::Named;
        }
        const int cause = errno;
        ::close(fd);
        if (cause == EEXIST) return Made::NameTaken;
        // Linking refused (no /proc): made at the name below.
    }
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return Made::NameTaken;
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return Made::Failed;
    }
    const bool marked = markFile(fd);
    const EntryLock lock = marked ? lockEntry(fd) : EntryLock::Failed;
    if (lock == EntryLock::Taken) {
        fdOut = fd;
        return Made::Named;
    }
    if (lock == EntryLock::Held) {
        // Another taker found the marked file first: it is theirs now.
        ::close(fd);
        return Made::NameTaken;
    }
    const int cause = errno;
    // The file made here just now goes again: where no lock can be kept it tells nobody
    // anything. Only while the name still is it.
    if (nameStillIs(AT_FDCWD, path, fd)) ::unlink(path.c_str());
    ::close(fd);
    if (lock == EntryLock::Unsupported) return Made::Unsupported;
    if (error) *error = "cannot lock or mark " + path + ": " + std::strerror(cause);
    return Made::Failed;
}

} // namespace

LockFile::~LockFile() {
    release();
}

LockFile::Taken LockFile::take(const std::string& path, std::string* error) {
    release();
    // A holder lets go by removing the file under its lock: a file opened just before that
    // is no lock any more, so its taker looks at the name again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = -1;
        const Made made = makeLockFile(path, fd, error);
        if (made == Made::Named) {
            fd_ = fd;
            path_ = path;
            tookOver_ = false;
            return Taken::Yes;
        }
        if (made == Made::Unsupported) return Taken::Unsupported;
        if (made == Made::Failed) return Taken::Failed;
        // Something stands at the name: a holder's lock, a killed holder's, or a file in the way.
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue; // let go meanwhile
            if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
            return Taken::Failed;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            if (error) *error = path + " is no regular file";
            return Taken::Failed;
        }
        const EntryLock lock = lockEntry(fd);
        if (lock != EntryLock::Taken) {
            const int code = errno;
            ::close(fd);
            if (lock == EntryLock::Held) return Taken::ByAnother;
            if (lock == EntryLock::Unsupported) return Taken::Unsupported;
            if (error) *error = "cannot lock " + path + ": " + std::strerror(code);
            return Taken::Failed;
        }
        if (!nameStillIs(AT_FDCWD, path, fd)) {
            ::close(fd);
            continue;
        }
        // Only a file holding its own mark is a lock (one a killed holder left, taken now); any
        // other file at the name is someone else's and stays as it is.
        if (!holdsExactly(fd, markText(fd))) {
            ::close(fd);
            if (error) *error = path + " is a file the game did not make; it is left as it is";
            return Taken::InTheWay;
        }
        fd_ = fd;
        path_ = path;
        tookOver_ = true;
        return Taken::Yes;
    }
    if (error) *error = "cannot lock " + path + ": its holders kept changing";
    return Taken::Failed;
}

void LockFile::release() {
    if (fd_ < 0) return;
    if (nameStillIs(AT_FDCWD, path_, fd_) && holdsExactly(fd_, markText(fd_))) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    tookOver_ = false;
    path_.clear();
}

} // namespace platform
