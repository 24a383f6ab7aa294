// The session's copies of the maps in "tempsave/": nothing is read or written through a link
// there (a person's folder or file it names stays byte for byte), the link is named as in
// the way and stays, and no save says it saved what it left out; a New Game reads no player
// file through a link, and a second name elsewhere of the game's own copy refuses nothing. A map lies at most
// kMostMapFolderLevels folders below "maps/": one that deep is kept like any other, a deeper
// one is refused with a message where it is entered.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actor/Inventory.h"
#include "singleplayer/PlayerFile.h"
#include "singleplayer/SessionStartFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"
#include "world/MapPaths.h"

namespace sessioncopies {
namespace {

using namespace sessionstarttest;

constexpr int32_t kSlot = 1;

class SessionCopiesTest : public SessionStartFixture {
protected:
    void SetUp() override {
        SessionStartFixture::SetUp();
        makeMap("ridge.map", [](World& w) { item(w, kStone, 1.0, 1.0); });
        fs::create_directories(root_ + "/mainmod/maps/sub");
        makeMap("sub/deep.map", [](World& w) { item(w, kStone, 2.0, 2.0); });
        person = root_ + "/person/";
    }
    void TearDown() override {
        SessionStartFixture::TearDown();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
        fs::remove_all(person, ec);
    }

    // A new game on the map, as the menu starts one: "tempsave/" emptied, then the start.
    void newGame(const std::string& map) {
        World::stopWorld();
        deleteFilesInSaveFolder(getUserSavePath("tempsave/"));
        start(map);
    }

    // A box shown holds the text.
    bool boxHolds(const std::string& text) const {
        for (const std::string& box : boxes)
            if (box.find(text) != std::string::npos) return true;
        return false;
    }

