#include "platform/TempFiles.h"

#include "platform/FolderListing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace platform {

UniqueTempFile::~UniqueTempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (lockFd_ >= 0) ::close(lockFd_);
}

namespace {

// Whether the path still names the open file (no sweep removed it meanwhile).
bool pathStillNamesOpenFile(const char* path, int fd) {
    struct stat named {}, open {};
    return ::lstat(path, &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

} // namespace

bool UniqueTempFile::create(const std::string& folder, const std::string& prefix) {
    if (fd_ >= 0) return false;
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix + "XXXXXX";
    // Locked for the object's life (a second descriptor of the same open file keeps the lock
    // after `close`). A sweep for left-overs (removeLeftoverTempFiles) may find the file
    // before the lock; it removes a file only holding the lock and only while the name still
    // is that file. So once the lock is ours and the name still is our file, no sweep takes
    // it; when a sweep took it first, or holds it now to remove it, another name is made.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool heldBySweep = errno == EWOULDBLOCK;
            if (!heldBySweep && pathStillNamesOpenFile(name.data(), fd)) ::unlink(name.data());
            ::close(fd);
            if (heldBySweep) continue;
            return false;
        }
        if (!pathStillNamesOpenFile(name.data(), fd)) {
            ::close(fd);
            continue;
        }
        const int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (lockFd < 0) {
            ::unlink(name.data());
            ::close(fd);
            return false;
        }
        fd_ = fd;
        lockFd_ = lockFd;
        failed_ = false;
        path_ = name.data();
        return true;
    }
    return false;
}

bool UniqueTempFile::write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failed_ = true;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool UniqueTempFile::close() {
    if (fd_ < 0) return false;
    bool ok = !failed_ && ::fsync(fd_) == 0;
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    return ok;
}

namespace {

// The names in an open folder (FolderListing); none when it cannot be listed.
std::vector<std::string> entriesOfTempFolder(int folderFd) {
    std::vector<std::string> names;
    namesInFolder(folderFd, names);
    return names;
}

} // namespace

int removeLeftoverTempFiles(const std::string& folder, const std::string& prefix) {
    if (prefix.empty()) return 0;
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return 0;
    int removed = 0;
    for (const std::string& name : entriesOfTempFolder(folderFd)) {
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;  // a link, or gone
        struct stat info {};
        const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
        // A file still held by a running program keeps its lock: it stays. Holding the lock,
        // the name is checked to still be this file (its owner may have removed it and a
        // fresh file taken the name).
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && nameStillIs(folderFd, name, fd) &&
            ::unlinkat(folderFd, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::close(folderFd);
    return removed;
}

bool makePrivateFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0;
}

namespace {

// The parent folder and the last name of a path.
std::pair<std::string, std::string> splitFolderPath(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Whether the name in the folder still is the open entry (nothing was put in its place).

// The stamp FolderInUse writes into each folder it makes: a file of this name whose one line
// names the folder's own device and entry numbers. Only a folder holding the stamp of that
// very folder counts as one we made; a person's folder of any name, or a copy of one of
// ours, does not.
const char* const kStampName = ".tallowfen-folder";

std::string stampText(const struct stat& folder) {
    return "Tallowfen made this folder for itself: device " + std::to_string(folder.st_dev) + ", entry " +
           std::to_string(folder.st_ino) + "\n";
}

// Writes the stamp into the open folder; false when it cannot be written whole.
bool writeStamp(int folderFd) {
    struct stat info {};
    if (::fstat(folderFd, &info) != 0) return false;
    const std::string text = stampText(info);
    const int fd = ::openat(folderFd, kStampName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    const bool closed = ::close(fd) == 0;
    if (done == text.size() && closed) return true;
    ::unlinkat(folderFd, kStampName, 0);
    return false;
}

// Whether the open folder holds its own stamp: a regular file of ours with one name (no
// link), holding exactly the text written for this folder.
bool holdsOwnStamp(int folderFd, const struct stat& folder) {
    const std::string expected = stampText(folder);
    const int fd = ::openat(folderFd, kStampName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                info.st_nlink == 1 && info.st_size == static_cast<off_t>(expected.size());
    std::string text(expected.size() + 1, '\0');
    std::size_t got = 0;
    while (ours && got < text.size()) {
        const ssize_t n = ::read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ours && got == expected.size() && text.compare(0, got, expected) == 0;
}

// Removes everything inside the open folder; links are removed, never followed.
void removeFolderContents(int folderFd, int levelsLeft) {
    for (const std::string& name : entriesOfTempFolder(folderFd)) {
        if (::unlinkat(folderFd, name.c_str(), 0) == 0 || levelsLeft <= 0) continue;
        const int inner = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) continue;
        removeFolderContents(inner, levelsLeft - 1);
        ::close(inner);
        ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

FolderInUse::~FolderInUse() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderInUse::create(const std::string& path) {
    if (fd_ >= 0) return false;
    const auto [parent, name] = splitFolderPath(path);
    if (name.empty() || name == "." || name == "..") return false;
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return false;
    bool made = ::mkdirat(parentFd, name.c_str(), 0700) == 0;
    const int fd = made ? ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    // A sweep may have taken the fresh folder before the lock: then the name is no longer
    // this folder, and the caller tries another.
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && nameStillIs(parentFd, name, fd);
    // Stamped while locked: a sweep takes only a stamped folder, and never one that is locked.
    const bool marked = locked && writeStamp(fd);
    if (!marked) {
        if (fd >= 0) {
            if (nameStillIs(parentFd, name, fd)) ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
            ::close(fd);
        }
        ::close(parentFd);
        return false;
    }
    ::close(parentFd);
    fd_ = fd;
    path_ = path;
    return true;
}

int removeFoldersNotInUse(const std::string& folder, bool (*isOurs)(const std::string& name)) {
    if (isOurs == nullptr) return 0;
    constexpr int kMostLevels = 64;
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return 0;
    int removed = 0;
    for (const std::string& name : entriesOfTempFolder(folderFd)) {
        if (!isOurs(name)) continue;
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue; // a link, a file, or gone
        struct stat info {};
        const bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
        // A folder still marked by a running program keeps its lock: it stays. Holding the
        // lock, the sweep empties and removes it, when it is one FolderInUse made (its stamp):
        // a name alone proves nothing, and a folder of the user's of that name stays.
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && nameStillIs(folderFd, name, fd) &&
            holdsOwnStamp(fd, info)) {
            removeFolderContents(fd, kMostLevels);
            if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
        }
        ::close(fd);
    }
    ::close(folderFd);
    return removed;
}

bool makeOwnerExecutable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) ok = ::fchmod(fd, (info.st_mode & 07777) | S_IRUSR | S_IXUSR) == 0;
    ::close(fd);
    return ok;
}

} // namespace platform
