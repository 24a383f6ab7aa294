#pragma once
// Putting a finished folder in the place of an installed one in one step, so that at every
// moment the place holds either the whole old tree or the whole new one.
// Any thread; nothing is shared.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class FolderHandle;
class HeldEntry;

// Moves the folder `incoming` to `target`. When `target` exists (a folder, not a link), the
// two trade places at once (renameat2 with RENAME_EXCHANGE), and afterwards the old tree lies
// at `incoming`, for the caller to delete. Without an old folder it is a plain rename. Where
// the file system cannot trade, the old folder moves aside to "<target>.aside" first, the new
// one moves in, and the old one then goes to `incoming`; should the new one fail to move in,
// the old one moves back. False, with the reason, when `target` still holds what it held.
bool exchangeFolders(const std::string& incoming, const std::string& target, std::string* error = nullptr);

// Renames `from` to `to` only while nothing lies at `to` (renameat2 with RENAME_NOREPLACE;
// where the file system has no such rename, a plain one after a look that `to` is free), so
// nothing someone put at `to`, not even an empty folder, is ever replaced. False, with the
// system's error number in `errorNumber` (when given), when it was not renamed (EEXIST: `to`
// is taken).
bool renameWithoutReplacing(const std::string& from, const std::string& to, int* errorNumber = nullptr);

// How a swap of two folders in one step went (`swapFolders`).
enum class FolderSwap {
    Swapped, // the two trade places
    Refused, // the file system cannot trade places (EINVAL, ENOSYS, ENOTSUP), or the test switch
             // below says so: the caller takes the way of two renames; nothing moved
    Failed,  // anything else (the system's error number given); nothing moved
};
// Trades the places of the two folders `a` and `b` in one step (Linux renameat2 with
// RENAME_EXCHANGE, through the system call itself where the C library lacks the wrapper), so
// that at every moment each name holds one whole folder. Both must exist on one file system;
// whatever stands at either name (a link too) is moved as it is, never followed, so a caller
// checks first that both are the folders it means.
FolderSwap swapFolders(const std::string& a, const std::string& b, int* errorNumber = nullptr);

// Where trees the program no longer wants wait for their removal, so that nobody waits for a
// large tree to go: a folder of the program's own under a name of its own,
// "<folder>/<prefix><six letters>" (mkdtemp: never a name that stands), made when the first
// tree moves in, private, held (a lock on the folder itself, flock) for the object's life and
// stamped (kFolderStampName in FolderListing.h, naming it by its name and what stays with it
// in its folder, as a lock file's mark does, so another mount keeps it ours). No leftover of
// any kind is ever in its way: each object makes a fresh one, and nothing standing at any
// other name (a person's folder, an earlier version's "discarded") is used, emptied or
// removed. Where the file system keeps no birth times none is made: nothing would tell it as
// ours (a discard then fails). One thread at a time.
class DiscardFolder {
public:
    // Where it is made, and the start of its name; nothing is made yet.
    DiscardFolder(std::string folder, std::string prefix);
    // Lets the hold go; the folder stays with what it holds (until `remove`, or a later
    // `takeOverLeftDiscardFolders` once nobody holds it).
    ~DiscardFolder();
    DiscardFolder(const DiscardFolder&) = delete;
    DiscardFolder& operator=(const DiscardFolder&) = delete;

    // It was made (or taken over) and not removed since.
    bool exists() const { return fd_ >= 0; }
    // Its path; empty while it does not exist.
    const std::string& path() const { return path_; }
    // Removes it: everything in it below its open handle as `emptyFolderTree` does
    // (`keepGoing` asked before every entry: false leaves the rest, and the answer is false
    // with `error` untouched), its stamp kept to the last; then, while its path still names
    // it, the stamp and the folder itself. True when it is gone, or never existed; false,
    // with the first refusal's cause, when something stayed.
    bool remove(const std::function<bool()>& keepGoing, std::string* error = nullptr);

    // For the platform layer's own use: the open folder, made here when it does not exist
    // yet (-1 with the reason when none can be made); and a left folder taken over, open as
    // `fd` (held and known as ours) at `path`, the object owning `fd` from now on.
    int open(std::string* error);
    void adopt(const std::string& path, int fd);

private:
    std::string folder_, prefix_, path_;
    int fd_ = -1;
};

