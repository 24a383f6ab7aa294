#include "platform/FolderExchange.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> exchangeRefusedForTests{false};
std::atomic<bool> moveFailsForTests{false};

void setReason(std::string* error, const std::string& what, int code) {
    if (error) *error = what + ": " + std::strerror(code);
}

// A rename that never replaces what lies at `to`; where the file system has no such rename,
// a plain one (the caller saw nothing at `to` just before).
bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool moveIn(const std::string& from, const std::string& to) {
    if (moveFailsForTests) {
        errno = EIO;
        return false;
    }
    return renameNoReplace(from, to);
}

} // namespace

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
    if (!exchangeRefusedForTests &&
        ::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (!exchangeRefusedForTests && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        setReason(error, "cannot exchange the folders", errno);
        return false;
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

} // namespace platform
