#include "platform/FolderExchange.h"

#include "platform/FolderHandle.h"
#include "platform/FolderListing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::atomic<bool> exchangeRefusedForTests{false};
std::atomic<bool> moveFailsForTests{false};
std::atomic<bool> emptyingFailsForTests{false};
std::function<void(FolderRemovalStep)> removalHookForTests;

void setReason(std::string* error, const std::string& what, int code) {
    if (error) *error = what + ": " + std::strerror(code);
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    return renameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

// The folder holding `path` and the last name of it.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool moveIn(const std::string& from, const std::string& to) {
    if (moveFailsForTests) {
        errno = EIO;
        return false;
    }
    return renameNoReplace(from, to);
}

// Folders nested deeper than this below the one being emptied are removed by their paths: a
// handle stays open for every level on the way down, and those must stay far below the
// process's limit (no mod nests its folders anywhere near this deep).
constexpr int kDeepestHeldFolder = 128;

bool removeFolderAt(int parentFd, const std::string& name, const std::string& parentPath, int depth,
                    const std::function<bool()>& keepGoing, bool& stopped, std::string& cause);

// Keeps the first refusal's cause: the entry and the system's word for it.
void noteRefusal(std::string& cause, const std::string& path, int code) {
    if (cause.empty()) cause = "cannot remove " + path + ": " + std::strerror(code);
}

// Removes every entry of the open folder at `path`: a file or link by one unlinkat (no look at
// it first), a folder emptied first. False when stopped or when something stayed (`cause` then
// names the first entry that stayed and why).
// `keep`, when given, names an entry of this folder (not below) that stays.
bool emptyOpenFolder(int folderFd, const std::string& path, int depth, const std::function<bool()>& keepGoing,
                     bool& stopped, std::string& cause, const char* keep = nullptr) {
    // Read whole (FolderListing) before anything goes.
    std::vector<ListedName> entries;
    if (!entriesInFolder(folderFd, entries)) {
        noteRefusal(cause, path, errno);
        return false;
    }
    bool allGone = true;
    for (const ListedName& entry : entries) {
        if (keep != nullptr && entry.name == keep) continue;
        if (!keepGoing()) {
            stopped = true;
            return false;
        }
        if (emptyingFailsForTests) {
            noteRefusal(cause, path + "/" + entry.name, EACCES);
            allGone = false;
            continue;
        }
        if (entry.kind != ListedName::Kind::Folder) {
            if (changingFileSystem([&] { return ::unlinkat(folderFd, entry.name.c_str(), 0); }) == 0 || errno == ENOENT)
                continue;
            // Linux answers EISDIR for a folder the listing did not name as one.
            if (errno != EISDIR) {
                noteRefusal(cause, path + "/" + entry.name, errno);
                allGone = false;
                continue;
            }
        }
        if (!removeFolderAt(folderFd, entry.name, path, depth + 1, keepGoing, stopped, cause)) {
            if (stopped) return false;
            allGone = false;
        }
    }
    return allGone;
}

bool removeFolderAt(int parentFd, const std::string& name, const std::string& parentPath, int depth,
                    const std::function<bool()>& keepGoing, bool& stopped, std::string& cause) {
    const std::string path = parentPath + "/" + name;
    if (depth > kDeepestHeldFolder) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        if (ec && cause.empty()) cause = "cannot remove " + path + ": " + ec.message();
        return !ec;
    }
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // No folder (any more): a link or file goes itself.
        if (errno == ENOTDIR || errno == ELOOP) {
            if (changingFileSystem([&] { return ::unlinkat(parentFd, name.c_str(), 0); }) == 0) return true;
        } else if (errno == ENOENT) {
            return true;
        }
        noteRefusal(cause, path, errno);
        return false;
    }
    const bool emptied = emptyOpenFolder(fd, path, depth, keepGoing, stopped, cause);
    ::close(fd);
    if (!emptied) return false;
    if (changingFileSystem([&] { return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR); }) == 0 || errno == ENOENT)
        return true;
    noteRefusal(cause, path, errno);
    return false;
}

std::atomic<unsigned> discardCounter{0};
std::function<void(DiscardStep)> discardHookForTests;

void discardStep(DiscardStep step) {
    if (discardHookForTests) discardHookForTests(step);
}

