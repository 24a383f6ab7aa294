// The launcher's pages and the largest text size, played from scripts under the play driver
// with real input: launcher.play against the loopback web server (news, a featured mod and
// more mods than a screen holds), textsize.play without one. Each run keeps its pictures and
// logs in build/test-artefacts/play/<name>/.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/UpdateSignature.h"
#include "support/FolderSnapshot.h"
#include "support/PictureFiles.h"
#include "support/PlayRunner.h"
#include "support/TempFolder.h"
#include "support/TestWebServer.h"

namespace launcherpages {

const std::string kScripts = std::string(TALLOWFEN_SOURCE_DIR) + "/tests/play/";

std::string describeRun(const playtest::PlayResult& r) {
    return "exit " + std::to_string(r.exitCode) + (r.exited ? "" : " (did not end by itself)") + "\nstderr:\n" +
           r.errors + "\nartefacts: " + r.artefacts;
}

// The new user's options the play runner writes, with each value turned to another
// ("modsEnabled=0" to "modsEnabled=1").
void changeOptions(const std::string& home, const std::vector<std::pair<std::string, std::string>>& changes) {
    const std::string options = home + "/.config/Tallowfen/Software_Tallowfen.reg";
    std::string text = testsupport::readFile(options);
    for (const auto& [from, to] : changes) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    testsupport::writeFile(options, text);
}

// One record of the mod list as the server writes it; `picture` the address of its picture.
std::string modRecord(int id, const std::string& name, int date, bool featured, const std::string& picture = "") {
    return "<mod><id>" + std::to_string(id) + "</id><name>" + name +
           "</name><modder>Reedwright</modder><type>mod</type><desc>Lanterns drift over the reeds at night.</desc>"
           "<date>" +
           std::to_string(date) + "</date><likes>4</likes><downloads>17</downloads><filesize>2048</filesize>" +
           (featured ? "<featured>1</featured>" : "") +
           (picture.empty() ? "" : "<imgDate>1</imgDate><img>" + picture + "</img>") + "</mod>\n";
}


std::string newsRecord(int id, const std::string& name, int date) {
    return "<mod><news>true</news><id>" + std::to_string(id) + "</id><name>" + name +
           "</name><desc>The causeway is open again after the floods.</desc><date>" + std::to_string(date) +
           "</date><url>http://127.0.0.1:1/news</url></mod>\n";
}

// A new modder's first start against the server: the first-run switches with their
// tooltips (opaque, clear of the switch and its label), the offered update's dialog put off,
// All Mods with two news, a featured mod with its picture and ten more scrolled to its last
// entry by the wheel and by dragging the scroll bar, Create New Mod with a name and a folder
// typed (readable in their white boxes), the mod made and published.
TEST(LauncherPages, AllModsScrollsToItsLastEntryAndTypedTextAndTooltipsAreReadable) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    std::string list = newsRecord(900, "Causeway News", 1700100000) + newsRecord(901, "Lantern Festival", 1700090000) +
                       modRecord(50, "Heron's Watch", 1700900000, true, server.base() + "img/heron.jpg");
    // Newest first on the page: the featured mod heads the list, "Fen Tale 01" ends it.
    for (int i = 1; i <= 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Fen Tale %02d", i);
        list += modRecord(100 + i, name, 1700000000 + i * 1000, false);
    }
    // A newer version with a package but no signature: the dialog only announces it.
    server.setRoutes({{"/tallowfen_data/mods/", testsupport::WebRoute(200, list)},
                      {"/img/heron.jpg", testsupport::WebRoute(200, testsupport::halvesJpeg(240, 120, {150, 150, 160}, {40, 160, 50}))},
                      {"/tallowfenupdate/1006_vendara.txt",
                       testsupport::WebRoute(200, "99.0\n" + server.base() + "pkg/update.zip\n")}});
    // The script's own-mod folder, "/home/me/mods/reedwater", is put in the run's own folder.
    const std::string folder = testsupport::makeTempFolder("launcher-play-");
    std::string script = testsupport::readFile(kScripts + "launcher.play");
    const std::string typed = "type \"/home/me/mods/reedwater\"";
    const size_t at = script.find(typed);
    ASSERT_NE(at, std::string::npos);
    const std::string ownMod = folder + "/mods/reedwater";
    script.replace(at, typed.size(), "type \"" + ownMod + "\"");
    playtest::PlayRun run;
    run.script = folder + "/launcher.play";
    run.name = "launcher";
    run.firstStart = true;
    run.secondsAllowed = 240;
    run.prepareGame = [&](const std::string& game) {
        testsupport::writeFile(game + "/data/webserver.txt", server.base() + "\n");
        // The featured mod's picture as the mod-list worker stores it, in the run's own HOME
        // beside the game folder: the script waits until the page draws it.
        const std::string picture = "\"featured mod picture\"";
        const std::string stored = "\"" + std::filesystem::path(game).parent_path().string() +
                                   "/home/.local/share/Tallowfen/images/50.jpg\"";
        std::string played = script;
        const size_t named = played.find(picture);
        ASSERT_NE(named, std::string::npos);
        played.replace(named, picture.size(), stored);
        testsupport::writeFile(folder + "/launcher.play", played);
    };
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describeRun(r);
    int pictures = 0;
    for (const testsupport::WebRequest& request : server.requests()) pictures += request.path == "/img/heron.jpg" ? 1 : 0;
    EXPECT_EQ(pictures, 1) << "the featured mod's picture is fetched once";
    // The mod was made from the template and packed beside it for publishing.
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::is_directory(ownMod + "/script")) << ownMod;
    bool packed = false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ownMod, ec)) {
        const std::string file = entry.path().filename().string();
        packed = packed || (file.rfind("Reedwater_", 0) == 0 && file.size() > 4 && file.substr(file.size() - 4) == ".zip" &&
                            entry.file_size() > 0);
    }
    EXPECT_TRUE(packed) << "no package in " << ownMod;
    fs::remove_all(folder, ec);
}

