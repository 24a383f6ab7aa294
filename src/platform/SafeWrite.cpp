#include "platform/SafeWrite.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace platform {

namespace {

class DescriptorWriter final : public FileWriter {
public:
    explicit DescriptorWriter(int fd) : fd_(fd) {}
    using FileWriter::write;

    bool write(const void* data, std::size_t size) override {
        if (failed_) return false;
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd_, bytes, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                failed_ = true;
                return false;
            }
            bytes += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool failed() const { return failed_; }

private:
    int fd_;
    bool failed_ = false;
};

// Syncs the folder so the rename itself survives a power cut; a failure here does not
// undo a completed replacement, so it is not reported.
void syncFolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool safeWriteFile(const std::string& path, const std::function<bool(FileWriter&)>& writer) {
    if (path.empty() || path.back() == '/') return false;
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;

    DescriptorWriter out(fd);
    bool ok = false;
    try {
        ok = writer(out) && !out.failed();
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolderOf(path);
    return true;
}

bool safeWriteFile(const std::string& path, const void* data, std::size_t size) {
    return safeWriteFile(path, [&](FileWriter& out) { return size == 0 || out.write(data, size); });
}

bool safeWriteFile(const std::string& path, const std::string& bytes) {
    return safeWriteFile(path, bytes.data(), bytes.size());
}

} // namespace platform
