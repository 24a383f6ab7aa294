// Files someone else prepared: links planted beside the ini files and the options store,
// ini files saved by other editors (byte order mark, CR-only and CRLF line ends), archives
// whose target folder holds a link to an outside folder or that lie about their size, and
// absolute content paths. Every case checks the state it must leave alone byte for byte.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/FileHelpers.h"
#include "engine/IniFile.h"
#include "engine/ModConfig.h"
#include "platform/RegistryStore.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FolderSnapshot;
using testsupport::snapshotFolder;

// Every test works in a fresh temporary root with an outside folder holding one file and one
// nested file. Links planted by the tests point into outside, and snapshots of it prove nothing
// there changed. TearDown removes the whole root and ignores errors.
class HostileFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::makeTempFolder("hostile-");
        outside = root + "/outside";
        fs::create_directories(outside);
        testsupport::writeFile(outside + "/victim.txt", "someone else's file");
        fs::create_directories(outside + "/deeper");
        testsupport::writeFile(outside + "/deeper/kept.txt", "kept");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string root;
    std::string outside;
};

// Where a link is planted: at the path plus .tmp, at the final name, or at both.
struct LinkCase {
    const char* name;
    bool atTemporary;
    bool atTarget;
};
const LinkCase kLinkCases[] = {
    {"link at <name>.tmp", true, false},
    {"link at <name>", false, true},
    {"links at both names", true, true},
};

TEST_F(HostileFilesTest, IniWriteNeverFollowsALinkBesideTheFile) {
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.name);
        const std::string folder = root + "/" + c.name;
        fs::create_directories(folder);
        const std::string path = folder + "/settings.ini";
        // When the final name is itself a link there is no real file to start from; otherwise the
        // file already holds worldSize=100.
        if (!c.atTarget) testsupport::writeFile(path, "[Setting]\nworldSize=100\n");
        if (c.atTemporary) testsupport::makeLink(outside + "/victim.txt", path + ".tmp");
        if (c.atTarget) testsupport::makeLink(outside + "/victim.txt", path);
        // The snapshot is taken after the links are planted, so only changes made by the write
        // itself are caught.
        const FolderSnapshot before = snapshotFolder(outside);

        ASSERT_TRUE(writeIniInt(path, "Setting", "worldSize", 200));
        EXPECT_EQ(snapshotFolder(outside), before);
        // symlink_status does not follow links, so this proves a link at the final name was
        // replaced by a regular file rather than written through.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(IniFile::open(path).getLong("Setting", "worldSize", 0), 200);
        // The folder holds the ini file plus the planted .tmp link when there was one, so the
        // write leaves no temporary file of its own behind.
        EXPECT_EQ(snapshotFolder(folder).size(), c.atTemporary ? 2u : 1u);
    }
}

TEST_F(HostileFilesTest, OptionsStoreNeverFollowsALinkBesideItsFile) {
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.name);
        platform::RegistryKey options("Software\\Tallowfen");
        const std::string path = options.filePath();
        ASSERT_FALSE(path.empty());
        // Each case clears the store's file and its .tmp neighbour first, so links from the
        // previous case do not carry over.
        fs::create_directories(fs::path(path).parent_path());
        fs::remove(path);
        fs::remove(path + ".tmp");
        if (!c.atTarget) {
            ASSERT_TRUE(options.writeNumber("musicVolume", 80));
        }
        if (c.atTemporary) testsupport::makeLink(outside + "/victim.txt", path + ".tmp");
        if (c.atTarget) testsupport::makeLink(outside + "/victim.txt", path);
        platform::reloadRegistryFiles();  // the store keeps its files in memory: read them again
        const FolderSnapshot before = snapshotFolder(outside);

        ASSERT_TRUE(options.writeNumber("musicVolume", 55));
        EXPECT_EQ(snapshotFolder(outside), before);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(platform::RegistryKey("Software\\Tallowfen").readNumber("musicVolume"), 55);
        fs::remove(path);
        fs::remove(path + ".tmp");
    }
}

