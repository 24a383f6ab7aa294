#include "platform/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/FolderHandle.h"

namespace platform {

namespace {

// Closes the descriptor when the read is over, whichever way it ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// `path` relative to the folder `baseFd` (AT_FDCWD: the working folder).
WholeFileRead readRelative(int baseFd, const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                           WholeFileLinks links) {
    const bool noLinks = links == WholeFileLinks::Refused;
    // Non-blocking, so a pipe someone placed at the name cannot hold the game up; reads of a
    // regular file are not affected.
    const Descriptor file{::openat(baseFd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noLinks ? O_NOFOLLOW : 0))};
    if (file.fd < 0) return noLinks && errno == ELOOP ? WholeFileRead::Linked : WholeFileRead::NotOpened;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return WholeFileRead::Failed;
    if (!S_ISREG(info.st_mode)) return WholeFileRead::NotAFile;
    // The link count of the open file itself: a name swapped after the open changes nothing.
    if (noLinks && info.st_nlink != 1) return WholeFileRead::Linked;
    if (info.st_size < 0 || uint64_t(info.st_size) > maxBytes) return WholeFileRead::TooLarge;
    std::vector<uint8_t> read(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < read.size()) {
        const ssize_t got = ::read(file.fd, read.data() + done, read.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return WholeFileRead::Failed; // an error, or the file got shorter
        done += size_t(got);
    }
    bytes = std::move(read);
    return WholeFileRead::Read;
}

} // namespace

WholeFileRead readWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                            WholeFileLinks links) {
    return readRelative(AT_FDCWD, path, maxBytes, bytes, links);
}

WholeFileRead readWholeFileIn(const FolderHandle& folder, const std::string& name, uint64_t maxBytes,
                              std::vector<uint8_t>& bytes, WholeFileLinks links) {
    if (!folder.isOpen() || !isSingleEntryName(name)) return WholeFileRead::NotOpened;
    return readRelative(folder.descriptor(), name, maxBytes, bytes, links);
}

} // namespace platform
