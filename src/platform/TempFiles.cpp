#include "platform/TempFiles.h"

#include "platform/FolderHandle.h"
#include "platform/FolderListing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The parent folder and the last name of a path.
std::pair<std::string, std::string> splitFolderPath(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The names in an open folder (FolderListing); none when it cannot be listed.
std::vector<std::string> entriesOfTempFolder(int folderFd) {
    std::vector<std::string> names;
    namesInFolder(folderFd, names);
    return names;
}

// Removes everything inside the open folder; links are removed, never followed. `keep`,
// when given, names an entry of this folder (not below) that stays.
void removeFolderContents(int folderFd, int levelsLeft, const char* keep = nullptr) {
    for (const std::string& name : entriesOfTempFolder(folderFd)) {
        if (keep != nullptr && name == keep) continue;
        if (changingFileSystem([&] { return ::unlinkat(folderFd, name.c_str(), 0); }) == 0 || levelsLeft <= 0) continue;
        const int inner = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) continue;
        removeFolderContents(inner, levelsLeft - 1);
        ::close(inner);
        changingFileSystem([&] { return ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR); });
    }
}

enum class Marking {
    Done,
    TakenMeanwhile, // a removal holds the fresh folder, or took it before the lock
    Failed,
};

// Marks and stamps the folder `name` just made in the open folder `parentFd`: locked (where
// the file system keeps locks), the name checked to still be the folder, the stamp written.
// On a failure the folder goes again, while the name still is it.
Marking markMadeFolder(int parentFd, const std::string& name, int& folderFd) {
    folderFd = -1;
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Marking::Failed;
    // A removal may have found the fresh folder before the lock: then the name is no longer
    // this folder. Without locks there, the folder stays unlocked, and a removal, unable to
    // lock, passes over it as over everything.
    const EntryLock lock = lockEntry(fd);
    const bool locked = lock == EntryLock::Taken || lock == EntryLock::Unsupported;
    const bool stillHere = locked && nameStillIs(parentFd, name, fd);
    // Stamped while locked: a removal takes only a stamped folder, and never one that is locked.
    if (stillHere && writeFolderStamp(fd)) {
        folderFd = fd;
        return Marking::Done;
    }
    if (nameStillIs(parentFd, name, fd)) changingFileSystem([&] { return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR); });
    ::close(fd);
    return lock == EntryLock::Held || (locked && !stillHere) ? Marking::TakenMeanwhile : Marking::Failed;
}

} // namespace

FolderInUse::~FolderInUse() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderInUse::create(const std::string& path) {
    if (fd_ >= 0) return false;
    const auto [parent, name] = splitFolderPath(path);
    if (!isSingleEntryName(name)) return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    // Made, marked and stamped under a working name of its own beside it, then given its name
    // (never replacing anything there): from the moment the folder has its name it carries
    // the stamp. A program cut short before leaves the working folder, which no name of the
    // game's waits for (`workingFolderPrefix`).
    if (!createUnique(parent, workingFolderPrefix(name))) return false;
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string working = splitFolderPath(path_).second;
    const bool named = parentFd >= 0 && renameNoReplaceAt(parentFd, working, parentFd, name);
    const int cause = errno;
    if (parentFd >= 0) ::close(parentFd);
    if (!named) {
        remove();
        errno = cause;
        return false;
    }
    path_ = path;
    return true;
}

bool FolderInUse::createUnique(const std::string& folder, const std::string& prefix) {
    if (fd_ >= 0 || prefix.find('/') != std::string::npos) return false;
    const std::string parent = folder.empty() ? "." : folder;
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return false;
    std::string pattern = parent;
    if (pattern.back() != '/') pattern += '/';
    pattern += prefix + "XXXXXX";
    bool made = false;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
        std::vector<char> path(pattern.begin(), pattern.end());
        path.push_back('\0');
        if (changingFileSystem([&] { return ::mkdtemp(path.data()); }) == nullptr) break;
        const std::string madePath = path.data();
        int fd = -1;
        const Marking marking = markMadeFolder(parentFd, splitFolderPath(madePath).second, fd);
        if (marking == Marking::Failed) break;
        if (marking == Marking::TakenMeanwhile) continue;
        fd_ = fd;
        path_ = madePath;
        made = true;
    }
    ::close(parentFd);
    return made;
}

bool FolderInUse::remove() {
    if (fd_ < 0) return false;
    const auto [parent, name] = splitFolderPath(path_);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool removed = false;
    if (parentFd >= 0 && nameStillIs(parentFd, name, fd_)) {
        changingFileSystem([&] { return ::unlinkat(fd_, kFolderStampName, 0); });
        const std::string& folderName = name;
        removed = changingFileSystem([&] { return ::unlinkat(parentFd, folderName.c_str(), AT_REMOVEDIR); }) == 0;
    }
    if (parentFd >= 0) ::close(parentFd);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    return removed;
}

