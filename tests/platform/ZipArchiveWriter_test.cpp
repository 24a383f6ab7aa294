// The ZIP writer: what it packs reads back through the reader entry for entry, a link is
// never followed, and a failed close leaves no archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/zip/ZipArchive.h"
#include "platform/zip/ZipArchiveWriter.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Every entry of the archive: name -> bytes ("<folder>" for folders).
std::map<std::string, std::string> entriesOf(const std::string& path) {
    std::map<std::string, std::string> out;
    platform::ZipArchive archive;
    std::string error;
    // A failed open reports the reader's error text alongside the failure.
    EXPECT_TRUE(archive.open(path, &error)) << error;
    // entryCount is signed, so each index is converted to uint64_t for entryInfo and readEntry.
    for (int64_t i = 0; i < archive.entryCount(); ++i) {
        platform::ZipEntryInfo info;
        EXPECT_TRUE(archive.entryInfo(uint64_t(i), info));
        std::string bytes;
        if (info.isFolder) {
            bytes = "<folder>";
        } else {
            // The bytes arrive in chunks and are appended in order; the callback returns true for
            // every chunk.
            archive.readEntry(uint64_t(i), [&](const void* data, std::size_t size) {
                bytes.append(static_cast<const char*>(data), size);
                return true;
            });
        }
        // Entries are keyed by name, so comparing the maps ignores the order in which the archive
        // stores them.
        out[info.name] = bytes;
    }
    return out;
}

class ZipArchiveWriterTest : public ::testing::Test {
protected:
    void SetUp() override { root = testsupport::makeTempFolder("zip-writer-"); }
    void TearDown() override {
        // The close-failure switch is reset even when a test fails before resetting it, so it
        // cannot carry into the next test.
        platform::setZipCloseFailsForTests(false);
        fs::remove_all(root);
    }
    std::string root;
};

TEST_F(ZipArchiveWriterTest, FilesBytesAndFoldersReadBackUnderTheirNames) {
    std::string big(300000, '\0');
    // The varied pattern means a dropped, repeated or reordered chunk would change the bytes and
    // fail the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7919 % 251);
    testsupport::writeFile(root + "/big.bin", big);
    platform::ZipArchiveWriter writer;
    ASSERT_TRUE(writer.create(root + "/out.zip"));
    ASSERT_TRUE(writer.addFile(root + "/big.bin", "maps/big.bin"));
    ASSERT_TRUE(writer.addBytes("script/installed.txt", "marker"));
    ASSERT_TRUE(writer.addBytes("empty.txt", ""));
    ASSERT_TRUE(writer.addFolder("objects"));
    ASSERT_TRUE(writer.close());
    const std::map<std::string, std::string> expected = {
        {"maps/big.bin", big}, {"script/installed.txt", "marker"}, {"empty.txt", ""}, {"objects/", "<folder>"}};
    EXPECT_EQ(entriesOf(root + "/out.zip"), expected);
}

TEST_F(ZipArchiveWriterTest, ALinkIsNotFollowedAndSpoilsTheArchive) {
    testsupport::writeFile(root + "/secret.txt", "secret");
    testsupport::makeLink(root + "/secret.txt", root + "/link.txt");
    // The existing archive shows whether a writer that fails replaces its target.
    testsupport::writeFile(root + "/out.zip", "the old archive");
    platform::ZipArchiveWriter writer;
    ASSERT_TRUE(writer.create(root + "/out.zip"));
    EXPECT_FALSE(writer.addFile(root + "/link.txt", "link.txt"));
    EXPECT_FALSE(writer.addFile(root + "/missing.txt", "missing.txt"));
    // After a failed add, close fails, and the old archive keeps its bytes.
    EXPECT_FALSE(writer.close());
    EXPECT_EQ(testsupport::readFile(root + "/out.zip"), "the old archive");
}

TEST_F(ZipArchiveWriterTest, AFailedCloseLeavesNoArchiveAndNothingTemporary) {
    platform::setZipCloseFailsForTests(true);
    platform::ZipArchiveWriter writer;
    ASSERT_TRUE(writer.create(root + "/out.zip"));
    ASSERT_TRUE(writer.addBytes("a/b.txt", "b"));
    EXPECT_FALSE(writer.close());
    // The folder must be empty: neither out.zip nor any temporary file is left behind.
    EXPECT_TRUE(fs::is_empty(root));
}

} // namespace
