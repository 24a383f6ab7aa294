#include "platform/FolderListing.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace platform {

namespace {

std::atomic<bool> locksUnsupportedForTests{false};

} // namespace

bool entriesInFolder(int folderFd, std::vector<ListedName>& entries) {
    entries.clear();
    const int listFd = folderFd >= 0 ? ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (listing == nullptr) {
        if (listFd >= 0) ::close(listFd);
        return false;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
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
    return ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

EntryLock lockEntry(int fd) {
    if (locksUnsupportedForTests.load()) return EntryLock::Unsupported;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return EntryLock::Taken;
    const int cause = errno;
    if (cause == EWOULDBLOCK) return EntryLock::Held;
    if (cause == ENOTSUP || cause == ENOLCK) return EntryLock::Unsupported;
#if EOPNOTSUPP != ENOTSUP
    if (cause == EOPNOTSUPP) return EntryLock::Unsupported;
#endif
    return EntryLock::Failed;
}

void setFileLocksUnsupportedForTests(bool unsupported) {
    locksUnsupportedForTests = unsupported;
}

} // namespace platform
