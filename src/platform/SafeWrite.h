#pragma once
// The one way the game replaces a file it will read back: the new bytes go to a fresh
// temporary file "<name>.tallowfen-write-<six letters>.tmp" beside the target (the name
// cut to its first 228 bytes where the whole would pass 255, see below; created
// exclusively, so a link or file someone placed there is never followed or reused), are
// flushed and synced,
// then renamed over the old file (a link at the target's name is replaced, not followed).
// The old file is never touched before the new one is complete; on every failure the
// temporary file is removed and false is returned.
//
// A file the game can make again (a downloaded picture kept as a cache) may skip the syncs
// (`Durability::Rebuildable`): it still goes through the temporary file and the rename, so
// no reader ever sees half of it, but a power cut may lose it or leave it empty. Everything
// a player or modder keeps (saves, maps, options, lists) is written `Synced`.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class FolderHandle;
class HeldEntry;

// Handed to a writer callback; each write appends to the temporary file.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    virtual bool write(const void* data, std::size_t size) = 0;
    bool write(const std::string& text) { return write(text.data(), text.size()); }
};

enum class Durability {
    Synced,      // the file and its folder synced before the write answers true
    Rebuildable, // no syncs: a cache the game fetches or makes again when it is lost
};

// The longest name (in bytes) of one folder or file the file systems the game runs on take.
constexpr std::size_t kMaxEntryNameBytes = 255;
// The longest target name (in bytes) whose temporary file's name holds it whole: the
// temporary name adds ".tallowfen-write-<six letters>.tmp" (27 bytes). A longer name, up to
// kMaxEntryNameBytes, is written as well: its temporary file's name holds only its first
// bytes (at most this many, ending on a whole UTF-8 letter). The editor keeps the names a
// person types within it.
constexpr std::size_t kMaxSafeWriteNameBytes = kMaxEntryNameBytes - 27;

bool safeWriteFile(const std::string& path, const void* data, std::size_t size,
                   Durability durability = Durability::Synced);
bool safeWriteFile(const std::string& path, const std::string& bytes, Durability durability = Durability::Synced);
// The writer returns false to abandon the write (the old file stays).
bool safeWriteFile(const std::string& path, const std::function<bool(FileWriter&)>& writer,
                   Durability durability = Durability::Synced);
// The same for a file the caller makes anew at `path`: the rename never replaces anything
// standing there (something put at the name while the bytes were written makes the write
// fail, and it stays untouched), and `made`, when given, holds the very file written once it
// is in place (HeldEntry), so the caller knows it by its identity, never by its name.
bool safeWriteNewFile(const std::string& path, const std::function<bool(FileWriter&)>& writer, HeldEntry* made,
                      Durability durability = Durability::Synced);
// The same for the file `name` (one entry name, no path) of an open folder, however the
// folder's own path has changed since it was opened; false for a closed folder or a name
// that is no single entry name.
bool safeWriteFileIn(const FolderHandle& folder, const std::string& name, const std::string& bytes,
                     Durability durability = Durability::Synced);

// A safe write holds a lock (flock) on its temporary file from before it writes a byte until
// after the file is renamed or removed: a program killed in the middle leaves an unlocked
// "<name>.tallowfen-write-<six letters>.tmp" behind, which the tidy below removes at the
// next start of whatever wrote it, and a tidy running beside a write (in this or another
// program) never takes its file. Where the file system keeps no locks (the lock call
// answers "not supported" or "no locks") the write goes on without one, and a tidy there,
// unable to lock, keeps every file.
//
// True for a name the safe write gives its temporary files: a non-empty name (the target's,
// or its first bytes for a target name longer than kMaxSafeWriteNameBytes), the tag
// ".tallowfen-write-", six lower-case letters or digits, ".tmp"
// ("home.map.tallowfen-write-k3x9qa.tmp"). The tag is what makes the name ours: no person
// names a file so, while "ideas.backup.tmp", "notes.txt.latest.tmp", "notes.tmp" or
// "home.map.tallowfen-write-K3X9QA.tmp" are a person's and never match. The tidies below and
// everything that passes over our temporary files (the publishing of a mod) use this test.
bool isSafeWriteTemporaryName(const std::string& fileName);
// Removes from `folder` the regular files of this user whose names isSafeWriteTemporaryName
// accepts and that no running safe write holds (in any process); with `recursive`, also in
// the folders below (a link to a folder is never followed, at most 16 levels). Links and
// everything else stay. Answers how many went.
int removeSafeWriteLeftovers(const std::string& folder, bool recursive = false);
// The same for the temporary files of the one file `path`
// ("<path>.tallowfen-write-<six letters>.tmp"; for a name longer than
// kMaxSafeWriteNameBytes those of every name that begins with the same first bytes).
int removeSafeWriteLeftoversOf(const std::string& path);

// The system's error number (ENOSPC: the disk is full; EACCES: not writeable; ENOENT: no
// such folder) of the last safe write of this thread that failed, for the message that
// names the cause; 0 when it failed without one (a writer that gave up, the test hook below).
int lastSafeWriteError();
// A failed write's cause in the system's words ("Permission denied", "No such file or
// directory") for a message; empty for a full disk (ENOSPC, EDQUOT) and for an unknown
// cause (0), where the message's own words for a full disk stand.
std::string writeFailureCause(int errorNumber);

// Test hook: while set, every safe write fails before anything is made (a way to make a
// write fail when tests run as root and file modes do not count), with `errorNumber` as its
// cause (lastSafeWriteError; 0: none known).
void setSafeWritesFailForTests(bool fail, int errorNumber = 0);
// Test hook: the syncs (of a file or of its folder) the safe writes of this process made.
uint64_t safeWriteSyncsForTests();
// Test hook: while set, a sync is counted (and passes the file-system hook) but not made: a
// test that kills a program at every point needs no power cut's durability, only its order.
void setSyncsSkippedForTests(bool skipped);

} // namespace platform
