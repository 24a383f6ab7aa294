/*
 * Stages unpacked files in a hidden folder and then moves them into an install folder. All work
 * goes through open folder descriptors and *at calls, and links are never followed. begin opens
 * the target's parent and, when the target exists, the target itself, then makes a uniquely named
 * staging folder inside the target or beside it. Entries are then checked with checkTarget and
 * written with makeFolder and writeFile. commit syncs the staging file system and either renames
 * the staging folder onto a missing target or merges it entry by entry into an existing one.
 * discard removes whatever staging is left, and full-disk errors are remembered in diskFull_.
 */
#include "platform/zip/StagingFolder.h"

#include "platform/DescriptorWriter.h"
#include "platform/FolderListing.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

namespace {

// Test hook: 0 means off; otherwise the errno that writes fail with once the byte allowance below
// is used up.
std::atomic<int> stagingFailureErrno{0};
std::atomic<uint64_t> stagingFailureAfter{0};
// Counts bytes across every StagingWriter since the hook was set, not per file.
std::atomic<uint64_t> stagingBytesSinceHook{0};

// The writer the staging folder hands out: the descriptor's, or, while the test hook is
// set, one that fails as the hook says once its bytes are used up.
class StagingWriter final : public FileWriter {
public:
    explicit StagingWriter(int fd) : out_(fd) {}
    using FileWriter::write;
    bool write(const void* data, std::size_t size) override {
        const int failWith = stagingFailureErrno.load();
        // fetch_add returns the count before this write. Example: an allowance of 100 with 60
        // bytes already written makes a 50-byte write fail (60 + 50 > 100), and none of its bytes
        // are written.
        if (failWith != 0 && stagingBytesSinceHook.fetch_add(size) + size > stagingFailureAfter.load()) {
            // Once injected, every later write on this writer fails too, and failed() and
            // errorNumber() report the injected errno.
            injected_ = failWith;
            return false;
        }
        return injected_ == 0 && out_.write(data, size);
    }
    bool failed() const { return injected_ != 0 || out_.failed(); }
    int errorNumber() const { return injected_ != 0 ? injected_ : out_.errorNumber(); }

private:
    DescriptorWriter out_;
    int injected_ = 0;
};

// A quota limit (EDQUOT) is told to the player as a full disk, just like ENOSPC.
bool isNoRoom(int errorNumber) {
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

bool fail(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
}

// Splits on '/' and drops empty pieces: "a//b/" gives {"a", "b"}, and "" or "/" gives nothing. The
// <= bound lets the last piece after the final slash be taken.
std::vector<std::string> componentsOf(const std::string& relative) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (end > start) parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Refuses names that would stay in place or climb out of the folder.
bool usableName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Mixes the clock, the process id and a per-process counter, then scrambles the result. The
// counter keeps calls within the same clock tick apart. Eight base-36 letters are taken from the
// low digits, and begin retries when a name already exists.
std::string uniqueLetters() {
    static std::atomic<uint64_t> counter{0};
    uint64_t mixed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                     ^ (static_cast<uint64_t>(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    mixed ^= mixed >> 29;
    mixed *= 0xBF58476D1CE4E5B9ull;
    mixed ^= mixed >> 32;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string text(8, 'a');
    for (char& c : text) {
        c = letters[mixed % 36];
        mixed /= 36;
    }
    return text;
}

// O_NOFOLLOW makes a link at `name` fail rather than open its target, and O_DIRECTORY refuses
// anything that is not a folder.
int openFolderAt(int folderFd, const std::string& name) {
    return ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes everything inside the open folder (links removed, never followed).
void emptyFolder(int folderFd) {
    // If the listing fails, nothing is removed. Every removal failure is ignored, so whatever
    // could not be removed stays.
    std::vector<std::string> names;
    if (!namesInFolder(folderFd, names)) return;
    for (const std::string& name : names) {
        struct stat info {};
        // Entries that vanished or cannot be examined are skipped.
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            // Recurses first, because unlinkat with AT_REMOVEDIR removes only an empty folder.
            const int inner = openFolderAt(folderFd, name);
            if (inner >= 0) {
                emptyFolder(inner);
                ::close(inner);
            }
            ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(folderFd, name.c_str(), 0);
        }
    }
}

// Opens (making when missing) the folder chain `parts[0 .. count)` below `folderFd`; -1 on
// failure. The caller closes the answer when it differs from `folderFd`.
int makeChain(int folderFd, const std::vector<std::string>& parts, std::size_t count) {
    // `count` may be below parts.size(); writeFile passes size - 1 so the chain stops at the
    // file's folder. A count of 0 returns folderFd itself.
    int current = folderFd;
    for (std::size_t i = 0; i < count; ++i) {
        // EEXIST is accepted; openFolderAt then refuses the entry if it is a link or a file.
        if (::mkdirat(current, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
            const int cause = errno; // kept for the caller (a full disk is told as such)
            if (current != folderFd) ::close(current);
            errno = cause;
            return -1;
        }
        const int next = openFolderAt(current, parts[i]);
        // Each step opens the next folder before closing the previous one, so the chain is walked
        // by descriptors and never re-resolved as a path.
        if (current != folderFd) ::close(current);
        if (next < 0) return -1;
        current = next;
    }
    return current;
}

// Moves every entry of `fromFd` into `toFd`: a file (or anything not a folder) replaces the
// entry of its name, a folder is renamed in when its name is free and merged otherwise.
bool mergeInto(int fromFd, int toFd) {
    std::vector<std::string> names;
    if (!namesInFolder(fromFd, names)) return false;
    for (const std::string& name : names) {
        struct stat staged {}, existing {};
        // Any failure aborts the whole merge, and entries already moved stay in the target.
        if (::fstatat(fromFd, name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0) return false;
        const bool exists = ::fstatat(toFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (!S_ISDIR(staged.st_mode)) {
            // A staged file never replaces a folder; over an existing file, renameat swaps it in
            // one step.
            if (exists && S_ISDIR(existing.st_mode)) return false;
            if (::renameat(fromFd, name.c_str(), toFd, name.c_str()) != 0) return false;
            continue;
        }
        if (!exists) {
            if (::renameat(fromFd, name.c_str(), toFd, name.c_str()) != 0) return false;
            continue;
        }
        if (!S_ISDIR(existing.st_mode)) return false; // a link or a file where the folder goes
        const int from = openFolderAt(fromFd, name);
        const int to = openFolderAt(toFd, name);
        // Both sides are folders here, so their contents are merged recursively.
        const bool merged = from >= 0 && to >= 0 && mergeInto(from, to);
        if (from >= 0) ::close(from);
        // Synced so that the renames made into this folder reach the disk.
        if (to >= 0) {
            ::fsync(to);
            ::close(to);
        }
        // The staged folder is empty after its merge and is removed; a failure to remove it is
        // ignored.
        if (!merged) return false;
        ::unlinkat(fromFd, name.c_str(), AT_REMOVEDIR);
    }
    return true;
}

} // namespace

// The allowance and the counter are set before the errno, so the hook turns on only once its
// limits are in place.
void setStagingWriteFailureForTests(int errorNumber, uint64_t afterBytes) {
    stagingFailureAfter = afterBytes;
    stagingBytesSinceHook = 0;
    stagingFailureErrno = errorNumber;
}

// After a commit the staging descriptor is already closed, so this removes nothing.
StagingFolder::~StagingFolder() {
    discard();
}

// stagingHomeFd_ only aliases parentFd_ or targetFd_, so it is cleared but never closed on its
// own.
void StagingFolder::closeAll() {
    for (int* fd : {&parentFd_, &targetFd_, &stagingFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    stagingHomeFd_ = -1;
}

// Discards any earlier staging, so calling begin again starts afresh.
bool StagingFolder::begin(const std::string& target, std::string* error) {
    discard();
    committed_ = false;
    diskFull_ = false;
    std::string path = target;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    targetName_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!usableName(targetName_)) return fail(error, "the install folder cannot be used");

    parentFd_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd_ < 0) return fail(error, "the install folder's parent cannot be opened");
    struct stat info {};
    // Examined without following links, so a link named as the install folder is refused.
    if (::fstatat(parentFd_, targetName_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            closeAll();
            return fail(error, "the install folder is a link or a file");
        }
        targetFd_ = openFolderAt(parentFd_, targetName_);
        if (targetFd_ < 0) {
            closeAll();
            return fail(error, "the install folder cannot be opened");
        }
        stagingHomeFd_ = targetFd_;
    } else if (errno == ENOENT) {
        stagingHomeFd_ = parentFd_;
    } else {
        closeAll();
        return fail(error, "the install folder cannot be examined");
    }

    // Example: inside an existing target "mod" the staging folder is ".unpack-" plus eight
    // letters; beside a missing one it is ".mod.unpack-" plus eight letters.
    const std::string prefix = targetFd_ >= 0 ? ".unpack-" : "." + targetName_ + ".unpack-";
    // Up to 100 names are tried, and only a name that already exists leads to another try. Mode
    // 0700 keeps the folder private until commit widens it.
    for (int attempt = 0; attempt < 100 && stagingFd_ < 0; ++attempt) {
        const std::string name = prefix + uniqueLetters();
        if (::mkdirat(stagingHomeFd_, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            break;
        }
        stagingName_ = name;
        stagingFd_ = openFolderAt(stagingHomeFd_, name);
        // A folder that was made but cannot be opened is removed again.
        if (stagingFd_ < 0) {
            ::unlinkat(stagingHomeFd_, name.c_str(), AT_REMOVEDIR);
            stagingName_.clear();
            break;
        }
    }
    if (stagingFd_ < 0) {
        closeAll();
        return fail(error, "no staging folder can be made beside the install folder");
    }
    return true;
}

// Refuses entry names that are empty or contain unusable components. Inside an existing install
// folder it also refuses paths that hit a link, or a file where a folder is needed, or the other
// way round. Parts that do not exist yet are accepted.
bool StagingFolder::checkTarget(const std::string& relative, bool isFolder, std::string* error) const {
    const std::vector<std::string> parts = componentsOf(relative);
    if (parts.empty()) return fail(error, "empty entry name");
    for (const std::string& part : parts)
        if (!usableName(part)) return fail(error, "entry name is not usable");
    if (targetFd_ < 0) return true; // nothing exists yet
    // The staging folder lives inside the target, so an entry must not collide with its name.
    if (parts.front() == stagingName_) return fail(error, "entry name is taken by the staging folder");
    int current = targetFd_;
    bool ok = true;
    for (std::size_t i = 0; i < parts.size() && ok; ++i) {
        const bool last = i + 1 == parts.size();
        struct stat info {};
        if (::fstatat(current, parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only a missing part ends the walk without an error; nothing below it can exist.
            if (errno != ENOENT) ok = fail(error, "the install folder cannot be examined");
            break; // nothing further down exists
        }
        if (S_ISLNK(info.st_mode)) {
            ok = fail(error, "a link is in the way");
        } else if (!last && !S_ISDIR(info.st_mode)) {
            ok = fail(error, "a file is where a folder is needed");
        } else if (last && S_ISDIR(info.st_mode) != isFolder) {
            ok = fail(error, isFolder ? "a file is where the folder goes" : "a folder is where the file goes");
        } else if (!last) {
            const int next = openFolderAt(current, parts[i]);
            if (next < 0) ok = fail(error, "a folder on the way cannot be opened");
            if (current != targetFd_) ::close(current);
            current = next;
            // The error text is already set and the previous folder closed, so this returns at
            // once.
            if (next < 0) return false;
        }
    }
    if (current != targetFd_ && current >= 0) ::close(current);
    return ok;
}

bool StagingFolder::makeFolder(const std::string& relative, std::string* error) {
    if (stagingFd_ < 0) return fail(error, "no staging folder");
    const std::vector<std::string> parts = componentsOf(relative);
    // An empty path gives a chain of length 0, which returns stagingFd_ and succeeds.
    const int folder = makeChain(stagingFd_, parts, parts.size());
    if (folder < 0) {
        // errno still holds makeChain's cause, which makeChain restores after closing.
        diskFull_ = diskFull_ || isNoRoom(errno);
        return fail(error, isNoRoom(errno) ? "the disk is full" : "folder cannot be made");
    }
    if (folder != stagingFd_) ::close(folder);
    return true;
}

bool StagingFolder::writeFile(const std::string& relative, const std::function<bool(FileWriter&)>& writer,
    std::string* error) {
    if (stagingFd_ < 0) return fail(error, "no staging folder");
    const std::vector<std::string> parts = componentsOf(relative);
    if (parts.empty()) return fail(error, "empty entry name");
    const int folder = makeChain(stagingFd_, parts, parts.size() - 1);
    if (folder < 0) {
        diskFull_ = diskFull_ || isNoRoom(errno);
        return fail(error, isNoRoom(errno) ? "the disk is full" : "folder cannot be made");
    }
    // O_TRUNC means writing the same entry twice keeps only the second content; O_NOFOLLOW refuses
    // a link at the file's name.
    const int fd = ::openat(folder, parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int openError = errno;
        if (folder != stagingFd_) ::close(folder);
        diskFull_ = diskFull_ || isNoRoom(openError);
        return fail(error, isNoRoom(openError) ? "the disk is full" : "file cannot be made");
    }
    StagingWriter out(fd);
    // Not synced here: the commit syncs everything staged at once.
    bool ok = writer(out) && !out.failed();
    // Captured before close, which may change errno.
    int writeError = out.errorNumber();
    if (::close(fd) != 0) {
        // A close failure replaces the error number only if writing had succeeded, so the first
        // cause is kept.
        if (ok) writeError = errno;
        ok = false;
    }
    if (folder != stagingFd_) ::close(folder);
    if (ok) return true;
    diskFull_ = diskFull_ || isNoRoom(writeError);
    return fail(error, isNoRoom(writeError) ? "the disk is full" : "file cannot be written");
}

bool StagingFolder::commit(std::string* error) {
    if (stagingFd_ < 0) return fail(error, "no staging folder");
    // Every staged file reaches the disk before anything moves into place: one sync of the
    // file system that holds the staging folder instead of one per file.
    if (::syncfs(stagingFd_) != 0) return fail(error, "the unpacked files cannot be synced");
    bool ok = false;
    // With no target, the staging folder is widened from 0700 to 0755 and renamed onto the
    // target's name in the parent.
    if (targetFd_ < 0) {
        // The whole staging folder becomes the target in one step.
        ok = ::fchmod(stagingFd_, 0755) == 0 &&
             ::renameat(parentFd_, stagingName_.c_str(), parentFd_, targetName_.c_str()) == 0;
        if (ok) {
            ::fsync(parentFd_);
            committed_ = true;
            closeAll();
            return true;
        }
    } else {
        // The target is synced even when the merge fails, so entries already moved stay on disk.
        ok = mergeInto(stagingFd_, targetFd_);
        ::fsync(targetFd_);
    }
    // The staging folder and the descriptors are kept, so a later discard or the destructor
    // removes what is left.
    if (!ok) return fail(error, "the unpacked files cannot be moved into place");
    discard(); // the staging folder is empty now
    committed_ = true;
    return true;
}

void StagingFolder::discard() {
    // Only while the name still is the staging folder: a folder put in its place is no one's
    // to remove here.
    if (stagingFd_ >= 0 && !stagingName_.empty() && nameStillIs(stagingHomeFd_, stagingName_, stagingFd_)) {
        emptyFolder(stagingFd_);
        ::unlinkat(stagingHomeFd_, stagingName_.c_str(), AT_REMOVEDIR);
    }
    // Cleared even when nothing was removed, so a later discard does not touch that name.
    stagingName_.clear();
    closeAll();
}

} // namespace platform
