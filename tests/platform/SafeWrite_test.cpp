#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/SafeWrite.h"
#include "support/TempFolder.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

class SafeWriteTest : public ::testing::Test {
protected:
    void SetUp() override { folder = testsupport::makeTempFolder("safewrite-"); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
};

TEST_F(SafeWriteTest, ReplacesContentAndLeavesNoTemporaryFile) {
    const std::string path = folder + "/options.reg";
    writeFile(path, "old content that is longer than the new one");
    ASSERT_TRUE(platform::safeWriteFile(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(readFile(path), std::string("new\0bytes", 9));
    EXPECT_FALSE(fileExists(path + ".tmp"));

    ASSERT_TRUE(platform::safeWriteFile(path, [](platform::FileWriter& out) {
        return out.write("part one, ") && out.write(std::string("part two"));
    }));
    EXPECT_EQ(readFile(path), "part one, part two");

    ASSERT_TRUE(platform::safeWriteFile(path, nullptr, 0));
    EXPECT_EQ(readFile(path), "");
}

TEST_F(SafeWriteTest, CreatesAMissingFile) {
    const std::string path = folder + "/fresh.dat";
    ASSERT_TRUE(platform::safeWriteFile(path, "abc"));
    EXPECT_EQ(readFile(path), "abc");
    EXPECT_FALSE(fileExists(path + ".tmp"));
}

TEST_F(SafeWriteTest, FailuresKeepTheOldFileAndLeaveNoTemporaryFile) {
    const std::string regular = folder + "/plain.txt";
    writeFile(regular, "i am a file");
    const std::string directory = folder + "/a_folder";
    std::filesystem::create_directories(directory + "/inside");
    const std::string target = folder + "/keep.dat";
    writeFile(target, "old");

    // A target folder under a regular file.
    EXPECT_FALSE(platform::safeWriteFile(regular + "/sub/file.dat", "x"));
    EXPECT_FALSE(fileExists(regular + "/sub/file.dat.tmp"));
    EXPECT_EQ(readFile(regular), "i am a file");

    // A target that is a directory (not empty, so no rename can replace it).
    EXPECT_FALSE(platform::safeWriteFile(directory, "x"));
    EXPECT_TRUE(std::filesystem::is_directory(directory + "/inside"));
    EXPECT_FALSE(fileExists(directory + ".tmp"));

    // An empty directory as the target is refused as well.
    const std::string empty = folder + "/empty_folder";
    std::filesystem::create_directories(empty);
    EXPECT_FALSE(platform::safeWriteFile(empty, "x"));
    EXPECT_TRUE(std::filesystem::is_directory(empty));
    EXPECT_FALSE(fileExists(empty + ".tmp"));

    // A writer that fails half-way.
    EXPECT_FALSE(platform::safeWriteFile(target, [](platform::FileWriter& out) {
        out.write("half of the new content");
        return false;
    }));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_FALSE(fileExists(target + ".tmp"));

    // A writer that throws half-way: the exception passes, the old file stays.
    EXPECT_THROW(platform::safeWriteFile(target, [](platform::FileWriter& out) -> bool {
                     out.write("half");
                     throw std::runtime_error("writer broke");
                 }),
                 std::runtime_error);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_FALSE(fileExists(target + ".tmp"));

    // An empty path.
    EXPECT_FALSE(platform::safeWriteFile("", "x"));
}

TEST_F(SafeWriteTest, AStaleTemporaryFileIsOverwritten) {
    const std::string target = folder + "/map.map";
    writeFile(target, "old");
    writeFile(target + ".tmp", "left over from a crash, much longer than the new content");
    ASSERT_TRUE(platform::safeWriteFile(target, "new"));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(fileExists(target + ".tmp"));
}

} // namespace