// Write then read gives the written value in one section; the file keeps its byte order
// mark and its own line ends.
TEST_F(HostileFilesTest, IniFilesFromOtherEditorsAreWrittenAsTheyAreRead) {
    // The expected texts show the rules. The new key goes at the end of the section's first block,
    // before the next header. Line ends follow the file's own style, and a missing final line end
    // is added. Section and key names match without regard to case, and a key found in a later
    // block is updated there with the caller's spelling.
    const struct {
        const char* name;
        std::string text;
        std::string expected; // after writing worldSize=200 and name=fen
    } cases[] = {
        {"byte order mark", "\xEF\xBB\xBF[Setting]\nworldSize=100\n",
         "\xEF\xBB\xBF[Setting]\nworldSize=200\nname=fen\n"},
        {"CR only", "[Setting]\rworldSize=100\r[Other]\rx=1\r", "[Setting]\rworldSize=200\rname=fen\r[Other]\rx=1\r"},
        {"CRLF", "[Setting]\r\nworldSize=100\r\n", "[Setting]\r\nworldSize=200\r\nname=fen\r\n"},
        {"byte order mark and CRLF, no last line end", "\xEF\xBB\xBF[Setting]\r\nworldSize=100",
         "\xEF\xBB\xBF[Setting]\r\nworldSize=200\r\nname=fen\r\n"},
        {"section name on the next line", "[\n Setting]\nworldSize=100\n", "[\n Setting]\nworldSize=200\nname=fen\n"},
        {"key in a later block of the section", "[Setting]\nx=1\n[Other]\n[setting]\nWORLDSIZE=100\n",
         "[Setting]\nx=1\nname=fen\n[Other]\n[setting]\nworldSize=200\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root + "/editor.ini";
        testsupport::writeFile(path, c.text);
        ASSERT_TRUE(writeIniInt(path, "Setting", "worldSize", 200));
        ASSERT_TRUE(writeIniString(path, "Setting", "name", "fen"));
        EXPECT_EQ(testsupport::readFile(path), c.expected);
        IniFile ini = IniFile::open(path);
        EXPECT_EQ(ini.getAllValues("Setting", "worldSize"), std::vector<std::string>{"200"});
        EXPECT_EQ(ini.getAllValues("Setting", "name"), std::vector<std::string>{"fen"});
        int settings = 0;
        // getSections lists a section once even when it appears in blocks spelled with different
        // case, so exactly one entry must match.
        for (const std::string& section : ini.getSections()) settings += section == "Setting" || section == "setting";
        EXPECT_EQ(settings, 1);
    }
    // A NUL byte ends what the reader sees: such a file is refused and left as it was.
    const std::string path = root + "/binary.ini";
    // The explicit length 36 keeps the NUL and everything after it in the string.
    const std::string binary("[Setting]\nx=1\0[Setting]\nworldSize=3\n", 36);
    testsupport::writeFile(path, binary);
    EXPECT_FALSE(writeIniInt(path, "Setting", "worldSize", 200));
    EXPECT_EQ(testsupport::readFile(path), binary);
}

TEST_F(HostileFilesTest, ExtractionRefusesALinkInsideTheTargetAndLeavesNothing) {
    const std::string target = root + "/mods/1234";
    fs::create_directories(target + "/script");
    testsupport::writeFile(target + "/script/installed.txt", "old");
    // The target already holds a folder link to outside at graphics and a file link to victim.txt
    // at readme.txt.
    testsupport::makeLink(outside, target + "/graphics");          // a folder link
    testsupport::makeLink(outside + "/victim.txt", target + "/readme.txt"); // a file link

    const struct {
        const char* name;
        std::vector<std::string> entries;
    } cases[] = {
        {"entries below a linked folder", {"script/items.ini", "graphics/a.png", "graphics/deeper/b.png"}},
        {"the linked folder as a folder entry", {"graphics/", "script/more.ini"}},
        {"a file over a link", {"script/items.ini", "readme.txt"}},
        {"a folder where a file is", {"script/installed.txt/x.ini"}},
        {"a file where a folder is", {"a.txt", "script"}},
    };
    // Each archive names at least one path that would pass through a link or turn a file into a
    // folder or back. The whole extraction must be refused before anything is written, even for
    // entries listed ahead of the bad one, as zero progress and unchanged snapshots show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ZipWriter zip;
        for (const std::string& entry : c.entries) {
            // Entries ending in a slash become folder entries.
            if (entry.back() == '/') zip.addFolder(entry);
            else zip.addFile(entry, "archive bytes of " + entry);
        }
        ASSERT_TRUE(zip.save(root + "/mod.zip"));
        const FolderSnapshot outsideBefore = snapshotFolder(outside);
        const FolderSnapshot targetBefore = snapshotFolder(root + "/mods");
        std::atomic<float> progress{0.0f};
        std::string error;
        EXPECT_FALSE(extractZip(&progress, root + "/mod.zip", target, &error));
        EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
        EXPECT_EQ(progress.load(), 0.0f);
        EXPECT_EQ(snapshotFolder(outside), outsideBefore);
        EXPECT_EQ(snapshotFolder(root + "/mods"), targetBefore);
    }
}

