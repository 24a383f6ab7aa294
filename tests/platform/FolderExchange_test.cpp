// Putting a new folder in the place of an installed one: at every outcome the place holds one
// whole tree, and the old one lies where the caller deletes it.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/FileSystemChanges.h"
#include "platform/FolderExchange.h"
#include "platform/FolderHandle.h"
#include "platform/FolderListing.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class FolderExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        top = testsupport::makeTempFolder("folder-exchange-");
        useCase("first");
    }
    // A fresh place with the new folder made, for one case of a table.
    void useCase(const std::string& name) {
        root = top + "/" + name;
        fs::create_directories(root + "/new/script");
        testsupport::writeFile(root + "/new/script/installed.txt", "new");
        testsupport::writeFile(root + "/new/version.txt", "2");
    }
    void TearDown() override {
        platform::setFolderExchangeRefusedForTests(false);
        platform::setFolderMoveFailsForTests(false);
        platform::setFolderRemovalHookForTests(nullptr);
        platform::setDiscardFolderHookForTests(nullptr);
        platform::setFileLocksUnsupportedForTests(false);
        fs::remove_all(top);
    }
    void makeOld() {
        fs::create_directories(root + "/mod/maps");
        testsupport::writeFile(root + "/mod/maps/home.map", "old map");
        testsupport::writeFile(root + "/mod/version.txt", "1");
    }
    std::string top, root;
};

TEST_F(FolderExchangeTest, TheNewTreeTakesThePlaceAndTheOldOneLiesAtTheIncomingName) {
    struct Case {
        const char* name;
        bool old;
        bool refused;
    };
    for (const Case& c : {Case{"exchange", true, false}, Case{"aside and in", true, true}, Case{"no old folder", false, false},
                          Case{"no old folder, refusing", false, true}}) {
        SCOPED_TRACE(c.name);
        useCase(c.name);
        if (c.old) makeOld();
        platform::setFolderExchangeRefusedForTests(c.refused);
        std::string error;
        ASSERT_TRUE(platform::exchangeFolders(root + "/new", root + "/mod", &error)) << error;
        EXPECT_EQ(testsupport::readFile(root + "/mod/version.txt"), "2");
        EXPECT_EQ(testsupport::readFile(root + "/mod/script/installed.txt"), "new");
        EXPECT_FALSE(fs::exists(root + "/mod/maps"));
        EXPECT_FALSE(fs::exists(root + "/mod.aside"));
        if (c.old) EXPECT_EQ(testsupport::readFile(root + "/new/maps/home.map"), "old map");
        else EXPECT_FALSE(fs::exists(root + "/new"));
        platform::setFolderExchangeRefusedForTests(false);
    }
}

TEST_F(FolderExchangeTest, AFailedMoveLeavesTheOldTreeInPlace) {
    makeOld();
    const auto before = testsupport::snapshotFolder(root + "/mod");
    platform::setFolderExchangeRefusedForTests(true);
    platform::setFolderMoveFailsForTests(true);
    EXPECT_FALSE(platform::exchangeFolders(root + "/new", root + "/mod"));
    EXPECT_EQ(testsupport::snapshotFolder(root + "/mod"), before);
    EXPECT_FALSE(fs::exists(root + "/mod.aside"));
    EXPECT_TRUE(fs::exists(root + "/new/script/installed.txt"));
}

TEST_F(FolderExchangeTest, ALinkOrFileAtTheTargetIsNeverReplaced) {
    fs::create_directories(root + "/elsewhere");
    fs::create_directory_symlink(root + "/elsewhere", root + "/mod");
    EXPECT_FALSE(platform::exchangeFolders(root + "/new", root + "/mod"));
    EXPECT_TRUE(fs::is_symlink(root + "/mod"));
    EXPECT_TRUE(fs::is_empty(root + "/elsewhere"));
    EXPECT_FALSE(platform::exchangeFolders(root + "/missing", root + "/other"));
    EXPECT_FALSE(fs::exists(root + "/other"));
}

