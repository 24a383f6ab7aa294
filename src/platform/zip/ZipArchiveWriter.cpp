/*
 * Builds an archive through libzip. `create` opens a truncating handle; each add copies the bytes
 * into a buffer that libzip owns and names the entry in UTF-8; `close` writes everything at once.
 * A failed add sets Handle::failed, so `close` discards the whole archive instead of writing part
 * of it. When `setEntryTime` fixed a time, each entry is stamped with it right after it is added.
 * A process-wide flag lets tests make every close fail.
 */
#include "platform/zip/ZipArchiveWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Shared by all writers in the process; only `close` reads it.
std::atomic<bool> closeFailsForTests{false};

void setWriterError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The whole regular file, opened without following a link.
bool readRegularFile(const std::string& path, std::string& bytes, std::string* error) {
    // O_NOFOLLOW makes a link at the path fail the open instead of being read through. O_NONBLOCK
    // keeps a FIFO or device from blocking the open before the fstat check refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setWriterError(error, path + ": " + std::strerror(errno));
        return false;
    }
    struct stat info {};
    // Checking the opened descriptor examines the very file that will be read, not whatever the
    // path names later.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        setWriterError(error, path + " is no regular file");
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not treated as a failure.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            setWriterError(error, path + ": " + std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

} // namespace

struct ZipArchiveWriter::Handle {
    zip_t* archive = nullptr;
    bool failed = false;
    bool fixedTime = false;
    int64_t entryTime = 0;

    // Without a fixed time every entry passes and keeps libzip's default time; otherwise false
    // means libzip refused to set the time.
    bool stamp(zip_int64_t index) {
        return !fixedTime || zip_file_set_mtime(archive, zip_uint64_t(index), time_t(entryTime), 0) == 0;
    }
};

ZipArchiveWriter::ZipArchiveWriter() : handle_(std::make_unique<Handle>()) {}

ZipArchiveWriter::~ZipArchiveWriter() {
    discard();
}

bool ZipArchiveWriter::create(const std::string& path, std::string* error) {
    discard();
    int code = 0;
    // With ZIP_TRUNCATE the new archive starts empty even when a file already exists at `path`.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        setWriterError(error, zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return false;
    }
    handle_->archive = archive;
    // Cleared so that a new archive does not inherit an earlier archive's failure.
    handle_->failed = false;
    return true;
}

bool ZipArchiveWriter::addBytes(const std::string& name, const std::string& bytes, std::string* error) {
    if (handle_->archive == nullptr) {
        setWriterError(error, "no archive is open");
        return false;
    }
    // At least one byte is allocated, so an empty entry still gets a buffer and a null result
    // always means out of memory.
    void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (copy == nullptr) {
        handle_->failed = true;
        setWriterError(error, "out of memory");
        return false;
    }
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    // With freep set to 1, libzip owns `copy` from here on and frees it together with the source;
    // before that, a failure frees it here.
    zip_source_t* source = zip_source_buffer(handle_->archive, copy, bytes.size(), 1);
    if (source == nullptr) {
        std::free(copy);
        handle_->failed = true;
        setWriterError(error, zip_strerror(handle_->archive));
        return false;
    }
    // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry instead of failing.
    const zip_int64_t index = zip_file_add(handle_->archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that zip_file_add refused still belongs to the caller; freeing it also frees
        // `copy`.
        zip_source_free(source);
        handle_->failed = true;
        setWriterError(error, zip_strerror(handle_->archive));
        return false;
    }
    // The entry stays added, but the whole archive is marked failed, so `close` will not write it.
    if (!handle_->stamp(index)) {
        handle_->failed = true;
        setWriterError(error, zip_strerror(handle_->archive));
        return false;
    }
    return true;
}

bool ZipArchiveWriter::addFile(const std::string& sourcePath, const std::string& name, std::string* error) {
    std::string bytes;
    if (!readRegularFile(sourcePath, bytes, error)) {
        // A source file that cannot be read also marks the archive failed, so the archive is never
        // written without that file.
        handle_->failed = true;
        return false;
    }
    return addBytes(name, bytes, error);
}

bool ZipArchiveWriter::addFolder(const std::string& name, std::string* error) {
    if (handle_->archive == nullptr) {
        setWriterError(error, "no archive is open");
        return false;
    }
    const zip_int64_t index = zip_dir_add(handle_->archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0 || !handle_->stamp(index)) {
        handle_->failed = true;
        setWriterError(error, zip_strerror(handle_->archive));
        return false;
    }
    return true;
}

bool ZipArchiveWriter::close(std::string* error) {
    if (handle_->archive == nullptr) {
        setWriterError(error, "no archive is open");
        return false;
    }
    // A failed add is checked before the test flag, and the message says which of the two stopped
    // the close.
    if (handle_->failed || closeFailsForTests) {
        setWriterError(error, handle_->failed ? "an entry could not be added" : "the archive could not be written");
        discard();
        return false;
    }
    // When zip_close fails the handle stays open, so `discard` still has to free it.
    if (zip_close(handle_->archive) != 0) {
        setWriterError(error, zip_strerror(handle_->archive));
        discard();
        return false;
    }
    // A successful zip_close has already freed the handle; only the pointer is cleared.
    handle_->archive = nullptr;
    return true;
}

void ZipArchiveWriter::setEntryTime(int64_t seconds) {
    // Nothing resets this: `create` keeps the fixed time, so it also applies to later archives
    // made with this object.
    handle_->fixedTime = true;
    handle_->entryTime = seconds;
}

void ZipArchiveWriter::discard() {
    if (handle_ && handle_->archive != nullptr) {
        zip_discard(handle_->archive);
        handle_->archive = nullptr;
    }
}

void setZipCloseFailsForTests(bool fails) {
    closeFailsForTests = fails;
}

} // namespace platform