// Moves `name` of the open folder `fromFd` into the open discard folder under a fresh name.
bool moveIntoDiscardFolder(int fromFd, const std::string& name, int discardFd) {
    // A name an earlier discard still holds is passed over.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string to = name + "." + std::to_string(discardCounter++);
        if (renameNoReplaceAt(fromFd, name, discardFd, to)) {
            discardStep(DiscardStep::MovedIn);
            return true;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) break;
    }
    return false;
}

} // namespace

DiscardFolder::DiscardFolder(std::string folder, std::string prefix)
    : folder_(std::move(folder)), prefix_(std::move(prefix)) {}

DiscardFolder::~DiscardFolder() {
    if (fd_ >= 0) ::close(fd_);
}

void DiscardFolder::adopt(const std::string& path, int fd) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    fd_ = fd;
}

int DiscardFolder::open(std::string* error) {
    if (fd_ >= 0) return fd_;
    // A name of its own: mkdtemp makes it (private) only where nothing stands.
    std::string made = folder_ + "/" + prefix_ + "XXXXXX";
    if (::mkdtemp(made.data()) == nullptr) {
        setReason(error, "cannot make a discard folder in " + folder_, errno);
        return -1;
    }
    discardStep(DiscardStep::Made);
    const auto [parent, name] = splitPath(made);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = parentFd < 0 ? -1 : ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool ours = fd >= 0 && nameStillIs(parentFd, name, fd);
    // Held from before its stamp: no other program's tidy takes it while it is in use. Where
    // the file system keeps no locks no tidy takes it at all (nothing tells it as left).
    if (ours) {
        const EntryLock lock = lockEntry(fd);
        ours = lock == EntryLock::Taken || lock == EntryLock::Unsupported;
        if (ours) discardStep(DiscardStep::Held);
    }
    ours = ours && !folderStampText(fd, name).empty() && writeFolderStamp(fd, name);
    if (!ours) {
        // Unstamped, nothing would tell it from a person's folder afterwards: the empty
        // folder made just now goes again while its name still is it.
        if (fd >= 0 && nameStillIs(parentFd, name, fd)) ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
        if (fd >= 0) ::close(fd);
        if (parentFd >= 0) ::close(parentFd);
        if (error) *error = "cannot make " + made + " the game's own (this file system may keep no birth times)";
        return -1;
    }
    discardStep(DiscardStep::Stamped);
    ::close(parentFd);
    fd_ = fd;
    path_ = made;
    return fd_;
}

bool DiscardFolder::remove(const std::function<bool()>& keepGoing, std::string* error) {
    if (fd_ < 0) return true;
    bool stopped = false, first = true;
    std::string cause;
    // Asked before every entry: after the first, the one before it was just removed.
    const auto ask = [&] {
        if (!first) discardStep(DiscardStep::EntryRemoved);
        first = false;
        return keepGoing();
    };
    if (!emptyOpenFolder(fd_, path_, 0, ask, stopped, cause, kFolderStampName)) {
        if (!stopped && error) *error = cause;
        return false;
    }
    discardStep(DiscardStep::Emptied);
    const auto [parent, name] = splitPath(path_);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        setReason(error, "cannot open " + parent, errno);
        return false;
    }
    // Moved away or replaced since: nothing of ours is left at its name, and the folder,
    // emptied, is let go wherever it went.
    bool gone = !nameStillIs(parentFd, name, fd_);
    if (!gone) {
        // The stamp goes last of all it held, the folder straight after it.
        if (::unlinkat(fd_, kFolderStampName, 0) != 0 && errno != ENOENT) {
            setReason(error, "cannot remove " + path_ + "/" + kFolderStampName, errno);
        } else {
            discardStep(DiscardStep::StampRemoved);
            gone = nameStillIs(parentFd, name, fd_) && ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
            if (!gone) {
                // Something came into it meanwhile: it stays, and stays ours.
                setReason(error, "cannot remove " + path_, errno);
                writeFolderStamp(fd_, name);
            } else {
                discardStep(DiscardStep::Removed);
            }
        }
    }
    ::close(parentFd);
    if (gone) {
        ::close(fd_);
        fd_ = -1;
        path_.clear();
    }
    return gone;
}

