#pragma once
// What the platform's folder walkers share: the listing of an open folder, whether a name
// still is an entry opened before, the lock that tells a file or folder a running program
// uses from what a killed one left, and the stamp that tells what the program made from a
// person's file or copy. Used inside src/platform only (SafeWrite, TempFiles, FolderHandle,
// FolderExchange, zip/StagingFolder, LockFile); everything above speaks of folders through
// those.

#include <cerrno>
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

// A rename that never replaces what lies at `to` (in the folder `toFd`); where the file system
// has no such rename, a plain one after a look that nothing stands at `to`. False with errno
// (EEXIST when something stands there).
bool renameNoReplaceAt(int fromFd, const std::string& from, int toFd, const std::string& to);

// The exclusive lock (flock, never waiting) on an open file or folder.
enum class EntryLock {
    Taken,       // ours now
    Held,        // someone else holds it
    Unsupported, // the file system keeps no locks (ENOTSUP, EOPNOTSUPP, ENOLCK)
    Failed,      // any other refusal
};
EntryLock lockEntry(int fd);

// What names the open file or folder `fd` as no other entry is named, for a stamp written
// into what the program makes: "device <major>:<minor>, entry <number>, born <s> s <ns> ns".
// The numbers alone do not tell a copy from the original (a file system may hand a freed
// entry number to the next entry made); the birth time is set when an entry is made, and a
// copy never carries it. Where the file system keeps no birth time (statx answers none, or 0;
// setBirthTimesUnknownForTests) the answer is empty when `birthTimeNeeded`, else it names the
// numbers alone ("device <major>:<minor>, entry <number>"). Empty when the entry cannot be
// looked at.
std::string entryIdentity(int fd, bool birthTimeNeeded);
// What names the open entry `fd` in the folder it stands in, and stays with it there when
// the file system is mounted again (which may give it another device number, so that is left
// out): "entry <number>, born <s> s <ns> ns". Where the file system keeps no birth time the
// answer is "entry <number>" alone, which a copy made at a reused entry number shares:
// `birthKnown` (when given) says which. Empty when the entry cannot be looked at.
std::string identityInFolder(int fd, bool* birthKnown);
// The stamp a folder the program made for itself holds (FolderInUse's folders, the discard
// folder): a file of this name whose one line names the folder as no other folder is named
// (its identity with its birth time, which a copy never carries). Only a folder holding the
// stamp of that very folder counts as one we made; a person's folder of any name, or a copy
// of one of ours, does not. A folder that stays where it was made for good (the discard
// folder) is stamped with its name in its parent and `identityInFolder`, as a lock file is
// marked, so that another mount of its file system (another device number) keeps it ours;
// the temporary folders with `entryIdentity`.
extern const char* const kFolderStampName;
// The stamp the open folder gets (`nameInParent` given: the one naming it by that name and
// `identityInFolder`); empty where the file system keeps no birth time (then nothing tells
// the folder from a copy, and it is neither stamped nor ever taken).
std::string folderStampText(int folderFd, const std::string& nameInParent = {});
// Writes the stamp into the open folder (none where the file system keeps no birth times);
// false when it cannot be written whole.
bool writeFolderStamp(int folderFd, const std::string& nameInParent = {});
// Whether the open folder holds its own stamp: a regular file of ours with one name (no
// link), holding exactly the text written for this folder.
bool holdsOwnFolderStamp(int folderFd, const std::string& nameInParent = {});
// Writes every byte of `text` at the open file's current place; false when the disk takes fewer.
bool writeWholeText(int fd, const std::string& text);
// Whether the open file is a regular file of this user's with one name (no second link to
// it) and holds exactly `text` (read from its start), nothing more; false for an empty `text`.
bool holdsExactly(int fd, const std::string& text);
// The same, however many names the file has.
bool holdsTextOfOurs(int fd, const std::string& text);

// Test hook (declared for the tests in TempFiles.h): while set, entryIdentity takes every
// file system to keep no birth times.
void setBirthTimesUnknownForTests(bool unknown);

// Every call of the platform layer that changes the file system (a folder or file made, a
// write, a sync, a rename, a removal) passes `noteFileSystemChange` just before and just after
// it (`changingFileSystem`), so a test can stop the program at each point
// (FileSystemChanges.h). errno stays as the call left it.
void noteFileSystemChange();
template <class Call>
auto changingFileSystem(Call call) {
    noteFileSystemChange();
    const auto result = call();
    const int cause = errno;
    noteFileSystemChange();
    errno = cause;
    return result;
}

// Test hook: while set, every lockEntry answers Unsupported, as a file system without
// locks (some network and FUSE mounts) answers.
void setFileLocksUnsupportedForTests(bool unsupported);

} // namespace platform
