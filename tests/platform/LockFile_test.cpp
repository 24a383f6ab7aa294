// A lock file marking work under way: one holder at a time, in any program; letting go removes
// the file, and the next taker holds a lock of its own; nothing is taken through a link, and
// anything but a lock with its own mark (naming that very file at that name, by what stays
// with it in its folder) is never taken or removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/FolderListing.h"
#include "platform/LockFile.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Taken = platform::LockFile::Taken;

class LockFileTest : public ::testing::Test {
protected:
    void SetUp() override { folder = testsupport::makeTempFolder("lock-file-"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string folder;
};

// Two holders of one path (each open of the file is a holder of its own, as in two programs):
// the second is told another has it, and takes it once the first lets go.
TEST_F(LockFileTest, OneHolderAtATimeAndLettingGoRemovesTheFile) {
    const std::string path = folder + "/7.lock";
    platform::LockFile first, second;
    ASSERT_EQ(first.take(path), Taken::Yes);
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(first.tookOverLeftLock()) << "a lock made fresh is no killed holder's";
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(second.take(path), Taken::ByAnother);
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_FALSE(first.held());
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(second.take(path), Taken::Yes);
    EXPECT_EQ(first.take(path), Taken::ByAnother);
    {
        platform::LockFile scoped;
        EXPECT_EQ(scoped.take(folder + "/8.lock"), Taken::Yes);
    }
    EXPECT_FALSE(fs::exists(folder + "/8.lock")) << "the end of the object lets go";
    // The lock file a killed holder left holds no lock: it is taken, the taker learns it took
    // over a killed holder's lock, and it goes when let go.
    ASSERT_TRUE(testsupport::leaveKilledLock(folder + "/9.lock"));
    ASSERT_TRUE(fs::is_regular_file(folder + "/9.lock"));
    platform::LockFile afterAKill;
    EXPECT_EQ(afterAKill.take(folder + "/9.lock"), Taken::Yes);
    EXPECT_TRUE(afterAKill.tookOverLeftLock());
    afterAKill.release();
    EXPECT_FALSE(afterAKill.tookOverLeftLock());
    EXPECT_FALSE(fs::exists(folder + "/9.lock"));
    ASSERT_EQ(afterAKill.take(folder + "/9.lock"), Taken::Yes);
    EXPECT_FALSE(afterAKill.tookOverLeftLock());
}

// A file at the name that the lock did not make and mark (a person's, empty or not, or a copy
// of a lock file of ours, mark and all) is in the way: never taken or removed, neither where
// the file system keeps locks nor where it keeps none; the answer says why.
TEST_F(LockFileTest, AFileWithoutTheMarkIsInTheWayAndStays) {
    // The bytes of a real lock file, copied while it was held.
    std::string copiedMark;
    {
        platform::LockFile ours;
        ASSERT_EQ(ours.take(folder + "/ours.lock"), Taken::Yes);
        copiedMark = testsupport::readFile(folder + "/ours.lock");
    }
    EXPECT_FALSE(copiedMark.empty());
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"a person's notes", "my notes on the seventh mod"},
        {"an empty file", ""},
        {"a copy of a lock file", copiedMark},
    };
    struct LocksBack {
        ~LocksBack() { platform::setFileLocksUnsupportedForTests(false); }
    } locksBack;
    for (const bool locksKept : {true, false}) {
        platform::setFileLocksUnsupportedForTests(!locksKept);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (locksKept ? "" : ", no locks kept"));
            const std::string path = folder + "/7.lock";
            testsupport::writeFile(path, c.bytes);
            platform::LockFile lock;
            std::string error;
            const Taken taken = lock.take(path, &error);
            EXPECT_FALSE(lock.held());
            if (locksKept) {
                EXPECT_EQ(taken, Taken::InTheWay);
                EXPECT_NE(error.find(path), std::string::npos) << error;
            } else {
                EXPECT_EQ(taken, Taken::Unsupported);
            }
            lock.release();
            EXPECT_TRUE(fs::is_regular_file(path));
            EXPECT_EQ(testsupport::readFile(path), c.bytes);
        }
    }
    // Where no locks are kept nothing is left at a free name either.
    platform::LockFile unlocked;
    EXPECT_EQ(unlocked.take(folder + "/8.lock"), Taken::Unsupported);
    EXPECT_FALSE(fs::exists(folder + "/8.lock"));
}

