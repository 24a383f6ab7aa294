/*
 * Holds the low-level pieces the folder walkers share: listing a folder through a descriptor of
 * its own, telling an entry by device and entry numbers, a rename that never replaces, a
 * non-waiting flock sorted into four answers, and folder stamps. A stamp's text is built from the
 * folder's entry number and birth time (and its name when given), written with O_EXCL, and later
 * counts only when read back as exactly that text from a one-name file of this user. Each change
 * to the file system goes through changingFileSystem, so the test hook fires just before and just
 * after it.
 */
#include "platform/FolderListing.h"
#include "platform/FileSystemChanges.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <utility>

namespace platform {

namespace {

// Atomics, so a test may flip these switches from another thread while the layer reads them.
std::atomic<bool> locksUnsupportedForTests{false};
std::atomic<bool> birthTimesUnknownForTests{false};
std::atomic<FileSystemChangeHook> fileSystemChangeHook{nullptr};

} // namespace

void noteFileSystemChange() {
    // The hook is loaded once, so one reset between the test and the call cannot lead to calling
    // null.
    if (const FileSystemChangeHook hook = fileSystemChangeHook.load()) hook();
}

void setFileSystemChangeHookForTests(FileSystemChangeHook hook) {
    fileSystemChangeHook = hook;
}

bool entriesInFolder(int folderFd, std::vector<ListedName>& entries) {
    entries.clear();
    // A fresh descriptor of "." is listed, because fdopendir takes over and closedir closes it,
    // leaving `folderFd` open and at its place; a negative `folderFd` gives false.
    const int listFd = folderFd >= 0 ? ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (listing == nullptr) {
        // A failed fdopendir takes nothing over, so the descriptor is closed here.
        if (listFd >= 0) ::close(listFd);
        return false;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Some file systems fill no d_type (DT_UNKNOWN), so callers must look at such an entry; a
        // link (DT_LNK) counts as Other.
        const ListedName::Kind kind = entry->d_type == DT_DIR       ? ListedName::Kind::Folder
                                      : entry->d_type == DT_UNKNOWN ? ListedName::Kind::Unknown
                                                                    : ListedName::Kind::Other;
        entries.push_back({name, kind});
    }
    ::closedir(listing);
    return true;
}

bool namesInFolder(int folderFd, std::vector<std::string>& names) {
    names.clear();
    std::vector<ListedName> entries;
    if (!entriesInFolder(folderFd, entries)) return false;
    names.reserve(entries.size());
    for (ListedName& entry : entries) names.push_back(std::move(entry.name));
    return true;
}

bool nameStillIs(int folderFd, const std::string& name, int fd) {
    struct stat named {}, open {};
    // AT_SYMLINK_NOFOLLOW compares a link at `name` itself; equal device and entry numbers mean
    // the same entry.
    return ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool renameNoReplaceAt(int fromFd, const std::string& from, int toFd, const std::string& to) {
    if (changingFileSystem([&] { return ::renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_NOREPLACE); }) == 0)
        return true;
    // Only these three causes mean the flag is not supported; any other cause, EEXIST included, is
    // the answer as it stands.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    struct stat info {};
    if (::fstatat(toFd, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        // Set by hand so callers see the same cause renameat2 would give.
        errno = EEXIST;
        return false;
    }
    return changingFileSystem([&] { return ::renameat(fromFd, from.c_str(), toFd, to.c_str()); }) == 0;
}

EntryLock lockEntry(int fd) {
    if (locksUnsupportedForTests.load()) return EntryLock::Unsupported;
    // LOCK_NB never waits: EWOULDBLOCK means another open file description holds the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return EntryLock::Taken;
    const int cause = errno;
    if (cause == EWOULDBLOCK) return EntryLock::Held;
    if (cause == ENOTSUP || cause == ENOLCK) return EntryLock::Unsupported;
#if EOPNOTSUPP != ENOTSUP
    if (cause == EOPNOTSUPP) return EntryLock::Unsupported;
#endif
    return EntryLock::Failed;
}

namespace {

// The entry number and, where the file system keeps it, the birth time of the open entry;
// false when it cannot be looked at.
struct EntryNumbers {
    struct statx info {};
    bool birthKnown = false;
};

bool entryNumbers(int fd, EntryNumbers& out) {
    // An empty path with AT_EMPTY_PATH makes statx look at `fd` itself.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &out.info) != 0) return false;
    // A birth time of exactly zero is taken as unknown, as is a missing STATX_BTIME bit.
    out.birthKnown = !birthTimesUnknownForTests.load() && (out.info.stx_mask & STATX_BTIME) != 0 &&
                     (out.info.stx_btime.tv_sec != 0 || out.info.stx_btime.tv_nsec != 0);
    return true;
}

std::string bornText(const struct statx& info) {
    // For tv_sec 12 and tv_nsec 5 this gives ", born 12 s 5 ns".
    return ", born " + std::to_string(info.stx_btime.tv_sec) + " s " + std::to_string(info.stx_btime.tv_nsec) + " ns";
}

} // namespace

std::string entryIdentity(int fd, bool birthTimeNeeded) {
    EntryNumbers numbers;
    if (!entryNumbers(fd, numbers)) return {};
    const struct statx& info = numbers.info;
    // For device 8:1 and entry 42 this gives "device 8:1, entry 42".
    std::string identity = "device " + std::to_string(info.stx_dev_major) + ":" + std::to_string(info.stx_dev_minor) +
                           ", entry " + std::to_string(info.stx_ino);
    if (!numbers.birthKnown) return birthTimeNeeded ? std::string() : identity;
    return identity + bornText(info);
}

std::string identityInFolder(int fd, bool* birthKnown) {
    EntryNumbers numbers;
    // Cleared first, so a failed look leaves it false.
    if (birthKnown) *birthKnown = false;
    if (!entryNumbers(fd, numbers)) return {};
    if (birthKnown) *birthKnown = numbers.birthKnown;
    const std::string entry = "entry " + std::to_string(numbers.info.stx_ino);
    return numbers.birthKnown ? entry + bornText(numbers.info) : entry;
}

const char* const kFolderStampName = ".tallowfen-folder";

std::string folderStampText(int folderFd, const std::string& nameInParent) {
    // With a name the device number is left out; without one the device is included. Both answers
    // are empty without a birth time.
    if (!nameInParent.empty()) {
        bool birthKnown = false;
        const std::string identity = identityInFolder(folderFd, &birthKnown);
        if (identity.empty() || !birthKnown) return {};
        return "Tallowfen made this folder for itself as \"" + nameInParent + "\": " + identity + "\n";
    }
    const std::string identity = entryIdentity(folderFd, true);
    return identity.empty() ? std::string() : "Tallowfen made this folder for itself: " + identity + "\n";
}

bool writeFolderStamp(int folderFd, const std::string& nameInParent) {
    const std::string text = folderStampText(folderFd, nameInParent);
    if (text.empty()) return true;
    const int fd = changingFileSystem(
        [&] { return ::openat(folderFd, kFolderStampName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); });
    if (fd < 0) return false;
    const bool written = writeWholeText(fd, text);
    // The close result counts too, since a write error may show only when the file is closed.
    const bool closed = ::close(fd) == 0;
    if (written && closed) return true;
    // A part-written stamp would never match, and with O_EXCL it would block every later attempt,
    // so it goes.
    changingFileSystem([&] { return ::unlinkat(folderFd, kFolderStampName, 0); });
    return false;
}

bool holdsOwnFolderStamp(int folderFd, const std::string& nameInParent) {
    const std::string expected = folderStampText(folderFd, nameInParent);
    if (expected.empty()) return false;
    // O_NONBLOCK keeps a pipe put at the stamp name from stalling the open; O_NOFOLLOW refuses a
    // link.
    const int fd = ::openat(folderFd, kFolderStampName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ours = holdsExactly(fd, expected);
    ::close(fd);
    return ours;
}

bool writeWholeText(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = changingFileSystem([&] { return ::write(fd, text.data() + done, text.size() - done); });
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes ends in false rather than looping forever.
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool holdsExactly(int fd, const std::string& text) {
    struct stat info {};
    // One name only: a hard link to a stamp elsewhere does not pass.
    return ::fstat(fd, &info) == 0 && info.st_nlink == 1 && holdsTextOfOurs(fd, text);
}

bool holdsTextOfOurs(int fd, const std::string& text) {
    if (text.empty()) return false;
    struct stat info {};
    // The size must match before anything is read, and the file must belong to the effective user.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        info.st_size != static_cast<off_t>(text.size()))
        return false;
    // One byte more than expected is asked for: a file grown meanwhile does not pass.
    std::string read(text.size() + 1, '\0');
    std::size_t got = 0;
    while (got < read.size()) {
        // pread reads from the given offset, so the file's own position is left alone.
        const ssize_t n = ::pread(fd, &read[got], read.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    // For a 40-byte text, 41 bytes are asked for: a 40-byte file gives got 40 and passes, a file
    // grown to 45 gives got 41 and fails.
    return got == text.size() && read.compare(0, got, text) == 0;
}

void setBirthTimesUnknownForTests(bool unknown) {
    birthTimesUnknownForTests = unknown;
}

void setFileLocksUnsupportedForTests(bool unsupported) {
    locksUnsupportedForTests = unsupported;
}

} // namespace platform
