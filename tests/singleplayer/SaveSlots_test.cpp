// Save slots: a save holds the player file, the session copies and the live map; a save
// that fails at any step and is answered No leaves the previous slot byte-identical and no
// working folder, Yes retries; a link among the session copies is named as in the way; a slot left half-swapped is restored; a load refuses missing,
// damaged and newer slots and a failed copy with the game's files untouched, shows the
// camera notice for old saves, and copies only plain files before the restart; an earlier
// version's folder at the fixed names it worked under (".tmp", ".old", ".new") stays as it
// is and is in nobody's way, a link or file at a slot's name is named as in the way, while
// what a killed save of the game's left is put back or goes.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "actor/ActorFixture.h"
#include "engine/EngineFixture.h"
#include "engine/Options.h"
#include "platform/FileSystemChanges.h"
#include "platform/SafeWrite.h"
#include "platform/TempFiles.h"
#include "singleplayer/PlayerFile.h"
#include "singleplayer/PlayerFileWriters.h"
#include "support/DrawsNotKept.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace {

using namespace playerfile;
namespace fs = std::filesystem;

const char* const kRetryText =
    "Error saving game. This slot may now be corrupted. Check that the disk is not full. Retry?";

void writeSlotFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string withoutSlash(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

// The names in a folder of the game's, its stamp (what marks the folder the game's) left out.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != platform::folderStampName()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What stands beside a folder under a name that begins with its own ("slot2.saving-a1b2c3",
// "tempsave.loading-..."): the working folders a save or load left.
std::vector<std::string> namesBeside(const std::string& folder) {
    const fs::path path(withoutSlash(folder));
    const std::string prefix = path.filename().string() + ".";
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

// A whole save's files, byte for byte, without the game's stamp: a save the recovery leaves
// where it lies and names to the player is the player's from then on, its stamp taken off.
testsupport::FolderSnapshot savedGameIn(const std::string& folder) {
    testsupport::FolderSnapshot snapshot = testsupport::snapshotFolder(folder);
    snapshot.erase(platform::folderStampName());
    return snapshot;
}

class SaveSlotsTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        testsupport::freshSession();
        // A view whose boxes the test answers.
        currentWorld = nullptr;
        delete world_;
        delete view_;
        ScriptedView script;
        script.onMessageBox = [this](const std::string& caption, const std::string& text, bool okOnly) {
            boxes.push_back(caption + "|" + text);
            if (okOnly) return true;
            if (answers.empty()) return false;
            const bool answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        testsupport::keepNoDraws(script); // no test here reads the draws
        useScriptedViewForTests(script);
        view_ = new View();
        world_ = new World(view_, false);
        currentWorld = world_;
        theView = view_;
        addRace(1, "Human");
        Actor* player = world_->createBot(kPlayerId, 1, 1.0, 2.0);
        getSinglePlayer().setPlayer(player);
        getSinglePlayer().mapName = "village.map";
        getSinglePlayer().mapCopyName = "village.map";
        copies = getUserSavePath("tempsave/");
        fs::create_directories(copies);
        writeSlotFile(copies + "visited.map", {1, 2, 3});
        getGameLog().flush();
    }
    void TearDown() override {
        platform::setSafeWritesFailForTests(false);
        theView = nullptr;
        testsupport::freshSession();
        ActorFixture::TearDown();
        std::error_code ec;
        fs::remove_all(fs::path(withoutSlash(copies)).parent_path(), ec);
    }

    std::string loggedAndFlushed() {
        const std::string text = getGameLog().text();
        getGameLog().flush();
        return text;
    }

    std::string copies;
    std::vector<std::string> boxes;
    std::vector<bool> answers;
};

TEST_F(SaveSlotsTest, SlotFoldersHaveTheirNames) {
    EXPECT_TRUE(getSaveSlotFolder(7).ends_with("/mainmod/slot7/"));
    EXPECT_TRUE(getSaveSlotFolder(-1).ends_with("/mainmod/autosave/"));
    EXPECT_TRUE(getSaveSlotFolder(-2).ends_with("/mainmod/quicksave/"));
    EXPECT_TRUE(getSaveSlotFolder(-3).ends_with("/mainmod/timedsave/"));
    EXPECT_TRUE(copies.ends_with("/mainmod/tempsave/"));
}

TEST_F(SaveSlotsTest, ASaveHoldsThePlayerFileTheCopiesAndTheLiveMap) {
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 2));
    const std::string slot = getSaveSlotFolder(2);
    const std::vector<std::string> names = namesIn(slot);
    EXPECT_EQ(names, (std::vector<std::string>{"player.dat", "village.map", "visited.map"}));
    EXPECT_EQ(testsupport::readFile(slot + "visited.map"), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(namesBeside(slot), std::vector<std::string>{});
    EXPECT_EQ(getOptions().currentSaveSlot, 2);
    EXPECT_EQ(getOptions().lastSaveSlot, 2);
    EXPECT_TRUE(boxes.empty());

    // Saving into the same slot again replaces it whole.
    fs::remove(copies + "visited.map");
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 2));
    EXPECT_FALSE(fs::exists(slot + "visited.map"));
    EXPECT_TRUE(fs::exists(slot + "player.dat"));
}

