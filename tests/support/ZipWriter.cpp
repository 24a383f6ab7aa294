/*
 * Collects entries in the order added and writes them in one pass with libzip: folders become
 * directory entries, while files and links become buffer sources, a link's bytes being its target.
 * save only reads entries_ and stored_, so the same writer can be saved again, and each failing
 * step discards the archive and answers false.
 */
#include "support/ZipWriter.h"

#include <zip.h>

namespace testsupport {

void ZipWriter::addFile(const std::string& name, const std::string& bytes) {
    entries_.push_back({Kind::File, name, bytes});
}

void ZipWriter::addFolder(const std::string& name) {
    entries_.push_back({Kind::Folder, name, std::string()});
}

void ZipWriter::addLink(const std::string& name, const std::string& target) {
    entries_.push_back({Kind::Link, name, target});
}

bool ZipWriter::save(const std::string& path) const {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr)
        return false;
    for (const Entry& entry : entries_) {
        zip_int64_t index = -1;
        // Folders go through zip_dir_add, which takes no source.
        if (entry.kind == Kind::Folder) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The buffers live in entries_, which outlives zip_close below.
            zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
            if (source == nullptr) {
                zip_discard(archive);
                return false;
            }
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            // A failed add leaves the source unowned, so it is freed here; index stays negative
            // and the check below discards.
            if (index < 0)
                zip_source_free(source);
            else if (stored_ && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) {
                zip_discard(archive);
                return false;
            }
        }
        if (index < 0) {
            zip_discard(archive);
            return false;
        }
        if (entry.kind == Kind::Link) {
            // 0120000 is the Unix symbolic-link file type and 0777 its permissions; the mode goes
            // in the high 16 bits of the external attributes.
            const zip_uint32_t mode = 0120777u;
            if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                    mode << 16) != 0) {
                zip_discard(archive);
                return false;
            }
        }
    }
    // The data is compressed and written only at close, so a failure can still show here.
    return zip_close(archive) == 0;
}

} // namespace testsupport