// A rename that never replaces: an empty folder, a file or a link at the new name stays (a
// plain rename would replace the empty folder), the folder keeps its name; onto a free name
// it moves.
// Two folders trade places in one step: each name holds one whole tree. Where the file
// system cannot (the test switch), the answer is Refused and nothing moved; a missing one
// fails with the system's cause.
TEST_F(FolderExchangeTest, TwoFoldersSwapInOneStepOrTheSwapIsRefused) {
    makeOld();
    const testsupport::FolderSnapshot oldTree = testsupport::snapshotFolder(root + "/mod");
    const testsupport::FolderSnapshot newTree = testsupport::snapshotFolder(root + "/new");
    int error = 0;
    platform::setFolderExchangeRefusedForTests(true);
    EXPECT_EQ(platform::swapFolders(root + "/new", root + "/mod", &error), platform::FolderSwap::Refused);
    EXPECT_EQ(testsupport::snapshotFolder(root + "/mod"), oldTree);
    platform::setFolderExchangeRefusedForTests(false);
    EXPECT_EQ(platform::swapFolders(root + "/new", root + "/mod", &error), platform::FolderSwap::Swapped);
    EXPECT_EQ(testsupport::snapshotFolder(root + "/mod"), newTree);
    EXPECT_EQ(testsupport::snapshotFolder(root + "/new"), oldTree);
    EXPECT_EQ(platform::swapFolders(root + "/new", root + "/missing", &error), platform::FolderSwap::Failed);
    EXPECT_EQ(error, ENOENT);
}

// A removal through the open folder takes the game's stamp last: at every file-system point
// of it the folder, while it still holds anything, holds its stamp.
std::string removedFolderPath;
bool unstampedWithEntriesSeen = false;
void lookAtRemovedFolder() {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(removedFolderPath, ec))) return;
    const bool stamped = fs::exists(fs::path(removedFolderPath) / platform::kFolderStampName, ec);
    const bool empty = fs::is_empty(removedFolderPath, ec);
    if (!stamped && !empty) unstampedWithEntriesSeen = true;
}

