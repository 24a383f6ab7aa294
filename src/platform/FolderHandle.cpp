/*
 * Implements FolderHandle and HeldEntry over raw descriptors that each object owns alone: closed
 * on destruction or on reopening, handed over on a move, never copied. Every look or change inside
 * a folder goes through its open descriptor with fstatat, openat, mkdirat or unlinkat, never
 * through the folder's path, and a name is first checked by isSingleEntryName so it cannot reach
 * outside that folder. HeldEntry keeps an O_PATH descriptor of whatever stood at a path and later
 * compares device and entry numbers through nameStillIs.
 */
#include "platform/FolderHandle.h"

#include "platform/FolderListing.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {

namespace {

// Devices, pipes and sockets all come out as Other; only the three kinds the walkers act on are
// told apart.
FolderEntry::Kind kindOfMode(mode_t mode) {
    return S_ISREG(mode)   ? FolderEntry::Kind::File
           : S_ISDIR(mode) ? FolderEntry::Kind::Folder
           : S_ISLNK(mode) ? FolderEntry::Kind::Link
                           : FolderEntry::Kind::Other;
}

} // namespace

bool isSingleEntryName(const std::string& name) {
    // The NUL test matters because c_str() would cut the name short: "a\0b" would act on "a".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1, so its destructor closes nothing and each descriptor has one owner.
FolderHandle::FolderHandle(FolderHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep it.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FolderHandle::open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    // A closing "/" would make the system follow a link at the last name: it goes first.
    std::string bare = path;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    // An empty path gives -1 without a system call; O_DIRECTORY refuses anything but a folder, and
    // O_CLOEXEC keeps the descriptor out of child processes.
    fd_ = bare.empty() ? -1 : ::open(bare.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd_ >= 0;
}

bool FolderHandle::list(std::vector<FolderEntry>& entries) const {
    entries.clear();
    if (fd_ < 0) return false;
    std::vector<std::string> names;
    if (!namesInFolder(fd_, names)) return false;
    for (const std::string& name : names) {
        struct stat info {};
        if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        FolderEntry found;
        found.name = name;
        found.kind = kindOfMode(info.st_mode);
        // Only a regular file counts bytes, so a folder's or link's own size stays 0.
        found.bytes = S_ISREG(info.st_mode) && info.st_size > 0 ? uint64_t(info.st_size) : 0;
        found.names = uint64_t(info.st_nlink);
        entries.push_back(std::move(found));
    }
    return true;
}

bool FolderHandle::holds(const std::string& name) const {
    struct stat info {};
    return fd_ >= 0 && isSingleEntryName(name) && ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FolderHandle::isAt(const std::string& path) const {
    struct stat mine {}, there {};
    // lstat looks at a link at `path` itself, so a link pointing to this folder is not taken as
    // the folder.
    if (fd_ < 0 || ::fstat(fd_, &mine) != 0 || ::lstat(path.c_str(), &there) != 0) return false;
    return S_ISDIR(there.st_mode) && there.st_dev == mine.st_dev && there.st_ino == mine.st_ino;
}

bool FolderHandle::kindOf(const std::string& name, FolderEntry::Kind& kind) const {
    struct stat info {};
    if (fd_ < 0 || !isSingleEntryName(name) || ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    kind = kindOfMode(info.st_mode);
    return true;
}

bool FolderHandle::openIn(const FolderHandle& parent, const std::string& name) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!parent.isOpen() || !isSingleEntryName(name)) {
        // The same errno a refused openat would leave, so callers read one cause either way.
        errno = EINVAL;
        return false;
    }
    fd_ = ::openat(parent.fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd_ >= 0;
}

bool FolderHandle::makeIn(const FolderHandle& parent, const std::string& name) {
    // When mkdirat fails with EEXIST, or the parent or name is unusable, the code falls through to
    // openIn, which opens only a folder or reports EINVAL.
    if (parent.isOpen() && isSingleEntryName(name) && ::mkdirat(parent.fd_, name.c_str(), 0777) != 0 &&
        errno != EEXIST) {
        // Saved because close may change errno.
        const int cause = errno;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        errno = cause;
        return false;
    }
    return openIn(parent, name);
}

bool FolderHandle::removeFile(const std::string& name) const {
    FolderEntry::Kind kind = FolderEntry::Kind::Other;
    // The kind is looked at first, so a link or folder at `name` is never passed to unlinkat.
    return kindOf(name, kind) && kind == FolderEntry::Kind::File && ::unlinkat(fd_, name.c_str(), 0) == 0;
}

HeldEntry::~HeldEntry() {
    release();
}

bool HeldEntry::hold(const std::string& path) {
    release();
    // O_PATH with O_NOFOLLOW holds a link itself and needs no read permission on the entry.
    fd_ = path.empty() ? -1 : ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    return fd_ >= 0;
}

void HeldEntry::adopt(int fd) {
    release();
    fd_ = fd;
}

void HeldEntry::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool HeldEntry::isAt(const std::string& path) const {
    // AT_FDCWD resolves a relative `path` from the working folder, as a plain open would.
    return fd_ >= 0 && nameStillIs(AT_FDCWD, path, fd_);
}

bool HeldEntry::isFolder() const {
    struct stat info {};
    return fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace platform
