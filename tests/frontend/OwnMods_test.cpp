// The player's own mods: the Create New Mod checks in their order, a new folder filled from
// the template and registered with a fresh id, an existing mod imported untouched, the
// installed file, and packing for the web server (what goes in, the archive's name, the
// size the publish page reads).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "engine/RandomGenerator.h"
#include "frontend/ModScreen.h"
#include "frontend/OwnMods.h"
#include "platform/AsciiText.h"
#include "platform/RegistryStore.h"
#include "platform/zip/ZipArchive.h"
#include "platform/zip/ZipArchiveWriter.h"
#include "singleplayer/SinglePlayer.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace ownmodstest {
namespace {

namespace fs = std::filesystem;

std::set<std::string> archiveNames(const std::string& path) {
    std::set<std::string> names;
    platform::ZipArchive archive;
    if (!archive.open(path)) return names;
    for (int64_t i = 0; i < archive.entryCount(); ++i) {
        platform::ZipEntryInfo info;
        if (archive.entryInfo(uint64_t(i), info)) names.insert(info.name);
    }
    return names;
}

std::string savedOwnMods() {
    platform::reloadRegistryFiles();
    return platform::RegistryKey("Software\\Tallowfen").readText("ownmods").value_or("");
}

class OwnModsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::makeTempFolder("own-mods-");
        savedExeFolder = getModConfig().exeFolder;
        // The program folder with its template.
        fs::create_directories(root + "/program/data");
        fs::copy_file(std::string(TALLOWFEN_SOURCE_DIR) + "/data/barebones.zip", root + "/program/data/barebones.zip");
        getModConfig().exeFolder = root + "/program/";
        getOptions().ownMods.clear();
        getOptions().modsEnabled = false;
        screen = std::make_unique<ModScreen>();
    }
    void TearDown() override {
        screen.reset();
        getOptions().ownMods.clear();
        getOptions().save();
        getModConfig().exeFolder = savedExeFolder;
        platform::setZipCloseFailsForTests(false);
        setPublishDateForTests(0, 0, 0);
        fs::remove_all(root);
    }
    bool create(const std::string& name, const std::string& folder) {
        screen->modNameInput = name;
        screen->modFolderInput = folder;
        return createOwnMod(*screen);
    }

    std::string root, savedExeFolder;
    std::unique_ptr<ModScreen> screen;
};

TEST_F(OwnModsTest, TheChecksRunInTheirOrder) {
    const std::string fifty(50, 'n');
    struct Case {
        std::string name, folder, message;
    };
    const std::vector<Case> cases = {
        {"", "", "No name!"},
        {"", "C:|", "No name!"},
        {fifty + "n", "", "Name is too long!"},
        {fifty + "|", "/m", "Name is too long!"},
        {fifty, "/home/me/mods/mod", ""},
        {"a|b", "", "Name cannot contain: |"},
        {"a|/b", "/m", "Name cannot contain: |"},
        {"a/b", "/m", "Name cannot contain: / \\ or .."},
        {"a\\b", "/m", "Name cannot contain: / \\ or .."},
        {"..", "/m", "Name cannot contain: / \\ or .."},
        {"a..b", "|", "Name cannot contain: / \\ or .."},
        {"mod", "/home/a|b", "Directory cannot contain: |"},
        {"mod", "", "No directory set!"},
        {"mod", "C:\\mods\\mod", "Directory must be absolute, for example /home/me/mods/mod"},
        {"mod", "mods/mod", "Directory must be absolute, for example /home/me/mods/mod"},
        {"mod", "/x", ""},
        {"My mod. Two", "/x", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkNewOwnMod(c.name, c.folder), c.message) << "\"" << c.name << "\", \"" << c.folder << "\"";
    }
    // A refused create says why and registers nothing.
    EXPECT_FALSE(create("a/b", root + "/m"));
    EXPECT_EQ(screen->createStatusText, "Name cannot contain: / \\ or ..");
    EXPECT_TRUE(getOptions().ownMods.empty());
    EXPECT_FALSE(fs::exists(root + "/m"));
}