TEST_F(FolderExchangeTest, ARemovalThroughTheHandleTakesTheStampLast) {
    makeOld();
    removedFolderPath = root + "/mod";
    const int fd = ::open(removedFolderPath.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(platform::writeFolderStamp(fd));
    ::close(fd);
    platform::FolderHandle folder;
    ASSERT_TRUE(folder.open(removedFolderPath));
    unstampedWithEntriesSeen = false;
    platform::setFileSystemChangeHookForTests(lookAtRemovedFolder);
    EXPECT_TRUE(platform::removeOpenFolderTree(folder, removedFolderPath));
    platform::setFileSystemChangeHookForTests(nullptr);
    EXPECT_FALSE(fs::exists(removedFolderPath));
    EXPECT_FALSE(unstampedWithEntriesSeen);
}

TEST_F(FolderExchangeTest, ARenameWithoutReplacingLeavesWhatLiesAtTheNewName) {
    fs::create_directories(root + "/empty");
    testsupport::writeFile(root + "/file", "mine");
    fs::create_directory_symlink(root + "/elsewhere", root + "/link");
    for (const char* taken : {"empty", "file", "link"}) {
        SCOPED_TRACE(taken);
        int error = 0;
        EXPECT_FALSE(platform::renameWithoutReplacing(root + "/new", root + "/" + taken, &error));
        EXPECT_EQ(error, EEXIST);
        EXPECT_EQ(testsupport::readFile(root + "/new/version.txt"), "2");
    }
    EXPECT_TRUE(fs::is_empty(root + "/empty"));
    EXPECT_EQ(testsupport::readFile(root + "/file"), "mine");
    EXPECT_TRUE(fs::is_symlink(root + "/link"));
    EXPECT_TRUE(platform::renameWithoutReplacing(root + "/new", root + "/moved"));
    EXPECT_EQ(testsupport::readFile(root + "/moved/version.txt"), "2");
}

// Setting a tree aside is one rename, whatever it holds: each tree gets a fresh name in the
// discard folder, a link goes as itself, and nothing at the name is no failure. The discard
// folder is made at the first tree, under a name of its own; where none can be made the tree
// stays where it is.
TEST_F(FolderExchangeTest, ADiscardedTreeMovesWholeUnderAFreshName) {
    makeOld();
    const auto old = testsupport::snapshotFolder(root + "/mod");
    fs::create_directories(root + "/elsewhere");
    testsupport::writeFile(root + "/elsewhere/kept.txt", "kept");
    platform::DiscardFolder discard(root, ".discard-");
    std::string error;
    EXPECT_TRUE(platform::discardTree(root + "/missing", discard, &error)) << error;
    EXPECT_FALSE(discard.exists()) << "made for nothing";
    ASSERT_TRUE(platform::discardTree(root + "/mod", discard, &error)) << error;
    makeOld();
    ASSERT_TRUE(platform::discardTree(root + "/mod", discard, &error)) << error;
    fs::create_directory_symlink(root + "/elsewhere", root + "/link");
    ASSERT_TRUE(platform::discardTree(root + "/link", discard, &error)) << error;
    EXPECT_FALSE(fs::exists(root + "/mod"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/link")));
    ASSERT_TRUE(discard.exists());
    EXPECT_EQ(discard.path().rfind(root + "/.discard-", 0), 0u) << discard.path();
    EXPECT_EQ(discard.path().size(), (root + "/.discard-").size() + 6) << discard.path();
    int trees = 0, links = 0;
    for (const auto& entry : fs::directory_iterator(discard.path())) {
        const std::string name = entry.path().filename().string();
        if (name == platform::kFolderStampName) continue; // what tells the folder as the game's
        if (name.rfind("mod.", 0) == 0) {
            ++trees;
            EXPECT_EQ(testsupport::snapshotFolder(entry.path().string()), old) << name;
        } else {
            EXPECT_EQ(name.rfind("link.", 0), 0u) << name;
            EXPECT_TRUE(fs::is_symlink(entry.symlink_status()));
            ++links;
        }
    }
    EXPECT_EQ(trees, 2);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(testsupport::readFile(root + "/elsewhere/kept.txt"), "kept");
    // Removed whole, its stamp last: nothing of it is left, and what the link named stays.
    const std::string made = discard.path();
    EXPECT_TRUE(discard.remove([] { return true; }, &error)) << error;
    EXPECT_FALSE(discard.exists());
    EXPECT_FALSE(fs::exists(fs::symlink_status(made)));
    EXPECT_EQ(testsupport::readFile(root + "/elsewhere/kept.txt"), "kept");
    // No discard folder can be made (its folder is a file): the tree stays where it is.
    makeOld();
    testsupport::writeFile(root + "/not-a-folder", "x");
    platform::DiscardFolder refused(root + "/not-a-folder", ".discard-");
    EXPECT_FALSE(platform::discardTree(root + "/mod", refused, &error));
    EXPECT_FALSE(refused.exists());
    EXPECT_EQ(testsupport::snapshotFolder(root + "/mod"), old);
}

// A discard folder is the game's by the stamp of that very folder, made under a name no
// leftover holds: whatever stands at any other name stays byte for byte and is never used,
// emptied, taken over or removed, nor is it in the way: a person's "discarded", an earlier
// version's emptied one, a folder named as ours without a stamp, a copy of ours (its stamp
// copied along), a link or a file at a name like ours.
TEST_F(FolderExchangeTest, ADiscardFolderTakesANameOfItsOwnAndLeavesEveryOtherNameWhole) {
    testsupport::writeFile(root + "/discarded/notes.txt", "mine");
    fs::create_directories(root + "/earlier/discarded");
    testsupport::writeFile(root + "/.discard-mynote/notes.txt", "mine too");
    fs::create_directories(root + "/.discard-emptyx");
    testsupport::writeFile(root + "/elsewhere/notes.txt", "mine");
    fs::create_directory_symlink(root + "/elsewhere", root + "/.discard-linked");
    testsupport::writeFile(root + "/.discard-afile", "a file");
    {
        // A copy of one of ours, left by a killed run and copied elsewhere: its stamp names the
        // folder it was made as, not the copy.
        testsupport::writeFile(root + "/tree/notes.txt", "mine");
        platform::DiscardFolder games(root + "/elsewhere", ".discard-");
        ASSERT_TRUE(platform::discardTree(root + "/tree", games));
        fs::copy(games.path(), root + "/.discard-copied", fs::copy_options::recursive);
        ASSERT_TRUE(games.remove([] { return true; }));
    }
    const auto before = testsupport::snapshotFolder(root);
    EXPECT_TRUE(platform::takeOverLeftDiscardFolders(root, ".discard-").empty());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        makeOld();
        platform::DiscardFolder discard(root, ".discard-");
        std::string error;
        ASSERT_TRUE(platform::discardTree(root + "/mod", discard, &error)) << error;
        EXPECT_EQ(before.count(discard.path().substr(root.size() + 1)), 0u) << discard.path();
        EXPECT_TRUE(discard.remove([] { return true; }, &error)) << error;
        EXPECT_EQ(testsupport::snapshotFolder(root), before);
    }
}

// A discard folder a killed run left (stamped, held by nobody) is taken over and removed with
// what it holds; one a running program holds is not, nor any where the file system keeps no
// locks (nothing tells a killed run's from a running one's).
TEST_F(FolderExchangeTest, ALeftDiscardFolderIsTakenOverOnlyWhenNobodyHoldsIt) {
    std::string leftPath, heldPath;
    {
        makeOld();
        platform::DiscardFolder left(root, ".discard-");
        ASSERT_TRUE(platform::discardTree(root + "/mod", left));
        leftPath = left.path();
    } // let go, as by a killed run
    makeOld();
    platform::DiscardFolder running(root, ".discard-");
    ASSERT_TRUE(platform::discardTree(root + "/mod", running));
    heldPath = running.path();
    platform::setFileLocksUnsupportedForTests(true);
    EXPECT_TRUE(platform::takeOverLeftDiscardFolders(root, ".discard-").empty());
    platform::setFileLocksUnsupportedForTests(false);
    std::vector<std::unique_ptr<platform::DiscardFolder>> taken = platform::takeOverLeftDiscardFolders(root, ".discard-");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]->path(), leftPath);
    // Held now: a second look takes nothing.
    EXPECT_TRUE(platform::takeOverLeftDiscardFolders(root, ".discard-").empty());
    std::string error;
    EXPECT_TRUE(taken[0]->remove([] { return true; }, &error)) << error;
    EXPECT_FALSE(fs::exists(leftPath));
    EXPECT_FALSE(fs::is_empty(heldPath)) << "the running program's discard folder was touched";
    EXPECT_TRUE(running.remove([] { return true; }, &error)) << error;
    EXPECT_FALSE(fs::exists(heldPath));
}

