#pragma once
// Putting a finished folder in the place of an installed one in one step, so that at every
// moment the place holds either the whole old tree or the whole new one.
// Any thread; nothing is shared.
#include <functional>
#include <string>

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

// The discard folder is the game's by its stamp (kFolderStampName in FolderListing.h, as the
// folders a FolderInUse makes; naming it by its name and what stays with it in its folder, as
// a lock file's mark does), never by its name alone: made here, private and stamped, where
// nothing stands at `discardFolder`; one standing there is used only while it holds the stamp
// of that very folder. Anything else at its name (a person's folder called so, a copy of
// ours, a link, a file, a folder an earlier version made unstamped) is never used, emptied or
// removed. Where the file system keeps no birth times no stamp tells the folder as ours: none
// is made (the discards below then fail).

// Moves whatever lies at `path` (a folder with everything in it, a file, a link: never
// followed) into the game's folder `discardFolder` (above; it must be on the same file
// system) under a fresh name: one rename, however large the tree. False, with the reason,
// when it could not be moved (no discard folder of the game's too); true also when nothing
// lies at `path`.
bool discardTree(const std::string& path, const std::string& discardFolder, std::string* error = nullptr);

// Something stands at `discardFolder` that is not the game's discard folder (above).
bool isDiscardFolderInTheWay(const std::string& discardFolder);

// Empties the game's discard folder as `emptyFolderTree` does, its stamp kept. True when
// nothing but the stamp is left, or when nothing stands at the name; false, with the reason,
// when something that is not the game's discard folder stands there (untouched) or entries
// stayed.
bool emptyDiscardFolder(const std::string& discardFolder, const std::function<bool()>& keepGoing,
                        std::string* error = nullptr);

// Takes what the program made at `path`, held since it was made (`made`), away from there,
// only while `path` still names that very entry: a file or link is removed, a folder moved
// into the game's discard folder as `discardTree` does, or, where there is none, removed
// below its open handle (as `removeOpenFolderTree`). Anything else at `path` stays untouched.
// True when nothing of `made` is left at `path` (also when it never was or was moved away).
bool takeMadeEntry(const HeldEntry& made, const std::string& path, const std::string& discardFolder,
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

} // namespace platform
