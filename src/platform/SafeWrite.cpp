#include "platform/SafeWrite.h"

#include "platform/FolderListing.h"

#include "platform/DescriptorWriter.h"
#include "platform/FolderHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

namespace {

std::atomic<bool> failAllWrites{false};
std::atomic<int> failAllWritesWith{0};
std::atomic<uint64_t> syncsMade{0};
std::atomic<bool> syncsSkipped{false};
// The system's error number of this thread's last safe write that failed (0: none known).
thread_local int lastFailure = 0;

// The write fails here: its cause is the error number the system gave (errno at the call).
bool failedWith(int errorNumber) {
    lastFailure = errorNumber;
    return false;
}

int syncDescriptor(int fd) {
    syncsMade.fetch_add(1, std::memory_order_relaxed);
    return changingFileSystem([&] { return syncsSkipped ? 0 : ::fsync(fd); });
}

// Six letters that differ from call to call and process to process; the exclusive create
// below is what makes the name ours, so they need not be secret.
std::string uniqueLetters() {
    static std::atomic<uint64_t> counter{0};
    const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mixed = now ^ (static_cast<uint64_t>(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    mixed ^= mixed >> 29;
    mixed *= 0xBF58476D1CE4E5B9ull;
    mixed ^= mixed >> 32;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string text(6, 'a');
    for (char& c : text) {
        c = letters[mixed % 36];
        mixed /= 36;
    }
    return text;
}

constexpr std::size_t kLettersInTemporaryName = 6;
// What a temporary file's name carries after the target's name, before its six letters and
// ".tmp": a tag no person gives a file, so a modder's "ideas.backup.tmp" is never ours.
constexpr char kTemporaryTag[] = ".tallowfen-write-";
constexpr std::size_t kTemporaryTagLength = sizeof kTemporaryTag - 1;
// Everything a temporary file's name holds after the target's name.
constexpr std::size_t kTemporaryTailLength = kTemporaryTagLength + kLettersInTemporaryName + 4;
// The most of the target's name a temporary file's name holds, so that it fits one entry
// name (kMaxEntryNameBytes) whatever the target's length.
constexpr std::size_t kLongestTemporaryStem = kMaxEntryNameBytes - kTemporaryTailLength;
constexpr int kMostLeftoverLevels = 16;

bool isTemporaryLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// What a temporary file's name begins with for the target `name`: the whole name where the
// temporary name then fits one entry name, else its first kLongestTemporaryStem bytes, cut
// before a UTF-8 letter's continuation bytes (at most three go back), so the stem ends on a
// whole letter. The tag after it, not the stem, makes the file ours; the stem only tells
// whose temporary file it is (removeSafeWriteLeftoversOf).
std::string temporaryStem(const std::string& name) {
    if (name.size() <= kLongestTemporaryStem) return name;
    std::size_t cut = kLongestTemporaryStem;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80; ++back) --cut;
    return name.substr(0, cut);
}

// Removes the entry when it is a regular file of ours that no safe write holds: the lock is
// taken before the name goes, and the name is checked to still be the locked file, so a
// write still running keeps its file (a writer holds the lock from before it uses the file
// until after its rename, see createLockedTemporary).
bool removeUnheldTemporaryFile(int folderFd, const std::string& name) {
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false; // a link, or gone
    struct stat info {};
    bool removed = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        lockEntry(fd) == EntryLock::Taken && nameStillIs(folderFd, name, fd))
        removed = changingFileSystem([&] { return ::unlinkat(folderFd, name.c_str(), 0); }) == 0;
    ::close(fd);
    return removed;
}

// A fresh temporary file for the target `name`, created exclusively (a link or file someone
// placed at the name is never followed or reused) and locked (unlocked where the file
// system keeps no locks); -1 when none can be made.
//
// A sweep (removeUnheldTemporaryFile, in this or another program) may find the file between
// its creation and the lock. It removes a file only while holding the lock and only when
// the name still is that file, so after taking the lock itself the writer checks the name:
// when it still is the file, no sweep can remove it any more; when it is not, a sweep took
// it, and the writer starts over under another name. A file a sweep holds at that moment is
// the sweep's to remove; the writer leaves it and starts over too.
int createLockedTemporary(int folderFd, const std::string& name, std::string& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temporaryStem(name) + kTemporaryTag + uniqueLetters() + ".tmp";
        const int fd = changingFileSystem(
            [&] { return ::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644); });
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        const EntryLock lock = lockEntry(fd);
        // Where the file system keeps no locks the write goes on without one: a sweep there
        // cannot take a lock either, and keeps every file.
        if (lock == EntryLock::Taken || lock == EntryLock::Unsupported) {
            if (nameStillIs(folderFd, temp, fd)) return fd;
            ::close(fd); // swept before the lock: the file has gone with its name
            continue;
        }
        const bool heldBySweep = lock == EntryLock::Held;
        // Without the lock a sweep could take the file in the middle of the write: no write.
        if (!heldBySweep && nameStillIs(folderFd, temp, fd))
            changingFileSystem([&] { return ::unlinkat(folderFd, temp.c_str(), 0); });
        ::close(fd);
        if (!heldBySweep) return -1;
    }
    return -1;
}

