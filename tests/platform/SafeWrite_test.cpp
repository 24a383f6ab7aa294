#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/FolderHandle.h"
#include "platform/SafeWrite.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace {

// No temporary file of any name is left below the folder.
bool noTemporaryFiles(const std::string& folder) {
    for (const auto& [name, what] : testsupport::snapshotFolder(folder))
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) return false;
    return true;
}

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
    EXPECT_TRUE(noTemporaryFiles(folder));

    ASSERT_TRUE(platform::safeWriteFile(path, [](platform::FileWriter& out) {
        return out.write("part one, ") && out.write(std::string("part two"));
    }));
    EXPECT_EQ(readFile(path), "part one, part two");

    ASSERT_TRUE(platform::safeWriteFile(path, nullptr, 0));
    EXPECT_EQ(readFile(path), "");
}

// Both kinds of write replace the file through the temporary file: while the new bytes are
// being written the old file shows whole, and afterwards the new one. Only the synced kind
// syncs (the file, then its folder).
TEST_F(SafeWriteTest, ARebuildableWriteSkipsTheSyncsButNeverShowsHalfAFile) {
    struct Case {
        platform::Durability durability;
        uint64_t syncs;
    };
    for (const Case c : {Case{platform::Durability::Synced, 2}, Case{platform::Durability::Rebuildable, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.durability));
        const std::string path = folder + "/picture.jpg";
        writeFile(path, "old picture");
        const uint64_t before = platform::safeWriteSyncsForTests();
        std::string seenMeanwhile;
        ASSERT_TRUE(platform::safeWriteFile(
            path,
            [&](platform::FileWriter& out) {
                const bool first = out.write("new ");
                seenMeanwhile = readFile(path);
                return first && out.write("picture");
            },
            c.durability));
        EXPECT_EQ(platform::safeWriteSyncsForTests() - before, c.syncs);
        EXPECT_EQ(seenMeanwhile, "old picture");
        EXPECT_EQ(readFile(path), "new picture");
        EXPECT_TRUE(noTemporaryFiles(folder));

        const uint64_t bytesBefore = platform::safeWriteSyncsForTests();
        ASSERT_TRUE(platform::safeWriteFile(path, std::string("bytes"), c.durability));
        EXPECT_EQ(platform::safeWriteSyncsForTests() - bytesBefore, c.syncs);
        EXPECT_EQ(readFile(path), "bytes");
    }
}

TEST_F(SafeWriteTest, CreatesAMissingFile) {
    const std::string path = folder + "/fresh.dat";
    ASSERT_TRUE(platform::safeWriteFile(path, "abc"));
    EXPECT_EQ(readFile(path), "abc");
    EXPECT_TRUE(noTemporaryFiles(folder));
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
    EXPECT_TRUE(noTemporaryFiles(folder));
    EXPECT_EQ(readFile(regular), "i am a file");

    // A target that is a directory (not empty, so no rename can replace it).
    EXPECT_FALSE(platform::safeWriteFile(directory, "x"));
    EXPECT_TRUE(std::filesystem::is_directory(directory + "/inside"));
    EXPECT_TRUE(noTemporaryFiles(folder));

    // An empty directory as the target is refused as well.
    const std::string empty = folder + "/empty_folder";
    std::filesystem::create_directories(empty);
    EXPECT_FALSE(platform::safeWriteFile(empty, "x"));
    EXPECT_TRUE(std::filesystem::is_directory(empty));
    EXPECT_TRUE(noTemporaryFiles(folder));

    // A writer that fails half-way.
    EXPECT_FALSE(platform::safeWriteFile(target, [](platform::FileWriter& out) {
        out.write("half of the new content");
        return false;
    }));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_TRUE(noTemporaryFiles(folder));

    // A writer that throws half-way: the exception passes, the old file stays.
    EXPECT_THROW(platform::safeWriteFile(target, [](platform::FileWriter& out) -> bool {
                     out.write("half");
                     throw std::runtime_error("writer broke");
                 }),
                 std::runtime_error);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_TRUE(noTemporaryFiles(folder));

    // An empty path.
    EXPECT_FALSE(platform::safeWriteFile("", "x"));
}

