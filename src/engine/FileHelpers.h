#pragma once
// Folder listings, copying, deleting and ZIP extraction. Paths are UTF-8 bytes; both "/"
// and "\" are accepted as separators, listings join with "/". Links to folders are never
// followed. Stateless: safe on any thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Names (not paths) of the entries matching `pattern` (a folder, a separator and a name
// pattern with "*" and "?", matched ignoring case; "*.*" is every name), except ".", ".."
// and ".svn", sorted by byte value. A failed search gives an empty list.
std::vector<std::string> listFolder(const std::string& pattern);
// The subfolders of `folder` whose names match `pattern`, except ".", ".." and ".svn";
// with `recursive`, also their subfolders as "name/sub". Sorted by byte value.
std::vector<std::string> listSubfolders(const std::string& folder, const std::string& pattern, bool recursive);
// Every file below the folder (paths as the iteration gives them), folders not listed;
// empty when the folder does not exist.
std::vector<std::string> listFilesRecursive(const std::string& folder);
// Removes the regular files of the folder (a path ending in a separator); subfolders and
// links (a person's, never the game's) stay, and so does the stamp that marks a folder the game made as its own (platform/TempFiles.h:
// folderStampName), which goes only with its folder; failures are ignored.
void deleteFilesInFolder(const std::string& folder);
// Copies a file over the target through the safe write: a failed copy leaves the target
// as it was. False on any failure.
bool copyFile(const std::string& source, const std::string& target);

// Unpacks every entry of the archive into `folder` (created, one level; it may exist and
// hold files). Every entry name, the entries among themselves (no name both a file and a
// folder, no entry below a file of the archive: such a clash is the archive's fault), and
// what already lies on its way under the folder (no link, no file where a folder is
// needed), is checked before anything is written; the entries go to a staging folder that
// is moved into place only when every entry was written. A refused or damaged archive gives
// false with the reason in `error` (when given) and leaves the folder as it was. An entry
// that unpacks to more bytes than it declares is refused the moment it passes that size;
// the whole archive may unpack to at most 4 GiB. Progress, when given, grows by 1/n per
// entry. `stop`, when given, is read between entries and after every written piece of an
// entry (at most 64 KiB): once set, the extraction gives false with the error "stopped" and
// leaves the folder as it was. The staged files are synced once, before they move into
// place. A write refused for lack of room is no damaged archive: the error names the disk
// ("the disk holding <the folder's parent> is full") and `diskFull`, when given, is set. A
// failure that lies with the place and not with the archive (no archive file at its path, a
// folder or file that cannot be made or written, the unpacked folder that cannot move into
// place, a full disk) sets `placeFailed`, when given: the archive itself may be sound.
// Never logs: it runs on worker threads.
bool extractZip(std::atomic<float>* progress, const std::string& archivePath, const std::string& folder,
    std::string* error = nullptr, const std::atomic<bool>* stop = nullptr, bool* diskFull = nullptr,
    bool* placeFailed = nullptr);
// Test hook: a lower cap on the unpacked bytes (0 restores 4 GiB).
void setUnpackedLimitForTests(uint64_t bytes);
// Test hook: told after every piece written (`entriesWritten` = the entries complete so
// far) and after every entry, on the extracting thread; null stops the telling.
using ExtractWatcherForTests = void (*)(uint64_t entriesWritten, uint64_t bytesWritten);
void setExtractWatcherForTests(ExtractWatcherForTests watcher);
