// A folder opened once: never through a link at its name, and every read and write after
// goes to that very folder, whatever has been put at its path since.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FolderHandle.h"
#include "platform/SafeWrite.h"
#include "platform/WholeFile.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace folderhandletest {
namespace {

namespace fs = std::filesystem;

std::string readIn(const platform::FolderHandle& folder, const std::string& name) {
    std::vector<uint8_t> bytes;
    if (platform::readWholeFileIn(folder, name, 1024, bytes) != platform::WholeFileRead::Read) return "(unread)";
    return std::string(bytes.begin(), bytes.end());
}

TEST(FolderHandle, AFolderSwappedForALinkAfterTheOpenGivesNothingOfTheLinksTarget) {
    const std::string root = testsupport::makeTempFolder("folder-handle-");
    const std::string folder = root + "/report", aside = root + "/aside", target = root + "/target";
    fs::create_directories(folder);
    fs::create_directories(target);
    testsupport::writeFile(folder + "/a.txt", "ours");
    testsupport::writeFile(target + "/a.txt", "theirs");
    platform::FolderHandle opened;
    ASSERT_TRUE(opened.open(folder));
    EXPECT_TRUE(opened.isAt(folder));

    fs::rename(folder, aside);
    fs::create_directory_symlink(target, folder);
    const testsupport::FolderSnapshot targetBefore = testsupport::snapshotFolder(target);
    EXPECT_FALSE(opened.isAt(folder));
    EXPECT_TRUE(opened.isAt(aside));
    EXPECT_EQ(readIn(opened, "a.txt"), "ours");
    EXPECT_TRUE(platform::safeWriteFileIn(opened, "decision.txt", "sent\n"));
    EXPECT_TRUE(opened.holds("decision.txt"));
    EXPECT_EQ(testsupport::readFile(aside + "/decision.txt"), "sent\n");
    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(opened.list(entries));
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(testsupport::snapshotFolder(target), targetBefore);

    // The link itself, a file, or nothing at all is no folder to open.
    platform::FolderHandle other;
    for (const std::string& path : {folder, aside + "/a.txt", root + "/missing", std::string()}) {
        EXPECT_FALSE(other.open(path)) << path;
        EXPECT_FALSE(other.isOpen());
    }
    fs::remove_all(root);
}

// Only one entry name of the open folder is read or written: nothing above it or beside it.
TEST(FolderHandle, OnlyASingleEntryNameIsReadOrWritten) {
    const std::string root = testsupport::makeTempFolder("folder-handle-");
    fs::create_directories(root + "/inner/sub");
    testsupport::writeFile(root + "/outside.txt", "outside");
    testsupport::writeFile(root + "/inner/sub/deep.txt", "deep");
    platform::FolderHandle inner;
    ASSERT_TRUE(inner.open(root + "/inner"));
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(root);
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("../outside.txt"),
                                    std::string("sub/deep.txt"), std::string("/etc/hostname"),
                                    std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::isSingleEntryName(name));
        std::vector<uint8_t> bytes = {7};
        EXPECT_EQ(platform::readWholeFileIn(inner, name, 1024, bytes), platform::WholeFileRead::NotOpened);
        EXPECT_EQ(bytes, std::vector<uint8_t>{7});
        EXPECT_FALSE(platform::safeWriteFileIn(inner, name, "written"));
        EXPECT_FALSE(inner.holds(name));
    }
    EXPECT_EQ(testsupport::snapshotFolder(root), before);
    // A closed handle reads and writes nothing.
    const platform::FolderHandle closed;
    EXPECT_EQ(readIn(closed, "outside.txt"), "(unread)");
    EXPECT_FALSE(platform::safeWriteFileIn(closed, "x.txt", "x"));
    EXPECT_EQ(testsupport::snapshotFolder(root), before);
    fs::remove_all(root);
}

} // namespace
} // namespace folderhandletest