// A save copies the session's maps themselves, never what a link among them points to: a
// link there is none of the game's and may stand where a copy was, so the save names it as
// in the way and says nothing saved (No keeps the previous slot); the file outside stays as
// it is. Once the link is moved away, the save goes through. (A file's second name is no
// link: SessionCopies_test.cpp.)
TEST_F(SaveSlotsTest, ALinkAmongTheSessionCopiesIsNamedAsInTheWay) {
    const std::string outside = withoutSlash(copies) + "-outside.map";
    writeSlotFile(outside, {6, 6});
    struct LinkCase {
        const char* name;
        std::string target;
        std::string link;
    };
    const LinkCase cases[] = {
        {"a link to a map outside", outside, "linked.map"},
        {"a dangling link", copies + "gone.map", "dangling.map"},
        {"a link to a folder outside", fs::path(outside).parent_path().string(), "sub"},
    };
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 2));
    const std::string slot = getSaveSlotFolder(2);
    const std::vector<std::string> saved = namesIn(slot);
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::makeLink(c.target, copies + c.link);
        boxes.clear();
        answers = {false};
        EXPECT_FALSE(SaveGame(&getSinglePlayer(), 2));
        EXPECT_EQ(boxes, std::vector<std::string>{"Error|Error saving game. The link " + copies + c.link +
                                                  " is in the way: the game did not make it and leaves it as it is. "
                                                  "Move it elsewhere to save here. Retry?"});
        EXPECT_EQ(namesIn(slot), saved);
        EXPECT_TRUE(fs::is_symlink(copies + c.link));
        fs::remove(copies + c.link);
    }
    EXPECT_EQ(testsupport::readFile(outside), std::string("\x06\x06", 2));
    boxes.clear();
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 2));
    EXPECT_TRUE(boxes.empty());
    fs::remove(outside);
}

TEST_F(SaveSlotsTest, WithoutAPlayerNothingIsSaved) {
    getSinglePlayer().playerId = -1;
    EXPECT_FALSE(SaveGame(&getSinglePlayer(), 1));
    EXPECT_FALSE(fs::exists(getSaveSlotFolder(1) + "player.dat"));
}

// Each way a save can fail: answered No, the previous slot is byte-identical and the
// temporary folder gone; answered Yes once, the step is tried again.
TEST_F(SaveSlotsTest, AFailedSaveAnsweredNoKeepsThePreviousSlot) {
    struct FailCase {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        const char* text;  // the retry box's
    };
    // A copy's folder that cannot be made names that cause, never a full disk; so does a
    // player file that cannot be written.
    const char* const notAFolder = "Error saving game. This slot may now be corrupted. Not a directory. Retry?";
    const char* const aFolder = "Error saving game. This slot may now be corrupted. Is a directory. Retry?";
    const std::vector<FailCase> cases = {
        {"player file", [] { platform::setSafeWritesFailForTests(true); },
         [] { platform::setSafeWritesFailForTests(false); }, kRetryText},
        // A copy in a sub folder named as the player file: the player file, written last,
        // finds that folder at its name.
        {"map copy", [this] { writeSlotFile(copies + "player.dat/inner.map", {4}); },
         [this] { fs::remove_all(copies + "player.dat"); }, aFolder},
        // The live map's folder cannot be made: a copy stands at its name.
        {"live map", [] { getSinglePlayer().mapCopyName = "visited.map/inner.map"; },
         [] { getSinglePlayer().mapCopyName = "village.map"; }, notAFolder},
    };
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 3));
    const std::string slot = getSaveSlotFolder(3);
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(slot);
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        getOptions().currentSaveSlot = -1;
        boxes.clear();
        answers = {true, false};  // once more, then give up
        c.breakIt();
        EXPECT_FALSE(SaveGame(&getSinglePlayer(), 3));
        c.mendIt();
        EXPECT_EQ(boxes, (std::vector<std::string>(2, std::string("Error|") + c.text)));
        EXPECT_EQ(testsupport::snapshotFolder(slot), before);
        EXPECT_EQ(namesBeside(slot), std::vector<std::string>{});
        EXPECT_EQ(getOptions().currentSaveSlot, 3);  // set first, whatever happens
    }
}

// A save cut short between the two renames of a swap (where the file system cannot swap in
// one step) leaves the old slot aside; the next save puts it back first, and what the killed
// save left beside it (its working folder, made as a save makes it, empty) goes.
TEST_F(SaveSlotsTest, ASlotLeftHalfSwappedIsRestoredFirst) {
    for (const char* aside : {".aside-abc123"}) {
        SCOPED_TRACE(aside);
        ASSERT_TRUE(SaveGame(&getSinglePlayer(), 5));
        const std::string slot = getSaveSlotFolder(5);
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(slot);
        fs::rename(withoutSlash(slot), withoutSlash(slot) + aside);  // a swap cut short after its first rename
        {
            platform::FolderInUse leftover;  // the killed save's working folder
            ASSERT_TRUE(leftover.createUnique(fs::path(withoutSlash(slot)).parent_path().string(), "slot5.saving-"));
        }
        platform::setSafeWritesFailForTests(true);
        EXPECT_FALSE(SaveGame(&getSinglePlayer(), 5));
        platform::setSafeWritesFailForTests(false);
        EXPECT_EQ(testsupport::snapshotFolder(slot), before);
        EXPECT_EQ(namesBeside(slot), std::vector<std::string>{});
    }
}

