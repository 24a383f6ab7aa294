#include "platform/LockFile.h"

#include "platform/FolderListing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mark a lock file at `path` holds: its name and what stays with that very file in its
// folder (identityInFolder: its entry number and birth time, never the device number, which
// another mount of the same file system changes); empty when the file cannot be looked at.
std::string markText(int fd, const std::string& path, bool* birthKnown) {
    const std::string identity = identityInFolder(fd, birthKnown);
    if (identity.empty()) return {};
    return "Tallowfen made this lock file for itself as \"" + nameOf(path) + "\": " + identity + "\n";
}

bool markFile(int fd, const std::string& path) {
    const std::string text = markText(fd, path, nullptr);
    return !text.empty() && writeWholeText(fd, text);
}

// Reads the decimal number at `at` in `text`, moving `at` past it; false when none stands there.
bool readNumber(const std::string& text, std::size_t& at, unsigned long long& number) {
    const std::size_t start = at;
    number = 0;
    while (at < text.size() && at - start < 20 && text[at] >= '0' && text[at] <= '9')
        number = number * 10 + static_cast<unsigned long long>(text[at++] - '0');
    return at > start && at - start < 20;
}

bool readText(const std::string& text, std::size_t& at, const char* expected) {
    const std::size_t length = std::strlen(expected);
    if (text.compare(at, length, expected) != 0) return false;
    at += length;
    return true;
}

// Whether the open file holds the mark the lock files of earlier versions of the game held,
// naming this very entry: "Tallowfen made this lock file for itself: device <major>:<minor>,
// entry <number>[, born <s> s <ns> ns]" and a line end, nothing more. That mark named the
// device number, which another mount changes, and not the file's name: nothing proves such a
// file ours, it only tells what the file may be.
bool holdsEarlierMark(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 || info.st_size > 200) return false;
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::pread(fd, &text[got], text.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    std::size_t at = 0;
    unsigned long long number = 0, entry = 0;
    if (!readText(text, at, "Tallowfen made this lock file for itself: device ") || !readNumber(text, at, number) ||
        !readText(text, at, ":") || !readNumber(text, at, number) || !readText(text, at, ", entry ") ||
        !readNumber(text, at, entry) || entry != static_cast<unsigned long long>(info.st_ino))
        return false;
    if (readText(text, at, ", born ") &&
        !(readNumber(text, at, number) && readText(text, at, " s ") && readNumber(text, at, number) &&
          readText(text, at, " ns")))
        return false;
    return at + 1 == text.size() && text[at] == '\n';
}

} // namespace

LockFile::Mark LockFile::markOf(int fd, const std::string& path) {
    bool birthKnown = false;
    const std::string expected = markText(fd, path, &birthKnown);
    // However many names the file has: a second one given to it elsewhere does not make it
    // any less ours at its own name, and at any other name its mark names another.
    if (!holdsTextOfOurs(fd, expected)) return holdsEarlierMark(fd) ? Mark::Earlier : Mark::None;
    return birthKnown ? Mark::Ours : Mark::OursUnproven;
}

namespace {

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
        if (lock != EntryLock::Taken || !markFile(fd, path)) {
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
    const bool marked = markFile(fd, path);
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

// What a kind of entry other than a regular file is called in a message.
std::string kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device file";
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
        // Something stands at the name: a holder's lock, a killed holder's, or something in the way.
        bool changed = false;
        const Taken taken = takeStanding(path, changed, error);
        if (!changed) return taken;
    }
    if (error) *error = "cannot lock " + path + ": its holders kept changing";
    return Taken::Failed;
}

LockFile::Taken LockFile::takeStanding(const std::string& path, bool& changed, std::string* error) {
    changed = false;
    // Only a regular file can be a lock of ours: a link, a folder, a pipe or anything else at
    // the name is in the way, never opened or followed.
    struct stat named {};
    if (::fstatat(AT_FDCWD, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        changed = errno == ENOENT; // let go meanwhile
        if (error && !changed) *error = "cannot look at " + path + ": " + std::strerror(errno);
        return Taken::Failed;
    }
    if (!S_ISREG(named.st_mode)) {
        if (error) *error = path + " is " + kindOf(named.st_mode) + ", which the game did not make; it is left as it is";
        return Taken::InTheWay;
    }
    // Read-only is enough to lock and read it, and a file of ours is never unreadable to us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int cause = errno;
        if (cause == EACCES || cause == EPERM) {
            if (error) *error = path + " is a file the game did not make (it cannot read it); it is left as it is";
            return Taken::InTheWay;
        }
        // Gone, or something other than a file put there since it was looked at: once more.
        changed = cause == ENOENT || cause == ELOOP || cause == EISDIR || cause == ENXIO;
        if (error && !changed) *error = "cannot open " + path + ": " + std::strerror(cause);
        return Taken::Failed;
    }
    struct stat open {};
    if (::fstat(fd, &open) != 0 || !S_ISREG(open.st_mode)) {
        ::close(fd);
        changed = true;
        return Taken::Failed;
    }
    const EntryLock lock = lockEntry(fd);
    if (lock != EntryLock::Taken) {
        const int cause = errno;
        ::close(fd);
        if (lock == EntryLock::Held) return Taken::ByAnother;
        if (lock == EntryLock::Unsupported) return Taken::Unsupported;
        if (error) *error = "cannot lock " + path + ": " + std::strerror(cause);
        return Taken::Failed;
    }
    if (!nameStillIs(AT_FDCWD, path, fd)) {
        ::close(fd);
        changed = true;
        return Taken::Failed;
    }
    // Nobody holds it: only a file holding its own mark is a lock (one a killed holder left,
    // taken over now); any other file at the name is someone else's and stays as it is.
    const Mark mark = markOf(fd, path);
    if (mark != Mark::Ours) {
        ::close(fd);
        if (error) {
            if (mark == Mark::None)
                *error = path + " is a file the game did not make; it is left as it is";
            else if (mark == Mark::Earlier)
                *error = path + " may be a lock an earlier version of the game left when an install was stopped "
                                "(it holds that version's mark); it is left as it is, and can be removed while no "
                                "game is installing the mod";
            else
                *error = path + " may be a lock a stopped install left, but this file system keeps no birth times, "
                                "so nothing tells it from a copy; it is left as it is";
        }
        return Taken::InTheWay;
    }
    fd_ = fd;
    path_ = path;
    tookOver_ = true;
    return Taken::Yes;
}

void LockFile::release() {
    if (fd_ < 0) return;
    // The file this object holds goes while its name still is it and it holds its mark,
    // whatever other names someone gave it meanwhile (they stay, naming a file nobody
    // takes at another name).
    const Mark mark = nameStillIs(AT_FDCWD, path_, fd_) ? markOf(fd_, path_) : Mark::None;
    if (mark == Mark::Ours || mark == Mark::OursUnproven) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    tookOver_ = false;
    path_.clear();
}

} // namespace platform