// Anything at the name that is no regular file (a link, to a person's file or to a lock of
// ours a killed holder left, a folder, a named pipe) is in the way: never taken, opened or
// followed, the answer names it and what it is, and it stays as it was.
TEST_F(LockFileTest, ALinkAFolderOrAPipeAtTheNameIsInTheWay) {
    testsupport::writeFile(folder + "/target.txt", "a person's file");
    ASSERT_TRUE(testsupport::leaveKilledLock(folder + "/killed.lock"));
    const std::string killedMark = testsupport::readFile(folder + "/killed.lock");
    fs::create_symlink(folder + "/target.txt", folder + "/link.lock");
    fs::create_symlink(folder + "/killed.lock", folder + "/killed-link.lock");
    fs::create_directory(folder + "/folder.lock");
    testsupport::writeFile(folder + "/folder.lock/inside.txt", "a person's notes");
    ASSERT_TRUE(testsupport::makeFifo(folder + "/pipe.lock"));
    struct Case {
        const char* name;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"link.lock", " is a link"},
        {"killed-link.lock", " is a link"},
        {"folder.lock", " is a folder"},
        {"pipe.lock", " is a named pipe"},
    };
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(folder);
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            platform::LockFile lock;
            std::string error;
            EXPECT_EQ(lock.take(folder + "/" + c.name, &error), Taken::InTheWay);
            EXPECT_NE(error.find(folder + "/" + c.name + c.said), std::string::npos) << error;
            EXPECT_FALSE(lock.held());
        }
    }
    EXPECT_EQ(testsupport::snapshotFolder(folder), before);
    EXPECT_EQ(testsupport::readFile(folder + "/killed.lock"), killedMark);
}

// A second name someone gives a lock file (a hard link) keeps nothing out: made while the lock
// is held, the lock's own name still goes as it is let go and the next taker makes a fresh
// lock; made to a lock a killed holder left, that lock is still taken over at its own name.
// At another lock's name the second name is in the way (its mark names another name), and it
// stays, as every name given by someone does.
TEST_F(LockFileTest, ASecondNameGivenToALockKeepsNothingOut) {
    const std::string path = folder + "/7.lock";
    {
        platform::LockFile running;
        ASSERT_EQ(running.take(path), Taken::Yes);
        fs::create_hard_link(path, folder + "/kept.lock");
    }
    EXPECT_FALSE(fs::exists(path)) << "the lock's own name stays after it was let go";
    platform::LockFile next;
    ASSERT_EQ(next.take(path), Taken::Yes);
    EXPECT_FALSE(next.tookOverLeftLock());
    next.release();

    ASSERT_TRUE(testsupport::leaveKilledLock(path));
    fs::create_hard_link(path, folder + "/8.lock");
    const std::string mark = testsupport::readFile(path);
    platform::LockFile atAnotherName;
    std::string error;
    EXPECT_EQ(atAnotherName.take(folder + "/8.lock", &error), Taken::InTheWay);
    EXPECT_NE(error.find(folder + "/8.lock is a file the game did not make"), std::string::npos) << error;
    platform::LockFile afterTheKill;
    ASSERT_EQ(afterTheKill.take(path), Taken::Yes);
    EXPECT_TRUE(afterTheKill.tookOverLeftLock());
    afterTheKill.release();
    EXPECT_FALSE(fs::exists(path));
    for (const char* kept : {"/kept.lock", "/8.lock"}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(fs::is_regular_file(folder + kept));
    }
    EXPECT_EQ(testsupport::readFile(folder + "/8.lock"), mark);
}

// Where the file system keeps no birth times nothing tells a lock a killed holder left from a
// copy made at a reused entry number: it is never taken over, it is in the way and stays. A
// lock made there fresh still works and goes as it is let go.
TEST_F(LockFileTest, WithoutBirthTimesNoLeftLockIsTakenOver) {
    testsupport::BirthTimesBack birthTimesBack;
    platform::setBirthTimesUnknownForTests(true);
    const std::string path = folder + "/7.lock";
    ASSERT_TRUE(testsupport::leaveKilledLock(path));
    const std::string mark = testsupport::readFile(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
        platform::LockFile lock;
        std::string error;
        EXPECT_EQ(lock.take(path, &error), Taken::InTheWay);
        EXPECT_NE(error.find(path + " may be a lock"), std::string::npos) << error;
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(testsupport::readFile(path), mark);
    }
    platform::LockFile fresh;
    ASSERT_EQ(fresh.take(folder + "/8.lock"), Taken::Yes);
    EXPECT_FALSE(fresh.tookOverLeftLock());
    fresh.release();
    EXPECT_FALSE(fs::exists(folder + "/8.lock"));
}

