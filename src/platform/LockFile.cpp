#include "platform/LockFile.h"

#include "platform/FolderListing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

LockFile::~LockFile() {
    release();
}

LockFile::Taken LockFile::take(const std::string& path, std::string* error) {
    release();
    // A holder lets go by removing the file under its lock: a file opened just before that
    // is no lock any more, so its taker opens the name again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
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
            // Where no lock can be kept the file tells nobody anything: it does not stay.
            if (lock == EntryLock::Unsupported && nameStillIs(AT_FDCWD, path, fd)) ::unlink(path.c_str());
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
        fd_ = fd;
        path_ = path;
        return Taken::Yes;
    }
    if (error) *error = "cannot lock " + path + ": its holders kept changing";
    return Taken::Failed;
}

void LockFile::release() {
    if (fd_ < 0) return;
    if (nameStillIs(AT_FDCWD, path_, fd_)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

} // namespace platform
