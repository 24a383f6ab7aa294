#pragma once
// What the platform's folder walkers share: the listing of an open folder, whether a name
// still is an entry opened before, and the lock that tells a file or folder a running
// program uses from what a killed one left. Used inside src/platform only (SafeWrite,
// TempFiles, FolderHandle, FolderExchange, zip/StagingFolder, LockFile); everything above speaks of
// folders through those.

#include <string>
#include <vector>

namespace platform {

// One entry of a folder's listing: its name and whether the listing calls it a folder.
struct ListedName {
    enum class Kind {
        Folder,  // the listing says folder
        Unknown, // the file system's listing does not say (look at the entry to know)
        Other,   // a file, a link, anything not a folder
    };
    std::string name;
    Kind kind = Kind::Unknown;
};

// The entries of the open folder `folderFd`, without "." and "..", read through a descriptor
// of its own (so `folderFd` keeps its place and stays open). False, with no entries, when the
// folder cannot be listed.
bool entriesInFolder(int folderFd, std::vector<ListedName>& entries);
// The same, the names only.
bool namesInFolder(int folderFd, std::vector<std::string>& names);

// Whether `name` in the open folder `folderFd` still is the open entry `fd`: nothing removed
// it or took its place. Links are not followed.
bool nameStillIs(int folderFd, const std::string& name, int fd);

// The exclusive lock (flock, never waiting) on an open file or folder.
enum class EntryLock {
    Taken,       // ours now
    Held,        // someone else holds it
    Unsupported, // the file system keeps no locks (ENOTSUP, EOPNOTSUPP, ENOLCK)
    Failed,      // any other refusal
};
EntryLock lockEntry(int fd);

// Test hook: while set, every lockEntry answers Unsupported, as a file system without
// locks (some network and FUSE mounts) answers.
void setFileLocksUnsupportedForTests(bool unsupported);

} // namespace platform