// Own mods keep their saves under their names, the main content under "mainmod" and a
// downloaded mod under its id: a name that is one of those is refused before anything is
// made or registered.
TEST_F(OwnModsTest, NamesThatWouldShareTheSavesOfTheMainGameOrADownloadedModAreRefused) {
    const std::string mainGame = "Name is taken by the main game!";
    const std::string number = "Name cannot be a number: downloaded mods use those!";
    struct Case {
        std::string name, message;
    };
    const std::vector<Case> cases = {
        {"mainmod", mainGame},   {"1234", number},      {"1", number},     {"2147483647", number},
        {"2147483648", ""},      {"0", ""},             {"01234", ""},     {"12a", ""},
        {"mainmod2", ""},        {"-5", ""},            {"1 2", ""},
    };
    const std::string savedBefore = savedOwnMods();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkNewOwnMod(c.name, "/x"), c.message);
        if (c.message.empty()) continue;
        screen->page = kLauncherCreateMod;
        EXPECT_FALSE(create(c.name, root + "/taken"));
        EXPECT_EQ(screen->createStatusText, c.message);
        EXPECT_EQ(screen->page, kLauncherCreateMod);
        EXPECT_TRUE(getOptions().ownMods.empty());
        EXPECT_FALSE(fs::exists(root + "/taken"));
        EXPECT_EQ(savedOwnMods(), savedBefore);
    }
}

// Own mods keep their saves in "<documents>/Tallowfen/<name>/": two own mods of one name
// (letter case aside) would share one folder, and a name the game keeps for itself there
// (the crash reports, the logs, the map backups, a picture's name) would put the saves among
// its files. Such a name is refused before anything is made or registered.
TEST_F(OwnModsTest, ANameOfAnotherOwnModOrOfTheGamesOwnFilesIsRefused) {
    ASSERT_TRUE(create("Twin", root + "/first"));
    ASSERT_EQ(getOptions().ownMods.size(), 1u);
    const std::string taken = "Name is taken by another of your mods!";
    const std::string kept = "Name is taken by the game's own files!";
    struct Case {
        std::string name, message;
    };
    const std::vector<Case> cases = {
        {"Twin", taken},          {"twin", taken},         {"TWIN", taken},
        {"crash_reports", kept},  {"Crash_Reports", kept}, {"logs", kept},
        {"map_backup", kept},     {"screen2026.03.09_07.05.30.jpg", kept},
        {"home_minimap.png", kept}, {".", "Name cannot contain: / \\ or .."},
        {"MainMod", "Name is taken by the main game!"},
    };
    const std::string savedBefore = savedOwnMods();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->page = kLauncherCreateMod;
        EXPECT_FALSE(create(c.name, root + "/second"));
        EXPECT_EQ(screen->createStatusText, c.message);
        EXPECT_EQ(screen->page, kLauncherCreateMod);
        EXPECT_EQ(getOptions().ownMods.size(), 1u);
        EXPECT_FALSE(fs::exists(root + "/second"));
        EXPECT_EQ(savedOwnMods(), savedBefore);
    }
    // Names beside them are fine.
    for (const std::string name : {"Twin 2", "crash_reports2", "my logs", "screen.jpeg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(checkNewOwnMod(name, "/x"), "");
    }
}

