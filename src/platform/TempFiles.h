#pragma once
// Files and folders of our own in the temporary folder: a uniquely named file made
// exclusively (mkstemp, readable by its owner only), a private folder made exclusively, and
// the owner's execute right for a file unpacked there, and the removal of files an earlier
// run left behind. A file made here is locked (flock) from its first use to its object's
// end, so a removal of left-overs, in this or another program, passes over files a running
// program still uses (a file a removal found before the lock is made again under another
// name). Nothing here follows a link someone placed at the name. Any thread; one object
// per file, used by one thread.
#include <cstddef>
#include <string>

namespace platform {

class UniqueTempFile {
public:
    UniqueTempFile() = default;
    // Closes the file if still open and lets its lock go; the file itself stays (the owner
    // removes it first).
    ~UniqueTempFile();
    UniqueTempFile(const UniqueTempFile&) = delete;
    UniqueTempFile& operator=(const UniqueTempFile&) = delete;

    // Makes "<folder>/<prefix>XXXXXX" (six letters chosen by the system) and opens it for
    // writing; false when no such file can be made.
    bool create(const std::string& folder, const std::string& prefix);
    // Writes every byte; false (and the file counts as failed) when the disk takes fewer.
    bool write(const void* data, std::size_t size);
    // Flushes to the disk and closes; false when any write or the close failed. The lock
    // stays until the object goes.
    bool close();
    // The file's path; empty before create.
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    int lockFd_ = -1;  // the same open file, holding its lock after `close`
    bool failed_ = false;
    std::string path_;
};

// Removes the regular files "<folder>/<prefix>XXXXXX" (six letters) of this user that no
// UniqueTempFile holds, in any process: what an earlier run left when it was killed. Links
// and other users' files stay. Answers how many went.
int removeLeftoverTempFiles(const std::string& folder, const std::string& prefix);

// Makes the folder (its parent must exist) with access for its owner only; false when the
// name is taken or the folder cannot be made.
bool makePrivateFolder(const std::string& path);

// A private folder (as makePrivateFolder) marked as in use for the object's life: the
// folder itself is locked (flock), so removeFoldersNotInUse, in this or any process, passes
// over it. The lock belongs to the open folder: a program started with `lockDescriptor`
// handed down (startProgram) keeps the folder marked until it ends too. Made under the lock,
// the folder gets a stamp (".tallowfen-folder", naming the folder's own device and entry
// numbers) that tells it from any folder someone else made, and stays when the lock goes.
class FolderInUse {
public:
    FolderInUse() = default;
    // Lets this object's hold go; the folder itself stays (the owner removes it).
    ~FolderInUse();
    FolderInUse(const FolderInUse&) = delete;
    FolderInUse& operator=(const FolderInUse&) = delete;

    // Makes, marks and stamps the folder; false when the name is taken, the folder cannot be
    // made, or it cannot be marked or stamped (then nothing is left at the name).
    bool create(const std::string& path);
    const std::string& path() const { return path_; }
    // The descriptor holding the mark; -1 when none is held.
    int lockDescriptor() const { return fd_; }

private:
    int fd_ = -1;
    std::string path_;
};

// Removes, with everything in them, the folders directly in `folder` whose names `isOurs`
// accepts, that belong to this user, that a FolderInUse made (they hold the stamp of that very
// folder) and that no FolderInUse (in any process, or a program it handed its mark to) holds:
// what a killed run left. A folder without its stamp (the user's own, whatever its name, or a
// copy of one of ours), links, files and other users' folders stay; nothing inside is followed
// through a link. Answers how many went.
int removeFoldersNotInUse(const std::string& folder, bool (*isOurs)(const std::string& name));
// Gives the owner the right to run a regular file (not a link); false otherwise.
bool makeOwnerExecutable(const std::string& path);

} // namespace platform
