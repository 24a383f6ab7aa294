// Save slots: a save holds the player file, the session copies and the live map; a save
// that fails at any step and is answered No leaves the previous slot byte-identical and no
// ".tmp" folder, Yes retries; a link among the session copies is named as in the way; a slot left half-swapped is restored; a load refuses missing,
// damaged and newer slots and a failed copy with the game's files untouched, shows the
// camera notice for old saves, and copies only plain files before the restart; a person's
// folder at any name a save or load works under (".tmp", ".old", ".new") stays as it is and
// is named as in the way, while what a killed save of the game's left is put back or goes.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "actor/ActorFixture.h"
#include "engine/EngineFixture.h"
#include "engine/Options.h"
#include "platform/SafeWrite.h"
#include "platform/TempFiles.h"
#include "singleplayer/PlayerFile.h"
#include "singleplayer/PlayerFileWriters.h"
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
    EXPECT_FALSE(fs::exists(withoutSlash(slot) + ".tmp"));
    EXPECT_FALSE(fs::exists(withoutSlash(slot) + ".old"));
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
// link there (or a second name of a file outside) is none of the game's and may stand where
// a copy was, so the save names it as in the way and says nothing saved (No keeps the
// previous slot); the file outside stays as it is. Once the link is moved away, the save
// goes through.
TEST_F(SaveSlotsTest, ALinkAmongTheSessionCopiesIsNamedAsInTheWay) {
    const std::string outside = withoutSlash(copies) + "-outside.map";
    writeSlotFile(outside, {6, 6});
    struct LinkCase {
        const char* name;
        std::string target;
        std::string link;
        bool hard = false;  // a second name of the file, not a symbolic link
    };
    const LinkCase cases[] = {
        {"a link to a map outside", outside, "linked.map"},
        {"a dangling link", copies + "gone.map", "dangling.map"},
        {"a link to a folder outside", fs::path(outside).parent_path().string(), "sub"},
        {"a second name of a map outside", outside, "named.map", true},
    };
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 2));
    const std::string slot = getSaveSlotFolder(2);
    const std::vector<std::string> saved = namesIn(slot);
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hard) fs::create_hard_link(c.target, copies + c.link);
        else testsupport::makeLink(c.target, copies + c.link);
        boxes.clear();
        answers = {false};
        EXPECT_FALSE(SaveGame(&getSinglePlayer(), 2));
        EXPECT_EQ(boxes, std::vector<std::string>{"Error|Error saving game. The link " + copies + c.link +
                                                  " is in the way: the game did not make it and leaves it as it is. "
                                                  "Move it elsewhere to save here. Retry?"});
        EXPECT_EQ(namesIn(slot), saved);
        EXPECT_TRUE(c.hard ? fs::hard_link_count(copies + c.link) == 2 : fs::is_symlink(copies + c.link));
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
    // A copy's folder that cannot be made names that cause, never a full disk.
    const char* const notAFolder = "Error saving game. This slot may now be corrupted. Not a directory. Retry?";
    const std::vector<FailCase> cases = {
        {"player file", [] { platform::setSafeWritesFailForTests(true); },
         [] { platform::setSafeWritesFailForTests(false); }, kRetryText},
        // A copy in a sub folder whose folder cannot be made in the slot: the player file
        // stands at its name there.
        {"map copy", [this] { writeSlotFile(copies + "player.dat/inner.map", {4}); },
         [this] { fs::remove_all(copies + "player.dat"); }, notAFolder},
        // The live map's folder cannot be made: a file stands at its name.
        {"live map", [] { getSinglePlayer().mapCopyName = "player.dat/inner.map"; },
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
        EXPECT_FALSE(fs::exists(withoutSlash(slot) + ".tmp"));
        EXPECT_EQ(getOptions().currentSaveSlot, 3);  // set first, whatever happens
    }
}

TEST_F(SaveSlotsTest, ASlotLeftHalfSwappedIsRestoredFirst) {
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 5));
    const std::string slot = getSaveSlotFolder(5);
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(slot);
    fs::rename(withoutSlash(slot), withoutSlash(slot) + ".old");  // a swap cut short after its first rename
    {
        platform::FolderInUse leftover;  // the killed save's ".tmp", made as a save makes it
        ASSERT_TRUE(leftover.create(withoutSlash(slot) + ".tmp"));
    }
    platform::setSafeWritesFailForTests(true);
    EXPECT_FALSE(SaveGame(&getSinglePlayer(), 5));
    platform::setSafeWritesFailForTests(false);
    EXPECT_EQ(testsupport::snapshotFolder(slot), before);
    EXPECT_FALSE(fs::exists(withoutSlash(slot) + ".old"));
    EXPECT_FALSE(fs::exists(withoutSlash(slot) + ".tmp"));
}

