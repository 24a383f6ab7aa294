#pragma once
// A FileWriter over an open file descriptor: every byte written or the writer marked failed
// (EINTR retried). Shared by the safe write and the extraction's staging folder; platform only.
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/SafeWrite.h"

namespace platform {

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
                errorNumber_ = errno;
                return false;
            }
            bytes += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool failed() const { return failed_; }
    // The system's error number of the failed write (ENOSPC: the disk is full); 0 before.
    int errorNumber() const { return errorNumber_; }

private:
    int fd_;
    bool failed_ = false;
    int errorNumber_ = 0;
};

} // namespace platform
