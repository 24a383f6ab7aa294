#pragma once
// Files and folders of our own in the temporary folder, and the removal of what an earlier
// run left there. Nothing is ever taken by its name alone: only a folder made here (made
// exclusively and private) holds the stamp that names that very folder, its entry number and
// its birth time, which no folder of a person's carries, not even a copy of one of ours.
// A folder in use is marked by a lock (flock) on the folder itself, so a removal, in this or
// another program, passes over it; where the file system keeps no locks the folder is made
// unlocked, and a removal, unable to lock, keeps every folder. Nothing here follows a link
// someone placed at a name. Any thread; one object per file or folder, used by one thread.
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

class FolderHandle;

// A private folder (as makePrivateFolder) marked as in use for the object's life: the
// folder itself is locked (flock), so removeFoldersNotInUse, in this or any process, passes
// over it. The lock belongs to the open folder: a program started with `lockDescriptor`
// handed down (startProgram) keeps the folder marked until it ends too. Made under the lock,
// the folder gets a stamp (".tallowfen-folder", naming the folder's own device and entry
// numbers and its birth time) that tells it from any folder someone else made, a copy of it
// included, and stays when the lock goes. On a file system that keeps no birth times nothing
// tells the folder from a copy: it gets no stamp, and no removal ever takes it.
class FolderInUse {
public:
    FolderInUse() = default;
    // Lets this object's hold go; the folder itself stays (the owner removes it).
    ~FolderInUse();
    FolderInUse(const FolderInUse&) = delete;
    FolderInUse& operator=(const FolderInUse&) = delete;

    // Makes, marks and stamps the folder under a working name of its own beside `path`
    // ("<name>.making-XXXXXX"), then moves it to `path` without replacing anything, so the
    // folder carries its stamp from the moment it has its name; false when the name is taken,
    // the folder cannot be made, or it cannot be marked or stamped (then nothing is left at
    // the name; a program cut short may leave the working folder, stamped or, before its
    // stamp, empty).
    bool create(const std::string& path);
    // The same for a fresh folder "<folder>/<prefix>XXXXXX" (six letters chosen by the
    // system); false when none can be made.
    bool createUnique(const std::string& folder, const std::string& prefix);
    // Removes the stamp and the folder, when nothing else is in it and its path still names
    // it, and lets the hold go; true when the folder went.
    bool remove();
    const std::string& path() const { return path_; }
    // The descriptor holding the mark (the open folder); -1 when none is held.
    int lockDescriptor() const { return fd_; }

private:
    int fd_ = -1;
    std::string path_;
};

// A file of our own in the temporary folder: the file `fileName` in a fresh folder of ours
// "<folder>/<prefix>XXXXXX" (a FolderInUse: private, marked for the object's life and
// stamped), readable by its owner only, written to the last byte, synced on close. The owner
// removes it (`remove`); a file whose owner was killed goes with its folder at the next
// removeLeftoverTempFiles.
class UniqueTempFile {
public:
    UniqueTempFile() = default;
    // Closes the file if still open and lets its folder's mark go; file and folder stay
    // (the owner removes them first).
    ~UniqueTempFile();
    UniqueTempFile(const UniqueTempFile&) = delete;
    UniqueTempFile& operator=(const UniqueTempFile&) = delete;

    // Makes the folder and the file in it, opened for writing; false when they cannot be
    // made (then nothing is left).
    bool create(const std::string& folder, const std::string& prefix, const std::string& fileName);
    // Writes every byte; false (and the file counts as failed) when the disk takes fewer.
    bool write(const void* data, std::size_t size);
    // Flushes to the disk and closes; false when any write or the close failed. The mark
    // stays until the object goes.
    bool close();
    // Removes the file and its folder (closing the file first).
    void remove();
    // The file's path; empty before create.
    const std::string& path() const { return path_; }

private:
    FolderInUse folder_;
    int fd_ = -1;
    bool failed_ = false;
    std::string fileName_;
    std::string path_;
};

// Removes the folders "<folder>/<prefix>XXXXXX" (six letters) that UniqueTempFile made and
// nobody holds, with the file in them: what an earlier run left when it was killed (as
// removeFoldersNotInUse). Files, links and folders without their stamp stay, whatever their
// names. Answers how many went.
int removeLeftoverTempFiles(const std::string& folder, const std::string& prefix);

// Makes the folder (its parent must exist) with access for its owner only; false when the
// name is taken or the folder cannot be made.
bool makePrivateFolder(const std::string& path);

// Removes, with everything in them, the folders directly in `folder` whose names `isOurs`
// accepts, that belong to this user, that a FolderInUse made (they hold the stamp of that very
// folder) and that no FolderInUse (in any process, or a program it handed its mark to) holds:
// what a killed run left. A folder without its stamp (the user's own, whatever its name, or a
// copy of one of ours), one that cannot be locked, links, files and other users' folders stay;
// nothing inside is followed through a link. Answers how many went.
int removeFoldersNotInUse(const std::string& folder, const std::function<bool(const std::string& name)>& isOurs);
// The name of the stamp a FolderInUse writes into its folder (".tallowfen-folder"): a file
// of ours that a caller listing the folder's own files leaves out.
const char* folderStampName();
// Whether the folder at `path` (a folder, never a link, of this user's) is one a FolderInUse
// made (it holds the stamp of that very folder) and none holds now, in any process: what a
// killed run left, for its owner to put back or remove. The lock is taken for the look and
// let go. False for anything else at the name (a person's folder, a copy of one of ours),
// for a missing name, and where the file system keeps no locks or no birth times.
bool isLeftFolderOfOurs(const std::string& path);
// Whether the folder at `path` (a folder, never a link, of this user's) is held by no
// FolderInUse now, in any process (the lock is taken for the look and let go): what a killed
// run may have left, where the file system keeps locks; true also where it keeps none (nothing
// tells a held folder there). Says nothing of who made the folder; false for anything else at
// the name and for a missing name.
bool isFolderNobodyHolds(const std::string& path);
// Takes the game's stamp off the folder at `path` (a folder of this user's that nobody holds,
// never through a link), so that no tidy ever takes it: a whole save the game has named to
// the player, which is theirs to rename from then on. True when the folder holds no stamp of
// its own afterwards; everything else in it stays as it is.
bool leaveFolderToThePlayer(const std::string& path);
// The prefix of the working names FolderInUse::create builds the folder `name` under
// ("<name>.making-"; six letters follow), for the tidy of what a killed run left.
std::string workingFolderPrefix(const std::string& name);
// Writes the stamp FolderInUse's folders hold into the open folder (a folder of this user's)
// when it does not hold its own: a folder the game made before it stamped its folders (an
// earlier version's) becomes known as the game's. True when it holds its stamp afterwards
// (never where the file system keeps no birth times).
bool markFolderAsOurs(const FolderHandle& folder);
// The game's own folder at `path`, for good (it is not held afterwards): made as
// FolderInUse::create makes it where nothing stands there (Made), or a folder of this user's
// standing there, stamped when it lacked its stamp (Ours). A link (never followed), a file
// or another user's folder is InTheWay and stays as it is; Failed when none can be made.
enum class OwnFolder { Made, Ours, InTheWay, Failed };
OwnFolder makeOwnFolder(const std::string& path);

// Gives the owner the right to run a regular file (not a link); false otherwise.
bool makeOwnerExecutable(const std::string& path);

// Test hook: while set, the stamp takes every file system to keep no birth times.
void setBirthTimesUnknownForTests(bool unknown);

} // namespace platform