UniqueTempFile::~UniqueTempFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool UniqueTempFile::create(const std::string& folder, const std::string& prefix, const std::string& fileName) {
    if (fd_ >= 0 || folder_.lockDescriptor() >= 0 || !isSingleEntryName(fileName) || fileName == kFolderStampName)
        return false;
    if (!folder_.createUnique(folder, prefix)) return false;
    // The folder is ours alone (made exclusively, private): the file is made in it exclusively.
    const int fd = ::openat(folder_.lockDescriptor(), fileName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        folder_.remove();
        return false;
    }
    fd_ = fd;
    failed_ = false;
    fileName_ = fileName;
    path_ = folder_.path() + "/" + fileName;
    return true;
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

void UniqueTempFile::remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (folder_.lockDescriptor() >= 0) {
        ::unlinkat(folder_.lockDescriptor(), fileName_.c_str(), 0);
        folder_.remove();
    }
    path_.clear();
}

int removeLeftoverTempFiles(const std::string& folder, const std::string& prefix) {
    if (prefix.empty()) return 0;
    // The name only chooses which folders to look at; the stamp decides.
    return removeFoldersNotInUse(folder, [&prefix](const std::string& name) {
        return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
    });
}

bool makePrivateFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0;
}

int removeFoldersNotInUse(const std::string& folder, const std::function<bool(const std::string& name)>& isOurs) {
    if (!isOurs) return 0;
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
        // A folder still marked by a running program keeps its lock: it stays, and so does
        // every folder where no lock can be taken. Holding the lock, the sweep empties and
        // removes it, when it is one FolderInUse made (its stamp): a name alone proves
        // nothing, and a folder of the user's of that name stays.
        if (ours && lockEntry(fd) == EntryLock::Taken && nameStillIs(folderFd, name, fd) && holdsOwnFolderStamp(fd)) {
            // The stamp last: a sweep cut short leaves a folder still known as ours.
            removeFolderContents(fd, kMostLevels, kFolderStampName);
            changingFileSystem([&] { return ::unlinkat(fd, kFolderStampName, 0); });
            if (changingFileSystem([&] { return ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR); }) == 0) ++removed;
        }
        ::close(fd);
    }
    ::close(folderFd);
    return removed;
}

const char* folderStampName() { return kFolderStampName; }

namespace {

// Asks `ask` of the folder at `path` held open where it lies (never through a link), one of
// this user's, with the lock it took on it (let go again afterwards); false when there is no
// such folder or the name no longer names it once asked.
template <typename Ask>
bool askHeldFolder(const std::string& path, Ask ask) {
    const auto [parent, name] = splitFolderPath(path);
    if (!isSingleEntryName(name)) return false;
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return false;
    bool answer = false;
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info {};
        const bool mine = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
        answer = mine && ask(fd, lockEntry(fd)) && nameStillIs(parentFd, name, fd);
        ::close(fd); // lets the lock go
    }
    ::close(parentFd);
    return answer;
}

} // namespace

bool isLeftFolderOfOurs(const std::string& path) {
    return askHeldFolder(path, [](int fd, EntryLock lock) { return lock == EntryLock::Taken && holdsOwnFolderStamp(fd); });
}

bool isFolderNobodyHolds(const std::string& path) {
    return askHeldFolder(path, [](int, EntryLock lock) { return lock == EntryLock::Taken || lock == EntryLock::Unsupported; });
}

bool leaveFolderToThePlayer(const std::string& path) {
    return askHeldFolder(path, [](int fd, EntryLock lock) {
        if (lock != EntryLock::Taken && lock != EntryLock::Unsupported) return false;
        return !holdsOwnFolderStamp(fd) ||
               changingFileSystem([&] { return ::unlinkat(fd, kFolderStampName, 0); }) == 0;
    });
}

std::string workingFolderPrefix(const std::string& name) { return name + ".making-"; }

bool markFolderAsOurs(const FolderHandle& folder) {
    const int fd = folder.descriptor();
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    return holdsOwnFolderStamp(fd) || (writeFolderStamp(fd) && holdsOwnFolderStamp(fd));
}

OwnFolder makeOwnFolder(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return OwnFolder::Failed;
        FolderInUse made;
        if (made.create(path)) return OwnFolder::Made;
        // Made by someone else meanwhile: looked at below as anything standing there.
        if (::lstat(path.c_str(), &info) != 0) return OwnFolder::Failed;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return OwnFolder::InTheWay;
    FolderHandle folder;
    if (!folder.open(path)) return OwnFolder::InTheWay; // a link put there meanwhile
    markFolderAsOurs(folder);
    return OwnFolder::Ours;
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