TEST_F(SafeWriteTest, WhatLiesAtTheOldTemporaryNameIsNeitherUsedNorTouched) {
    const std::string target = folder + "/map.map";
    writeFile(target, "old");
    writeFile(target + ".tmp", "left over from a crash, much longer than the new content");
    ASSERT_TRUE(platform::safeWriteFile(target, "new"));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(readFile(target + ".tmp"), "left over from a crash, much longer than the new content");
    EXPECT_EQ(testsupport::snapshotFolder(folder).size(), 2u);
}

// Links someone placed beside the target: at the old temporary name, at the target's own
// name, and at both. The write lands in the folder; the outside stays byte for byte.
TEST_F(SafeWriteTest, LinksAtTheTemporaryOrTargetNameAreNeverFollowed) {
    struct Case {
        const char* name;
        bool linkAtTemporary;
        bool linkAtTarget;
        bool targetMissing; // the link at the target points at a file that does not exist
    };
    const Case cases[] = {
        {"link at <name>.tmp", true, false, false},
        {"link at <name>", false, true, false},
        {"links at both names", true, true, false},
        {"dangling link at <name>", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string inside = folder + "/" + c.name + "/maps";
        const std::string outside = folder + "/" + c.name + "/outside";
        std::filesystem::create_directories(inside);
        std::filesystem::create_directories(outside);
        writeFile(outside + "/victim", "precious bytes");
        const std::string target = inside + "/old.map";
        if (!c.linkAtTarget) writeFile(target, "old map");
        if (c.linkAtTemporary) testsupport::makeLink(outside + "/victim", target + ".tmp");
        if (c.linkAtTarget) testsupport::makeLink(outside + (c.targetMissing ? "/nothing" : "/victim"), target);
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(outside);

        ASSERT_TRUE(platform::safeWriteFile(target, "new map"));
        EXPECT_EQ(testsupport::snapshotFolder(outside), before);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
        EXPECT_EQ(readFile(target), "new map");
        // Nothing else appeared: the target and, when planted, the untouched link.
        testsupport::FolderSnapshot expected = {{"old.map", "file:new map"}};
        if (c.linkAtTemporary) expected["old.map.tmp"] = "link:" + outside + "/victim";
        EXPECT_EQ(testsupport::snapshotFolder(inside), expected);
    }
}

// Only the helper's own temporary names count as left-overs: a modder's file stays whatever
// it is called (names a person gives a backup, every other file ending in ".tmp", the tag
// written otherwise), and so do a link, a folder and whatever a link leads to.
TEST_F(SafeWriteTest, TheTidyRemovesOnlyTheTemporaryFilesOfKilledWrites) {
    namespace fs = std::filesystem;
    writeFile(folder + "/maps/home.map", "map");
    const std::string killed = testsupport::leaveKilledSafeWrite(folder + "/maps/home.map", "half a map");
    fs::create_directories(folder + "/maps/caves");
    const std::string nested = testsupport::leaveKilledSafeWrite(folder + "/maps/caves/deep.map", "half");
    const std::string other = testsupport::leaveKilledSafeWrite(folder + "/maps/other.map", "half");
    writeFile(folder + "/outside/victim.tallowfen-write-abcdef.tmp", "precious");
    const testsupport::FolderSnapshot outside = testsupport::snapshotFolder(folder + "/outside");
    const char* const kept[] = {"ideas.backup.tmp",
                                "home.before.tmp",
                                "village.v2copy.tmp",
                                "notes.txt.latest.tmp",
                                "home.map.k3x9qa.tmp",
                                "notes.tmp",
                                "home.map.tmp",
                                "home.map.tallowfen-write-K3X9QA.tmp",
                                "home.map.tallowfen-write-abcde.tmp",
                                "home.map.tallowfen-write-abcdefg.tmp",
                                "home.map.tallowfen-write-abc-ef.tmp",
                                "home.map.tallowfen-write.abcdef.tmp",
                                "home.map.tallowfen-abcdef.tmp",
                                ".tallowfen-write-abcdef.tmp",
                                "home.map.tallowfen-write-abcdef.tmp~",
                                "home.map.tallowfen-write-abcdef.TMP"};
    for (const char* name : kept) writeFile(folder + "/maps/" + name, "the modder's");
    fs::create_directories(folder + "/maps/folder.tallowfen-write-abcdef.tmp");
    testsupport::makeLink(folder + "/outside/victim.tallowfen-write-abcdef.tmp",
                          folder + "/maps/link.tallowfen-write-abcdef.tmp");
    testsupport::makeLink(folder + "/outside", folder + "/maps/linked");
    for (const char* name : {"home.map.tallowfen-write-k3x9qa.tmp", "a.tallowfen-write-000000.tmp"})
        EXPECT_TRUE(platform::isSafeWriteTemporaryName(name)) << name;
    for (const std::string& path : {killed, nested, other})
        EXPECT_TRUE(platform::isSafeWriteTemporaryName(fs::path(path).filename().string())) << path;
    for (const char* name : kept) EXPECT_FALSE(platform::isSafeWriteTemporaryName(name)) << name;

    // One file's own: only "other.map"'s goes.
    EXPECT_EQ(platform::removeSafeWriteLeftoversOf(folder + "/maps/other.map"), 1);
    EXPECT_FALSE(fileExists(other));
    EXPECT_TRUE(fileExists(killed));
    // The folder alone, then with the folders below (never through the link).
    EXPECT_EQ(platform::removeSafeWriteLeftovers(folder + "/maps"), 1);
    EXPECT_FALSE(fileExists(killed));
    EXPECT_TRUE(fileExists(nested));
    EXPECT_EQ(platform::removeSafeWriteLeftovers(folder + "/maps", true), 1);
    EXPECT_FALSE(fileExists(nested));
    for (const char* name : kept) EXPECT_EQ(readFile(folder + "/maps/" + name), "the modder's") << name;
    EXPECT_TRUE(fs::is_directory(folder + "/maps/folder.tallowfen-write-abcdef.tmp"));
    EXPECT_TRUE(fs::is_symlink(folder + "/maps/link.tallowfen-write-abcdef.tmp"));
    EXPECT_EQ(testsupport::snapshotFolder(folder + "/outside"), outside);
    EXPECT_EQ(readFile(folder + "/maps/home.map"), "map");
}

// Every name a file may have (up to 255 bytes) is written, however long: the temporary
// file's name, 27 bytes longer than a name held whole, holds only the first bytes of a long
// one and still fits. Those are the first 228, or fewer where byte 228 falls inside a UTF-8
// letter of two, three or four bytes: the cut comes before that letter, never inside it (in
// a name of bytes that are no UTF-8 it goes back at most three). What a killed write of such
// a name leaves is ours by its tag: the tidy of the file and the tidy of the folder take it,
// and leave the leftover of another file and a modder's file of the same first bytes.
TEST_F(SafeWriteTest, ANameAsLongAsAFileNameMayBeIsWrittenAndItsLeftoversTidied) {
    namespace fs = std::filesystem;
    const auto times = [](const std::string& text, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += text;
        return out;
    };
    const std::string fish = "\xF0\x9F\x90\x9F"; // a letter of four bytes in UTF-8
    struct Case {
        const char* name;
        std::string file;
        std::size_t kept; // the bytes of the name its temporary file's name begins with
    };
    const Case cases[] = {
        {"228 letters, held whole", std::string(224, 'a') + ".map", 228},
        {"229 letters", std::string(225, 'a') + ".map", 228},
        {"255 letters", std::string(251, 'b') + ".map", 228},
        {"85 CJK letters in UTF-8", times("\xE6\xB2\xBC", 85), 228},
        {"a letter and 84 CJK letters, cut inside a letter", "x" + times("\xE6\xB2\xBC", 84), 226},
        {"125 \"\xE9\" in UTF-8", times("\xC3\xA9", 125) + ".map", 228},
        {"a letter and 127 \"\xE9\" in UTF-8, cut inside a letter", "x" + times("\xC3\xA9", 127), 227},
        {"a letter and 63 four-byte letters, cut after its third byte", "x" + times(fish, 63), 225},
        {"two letters and 63 four-byte letters, cut after its second byte", "xx" + times(fish, 63), 226},
        {"three letters and 63 four-byte letters, cut after its first byte", "xxx" + times(fish, 63), 227},
        {"251 \"\xE9\" in Latin-1", times("\xE9", 251) + ".map", 228},
        {"255 Latin-1 bytes that read as UTF-8 continuations", times("\xA9", 255), 225},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.file.size(), platform::kMaxEntryNameBytes);
        const std::string path = folder + "/" + c.file;
        ASSERT_TRUE(platform::safeWriteFile(path, std::string("first"))) << "errno " << platform::lastSafeWriteError();
        ASSERT_TRUE(platform::safeWriteFile(path, std::string("second")));
        EXPECT_EQ(readFile(path), "second");
        EXPECT_TRUE(noTemporaryFiles(folder));

        const std::string killed = testsupport::leaveKilledSafeWrite(path, "half");
        const std::string other = testsupport::leaveKilledSafeWrite(folder + "/other.map", "half");
        const std::string temporary = fs::path(killed).filename().string();
        EXPECT_LE(temporary.size(), platform::kMaxEntryNameBytes);
        EXPECT_TRUE(platform::isSafeWriteTemporaryName(temporary));
        EXPECT_EQ(temporary.substr(0, temporary.size() - 27), c.file.substr(0, c.kept));
        // A modder's file of the same first bytes, without the tag, is theirs.
        const std::string modders = folder + "/" + temporary.substr(0, temporary.size() - 27) + ".backup.tmp";
        writeFile(modders, "the modder's");
        EXPECT_EQ(platform::removeSafeWriteLeftoversOf(path), 1);
        EXPECT_FALSE(fileExists(killed));
        EXPECT_TRUE(fileExists(other));
        EXPECT_EQ(readFile(modders), "the modder's");
        testsupport::leaveKilledSafeWrite(path, "half");
        EXPECT_EQ(platform::removeSafeWriteLeftovers(folder), 2);
        EXPECT_EQ(readFile(path), "second");
        EXPECT_EQ(readFile(modders), "the modder's");
        fs::remove(path);
        fs::remove(modders);
    }
}

