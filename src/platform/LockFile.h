#pragma once
// A lock file that marks work under way across running programs: the file at a path, locked
// (flock) for the object's life. Another object, in this program or another, that asks for
// the same path learns that the work is taken and leaves it alone. The file is ours by the
// mark written into it (`markOf`, the one rule): its name and what stays with that very file
// in its folder (identityInFolder: its entry number and, where the file system keeps it, its
// birth time; never the device number, which another mount of the same file system changes).
// It gets its name only once marked and locked (made unnamed first), so nobody finds it
// unmarked. Only a marked file is ever taken or removed: anything else at the name (a
// person's "7.lock", a copy of one of ours, a link, a folder, a pipe) stays untouched, and
// the answer says it is in the way. A marked file nobody holds is what a killed holder left:
// it is taken, and the taker learns so (`tookOverLeftLock`): only then can what stands beside
// the lock be the killed holder's work, never after a fresh lock. Where the file system keeps
// no birth times nothing tells a marked file from a copy made at a reused entry number: such
// a file is never taken over, it is in the way. Letting go removes the file while the lock is
// still held (whatever other names someone gave it meanwhile), and a lock is counted only
// while the path still names the locked file, so two holders never meet even when one lets go
// as the other takes it. Nothing is followed through a link at the name. One object per
// lock, used by one thread.
#include <string>

namespace platform {

class LockFile {
public:
    enum class Taken {
        Yes,         // held by this object until it lets go
        ByAnother,   // another holder (in any program) has it
        Unsupported, // the file system keeps no locks: nothing is held, nobody can be told
        InTheWay,    // anything but a marked lock nobody holds stands at the name (a file without our
                     // mark, a link, a folder, a pipe; a marked one where no birth time tells it
                     // from a copy; one an earlier version of the game marked, which `error` names
                     // as what it may be): it stays, nothing is held
        Failed,      // the file could not be made or opened (`error` says why)
    };

    LockFile() = default;
    ~LockFile(); // lets go
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Tries once, without waiting. An object holding a lock lets it go first. `error` says why
    // for Failed and InTheWay.
    Taken take(const std::string& path, std::string* error = nullptr);
    // Removes the file (while it still is the locked one and holds its mark) and lets the lock
    // go; nothing when none is held.
    void release();
    bool held() const { return fd_ >= 0; }
    // True while the lock held is a marked file a killed holder left at the name (taken over),
    // false when this object made it fresh or holds none.
    bool tookOverLeftLock() const { return fd_ >= 0 && tookOver_; }

private:
    // Whose the open regular file at `path` is: a lock of ours (its own mark, naming it there),
    // one of ours that nothing tells from a copy (the file system keeps no birth times: it is
    // never taken over), one holding the mark earlier versions of the game wrote of that entry
    // (naming its device number, not its name: never taken over, only said), or nobody's the
    // lock knows (no mark of that very file at that name).
    enum class Mark { Ours, OursUnproven, Earlier, None };
    static Mark markOf(int fd, const std::string& path);
    // The file standing at `path`, taken when it is a lock a killed holder left; `changed`
    // when the name changed meanwhile (look again).
    Taken takeStanding(const std::string& path, bool& changed, std::string* error);

    int fd_ = -1;
    bool tookOver_ = false;
    std::string path_;
};

} // namespace platform
