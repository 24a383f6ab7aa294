// Our files in the temporary folder beside another running game's sweep for the left-overs
// of killed runs: a file one program still uses is never taken by the other's sweep.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileSystemChanges.h"
#include "platform/FolderListing.h"
#include "platform/SafeWrite.h"
#include "platform/TempFiles.h"
#include "support/TempFolder.h"

namespace tempfilestest {
namespace {

// The update package's file as the download makes it (made, written, read back from its
// name, removed by its owner), 20,000 times, while a second thread sweeps the folder for
// left-overs of the same prefix from its own open files, as a second game starting would.
// Not one file may be refused or taken. (The files are not closed: `close` syncs, and the
// lock outlives it; 20,000 syncs would take half a minute. In memory where it can, for the
// same reason.)
TEST(TempFilesSweep, ASweepBesideRunningPackageFilesTakesNone) {
    const std::string folder = testsupport::makeMemoryFolder("tempfiles-sweep-");
    const std::string prefix = "Tallowfen-package-";
    constexpr int kFiles = 20000;
    std::atomic<bool> making{true};
    std::thread sweeper([&] {
        while (making.load()) platform::removeLeftoverTempFiles(folder, prefix);
    });
    int refused = 0;
    int taken = 0;
    for (int i = 0; i < kFiles; ++i) {
        platform::UniqueTempFile file;
        if (!file.create(folder, prefix, "package.zip")) {
            ++refused;
            continue;
        }
        const std::string bytes = "package " + std::to_string(i);
        if (!file.write(bytes.data(), bytes.size()) || testsupport::readFile(file.path()) != bytes) ++taken;
        file.remove();
    }
    making = false;
    sweeper.join();
    EXPECT_EQ(refused, 0) << "of " << kFiles << " files";
    EXPECT_EQ(taken, 0) << "of " << kFiles << " files";
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

// Where the file system keeps no locks (the lock call answers "not supported", as on some
// network and FUSE mounts), safe writes and package files are still written, without the
// lock; and a sweep that cannot take a lock keeps every file, those of killed runs too,
// since nothing there tells a running write from a killed one.
TEST(TempFilesWithoutLocks, WritesGoOnAndNoSweepTakesAFile) {
    namespace fs = std::filesystem;
    const std::string folder = testsupport::makeTempFolder("tempfiles-nolocks-");
    const std::string prefix = "Tallowfen-package-";
    // What killed runs left, before the file system lost its locks.
    const std::string killedWrite = testsupport::leaveKilledSafeWrite(folder + "/home.map", "half a map");
    platform::setFileLocksUnsupportedForTests(true);
    struct LocksBack {
        ~LocksBack() { platform::setFileLocksUnsupportedForTests(false); }
    } locksBack;

    const auto sweep = [&] {
        return platform::removeSafeWriteLeftovers(folder, true) + platform::removeLeftoverTempFiles(folder, prefix);
    };
    int sweptMeanwhile = -1;
    EXPECT_TRUE(platform::safeWriteFile(folder + "/options.ini", [&](platform::FileWriter& out) {
        sweptMeanwhile = sweep();
        return out.write(std::string("volume=3\n"));
    }));
    EXPECT_EQ(sweptMeanwhile, 0);
    EXPECT_EQ(testsupport::readFile(folder + "/options.ini"), "volume=3\n");
    EXPECT_TRUE(platform::safeWriteFile(folder + "/save.dat", "saved game"));
    EXPECT_EQ(testsupport::readFile(folder + "/save.dat"), "saved game");

    std::string letGo;
    {
        platform::UniqueTempFile killed;  // as a download killed half-way leaves it
        ASSERT_TRUE(killed.create(folder, prefix, "package.zip"));
        ASSERT_TRUE(killed.write("PK half", 7));
        letGo = killed.path();
    }
    platform::UniqueTempFile package;
    ASSERT_TRUE(package.create(folder, prefix, "package.zip"));
    ASSERT_TRUE(package.write("PK", 2));
    EXPECT_EQ(sweep(), 0);
    ASSERT_TRUE(package.close());
    EXPECT_EQ(sweep(), 0);
    EXPECT_EQ(testsupport::readFile(package.path()), "PK");
    EXPECT_EQ(testsupport::readFile(letGo), "PK half");
    EXPECT_EQ(testsupport::readFile(killedWrite), "half a map");
    const fs::path packageFolder = fs::path(package.path()).parent_path();
    package.remove();
    EXPECT_FALSE(fs::exists(packageFolder));

    // With locks again the same sweeps take what the killed runs left: it was theirs to take.
    platform::setFileLocksUnsupportedForTests(false);
    EXPECT_EQ(sweep(), 2);
    EXPECT_FALSE(fs::exists(killedWrite));
    EXPECT_FALSE(fs::exists(fs::path(letGo).parent_path()));
    fs::remove_all(folder);
}

// Where the file system keeps no birth times nothing tells a folder of ours from a copy of
// it: the folder gets no stamp, and no sweep takes it, also once its run was killed.
TEST(TempFilesWithoutBirthTimes, NoSweepTakesAFolder) {
    namespace fs = std::filesystem;
    const std::string folder = testsupport::makeTempFolder("tempfiles-nobirth-");
    const std::string prefix = "Tallowfen-package-";
    platform::setBirthTimesUnknownForTests(true);
    testsupport::BirthTimesBack birthTimesBack;
    std::string letGo;
    {
        platform::UniqueTempFile killed;
        ASSERT_TRUE(killed.create(folder, prefix, "package.zip"));
        ASSERT_TRUE(killed.write("PK half", 7));
        letGo = killed.path();
    }
    {
        platform::FolderInUse unpacking;
        ASSERT_TRUE(unpacking.create(folder + "/unpack1"));
    }
    EXPECT_EQ(platform::removeLeftoverTempFiles(folder, prefix), 0);
    EXPECT_EQ(platform::removeFoldersNotInUse(folder, [](const std::string&) { return true; }), 0);
    EXPECT_EQ(testsupport::readFile(letGo), "PK half");
    EXPECT_TRUE(fs::is_directory(folder + "/unpack1"));
    fs::remove_all(folder);
}

// What `isLeftFolderOfOurs` takes for a folder a killed run of ours left (to be put back or
// removed by its owner): only the very folder a FolderInUse made, held by nobody; a person's
// folder, a copy of one of ours with its stamp, a link to one, a held one are not.
TEST(TempFilesLeftFolder, OnlyTheVeryFolderMadeAndLetGoIsOurs) {
    namespace fs = std::filesystem;
    const std::string folder = testsupport::makeTempFolder("tempfiles-left-");
    {
        platform::FolderInUse made;
        ASSERT_TRUE(made.create(folder + "/left"));
    }
    platform::FolderInUse held;
    ASSERT_TRUE(held.create(folder + "/held"));
    fs::create_directories(folder + "/persons");
    testsupport::writeFile(folder + "/persons/notes.txt", "notes");
    fs::copy(folder + "/left", folder + "/copy", fs::copy_options::recursive);
    fs::create_directory_symlink(folder + "/left", folder + "/link");
    const struct {
        const char* name;
        bool ours;
    } cases[] = {{"left", true}, {"held", false}, {"persons", false}, {"copy", false}, {"link", false}, {"missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::isLeftFolderOfOurs(folder + "/" + c.name), c.ours);
    }
    EXPECT_TRUE(fs::exists(fs::path(folder) / "copy" / platform::folderStampName()));
    EXPECT_EQ(testsupport::readFile(folder + "/persons/notes.txt"), "notes");
    fs::remove_all(folder);
}

// The folder FolderInUse::create makes at a name holds its stamp from the moment it has
// that name: at every file-system point of the making, "made" is either missing or stamped,
// and nothing is left under a working name afterwards.
std::string madeFolderPath;
bool madeFolderUnstampedSeen = false;
void lookAtMadeFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(madeFolderPath, ec))) return;
    const fs::path stamp = fs::path(madeFolderPath) / platform::folderStampName();
    if (!fs::is_regular_file(stamp, ec) || fs::file_size(stamp, ec) == 0) madeFolderUnstampedSeen = true;
}

TEST(TempFilesMadeFolder, AFolderHasItsStampFromTheMomentItHasItsName) {
    namespace fs = std::filesystem;
    const std::string folder = testsupport::makeTempFolder("tempfiles-made-");
    madeFolderPath = folder + "/made";
    madeFolderUnstampedSeen = false;
    platform::setFileSystemChangeHookForTests(lookAtMadeFolder);
    {
        platform::FolderInUse made;
        EXPECT_TRUE(made.create(madeFolderPath));
        platform::FolderInUse again;
        EXPECT_FALSE(again.create(madeFolderPath)); // the name is taken
    }
    platform::setFileSystemChangeHookForTests(nullptr);
    EXPECT_FALSE(madeFolderUnstampedSeen);
    EXPECT_TRUE(platform::isLeftFolderOfOurs(madeFolderPath));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"made"});
    fs::remove_all(folder);
}