// A lock an earlier version of the game left when its install was killed (its mark named the
// file's device and entry numbers, its birth time where known, and no name) is in the way and
// stays, never taken over: the answer says what it may be and that it can be removed while no
// install runs. A file whose earlier mark names another entry (a copy), or holds more than the
// mark, is said to be a file the game did not make.
TEST_F(LockFileTest, AnEarlierVersionsLockIsSaidToBeOneAndStays) {
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> make;
        bool birthTimesKnown;
        const char* said; // after the path
    };
    const char* const earlier = " may be a lock an earlier version of the game left";
    const char* const notMade = " is a file the game did not make";
    const std::vector<Case> cases = {
        {"its mark with the birth time", [](const std::string& p) { return testsupport::leaveEarlierVersionsLock(p); },
         true, earlier},
        {"its mark without a birth time",
         [](const std::string& p) { return testsupport::leaveEarlierVersionsLock(p); }, false, earlier},
        {"its mark, the file system mounted again since",
         [](const std::string& p) { return testsupport::leaveEarlierVersionsLock(p, "259:7"); }, true, earlier},
        {"a copy of one (another entry)",
         [this](const std::string& p) {
             if (!testsupport::leaveEarlierVersionsLock(folder + "/other.lock")) return false;
             testsupport::writeFile(p, testsupport::readFile(folder + "/other.lock"));
             return true;
         },
         true, notMade},
        {"its mark with a person's line after it",
         [](const std::string& p) {
             if (!testsupport::leaveEarlierVersionsLock(p)) return false;
             // Written in place: the entry stays the one the mark names.
             testsupport::writeFile(p, testsupport::readFile(p) + "my notes\n");
             return true;
         },
         true, notMade},
    };
    testsupport::BirthTimesBack birthTimesBack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/7.lock";
        fs::remove(path);
        platform::setBirthTimesUnknownForTests(!c.birthTimesKnown);
        ASSERT_TRUE(c.make(path));
        const std::string bytes = testsupport::readFile(path);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            platform::LockFile lock;
            std::string error;
            EXPECT_EQ(lock.take(path, &error), Taken::InTheWay);
            EXPECT_FALSE(lock.held());
            EXPECT_NE(error.find(path + c.said), std::string::npos) << error;
            if (c.said == earlier) {
                EXPECT_NE(error.find("can be removed while no game is installing the mod"), std::string::npos) << error;
                EXPECT_EQ(error.find("did not make"), std::string::npos) << error;
            }
            lock.release();
            EXPECT_EQ(testsupport::readFile(path), bytes);
        }
        platform::setBirthTimesUnknownForTests(false);
    }
}

// What the child below answers.
enum RemountOutcome : int {
    kTakenOver = 0,
    kNotTakenOver = 1,
    kNoKilledLock = 2,
    kLockStayed = 3,
    kSameDevice = 4,
    kNoMountAllowed = 77,
};

bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// In a child process with a mount namespace of its own: an overlay of one folder mounted at
// "<folder>/mounted", a holder of "7.lock" there killed, the overlay unmounted and mounted
// again after another mount took its device number (its files then carry another), and the
// lock taken.
int remountAndTake(const std::string& folder) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0 ? ::unshare(CLONE_NEWNS) != 0 : ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return kNoMountAllowed;
    if (uid != 0 && !(writeProcFile("/proc/self/setgroups", "deny") &&
                      writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                      writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
        return kNoMountAllowed;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kNoMountAllowed;
    const std::string at = folder + "/mounted";
    const std::string options =
        "lowerdir=" + folder + "/lower,upperdir=" + folder + "/upper,workdir=" + folder + "/work";
    const auto mountOverlay = [&] { return ::mount("overlay", at.c_str(), "overlay", 0, options.c_str()) == 0; };
    if (!mountOverlay()) return kNoMountAllowed;
    const std::string lock = at + "/7.lock";
    struct stat first {}, second {};
    if (!testsupport::leaveKilledLock(lock) || ::stat(lock.c_str(), &first) != 0) return kNoKilledLock;
    // The device number freed by the unmount is taken by another mount first, as a running
    // system's other mounts would.
    const std::string spacer = folder + "/spacer";
    if (::umount(at.c_str()) != 0 || ::mount("spacer", spacer.c_str(), "tmpfs", 0, "size=64k") != 0 || !mountOverlay())
        return kNoMountAllowed;
    if (::stat(lock.c_str(), &second) != 0) return kNoKilledLock;
    if (second.st_dev == first.st_dev) return kSameDevice;
    platform::LockFile taker;
    if (taker.take(lock) != Taken::Yes || !taker.tookOverLeftLock()) return kNotTakenOver;
    taker.release();
    return ::access(lock.c_str(), F_OK) == 0 ? kLockStayed : kTakenOver;
}

// The file system mounted again gives its files another device number (one overlay mounted
// twice): a lock a killed holder left there is still the game's own, by what stays with it in
// its folder, taken over and gone as it is let go. Needs a mount of its own (a mount
// namespace, as root or in a user namespace); skipped where the system allows none.
TEST_F(LockFileTest, ALeftLockIsTakenOverAfterTheFileSystemIsMountedAgain) {
    for (const char* part : {"/lower", "/upper", "/work", "/mounted", "/spacer"}) fs::create_directory(folder + part);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(remountAndTake(folder));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The overlay's own work folder is left unreadable; the folder's removal needs it open.
    std::error_code ec;
    fs::permissions(folder + "/work/work", fs::perms::owner_all, ec);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kNoMountAllowed) GTEST_SKIP() << "this system allows no mount of an overlay here";
    EXPECT_NE(WEXITSTATUS(status), kSameDevice) << "the overlay mounted again kept its device number";
    EXPECT_NE(WEXITSTATUS(status), kNoKilledLock) << "no lock was left by a killed holder";
    EXPECT_NE(WEXITSTATUS(status), kLockStayed) << "the lock taken over stayed after it was let go";
    EXPECT_EQ(WEXITSTATUS(status), kTakenOver) << "the lock a killed holder left was not taken over";
    EXPECT_FALSE(fs::exists(folder + "/upper/7.lock"));
}

} // namespace