// Whole saves lying beside a missing slot under working names (a first save cut short just
// before its rename; saves cut short more than once): the one there is takes the slot's
// place; where nothing tells which is the newest, each stays where it lies, none removed, and
// the log names each with how to play it. The start's recovery, as the menu runs it. A
// second name a person gave the save's player file elsewhere (a hard link) leaves it the
// save's own, as everywhere in the game's folders; a link at its name is followed by no look
// at the save, so that folder holds no save to put back, and the file it points to stays.
TEST_F(SaveSlotsTest, WholeSavesBesideAMissingSlotArePutBackOrStayNamed) {
    enum class PlayerFile { Own, AlsoNamedElsewhere, LinkToOneElsewhere };
    struct BesideCase {
        const char* name;
        std::vector<const char*> left;  // working names the slot's whole saves lie under
        bool putBack;                   // the one of them takes the slot's place
        PlayerFile player = PlayerFile::Own;  // how the first one's player file lies
    };
    const BesideCase cases[] = {
        {"one save's own folder", {".saving-aaaaaa"}, true},
        {"one save's own folder, its player file also named elsewhere", {".saving-aaaaaa"}, true,
         PlayerFile::AlsoNamedElsewhere},
        {"one save's own folder, its player file a link to one elsewhere", {".saving-aaaaaa"}, false,
         PlayerFile::LinkToOneElsewhere},
        {"two saves' own folders", {".saving-aaaaaa", ".saving-bbbbbb"}, false},
        {"two old slots aside", {".aside-aaaaaa", ".aside-bbbbbb"}, false},
    };
    // A slot of its own for each case, and none another test names: a leftover is named in the
    // log once a run.
    int32_t number = 40;
    for (const BesideCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string slot = withoutSlash(getSaveSlotFolder(++number));
        const std::string other = withoutSlash(getSaveSlotFolder(30));
        const std::string elsewhere = fs::path(slot).parent_path().string() + "/player-of-slot" + std::to_string(number);
        std::vector<std::pair<std::string, testsupport::FolderSnapshot>> left;
        for (const char* suffix : c.left) {
            getSinglePlayer().getPlayer()->x += 1.0f;  // each save differs
            ASSERT_TRUE(SaveGame(&getSinglePlayer(), 30));
            fs::rename(other, slot + suffix);  // as made there, with its stamp
            left.push_back({slot + suffix, savedGameIn(slot + suffix)});
        }
        const std::string playerFile = left[0].first + "/player.dat";
        if (c.player == PlayerFile::AlsoNamedElsewhere) fs::create_hard_link(playerFile, elsewhere);
        if (c.player == PlayerFile::LinkToOneElsewhere) {
            fs::rename(playerFile, elsewhere);
            testsupport::makeLink(elsewhere, playerFile);
        }
        const std::string elsewhereBytes = c.player == PlayerFile::Own ? "" : testsupport::readFile(elsewhere);
        getGameLog().flush();
        recoverSaveSlotFolder(slot + "/");  // as the menu does before it shows the slots
        const std::string logged = loggedAndFlushed();
        if (c.player != PlayerFile::Own) EXPECT_EQ(testsupport::readFile(elsewhere), elsewhereBytes);
        if (c.player == PlayerFile::LinkToOneElsewhere) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(slot)));
            continue;
        }
        if (c.putBack) {
            EXPECT_EQ(savedGameIn(slot), left[0].second);
            EXPECT_FALSE(fs::exists(left[0].first));
            continue;
        }
        EXPECT_FALSE(fs::exists(slot));
        for (const auto& [path, before] : left) {
            EXPECT_EQ(savedGameIn(path), before) << path;
            EXPECT_NE(logged.find(path + " holds a saved game that a save cut short left beside " + slot +
                                  "; the game leaves it as it is. More than one lies beside the missing slot and the "
                                  "game cannot tell which is the newest. To play it, rename it to " +
                                  fs::path(slot).filename().string()),
                      std::string::npos)
                << logged;
        }
        // Named to the player, they are the player's: a save to the slot and the next look at it
        // take none of them.
        ASSERT_TRUE(SaveGame(&getSinglePlayer(), number));
        recoverSaveSlotFolder(slot + "/");
        for (const auto& [path, before] : left) EXPECT_EQ(savedGameIn(path), before) << path;
    }
}

// The one whole save beside a missing slot that cannot take the slot's place (something
// took the name first) stays where it lies, named: nothing whole goes while its slot is
// missing, and what took the name stays too.
std::string nameTakenDuringPutBack;
void takeTheSlotsName() {
    if (nameTakenDuringPutBack.empty()) return;
    const std::string path = nameTakenDuringPutBack;
    nameTakenDuringPutBack.clear();
    writeSlotFile(path, {'m', 'i', 'n', 'e'});
}

TEST_F(SaveSlotsTest, AWholeSaveThatCannotTakeTheSlotsPlaceStays) {
    const std::string slot = withoutSlash(getSaveSlotFolder(24));
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 30));
    fs::rename(withoutSlash(getSaveSlotFolder(30)), slot + ".saving-aaaaaa");  // as made there, stamped
    const testsupport::FolderSnapshot before = savedGameIn(slot + ".saving-aaaaaa");
    nameTakenDuringPutBack = slot;
    platform::setFileSystemChangeHookForTests(takeTheSlotsName);
    recoverSaveSlotFolder(slot + "/");
    platform::setFileSystemChangeHookForTests(nullptr);
    ASSERT_TRUE(nameTakenDuringPutBack.empty()) << "the put-back made no change to the file system";
    EXPECT_EQ(savedGameIn(slot + ".saving-aaaaaa"), before);
    EXPECT_TRUE(fs::is_regular_file(slot));
    const std::string logged = loggedAndFlushed();
    EXPECT_NE(logged.find(slot + ".saving-aaaaaa holds a saved game that a save cut short left beside " + slot +
                          "; the game leaves it as it is. To play it, move " + slot +
                          " elsewhere, then rename this folder to " + fs::path(slot).filename().string()),
              std::string::npos)
        << logged;
}

