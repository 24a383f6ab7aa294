#pragma once
// Files and folders of our own in the temporary folder: a uniquely named file made
// exclusively (mkstemp, readable by its owner only), a private folder made exclusively, and
// the owner's execute right for a file unpacked there. Nothing here follows a link someone
// placed at the name. Any thread; one object per file, used by one thread.
#include <cstddef>
#include <string>

namespace platform {

class UniqueTempFile {
public:
    UniqueTempFile() = default;
    // Closes the file if still open; the file itself stays (the owner removes it).
    ~UniqueTempFile();
    UniqueTempFile(const UniqueTempFile&) = delete;
    UniqueTempFile& operator=(const UniqueTempFile&) = delete;

    // Makes "<folder>/<prefix>XXXXXX" (six letters chosen by the system) and opens it for
    // writing; false when no such file can be made.
    bool create(const std::string& folder, const std::string& prefix);
    // Writes every byte; false (and the file counts as failed) when the disk takes fewer.
    bool write(const void* data, std::size_t size);
    // Flushes to the disk and closes; false when any write or the close failed.
    bool close();
    // The file's path; empty before create.
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    bool failed_ = false;
    std::string path_;
};

// Makes the folder (its parent must exist) with access for its owner only; false when the
// name is taken or the folder cannot be made.
bool makePrivateFolder(const std::string& path);
// Gives the owner the right to run a regular file (not a link); false otherwise.
bool makeOwnerExecutable(const std::string& path);

} // namespace platform