// A write still running (in this or another program) holds its temporary file: a tidy
// meanwhile leaves it, and the write completes.
TEST_F(SafeWriteTest, TheTidyPassesOverAWriteStillRunning) {
    const std::string target = folder + "/player.dat";
    writeFile(target, "old");
    int removedMeanwhile = -1;
    ASSERT_TRUE(platform::safeWriteFile(target, [&](platform::FileWriter& out) {
        removedMeanwhile = platform::removeSafeWriteLeftovers(folder);
        return out.write(std::string("new"));
    }));
    EXPECT_EQ(removedMeanwhile, 0);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_TRUE(noTemporaryFiles(folder));
}

// Another running game sweeping the folder (from its own open files, here a second thread)
// beside a stream of writes: the sweep finds their temporary files at every step of a write,
// from the create to the rename, and breaks none. (Rebuildable and in memory where it can:
// the syncs have no part in the lock, and 20,000 writes on a disk would take minutes.)
TEST_F(SafeWriteTest, ASweepBesideRunningWritesBreaksNone) {
    const std::string memory = testsupport::makeMemoryFolder("safewrite-sweep-");
    const std::string target = memory + "/picture.jpg";
    constexpr int kWrites = 20000;
    std::atomic<bool> writing{true};
    std::thread sweeper([&] {
        while (writing.load()) platform::removeSafeWriteLeftovers(memory);
    });
    int failed = 0;
    for (int i = 0; i < kWrites; ++i)
        if (!platform::safeWriteFile(target, "picture " + std::to_string(i), platform::Durability::Rebuildable))
            ++failed;
    writing = false;
    sweeper.join();
    EXPECT_EQ(failed, 0) << "of " << kWrites << " writes";
    EXPECT_EQ(readFile(target), "picture " + std::to_string(kWrites - 1));
    EXPECT_TRUE(noTemporaryFiles(memory));
    std::filesystem::remove_all(memory);
}