    std::string person;  // a person's own folder, with files of the names the game uses
};

// A link at a name on the way of a copy the start writes, to a person's folder or file:
// leaving the map writes nothing through it, the box names the link as in the way and No
// keeps the player on the map; a save names it too and saves nothing, and a new game's tidy
// leaves it. Once the person moves the link away, the map is left and saved with its copy.
TEST_F(SessionCopiesTest, ALinkInTheSessionFolderIsInTheWayAndNothingIsWrittenThroughIt) {
    struct Case {
        const char* name;
        std::string map;   // the map the player is on
        std::string link;  // the link, relative to "tempsave/"
        bool toFolder;     // to the person's folder, else to their file of the link's name
    };
    const Case cases[] = {
        {"a link at the sub folder of the map's copy", "sub/deep.map", "sub", true},
        {"a link at the copy's name in a sub folder", "sub/deep.map", "sub/deep.map", false},
        {"a link at the copy's name", "ridge.map", "ridge.map", false},
        {"a link at the player file's name", "ridge.map", "player.dat", false},
    };
    SinglePlayer& s = getSinglePlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
        fs::remove_all(person, ec);
        fs::create_directories(person);
        for (const char* name : {"deep.map", "ridge.map", "player.dat", "notes.txt"})
            testsupport::writeFile(person + name, std::string("a person's own ") + name);
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(person);
        const std::string other = c.map == "ridge.map" ? "sub/deep.map" : "ridge.map";

        newGame(c.map);
        ASSERT_EQ(s.mapName, c.map);
        const std::string link = userTempsave() + c.link;
        fs::create_directories(fs::path(link).parent_path());
        fs::remove_all(link, ec);
        testsupport::makeLink(c.toFolder ? person : person + fs::path(c.link).filename().string(), link);
        const std::string inTheWay = "The link " + link + " is in the way: the game did not make it";

        boxes.clear();
        start(other);
        EXPECT_EQ(s.mapName, c.map) << "the map was left through the link";
        EXPECT_TRUE(boxHolds(inTheWay)) << "no box named the link";
        boxes.clear();
        EXPECT_FALSE(SaveGame(&s, kSlot));
        EXPECT_TRUE(boxHolds(inTheWay)) << "the save did not name the link";
        EXPECT_FALSE(fs::exists(getSaveSlotFolder(kSlot))) << "a slot was saved";
        EXPECT_EQ(testsupport::snapshotFolder(person), before) << "the person's files changed";
        EXPECT_TRUE(fs::is_symlink(link)) << "the link went";
        // A new game's tidy of "tempsave/" leaves the link too: it is none of the game's.
        newGame(c.map);
        EXPECT_TRUE(fs::is_symlink(link)) << "a new game's tidy removed the link";
        EXPECT_EQ(testsupport::snapshotFolder(person), before) << "a new game changed the person's files";

        // The person moves the link away: the map is left and saved whole.
        fs::remove(link);
        boxes.clear();
        start(other);
        EXPECT_EQ(s.mapName, other);
        ASSERT_TRUE(SaveGame(&s, kSlot));
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(fs::is_regular_file(getSaveSlotFolder(kSlot) + c.map)) << "the copy is not in the slot";
        EXPECT_EQ(testsupport::snapshotFolder(person), before);
    }
}

// A person's link at "tempsave/player.dat" (a New Game's tidy leaves links where they are)
// to a whole player file of another character, with money, an item and a level, or to a
// file of theirs that is no player file: the new game reads nothing through it. The new
// character is as fresh as one without the link, no "broken" message is shown, the log
// names the link, and the link and the person's files stay byte for byte.
TEST_F(SessionCopiesTest, ANewGameReadsNoPlayerFileThroughALink) {
    SinglePlayer& s = getSinglePlayer();
    newGame("ridge.map");
    Actor* player = s.getPlayer();
    ASSERT_NE(player, nullptr);
    const double money = player->getVariable(VarMoney);
    const double level = player->getVariable(VarExperienceLevel);
    const int32_t stones = player->countItems(kStone);
    // Another character: rich, of a high level, with stones in the bag.
    player->setVariable(VarMoney, money + 500.0);
    player->setVariable(VarExperienceLevel, level + 8.0);
    ASSERT_GE(ActorGiveItem(player, kStone, 3, -1, false, false, -1, 3.0, 0.0), 0);
    fs::create_directories(person);
    ASSERT_TRUE(SavePlayerData(&s, person + "character.dat"));
    testsupport::writeFile(person + "notes.txt", "a person's own notes");
    struct Case {
        const char* name;
        const char* target;  // the person's file the link names
    };
    const Case cases[] = {{"a whole player file", "character.dat"}, {"a file of other bytes", "notes.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = userTempsave() + "player.dat";
        std::error_code ec;
        fs::remove(link, ec);
        fs::create_directories(userTempsave());
        testsupport::makeLink(person + c.target, link);
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(person);
        boxes.clear();
        const std::string named = "The player file " + link + " is a link";
        const int namedBefore = countInLog(named);
        const int brokenBefore = countInLog(playerfile::kBrokenMessage);

        newGame("ridge.map");
        player = s.getPlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->getVariable(VarMoney), money) << "the money came through the link";
        EXPECT_EQ(player->getVariable(VarExperienceLevel), level) << "the level came through the link";
        EXPECT_EQ(player->countItems(kStone), stones) << "the items came through the link";
        EXPECT_EQ(countInLog(playerfile::kBrokenMessage), brokenBefore) << "the file the link names was read";
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(countInLog(named), namedBefore + 1) << "the log does not name the link";
        EXPECT_TRUE(fs::is_symlink(link)) << "the link went";
        EXPECT_EQ(testsupport::snapshotFolder(person), before) << "the person's files changed";
    }
}

// A second name (a hard link) a person made elsewhere of the game's own copy in "tempsave/",
// at the top and in a sub folder: no save is refused for it, the map comes back from its
// copy, and leaving the map again writes the copy anew by a rename, so the other name keeps
// the bytes it had; the person's file is never written.
TEST_F(SessionCopiesTest, ASecondNameElsewhereOfTheGamesCopyRefusesNothing) {
    struct Case {
        std::string map;  // the map whose copy gets a second name
        std::string other;
    };
    const Case cases[] = {{"ridge.map", "sub/deep.map"}, {"sub/deep.map", "ridge.map"}};
    SinglePlayer& s = getSinglePlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
        fs::remove_all(person, ec);
        fs::create_directories(person);
        newGame(c.map);
        ASSERT_EQ(s.mapName, c.map);
        // The visit: an item dropped on the map, which only its copy holds.
        item(*currentWorld, kDoor, 4.0, 4.0);
        start(c.other);
        ASSERT_EQ(s.mapName, c.other);
        const std::string copy = userTempsave() + c.map;
        const std::string secondName = person + "backup.map";
        fs::create_hard_link(copy, secondName);
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(person);

        boxes.clear();
        ASSERT_TRUE(SaveGame(&s, kSlot)) << (boxes.empty() ? "" : boxes[0]);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(testsupport::readFile(getSaveSlotFolder(kSlot) + c.map), testsupport::readFile(copy))
            << "the slot does not hold the copy";

        start(c.map);
        ASSERT_EQ(s.mapName, c.map);
        int32_t doors = 0;
        for (const Actor* actor : currentWorld->actors)
            if (actor && actor->type == ActorItem && actor->itemTypeId == kDoor) ++doors;
        EXPECT_EQ(doors, 1) << "the map did not come back from its copy";
        start(c.other);
        EXPECT_TRUE(boxes.empty()) << boxes[0];
        EXPECT_EQ(testsupport::snapshotFolder(person), before) << "the other name's file changed";
        EXPECT_EQ(fs::hard_link_count(copy), 1u) << "the copy was written through its other name";
        EXPECT_EQ(countInLog("did not make it"), 0);
    }
}

