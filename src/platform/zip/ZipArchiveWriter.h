#pragma once
// Writing a ZIP archive (libzip), the counterpart of ZipArchive: entries are named with "/"
// between folders, files are taken from disk without following a link, and nothing counts
// until `close` has written the whole archive (libzip writes a temporary file beside the
// target and renames it over the old one; a failed close leaves the old file as it was).
// One object per archive, used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class ZipArchiveWriter {
public:
    ZipArchiveWriter();
    ~ZipArchiveWriter(); // discards an archive that was not closed
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    // Starts a new archive at `path` (an existing file there is replaced at `close`).
    bool create(const std::string& path, std::string* error = nullptr);
    // Adds the regular file at `sourcePath` (a link there is refused, not followed) under
    // `name`; its bytes are read now.
    bool addFile(const std::string& sourcePath, const std::string& name, std::string* error = nullptr);
    // Adds the bytes under `name`.
    bool addBytes(const std::string& name, const std::string& bytes, std::string* error = nullptr);
    // Adds an empty folder entry ("name/").
    bool addFolder(const std::string& name, std::string* error = nullptr);
    // Writes the archive; false (nothing written) when any step failed or libzip's close fails.
    bool close(std::string* error = nullptr);
    // Entries added from now on carry this time (seconds since 1970) instead of the clock's,
    // so that the same entries make the same archive.
    void setEntryTime(int64_t seconds);
    // Drops the archive without writing it.
    void discard();

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// Test hook: while set, every close fails (as a full disk would make it).
void setZipCloseFailsForTests(bool fails);

} // namespace platform