// A write given up removes its own temporary file, never what took its name meanwhile: a
// person's file moved in at that name after the write's file moved away stays.
TEST_F(SafeWriteTest, AWriteGivenUpRemovesOnlyItsOwnTemporaryFile) {
    namespace fs = std::filesystem;
    const std::string target = folder + "/home.map";
    writeFile(target, "old");
    std::string temporary;
    EXPECT_FALSE(platform::safeWriteFile(target, [&](platform::FileWriter&) {
        for (const auto& entry : fs::directory_iterator(folder))
            if (platform::isSafeWriteTemporaryName(entry.path().filename().string())) temporary = entry.path().string();
        fs::rename(temporary, folder + "/moved-away");
        writeFile(temporary, "the person's");
        return false;
    }));
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(readFile(temporary), "the person's");
    EXPECT_EQ(readFile(target), "old");
}

// A file made anew replaces nothing: whatever someone puts at its name while its bytes are
// written (a file, a folder, a link) stays as it is and the write fails, leaving no temporary
// file; with nothing there the file is in place and held as the very file written.
TEST_F(SafeWriteTest, AFileMadeAnewReplacesNothingPutAtItsNameAndIsHeldOnceInPlace) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        void (*put)(const std::string& target); // while the bytes are written; none for nothing
    };
    const Case cases[] = {
        {"nothing", nullptr},
        {"a file", [](const std::string& t) { writeFile(t, "my notes"); }},
        {"a folder", [](const std::string& t) { writeFile(t + "/notes.txt", "my notes"); }},
        {"a link", [](const std::string& t) { fs::create_symlink("notes.txt", t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "/" + c.name + ".download";
        // The folder but the safe write's temporary files.
        const auto kept = [&] {
            testsupport::FolderSnapshot there = testsupport::snapshotFolder(folder);
            for (auto it = there.begin(); it != there.end();)
                it = platform::isSafeWriteTemporaryName(it->first) ? there.erase(it) : std::next(it);
            return there;
        };
        testsupport::FolderSnapshot put;
        platform::HeldEntry made;
        const bool written = platform::safeWriteNewFile(
            target,
            [&](platform::FileWriter& out) {
                if (c.put) c.put(target);
                put = kept();
                return out.write(std::string("the package"));
            },
            &made);
        EXPECT_TRUE(noTemporaryFiles(folder));
        if (!c.put) {
            ASSERT_TRUE(written);
            EXPECT_EQ(readFile(target), "the package");
            EXPECT_TRUE(made.isAt(target));
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(made.held());
        EXPECT_EQ(kept(), put);
    }
}

TEST_F(SafeWriteTest, TheTestHookFailsEveryWrite) {
    const std::string target = folder + "/kept.dat";
    writeFile(target, "old");
    platform::setSafeWritesFailForTests(true);
    EXPECT_FALSE(platform::safeWriteFile(target, "new"));
    EXPECT_FALSE(platform::safeWriteFile(folder + "/fresh.dat", "new"));
    platform::setSafeWritesFailForTests(false);
    EXPECT_EQ(testsupport::snapshotFolder(folder), (testsupport::FolderSnapshot{{"kept.dat", "file:old"}}));
}

} // namespace