// The tidy of what killed saves and loads left takes only the game's own working folders that
// no running game holds: a person's folder or file at a working folder's name (no stamp), a
// copy of one of the game's, and a working folder a running save still holds all stay byte
// for byte.
TEST_F(SaveSlotsTest, TheTidyOfWorkingFoldersTakesOnlyTheGamesOwnUnheld) {
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 5));
    const std::string slot = getSaveSlotFolder(5);
    const std::string parent = fs::path(withoutSlash(slot)).parent_path().string();
    writeSlotFile(parent + "/slot5.saving-mine01/notes.txt", {'m', 'i', 'n', 'e'});
    writeSlotFile(parent + "/slot5.aside-mine02", {'f', 'i', 'l', 'e'});
    writeSlotFile(parent + "/tempsave.loading-mine03/player.dat", {1});
    std::string leftName;  // a killed save's, which goes
    {
        platform::FolderInUse left;
        ASSERT_TRUE(left.createUnique(parent, "slot5.saving-"));
        leftName = fs::path(left.path()).filename().string();
        fs::copy(left.path(), parent + "/slot5.saving-copy04", fs::copy_options::recursive);
    }
    platform::FolderInUse held;
    ASSERT_TRUE(held.createUnique(parent, "slot5.saving-"));
    const std::string heldName = fs::path(held.path()).filename().string();
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(parent);
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 5));
    platform::setSafeWritesFailForTests(true); // the load stops after its tidy
    EXPECT_FALSE(LoadGame(&getSinglePlayer(), 5));
    platform::setSafeWritesFailForTests(false);
    std::vector<std::string> beside = namesBeside(slot);
    std::sort(beside.begin(), beside.end());
    std::vector<std::string> expected = {"slot5.aside-mine02", "slot5.saving-copy04", "slot5.saving-mine01", heldName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(beside, expected);
    for (const auto& [path, what] : before) {
        const bool changes = path.rfind("slot5/", 0) == 0 || path == "slot5" || path.rfind("tempsave/", 0) == 0 ||
                             path == "tempsave" || path.rfind(leftName, 0) == 0;
        if (changes) continue;
        const testsupport::FolderSnapshot now = testsupport::snapshotFolder(parent);
        EXPECT_EQ(now.count(path) ? now.at(path) : std::string("(gone)"), what) << path;
    }
    EXPECT_EQ(namesBeside(copies), std::vector<std::string>{"tempsave.loading-mine03"});
}

// A folder at each fixed name an earlier version worked under (its leftover, or a person's;
// unstamped): never in the way now, as each save and load works under names of its own. The
// save goes through without a box, the folder stays byte for byte and is named in the log
// once (not at every save). A slot missing beside its ".old" stays missing ("Saved game not
// found!"): nothing shows the ".old" the game's.
TEST_F(SaveSlotsTest, AnEarlierVersionsFolderAtTheOldWorkingNamesIsNotInTheWay) {
    struct EarlierFolderCase {
        const char* name;
        const char* suffix;  // after the slot's folder
        bool slotMissing;    // the slot's folder is gone, as after an earlier version's swap cut short
        int32_t slotNumber;  // a slot of its own: a folder is named once a run
    };
    const EarlierFolderCase cases[] = {
        {"slot.tmp", ".tmp", false, 11},
        {"slot.old beside the slot", ".old", false, 12},
        {"slot.old without the slot", ".old", true, 13},
    };
    for (const EarlierFolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t number = c.slotNumber;
        const std::string slot = getSaveSlotFolder(number);
        ASSERT_TRUE(SaveGame(&getSinglePlayer(), number));
        const std::string earlier = withoutSlash(slot) + c.suffix;
        std::error_code ec;
        fs::remove_all(earlier, ec);
        writeSlotFile(earlier + "/notes.txt", {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'});
        writeSlotFile(earlier + "/player.dat", {1});
        if (c.slotMissing) fs::remove_all(slot);
        const testsupport::FolderSnapshot earlierBefore = testsupport::snapshotFolder(earlier);
        const testsupport::FolderSnapshot copiesBefore = testsupport::snapshotFolder(copies);
        boxes.clear();
        getGameLog().flush();
        if (c.slotMissing) {
            EXPECT_FALSE(LoadGame(&getSinglePlayer(), number));
            EXPECT_NE(getGameLog().text().find("Saved game not found!"), std::string::npos);
            EXPECT_EQ(testsupport::snapshotFolder(copies), copiesBefore);
            EXPECT_FALSE(currentWorld->stopRequest);
        }
        EXPECT_TRUE(SaveGame(&getSinglePlayer(), number));
        EXPECT_TRUE(SaveGame(&getSinglePlayer(), number));
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
        EXPECT_EQ(namesIn(slot), (std::vector<std::string>{"player.dat", "village.map", "visited.map"}));
        const std::string logged = loggedAndFlushed();
        const std::string named = earlier + " holds no whole saved game";
        const std::size_t at = logged.find(named);
        EXPECT_NE(at, std::string::npos) << logged;
        if (at != std::string::npos) EXPECT_EQ(logged.find(named, at + 1), std::string::npos) << "named twice";
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(earlier)));
        EXPECT_EQ(testsupport::snapshotFolder(earlier), earlierBefore);
        fs::remove_all(earlier);
    }
}

// What the previous version's save left when it was cut short between its two renames over
// a slot an even earlier version wrote: the slot missing, the old save moved to "<slot>.old"
// (unstamped) and the new one whole at "<slot>.tmp" (stamped, as that version made it). The
// start's recovery, as the menu runs it, puts the new save in the slot's place; the old one
// stays byte for byte, and the log says what it holds and how to play it. No save is removed
// or hidden, also by the saves that follow.
TEST_F(SaveSlotsTest, ThePreviousVersionsSaveCutShortBetweenItsRenamesLosesNoSave) {
    const std::string slot = getSaveSlotFolder(7);
    const std::string old = withoutSlash(slot) + ".old";
    const std::string tmp = withoutSlash(slot) + ".tmp";
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 7));
    fs::rename(withoutSlash(slot), old);
    fs::remove(old + "/" + platform::folderStampName());
    getSinglePlayer().getPlayer()->x = 9.0f;  // the new save differs from the old
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 7));
    fs::rename(withoutSlash(slot), tmp);
    const testsupport::FolderSnapshot oldSave = testsupport::snapshotFolder(old);
    const testsupport::FolderSnapshot newSave = testsupport::snapshotFolder(tmp);
    ASSERT_NE(oldSave.at("player.dat"), newSave.at("player.dat"));
    getGameLog().flush();
    recoverSaveSlotFolder(slot);  // as the menu does before it shows the slots
    EXPECT_EQ(testsupport::snapshotFolder(slot), newSave);
    EXPECT_EQ(testsupport::snapshotFolder(old), oldSave);
    EXPECT_FALSE(fs::exists(tmp));
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 7));
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 7));
    EXPECT_EQ(testsupport::snapshotFolder(old), oldSave);
    EXPECT_TRUE(boxes.empty());
    const std::string logged = loggedAndFlushed();
    EXPECT_NE(logged.find("Put the saved game " + tmp + " back in its slot's place " + withoutSlash(slot)),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find(old + " holds a saved game (an earlier version of the game worked under this name); the "
                                "game leaves it as it is. To play it, move " +
                          withoutSlash(slot) + " elsewhere, then rename this folder to slot7"),
              std::string::npos)
        << logged;
    EXPECT_EQ(logged.find("can be removed"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("did not make it"), std::string::npos) << logged;
}

