#pragma once
// A folder opened once by its path, never through a link at its own name, so that what is
// read from it and written into it afterwards stays in that very folder whatever happens to
// the path meanwhile (renamed, removed, a link or another folder put in its place). Its
// files are read with readWholeFileIn (WholeFile.h) and written with safeWriteFileIn
// (SafeWrite.h). Any thread; one handle may be used by several threads at once (it is only
// read), and is closed when the last owner lets it go.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One entry of an open folder, as it lies there: a link is a link, never what it names.
struct FolderEntry {
    enum class Kind { File, Folder, Link, Other };
    std::string name;
    Kind kind = Kind::Other;
    uint64_t bytes = 0; // a regular file's size
    uint64_t names = 0; // how many names (hard links) the entry has
};

// True for one entry name: not empty, not "." or "..", no "/" and no NUL byte.
bool isSingleEntryName(const std::string& name);

class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Opens the folder at `path` (an open handle is closed first); false, and the handle
    // closed, when the path names nothing, no folder, or a symbolic link (links before the
    // last name are followed as any path's are).
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    // Every entry but "." and "..", each looked at without following a link; false when
    // the folder cannot be listed (an entry gone between the listing and its look is left
    // out).
    bool list(std::vector<FolderEntry>& entries) const;
    // Anything (a link too) has this name in the folder.
    bool holds(const std::string& name) const;
    // `path` names this very folder now (no link, no other folder put in its place).
    bool isAt(const std::string& path) const;
    // What stands at `name` in the folder, as it lies (a link is a link); false when nothing
    // does.
    bool kindOf(const std::string& name, FolderEntry::Kind& kind) const;

    // Opens the folder `name` (one entry name) of the open folder `parent`, never through a
    // link at that name (an open handle is closed first); false, the handle closed and
    // errno the system's cause, as open.
    bool openIn(const FolderHandle& parent, const std::string& name);
    // The same, first making the folder `name` (as the user's mask allows) when nothing
    // stands there; what stands there already is opened only when it is a folder.
    bool makeIn(const FolderHandle& parent, const std::string& name);
    // Removes the regular file `name` of the folder: never a link (nor what it names), a
    // folder or anything else; false when nothing went.
    bool removeFile(const std::string& name) const;

    // The open descriptor, for the platform layer's own use; -1 when closed.
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

// What stands at a path (a file, a folder, a link itself), held open from the moment it is
// taken (never through a link at its name), so that whether the path still names that very
// entry can be asked later: what the program made is known by its identity, never by its
// name (a folder or file someone put at the name meanwhile is not it). Used by one thread.
class HeldEntry {
public:
    HeldEntry() = default;
    ~HeldEntry();
    HeldEntry(const HeldEntry&) = delete;
    HeldEntry& operator=(const HeldEntry&) = delete;

    // Holds what stands at `path` now (a held entry is let go first); false, holding nothing,
    // when nothing stands there.
    bool hold(const std::string& path);
    void release();
    bool held() const { return fd_ >= 0; }
    // `path` names this very entry now.
    bool isAt(const std::string& path) const;
    // The held entry is a folder.
    bool isFolder() const;

    // The open descriptor, for the platform layer's own use; -1 when none is held.
    int descriptor() const { return fd_; }
    // Holds the entry the open descriptor `fd` is of (the object owns it from now on), for
    // the platform layer's own use: what it made through that descriptor.
    void adopt(int fd);

private:
    int fd_ = -1;
};

} // namespace platform
