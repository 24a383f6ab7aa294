// The auto-updater against the loopback web server: the update list as the check reads it,
// the dialog's texts, buttons and dismissal, a signed package downloaded, checked, unpacked
// and handed over to its own updater program, and every refused package leaving nothing
// behind. Packages are built here with ZipWriter and signed with a fresh key pair.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "ModalDialogFixture.h"
#include "engine/GameLog.h"
#include "engine/Options.h"
#include "frontend/Updater.h"
#include "graphics/KeyCodes.h"
#include "platform/Process.h"
#include "platform/UpdateSignature.h"
#include "platform/TempFiles.h"
#include "platform/UserFolders.h"
#include "platform/gl/GlWindow.h"
#include "platform/net/Http.h"
#include "platform/zip/StagingFolder.h"
#include "support/SmallRealWindow.h"
#include "support/ZipWriter.h"

namespace updatertest {
namespace {

namespace fs = std::filesystem;
using dialogtest::ModalDialogFixture;

// The entry number of the folder or file at the path (0 when there is none).
unsigned long long entryNumber(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<unsigned long long>(info.st_ino) : 0;
}

const std::string kAskText = "Updating requires restarting the game. Do you want to update?";
const std::string kAnnouncementText = "This version cannot install updates by itself. Please download the full version.";

class UpdaterTest : public ModalDialogFixture {
protected:
    void SetUp() override {
        ModalDialogFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(platform::makeSigningKeyPair(keys));
        keyPath = root_ + "/update_key.pub";
        testsupport::writeFile(keyPath, keys.publicKey + "\n");
        recordPath = root_ + "/handed-over.txt";
        getOptions().disableUpdater = false;
        setUpdateCompletionPauseForTests(0);
        platform::setHttpTimeoutsForTests(5, 5);
    }
    void TearDown() override {
        // Every seam a test sets goes back here, so a test that stopped half-way leaves none
        // on for the tests after it.
        setUpdateCompletionPauseForTests(2000);
        setUpdatePackageLimitForTests(0);
        platform::setHttpTimeoutsForTests(0, 0);
        platform::setStagingWriteFailureForTests(0, 0);
        platform::setWebPageOpener("");
        ModalDialogFixture::TearDown();
    }

    // A package whose "Updater" writes its one argument into recordPath.
    std::string goodPackage() const {
        testsupport::ZipWriter zip;
        // Written whole, then renamed into place: the test reads it once it exists.
        zip.addFile("Updater", "#!/bin/sh\nprintf '%s' \"$1\" > '" + recordPath + ".part' && mv '" + recordPath +
                                   ".part' '" + recordPath + "'\n");
        zip.addFolder("data/");
        zip.addFile("data/version.txt", "1.020\n");
        return zipBytes(zip);
    }
    std::string zipBytes(const testsupport::ZipWriter& zip) const {
        const std::string path = root_ + "/built.zip";
        EXPECT_TRUE(zip.save(path));
        return testsupport::readFile(path);
    }
    // The signature line for these bytes as the version's package.
    std::string sign(const std::string& bytes, const std::string& versionText = "1.020") const {
        const std::string path = root_ + "/to-sign.bin";
        testsupport::writeFile(path, bytes);
        return platform::signFileWithPrefix(keys.secretKey, "Tallowfen update " + versionText + "\n", path);
    }
    // The list and package routes; the updater (version 1.01) has read the list.
    std::unique_ptr<Updater> offer(const std::string& package, const std::string& signature,
                                   const std::string& key, const testsupport::WebRoute& packageRoute) {
        std::string list = "1.02\n" + server.base() + "pkg.zip\n";
        if (!signature.empty()) list += signature + "\n";
        testsupport::WebRoute route = packageRoute;
        route.body = package;
        server.setRoutes({{"/list.txt", testsupport::WebRoute(200, list)}, {"/pkg.zip", route}});
        auto updater = std::make_unique<Updater>(root_ + "/game/", "tallowfen", server.base() + "list.txt", 1.01f, key);
        updater->startVersionCheck();
        updater->joinVersionCheck();
        EXPECT_TRUE(updater->isUpdateAvailable());
        updater->dialogRequested = true;
        return updater;
    }

    // The frame before showed the download failed: "Close", or "Cancel" with no progress text.
    bool showsFailure() const {
        return shows("Close") || (shows("Cancel") && !drew("Downloading...") && !drew("Uncompressing..."));
    }