// A server that turned hostile since the last start: the update it offers has a package
// whose signature does not verify, its mod list is an error page, one listed mod's package is
// missing and the update of an installed one is random bytes. The launcher keeps the mods of
// the last good list (on screen and in "mods.txt"), says the list could not be read and logs
// why, stops offering the refused update, its failed installation's line is readable plain
// and under the mouse, and the failed update's line, the date and the name stay in the
// entry's text column, clear of its picture and of each other, at the normal and the largest
// text size (hostile.play).
TEST(LauncherPages, AHostileServerLeavesTheLastGoodListAndSaysWhatFailed) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    platform::SigningKeyPair keys;
    ASSERT_TRUE(platform::makeSigningKeyPair(keys));
    const std::string folder = testsupport::makeTempFolder("hostile-play-");
    const std::string package = "PK\x03\x04 an update package";
    std::string randomBytes(2048, '\0');
    uint32_t seed = 76;
    for (char& byte : randomBytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    testsupport::writeFile(folder + "/other.bin", package + " of other bytes");
    const std::string signature = platform::signFileWithPrefix(keys.secretKey, "Tallowfen update 99.000\n", folder + "/other.bin");
    ASSERT_FALSE(signature.empty());
    // Mod 7 is installed in an older version, with its picture stored; its update is 2048
    // random bytes, as long as the list says.
    const std::string good =
        "<mod><id>7</id><name>Mended Weir</name><modder>Reedwright</modder><type>mod</type>"
        "<desc>Lanterns drift over the reeds at night.</desc><date>1700000000</date><likes>4</likes>"
        "<downloads>17</downloads><filesize>2048</filesize><file>" +
        server.base() + "pkg/7.zip?id=7</file></mod>\n"
        "<mod><id>8</id><name>Reed Barrow</name><modder>Reedwright</modder><type>mod</type>"
        "<desc>A barrow under the reeds.</desc><date>1700100000</date><filesize>2048</filesize><file>" +
        server.base() + "pkg/8.zip?id=8</file></mod>\n";
    server.setRoutes({{"/tallowfen_data/mods/",
                       testsupport::WebRoute(200, "<html><body><h1>Service unavailable</h1></body></html>")},
                      {"/pkg/8.zip", testsupport::WebRoute(404, "")},
                      {"/pkg/7.zip", testsupport::WebRoute(200, randomBytes)},
                      {"/pkg/update.zip", testsupport::WebRoute(200, package)},
                      {"/tallowfenupdate/1006_vendara.txt",
                       testsupport::WebRoute(200, "99.0\n" + server.base() + "pkg/update.zip\n" + signature + "\n")}});
    std::string cached;
    const std::string picture = testsupport::halvesJpeg(240, 120, {150, 150, 160}, {40, 160, 50});
    playtest::PlayRun run;
    run.script = kScripts + "hostile.play";
    run.name = "hostile";
    run.secondsAllowed = 240;
    run.prepareGame = [&](const std::string& game) {
        testsupport::writeFile(game + "/data/webserver.txt", server.base() + "\n");
        testsupport::writeFile(game + "/data/update_key.pub", keys.publicKey + "\n");
    };
    // The last start read a good list; mods and the update check are on.
    run.prepareHome = [&](const std::string& home) {
        ASSERT_NO_FATAL_FAILURE(
            changeOptions(home, {{"disableUpdater=1", "disableUpdater=0"}, {"modsEnabled=0", "modsEnabled=1"}}));
        std::filesystem::create_directories(home + "/.local/share/Tallowfen");
        testsupport::writeFile(home + "/.local/share/Tallowfen/mods.txt", good);
        std::filesystem::create_directories(home + "/.local/share/Tallowfen/7/script");
        testsupport::writeFile(home + "/.local/share/Tallowfen/7/script/installed.txt", "x");
        testsupport::writeFile(home + "/.local/share/Tallowfen/7/version.txt", "1600000000");
        std::filesystem::create_directories(home + "/.local/share/Tallowfen/images");
        testsupport::writeFile(home + "/.local/share/Tallowfen/images/7.jpg", picture);
    };
    run.afterRun = [&](const std::string&, const std::string& home) {
        cached = testsupport::readFile(home + "/.local/share/Tallowfen/mods.txt");
    };
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describeRun(r);
    EXPECT_EQ(cached, good) << "the error page replaced the last good list";
    EXPECT_NE(r.log.find("Mod list: the list from " + server.base() + "tallowfen_data/mods/ could not be read: "),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("Updater: package signature does not verify"), std::string::npos) << r.log;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// A player's files where the installer makes its own (inway.play): a person's file, a link and
// a named pipe at mods' lock names, a folder at one with a person's download beside it (that
// entry beside a picture as wide as its box), and the emptied "discarded" an earlier version
// left (in nobody's way: never named). Every install the player starts says on its entry what
// stands in its way, where, and to move it away, at the normal and the largest text size, all
// in the entry's text column (the layout check); nothing is fetched, and every one of those
// files stays as it was.
TEST(LauncherPages, WhatStandsInAnInstallsWayIsNamedOnItsEntry) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    std::string list;
    const std::pair<int, const char*> mods[] = {
        {9, "Heron Causeway"}, {10, "Willow Ferry"}, {11, "Drowned Bell"}, {12, "Mire Lantern"}};
    for (const auto& [id, name] : mods) {
        const std::string idText = std::to_string(id);
        list += "<mod><id>" + idText + "</id><name>" + name +
                "</name><modder>Reedwright</modder><type>mod</type><desc>A path over the fen.</desc><date>" +
                std::to_string(1700000000 + id * 1000) + "</date><filesize>2048</filesize><file>" + server.base() +
                "pkg/" + idText + ".zip?id=" + idText + "</file></mod>\n";
    }
    server.setRoutes({{"/tallowfen_data/mods/", testsupport::WebRoute(200, list)}});
    const std::map<std::string, std::string> expected = {
        {"9.lock", "file:my notes on the ninth mod"},
        {"10.lock", "link:notes.txt"},
        {"11.lock", "pipe"},
        {"12.lock", "folder"},
        {"12.lock/inside.txt", "file:a person's file"},
        {"12.download", "file:a person's download"},
        {"notes.txt", "file:a person's notes"},
        {"discarded", "folder"},
    };
    std::map<std::string, std::string> after;
    playtest::PlayRun run;
    run.script = kScripts + "inway.play";
    run.name = "inway";
    run.secondsAllowed = 240;
    run.prepareGame = [&](const std::string& game) {
        testsupport::writeFile(game + "/data/webserver.txt", server.base() + "\n");
    };
    run.prepareHome = [&](const std::string& home) {
        ASSERT_NO_FATAL_FAILURE(changeOptions(home, {{"modsEnabled=0", "modsEnabled=1"}}));
        const std::string base = home + "/.local/share/Tallowfen";
        testsupport::writeFile(base + "/9.lock", "my notes on the ninth mod");
        testsupport::writeFile(base + "/notes.txt", "a person's notes");
        std::filesystem::create_symlink("notes.txt", base + "/10.lock");
        ASSERT_TRUE(testsupport::makeFifo(base + "/11.lock"));
        testsupport::writeFile(base + "/12.lock/inside.txt", "a person's file");
        testsupport::writeFile(base + "/12.download", "a person's download");
        std::filesystem::create_directories(base + "/discarded");
        // The entry naming two beside a picture as wide as its box: the narrowest column.
        testsupport::writeFile(base + "/images/12.jpg",
                               testsupport::halvesJpeg(240, 120, {150, 150, 160}, {40, 160, 50}));
    };
    run.afterRun = [&](const std::string&, const std::string& home) {
        for (const auto& [name, what] : testsupport::snapshotFolder(home + "/.local/share/Tallowfen"))
            if (expected.count(name)) after[name] = what;
    };
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describeRun(r);
    EXPECT_EQ(after, expected);
    for (const auto& request : server.requests())
        EXPECT_EQ(request.path.find("/pkg/"), std::string::npos) << "fetched " << request.path;
}