// A map as deep as maps may lie is entered, left, saved with its copy and tidied by a new
// game; a deeper one is refused where it is entered, with a message, and the player stays
// on the map they were on, so no save leaves a copy out.
TEST_F(SessionCopiesTest, AMapDeeperThanMapsMayLieIsRefusedWhereItIsEntered) {
    struct Case {
        int folders;
        bool entered;
    };
    const Case cases[] = {{kMostMapFolderLevels, true}, {kMostMapFolderLevels + 1, false}, {20, false}};
    SinglePlayer& s = getSinglePlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folders);
        std::string map;
        for (int folder = 0; folder < c.folders; ++folder) map += "d/";
        map += "deep.map";
        fs::create_directories(fs::path(root_ + "/mainmod/maps/" + map).parent_path());
        ASSERT_NO_FATAL_FAILURE(makeMap(map, [](World& w) { item(w, kStone, 3.0, 3.0); }));

        newGame("ridge.map");
        start(map);
        if (c.entered) {
            EXPECT_EQ(s.mapName, map);
            start("ridge.map");
            EXPECT_TRUE(fs::is_regular_file(userTempsave() + map));
            ASSERT_TRUE(SaveGame(&s, kSlot));
            EXPECT_TRUE(fs::is_regular_file(getSaveSlotFolder(kSlot) + map)) << "the copy is not in the slot";
            newGame("ridge.map");
            EXPECT_FALSE(fs::exists(userTempsave() + map)) << "a new game kept the previous game's copy";
        } else {
            EXPECT_EQ(s.mapName, "ridge.map") << "the map was entered";
            EXPECT_GE(countInLog("Map too deep: maps/" + map), 1);
            EXPECT_NE(currentWorld, nullptr);
            // A game that knows the map by that name some other way (the editor's Test Play
            // names the map it plays so) says why the map cannot be left, never a full disk,
            // and asks no retry, which could not help.
            s.mapName = s.mapCopyName = map;
            boxes.clear();
            start("ridge.map");
            EXPECT_TRUE(boxHolds("\nMap too deep: maps/" + map + " lies more than 16 folders below maps/. Move the map "
                                 "at most 16 folders below maps/ to leave it."));
            EXPECT_FALSE(boxHolds("Retry?"));
            EXPECT_EQ(s.mapName, map);
        }
        World::stopWorld();
        fs::remove_all(root_ + "/mainmod/maps/d");
        getModConfig().buildFileIndex();
    }
}

} // namespace
} // namespace sessioncopies
