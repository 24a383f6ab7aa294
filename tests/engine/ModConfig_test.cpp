#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ModConfigFixture.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "platform/UserFolders.h"

namespace {

std::string readAll(std::FILE* file) {
    std::string bytes;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

} // namespace

// Outside the anonymous namespace: GoogleTest's test classes derive from it.
class ModConfigTest : public ModConfigFixture {
protected:
    void makeContent() {
        file("mainmod/script/items.ini", "main items");
        file("mainmod/graphics/x.png", "main x");
        file("mainmod/sub/deep/a.txt", "main a");
        modFile("graphics/x.png", "mod x");
        modFile("script/new.ini", "mod new");
        modFile("graphics/only.png", "mod only");
    }
};

TEST_F(ModConfigTest, IndexOverlaysTheModOnTheMainContent) {
    makeContent();
    config.initializeMod(downloadedMod());
    config.buildFileIndex();
    EXPECT_EQ(config.fileIndex.size(), 5u);
    EXPECT_EQ(config.fileIndex.at("script/items.ini"), "mainmod/script/items.ini");
    EXPECT_EQ(config.fileIndex.at("sub/deep/a.txt"), "mainmod/sub/deep/a.txt");
    EXPECT_EQ(config.fileIndex.at("graphics/x.png"), modFolder + "/graphics/x.png");
    EXPECT_EQ(config.fileIndex.at("script/new.ini"), modFolder + "/script/new.ini");
    EXPECT_EQ(config.fileIndex.at("graphics/only.png"), modFolder + "/graphics/only.png");

    // Rebuilding starts afresh.
    std::filesystem::remove(modFolder + "/script/new.ini");
    config.buildFileIndex();
    EXPECT_EQ(config.fileIndex.count("script/new.ini"), 0u);
}

TEST_F(ModConfigTest, MissingModFolderGivesTheMainContentOnly) {
    file("mainmod/script/items.ini");
    ModInfo mod = downloadedMod();
    mod.folder = root + "/nowhere";
    config.initializeMod(mod);
    config.buildFileIndex();
    ASSERT_EQ(config.fileIndex.size(), 1u);
    EXPECT_EQ(config.fileIndex.at("script/items.ini"), "mainmod/script/items.ini");

    // No main content either: nothing at all.
    std::filesystem::remove_all(root + "/mainmod");
    config.buildFileIndex();
    EXPECT_TRUE(config.fileIndex.empty());
}

TEST_F(ModConfigTest, MainContentAsActiveModServesItsFilesFromItsFolder) {
    file("mainmod/script/items.ini");
    ModInfo main;
    main.isMainMod = true;
    main.folder = root + "/mainmod";
    config.initializeMod(main);
    config.buildFileIndex();
    ASSERT_EQ(config.fileIndex.size(), 1u);
    EXPECT_EQ(config.fileIndex.at("script/items.ini"), root + "/mainmod/script/items.ini");
}

TEST_F(ModConfigTest, IndexKeepsUtf8NamesAndSkipsLinkedFolders) {
    modFile("graphics/\xc3\xa9t\xc3\xa9.png");
    std::filesystem::create_directories(root + "/elsewhere");
    file("elsewhere/hidden.txt");
    std::filesystem::create_directory_symlink(root + "/elsewhere", modFolder + "/linked");
    ModInfo mod = downloadedMod();
    mod.folder = root + "/mods/\xc3\xa9";
    std::filesystem::rename(modFolder, mod.folder);
    config.initializeMod(mod);
    config.buildFileIndex();
    EXPECT_EQ(config.fileIndex.size(), 1u);
    EXPECT_EQ(config.resolvePath("graphics/\xc3\xa9t\xc3\xa9.png"), mod.folder + "/graphics/\xc3\xa9t\xc3\xa9.png");
    EXPECT_EQ(config.fileIndex.count("linked/hidden.txt"), 0u);
}

TEST_F(ModConfigTest, ResolvePathFollowsItsSteps) {
    makeContent();
    config.initializeMod(downloadedMod());
    config.buildFileIndex();
    const std::string modX = modFolder + "/graphics/x.png";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"graphics/x.png", modX},
        {"graphics\\x.png", modX},
        {"graphics//x.png", modX},
        {"./graphics/x.png", modX},
        {".\\graphics\\\\x.png", modX},
        {"script/items.ini", "mainmod/script/items.ini"},
        // Letter case matters to the index.
        {"Graphics/x.png", "mainmod/Graphics/x.png"},
        // Found nowhere: the main content's path, normalised, whether it exists or not.
        {"nothing\\here.txt", "mainmod/nothing/here.txt"},
        // A parent step is not interpreted: "../" loses its "./".
        {"../graphics/x.png", "mainmod/.graphics/x.png"},
        {"...///x", "mainmod/../x"},
        {"...///...///etc/passwd", "mainmod/../../etc/passwd"},
        {"~/x", "mainmod/~/x"},
        {"/etc/hostname", "mainmod//etc/hostname"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(config.resolvePath(path), expected) << path;
}

TEST_F(ModConfigTest, MissLeavesAnEmptyEntryThatCountsAsAbsent) {
    makeContent();
    config.initializeMod(downloadedMod());
    config.buildFileIndex();
    EXPECT_EQ(config.resolvePath("no/such.file"), "mainmod/no/such.file");
    ASSERT_EQ(config.fileIndex.count("no/such.file"), 1u);
    EXPECT_TRUE(config.fileIndex.at("no/such.file").empty());
    EXPECT_EQ(config.resolvePath("no/such.file"), "mainmod/no/such.file");
}

TEST_F(ModConfigTest, RightAfterInitializeModEveryPathResolvesIntoMainContent) {
    makeContent();
    config.initializeMod(downloadedMod());
    config.buildFileIndex();
    ModInfo other = downloadedMod();
    other.name = "Other";
    const std::size_t logStart = getGameLog().text().size();
    config.initializeMod(other);
    EXPECT_EQ(getGameLog().text().substr(logStart), "Game engine: Initialize mod Other\n");
    EXPECT_EQ(config.activeMod.name, "Other");
    EXPECT_TRUE(config.fileIndex.empty());
    EXPECT_EQ(config.resolvePath("graphics/x.png"), "mainmod/graphics/x.png");
}

TEST_F(ModConfigTest, WrongCaseOpensTheMainContentsFileNeverTheMods) {
    makeContent();
    config.initializeMod(downloadedMod());
    config.buildFileIndex();

    // The mod replaces graphics/x.png, but a wrong-case path misses the index and so opens
    // the main content's file, as on Windows.
    std::FILE* file = config.openContentFile(config.resolvePath("GRAPHICS\\X.PNG"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAll(file), "main x");
    EXPECT_EQ(config.contentFilePath(config.resolvePath("Script/Items.INI")), "mainmod/script/items.ini");

    // A file only the mod has is missing under a wrong case.
    EXPECT_EQ(config.contentFilePath(config.resolvePath("graphics/Only.png")), "");
    EXPECT_EQ(config.openContentFile(config.resolvePath("graphics/Only.png")), nullptr);

    // The exact path opens as it is.
    file = config.openContentFile(config.resolvePath("graphics/x.png"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAll(file), "mod x");

    // Writers' paths into the mod find the mod's own file under another case.
    EXPECT_EQ(config.contentFilePath(config.getModFilePath("SCRIPT\\New.ini")), modFolder + "/script/new.ini");
}

// A name in the game's text (Latin-1: typed in the editor, read from a map or script) is
// the file named with its letters' UTF-8, as the editor now writes it, else the one an
// older version wrote with the Latin-1 bytes; both there: the UTF-8 one. A name read from
// disk is itself, the mod's own folder (named in UTF-8) is never converted twice, letter
// case is ignored as before, and a stand-in letter names nothing.
TEST_F(ModConfigTest, ANameInTheGamesTextIsTheFileOfItsLettersOrTheOneAnOlderVersionWrote) {
    ModInfo mod = downloadedMod();
    mod.isOwnMod = true;
    mod.folder = root + "/mods/M\xC3\xB6we";
    modFolder = mod.folder;
    modFile("maps/Caf\xC3\xA9.map", "utf8");
    modFile("maps/Old\xE9.map", "latin1");
    modFile("maps/Tw\xE9.map", "latin1");
    modFile("maps/Tw\xC3\xA9.map", "utf8");
    // "N\xC3\xA9" typed is "N\xC3\x83\xC2\xA9" on disk; "N\xE9" typed is "N\xC3\xA9".
    modFile("maps/N\xC3\x83\xC2\xA9.map", "typed N-A-tilde-copyright");
    modFile("maps/N\xC3\xA9.map", "typed N-e-acute");
    modFile("maps/Only\xC3\x83\xC2\xA9.map", "typed Only-A-tilde-copyright");
    file("mainmod/maps/Main\xC3\xA9.map", "main");
    config.initializeMod(mod);
    config.buildFileIndex();
    struct Case {
        std::string name;  // as a script or the editor gives it
        std::string file;  // the file opened, empty: missing
    };
    const std::string maps = modFolder + "/maps/";
    const Case cases[] = {
        {"maps/Caf\xE9.map", maps + "Caf\xC3\xA9.map"},
        {"maps\\Caf\xE9.map", maps + "Caf\xC3\xA9.map"},
        {"maps/Old\xE9.map", maps + "Old\xE9.map"},
        {"maps/Tw\xE9.map", maps + "Tw\xC3\xA9.map"},
        // Latin-1 bytes that happen to be UTF-8 are still Latin-1 letters: "NÃ©" is not "Né".
        {"maps/N\xC3\xA9.map", maps + "N\xC3\x83\xC2\xA9.map"},
        {"maps/N\xE9.map", maps + "N\xC3\xA9.map"},
        {"maps/Only\xC3\xA9.map", maps + "Only\xC3\x83\xC2\xA9.map"},
        {"maps/Caf\xC3\xA9.map", maps + "Caf\xC3\xA9.map"},  // the older version's bytes, else nothing
        {"MAPS/main\xE9.map", "mainmod/maps/Main\xC3\xA9.map"},
        {"maps/Caf\x1A.map", ""},
        {"maps/Caf\xC9.map", ""},  // only ASCII letters ignore their case
        {"maps/Nowhere\xE9.map", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(config.contentFilePath(config.resolvePath(c.name)), c.file);
    }
    // A writer's path into the mod (its folder as on disk, the rest in the game's text).
    EXPECT_EQ(config.contentFilePath(config.getModFilePath("maps/Caf\xE9.map")), maps + "Caf\xC3\xA9.map");
    EXPECT_EQ(config.contentFilePath(config.getModFilePath("MAPS/old\xE9.map")), maps + "Old\xE9.map");
    std::FILE* opened = config.openContentFile(config.resolvePath("maps/Tw\xE9.map"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(readAll(opened), "utf8");
    const std::pair<const char*, const char*> read[] = {{"maps/N\xE9.map", "typed N-e-acute"},
                                                        {"maps/N\xC3\xA9.map", "typed N-A-tilde-copyright"}};
    for (const auto& [name, bytes] : read) {
        opened = config.openContentFile(config.resolvePath(name));
        ASSERT_NE(opened, nullptr) << name;
        EXPECT_EQ(readAll(opened), bytes) << name;
    }
}

// The mod's own file comes before the main content's, whichever spelling each has: a file
// an earlier version named in Latin-1 in the mod is not lost to the main content's file of
// the same letters in UTF-8. Within one folder the letters' UTF-8 comes first.
TEST_F(ModConfigTest, TheModsOwnFileOfANameComesFirstWhicheverSpellingEachHas) {
    struct Case {
        const char* name;                // the game's text
        std::vector<std::string> mod;    // below the mod's "maps/"
        std::vector<std::string> main;   // below "mainmod/maps/"
        std::string opened;              // "mod:<file>" or "main:<file>"
    };
    const Case cases[] = {
        {"A\xE9", {"A\xE9.map"}, {"A\xC3\xA9.map"}, "mod:A\xE9.map"},
        {"B\xE9", {"B\xC3\xA9.map"}, {"B\xE9.map"}, "mod:B\xC3\xA9.map"},
        {"C\xE9", {"C\xE9.map", "C\xC3\xA9.map"}, {"C\xC3\xA9.map"}, "mod:C\xC3\xA9.map"},
        {"D\xE9", {}, {"D\xE9.map", "D\xC3\xA9.map"}, "main:D\xC3\xA9.map"},
        {"E\xE9", {}, {"E\xE9.map"}, "main:E\xE9.map"},
        {"F\xC3\xA9", {"F\xC3\xA9.map"}, {"F\xC3\x83\xC2\xA9.map"}, "mod:F\xC3\xA9.map"},
    };
    for (const Case& c : cases) {
        for (const std::string& name : c.mod) modFile("maps/" + name, "mod:" + name);
        for (const std::string& name : c.main) file("mainmod/maps/" + name, "main:" + name);
    }
    config.initializeMod(downloadedMod());
    config.buildFileIndex();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* opened = config.openContentFile(config.resolvePath(std::string("maps/") + c.name + ".map"));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(readAll(opened), c.opened);
    }
}

TEST_F(ModConfigTest, ParentStepsAreMissingAndTildeOrLeadingSlashMeanNothing) {
    makeContent();
    file("x", "outside");
    file("mainmod/~/x", "tilde");
    config.initializeMod(downloadedMod());
    config.buildFileIndex();

    const std::vector<std::string> missing = {
        config.resolvePath("...///x"),
        config.resolvePath("...///...///etc/passwd"),
        "mainmod/../x",
        "mainmod\\..\\x",
        "mainmod/graphics/../script/items.ini",
        modFolder + "/../42/graphics/x.png",
        "..",
        // A leading "/" stays under "mainmod/": never the system's own file.
        config.resolvePath("/etc/hostname"),
        "",
    };
    for (const std::string& path : missing) {
        EXPECT_EQ(config.contentFilePath(path), "") << path;
        EXPECT_EQ(config.openContentFile(path), nullptr) << path;
    }

    // "~" is an ordinary name.
    std::FILE* tilde = config.openContentFile(config.resolvePath("~/x"));
    ASSERT_NE(tilde, nullptr);
    EXPECT_EQ(readAll(tilde), "tilde");
    // Names that merely hold dots are fine.
    file("mainmod/a..b/..c", "dots");
    config.buildFileIndex();
    EXPECT_EQ(config.contentFilePath(config.resolvePath("a..b/..c")), "mainmod/a..b/..c");
}

TEST_F(ModConfigTest, ModPathsAndSaveFolders) {
    ModInfo mod = downloadedMod();
    config.initializeMod(mod);
    EXPECT_EQ(config.getModFilePath("script\\x.ini"), modFolder + "/script\\x.ini");
    EXPECT_EQ(getMainModPath("maps/a.map"), "mainmod/maps/a.map");
    EXPECT_EQ(config.getModSavePath("slot1/"), "42/slot1/");
    mod.id = -7;
    config.initializeMod(mod);
    EXPECT_EQ(config.getModSavePath("slot1/"), "-7/slot1/");
    mod.isOwnMod = true;
    mod.name = "My Mod";
    config.initializeMod(mod);
    EXPECT_EQ(config.getModSavePath("slot1/"), "My Mod/slot1/");
    mod.isMainMod = true;
    config.initializeMod(mod);
    EXPECT_EQ(config.getModSavePath("slot1/"), "mainmod/slot1/");
}

TEST_F(ModConfigTest, ExeFolderIsTheProgramsFolderWithItsSeparator) {
    const std::string program = platform::programPath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(config.exeFolder, program.substr(0, program.rfind('/') + 1));
    EXPECT_EQ(config.getExePath("data/version.txt"), config.exeFolder + "data/version.txt");

    const std::size_t logStart = getGameLog().text().size();
    ModConfig another;
    EXPECT_EQ(getGameLog().text().substr(logStart), "exePath: " + another.exeFolder + " \n");
}

TEST_F(ModConfigTest, SaveSlotGoesToTheOptionsAndModderIsCleared) {
    ModInfo mod = downloadedMod();
    mod.id = 9042;
    mod.modder = "Someone";
    config.initializeMod(mod);
    config.setSaveSlot(5);
    EXPECT_EQ(config.saveSlot, 5);
    EXPECT_EQ(getOptions().getSaveSlot(9042), 5);
    config.clearModder();
    EXPECT_TRUE(config.activeMod.modder.empty());
    EXPECT_EQ(config.activeMod.name, "Downloaded");
}

TEST(ModConfigRecord, StartsEmpty) {
    ModConfig config;
    EXPECT_EQ(config.worldSize, 0.0);
    EXPECT_TRUE(config.startMap.empty());
    EXPECT_TRUE(config.dayR.empty());
    EXPECT_TRUE(config.damageTypeNames.empty());
    EXPECT_TRUE(config.fileIndex.empty());
    EXPECT_EQ(config.activeMod.id, 0);
    EXPECT_FALSE(config.activeMod.isMainMod);
    EXPECT_EQ(&getModConfig(), &getModConfig());
}

// The installation fields are atomics (workers write them while the launcher draws), so the
// record's copy is written by hand: every field must come across.
TEST(ModInfoCopy, EveryFieldComesAcrossInACopyAndAnAssignment) {
    ModInfo a;
    a.isMainMod = true;
    a.isOwnMod = true;
    a.isInstalled = true;
    a.installedDate = 11;
    a.version = 1.5f;
    a.installing = true;
    a.updating = true;
    a.error = true;
    a.progress = 0.25f;
    a.folder = "f";
    a.picturePath = "p";
    a.name = "n";
    a.description = "d";
    a.type = "mod";
    a.button = "b";
    a.modder = "m";
    a.id = 7;
    a.date = 8;
    a.featured = 1;
    a.imgDate = 9;
    a.downloads = 10;
    a.filesize = 12;
    a.likes = 13;
    a.liked = true;
    a.img = "i";
    a.url = "u";
    a.file = "z";
    ModInfo copied(a);
    ModInfo assigned;
    assigned = a;
    for (const ModInfo* b : {&copied, &assigned}) {
        EXPECT_TRUE(b->isMainMod && b->isOwnMod && b->isInstalled && b->installing && b->updating &&
                    b->error && b->liked);
        EXPECT_EQ(b->installedDate.load(), 11);
        EXPECT_EQ(b->version.load(), 1.5f);
        EXPECT_EQ(b->progress.load(), 0.25f);
        EXPECT_EQ(b->folder + b->picturePath + b->name + b->description + b->type + b->button +
                      b->modder + b->img + b->url + b->file,
                  "fpndmodbmiuz");
        EXPECT_EQ(b->id, 7);
        EXPECT_EQ(b->date, 8);
        EXPECT_EQ(b->featured, 1);
        EXPECT_EQ(b->imgDate, 9);
        EXPECT_EQ(b->downloads.load(), 10);
        EXPECT_EQ(b->filesize, 12);
        EXPECT_EQ(b->likes, 13);
    }
}