// `stem`: the temporaryStem of the target name whose temporary files go ("" for every target).
int removeLeftoversIn(int folderFd, const std::string& stem, int levelsLeft) {
    int removed = 0;
    std::vector<std::string> names;
    namesInFolder(folderFd, names);
    for (const std::string& name : names) {
        if (isSafeWriteTemporaryName(name) &&
            (stem.empty() || (name.size() == stem.size() + kTemporaryTailLength && name.compare(0, stem.size(), stem) == 0))) {
            if (removeUnheldTemporaryFile(folderFd, name)) ++removed;
            continue;
        }
        if (levelsLeft <= 0) continue;
        const int inner = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) continue; // not a folder, or a link
        removed += removeLeftoversIn(inner, stem, levelsLeft - 1);
        ::close(inner);
    }
    return removed;
}

int removeLeftovers(const std::string& folder, const std::string& only, int levels) {
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return 0;
    const int removed = removeLeftoversIn(folderFd, only.empty() ? only : temporaryStem(only), levels);
    ::close(folderFd);
    return removed;
}

} // namespace

bool isSafeWriteTemporaryName(const std::string& name) {
    if (name.size() <= kTemporaryTailLength || name.compare(name.size() - 4, 4, ".tmp") != 0) return false;
    const std::size_t tag = name.size() - kTemporaryTailLength;
    if (name.compare(tag, kTemporaryTagLength, kTemporaryTag) != 0) return false;
    for (std::size_t i = tag + kTemporaryTagLength; i < name.size() - 4; ++i)
        if (!isTemporaryLetter(name[i])) return false;
    return true;
}

int removeSafeWriteLeftovers(const std::string& folder, bool recursive) {
    return removeLeftovers(folder, "", recursive ? kMostLeftoverLevels : 0);
}

int removeSafeWriteLeftoversOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return 0;
    return removeLeftovers(folder, name, 0);
}

void setSafeWritesFailForTests(bool fail, int errorNumber) {
    failAllWritesWith = fail ? errorNumber : 0;
    failAllWrites = fail;
}

int lastSafeWriteError() {
    return lastFailure;
}

std::string writeFailureCause(int errorNumber) {
    if (errorNumber == 0 || errorNumber == ENOSPC || errorNumber == EDQUOT) return std::string();
    return std::generic_category().message(errorNumber);
}

void setSyncsSkippedForTests(bool skipped) {
    syncsSkipped = skipped;
}

uint64_t safeWriteSyncsForTests() {
    return syncsMade.load(std::memory_order_relaxed);
}