// A person's folder at each name a save or load works under: the save or load stops and
// names it as in the way, the folder stays byte for byte (never removed, moved into the
// slot's place or filled), so does the slot; moved away, the save works again.
TEST_F(SaveSlotsTest, APersonsFolderAtTheGamesWorkingNamesStaysAndIsNamed) {
    struct PersonsFolderCase {
        const char* name;
        const char* suffix;  // after the slot's folder, or after "tempsave" for a load
        bool load;
        bool slotMissing;    // the slot's folder is gone, as after a swap cut short
        const char* message; // what the refusal says, beside the folder's name
    };
    const PersonsFolderCase cases[] = {
        {"slot.tmp", ".tmp", false, false, "is in the way"},
        {"slot.old beside the slot", ".old", false, false, "is in the way"},
        {"slot.old without the slot, saved", ".old", false, true, "is in the way"},
        {"slot.old without the slot, loaded", ".old", true, true, "Saved game not found!"},
        {"tempsave.new", ".new", true, false, "is in the way"},
        {"tempsave.old beside tempsave", ".old", true, false, "is in the way"},
    };
    const std::string slot = getSaveSlotFolder(5);
    for (const PersonsFolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SaveGame(&getSinglePlayer(), 5));
        const bool inTempsave = c.load && std::string(c.name).rfind("tempsave", 0) == 0;
        const std::string persons = withoutSlash(inTempsave ? copies : slot) + c.suffix;
        writeSlotFile(persons + "/notes.txt", {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'});
        writeSlotFile(persons + "/player.dat", {1});
        if (c.slotMissing) fs::remove_all(slot);
        const testsupport::FolderSnapshot personsBefore = testsupport::snapshotFolder(persons);
        const testsupport::FolderSnapshot slotBefore = testsupport::snapshotFolder(slot);
        const testsupport::FolderSnapshot copiesBefore = testsupport::snapshotFolder(copies);
        boxes.clear();
        answers = {false};
        getGameLog().flush();
        if (c.load) {
            EXPECT_FALSE(LoadGame(&getSinglePlayer(), 5));
            const std::string logged = loggedAndFlushed();
            EXPECT_NE(logged.find(c.message), std::string::npos) << logged;
            if (!c.slotMissing) EXPECT_NE(logged.find(persons + " is in the way"), std::string::npos) << logged;
            EXPECT_EQ(testsupport::snapshotFolder(copies), copiesBefore);
            EXPECT_FALSE(currentWorld->stopRequest);
        } else {
            EXPECT_FALSE(SaveGame(&getSinglePlayer(), 5));
            EXPECT_EQ(boxes.size(), 1u);
            const std::string box = boxes.empty() ? std::string() : boxes[0];
            EXPECT_NE(box.find("Error saving game. The folder " + persons + " " + c.message), std::string::npos) << box;
        }
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(persons)));
        EXPECT_EQ(testsupport::snapshotFolder(persons), personsBefore);
        EXPECT_EQ(testsupport::snapshotFolder(slot), slotBefore);
        const std::string staging = c.load ? withoutSlash(copies) + ".new" : withoutSlash(slot) + ".tmp";
        if (staging != persons) EXPECT_FALSE(fs::exists(staging));

        // The person moves their folder away: the slot saves again.
        fs::remove_all(persons);
        EXPECT_TRUE(SaveGame(&getSinglePlayer(), 5));
        EXPECT_TRUE(fs::exists(slot + "player.dat"));
        EXPECT_FALSE(fs::exists(withoutSlash(slot) + ".old"));
    }
}

// A slot an earlier version wrote (no stamp: made before the game marked its folders) is
// saved over as before, the earlier slot gone whole, nothing left at ".old" or ".tmp".
TEST_F(SaveSlotsTest, ASlotOfAnEarlierVersionIsSavedOver) {
    const std::string slot = getSaveSlotFolder(6);
    writeSlotFile(slot + "player.dat", {1, 2});
    writeSlotFile(slot + "earlier.map", {3});
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 6));
    EXPECT_EQ(namesIn(slot), (std::vector<std::string>{"player.dat", "village.map", "visited.map"}));
    EXPECT_FALSE(fs::exists(withoutSlash(slot) + ".old"));
    EXPECT_FALSE(fs::exists(withoutSlash(slot) + ".tmp"));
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
    EXPECT_FALSE(fs::exists(withoutSlash(copies) + ".new"));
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
// sub folders in theirs (links stay behind, the abandoned game's copies go), and the game
// restarts on the saved map.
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
        EngineFixture::TearDown();
        fs::current_path(oldCwd_);
        std::error_code ec;
        fs::remove_all(root_, ec);
        fs::remove_all(fs::path(withoutSlash(getUserSavePath("tempsave/"))).parent_path(), ec);
    }
    std::string root_;
    fs::path oldCwd_;
};

TEST_F(SlotLoadEngineTest, TheSlotsPlainFilesBecomeTheSessionCopiesAndTheGameRestarts) {
    auto engine = std::make_unique<GameEngine>(nullptr, 1.006f);
    theEngine = engine.get();
    engine->timeScale = 1.0;
    PlayerFileData d;
    d.mapName = "home.map";
    d.x = 3.0;
    d.y = 4.0;
    const std::string slot = getSaveSlotFolder(4);
    writeSlotFile(slot + "player.dat", playerFileBytes(d));
    writeSlotFile(slot + "visited.map", {7});
    writeSlotFile(root_ + "/outside.map", {6});
    testsupport::makeLink(root_ + "/outside.map", slot + "linked.map");
    fs::create_directories(slot + "sub");
    writeSlotFile(slot + "deep/er/down.map", {8});
    testsupport::makeLink(root_, slot + "linkedfolder");
    const std::string copies = getUserSavePath("tempsave/");
    writeSlotFile(copies + "abandoned.map", {5});

    ASSERT_TRUE(LoadGame(&getSinglePlayer(), 4));
    const std::vector<std::string> names = namesIn(copies);
    EXPECT_EQ(names, (std::vector<std::string>{"deep", "player.dat", "visited.map"}));
    EXPECT_EQ(testsupport::readFile(copies + "deep/er/down.map"), std::string("\x08", 1));
    EXPECT_FALSE(fs::exists(withoutSlash(copies) + ".new"));
    EXPECT_FALSE(fs::exists(withoutSlash(copies) + ".old"));
    EXPECT_EQ(engine->lastMapName, "home.map");
    EXPECT_EQ(count("startSinglePlayerGame home.map"), 1);
    EXPECT_EQ(getOptions().currentSaveSlot, 4);
}

}  // namespace