bool discardTree(const std::string& path, DiscardFolder& discard, std::string* error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        setReason(error, "cannot look at " + path, errno);
        return false;
    }
    const int discardFd = discard.open(error);
    if (discardFd < 0) return false;
    const auto [parent, name] = splitPath(path);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool moved = parentFd >= 0 && moveIntoDiscardFolder(parentFd, name, discardFd);
    const int cause = errno;
    if (parentFd >= 0) ::close(parentFd);
    if (!moved) setReason(error, "cannot move " + path + " into " + discard.path(), cause);
    return moved;
}

std::vector<std::unique_ptr<DiscardFolder>> takeOverLeftDiscardFolders(const std::string& folder,
                                                                       const std::string& prefix) {
    std::vector<std::unique_ptr<DiscardFolder>> taken;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return taken;
    std::vector<std::string> names;
    if (!namesInFolder(folderFd, names)) names.clear();
    for (const std::string& name : names) {
        if (prefix.empty() || name.rfind(prefix, 0) != 0 || !isSingleEntryName(name)) continue;
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Held first, then looked at: one a running program holds stays its own.
        if (lockEntry(fd) != EntryLock::Taken || !holdsOwnFolderStamp(fd, name) || !nameStillIs(folderFd, name, fd)) {
            ::close(fd);
            continue;
        }
        auto left = std::make_unique<DiscardFolder>(folder, prefix);
        left->adopt(folder + "/" + name, fd);
        discardStep(DiscardStep::TakenOver);
        taken.push_back(std::move(left));
    }
    ::close(folderFd);
    return taken;
}

bool takeMadeEntry(const HeldEntry& made, const std::string& path, DiscardFolder& discard, std::string* error) {
    if (!made.held()) return true;
    const auto [parent, name] = splitPath(path);
    if (!isSingleEntryName(name)) return true;
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        setReason(error, "cannot open " + parent, errno);
        return false;
    }
    // Anything else at the name (put there since, or never the entry) is not ours: it stays.
    if (!nameStillIs(parentFd, name, made.descriptor())) {
        ::close(parentFd);
        return true;
    }
    bool gone = false;
    if (!made.isFolder()) {
        gone = ::unlinkat(parentFd, name.c_str(), 0) == 0 || errno == ENOENT;
        if (!gone) setReason(error, "cannot remove " + path, errno);
    } else if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0) {
        gone = true; // an empty folder goes at once
    } else {
        const int discardFd = discard.open(error);
        // Looked at once more just before it moves: only the very folder goes.
        if (discardFd >= 0)
            gone = nameStillIs(parentFd, name, made.descriptor()) && moveIntoDiscardFolder(parentFd, name, discardFd);
        if (!gone) {
            // No discard folder of ours: the folder is removed here, below its open handle.
            const int fd = ::openat(made.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            bool emptied = false;
            if (fd >= 0) {
                bool stopped = false;
                std::string cause;
                emptied = emptyOpenFolder(fd, "/proc/self/fd/" + std::to_string(fd), 0, [] { return true; }, stopped,
                                          cause);
                ::close(fd);
                if (!emptied && error) *error = cause;
            }
            gone = emptied && nameStillIs(parentFd, name, made.descriptor()) &&
                   ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
            if (emptied && !gone) setReason(error, "cannot remove " + path, errno);
        }
    }
    ::close(parentFd);
    return gone;
}

bool emptyFolderTree(const std::string& folder, const std::function<bool()>& keepGoing, std::string* error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        setReason(error, "cannot open " + folder, errno);
        return false;
    }
    bool stopped = false;
    std::string cause;
    const bool emptied = emptyOpenFolder(fd, folder, 0, keepGoing, stopped, cause);
    ::close(fd);
    if (!emptied && !stopped && error) *error = cause;
    return emptied;
}

FolderSwap swapFolders(const std::string& a, const std::string& b, int* errorNumber) {
    if (exchangeRefusedForTests) return FolderSwap::Refused;
#ifndef RENAME_EXCHANGE
    constexpr unsigned kRenameExchange = 1u << 1;
#else
    constexpr unsigned kRenameExchange = RENAME_EXCHANGE;
#endif
    // The system call itself: a C library older than the call has no wrapper for it.
    const long swapped = changingFileSystem(
        [&] { return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kRenameExchange); });
    if (swapped == 0) return FolderSwap::Swapped;
    const int cause = errno;
    if (errorNumber) *errorNumber = cause;
    if (cause == EINVAL || cause == ENOSYS || cause == ENOTSUP) return FolderSwap::Refused;