// The save folder's name replaces what no folder name may hold: "C:x" saves into "C_x/",
// the folder of the own mod "C_x". Two own mods whose names give one save folder would
// overwrite each other's slots, so the second name is refused, whichever came first, and
// the message names the mod whose folder it is.
TEST_F(OwnModsTest, ANameWhoseSaveFolderIsAnotherOwnModsIsRefused) {
    struct Case {
        std::string first, second;
    };
    const std::vector<Case> cases = {
        {"C_x", "C:x"}, {"C:x", "C_x"}, {"c_X", "C:x"}, {"d:Mod!", "d_Mod_"}, {"d:Mod!", "D:mod?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " then " + c.second);
        getOptions().ownMods.clear();
        fs::remove_all(root + "/first");
        ASSERT_TRUE(create(c.first, root + "/first"));
        // Both names save into one folder, as the game makes it.
        std::string folders[2];
        for (int i = 0; i < 2; ++i) {
            ModInfo mod;
            mod.isOwnMod = true;
            mod.name = i == 0 ? c.first : c.second;
            getModConfig().initializeMod(mod);
            folders[i] = getSavePathIn("/saves/", "slot0/");
        }
        getModConfig().initializeMod(ModInfo());
        EXPECT_TRUE(platform::equalsIgnoringAsciiCase(folders[0], folders[1])) << folders[0] << " " << folders[1];

        const std::string savedBefore = savedOwnMods();
        screen->page = kLauncherCreateMod;
        EXPECT_FALSE(create(c.second, root + "/second"));
        EXPECT_EQ(screen->createStatusText, "Name shares its save folder with your mod \"" + c.first + "\"!");
        EXPECT_EQ(screen->page, kLauncherCreateMod);
        EXPECT_EQ(getOptions().ownMods.size(), 1u);
        EXPECT_FALSE(fs::exists(root + "/second"));
        EXPECT_EQ(savedOwnMods(), savedBefore);
    }
    // Names whose folders differ are fine beside them.
    ModInfo plain;
    plain.isOwnMod = true;
    plain.name = "C_x";
    getOptions().ownMods.push_back(plain);
    for (const std::string name : {"C:y", "C x", "Cx", "C__x", "C:x2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(checkNewOwnMod(name, "/x"), "");
    }
}

// A new mod's folder that cannot be made, or a template that cannot be unpacked into it,
// says why and registers nothing.
TEST_F(OwnModsTest, AFolderOrTemplateThatCannotBeMadeSaysWhyAndRegistersNothing) {
    testsupport::writeFile(root + "/afile", "mine");
    struct Case {
        const char* what;
        std::string folder;
        std::string templateBytes;  // empty: the real template
        bool templateMissing;
        std::string message;        // the start of the status text
    };
    const std::string unpack = "Mod template cannot be unpacked: ";
    const std::vector<Case> cases = {
        {"the folder is a file", root + "/afile", "", false, "Directory cannot be created!"},
        {"the folder lies below a file", root + "/afile/mod", "", false, "Directory cannot be created!"},
        {"no template", root + "/new1", "", true, unpack + "archive cannot be opened"},
        {"a damaged template", root + "/new2", "not a zip archive", false, unpack + "archive cannot be opened"},
    };
    const std::string savedBefore = savedOwnMods();
    const std::string templatePath = root + "/program/data/barebones.zip";
    const std::string realTemplate = testsupport::readFile(templatePath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(templatePath, c.templateBytes.empty() ? realTemplate : c.templateBytes);
        if (c.templateMissing) fs::remove(templatePath);
        screen->page = kLauncherCreateMod;
        EXPECT_FALSE(create("Fen Tales", c.folder));
        EXPECT_EQ(screen->createStatusText.rfind(c.message, 0), 0u) << screen->createStatusText;
        EXPECT_EQ(screen->page, kLauncherCreateMod);
        EXPECT_TRUE(getOptions().ownMods.empty());
        EXPECT_EQ(savedOwnMods(), savedBefore);
        EXPECT_EQ(testsupport::readFile(root + "/afile"), "mine");
    }
}

TEST_F(OwnModsTest, AnEmptyOrMissingFolderIsFilledFromTheTemplateAndRegistered) {
    fs::create_directories(root + "/empty");
    for (const auto& [name, folder] : std::map<std::string, std::string>{{"Fen Tales", root + "/empty"},
                                                                          {"Fen Tales 2", root + "/missing/deeper"}}) {
        SCOPED_TRACE(folder);
        screen->page = kLauncherCreateMod;
        ASSERT_TRUE(create(name, folder));
        EXPECT_EQ(screen->createStatusText, "");
        EXPECT_EQ(screen->page, kLauncherMyMods);
        const ModInfo& mod = getOptions().ownMods.back();
        EXPECT_TRUE(mod.isOwnMod);
        EXPECT_TRUE(mod.isInstalled);
        EXPECT_EQ(mod.folder, folder);
        EXPECT_EQ(mod.description, folder);
        EXPECT_GE(mod.id, 10000);
        EXPECT_LE(mod.id, 999999);
        EXPECT_EQ(testsupport::readFile(folder + "/script/installed.txt"), kInstalledFileText);
        EXPECT_TRUE(fs::is_directory(folder + "/maps"));
        EXPECT_NE(savedOwnMods().find(name + "|" + folder + "|" + std::to_string(mod.id)), std::string::npos);
    }
}

TEST_F(OwnModsTest, AFolderWithContentIsImportedUntouched) {
    fs::create_directories(root + "/old/maps");
    testsupport::writeFile(root + "/old/maps/home.map", "my map");
    testsupport::makeLink("/etc", root + "/old/link");
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(root + "/old");
    ASSERT_TRUE(create("Old One", root + "/old/"));
    EXPECT_EQ(testsupport::snapshotFolder(root + "/old"), before);
    ASSERT_EQ(getOptions().ownMods.size(), 1u);
    EXPECT_EQ(getOptions().ownMods[0].folder, root + "/old");
    EXPECT_EQ(screen->page, kLauncherMyMods);
}

// The generator's first draws are taken by an own mod and a listed one: the new mod draws
// again until its id is free.
TEST_F(OwnModsTest, ANewModNeverTakesAnIdInUse) {
    seedRandom(77);
    const auto first = int32_t(randomInt(10000, 1000000));
    const auto second = int32_t(randomInt(10000, 1000000));
    const auto third = int32_t(randomInt(10000, 1000000));
    ModInfo taken;
    taken.isOwnMod = true;
    taken.name = "taken";
    taken.folder = root + "/taken";
    taken.id = first;
    getOptions().ownMods.push_back(taken);
    auto listed = std::make_unique<ModInfo>();
    listed->id = second;
    screen->mods.push_back(std::move(listed));
    seedRandom(77);
    ASSERT_TRUE(create("New", root + "/new"));
    EXPECT_EQ(getOptions().ownMods.back().id, third);
}

TEST_F(OwnModsTest, TheInstalledFileIsWrittenOnlyWhereItIsMissing) {
    ModInfo mod;
    mod.folder = root + "/mod";
    fs::create_directories(mod.folder);
    ensureInstalledFile(mod);
    EXPECT_EQ(testsupport::readFile(mod.folder + "/script/installed.txt"),
              "Don't remove this file from your mod. The game looks for this file when checking whether the mod was "
              "installed correctly or not.");
    testsupport::writeFile(mod.folder + "/script/installed.txt", "mine");
    ensureInstalledFile(mod);
    EXPECT_EQ(testsupport::readFile(mod.folder + "/script/installed.txt"), "mine");
    mod.folder = root + "/gone";
    ensureInstalledFile(mod);
    EXPECT_FALSE(fs::exists(mod.folder));
}

class PublishTest : public OwnModsTest {
protected:
    void SetUp() override {
        OwnModsTest::SetUp();
        mod.isOwnMod = true;
        mod.name = "Fen Tales";
        mod.folder = root + "/fen";
        fs::create_directories(mod.folder + "/maps");
        fs::create_directories(mod.folder + "/gui/sub");
        fs::create_directories(mod.folder + "/empty");
        testsupport::writeFile(mod.folder + "/version.txt", "5");
        testsupport::writeFile(mod.folder + "/tempupdate.zip", "left over");
        testsupport::writeFile(mod.folder + "/notes.txt", "mine");
        testsupport::writeFile(mod.folder + "/maps/home.map", "map");
        testsupport::writeFile(mod.folder + "/maps/Thumbs.db", "thumbs");
        testsupport::writeFile(mod.folder + "/gui/sub/Thumbs.db", "thumbs");
        testsupport::writeFile(mod.folder + "/gui/sub/logo.png", "png");
        testsupport::writeFile(root + "/secret.txt", "secret");
        testsupport::makeLink(root + "/secret.txt", mod.folder + "/maps/linked.map");
        testsupport::makeLink(root, mod.folder + "/maps/outside");
    }
    ModInfo mod;
};

TEST_F(PublishTest, OnlyTheSubFolderFilesArePackedUnderTheDatedName) {
    setPublishDateForTests(2026, 3, 7);
    zipModForPublishing(mod, *screen);
    EXPECT_EQ(screen->page, kLauncherPublish);
    EXPECT_EQ(screen->zipPath, mod.folder + "/Fen Tales_2026.03.07.zip");
    EXPECT_EQ(archiveNames(screen->zipPath), (std::set<std::string>{"gui/sub/logo.png", "maps/home.map",
                                                                     "script/installed.txt", "script/reqversion.txt"}));
    EXPECT_EQ(screen->zipSize, int64_t(fs::file_size(screen->zipPath)));
    EXPECT_EQ(testsupport::readFile(mod.folder + "/script/reqversion.txt"), versionToString(getModConfig().programVersion));

    // The same day again: the same archive, not packed into itself; another day: a second one.
    zipModForPublishing(mod, *screen);
    EXPECT_EQ(archiveNames(screen->zipPath).size(), 4u);
    setPublishDateForTests(2026, 11, 20);
    zipModForPublishing(mod, *screen);
    EXPECT_EQ(screen->zipPath, mod.folder + "/Fen Tales_2026.11.20.zip");
    EXPECT_EQ(archiveNames(screen->zipPath).size(), 4u);
    EXPECT_TRUE(fs::exists(mod.folder + "/Fen Tales_2026.03.07.zip"));
}

// A save the program was killed in leaves the safe write's temporary file beside the map:
// it is never packed; a modder's own file of any other name is, those named as a person
// names a backup or a copy among them, in every folder the editor's start sweeps.
TEST_F(PublishTest, OnlyWhatAKilledSaveLeftIsLeftOut) {
    setPublishDateForTests(2026, 3, 7);
    const std::string killed = testsupport::leaveKilledSafeWrite(mod.folder + "/maps/home.map", "half a map");
    fs::create_directories(mod.folder + "/script");
    const std::string killedIni = testsupport::leaveKilledSafeWrite(mod.folder + "/script/items.ini", "half");
    std::set<std::string> packed = {"gui/sub/logo.png", "maps/home.map", "script/installed.txt",
                                    "script/reqversion.txt"};
    for (const char* sub : {"gui/sub", "maps", "maps/caves", "objects", "dialogue", "script"})
        for (const char* name : {"ideas.backup.tmp", "home.before.tmp", "village.v2copy.tmp", "notes.txt.latest.tmp",
                                 "notes.tmp"}) {
            const std::string inside = std::string(sub) + "/" + name;
            testsupport::writeFile(mod.folder + "/" + inside, "mine");
            packed.insert(inside);
        }
    zipModForPublishing(mod, *screen);
    EXPECT_EQ(archiveNames(screen->zipPath), packed);
    EXPECT_GT(screen->zipSize, 0);
    EXPECT_TRUE(fs::exists(killed)) << "publishing leaves the files as they are";
    EXPECT_TRUE(fs::exists(killedIni));
}

TEST_F(PublishTest, AHostileNameOrAFailedArchivePacksNothing) {
    setPublishDateForTests(2026, 3, 7);
    for (const std::string name : {"../up", "a/b", "a\\b", ".."}) {
        SCOPED_TRACE(name);
        mod.name = name;
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(root);
        screen->zipSize = 99;
        zipModForPublishing(mod, *screen);
        EXPECT_EQ(screen->zipSize, 0);
        EXPECT_EQ(screen->page, kLauncherPublish);
        EXPECT_EQ(testsupport::snapshotFolder(root), before);
    }
    mod.name = "Fen Tales";
    platform::setZipCloseFailsForTests(true);
    screen->zipSize = 99;
    zipModForPublishing(mod, *screen);
    EXPECT_EQ(screen->zipSize, 0);
    EXPECT_FALSE(fs::exists(screen->zipPath));
}

} // namespace
} // namespace ownmodstest
