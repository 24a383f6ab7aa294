// How far an unpack goes once it must end: a stop flag set after some entries or inside a
// large entry, and an entry that inflates past the size it declares. Bounds are counted in
// entries and bytes written (told by the extraction's test watcher), never in time; every
// case leaves the installed folder byte for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>

#include "engine/FileHelpers.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FolderSnapshot;
using testsupport::snapshotFolder;

// What the watcher sees, and when it sets the stop flag (0: never).
std::atomic<bool> stopFlag{false};
std::atomic<uint64_t> stopAtEntries{0};
std::atomic<uint64_t> stopAtBytes{0};
std::atomic<uint64_t> mostEntries{0};
std::atomic<uint64_t> mostBytes{0};

void watch(uint64_t entriesWritten, uint64_t bytesWritten) {
    mostEntries = std::max(mostEntries.load(), entriesWritten);
    mostBytes = std::max(mostBytes.load(), bytesWritten);
    if (stopAtEntries != 0 && entriesWritten >= stopAtEntries) stopFlag = true;
    if (stopAtBytes != 0 && bytesWritten >= stopAtBytes) stopFlag = true;
}

class ZipExtractBoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::makeTempFolder("unpack-bounds-");
        // The installed mod the unpack would join.
        target = root + "/mods/7";
        testsupport::writeFile(target + "/script/installed.txt", "old");
        testsupport::writeFile(target + "/maps/home.map", "the old map");
        stopFlag = false;
        stopAtEntries = 0;
        stopAtBytes = 0;
        mostEntries = 0;
        mostBytes = 0;
        setExtractWatcherForTests(&watch);
    }
    void TearDown() override {
        setExtractWatcherForTests(nullptr);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string root, target;
};

TEST_F(ZipExtractBoundsTest, AStopAfterSomeEntriesEndsTheUnpackAtTheNextEntry) {
    testsupport::ZipWriter zip;
    for (int i = 0; i < 300; ++i) zip.addFile("maps/part" + std::to_string(i) + ".map", "piece " + std::to_string(i));
    zip.addFile("script/installed.txt", "new");
    ASSERT_TRUE(zip.save(root + "/mod.zip"));
    const FolderSnapshot before = snapshotFolder(root + "/mods");
    stopAtEntries = 40;
    std::string error;
    EXPECT_FALSE(extractZip(nullptr, root + "/mod.zip", target, &error, &stopFlag));
    EXPECT_EQ(error, "stopped");
    EXPECT_GE(mostEntries.load(), 40u);
    EXPECT_LE(mostEntries.load(), 41u);
    EXPECT_EQ(snapshotFolder(root + "/mods"), before);

    // A flag set before the start writes nothing.
    mostEntries = 0;
    mostBytes = 0;
    EXPECT_FALSE(extractZip(nullptr, root + "/mod.zip", target, &error, &stopFlag));
    EXPECT_EQ(error, "stopped");
    EXPECT_EQ(mostBytes.load(), 0u);
    EXPECT_EQ(snapshotFolder(root + "/mods"), before);

    // Unstopped, the same archive unpacks whole.
    stopFlag = false;
    stopAtEntries = 0;
    EXPECT_TRUE(extractZip(nullptr, root + "/mod.zip", target, &error, &stopFlag)) << error;
    EXPECT_EQ(testsupport::readFile(target + "/maps/part299.map"), "piece 299");
}

TEST_F(ZipExtractBoundsTest, AStopInsideALargeEntryEndsItWithinOnePiece) {
    testsupport::ZipWriter zip;
    std::string big(16u << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 31) >> 7);
    zip.addFile("maps/huge.map", big);
    ASSERT_TRUE(zip.save(root + "/mod.zip"));
    const FolderSnapshot before = snapshotFolder(root + "/mods");
    stopAtBytes = 1u << 20;
    std::string error;
    EXPECT_FALSE(extractZip(nullptr, root + "/mod.zip", target, &error, &stopFlag));
    EXPECT_EQ(error, "stopped");
    EXPECT_GE(mostBytes.load(), uint64_t(1) << 20);
    EXPECT_LE(mostBytes.load(), (uint64_t(1) << 20) + 65536);
    EXPECT_EQ(mostEntries.load(), 0u);
    EXPECT_EQ(snapshotFolder(root + "/mods"), before);
}

// An entry that declares 16 bytes and inflates to 4 MiB is refused before any of it lands,
// under the archive-wide 4 GiB cap.
TEST_F(ZipExtractBoundsTest, AnEntryPastItsDeclaredSizeIsRefusedAtOnce) {
    testsupport::ZipWriter zip;
    zip.addFile("first.txt", "small");
    zip.addFile("maps/big.map", std::string(4u << 20, 'x'));
    ASSERT_TRUE(zip.save(root + "/big.zip"));
    std::string archive = testsupport::readFile(root + "/big.zip");
    for (size_t at = archive.find("PK\x03\x04"); at != std::string::npos; at = archive.find("PK\x03\x04", at + 4))
        if (archive.compare(at + 30, 12, "maps/big.map") == 0) archive.replace(at + 22, 4, std::string("\x10\0\0\0", 4));
    for (size_t at = archive.find("PK\x01\x02"); at != std::string::npos; at = archive.find("PK\x01\x02", at + 4))
        if (archive.compare(at + 46, 12, "maps/big.map") == 0) archive.replace(at + 24, 4, std::string("\x10\0\0\0", 4));
    testsupport::writeFile(root + "/big.zip", archive);
    const FolderSnapshot before = snapshotFolder(root + "/mods");
    std::string error;
    EXPECT_FALSE(extractZip(nullptr, root + "/big.zip", target, &error));
    EXPECT_NE(error.find("larger than it declares: maps/big.map"), std::string::npos) << error;
    // Only "first.txt" was written.
    EXPECT_EQ(mostBytes.load(), 5u);
    EXPECT_EQ(mostEntries.load(), 1u);
    EXPECT_EQ(snapshotFolder(root + "/mods"), before);
}

} // namespace
