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

    // The link itself (named with a closing "/" too), a file, or nothing at all is no folder
    // to open.
    platform::FolderHandle other;
    for (const std::string& path : {folder, folder + "/", aside + "/a.txt", root + "/missing", std::string()}) {
        EXPECT_FALSE(other.open(path)) << path;
        EXPECT_FALSE(other.isOpen());
    }
    fs::remove_all(root);
}

// A folder of an open folder is opened, or made and opened, only where it lies: a link at its
// name, a file or nothing (when not made) gives no folder, and what the link names stays as
// it is. Only a regular file is removed from an open folder, never a link or a folder.
TEST(FolderHandle, AFolderInAnOpenFolderIsOpenedOrMadeOnlyWhereItLies) {
    const std::string root = testsupport::makeTempFolder("folder-handle-in-");
    const std::string target = root + "/target";
    fs::create_directories(root + "/top/sub");
    fs::create_directories(target);
    testsupport::writeFile(target + "/a.txt", "theirs");
    testsupport::writeFile(root + "/top/file", "a file");
    testsupport::writeFile(root + "/top/copy.map", "a copy");
    testsupport::makeLink(target, root + "/top/linked");
    testsupport::makeLink(target + "/a.txt", root + "/top/linked.map");
    const testsupport::FolderSnapshot targetBefore = testsupport::snapshotFolder(target);
    platform::FolderHandle top;
    ASSERT_TRUE(top.open(root + "/top"));
    struct Case {
        std::string name;
        bool opens;  // openIn
        bool makes;  // makeIn
    };
    const Case cases[] = {
        {"sub", true, true},      {"linked", false, false}, {"file", false, false},
        {"missing", false, true}, {"..", false, false},     {"a/b", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FolderHandle sub;
        EXPECT_EQ(sub.openIn(top, c.name), c.opens);
        EXPECT_EQ(sub.makeIn(top, c.name), c.makes);
        EXPECT_EQ(sub.isOpen(), c.makes);
    }
    EXPECT_TRUE(fs::is_directory(root + "/top/missing"));
    platform::FolderEntry::Kind kind{};
    ASSERT_TRUE(top.kindOf("linked", kind));
    EXPECT_EQ(kind, platform::FolderEntry::Kind::Link);
    for (const char* name : {"linked", "linked.map", "sub", "nothing"}) EXPECT_FALSE(top.removeFile(name)) << name;
    EXPECT_TRUE(top.removeFile("copy.map"));
    EXPECT_FALSE(fs::exists(root + "/top/copy.map"));
    EXPECT_TRUE(fs::is_symlink(root + "/top/linked.map"));
    EXPECT_EQ(testsupport::snapshotFolder(target), targetBefore);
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