// A person's backup made by moving a slot to "<slot>.old" keeps the slot's stamp: the saves to
// that slot that follow, with the slot missing and then beside a new slot, leave the person's
// folder byte for byte (neither put back and saved over nor removed), and the log says where
// the saved game lies and how to play it.
TEST_F(SaveSlotsTest, APersonsSlotMovedToOldStaysThroughTheSavesThatFollow) {
    const std::string slot = getSaveSlotFolder(8);
    const std::string backup = withoutSlash(slot) + ".old";
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 8));
    fs::rename(withoutSlash(slot), backup);
    const testsupport::FolderSnapshot persons = testsupport::snapshotFolder(backup);
    ASSERT_TRUE(persons.count(platform::folderStampName()));
    getGameLog().flush();
    getSinglePlayer().getPlayer()->x = 9.0f;
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 8));
    EXPECT_EQ(testsupport::snapshotFolder(backup), persons);
    EXPECT_NE(testsupport::readFile(slot + "player.dat"), persons.at("player.dat"));
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 8));
    EXPECT_EQ(testsupport::snapshotFolder(backup), persons);
    EXPECT_TRUE(boxes.empty());
    const std::string logged = loggedAndFlushed();
    EXPECT_NE(logged.find(backup + " holds a saved game (an earlier version of the game worked under this name); "
                                   "the game leaves it as it is. To play it, rename it to slot8"),
              std::string::npos)
        << logged;
    EXPECT_EQ(logged.find("can be removed"), std::string::npos) << logged;
}

// A person's file or link at a slot's name is in the way of a save there: named, and left
// as it is (the link's folder byte for byte).
TEST_F(SaveSlotsTest, APersonsLinkOrFileAtASlotsNameStaysAndIsNamed) {
    const std::string slot = withoutSlash(getSaveSlotFolder(5));
    const std::string persons = withoutSlash(copies) + "-persons";
    writeSlotFile(persons + "/player.dat", {1, 2});
    struct InTheWayCase {
        const char* name;
        std::function<void()> place;
        const char* reason;
    };
    const InTheWayCase cases[] = {
        {"a link", [&] { testsupport::makeLink(persons, slot); }, "is in the way: it is a link"},
        {"a file", [&] { writeSlotFile(slot, {7}); }, "is in the way: the game did not make it"},
    };
    for (const InTheWayCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.place();
        const testsupport::FolderSnapshot personsBefore = testsupport::snapshotFolder(persons);
        const fs::file_status before = fs::symlink_status(slot);
        boxes.clear();
        answers = {false};
        EXPECT_FALSE(SaveGame(&getSinglePlayer(), 5));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Error saving game. The folder " + slot + " " + c.reason), std::string::npos) << boxes[0];
        EXPECT_EQ(fs::symlink_status(slot).type(), before.type());
        EXPECT_EQ(testsupport::snapshotFolder(persons), personsBefore);
        fs::remove(slot);
    }
    fs::remove_all(persons);
}

// A slot an earlier version wrote (no stamp: made before the game marked its folders) is
// saved over as before, the earlier slot gone whole, nothing left beside it.
TEST_F(SaveSlotsTest, ASlotOfAnEarlierVersionIsSavedOver) {
    const std::string slot = getSaveSlotFolder(6);
    writeSlotFile(slot + "player.dat", {1, 2});
    writeSlotFile(slot + "earlier.map", {3});
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 6));
    EXPECT_EQ(namesIn(slot), (std::vector<std::string>{"player.dat", "village.map", "visited.map"}));
    EXPECT_EQ(namesBeside(slot), std::vector<std::string>{});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SaveSlotsTest, LoadRefusesMissingDamagedAndNewerSlotsTouchingNothing) {
    PlayerFileData good;
    good.mapName = "village.map";
    struct LoadCase {
        const char* name;
        std::function<std::vector<uint8_t>()> file;  // empty: no player file
        const char* message;
    };
    PlayerFileData badName = good;
    badName.mapName = "../../outside.map";
    const std::vector<LoadCase> cases = {
        {"missing", [] { return std::vector<uint8_t>(); }, "Saved game not found!"},
        {"version 52", [&] {
             std::vector<uint8_t> f = playerFileBytes(good);
             f[4] = 52;
             return f;
         }, kNewerMessage},
        {"actor records 196", [&] {
             std::vector<uint8_t> f = playerFileBytes(good);
             f[5] = 196;  // the u16 after the version
             return f;
         }, kNewerMessage},
        {"maps 24", [&] {
             std::vector<uint8_t> f = playerFileBytes(good);
             f[7] = 24;
             return f;
         }, kNewerMessage},
        {"cut", [&] {
             std::vector<uint8_t> f = playerFileBytes(good);
             f.resize(f.size() / 2);
             return f;
         }, kBrokenMessage},
        {"count past the end", [&] {
             std::vector<uint8_t> f = playerFileBytes(good);
             f[f.size() - 1] = 9;  // the waiting-script count
             return f;
         }, kBrokenMessage},
        {"map name outside the maps", [&] { return playerFileBytes(badName); }, kBrokenMessage},
    };
    const testsupport::FolderSnapshot copiesBefore = testsupport::snapshotFolder(copies);
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string slot = getSaveSlotFolder(6);
        fs::remove_all(slot);
        const std::vector<uint8_t> file = c.file();
        if (!file.empty()) writeSlotFile(slot + "player.dat", file);
        getGameLog().flush();
        EXPECT_FALSE(LoadGame(&getSinglePlayer(), 6));
        EXPECT_NE(loggedAndFlushed().find(c.message), std::string::npos);
        EXPECT_EQ(testsupport::snapshotFolder(copies), copiesBefore);
        EXPECT_EQ(currentWorld, world_);
        EXPECT_FALSE(currentWorld->stopRequest);
        EXPECT_EQ(getOptions().currentSaveSlot, 6);
    }
}

