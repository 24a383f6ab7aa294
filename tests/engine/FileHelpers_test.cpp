/*
 * Tests the folder helpers against a small tree that SetUp rebuilds in a fresh temporary folder
 * for every test: wildcard listing, subfolder listing with and without recursion, recursive file
 * listing, deleting the files of one folder, and copying. Every expectation below depends on the
 * exact eight files written there, including the dot-named ".svn" folder and the two nested levels
 * under "sub".
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/FileHelpers.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::makeTempFolder("files-");
        testsupport::writeFile(root + "/B.txt", "b");
        testsupport::writeFile(root + "/a.txt", "a");
        testsupport::writeFile(root + "/noext", "n");
        testsupport::writeFile(root + "/Map.MAP", "m");
        testsupport::writeFile(root + "/.svn/entries", "s");
        testsupport::writeFile(root + "/sub/inner.txt", "i");
        testsupport::writeFile(root + "/sub/deep/x.txt", "x");
        testsupport::writeFile(root + "/Other/y.txt", "y");
    }
    std::string root;
};

// Names come back sorted by byte value, so upper-case names precede lower-case ones, and the
// patterns match without regard to case. "*.*" also matches names without a dot ("noext", "sub"),
// while ".svn" is never listed.
TEST_F(FileHelpersTest, ListFolderMatchesAsWindowsDoes) {
    EXPECT_EQ(listFolder(root + "/*.*"),
        (std::vector<std::string>{"B.txt", "Map.MAP", "Other", "a.txt", "noext", "sub"}));
    // A backslash before the pattern gives the same listing as a slash.
    EXPECT_EQ(listFolder(root + "\\*.*"), listFolder(root + "/*.*"));
    EXPECT_EQ(listFolder(root + "/*.TXT"), (std::vector<std::string>{"B.txt", "a.txt"}));
    EXPECT_EQ(listFolder(root + "/*.map"), std::vector<std::string>{"Map.MAP"});
    // "?" stands for exactly one character, here "B" and "a".
    EXPECT_EQ(listFolder(root + "/?.txt"), (std::vector<std::string>{"B.txt", "a.txt"}));
    EXPECT_EQ(listFolder(root + "/a.txt"), std::vector<std::string>{"a.txt"});
    // A missing folder or a pattern that matches nothing gives an empty list.
    EXPECT_TRUE(listFolder(root + "/missing/*.*").empty());
    EXPECT_TRUE(listFolder(root + "/*.zip").empty());
}

// The link itself is listed by name, but neither the subfolder listing nor the recursive file
// listing descends through it.
TEST_F(FileHelpersTest, ListingsDoNotFollowLinksToFolders) {
    fs::create_directory_symlink(root + "/sub", root + "/linked");
    EXPECT_EQ(listFolder(root + "/l*"), std::vector<std::string>{"linked"});
    // Nested subfolders come back relative to the given folder, joined with '/', and ".svn" is
    // left out.
    EXPECT_EQ(listSubfolders(root, "*", true), (std::vector<std::string>{"Other", "sub", "sub/deep"}));
    for (const std::string& file : listFilesRecursive(root))
        EXPECT_EQ(file.find("linked"), std::string::npos) << file;
}

TEST_F(FileHelpersTest, Subfolders) {
    EXPECT_EQ(listSubfolders(root, "*", false), (std::vector<std::string>{"Other", "sub"}));
    EXPECT_EQ(listSubfolders(root + "/", "*", true), (std::vector<std::string>{"Other", "sub", "sub/deep"}));
    EXPECT_EQ(listSubfolders(root, "s*", true), std::vector<std::string>{"sub"}); // "deep" does not match
    EXPECT_TRUE(listSubfolders(root + "/missing", "*", true).empty());
}

// Full paths are returned, files inside ".svn" included; the order is not part of the contract,
// hence the sort.
TEST_F(FileHelpersTest, FilesRecursive) {
    std::vector<std::string> files = listFilesRecursive(root);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{root + "/.svn/entries", root + "/B.txt", root + "/Map.MAP",
                         root + "/Other/y.txt", root + "/a.txt", root + "/noext", root + "/sub/deep/x.txt",
                         root + "/sub/inner.txt"}));
    EXPECT_TRUE(listFilesRecursive(root + "/missing").empty());
}

// Only files directly in the folder go; its subfolders and everything under them remain.
TEST_F(FileHelpersTest, DeleteFilesInFolderKeepsFolders) {
    deleteFilesInFolder(root + "/");
    EXPECT_EQ(listFolder(root + "/*.*"), (std::vector<std::string>{"Other", "sub"}));
    EXPECT_TRUE(fs::exists(root + "/sub/inner.txt"));
    EXPECT_TRUE(fs::exists(root + "/.svn/entries"));
    deleteFilesInFolder(root + "/missing/"); // nothing happens
}

TEST_F(FileHelpersTest, CopyFileReplacesTheTargetOrKeepsItWhole) {
    EXPECT_TRUE(copyFile(root + "/a.txt", root + "/sub/copy.txt"));
    EXPECT_EQ(testsupport::readFile(root + "/sub/copy.txt"), "a");
    EXPECT_TRUE(copyFile(root + "/B.txt", root + "/sub/copy.txt"));
    EXPECT_EQ(testsupport::readFile(root + "/sub/copy.txt"), "b");

    const std::string big(300000, 'z');
    testsupport::writeFile(root + "/big.bin", big);
    // A target written with a backslash separator, and content far larger than the other files.
    EXPECT_TRUE(copyFile(root + "/big.bin", root + "\\big-copy.bin"));
    EXPECT_EQ(testsupport::readFile(root + "/big-copy.bin"), big);

    // Failures: a missing source, a folder as source, a target under a regular file, a
    // folder where the target should be. The old target stays whole.
    EXPECT_FALSE(copyFile(root + "/missing.txt", root + "/sub/copy.txt"));
    EXPECT_FALSE(copyFile(root + "/sub", root + "/sub/copy.txt"));
    EXPECT_FALSE(copyFile(root + "/a.txt", root + "/B.txt/inside.txt"));
    EXPECT_FALSE(copyFile(root + "/a.txt", root + "/Other"));
    EXPECT_EQ(testsupport::readFile(root + "/sub/copy.txt"), "b");
    EXPECT_EQ(testsupport::readFile(root + "/B.txt"), "b");
    EXPECT_TRUE(fs::is_directory(root + "/Other"));
    // None of the failed copies leaves a "copy.txt.tmp" file beside the target.
    EXPECT_FALSE(fs::exists(root + "/sub/copy.txt.tmp"));
}

TEST_F(FileHelpersTest, NonAsciiFolderNames) {
    const std::string folder = root + "/\xC3\xA9"; // "é"
    testsupport::writeFile(folder + "/\xC3\xA9t\xC3\xA9.ini", "v");
    EXPECT_EQ(listFolder(folder + "/*.*"), std::vector<std::string>{"\xC3\xA9t\xC3\xA9.ini"});
    // The two-byte UTF-8 name sorts after the ASCII names because its first byte is above 0x7F.
    EXPECT_EQ(listSubfolders(root, "*", false), (std::vector<std::string>{"Other", "sub", "\xC3\xA9"}));
    EXPECT_TRUE(copyFile(folder + "/\xC3\xA9t\xC3\xA9.ini", folder + "/copie.ini"));
    EXPECT_EQ(testsupport::readFile(folder + "/copie.ini"), "v");
}

} // namespace