#if EOPNOTSUPP != ENOTSUP
    if (cause == EOPNOTSUPP) return FolderSwap::Refused;
#endif
    return FolderSwap::Failed;
}

bool renameWithoutReplacing(const std::string& from, const std::string& to, int* errorNumber) {
    if (renameNoReplace(from, to)) return true;
    if (errorNumber) *errorNumber = errno;
    return false;
}

bool removeOpenFolderTree(const FolderHandle& folder, const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string parentPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!folder.isOpen() || !isSingleEntryName(name)) return false;
    const int parentFd = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return false;
    bool removed = false;
    if (nameStillIs(parentFd, name, folder.descriptor())) {
        if (removalHookForTests) removalHookForTests(FolderRemovalStep::PathChecked);
        // A descriptor of its own: the listing moves its place, the handle's stays.
        const int fd = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool emptied = false;
        if (fd >= 0) {
            bool stopped = false;
            std::string cause;
            // Folders nested past the held depth are reached through this descriptor. The
            // stamp stays until everything else went: the folder is the game's to the end.
            const std::string held = "/proc/self/fd/" + std::to_string(fd);
            emptied = emptyOpenFolder(fd, held, 0, [] { return true; }, stopped, cause, kFolderStampName) &&
                      (changingFileSystem([&] { return ::unlinkat(fd, kFolderStampName, 0); }) == 0 || errno == ENOENT ||
                       (errno == EISDIR &&
                        removeFolderAt(fd, kFolderStampName, held, 1, [] { return true; }, stopped, cause)));
            ::close(fd);
        }
        if (emptied && removalHookForTests) removalHookForTests(FolderRemovalStep::ContentsRemoved);
        // Only an empty folder goes: one put at the name since that still holds anything stays.
        removed = emptied && nameStillIs(parentFd, name, folder.descriptor()) &&
                  changingFileSystem([&] { return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR); }) == 0;
    }
    ::close(parentFd);
    return removed;
}

bool exchangeFolders(const std::string& incoming, const std::string& target, std::string* error) {
    struct stat info {};
    if (::lstat(incoming.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (error) *error = "the new folder is missing";
        return false;
    }
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            setReason(error, "cannot look at " + target, errno);
            return false;
        }
        if (!moveIn(incoming, target)) {
            setReason(error, "cannot move the new folder in", errno);
            return false;
        }
        return true;
    }
    if (!S_ISDIR(info.st_mode)) {
        if (error) *error = target + " is no folder";
        return false;
    }
    int cause = 0;
    switch (swapFolders(incoming, target, &cause)) {
    case FolderSwap::Swapped: return true;
    case FolderSwap::Failed: setReason(error, "cannot exchange the folders", cause); return false;
    case FolderSwap::Refused: break;
    }
    // The file system cannot trade places: the old folder steps aside for the new one.
    const std::string aside = target + ".aside";
    if (!renameNoReplace(target, aside)) {
        setReason(error, "cannot move the old folder aside", errno);
        return false;
    }
    if (!moveIn(incoming, target)) {
        const int code = errno;
        renameNoReplace(aside, target);
        setReason(error, "cannot move the new folder in", code);
        return false;
    }
    // Where the old tree cannot go to `incoming`, it stays at the aside name, which the
    // caller deletes as well.
    renameNoReplace(aside, incoming);
    return true;
}

void setFolderExchangeRefusedForTests(bool refused) {
    exchangeRefusedForTests = refused;
}

void setFolderMoveFailsForTests(bool fails) {
    moveFailsForTests = fails;
}

void setFolderEmptyingFailsForTests(bool fails) {
    emptyingFailsForTests = fails;
}

void setFolderRemovalHookForTests(std::function<void(FolderRemovalStep)> hook) {
    removalHookForTests = std::move(hook);
}

void setDiscardFolderHookForTests(std::function<void(DiscardStep)> hook) {
    discardHookForTests = std::move(hook);
}

} // namespace platform
