/*
 * Wraps a libzip handle behind the private Handle, so the header carries no libzip types. `open`
 * drops any earlier archive first, and every query checks that an archive is open before it
 * touches libzip. `entryInfo` takes the name and size from the entry's stat and the link bit from
 * its Unix external attributes. `readEntry` streams the unpacked bytes through a 64 KiB stack
 * buffer to the sink. Failures become text in the optional `error`.
 */
#include "platform/zip/ZipArchive.h"

#include <zip.h>

namespace platform {

struct ZipArchive::Handle {
    zip_t* archive = nullptr;
};

namespace {
void setError(std::string* error, const std::string& text) {
    if (error != nullptr)
        *error = text;
}

// File type bits of a Unix mode as ZIP stores them in the high half of the attributes.
constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kTypeLink = 0120000;
} // namespace

ZipArchive::ZipArchive() : handle_(std::make_unique<Handle>()) {}

ZipArchive::~ZipArchive() {
    close();
}

bool ZipArchive::open(const std::string& path, std::string* error) {
    close();
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency while opening, so a damaged
    // archive fails here rather than during a later read.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        zip_error_t zipError;
        // A failed open yields only a code; it is wrapped in a zip_error_t to get its message,
        // then released.
        zip_error_init_with_code(&zipError, code);
        setError(error, zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return false;
    }
    handle_->archive = archive;
    return true;
}

void ZipArchive::close() {
    if (handle_ && handle_->archive != nullptr) {
        // zip_discard frees the handle without writing; nothing was changed in a read-only
        // archive.
        zip_discard(handle_->archive);
        handle_->archive = nullptr;
    }
}

int64_t ZipArchive::entryCount() const {
    if (handle_->archive == nullptr)
        return -1;
    return zip_get_num_entries(handle_->archive, 0);
}

bool ZipArchive::entryInfo(uint64_t index, ZipEntryInfo& info, std::string* error) const {
    if (handle_->archive == nullptr) {
        setError(error, "no archive is open");
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // An entry whose stat carries no valid name is refused like a failed stat, because `info.name`
    // needs one.
    if (zip_stat_index(handle_->archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
        setError(error, zip_strerror(handle_->archive));
        return false;
    }
    info.name = stat.name;
    info.size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
    // Either separator marks a folder, so "a/" and "a\" both count; an empty name is never a
    // folder.
    info.isFolder = !info.name.empty() && (info.name.back() == '/' || info.name.back() == '\\');
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    info.isLink = false;
    // Only Unix-made entries keep a file mode in the upper 16 bits; e.g. attributes 0120777 << 16
    // give type 0120000, a link. For other systems, or when the attributes cannot be read,
    // `isLink` stays false.
    if (zip_file_get_external_attributes(handle_->archive, index, 0, &system, &attributes) == 0
        && system == ZIP_OPSYS_UNIX)
        info.isLink = ((attributes >> 16) & kTypeMask) == kTypeLink;
    return true;
}

bool ZipArchive::readEntry(uint64_t index, const std::function<bool(const void*, std::size_t)>& sink,
    std::string* error) const {
    if (handle_->archive == nullptr) {
        setError(error, "no archive is open");
        return false;
    }
    zip_file_t* file = zip_fopen_index(handle_->archive, index, 0);
    if (file == nullptr) {
        setError(error, zip_strerror(handle_->archive));
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        // Negative means a read error, 0 the end of the entry, otherwise the number of bytes in
        // the buffer.
        const zip_int64_t count = zip_fread(file, buffer, sizeof buffer);
        if (count < 0) {
            setError(error, zip_file_strerror(file));
            ok = false;
            break;
        }
        if (count == 0)
            break;
        if (!sink(buffer, static_cast<std::size_t>(count))) {
            setError(error, "stopped");
            ok = false;
            break;
        }
    }
    // zip_fclose can report damage (such as a checksum mismatch) that shows only once all bytes
    // were read; an earlier failure keeps its own message.
    if (zip_fclose(file) != 0 && ok) {
        setError(error, "entry is damaged");
        ok = false;
    }
    return ok;
}

} // namespace platform