TEST_F(SaveSlotsTest, AFailedLoadCopyLeavesTheSessionCopiesAsTheyWere) {
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 8));
    writeSlotFile(copies + "other.map", {9, 9});
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(copies);
    platform::setSafeWritesFailForTests(true);
    getGameLog().flush();
    EXPECT_FALSE(LoadGame(&getSinglePlayer(), 8));
    platform::setSafeWritesFailForTests(false);
    EXPECT_NE(loggedAndFlushed().find("Error loading game. Please retry. Check that the disk is not full."),
              std::string::npos);
    EXPECT_EQ(testsupport::snapshotFolder(copies), before);
    EXPECT_EQ(namesBeside(copies), std::vector<std::string>{});
    EXPECT_FALSE(currentWorld->stopRequest);
}

TEST_F(SaveSlotsTest, AnOldSaveShowsTheCameraNoticeFirst) {
    PlayerFileData d;
    d.mapName = "village.map";
    for (uint8_t v : {uint8_t(48), uint8_t(49), uint8_t(30)}) {
        SCOPED_TRACE(int(v));
        const std::vector<uint8_t> payload =
            v >= 43 ? playerfiletest::versionedPayload(d, v) : playerfiletest::oldPayload(d, v);
        writeSlotFile(getSaveSlotFolder(9) + "player.dat", playerfiletest::withLength(payload.data(), payload.size()));
        boxes.clear();
        platform::setSafeWritesFailForTests(true);  // stop before the restart
        EXPECT_FALSE(LoadGame(&getSinglePlayer(), 9));
        platform::setSafeWritesFailForTests(false);
        ASSERT_EQ(boxes.size(), v < 49 ? 1u : 0u);
        if (v < 49) {
            EXPECT_EQ(boxes[0].rfind("|This game was saved with a version of the game that didn't yet", 0), 0u);
        }
    }
}

// A load asks the system for the user's folder anew before it looks for the slot: a
// folder left over from before (another documents folder) is not read.
TEST_F(SaveSlotsTest, LoadTakesTheUserFolderAnew) {
    PlayerFileData d;
    d.mapName = "village.map";
    const std::vector<uint8_t> payload = playerfiletest::versionedPayload(d, 48); // shows the camera notice
    writeSlotFile(getSaveSlotFolder(9) + "player.dat", playerfiletest::withLength(payload.data(), payload.size()));
    const std::string current = userFolder;
    const std::string stale = testsupport::makeTempFolder("tallowfen-stale-user-");
    userFolder = stale + "/";
    boxes.clear();
    platform::setSafeWritesFailForTests(true); // stop before the restart
    EXPECT_FALSE(LoadGame(&getSinglePlayer(), 9));
    platform::setSafeWritesFailForTests(false);
    EXPECT_EQ(userFolder, current);
    ASSERT_EQ(boxes.size(), 1u) << "the slot was found";
    EXPECT_EQ(boxes[0].rfind("|This game was saved with a version of the game that didn't yet", 0), 0u);
    fs::remove_all(stale);
}

// A failed step names its cause in the system's words; only for a full disk (or a cause
// not known) do the words for a full disk stand.
TEST_F(SaveSlotsTest, AFailedSaveOrLoadNamesItsCause) {
    struct CauseCase {
        int errorNumber;
        const char* saveText;
        const char* loadText;
    };
    const CauseCase cases[] = {
        {ENOSPC, kRetryText, "Error loading game. Please retry. Check that the disk is not full."},
        {EDQUOT, kRetryText, "Error loading game. Please retry. Check that the disk is not full."},
        {0, kRetryText, "Error loading game. Please retry. Check that the disk is not full."},
        {EACCES, "Error saving game. This slot may now be corrupted. Permission denied. Retry?",
         "Error loading game. Please retry. Permission denied."},
        {EROFS, "Error saving game. This slot may now be corrupted. Read-only file system. Retry?",
         "Error loading game. Please retry. Read-only file system."},
    };
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 8));
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(c.errorNumber);
        boxes.clear();
        answers = {false};
        platform::setSafeWritesFailForTests(true, c.errorNumber);
        EXPECT_FALSE(SaveGame(&getSinglePlayer(), 8));
        getGameLog().flush();
        EXPECT_FALSE(LoadGame(&getSinglePlayer(), 8));
        platform::setSafeWritesFailForTests(false);
        EXPECT_EQ(boxes, std::vector<std::string>{std::string("Error|") + c.saveText});
        EXPECT_NE(loggedAndFlushed().find(c.loadText), std::string::npos);
    }
}

