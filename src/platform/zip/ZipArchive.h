#pragma once
// Reading a ZIP archive (libzip): entry names, kinds and sizes, and an entry's bytes in
// chunks. One archive per object; an object may be used on any one thread at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct ZipEntryInfo {
    std::string name;       // as stored (UTF-8)
    uint64_t size = 0;      // unpacked size the archive declares
    bool isFolder = false;  // the name ends in a separator
    bool isLink = false;    // stored with a symbolic-link file mode
};

class ZipArchive {
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the archive read-only with its consistency checked; false with `error` when it
    // cannot be opened or is damaged.
    bool open(const std::string& path, std::string* error = nullptr);
    void close();
    // The number of entries, or -1 when no archive is open.
    int64_t entryCount() const;
    bool entryInfo(uint64_t index, ZipEntryInfo& info, std::string* error = nullptr) const;
    // Hands the unpacked bytes of the entry to `sink` chunk by chunk; the sink returns
    // false to stop. False when the entry cannot be read, fails its check sum, or the sink
    // stopped.
    bool readEntry(uint64_t index, const std::function<bool(const void* data, std::size_t size)>& sink,
        std::string* error = nullptr) const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

} // namespace platform
