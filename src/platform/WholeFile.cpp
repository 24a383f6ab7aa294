#include "platform/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

FileStamp stampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.device = uint64_t(info.st_dev);
    stamp.entry = uint64_t(info.st_ino);
    stamp.size = uint64_t(info.st_size);
    stamp.writtenNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
    stamp.changedNs = int64_t(info.st_ctim.tv_sec) * 1000000000 + int64_t(info.st_ctim.tv_nsec);
    return stamp;
}

// How much of the file is read: all of it up to the cap (a larger one is TooLarge), or its
// first bytes up to the cap.
enum class ReadExtent { Whole, Start };

// `path` relative to the folder `baseFd` (AT_FDCWD: the working folder).
WholeFileRead readRelative(int baseFd, const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                           WholeFileLinks links, FileStamp* stamp = nullptr, ReadExtent extent = ReadExtent::Whole) {
    const bool noLinks = links != WholeFileLinks::Followed;
    // Non-blocking, so a pipe someone placed at the name cannot hold the game up; reads of a
    // regular file are not affected.
    const Descriptor file{::openat(baseFd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noLinks ? O_NOFOLLOW : 0))};
    if (file.fd < 0) return noLinks && errno == ELOOP ? WholeFileRead::Linked : WholeFileRead::NotOpened;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return WholeFileRead::Failed;
    if (!S_ISREG(info.st_mode)) return WholeFileRead::NotAFile;
    // The link count of the open file itself: a name swapped after the open changes nothing.
    if (links == WholeFileLinks::Refused && info.st_nlink != 1) return WholeFileRead::Linked;
    if (info.st_size < 0 || (extent == ReadExtent::Whole && uint64_t(info.st_size) > maxBytes))
        return WholeFileRead::TooLarge;
    std::vector<uint8_t> read(static_cast<size_t>(std::min(uint64_t(info.st_size), maxBytes)));
    size_t done = 0;
    while (done < read.size()) {
        const ssize_t got = ::read(file.fd, read.data() + done, read.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return WholeFileRead::Failed;
        if (got == 0) {
            // The file got shorter: a whole read failed; a start read has what the file holds.
            if (extent == ReadExtent::Whole) return WholeFileRead::Failed;
            break;
        }
        done += size_t(got);
    }
    read.resize(done);
    if (stamp) *stamp = stampOf(info);
    bytes = std::move(read);
    return WholeFileRead::Read;
}

} // namespace

WholeFileRead readWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                            WholeFileLinks links) {
    return readRelative(AT_FDCWD, path, maxBytes, bytes, links);
}

WholeFileRead readWholeFileStamped(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                                   FileStamp& stamp) {
    return readRelative(AT_FDCWD, path, maxBytes, bytes, WholeFileLinks::Followed, &stamp);
}

bool regularFileStamp(const std::string& path, FileStamp& stamp) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    stamp = stampOf(info);
    return true;
}

WholeFileRead readFileStart(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
    return readRelative(AT_FDCWD, path, maxBytes, bytes, WholeFileLinks::Followed, nullptr, ReadExtent::Start);
}

WholeFileRead readWholeFileIn(const FolderHandle& folder, const std::string& name, uint64_t maxBytes,
                              std::vector<uint8_t>& bytes, WholeFileLinks links) {
    if (!folder.isOpen() || !isSingleEntryName(name)) return WholeFileRead::NotOpened;
    return readRelative(folder.descriptor(), name, maxBytes, bytes, links);
}

} // namespace platform