// The whole load on the engine: the slot's files become "tempsave/", the copies of maps of
// sub folders in theirs (the abandoned game's copies go), and the game restarts on the
// saved map.
class SlotLoadEngineTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root_ = testsupport::makeTempFolder("tallowfen-slot-load-");
        fs::copy(fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod", fs::path(root_) / "mainmod", fs::copy_options::recursive);
        oldCwd_ = fs::current_path();
        fs::current_path(root_);
        getModConfig().buildFileIndex();
    }
    void TearDown() override {
        engine_.reset();
        EngineFixture::TearDown();
        fs::current_path(oldCwd_);
        std::error_code ec;
        fs::remove_all(root_, ec);
        fs::remove_all(fs::path(withoutSlash(getUserSavePath("tempsave/"))).parent_path(), ec);
    }
    // The engine a load restarts the game in, at the normal speed.
    GameEngine& startEngine() {
        engine_ = std::make_unique<GameEngine>(nullptr, 1.006f);
        theEngine = engine_.get();
        engine_->timeScale = 1.0;
        return *engine_;
    }
    std::string root_;
    fs::path oldCwd_;
    std::unique_ptr<GameEngine> engine_;
};

TEST_F(SlotLoadEngineTest, TheSlotsPlainFilesBecomeTheSessionCopiesAndTheGameRestarts) {
    const GameEngine& engine = startEngine();
    PlayerFileData d;
    d.mapName = "home.map";
    d.x = 3.0;
    d.y = 4.0;
    const std::string slot = getSaveSlotFolder(4);
    writeSlotFile(slot + "player.dat", playerFileBytes(d));
    writeSlotFile(slot + "visited.map", {7});
    fs::create_directories(slot + "sub");
    writeSlotFile(slot + "deep/er/down.map", {8});
    const std::string copies = getUserSavePath("tempsave/");
    writeSlotFile(copies + "abandoned.map", {5});

    ASSERT_TRUE(LoadGame(&getSinglePlayer(), 4));
    const std::vector<std::string> names = namesIn(copies);
    EXPECT_EQ(names, (std::vector<std::string>{"deep", "player.dat", "visited.map"}));
    EXPECT_EQ(testsupport::readFile(copies + "deep/er/down.map"), std::string("\x08", 1));
    EXPECT_EQ(namesBeside(copies), std::vector<std::string>{});
    EXPECT_EQ(engine.lastMapName, "home.map");
    EXPECT_EQ(count("startSinglePlayerGame home.map"), 1);
    EXPECT_EQ(getOptions().currentSaveSlot, 4);
}

// The regular files below a folder by their relative paths, the folder's stamp left out.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_regular_file() && name != platform::folderStampName()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A slot the game saved, with a link a person put among its copies (at a map's copy, at a
// sub folder, at a copy in a sub folder) to their own files: the load reads nothing through
// it, names it and changes nothing (the running game, "tempsave/" and the person's files as
// they were, no restart), so no map comes back as shipped. The next save to that slot saves
// the running game whole, every copy of its "tempsave/" in the slot.
TEST_F(SlotLoadEngineTest, ASlotHoldingALinkIsRefusedAndTheNextSaveLeavesNoCopyOut) {
    startEngine();
    SinglePlayer& s = getSinglePlayer();
    PlayerFileData d;
    d.mapName = "home.map";
    // The running game: a whole slot loaded, with a copy at the top and one in a sub folder.
    const std::string running = getSaveSlotFolder(3);
    writeSlotFile(running + "player.dat", playerFileBytes(d));
    writeSlotFile(running + "visited.map", {7});
    writeSlotFile(running + "sub/deep.map", {8});
    ASSERT_TRUE(LoadGame(&s, 3));
    ASSERT_NE(s.getPlayer(), nullptr);
    const std::string copies = getUserSavePath("tempsave/");
    const std::string persons = root_ + "/persons/";
    writeSlotFile(persons + "visited.map", {6});
    writeSlotFile(persons + "deep.map", {6, 6});
    struct LinkCase {
        const char* name;
        std::string link;    // relative to the slot
        std::string target;  // the person's
    };
    const LinkCase cases[] = {
        {"a map's copy", "visited.map", persons + "visited.map"},
        {"a sub folder", "sub", persons},
        {"a copy in a sub folder", "sub/deep.map", persons + "deep.map"},
    };
    const std::string slot = getSaveSlotFolder(4);
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(slot, ec);
        writeSlotFile(slot + "player.dat", playerFileBytes(d));
        writeSlotFile(slot + "visited.map", {9});
        writeSlotFile(slot + "sub/deep.map", {9, 9});
        fs::remove_all(slot + c.link);
        testsupport::makeLink(c.target, slot + c.link);
        const testsupport::FolderSnapshot personsBefore = testsupport::snapshotFolder(persons);
        const testsupport::FolderSnapshot copiesBefore = testsupport::snapshotFolder(copies);
        const int starts = count("startSinglePlayerGame home.map");
        getGameLog().flush();

        EXPECT_FALSE(LoadGame(&s, 4));
        EXPECT_NE(getGameLog().text().find("Error loading game. " + slot + c.link +
                                           " is a link, not a file of the saved game: the game reads no saved "
                                           "game through a link."),
                  std::string::npos)
            << getGameLog().text();
        EXPECT_EQ(count("startSinglePlayerGame home.map"), starts) << "the game restarted";
        EXPECT_EQ(testsupport::snapshotFolder(copies), copiesBefore);
        EXPECT_EQ(namesBeside(copies), std::vector<std::string>{});

        ASSERT_TRUE(SaveGame(&s, 4));
        EXPECT_EQ(filesBelow(slot), (std::vector<std::string>{"home.map", "player.dat", "sub/deep.map", "visited.map"}));
        EXPECT_EQ(testsupport::readFile(slot + "visited.map"), std::string("\x07", 1));
        EXPECT_EQ(testsupport::readFile(slot + "sub/deep.map"), std::string("\x08", 1));
        EXPECT_EQ(testsupport::snapshotFolder(persons), personsBefore) << "the person's files changed";
    }
}

}  // namespace