namespace {

// `path` relative to the folder `baseFd` (AT_FDCWD: the working folder).
// `made`: the target is made anew (never replacing anything at its name) and held there.
bool safeWriteRelative(int baseFd, const std::string& path, const std::function<bool(FileWriter&)>& writer,
                       Durability durability, HeldEntry* made = nullptr, bool anew = false) {
    const bool sync = durability == Durability::Synced;
    lastFailure = 0;
    if (failAllWrites) return failedWith(failAllWritesWith);
    if (path.empty() || path.back() == '/') return false;
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return false;

    // Everything below happens relative to the target's folder, opened once, so both names
    // stay in the same folder whatever happens to the path meanwhile.
    const int folderFd = ::openat(baseFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return failedWith(errno);

    // A fresh file of our own, locked until it is renamed or removed: the lock stays on a
    // second descriptor of the same open file, so the first can be closed (and its error
    // seen) before the rename.
    std::string temp;
    const int fd = createLockedTemporary(folderFd, name, temp);
    const int lockFd = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (lockFd < 0) {
        const int cause = errno;
        if (fd >= 0) {
            if (nameStillIs(folderFd, temp, fd)) changingFileSystem([&] { return ::unlinkat(folderFd, temp.c_str(), 0); });
            ::close(fd);
        }
        ::close(folderFd);
        return failedWith(cause);
    }
    // Every way out below removes the temporary file before the lock goes: the file itself,
    // while its name still is it (whatever took the name meanwhile is not ours).
    const auto giveUp = [&] {
        if (nameStillIs(folderFd, temp, lockFd)) changingFileSystem([&] { return ::unlinkat(folderFd, temp.c_str(), 0); });
        ::close(lockFd);
        ::close(folderFd);
    };

    DescriptorWriter out(fd);
    bool ok = false;
    try {
        // The writer's bytes count as one change: a program stopped between two of them
        // leaves what one stopped anywhere in the write leaves (a temporary file cut short).
        ok = changingFileSystem([&] { return writer(out); }) && !out.failed();
    } catch (...) {
        ::close(fd);
        giveUp();
        throw;
    }
    int cause = out.errorNumber();
    const auto failHere = [&] {
        ok = false;
        cause = errno;
    };
    if (ok && sync && syncDescriptor(fd) != 0) failHere();
    if (::close(fd) != 0 && ok) failHere();
    // The rename replaces whatever entry has the target's name (a link is replaced, not
    // followed); a folder there makes it fail. A file made anew replaces nothing.
    if (ok && !(anew ? renameNoReplaceAt(folderFd, temp, folderFd, name)
                     : changingFileSystem([&] { return ::renameat(folderFd, temp.c_str(), folderFd, name.c_str()); }) == 0))
        failHere();
    if (!ok) {
        giveUp();
        return failedWith(cause);
    }
    if (made) {
        // The file written, as it now stands at its name (a descriptor of its own, without
        // the lock, which goes below).
        const int held = ::openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (held >= 0 && nameStillIs(folderFd, name, lockFd)) made->adopt(held);
        else if (held >= 0) ::close(held);
    }
    ::close(lockFd);
    // Syncs the folder so the rename itself survives a power cut; a failure here does not
    // undo a completed replacement, so it is not reported.
    if (sync) syncDescriptor(folderFd);
    ::close(folderFd);
    return true;
}

} // namespace

bool safeWriteFile(const std::string& path, const std::function<bool(FileWriter&)>& writer, Durability durability) {
    return safeWriteRelative(AT_FDCWD, path, writer, durability);
}

bool safeWriteNewFile(const std::string& path, const std::function<bool(FileWriter&)>& writer, HeldEntry* made,
                      Durability durability) {
    if (made) made->release();
    return safeWriteRelative(AT_FDCWD, path, writer, durability, made, true);
}

bool safeWriteFileIn(const FolderHandle& folder, const std::string& name, const std::string& bytes,
                     Durability durability) {
    if (!folder.isOpen() || !isSingleEntryName(name)) return false;
    return safeWriteRelative(
        folder.descriptor(), name, [&](FileWriter& out) { return bytes.empty() || out.write(bytes); }, durability);
}

bool safeWriteFile(const std::string& path, const void* data, std::size_t size, Durability durability) {
    return safeWriteFile(
        path, [&](FileWriter& out) { return size == 0 || out.write(data, size); }, durability);
}

bool safeWriteFile(const std::string& path, const std::string& bytes, Durability durability) {
    return safeWriteFile(path, bytes.data(), bytes.size(), durability);
}

} // namespace platform
