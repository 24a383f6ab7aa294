// A lock file marking work under way: one holder at a time, in any program; letting go removes
// the file, and the next taker holds a lock of its own; nothing is taken through a link, and a
// file without the lock's own mark is never taken or removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FolderListing.h"
#include "platform/LockFile.h"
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

// A link or a folder at the name is never taken or followed, and stays as it was.
TEST_F(LockFileTest, ALinkOrFolderAtTheNameIsRefused) {
    testsupport::writeFile(folder + "/target.txt", "a person's file");
    fs::create_symlink(folder + "/target.txt", folder + "/link.lock");
    fs::create_directory(folder + "/folder.lock");
    for (const std::string name : {"link.lock", "folder.lock"}) {
        SCOPED_TRACE(name);
        platform::LockFile lock;
        std::string error;
        EXPECT_EQ(lock.take(folder + "/" + name, &error), Taken::Failed);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(lock.held());
    }
    EXPECT_TRUE(fs::is_symlink(folder + "/link.lock"));
    EXPECT_TRUE(fs::is_directory(folder + "/folder.lock"));
    EXPECT_EQ(testsupport::readFile(folder + "/target.txt"), "a person's file");
}

} // namespace
