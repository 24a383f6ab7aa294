/*
 * Tests the entry-name check and the zip extractor that unpacks an archive into a target folder.
 * isSafeRelativePath decides which names may be written and how they are normalised. extractZip
 * refuses escaping names, links, over-long paths, too many entries and damaged or self-clashing
 * archives before anything lands. Through optional out-parameters it reports progress, a full
 * disk, and whether the place rather than the archive failed. Each fixture test works in its own
 * temporary folder and inspects it afterwards with filesBelow.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/FileHelpers.h"
#include "engine/PathSanitizer.h"
#include "platform/zip/StagingFolder.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

// Every file below a folder, as paths relative to it.
std::vector<std::string> filesBelow(const std::string& folder) {
    // Returns an empty list for a missing folder, so a test can assert that nothing was created.
    // Folders are listed as entries too, and sorting makes comparisons independent of iteration
    // order.
    std::vector<std::string> files;
    std::error_code error;
    if (!fs::exists(folder, error))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// Each case gives a name, whether it may be written, and its normalised form. Backslashes become
// slashes, and empty segments, dot segments and a trailing slash vanish. Any dot-dot segment, a
// leading slash, a drive prefix, a NUL byte or more than 2048 bytes refuses the name.
TEST(PathSanitizer, ChecksNamesAndNormalises) {
    const struct {
        std::string name;
        bool safe;
        std::string normalised;
    } cases[] = {
        {"a.txt", true, "a.txt"},
        {"dir/sub/file.ini", true, "dir/sub/file.ini"},
        {"dir\\sub\\file.ini", true, "dir/sub/file.ini"},
        {"a//b/./c/", true, "a/b/c"},
        {"folder/", true, "folder"},
        {"..a/b..", true, "..a/b.."},
        {"ab:c", true, "ab:c"},
        {"é/ü.txt", true, "é/ü.txt"},
        {"", false, ""},
        {"./", false, ""},
        {".", false, ""},
        {"../evil.txt", false, ""},
        {"a/../../x", false, ""},
        {"a/../b", false, ""},
        {"..\\win.txt", false, ""},
        {"a\\..\\b", false, ""},
        {"..", false, ""},
        {"/abs.txt", false, ""},
        {"\\abs.txt", false, ""},
        {"C:/d.txt", false, ""},
        {"c:d.txt", false, ""},
        {"Z:", false, ""},
        {std::string("a\0b", 3), false, ""},
        {std::string(2048, 'x'), true, std::string(2048, 'x')},
        {std::string(2049, 'x'), false, ""},
    };
    for (const auto& c : cases) {
        // Seeded with a marker, so the check also proves that a refused name leaves the
        // out-parameter untouched.
        std::string normalised = "unchanged";
        EXPECT_EQ(isSafeRelativePath(c.name, &normalised), c.safe) << c.name;
        EXPECT_EQ(normalised, c.safe ? c.normalised : std::string("unchanged")) << c.name;
    }
}

class ExtractZipTest : public ::testing::Test {
protected:
    void SetUp() override { root = testsupport::makeTempFolder("zip-"); }
    std::string root;
};

TEST_F(ExtractZipTest, UnpacksFilesAndFoldersWithProgressInSteps) {
    testsupport::ZipWriter zip;
    zip.addFolder("maps/");
    zip.addFile("maps/start.map", "MAP");
    zip.addFile("script/items.ini", "[a]\nb=1\n");
    zip.addFile("readme.txt", "");
    ASSERT_TRUE(zip.save(root + "/mod.zip"));

    std::atomic<float> progress{0.0f};
    std::string error;
    ASSERT_TRUE(extractZip(&progress, root + "/mod.zip", root + "/out", &error)) << error;
    EXPECT_EQ(progress.load(), 1.0f);
    EXPECT_EQ(filesBelow(root + "/out"),
        (std::vector<std::string>{"maps", "maps/start.map", "readme.txt", "script", "script/items.ini"}));
    EXPECT_EQ(testsupport::readFile(root + "/out/maps/start.map"), "MAP");
    EXPECT_EQ(testsupport::readFile(root + "/out/script/items.ini"), "[a]\nb=1\n");

    // Three entries: thirds, still ending at exactly 1; no progress value is fine too.
    testsupport::ZipWriter three;
    // With three entries each step is a third, yet the final value must still equal 1.0f exactly.
    three.addFile("a", "1");
    three.addFile("b", "2");
    three.addFile("c", "3");
    ASSERT_TRUE(three.save(root + "/three.zip"));
    progress = 0.0f;
    EXPECT_TRUE(extractZip(&progress, root + "/three.zip", root + "/three"));
    EXPECT_EQ(progress.load(), 1.0f);
    // Null progress is accepted, and a target spelled with a trailing backslash must still unpack.
    EXPECT_TRUE(extractZip(nullptr, root + "/three.zip", root + "/three\\"));
    EXPECT_EQ(testsupport::readFile(root + "/three/c"), "3");
}

TEST_F(ExtractZipTest, ReplacesExistingFilesAndWorksInANonAsciiFolder) {
    testsupport::ZipWriter zip;
    zip.addFile("é.txt", "new");
    ASSERT_TRUE(zip.save(root + "/é.zip"));
    fs::create_directories(root + "/é");
    testsupport::writeFile(root + "/é/é.txt", "old");
    ASSERT_TRUE(extractZip(nullptr, root + "/é.zip", root + "/é"));
    EXPECT_EQ(testsupport::readFile(root + "/é/é.txt"), "new");
    EXPECT_EQ(filesBelow(root + "/é"), std::vector<std::string>{"é.txt"});
}

// Each case puts a good entry before and after the bad one, and the whole unpack must fail. So
// names are checked before the first byte is written, and a link entry is refused even under its
// own harmless name.
TEST_F(ExtractZipTest, HostileArchivesWriteNothing) {
    const struct {
        std::string name;
        bool link;
    } cases[] = {{"../evil.txt", false}, {"/abs.txt", false}, {"a/../../x", false}, {"..\\win.txt", false},
        {"C:/d.txt", false}, {"sub/../../../up.txt", false}, {"link", true}, {"dir/link", true}};
    int number = 0;
    for (const auto& c : cases) {
        // A separate folder per case keeps one case's leftovers from hiding another's.
        const std::string base = root + "/case" + std::to_string(number++);
        fs::create_directories(base);
        testsupport::ZipWriter zip;
        zip.addFile("good.txt", "fine");
        if (c.link)
            zip.addLink(c.name, "/etc/passwd");
        else
            zip.addFile(c.name, "evil");
        zip.addFile("later.txt", "later");
        ASSERT_TRUE(zip.save(base + "/bad.zip")) << c.name;

        std::atomic<float> progress{0.0f};
        std::string error;
        EXPECT_FALSE(extractZip(&progress, base + "/bad.zip", base + "/install/target", &error)) << c.name;
        EXPECT_EQ(error, "archive entry escapes the install folder: " + c.name);
        // Progress never moved, since the refusal came before any entry was unpacked.
        EXPECT_EQ(progress.load(), 0.0f);
        // Nothing at all was written: the folder holds only the archive.
        EXPECT_EQ(filesBelow(base), std::vector<std::string>{"bad.zip"}) << c.name;
    }
    // Absolute names must not have landed at the file system root either.
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_FALSE(fs::exists("/d.txt"));
}

TEST_F(ExtractZipTest, PathOverTheLimitIsRefused) {
    testsupport::ZipWriter zip;
    // The name is 200 + 1 + 1900 = 2101 bytes, past the 2048-byte limit the sanitizer enforces, so
    // it is refused as escaping and no out folder is made.
    std::string name(200, 'n');
    name.append("/").append(1900, 'm');
    zip.addFile(name, "x");
    ASSERT_TRUE(zip.save(root + "/long.zip"));
    std::string error;
    EXPECT_FALSE(extractZip(nullptr, root + "/long.zip", root + "/out", &error));
    EXPECT_EQ(error, "archive entry escapes the install folder: " + name);
    EXPECT_FALSE(fs::exists(root + "/out"));
}

TEST_F(ExtractZipTest, TooManyEntriesAreRefused) {
    testsupport::ZipWriter zip;
    zip.storeUncompressed();
    // The loop runs from 0 through 100000, so the archive holds 100001 entries, one over the limit
    // named in the error.
    for (int i = 0; i <= 100000; ++i)
        zip.addFile(std::to_string(i), "");
    ASSERT_TRUE(zip.save(root + "/many.zip"));
    std::string error;
    EXPECT_FALSE(extractZip(nullptr, root + "/many.zip", root + "/out", &error));
    EXPECT_EQ(error, "archive has more than 100000 entries");
    EXPECT_FALSE(fs::exists(root + "/out"));
}

// Every broken or self-contradicting archive must fail with a message and be blamed on the
// archive, not the place. It must also leave no output folder, no partial or .tmp file and no
// staging folder.
TEST_F(ExtractZipTest, DamagedArchivesGiveFalse) {
    testsupport::ZipWriter zip;
    std::string first(4000, 'a');
    zip.addFile("a.txt", first.append("tail"));
    zip.addFile("b.txt", "second");
    ASSERT_TRUE(zip.save(root + "/good.zip"));
    const std::string good = testsupport::readFile(root + "/good.zip");

    std::string flipped = good;
    flipped[40] = static_cast<char>(flipped[40] ^ 0x5A); // inside the first entry's data
    // Sound archives whose own entries clash (a name ending in "/" is a folder).
    const auto clashing = [&](const std::vector<std::string>& names) {
        testsupport::ZipWriter clash;
        clash.addFile("a.txt", "first");
        for (const std::string& name : names) {
            if (name.back() == '/') clash.addFolder(name);
            else clash.addFile(name, "bytes");
        }
        EXPECT_TRUE(clash.save(root + "/clash.zip"));
        return testsupport::readFile(root + "/clash.zip");
    };
    // Each clash names one path as both file and folder, or puts a file where another entry's
    // parent folder must be, as a and then a/b.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"not an archive", "this is not a zip file at all"},
        {"empty file", ""},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut before the end record", good.substr(0, good.size() - 10)},
        {"damaged data", flipped},
        {"a file below a file", clashing({"a", "a/b"})},
        {"a file where a folder is", clashing({"a/", "a"})},
        {"a folder where a file is", clashing({"a", "a/"})},
        {"a file where files are below", clashing({"x/y/z", "x/y"})},
    };
    for (const auto& c : cases) {
        testsupport::writeFile(root + "/bad.zip", c.bytes);
        std::string error;
        // Starts true, so the check proves that extractZip cleared it.
        bool placeFailed = true;
        EXPECT_FALSE(extractZip(nullptr, root + "/bad.zip", root + "/out", &error, nullptr, nullptr, &placeFailed))
            << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
        EXPECT_FALSE(placeFailed) << c.label << ": the archive's own fault";
        EXPECT_FALSE(fs::exists(root + "/out/a.txt")) << c.label;
        EXPECT_FALSE(fs::exists(root + "/out/a.txt.tmp")) << c.label;
        EXPECT_FALSE(fs::exists(root + "/out")) << c.label;
        // rfind at position 0 tests for a prefix: no entry of root may start with .out, so no
        // staging folder is left beside the target.
        for (const auto& left : fs::directory_iterator(root))
            EXPECT_NE(left.path().filename().string().rfind(".out", 0), 0u) << c.label << ": " << left.path();
    }
    // A missing archive fails too, with every out-parameter left null.
    EXPECT_FALSE(extractZip(nullptr, root + "/missing.zip", root + "/out"));
}

// A sound archive that cannot be unpacked where it goes, or is not there at all, is no damaged
// archive: the failure is the place's (a full disk too, which also says so).
TEST_F(ExtractZipTest, AFailureOfThePlaceIsNotTheArchives) {
    testsupport::ZipWriter zip;
    zip.addFile("maps/a.map", std::string(5000, 'a'));
    zip.addFile("maps/b.map", "second");
    ASSERT_TRUE(zip.save(root + "/good.zip"));
    const struct {
        const char* label;
        const char* archive;
        int writeError; // the staged writes fail with it after 100 bytes (0: they do not)
        bool diskFull;
    } cases[] = {
        {"a write refused", "good.zip", EIO, false},
        {"a read-only file system", "good.zip", EROFS, false},
        {"a full disk", "good.zip", ENOSPC, true},
        {"no archive file", "missing.zip", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Arms the staged-write failure for this case only. A zero error also passes zero bytes,
        // leaving writes untouched for the missing-archive case.
        platform::setStagingWriteFailureForTests(c.writeError, c.writeError != 0 ? 100 : 0);
        std::string error;
        // Both flags start opposite to the expected result, so the assertions only pass on values
        // extractZip wrote.
        bool diskFull = !c.diskFull, placeFailed = false;
        const bool unpacked = extractZip(nullptr, root + "/" + c.archive, root + "/out", &error, nullptr, &diskFull,
                                         &placeFailed);
        // Disarmed before the checks, so the next case and later tests start with normal writes.
        platform::setStagingWriteFailureForTests(0, 0);
        EXPECT_FALSE(unpacked);
        EXPECT_TRUE(placeFailed) << error;
        EXPECT_EQ(diskFull, c.diskFull) << error;
        // Whatever the failure, the message must not call the archive damaged.
        EXPECT_EQ(error.find("damaged"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(root + "/out/maps/a.map"));
    }
}

} // namespace
