#pragma once
// What the platform's folder walkers share: the names in an open folder, and whether a name
// still is an entry opened before. Used inside src/platform only (SafeWrite, TempFiles,
// FolderHandle, LockFile); everything above speaks of folders through those.

#include <string>
#include <vector>

namespace platform {

// The names in the open folder `folderFd`, without "." and "..", read through a descriptor
// of its own (so `folderFd` keeps its place and stays open). False, with no names, when the
// folder cannot be listed.
bool namesInFolder(int folderFd, std::vector<std::string>& names);

// Whether `name` in the open folder `folderFd` still is the open entry `fd`: nothing removed
// it or took its place. Links are not followed.
bool nameStillIs(int folderFd, const std::string& name, int fd);

} // namespace platform