// The same under a data folder whose path holds a part wider than an entry's text column
// (inwayfolder.play): a person's file at a lock name with a folder at an unpack folder's name
// beside it, one beside a picture as wide as its box, and a folder at a lock name with a
// person's download beside it on an entry with a long name beside such a picture. Every
// install the player starts names every name and the folder (shortened in its middle where it
// must be) on its entry, at the normal and the largest text size, through the layout check;
// nothing is fetched, and every one of those files stays as it was.
TEST(LauncherPages, WhatStandsInAnInstallsWayUnderAWideDataFolderIsNamedOnItsEntry) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    std::string list;
    const std::pair<int, const char*> mods[] = {
        {9, "Heron Causeway"}, {10, "Mire Lantern"}, {12, "The Lanterns of the Drowned Causeway at Midnight"}};
    for (const auto& [id, name] : mods) {
        const std::string idText = std::to_string(id);
        list += "<mod><id>" + idText + "</id><name>" + name +
                "</name><modder>Reedwright</modder><type>mod</type><desc>A path over the fen.</desc><date>" +
                std::to_string(1700000000 + id * 1000) + "</date><filesize>2048</filesize><file>" + server.base() +
                "pkg/" + idText + ".zip?id=" + idText + "</file></mod>\n";
    }
    server.setRoutes({{"/tallowfen_data/mods/", testsupport::WebRoute(200, list)}});
    const std::string dataFolder =
        "Reedwrights-Archive-of-the-Drowned-Causeway-Lanterns-Bells-and-Ferries-of-the-Fen/share";
    const std::map<std::string, std::string> expected = {
        {"9.lock", "file:my notes on the ninth mod"},
        {".9.staging.unpack-k2j4x9", "folder"},
        {".9.staging.unpack-k2j4x9/maps", "folder"},
        {".9.staging.unpack-k2j4x9/maps/first.map", "file:the first map"},
        {"10.lock", "file:my notes on the tenth mod"},
        {"12.lock", "folder"},
        {"12.lock/inside.txt", "file:a person's file"},
        {"12.download", "file:a person's download"},
    };
    std::map<std::string, std::string> after;
    playtest::PlayRun run;
    run.script = kScripts + "inwayfolder.play";
    run.name = "inwayfolder";
    run.secondsAllowed = 240;
    run.dataFolder = dataFolder;
    run.prepareGame = [&](const std::string& game) {
        testsupport::writeFile(game + "/data/webserver.txt", server.base() + "\n");
    };
    run.prepareHome = [&](const std::string& home) {
        ASSERT_NO_FATAL_FAILURE(changeOptions(home, {{"modsEnabled=0", "modsEnabled=1"}}));
        const std::string base = home + "/" + dataFolder + "/Tallowfen";
        testsupport::writeFile(base + "/9.lock", "my notes on the ninth mod");
        testsupport::writeFile(base + "/.9.staging.unpack-k2j4x9/maps/first.map", "the first map");
        testsupport::writeFile(base + "/10.lock", "my notes on the tenth mod");
        testsupport::writeFile(base + "/12.lock/inside.txt", "a person's file");
        testsupport::writeFile(base + "/12.download", "a person's download");
        for (const char* picture : {"/images/10.jpg", "/images/12.jpg"})
            testsupport::writeFile(base + picture, testsupport::halvesJpeg(240, 120, {150, 150, 160}, {40, 160, 50}));
    };
    run.afterRun = [&](const std::string&, const std::string& home) {
        for (const auto& [name, what] : testsupport::snapshotFolder(home + "/" + dataFolder + "/Tallowfen"))
            if (expected.count(name)) after[name] = what;
    };
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describeRun(r);
    EXPECT_EQ(after, expected);
    for (const auto& request : server.requests())
        EXPECT_EQ(request.path.find("/pkg/"), std::string::npos) << "fetched " << request.path;
}