// The game's own folder at a name (the session's "tempsave/"): made stamped where nothing
// stands, stamped where a folder of this user's stands without its stamp (an earlier
// version's); a link (to a person's folder, which stays byte for byte) or a file is in the
// way and stays as it is.
TEST(TempFilesOwnFolder, MadeOrStampedAndALinkOrFileIsInTheWay) {
    namespace fs = std::filesystem;
    const std::string folder = testsupport::makeTempFolder("tempfiles-own-");
    fs::create_directories(folder + "/persons");
    testsupport::writeFile(folder + "/persons/notes.txt", "notes");
    fs::create_directories(folder + "/earlier");
    testsupport::writeFile(folder + "/earlier/player.dat", "earlier");
    testsupport::writeFile(folder + "/file", "a file");
    fs::create_directory_symlink(folder + "/persons", folder + "/link");
    const struct {
        const char* name;
        platform::OwnFolder answer;
        bool ours;
    } cases[] = {{"missing", platform::OwnFolder::Made, true},
                 {"earlier", platform::OwnFolder::Ours, true},
                 {"link", platform::OwnFolder::InTheWay, false},
                 {"file", platform::OwnFolder::InTheWay, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::makeOwnFolder(folder + "/" + c.name), c.answer);
        EXPECT_EQ(platform::isLeftFolderOfOurs(folder + "/" + c.name), c.ours);
    }
    EXPECT_EQ(testsupport::readFile(folder + "/earlier/player.dat"), "earlier");
    EXPECT_FALSE(fs::exists(folder + "/persons/" + platform::folderStampName()));
    EXPECT_EQ(testsupport::readFile(folder + "/persons/notes.txt"), "notes");
    EXPECT_EQ(testsupport::readFile(folder + "/file"), "a file");
    fs::remove_all(folder);
}

} // namespace
} // namespace tempfilestest