namespace {

// A slot whose player file is a link to a person's file (a whole player file, of another
// game), or whose folder is a link: the load is refused and says so, nothing of the running
// game or "tempsave/" changes (no character with a blank bag loaded), and the person's file
// stays byte for byte; the next save writes a slot of the game's own.
TEST_F(SaveSlotsTest, ASlotWhosePlayerFileOrFolderIsALinkIsRefused) {
    PlayerFileData d;
    d.mapName = "village.map";
    const std::string persons = withoutSlash(copies) + "-persons";
    writeSlotFile(persons + "/player.dat", playerFileBytes(d));
    writeSlotFile(persons + "/village.map", {4, 4});
    struct LinkCase {
        const char* name;
        std::function<std::string()> place; // the link it makes
    };
    const std::string slot = getSaveSlotFolder(6);
    const LinkCase cases[] = {
        {"player.dat", [&] {
             writeSlotFile(slot + "visited.map", {5});
             testsupport::makeLink(persons + "/player.dat", slot + "player.dat");
             return slot + "player.dat";
         }},
        {"the slot", [&] {
             testsupport::makeLink(persons, withoutSlash(slot));
             return withoutSlash(slot);
         }},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(slot, ec);
        fs::remove(withoutSlash(slot), ec);
        const std::string link = c.place();
        const testsupport::FolderSnapshot personsBefore = testsupport::snapshotFolder(persons);
        const testsupport::FolderSnapshot copiesBefore = testsupport::snapshotFolder(copies);
        getGameLog().flush();
        EXPECT_FALSE(LoadGame(&getSinglePlayer(), 6));
        EXPECT_NE(loggedAndFlushed().find("Error loading game. " + link +
                                          " is a link, not a file of the saved game: the game reads no saved game "
                                          "through a link."),
                  std::string::npos);
        EXPECT_EQ(testsupport::snapshotFolder(copies), copiesBefore);
        EXPECT_FALSE(currentWorld->stopRequest);
        EXPECT_EQ(testsupport::snapshotFolder(persons), personsBefore);
        EXPECT_EQ(namesBeside(copies), std::vector<std::string>{});
    }
    fs::remove_all(persons);
}

// "tempsave/" a link to a person's folder holding their own "player.dat" and a map: a load,
// a save and a New Game's tidy neither write nor read through it; the load and the save name
// it as in the way, and the person's files stay byte for byte.
TEST_F(SaveSlotsTest, ATempsaveLinkIsInTheWayAndThePersonsFilesStay) {
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 2));
    const std::string persons = withoutSlash(copies) + "-persons";
    writeSlotFile(persons + "/player.dat", {'m', 'i', 'n', 'e'});
    writeSlotFile(persons + "/ridge.map", {'r', 'i', 'd', 'g', 'e'});
    fs::remove_all(copies);
    testsupport::makeLink(persons, withoutSlash(copies));
    const testsupport::FolderSnapshot personsBefore = testsupport::snapshotFolder(persons);
    const testsupport::FolderSnapshot slotBefore = testsupport::snapshotFolder(getSaveSlotFolder(2));
    const std::string inTheWay = "The folder " + withoutSlash(copies) + " is in the way: it is a link";

    getGameLog().flush();
    EXPECT_FALSE(LoadGame(&getSinglePlayer(), 2));
    EXPECT_NE(loggedAndFlushed().find("Error loading game. " + inTheWay), std::string::npos);
    EXPECT_FALSE(currentWorld->stopRequest);

    boxes.clear();
    answers = {false};
    EXPECT_FALSE(SaveGame(&getSinglePlayer(), 2));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Error saving game. " + inTheWay), std::string::npos) << boxes[0];

    EXPECT_FALSE(deleteFilesInSaveFolder(copies));

    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(withoutSlash(copies))));
    EXPECT_EQ(testsupport::snapshotFolder(persons), personsBefore);
    EXPECT_EQ(testsupport::snapshotFolder(getSaveSlotFolder(2)), slotBefore);
    EXPECT_EQ(namesBeside(copies), std::vector<std::string>{});
    EXPECT_EQ(namesBeside(getSaveSlotFolder(2)), std::vector<std::string>{});
    fs::remove(withoutSlash(copies));
    fs::remove_all(persons);
}

// An earlier version's "tempsave.new" and "tempsave.old" (a load of it cut short) are in
// nobody's way: the load goes through, both stay byte for byte, named in the log.
TEST_F(SlotLoadEngineTest, AnEarlierVersionsLoadLeftoversStayAndTheLoadGoesThrough) {
    startEngine();
    PlayerFileData d;
    d.mapName = "home.map";
    const std::string slot = getSaveSlotFolder(4);
    writeSlotFile(slot + "player.dat", playerFileBytes(d));
    writeSlotFile(slot + "visited.map", {7});
    const std::string copies = getUserSavePath("tempsave/");
    writeSlotFile(copies + "abandoned.map", {5});
    std::vector<std::pair<std::string, testsupport::FolderSnapshot>> earlier;
    for (const char* suffix : {".new", ".old"}) {
        const std::string folder = withoutSlash(copies) + suffix;
        writeSlotFile(folder + "/player.dat", {1});
        writeSlotFile(folder + "/earlier.map", {2});
        earlier.push_back({folder, testsupport::snapshotFolder(folder)});
    }
    getGameLog().flush();
    recoverSessionFolder(copies); // as the load does first
    const std::string logged = getGameLog().text();
    ASSERT_TRUE(LoadGame(&getSinglePlayer(), 4));
    EXPECT_EQ(namesIn(copies), (std::vector<std::string>{"player.dat", "visited.map"}));
    for (const auto& [folder, before] : earlier) {
        EXPECT_EQ(testsupport::snapshotFolder(folder), before) << folder;
        EXPECT_NE(logged.find(folder + " holds copies of maps of a game in progress (an earlier version of the game "
                                       "worked under this name)"),
                  std::string::npos)
            << logged;
    }
}

}  // namespace