// A program killed at every step of a discard folder's life (made, held, stamped, each tree
// moved in, each entry removed, emptied, its stamp gone, itself gone): the next start takes
// over and removes what it left that is provably its own, and nothing it left is in the way
// of the next discard folder. What the killed run had not yet set aside stays where it was; a
// person's files beside it stay byte for byte; what stays of the killed one is at most an
// empty folder (made and killed before its stamp was whole, or after the stamp went).
TEST_F(FolderExchangeTest, AProgramKilledAtEveryStepOfADiscardLeavesNothingInTheWay) {
    for (int killAt = 1;; ++killAt) {
        SCOPED_TRACE("killed after step " + std::to_string(killAt));
        useCase("kill " + std::to_string(killAt));
        testsupport::writeFile(root + "/notes.txt", "a person's notes");
        testsupport::writeFile(root + "/discarded/old.txt", "an earlier version's");
        for (const char* tree : {"/one", "/two"}) {
            testsupport::writeFile(root + tree + "/a.txt", "a");
            testsupport::writeFile(root + tree + "/sub/b.txt", "b");
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int steps = 0;
            platform::setDiscardFolderHookForTests([&](platform::DiscardStep) {
                if (++steps == killAt) ::raise(SIGKILL);
            });
            platform::DiscardFolder discard(root, ".discard-");
            const bool done = platform::discardTree(root + "/one", discard) &&
                              platform::discardTree(root + "/two", discard) && discard.remove([] { return true; });
            ::_exit(done ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!killed) {
            // Past the last step: the run went through, leaving nothing.
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            ASSERT_GT(killAt, 10) << "too few steps";
        }
        // The next start.
        std::string error;
        for (auto& left : platform::takeOverLeftDiscardFolders(root, ".discard-"))
            EXPECT_TRUE(left->remove([] { return true; }, &error)) << error;
        // A fresh discard folder takes a tree and goes.
        testsupport::writeFile(root + "/three/c.txt", "c");
        platform::DiscardFolder next(root, ".discard-");
        ASSERT_TRUE(platform::discardTree(root + "/three", next, &error)) << error;
        EXPECT_TRUE(next.remove([] { return true; }, &error)) << error;
        // What is left: the person's files, the earlier version's folder, the trees not yet set
        // aside whole, and at most one empty folder of the killed run's.
        int emptyLeft = 0;
        for (const auto& entry : fs::directory_iterator(root)) {
            const std::string name = entry.path().filename().string();
            if (name == "new" || name == "notes.txt" || name == "discarded") continue;
            if (name == "one" || name == "two") {
                EXPECT_EQ(testsupport::readFile(entry.path().string() + "/a.txt"), "a");
                EXPECT_EQ(testsupport::readFile(entry.path().string() + "/sub/b.txt"), "b");
                continue;
            }
            ASSERT_EQ(name.rfind(".discard-", 0), 0u) << name;
            EXPECT_TRUE(fs::is_empty(entry.path())) << name << " holds something";
            ++emptyLeft;
        }
        EXPECT_LE(emptyLeft, 1);
        EXPECT_EQ(testsupport::readFile(root + "/notes.txt"), "a person's notes");
        EXPECT_EQ(testsupport::readFile(root + "/discarded/old.txt"), "an earlier version's");
        if (!killed) break;
    }
}

// What a program made is taken away from its path only while the path still names it: a file
// or an empty folder goes, a folder of files goes into the discard folder; a file or folder put
// at the path in its place, or the made folder moved elsewhere, stays where it is.
TEST_F(FolderExchangeTest, AMadeEntryIsTakenOnlyWhileItsPathStillNamesIt) {
    struct Case {
        const char* name;
        bool folder;     // the entry made is a folder (of one file), else a file
        bool replaced;   // someone put a folder of theirs at its name after it was made
        bool empty;      // the folder made holds nothing
    };
    const Case cases[] = {
        {"a file", false, false, false},           {"a folder", true, false, false},
        {"an empty folder", true, false, true},    {"a file, replaced", false, true, false},
        {"a folder, replaced", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useCase(std::string("made ") + c.name);
        const std::string path = root + "/7.staging";
        if (!c.folder) testsupport::writeFile(path, "made");
        else if (c.empty) fs::create_directories(path);
        else testsupport::writeFile(path + "/made.txt", "made");
        platform::HeldEntry made;
        ASSERT_TRUE(made.hold(path));
        if (c.replaced) {
            fs::rename(path, root + "/moved");
            testsupport::writeFile(path + "/notes.txt", "mine");
        }
        const auto theirs = testsupport::snapshotFolder(root);
        platform::DiscardFolder discard(root, ".discard-");
        std::string error;
        EXPECT_TRUE(platform::takeMadeEntry(made, path, discard, &error)) << error;
        if (c.replaced) {
            EXPECT_EQ(testsupport::snapshotFolder(root), theirs);
            continue;
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        EXPECT_EQ(discard.exists(), c.folder && !c.empty);
    }
}

// Emptying removes every entry below the folder (the folder stays) and follows no link; the
// caller's answer before each entry can stop it, leaving exactly the rest.
TEST_F(FolderExchangeTest, EmptyingAFolderTreeRemovesAllBelowItFollowsNoLinkAndStopsWhenAsked) {
    const std::string tree = root + "/tree";
    fs::create_directories(tree + "/a/b/c");
    fs::create_directories(tree + "/empty");
    testsupport::writeFile(tree + "/top.txt", "1");
    testsupport::writeFile(tree + "/a/one.txt", "2");
    testsupport::writeFile(tree + "/a/b/c/deep.txt", "3");
    fs::create_directories(root + "/elsewhere/inner");
    testsupport::writeFile(root + "/elsewhere/inner/kept.txt", "kept");
    fs::create_directory_symlink(root + "/elsewhere", tree + "/a/folder-link");
    fs::create_symlink(root + "/elsewhere/inner/kept.txt", tree + "/file-link");
    int asked = 0;
    EXPECT_TRUE(platform::emptyFolderTree(tree, [&] { return ++asked > 0; }));
    EXPECT_TRUE(fs::is_directory(tree));
    EXPECT_TRUE(fs::is_empty(tree));
    EXPECT_EQ(asked, 9) << "once before each entry";
    EXPECT_EQ(testsupport::readFile(root + "/elsewhere/inner/kept.txt"), "kept");
    EXPECT_TRUE(platform::emptyFolderTree(root + "/missing", [] { return true; }));

    for (int i = 0; i < 20; ++i) testsupport::writeFile(tree + "/f" + std::to_string(i), "x");
    asked = 0;
    EXPECT_FALSE(platform::emptyFolderTree(tree, [&] { return ++asked <= 5; }));
    EXPECT_EQ(asked, 6);
    EXPECT_EQ(std::distance(fs::directory_iterator(tree), fs::directory_iterator()), 15);
}

// A folder opened before is removed through that open folder: all it holds (no link
// followed), then itself. A person's folder put at its path before the removal, or during it
// (after the path was checked, or after the contents went), stays with all it holds; the
// folder that was opened, wherever it went, is emptied all the same.
TEST_F(FolderExchangeTest, AnOpenFolderIsRemovedThroughItsHandleAndAFolderPutAtItsPathStays) {
    using Step = platform::FolderRemovalStep;
    struct Case {
        const char* name;
        bool swapBefore;           // the person's folder is there before the removal starts
        bool swapAt;               // ... or is put there at `step`
        Step step;
        bool personsFolderHolds;   // the person's folder holds a file (else it is empty)
    };
    const Case cases[] = {
        {"nothing swapped", false, false, Step::PathChecked, true},
        {"swapped before", true, false, Step::PathChecked, true},
        {"swapped after the check", false, true, Step::PathChecked, true},
        {"empty one swapped after the check", false, true, Step::PathChecked, false},
        {"swapped after the contents went", false, true, Step::ContentsRemoved, true},
        {"empty one swapped after the contents went", false, true, Step::ContentsRemoved, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useCase(c.name);
        const std::string report = root + "/report", aside = root + "/aside", persons = root + "/persons";
        fs::create_directories(report + "/sub");
        testsupport::writeFile(report + "/report.txt", "crash");
        testsupport::writeFile(report + "/sub/slot.dat", "slot");
        testsupport::writeFile(root + "/outside.txt", "outside");
        fs::create_symlink(root + "/outside.txt", report + "/linked.txt");
        fs::create_directories(persons);
        if (c.personsFolderHolds) testsupport::writeFile(persons + "/notes.txt", "mine");
        platform::FolderHandle opened;
        ASSERT_TRUE(opened.open(report));
        const auto swap = [&] {
            fs::rename(report, aside);
            fs::rename(persons, report);
        };
        if (c.swapBefore) swap();
        int steps = 0;
        platform::setFolderRemovalHookForTests([&](Step step) {
            ++steps;
            if (c.swapAt && step == c.step) swap();
        });

        const bool removed = platform::removeOpenFolderTree(opened, report);
        platform::setFolderRemovalHookForTests(nullptr);
        EXPECT_EQ(testsupport::readFile(root + "/outside.txt"), "outside");
        if (!c.swapBefore && !c.swapAt) {
            EXPECT_TRUE(removed);
            EXPECT_EQ(steps, 2);
            EXPECT_FALSE(fs::exists(fs::symlink_status(report)));
            continue;
        }
        EXPECT_FALSE(removed);
        ASSERT_TRUE(fs::is_directory(fs::symlink_status(report)));
        const testsupport::FolderSnapshot personsOwn =
            c.personsFolderHolds ? testsupport::FolderSnapshot{{"notes.txt", "file:mine"}} : testsupport::FolderSnapshot{};
        EXPECT_EQ(testsupport::snapshotFolder(report), personsOwn);
        if (c.swapBefore) {
            // Found elsewhere before anything went: nothing is removed at all.
            EXPECT_EQ(steps, 0);
            EXPECT_EQ(testsupport::readFile(aside + "/sub/slot.dat"), "slot");
        } else {
            EXPECT_TRUE(fs::is_empty(aside));
        }
    }
}

// A removal the file system refuses names the first entry that stayed and the system's cause;
// one that was stopped, or went through, names none.
TEST_F(FolderExchangeTest, ARefusedEmptyingNamesWhatStayedAndWhy) {
    const std::string tree = root + "/tree";
    fs::create_directories(tree + "/a");
    testsupport::writeFile(tree + "/a/one.txt", "1");
    testsupport::writeFile(root + "/plain.txt", "no folder");
    std::string error;
    EXPECT_FALSE(platform::emptyFolderTree(root + "/plain.txt", [] { return true; }, &error));
    EXPECT_EQ(error, "cannot open " + root + "/plain.txt: Not a directory");

    platform::setFolderEmptyingFailsForTests(true);
    error.clear();
    const bool emptied = platform::emptyFolderTree(tree, [] { return true; }, &error);
    platform::setFolderEmptyingFailsForTests(false);
    EXPECT_FALSE(emptied);
    EXPECT_EQ(error, "cannot remove " + tree + "/a: Permission denied");

    error.clear();
    EXPECT_FALSE(platform::emptyFolderTree(tree, [] { return false; }, &error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(platform::emptyFolderTree(tree, [] { return true; }, &error));
    EXPECT_EQ(error, "");
}

} // namespace