    platform::SigningKeyPair keys;
    std::string keyPath;
    std::string recordPath;
};

// ---- the update list ----

TEST_F(UpdaterTest, TheUpdateListIsReadAsItsLinesSay) {
    struct Case {
        const char* name;
        testsupport::WebRoute route;
        float programVersion;
        bool available;
        bool received;
        float newest;
        std::string package;
        std::string signature;
    };
    const std::string pkg = "http://127.0.0.1:1/pkg.zip";
    const std::string big = "1.02\n" + pkg + "\n" + std::string(70 * 1024, 'x') + "\n";
    const Case cases[] = {
        {"an older program", {200, "1.02\n" + pkg + "\nSIG\n"}, 1.01f, true, true, 1.02f, pkg, "SIG"},
        {"the same version", {200, "1.02\n" + pkg + "\nSIG\n"}, 1.02f, false, true, 1.02f, pkg, "SIG"},
        {"no signature line", {200, "1.02\n" + pkg + "\n"}, 1.01f, true, true, 1.02f, pkg, ""},
        {"CRLF and trailing blanks", {200, "1.02 \r\n" + pkg + " \t\r\nSIG\r\n"}, 1.01f, true, true, 1.02f, pkg, "SIG"},
        {"text after the number", {200, "1.02 beta\n" + pkg + "\n"}, 1.01f, true, true, 1.02f, pkg, ""},
        {"one line", {200, "1.02\n"}, 1.01f, false, false, 0.0f, "", ""},
        {"no number", {200, "abc\n" + pkg + "\n"}, 1.01f, false, false, 0.0f, "", ""},
        {"not found", {404, "1.02\n" + pkg + "\n"}, 1.01f, false, false, 0.0f, "", ""},
        {"a cut body", {200, "1.02\n" + pkg + "\nSIG\n", "cut"}, 1.01f, false, false, 0.0f, "", ""},
        {"longer than 64 KiB", {200, big}, 1.01f, false, false, 0.0f, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setRoutes({{"/list.txt", c.route}});
        Updater updater("/opt/game/", "tallowfen", server.base() + "list.txt", c.programVersion);
        updater.startVersionCheck();
        EXPECT_TRUE(updater.checking || updater.checkFinished());
        updater.joinVersionCheck();
        EXPECT_FALSE(updater.checking);
        EXPECT_EQ(updater.isUpdateAvailable(), c.available);
        EXPECT_EQ(updater.isListReceived(), c.received);
        EXPECT_FLOAT_EQ(updater.newestVersion, c.newest);
        EXPECT_EQ(updater.packageUrl, c.package);
        EXPECT_EQ(updater.packageSignature, c.signature);
    }
    // Only the list was asked for, by the game's client.
    for (const testsupport::WebRequest& r : server.requests()) {
        EXPECT_EQ(r.path, "/list.txt");
        EXPECT_EQ(r.header("user-agent"), "Tallowfen");
    }
}

// The offered version is compared in the one form the dialog offers and the package is
// signed for (three decimals): a list saying "1.0064" would offer "1.006" to a running 1.006,
// so it offers nothing; anything that is no finite number is no version.
TEST_F(UpdaterTest, AnOfferedVersionIsComparedAsTheDialogWouldOfferIt) {
    struct Case {
        const char* line;
        float running;
        bool available;
        bool received;
    };
    const Case cases[] = {
        {"1.0064", 1.006f, false, true}, {"1.006", 1.006f, false, true},  {"1.0059", 1.006f, false, true},
        {"1.0066", 1.006f, true, true},  {"1.007", 1.006f, true, true},   {"1.01", 1.006f, true, true},
        {"2", 1.006f, true, true},       {"1e1", 1.006f, true, true},     {"0.9", 1.006f, false, true},
        {"1.0199999", 1.02f, false, true}, {"1.0204", 1.02f, false, true}, {"1.0205001", 1.02f, true, true},
        {"0.0004", 0.0f, false, false},  {"inf", 1.006f, false, false},   {"nan", 1.006f, false, false},
        {"-2", 1.006f, false, false},
    };
    const std::string pkg = "http://127.0.0.1:1/pkg.zip";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " against " + std::to_string(c.running));
        server.setRoutes({{"/list.txt", {200, std::string(c.line) + "\n" + pkg + "\nSIG\n"}}});
        Updater updater("/opt/game/", "tallowfen", server.base() + "list.txt", c.running);
        updater.startVersionCheck();
        updater.joinVersionCheck();
        EXPECT_EQ(updater.isUpdateAvailable(), c.available);
        EXPECT_EQ(updater.isListReceived(), c.received);
    }
}

// ---- the dialog ----

TEST_F(UpdaterTest, TheDialogAsksWithItsTextsAndEachButtonPutsTheUpdateOffItsWay) {
    struct Case {
        const char* name;
        bool key;
        bool signature;
        const char* button;  // null: the window is closed; "Esc": the key
        bool disables;
    };
    const Case cases[] = {
        {"remind me later", true, true, "Remind me later", false},
        {"disable the updater", true, true, "Disable autoupdater", true},
        {"no key: announced only", false, true, "Remind me later", false},
        {"no signature line: announced only", true, false, "Disable autoupdater", true},
        {"Esc reminds later", true, true, "Esc", false},
        {"Esc reminds later, announced only", false, true, "Esc", false},
        {"the window closed", true, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getOptions().disableUpdater = false;
        const std::string package = goodPackage();
        auto updater = offer(package, c.signature ? sign(package) : "", c.key ? keyPath : "", {});
        const bool installable = c.key && c.signature;
        const std::string address = server.base() + "pkg.zip";
        idle();
        check([&] {
            EXPECT_TRUE(drew("Update Tallowfen?"));
            EXPECT_TRUE(drew("An update has been found:"));
            EXPECT_TRUE(shows(address));  // the address is a link
            EXPECT_TRUE(drew(installable ? kAskText : kAnnouncementText));
            EXPECT_TRUE(shows("Disable autoupdater"));
            EXPECT_TRUE(shows("Remind me later"));
            EXPECT_EQ(shows("Update to version 1.020"), installable);
            EXPECT_EQ(layoutFaultsOfLastFrame(), "");
        });
        if (c.button && std::string(c.button) == "Esc") key(keys::kEscape);
        else if (c.button) click(c.button);
        updater->runUpdateDialog();
        steps.clear();
        EXPECT_FALSE(updater->dialogRequested);
        EXPECT_EQ(updater->dismissed, c.button != nullptr);
        EXPECT_EQ(getOptions().disableUpdater, c.disables);
        EXPECT_FALSE(updater->isUpdateAccepted());
        EXPECT_FALSE(updater->launchUpdaterProgram());
        EXPECT_TRUE(tempEntries("Tal").empty());
        // Nothing was downloaded.
        for (const testsupport::WebRequest& r : server.requests()) EXPECT_NE(r.path, "/pkg.zip");
        if (!c.button) {
            // The closed window stays closed: a new view for the next case.
            theView = nullptr;
            view.reset();
            view = std::make_unique<View>();
            theView = view.get();
            view->setScreenSizeForTests(1280, 720);
            view->loadFonts();
            view->setRecordingClickRegions(true);
        }
    }
}

TEST_F(UpdaterTest, ASignedPackageIsUnpackedAndHandedOverToItsUpdaterProgram) {
    const std::string package = goodPackage();
    auto updater = offer(package, sign(package), keyPath, {});
    std::vector<std::string> shown;  // the dialog's status texts and percentages, in order
    const std::vector<std::string> statuses = {"Downloading...", "Uncompressing...",
                                               "Download complete. Restarting game..."};
    const auto note = [&](const std::vector<std::string>& drawn) {
        for (const std::string& t : drawn) {
            const bool status = std::find(statuses.begin(), statuses.end(), t) != statuses.end();
            const bool percent = !t.empty() && t.back() == '%';
            if ((status || percent) && (shown.empty() || shown.back() != t)) shown.push_back(t);
        }
    };
    idle();
    click("Update to version 1.020");
    std::function<bool(View&)> watch = [&, this](View&) {
        note(texts);
        platform::sleepMilliseconds(1);
        if (!showsFailure()) steps.push_front(watch);  // a failure ends the script: no endless wait
        return true;
    };
    steps.push_back(watch);
    updater->runUpdateDialog();
    steps.clear();
    // The last frame the dialog drew.
    std::vector<std::string> lastTexts;
    for (const guilayout::FrameItem& item : view->lastFrameDrawList())
        if (item.command.kind == GuiDrawKind::Text) lastTexts.push_back(item.command.text);
    note(lastTexts);

    ASSERT_TRUE(updater->isUpdateAccepted());
    EXPECT_FALSE(updater->dialogRequested);
    // The bar ran up, the download's half before the unpacking's, and ended full with the
    // completion text.
    int last = -1;
    bool unpacking = false;
    for (const std::string& s : shown) {
        // A small package may unpack between two frames: the completion text also ends the download's half.
        if (s == "Uncompressing..." || s == "Download complete. Restarting game...") unpacking = true;
        if (s.back() != '%') continue;
        const int percent = std::stoi(s);
        EXPECT_GE(percent, last) << s;
        if (!unpacking) {
            EXPECT_LE(percent, 50) << s;
        }
        last = percent;
    }
    EXPECT_EQ(last, 100);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Download complete. Restarting game..."), 1);
    // The dialog closed the window: the next pump sees the quit, though the script goes on.
    idle();
    EXPECT_FALSE(view->pumpMessages());
    steps.clear();

    // A private folder "<tmp>/Tallowfen<ms>/" with the runnable updater; the package is gone.
    const std::string folder = updater->unpackFolder;
    ASSERT_EQ(folder.rfind(platform::tempFolder() + "/Tallowfen", 0), 0u) << folder;
    EXPECT_EQ(folder.back(), '/');
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(fs::is_regular_file(folder + "Updater"));
    EXPECT_NE(fs::status(folder + "Updater").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(testsupport::readFile(folder + "data/version.txt"), "1.020\n");
    const std::vector<std::string> left = tempEntries("Tal");
    EXPECT_EQ(left, std::vector<std::string>{fs::path(folder.substr(0, folder.size() - 1)).filename().string()});

    // Another start meanwhile (a second game) leaves the accepted folder: it is marked.
    { Updater another("/opt/game/", "tallowfen", "", 1.0f, keyPath); }
    ASSERT_TRUE(fs::is_regular_file(folder + "Updater"));

    // The hand-over starts the package's program with the game's path.
    EXPECT_TRUE(updater->launchUpdaterProgram());
    for (int waited = 0; waited < 10000 && !testsupport::fileExists(recordPath); ++waited)
        platform::sleepMilliseconds(1);
    EXPECT_EQ(testsupport::readFile(recordPath), root_ + "/game/tallowfen");
    fs::remove_all(folder);
}

TEST_F(UpdaterTest, ARefusedPackageStartsNothingAndLeavesNoTemporaryFile) {
    testsupport::ZipWriter escaping;
    escaping.addFile("Updater", "#!/bin/sh\n");
    escaping.addFile("../evil.txt", "x");
    testsupport::ZipWriter noUpdater;
    noUpdater.addFile("readme.txt", "x");
    const std::string good = goodPackage();
    struct Case {
        const char* name;
        std::string package;
        std::string signature;  // "" none
        bool key;
        testsupport::WebRoute route;
        bool signatureLogged;
        std::string shown;   // the start of the text the dialog shows
        std::string logged;  // a piece of the log line with the cause
        bool refused;        // a check of the package refused it (no transfer failure)
    };
    const std::string notZip = "this is not an archive";
    const std::string escapingBytes = zipBytes(escaping);
    const std::string noUpdaterBytes = zipBytes(noUpdater);
    const std::string refused = "The downloaded update was refused: its signature does not verify";
    const std::string notUnpacked = "The update could not be unpacked: ";
    const std::string notDownloaded = "The update could not be downloaded from " + server.base() + "pkg.zip: ";
    const Case cases[] = {
        {"a signature of other bytes", good, sign(good + "x"), true, {}, true, refused, "signature does not verify", true},
        {"another version's signature", good, sign(good, "1.030"), true, {}, true, refused, "signature does not verify",
         true},
        {"a signature that is not base64", good, "not a signature!", true, {}, true, refused, "signature does not verify",
         true},
        {"not a ZIP", notZip, sign(notZip), true, {}, false, notUnpacked, "could not be unpacked: ", true},
        {"an entry escaping the folder", escapingBytes, sign(escapingBytes), true, {}, false, notUnpacked,
         "could not be unpacked: ", true},
        {"no updater program", noUpdaterBytes, sign(noUpdaterBytes), true, {}, false,
         "The update holds no updater program.", "no runnable \"Updater\"", true},
        {"a short body", good, sign(good), true, {200, "", "cut"}, false, notDownloaded, "pkg.zip failed: ", false},
        {"not found", good, sign(good), true, {404, ""}, false, notDownloaded + "the server answered with status 404",
         "pkg.zip failed: the server answered with status 404", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getGameLog().flush();
        clearLog();
        auto updater = offer(c.package, c.signature, c.key ? keyPath : "", c.route);
        idle();
        click("Update to version 1.020");
        // A refused package closes the dialog ("Cancel" has nothing to stop) or turns the
        // check off; a failed transfer keeps "Cancel".
        const std::string way = c.refused ? "Close" : "Cancel";
        waitUntil("the transfer to end with \"" + way + "\" shown",
                  [&] { return shows(way) && !drew("Downloading...") && !drew("Uncompressing..."); });
        check([&] {
            // What happened, not a guess at the disk or the connection.
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [&](const std::string& t) { return t.rfind(c.shown, 0) == 0; }))
                << c.shown;
            EXPECT_FALSE(drewContaining("disk may be full"));
            EXPECT_TRUE(shows(way));
            EXPECT_EQ(shows("Cancel"), !c.refused);
            EXPECT_EQ(shows("Disable autoupdater"), c.refused);
            EXPECT_FALSE(drewContaining("%"));  // no bar once it failed
        });
        click(way);
        updater->runUpdateDialog();
        steps.clear();
        EXPECT_FALSE(updater->isUpdateAccepted());
        EXPECT_TRUE(updater->dismissed);
        // The launcher stops offering a refused package as if nothing happened.
        EXPECT_EQ(updater->isUpdateRefused(), c.refused);
        EXPECT_EQ(updater->isUpdateAvailable(), !c.refused);
        EXPECT_FALSE(updater->launchUpdaterProgram());
        EXPECT_FALSE(testsupport::fileExists(recordPath));
        EXPECT_TRUE(tempEntries("Tal").empty());
        EXPECT_EQ(logText().find("Updater: package signature does not verify\n") != std::string::npos,
                  c.signatureLogged);
        EXPECT_NE(logText().find(c.logged), std::string::npos) << logText();
    }

    // A refused package stays refused at the next check of the same list; a new offer is made.
    auto updater = offer(good, sign(good + "x"), keyPath, {});
    idle();
    click("Update to version 1.020");
    waitUntil("the refusal's \"Close\"", [&] { return shows("Close"); });
    click("Close");
    updater->runUpdateDialog();
    steps.clear();
    updater->startVersionCheck();
    updater->joinVersionCheck();
    EXPECT_TRUE(updater->isUpdateRefused());
    EXPECT_FALSE(updater->isUpdateAvailable());
    server.setRoutes({{"/list.txt", testsupport::WebRoute(200, "1.03\n" + server.base() + "pkg.zip\n" + sign(good, "1.030") + "\n")},
                      {"/pkg.zip", testsupport::WebRoute(200, good)}});
    updater->startVersionCheck();
    updater->joinVersionCheck();
    EXPECT_FALSE(updater->isUpdateRefused());
    EXPECT_TRUE(updater->isUpdateAvailable());
}

// The address of an update this build cannot install opens in the player's browser.
TEST_F(UpdaterTest, TheAnnouncedAddressOpensInTheBrowser) {
    const std::string opener = root_ + "/opener.sh";
    const std::string record = root_ + "/opened.txt";
    testsupport::writeFile(opener, "#!/bin/sh\nprintf %s \"$1\" > \"" + record + ".part\" && mv \"" + record +
                                       ".part\" \"" + record + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    platform::setWebPageOpener(opener);
    const std::string package = goodPackage();
    auto updater = offer(package, sign(package), "", {});
    const std::string address = server.base() + "pkg.zip";
    idle();
    click(address);
    click("Remind me later");
    updater->runUpdateDialog();
    steps.clear();
    for (int waited = 0; waited < 10000 && !testsupport::fileExists(record); ++waited) platform::sleepMilliseconds(1);
    platform::setWebPageOpener("");
    EXPECT_EQ(testsupport::readFile(record), address);
    EXPECT_TRUE(updater->dismissed);
    // The browser got the address; the game downloaded nothing.
    for (const testsupport::WebRequest& r : server.requests()) EXPECT_NE(r.path, "/pkg.zip");
}

// A list that cannot be fetched, or an answer that is no update list, is no "no updates":
// the updater says the check failed and the log has the cause.
TEST_F(UpdaterTest, AFailedCheckSaysSoAndLogsItsCause) {
    struct Case {
        const char* name;
        bool refused;  // the server's port refuses
        testsupport::WebRoute route;
        std::string failure;
        std::string cause;
    };
    const Case cases[] = {
        {"an unreachable server", true, {}, "Update server could not be reached", "list.txt: "},
        {"not found", false, {404, "1.02\n"}, "Update check failed", "list.txt: the server answered with status 404"},
        {"a cut answer", false, {200, "1.02\nhttp://127.0.0.1/p.zip\n", "cut"}, "Update check failed", "list.txt: "},
        {"an error page", false, {200, "<html><body>Internal error</body></html>\n"}, "Update check failed",
         "list.txt: the answer is no update list: its first line holds no version"},
        {"random bytes", false, {200, std::string("\x89\x01\xfe\n\x7f\x00zz", 8)}, "Update check failed",
         "list.txt: the answer is no update list: its first line holds no version"},
        {"an empty answer", false, {200, ""}, "Update check failed",
         "list.txt: the answer is no update list: its first line holds no version"},
        {"no finite version", false, {200, "inf\nhttp://127.0.0.1/p.zip\n"}, "Update check failed",
         "list.txt: the answer is no update list: its first line holds no version"},
        {"a version under the smallest offered", false, {200, "0.0004\nhttp://127.0.0.1/p.zip\n"},
         "Update check failed", "list.txt: the answer is no update list: its first line holds no version"},
        {"no package", false, {200, "1.02\n"}, "Update check failed",
         "list.txt: the answer is no update list: it names no package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getGameLog().flush();
        clearLog();
        server.setRoutes({{"/list.txt", c.route}});
        const std::string address = (c.refused ? server.refusedBase() : server.base()) + "list.txt";
        Updater updater("/opt/game/", "tallowfen", address, 1.01f);
        updater.startVersionCheck();
        updater.joinVersionCheck();
        EXPECT_FALSE(updater.isUpdateAvailable());
        EXPECT_FALSE(updater.isListReceived());
        EXPECT_EQ(updater.checkFailure, c.failure);
        EXPECT_NE(logText().find("Updater: the update list could not be read from " + address), std::string::npos)
            << logText();
        EXPECT_NE(logText().find(c.cause), std::string::npos) << logText();
    }
    // A list that arrives clears the failure.
    server.setRoutes({{"/list.txt", testsupport::WebRoute(200, "1.00\nhttp://127.0.0.1/p.zip\n")}});
    Updater updater("/opt/game/", "tallowfen", server.refusedBase() + "list.txt", 1.01f);
    updater.startVersionCheck();
    updater.joinVersionCheck();
    EXPECT_FALSE(updater.isListReceived());
    EXPECT_FALSE(updater.checkFailure.empty());
    updater.updateListAddress = server.base() + "list.txt";
    updater.startVersionCheck();
    updater.joinVersionCheck();
    EXPECT_TRUE(updater.isListReceived());
    EXPECT_EQ(updater.checkFailure, "");
}

TEST_F(UpdaterTest, CancelEndsADownloadThatStallsAndRemovesItsFile) {
    const std::string package = goodPackage();
    auto updater = offer(package, sign(package), keyPath, {200, "", "slow", {}, 120});
    idle();
    click("Update to version 1.020");
    waitUntil("\"Downloading...\" drawn and the package's request at the server",
              [this] { return drew("Downloading...") && !server.requests().empty() && server.requests().size() >= 2; });
    click("Cancel");
    updater->runUpdateDialog();
    steps.clear();
    EXPECT_TRUE(updater->dismissed);
    EXPECT_FALSE(updater->isUpdateAccepted());
    // The dialog did not wait for the server's hold to end.
    EXPECT_EQ(server.slowAnswerEnd(), "");
    EXPECT_TRUE(tempEntries("Tal").empty());
    server.releaseSlowAnswers();
}

// A server that never ends its package (or announces more than the cap) fills nothing: the
// bytes written to the temporary file never pass the cap, and the file goes.
TEST_F(UpdaterTest, APackageLargerThanTheCapIsRefusedWhileItDownloads) {
    const uint64_t cap = 1u << 20;
    setUpdatePackageLimitForTests(cap);
    std::string big(2u << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 5);
    struct Case {
        const char* name;
        std::string package;
        testsupport::WebRoute route;
        uint64_t mostBytes;
    };
    const Case cases[] = {
        {"an endless body", goodPackage(), {200, "", "endless", {}, 60}, cap},
        {"a length over the cap", big, {200, ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto updater = offer(c.package, sign(c.package), keyPath, c.route);
        idle();
        click("Update to version 1.020");
        // The refusal names the cap, not a full disk.
        waitUntil("the refusal naming the cap, with \"Close\"",
                  [this] { return drewContaining("The update from ") && shows("Close"); });
        check([this] { EXPECT_FALSE(drewContaining("disk may be full")); });
        click("Close");
        updater->runUpdateDialog();
        steps.clear();
        EXPECT_FALSE(updater->isUpdateAccepted());
        EXPECT_TRUE(updater->isUpdateRefused());
        EXPECT_LE(updatePackageBytesWrittenForTests(), c.mostBytes);
        EXPECT_TRUE(tempEntries("Tal").empty());
    }
}

// A package file a killed run left goes when the next run starts; the file of a download
// still running (in this or another game) and everything the updater did not make stay,
// whatever its name: a person's "Tallowfen-package-v1.zip", "-latest" and "-backup", files or
// folders, and a link.
TEST_F(UpdaterTest, PackageFilesOfKilledRunsGoAtTheNextStart) {
    const std::string tmp = platform::tempFolder();
    const std::string prefix = updatePackagePrefixForTests();
    std::string killed;
    {
        platform::UniqueTempFile download;  // as a download killed half-way leaves it
        ASSERT_TRUE(download.create(tmp, prefix, "package.zip"));
        ASSERT_TRUE(download.write("PK half", 7));
        killed = download.path();
    }
    const std::map<std::string, std::string> persons = {
        {prefix + "v1.zip", "the person's package"},
        {prefix + "latest", "the person's latest"},
        {prefix + "backup", "the person's backup"},
        {prefix + "longer-name", "the person's"},
        {prefix + "keeps1/notes.txt", "the person's folder"},
    };
    for (const auto& [path, content] : persons) testsupport::writeFile(tmp + "/" + path, content);
    testsupport::writeFile(root_ + "/precious.txt", "kept");
    fs::create_symlink(root_ + "/precious.txt", tmp + "/" + prefix + "linked");
    platform::UniqueTempFile running;
    ASSERT_TRUE(running.create(tmp, prefix, "package.zip"));
    ASSERT_TRUE(running.write("part", 4));
    ASSERT_TRUE(running.close());

    Updater updater("/opt/game/", "tallowfen", "", 1.0f, keyPath);
    EXPECT_FALSE(fs::exists(fs::path(killed).parent_path()));
    EXPECT_EQ(testsupport::readFile(running.path()), "part");
    for (const auto& [path, content] : persons) EXPECT_EQ(testsupport::readFile(tmp + "/" + path), content) << path;
    EXPECT_TRUE(fs::is_symlink(tmp + "/" + prefix + "linked"));
    EXPECT_EQ(testsupport::readFile(root_ + "/precious.txt"), "kept");
    running.remove();
    for (const char* name : {"v1.zip", "latest", "backup", "longer-name", "keeps1", "linked"})
        fs::remove_all(tmp + "/" + prefix + name);
}

// A person's copy of a killed update's unpack folder (its stamp copied with it), put back after
// the start took the original, is no folder the updater made, even when the file system gives
// it the original's entry number (ext4 hands a freed number to the next folder made): the
// next start keeps it, with the person's files in it.
TEST_F(UpdaterTest, ARestoredCopyOfAnUnpackFolderSurvivesTheStart) {
    const std::string tmp = platform::tempFolder();
    const std::string original = tmp + "/Tallowfen6060";
    {
        platform::FolderInUse killed;
        ASSERT_TRUE(killed.create(original));
        testsupport::writeFile(original + "/Updater", "#!/bin/sh\n");
    }
    const std::string originalEntry = std::to_string(entryNumber(original));
    fs::copy(original, root_ + "/kept-update", fs::copy_options::recursive);
    { Updater start("/opt/game/", "tallowfen", "", 1.0f, keyPath); }
    ASSERT_FALSE(fs::exists(original));

    fs::copy(root_ + "/kept-update", original, fs::copy_options::recursive);
    testsupport::writeFile(original + "/mine.txt", "the person's");
    // The copy given the original's entry number: its stamp, copied whole, then names the
    // copy's own number, as it would had the file system handed it the original's.
    const std::string stampPath = original + "/.tallowfen-folder";
    std::string stamp = testsupport::readFile(stampPath);
    const std::size_t at = stamp.find("entry " + originalEntry);
    ASSERT_NE(at, std::string::npos) << stamp;
    stamp.replace(at, 6 + originalEntry.size(), "entry " + std::to_string(entryNumber(original)));
    testsupport::writeFile(stampPath, stamp);

    { Updater next("/opt/game/", "tallowfen", "", 1.0f, keyPath); }
    EXPECT_EQ(testsupport::readFile(original + "/mine.txt"), "the person's");
    EXPECT_EQ(testsupport::readFile(original + "/Updater"), "#!/bin/sh\n");
    fs::remove_all(original);
}

// An unpack folder of a killed run (the updater made it; its run is gone) goes when the next
// run starts; one a running download or updater program marks stays, and so does every
// folder the updater did not make, whatever its name: a person's own, a copy of one of ours,
// a link.
TEST_F(UpdaterTest, UnpackFoldersOfKilledRunsGoAtTheNextStart) {
    const std::string tmp = platform::tempFolder();
    {
        platform::FolderInUse killed;
        ASSERT_TRUE(killed.create(tmp + "/Tallowfen5678_1"));
        testsupport::writeFile(tmp + "/Tallowfen5678_1/data/filler.bin", "half");
    }
    // Copied whole, as a person keeping an update would copy it.
    fs::copy(tmp + "/Tallowfen5678_1", tmp + "/Tallowfen4321", fs::copy_options::recursive);
    platform::FolderInUse running;
    ASSERT_TRUE(running.create(tmp + "/Tallowfen9999"));
    testsupport::writeFile(tmp + "/Tallowfen9999/Updater", "running");
    EXPECT_FALSE(platform::FolderInUse().create(tmp + "/Tallowfen9999")) << "a taken name is never shared";
    // A person's folders, named as unpack folders are or not.
    const std::map<std::string, std::string> persons = {
        {"Tallowfen2/deep/notes.txt", "notes"},     {"Tallowfen2024_12/photo.txt", "photo"},
        {"Tallowfen125_2/photo.txt", "photo"},      {"Tallowfen1234/Updater", "#!/bin/sh\n"},
        {"Tallowfen1234/data/version.txt", "1.0"}, {"Tallowfenabc/a.txt", "a"},
        {"Tallowfen12_x/a.txt", "a"},               {"Tallowfen_1/a.txt", "a"},
        {"tallowfen42/a.txt", "a"},
    };
    for (const auto& [path, content] : persons) testsupport::writeFile(tmp + "/" + path, content);
    testsupport::writeFile(tmp + "/Tallowfen77", "a file, not a folder");
    testsupport::writeFile(root_ + "/precious/kept.txt", "kept");
    fs::create_directory_symlink(root_ + "/precious", tmp + "/Tallowfen88");

    Updater updater("/opt/game/", "tallowfen", "", 1.0f, keyPath);
    EXPECT_FALSE(fs::exists(tmp + "/Tallowfen5678_1"));
    EXPECT_EQ(testsupport::readFile(tmp + "/Tallowfen4321/data/filler.bin"), "half");
    EXPECT_EQ(testsupport::readFile(tmp + "/Tallowfen9999/Updater"), "running");
    for (const auto& [path, content] : persons) EXPECT_EQ(testsupport::readFile(tmp + "/" + path), content) << path;
    EXPECT_EQ(testsupport::readFile(tmp + "/Tallowfen77"), "a file, not a folder");
    EXPECT_TRUE(fs::is_symlink(tmp + "/Tallowfen88"));
    EXPECT_EQ(testsupport::readFile(root_ + "/precious/kept.txt"), "kept");
    for (const std::string name : {"Tallowfen2", "Tallowfen2024_12", "Tallowfen125_2", "Tallowfen1234", "Tallowfenabc",
                                   "Tallowfen12_x", "Tallowfen_1", "tallowfen42", "Tallowfen4321", "Tallowfen77",
                                   "Tallowfen88", "Tallowfen9999"})
        fs::remove_all(tmp + "/" + name);
}

// The folder an accepted update was unpacked into is the updater's own: once nothing holds it
// (the game and its updater program ended, or were killed), the next start removes it.
TEST_F(UpdaterTest, AnAcceptedUpdatesFolderGoesAtAStartOnceNothingHoldsIt) {
    const std::string package = goodPackage();
    auto updater = offer(package, sign(package), keyPath, {});
    idle();
    click("Update to version 1.020");
    // The dialog ends by itself once the update is unpacked; a failure ends the wait.
    waitUntil("the dialog to end once the update is unpacked (or to show a failure)", [this] { return showsFailure(); });
    updater->runUpdateDialog();
    steps.clear();
    ASSERT_TRUE(updater->isUpdateAccepted());
    const std::string folder = updater->unpackFolder;
    ASSERT_TRUE(fs::is_regular_file(folder + "Updater"));
    updater.reset();
    { Updater next("/opt/game/", "tallowfen", "", 1.0f, keyPath); }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(tempEntries("Tal").empty());
}

// A disk that fills up while the package unpacks says so and names the disk's folder; the
// unpack folder goes.
TEST_F(UpdaterTest, AFullDiskWhileUnpackingNamesTheDisk) {
    const std::string package = goodPackage();
    auto updater = offer(package, sign(package), keyPath, {});
    platform::setStagingWriteFailureForTests(ENOSPC, 0);
    getGameLog().flush();
    clearLog();
    idle();
    click("Update to version 1.020");
    waitUntil("\"The update could not be unpacked: \" with \"Cancel\"",
              [&] { return shows("Cancel") && drewContaining("The update could not be unpacked: "); });
    check([&] {
        EXPECT_TRUE(drewContaining("the disk holding " + platform::tempFolder() + " is full")) << ::testing::PrintToString(texts);
        EXPECT_FALSE(drewContaining("damaged"));
    });
    click("Cancel");
    updater->runUpdateDialog();
    steps.clear();
    platform::setStagingWriteFailureForTests(0, 0);
    EXPECT_FALSE(updater->isUpdateAccepted());
    EXPECT_TRUE(tempEntries("Tal").empty());
    EXPECT_NE(logText().find("Updater: the package could not be unpacked: the disk holding "), std::string::npos)
        << logText();
}

// Without a length the bar says "Downloading..." and shows no percentage until the whole
// body is in (half the bar).
TEST_F(UpdaterTest, ADownloadOfUnknownLengthShowsNoPercentage) {
    // Large enough to arrive in many pieces.
    testsupport::ZipWriter zip;
    zip.storeUncompressed();
    zip.addFile("Updater", "#!/bin/sh\n");
    std::string filler(3 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < filler.size(); ++i) filler[i] = static_cast<char>((i * 7919) >> 3);
    zip.addFile("data/filler.bin", filler);
    const std::string package = zipBytes(zip);
    setUpdateCompletionPauseForTests(200);
    auto updater = offer(package, sign(package), keyPath, {200, "", "nolength"});
    bool percentBeforeUnpacking = false;
    idle();
    click("Update to version 1.020");
    std::function<bool(View&)> watch = [&, this](View&) {
        if (drew("Downloading...") && drewContaining("%") && !drew("50%")) percentBeforeUnpacking = true;
        platform::sleepMilliseconds(1);
        if (!showsFailure()) steps.push_front(watch);
        return true;
    };
    steps.push_back(watch);
    updater->runUpdateDialog();
    steps.clear();
    EXPECT_TRUE(updater->isUpdateAccepted());
    EXPECT_FALSE(percentBeforeUnpacking);
    fs::remove_all(updater->unpackFolder);
}

TEST(UpdaterKey, OnlyAKeyFileHoldingAPublicKeyLetsUpdatesInstall) {
    const std::string folder = testsupport::makeTempFolder("update-key-");
    platform::SigningKeyPair pair;
    ASSERT_TRUE(platform::makeSigningKeyPair(pair));
    struct Case {
        const char* name;
        std::string content;  // "-" no file
        bool installs;
    };
    const Case cases[] = {
        {"the public key", pair.publicKey + "\n", true},
        {"with CRLF and blanks", "  " + pair.publicKey + " \r\n", true},
        {"no file", "-", false},
        {"empty", "", false},
        {"the secret key", pair.secretKey + "\n", false},
        {"not base64", "#### not a key ####\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/update_key.pub";
        std::filesystem::remove(path);
        if (c.content != "-") testsupport::writeFile(path, c.content);
        Updater updater("/opt/game/", "tallowfen", "", 1.0f, path);
        updater.packageSignature = "c2ln";
        EXPECT_EQ(updater.canInstallUpdate(), c.installs);
    }
}

// Under the test display the dialog's box keeps its fill and outline on screen.
TEST(UpdateDialogPixels, TheBoxShowsItsFillAndOutline) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string root = testsupport::makeTempFolder("tallowfen-updatepixels-");
    const fs::path oldCwd = fs::current_path();
    fs::current_path(root);
    testsupport::activateMainModForTests();
    testsupport::KeepWindowOptions keep;
    testsupport::useSmallWindowForTests(640, 360);
    unsetenv("TALLOWFEN_NO_DIALOGS");  // the dialog runs its loop in the real window
    {
        View view;
        ASSERT_TRUE(view.ready);
        theView = &view;
        Updater updater("/opt/game/", "tallowfen", "", 1.0f);
        updater.newestVersion = 2.0f;
        updater.packageUrl = "http://127.0.0.1/pkg.zip";
        // One pass: the window is closed at once, the pass still draws and presents.
        platform::pushMouseMove(view.width() - 2, view.height() - 2);
        platform::pushQuit();
        updater.runUpdateDialog();
        std::vector<uint32_t> argb;
        int width = 0, height = 0;
        ASSERT_TRUE(view.device->readPresentedFrame(argb, width, height));
        ASSERT_EQ(width, view.width());
        // Along the middle row: the outline where the box begins, then its fill.
        const int y = height / 2;
        bool outline = false, fill = false;
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] |
                                   0xFF000000u;
            outline |= pixel == 0xFF685745u;
            fill |= pixel == 0xFF1A0F04u;
        }
        EXPECT_TRUE(outline);
        EXPECT_TRUE(fill);
        theView = nullptr;
    }
    setenv("TALLOWFEN_NO_DIALOGS", "1", 1);
    getOptions().screenWidth = 0;
    getOptions().screenHeight = 0;
    getModConfig().initializeMod(ModInfo());
    fs::current_path(oldCwd);
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
} // namespace updatertest
