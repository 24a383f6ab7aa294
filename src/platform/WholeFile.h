#pragma once
// The one way the game reads a whole file into memory: opened read-only (never waiting on a
// pipe), taken only when it is a regular file (a link is followed, as opening a file always
// has been, unless the caller refuses links) of at most the caller's cap, and read to its last byte. The caps of the files read this way are named
// here. `bytes` is filled only when the whole file was read; on every failure it is left as
// it was. Any thread (no shared state).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class FolderHandle;

// The largest map file read into memory.
constexpr uint64_t kMaxMapFileBytes = uint64_t(1) << 30;
// The largest picture file a texture is made from (no picture the game can use needs more).
constexpr uint64_t kMaxPictureFileBytes = uint64_t(512) * 1024 * 1024;
// The largest cached object or model file (its bytes are indexed by 32-bit offsets).
constexpr uint64_t kMaxCachedModelFileBytes = uint64_t(INT32_MAX);
// The largest dialogue file (".dia") of the dialogue editor: what a byte stream can hold.
constexpr uint64_t kMaxDialogueFileBytes = uint64_t(INT32_MAX);

enum class WholeFileRead {
    Read,      // every byte is in `bytes`
    NotOpened, // missing, or not to be opened (no rights)
    NotAFile,  // a folder, device or pipe
    TooLarge,  // more bytes than the cap
    Failed,    // a read error, or the file changed size while it was read
    Linked,    // links not followed: the name is a symbolic link; links refused: that, or the file has
               // other names (hard links)
};

// `NotFollowed`: a symbolic link at the name is never followed (`Linked`); a file of other
// names too (a hard link) is read as the file at this name, which it is (a saved game's
// files in the game's folders: a second name someone made elsewhere of the game's own file
// makes it no less the game's). `Refused`: only a file that is no symbolic link and has no
// other name (one hard link) is read, for a file that must be the folder's own and nobody
// else's (a crash report's files).
enum class WholeFileLinks { Followed, NotFollowed, Refused };

WholeFileRead readWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                            WholeFileLinks links = WholeFileLinks::Followed);
// What tells one version of a regular file from another: the device and entry number of the
// file and its size, last write and last change (the change time the kernel alone sets, at
// every write, rename or change of the file's entry, so a file put in another's place or
// written since never carries an older file's stamp).
struct FileStamp {
    uint64_t device = 0;
    uint64_t entry = 0;
    uint64_t size = 0;
    int64_t writtenNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileStamp& other) const {
        return device == other.device && entry == other.entry && size == other.size && writtenNs == other.writtenNs &&
               changedNs == other.changedNs;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// As readWholeFile (links followed), and `stamp` receives the stamp of the very file read,
// taken before its first byte (so a write during the read leaves it older than the file).
WholeFileRead readWholeFileStamped(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                                   FileStamp& stamp);
// The stamp of the regular file at `path` (a link followed); false for a missing name or one
// that is no regular file. Reads nothing of the file.
bool regularFileStamp(const std::string& path, FileStamp& stamp);

// The file's first bytes: at most `maxBytes` (all of a shorter file), opened as readWholeFile
// opens it (never waiting on a pipe, a regular file only, a link followed) whatever the
// file's size (never TooLarge). `bytes` is filled only on Read.
WholeFileRead readFileStart(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes);

// The same for the file `name` (one entry name, no path) of an open folder, however the
// folder's own path has changed since it was opened; NotOpened for a closed folder or a name
// that is no single entry name.
WholeFileRead readWholeFileIn(const FolderHandle& folder, const std::string& name, uint64_t maxBytes,
                              std::vector<uint8_t>& bytes, WholeFileLinks links = WholeFileLinks::Followed);

} // namespace platform