// Moves whatever lies at `path` (a folder with everything in it, a file, a link: never
// followed) into `discard` (made now when it does not exist yet; it must be on the same file
// system) under a fresh name: one rename, however large the tree. False, with the reason,
// when it could not be moved (no discard folder could be made too); true also when nothing
// lies at `path`.
bool discardTree(const std::string& path, DiscardFolder& discard, std::string* error = nullptr);

// The discard folders a killed run left in `folder` (names starting with `prefix`): each one a
// DiscardFolder made at that very name (it holds its stamp) that no program holds now, taken
// over (held from now on) for its removal. Anything else stays untouched: a folder of such a
// name without its stamp (a person's, a copy of ours, one killed before its stamp was whole or
// after it went, which is empty), a link, a file, one a running program holds, and every one
// where the file system keeps no locks (nothing tells a killed run's from a running one's).
std::vector<std::unique_ptr<DiscardFolder>> takeOverLeftDiscardFolders(const std::string& folder,
                                                                       const std::string& prefix);

// Takes what the program made at `path`, held since it was made (`made`), away from there,
// only while `path` still names that very entry: a file or link is removed, an empty folder
// too, a folder with anything in it moved into `discard` as `discardTree` does, or, where none
// can be made, removed below its open handle (as `removeOpenFolderTree`). Anything else at
// `path` stays untouched. True when nothing of `made` is left at `path` (also when it never
// was or was moved away).
bool takeMadeEntry(const HeldEntry& made, const std::string& path, DiscardFolder& discard,
                   std::string* error = nullptr);

// Removes everything inside `folder`, entry by entry below open folder handles (unlinkat;
// a link is removed itself, never followed; no entry is looked at beyond what the folder's
// listing says). `keepGoing` is asked before every entry: false leaves the rest where it is.
// The folder itself stays. True when it is empty (or missing) at the end; when entries stayed
// that the file system refused to remove, `error` (when given) names the first and the cause.
bool emptyFolderTree(const std::string& folder, const std::function<bool()>& keepGoing,
                     std::string* error = nullptr);

// Removes the folder `folder` was opened on, with everything in it, from `path`, while `path`
// names that very folder: what lies inside goes below the open folder (as `emptyFolderTree`:
// a link is removed, never followed), then the emptied folder itself from the folder that
// holds `path`, its name there looked at once more just before. The game's stamp in the
// folder (kFolderStampName) goes last, after everything else in it, so a removal cut short
// leaves a folder still known as the game's. Nothing is removed by a path,
// so a link or another folder put at `path` meanwhile stays, with all it holds. False when
// `path` names anything else or something could not be removed.
bool removeOpenFolderTree(const FolderHandle& folder, const std::string& path);

// Test hook: while set, the file system is taken to refuse the exchange (the fallback of
// `exchangeFolders` runs; `swapFolders` answers Refused).
void setFolderExchangeRefusedForTests(bool refused);
// Test hook: while set, moving the new folder in fails in the fallback.
void setFolderMoveFailsForTests(bool fails);
// Test hook: while set, `emptyFolderTree` removes no entry, as a file system that refuses
// every removal with "permission denied" (what was there stays, and the answer is false).
void setFolderEmptyingFailsForTests(bool fails);
// Test hook: while set, `removeOpenFolderTree` calls it at each step after it found `path`
// naming the open folder: before anything is removed, and before the emptied folder itself
// goes. Set it while no removal runs.
enum class FolderRemovalStep { PathChecked, ContentsRemoved };
void setFolderRemovalHookForTests(std::function<void(FolderRemovalStep)> hook);
// Test hook: while set, a DiscardFolder calls it after each call it makes to the file system
// (made, held, stamped; each tree moved in; each entry removed, the contents gone, the stamp
// gone, the folder gone; a left folder taken over), so a test can kill the program at each
// step. Set it while no discard folder is in use.
enum class DiscardStep { Made, Held, Stamped, MovedIn, EntryRemoved, Emptied, StampRemoved, Removed, TakenOver };
void setDiscardFolderHookForTests(std::function<void(DiscardStep)> hook);

} // namespace platform
