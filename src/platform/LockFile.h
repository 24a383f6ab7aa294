#pragma once
// A lock file that marks work under way across running programs: the file at a path, made
// when missing (never through a link at the name), locked (flock) for the object's life.
// Another object, in this program or another, that asks for the same path learns that the
// work is taken and leaves it alone. Letting go removes the file while the lock is still
// held, and a lock is counted only while the path still names the locked file, so two
// holders never meet even when one lets go as the other takes it. One object per lock, used
// by one thread.
#include <string>

namespace platform {

class LockFile {
public:
    enum class Taken {
        Yes,         // held by this object until it lets go
        ByAnother,   // another holder (in any program) has it
        Unsupported, // the file system keeps no locks: nothing is held, nobody can be told
        Failed,      // the file could not be made or opened (`error` says why)
    };

    LockFile() = default;
    ~LockFile(); // lets go
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Tries once, without waiting. An object holding a lock lets it go first.
    Taken take(const std::string& path, std::string* error = nullptr);
    // Removes the file (while it still is the locked one) and lets the lock go; nothing when
    // none is held.
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace platform
