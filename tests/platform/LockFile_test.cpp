// A lock file marking work under way: one holder at a time, in any program; letting go removes
// the file, and the next taker holds a lock of its own; nothing is taken through a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    // A file a killed holder left is no lock: it is taken.
    testsupport::writeFile(folder + "/9.lock", "");
    platform::LockFile afterAKill;
    EXPECT_EQ(afterAKill.take(folder + "/9.lock"), Taken::Yes);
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
