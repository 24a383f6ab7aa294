#include "platform/TempFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

UniqueTempFile::~UniqueTempFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool UniqueTempFile::create(const std::string& folder, const std::string& prefix) {
    if (fd_ >= 0) return false;
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    fd_ = fd;
    failed_ = false;
    path_ = name.data();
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

bool makePrivateFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0;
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
