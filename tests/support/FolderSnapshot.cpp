/*
 * Walks a folder tree with std::filesystem and records each entry under its path relative to the
 * folder, written with forward slashes. Each entry is classified by its own status, so a link is
 * recorded by its text and never followed; makeLink makes such links for tests.
 */
#include "support/FolderSnapshot.h"

#include <filesystem>

#include "support/TempFolder.h"

namespace testsupport {

namespace fs = std::filesystem;

FolderSnapshot snapshotFolder(const std::string& folder) {
    FolderSnapshot snapshot;
    std::error_code error;
    // symlink_status does not follow links, so a missing path, a plain file or a link to a folder
    // gives an empty snapshot.
    if (!fs::is_directory(fs::symlink_status(folder, error))) return snapshot;
    // The loop stops at the first error, including one left by symlink_status or read_symlink
    // inside the body; the snapshot then holds only what was read before it.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path& path = it->path();
        const std::string relative = path.lexically_relative(folder).generic_string();
        const fs::file_status status = fs::symlink_status(path, error);
        if (fs::is_symlink(status))
            snapshot[relative] = "link:" + fs::read_symlink(path, error).string();
        else if (fs::is_directory(status))
            snapshot[relative] = "folder";
        else if (fs::is_fifo(status))
            snapshot[relative] = "pipe"; // never opened: a reader would wait for a writer
        else
            snapshot[relative] = "file:" + readFile(path.string());
    }
    return snapshot;
}

void makeLink(const std::string& target, const std::string& link) {
    fs::create_symlink(target, link);
}

} // namespace testsupport
