// The user's folders: the documents folder or "save/", the one save-path builder with the
// mod's folder name kept to one plain name, deletions only inside the user folder, and the
// session's preparation before every start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SessionStartFixture.h"
#include "engine/ModInfo.h"
#include "frontend/GameMenu.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace sessionstarttest {
namespace {

class SessionStartFoldersTest : public SessionStartFixture {
protected:
    void TearDown() override {
        getModConfig().initializeMod(ModInfo());
        SessionStartFixture::TearDown();
    }
    // Makes the player's own mod of that name active, its content the fixture's.
    void useOwnMod(const std::string& name) {
        ModInfo mod;
        mod.isOwnMod = true;
        mod.name = name;
        mod.folder = root_ + "/ownmod";
        fs::create_directories(mod.folder);
        getModConfig().initializeMod(mod);
        getModConfig().buildFileIndex();
    }
};

TEST_F(SessionStartFoldersTest, TheUserFolderIsInTheDocumentsOrSave) {
    initUserFolder();
    EXPECT_EQ(userFolder, documents + "/Tallowfen/");
    EXPECT_EQ(getUserSavePath("tempsave/player.dat"), documents + "/Tallowfen/mainmod/tempsave/player.dat");
    EXPECT_EQ(getSaveSlotFolder(3), documents + "/Tallowfen/mainmod/slot3/");
    EXPECT_EQ(getSaveSlotFolder(-1), documents + "/Tallowfen/mainmod/autosave/");
    EXPECT_EQ(getSaveSlotFolder(-2), documents + "/Tallowfen/mainmod/quicksave/");
    EXPECT_EQ(getSaveSlotFolder(-3), documents + "/Tallowfen/mainmod/timedsave/");

    const std::string home = std::getenv("HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("HOME");
    initUserFolder();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    EXPECT_EQ(userFolder, "save/");
    EXPECT_EQ(getSaveSlotFolder(0), "save/mainmod/slot0/");
    initUserFolder();
}

TEST_F(SessionStartFoldersTest, TheModsSaveFolderIsOnePlainName) {
    initUserFolder();
    const std::string base = documents + "/Tallowfen/";
    struct Case {
        std::string name, folder;
    };
    const Case cases[] = {
        {"My Mod-2_b", "My Mod-2_b"}, // a plain name stays as it is
        {"\xC9ire!", "Éire!"}, // the name as typed (the game's Latin-1), the folder its UTF-8
        {"..", "__"},
        {".", "_"},
        {"", "_"},
        {"a/b", "a_b"},
        {"a\\..\\b", "a____b"},
        {"C:x", "C_x"},
        {std::string("a\0b", 3), "a_b"},
        {"../../etc", "______etc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useOwnMod(c.name);
        EXPECT_EQ(getUserSavePath("tempsave/"), base + c.folder + "/tempsave/");
    }
    ModInfo downloaded;
    downloaded.id = 4711;
    getModConfig().initializeMod(downloaded);
    EXPECT_EQ(getUserSavePath(""), base + "4711/");
}

// An own mod named with letters beyond ASCII saves under its name's UTF-8; saves an earlier
// build made under the name's bytes as typed ("Caf\xE9") stay its saves while only that
// folder stands, and a folder of the new name wins once it is there (a file there is no
// save folder).
TEST_F(SessionStartFoldersTest, AnOwnModsEarlierSaveFolderStaysItsOwn) {
    initUserFolder();
    const std::string base = documents + "/Tallowfen/";
    useOwnMod("Caf\xE9");
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::string used;
    };
    const Case cases[] = {
        {"no folder yet", {}, "Café"},
        {"only the earlier folder", {"Caf\xE9/slot2"}, "Caf\xE9"},
        {"both", {"Caf\xE9/slot2", "Café/slot2"}, "Café"},
        {"a file at the new name", {"Caf\xE9/slot2"}, "Caf\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(base + "Caf\xE9", ec);
        fs::remove_all(base + "Café", ec);
        for (const std::string& folder : c.folders) fs::create_directories(base + folder);
        if (std::string(c.what) == "a file at the new name") testsupport::writeFile(base + "Café", "a person's file");
        EXPECT_EQ(getSaveSlotFolder(2), base + c.used + "/slot2/");
    }
}

TEST_F(SessionStartFoldersTest, HostileModNamesWriteAndDeleteOnlyInsideTheUserFolder) {
    for (const std::string name : {"..", "a/b"}) {
        SCOPED_TRACE(name);
        useOwnMod(name);
        makeMap("village.map", [](World& w) { item(w, kStone, 1.0, 1.0); });
        makeMap("field.map", nullptr);
        // Files beside the user folder that a climbing name would reach.
        testsupport::writeFile(documents + "/tempsave/village.map", "outside");
        testsupport::writeFile(documents + "/a/b/tempsave/player.dat", "outside");
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(documents);
        testsupport::freshSession();
        getSinglePlayer().loadHudIcons();
        start("village.map");
        start("field.map");
        getSinglePlayer().endGame();
        testsupport::FolderSnapshot after = testsupport::snapshotFolder(documents);
        for (auto it = after.begin(); it != after.end();)
            it = it->first.rfind("Tallowfen", 0) == 0 ? after.erase(it) : std::next(it);
        testsupport::FolderSnapshot outside = before;
        for (auto it = outside.begin(); it != outside.end();)
            it = it->first.rfind("Tallowfen", 0) == 0 ? outside.erase(it) : std::next(it);
        EXPECT_EQ(after, outside);
        World::stopWorld();
    }
}

TEST_F(SessionStartFoldersTest, EmptyingAFolderReachedThroughALinkDeletesNothing) {
    const std::string outside = testsupport::makeTempFolder("outside-tempsave-");
    testsupport::writeFile(outside + "/player.dat", "keep me");
    fs::create_directories(documents + "/Tallowfen/mainmod");
    testsupport::makeLink(outside, documents + "/Tallowfen/mainmod/tempsave");
    getSinglePlayer().endGame();
    EXPECT_EQ(testsupport::readFile(outside + "/player.dat"), "keep me");
    EXPECT_FALSE(deleteFilesInSaveFolder(getUserSavePath("tempsave/")));
    EXPECT_FALSE(deleteFilesInSaveFolder(documents + "/"));
    EXPECT_FALSE(deleteFilesInSaveFolder(userFolder));
    EXPECT_NE(wholeLog().find("Not deleting files outside the user folder: "), std::string::npos);
    std::error_code ec;
    fs::remove_all(outside, ec);
}

TEST_F(SessionStartFoldersTest, LoadHudIconsPreparesTheSessionForAStart) {
    SinglePlayer& s = getSinglePlayer();
    s.view = nullptr;
    s.menu->page = 6;
    s.menu->saveBaseFolder = "old";
    s.mapName = "village.map";
    s.playerId = 3;
    s.useTargetIcon = s.highlightIcons[4];
    s.loadHudIcons();
    EXPECT_EQ(s.view, view_);
    EXPECT_EQ(s.menu->page, 0);
    EXPECT_EQ(s.menu->saveBaseFolder, documents + "/Tallowfen/");
    EXPECT_EQ(s.menu->modLogo, nullptr);
    EXPECT_EQ(userFolder, documents + "/Tallowfen/");
    EXPECT_TRUE(s.mapName.empty());
    EXPECT_EQ(s.playerId, -1);
    EXPECT_EQ(s.useTargetIcon, nullptr);
    // Every picture has a record whose missing file falls back to the default picture.
    std::vector<LoadedTexture*> icons = {s.combatModeIcon, s.infinityIcon};
    icons.insert(icons.end(), std::begin(s.highlightIcons), std::end(s.highlightIcons));
    icons.insert(icons.end(), std::begin(s.attackIcons), std::end(s.attackIcons));
    for (LoadedTexture* icon : icons) {
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->fallbackPath, "graphics/default.png") << icon->requestedPath;
    }
    EXPECT_EQ(s.infinityIcon->requestedPath, "gui/infinity.png");
    EXPECT_EQ(s.highlightIcons[3]->requestedPath, "gui/highlight3.png");
    EXPECT_EQ(s.attackIcons[2]->requestedPath, "gui/attack2.png");
    EXPECT_DOUBLE_EQ(s.hudAnchorX, 1.0 - 256.0 / view_->width() * 1.1);
    EXPECT_DOUBLE_EQ(s.hudAnchorY, 0.5 - 512.0 / view_->height() * 0.5);
}

} // namespace
} // namespace sessionstarttest