TEST_F(HostileFilesTest, ArchiveStoppedWhileWritingLeavesNothingBehind) {
    // The cap counts the bytes actually unpacked, whatever the archive declares; lowered
    // here so that the test need not write 4 GiB.
    setUnpackedLimitForTests(1 << 20);
    testsupport::ZipWriter zip;
    zip.addFile("first.txt", "small");
    zip.addFolder("maps/");
    zip.addFile("maps/big.map", std::string((1 << 20) + 10, 'x'));
    ASSERT_TRUE(zip.save(root + "/big.zip"));
    std::string archive = testsupport::readFile(root + "/big.zip");
    // Make the archive lie: the big entry declares 16 bytes in both of its headers.
    for (size_t at = archive.find("PK\x03\x04"); at != std::string::npos; at = archive.find("PK\x03\x04", at + 4))
        if (archive.compare(at + 30, 12, "maps/big.map") == 0) archive.replace(at + 22, 4, std::string("\x10\0\0\0", 4));
    // Central directory headers keep the uncompressed size at offset 24 and the name at 46, where
    // local headers use 22 and 30. Both are patched so the two headers agree on the false size.
    for (size_t at = archive.find("PK\x01\x02"); at != std::string::npos; at = archive.find("PK\x01\x02", at + 4))
        if (archive.compare(at + 46, 12, "maps/big.map") == 0) archive.replace(at + 24, 4, std::string("\x10\0\0\0", 4));
    testsupport::writeFile(root + "/big.zip", archive);

    // Runs once into a fresh target and once into a folder already holding a file. Either way the
    // whole root, including any partial output or staging folder, must match its earlier snapshot.
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "into an existing folder" : "into a new folder");
        const std::string target = root + "/unpacked";
        fs::remove_all(target);
        if (existing) testsupport::writeFile(target + "/tempupdate.zip", "download");
        const FolderSnapshot before = snapshotFolder(root);
        std::string error;
        // extractZip is called here with a null progress pointer.
        EXPECT_FALSE(extractZip(nullptr, root + "/big.zip", target, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(snapshotFolder(root), before);
    }
    setUnpackedLimitForTests(0);
}

TEST_F(HostileFilesTest, ExtractionIntoAnExistingFolderMergesOnlyWhenComplete) {
    const std::string target = root + "/mods/77";
    testsupport::writeFile(target + "/tempupdate.zip", "download");
    testsupport::writeFile(target + "/script/old.ini", "old");
    testsupport::writeFile(target + "/script/items.ini", "old items");
    testsupport::ZipWriter zip;
    zip.addFile("script/items.ini", "new items");
    zip.addFile("script/installed.txt", "yes");
    zip.addFolder("maps/");
    zip.addFile("maps/home.map", "MAP");
    ASSERT_TRUE(zip.save(root + "/mod.zip"));
    std::atomic<float> progress{0.0f};
    std::string error;
    ASSERT_TRUE(extractZip(&progress, root + "/mod.zip", target, &error)) << error;
    EXPECT_EQ(progress.load(), 1.0f);
    // A complete extraction merges: archive files replace their namesakes, files the archive lacks
    // such as old.ini and tempupdate.zip stay, and progress ends at exactly 1.
    EXPECT_EQ(snapshotFolder(target), (FolderSnapshot{{"maps", "folder"},
                                                      {"maps/home.map", "file:MAP"},
                                                      {"script", "folder"},
                                                      {"script/installed.txt", "file:yes"},
                                                      {"script/items.ini", "file:new items"},
                                                      {"script/old.ini", "file:old"},
                                                      {"tempupdate.zip", "file:download"}}));
    // A link at the install folder itself is refused.
    testsupport::makeLink(outside, root + "/mods/78");
    const FolderSnapshot before = snapshotFolder(root);
    EXPECT_FALSE(extractZip(nullptr, root + "/mod.zip", root + "/mods/78", &error));
    // An unchanged root shows nothing was written through the link into outside.
    EXPECT_EQ(snapshotFolder(root), before);
}

TEST_F(HostileFilesTest, AbsoluteContentPathsAreOnlyTheActiveModsOwn) {
    ModConfig config;
    ModInfo mod;
    mod.id = 5;
    mod.name = "downloaded";
    mod.folder = root + "/mod5";
    testsupport::writeFile(mod.folder + "/maps/cave.map", "map");
    config.initializeMod(mod);
    config.buildFileIndex();
    // Paths resolved for the active mod map back to files inside its folder.
    EXPECT_EQ(config.contentFilePath(config.resolvePath("maps/cave.map")), mod.folder + "/maps/cave.map");
    EXPECT_EQ(config.contentFilePath(config.getModFilePath("maps/cave.map")), mod.folder + "/maps/cave.map");
    // An absolute path elsewhere, the mod folder itself, paths that leave it through "..", a
    // sibling whose name starts with the mod folder's name, and backslash paths all give an empty
    // path and no open file.
    for (const std::string& path : {outside + "/victim.txt", std::string("/etc/passwd"), root + "/mod5",
                                    root + "/mod5x/../outside/victim.txt", root + "/mod5/../outside/victim.txt",
                                    std::string("\\etc\\passwd")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(config.contentFilePath(path), "");
        EXPECT_EQ(config.openContentFile(path), nullptr);
    }
}

// folderOfProgram keeps everything up to and including the last forward slash, and a backslash
// never counts as a separator. A path with no slash, or whose only slash is its first character,
// comes back unchanged.
TEST(ProgramFolder, IsCutAtTheLastSlashOnly) {
    EXPECT_EQ(folderOfProgram("/opt/games/tallowfen"), "/opt/games/");
    EXPECT_EQ(folderOfProgram("/opt/my\\games/tallowfen"), "/opt/my\\games/");
    EXPECT_EQ(folderOfProgram("/opt/games/tallow\\fen"), "/opt/games/");
    EXPECT_EQ(folderOfProgram("tallowfen"), "tallowfen");
    EXPECT_EQ(folderOfProgram("/tallowfen"), "/tallowfen");
}

} // namespace