// The text size's slider dragged to its end: the options page, the title with its logo, a
// new game's difficulty tip and inventory over the quick bar, the chandler's wares with an
// item's tip and the buying question, the quick load's question, the level-up window's
// attribute and talent pages (their points lines clear of the button and the talents'
// icons), and the launcher's column
// with the mods on and its Create New Mod page all fit the 1280 x 720 window; the tips' and
// questions' lines stand as high as the option rows' letters.
TEST(LauncherPages, EveryScreenFitsTheWindowAtTheLargestTextSize) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    playtest::PlayRun run;
    run.script = kScripts + "textsize.play";
    run.name = "textsize";
    run.secondsAllowed = 300;
    // The text size the 100 clicks on the slider's arrow left, from the smallest: one step a
    // click, none from the click where "Back" stood, and the reading speed below back at
    // 115 (its bar, drawn over the arrow's foot at the smallest, takes the clicks there and
    // is reset). After them the knob, dragged from the smallest past the track's end and
    // let go on "Reset", keeps the end (101, the step back 100) and resets nothing.
    std::string options;
    run.afterRun = [&](const std::string&, const std::string& home) {
        options = testsupport::readFile(home + "/.config/Tallowfen/Software_Tallowfen.reg");
    };
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describeRun(r);
    EXPECT_NE(options.find("fontScale=100\n"), std::string::npos) << options;
    EXPECT_NE(options.find("readingSpeed=115\n"), std::string::npos) << options;
}

} // namespace launcherpages
