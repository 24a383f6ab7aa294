// The mod installer against the loopback web server: an install and an update as the player
// starts them, every way a download or package can fail (the old installation stays byte for
// byte, error set, nothing temporary left), a slow update stopped by the launcher's end, the
// left-overs of an earlier run, and the like sender.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "engine/FileHelpers.h"
#include "engine/ModConfig.h"
#include "engine/StepHook.h"
#include "frontend/ModScreen.h"
#include "platform/Clock.h"
#include "platform/FolderExchange.h"
#include "platform/FolderListing.h"
#include "platform/LockFile.h"
#include "platform/SafeWrite.h"
#include "platform/UserFolders.h"
#include "platform/zip/StagingFolder.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"
#include "support/TestWebServer.h"
#include "support/ZipWriter.h"

namespace modinstallertest {
namespace {

namespace fs = std::filesystem;
using testsupport::WebRoute;

// The steps the installer reports, handed to a waiting test without polling.
struct Steps {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> seen;
};
Steps& steps() {
    static Steps s;
    return s;
}
// Run on the reporting thread before a step is noted: a test that must see the folders as
// they are at the moment of a step. The installer's thread keeps reporting while the test
// sets or clears it, so it is read and run under a shared lock and changed (setStepAction)
// under the exclusive one: once set, no report still runs the action before (an action may
// start a second installer whose thread reports meanwhile, so reports share the lock).
struct StepAction {
    std::shared_mutex mutex;
    std::function<void(const std::string&)> action;
};
StepAction& stepAction() {
    static StepAction a;
    return a;
}
void setStepAction(std::function<void(const std::string&)> action) {
    StepAction& a = stepAction();
    std::unique_lock<std::shared_mutex> lock(a.mutex);
    a.action = std::move(action);
}
void noteStep(const std::string& step) {
    {
        StepAction& a = stepAction();
        std::shared_lock<std::shared_mutex> lock(a.mutex);
        if (a.action) a.action(step);
    }
    Steps& s = steps();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.seen.push_back(step);
    s.changed.notify_all();
}
// The longest a test waits for a step. A step that does not come fails the wait (and every
// later wait of the test at once), so a broken installer fails its tests instead of hanging.
constexpr std::chrono::seconds kStepBound{20};
// This test's: set when a wait ran out (a wait may run on an installer's thread), cleared by SetUp.
std::atomic<bool> stepWaitTimedOut{false};

// How a wait treats a reported failure ("... failed" steps): it ends the wait as a failure
// (the step waited for will not come), or it is passed over (a retry is expected).
enum class Failures { EndTheWait, PassOver };

// Waits until the step was reported (counting from the start of the test), then forgets it.
// Fails, saying what it waited for and what came instead, when the bound runs out or a
// failure is reported.
::testing::AssertionResult waitForStep(const std::string& step, Failures failures = Failures::EndTheWait) {
    if (stepWaitTimedOut) return ::testing::AssertionFailure() << "not waiting for \"" << step << "\": an earlier wait ran out";
    Steps& s = steps();
    std::unique_lock<std::mutex> lock(s.mutex);
    std::string failed;
    const auto seen = [&] {
        if (std::find(s.seen.begin(), s.seen.end(), step) != s.seen.end()) return true;
        if (failures == Failures::PassOver) return false;
        for (const std::string& other : s.seen)
            if (other.size() > 7 && other.compare(other.size() - 7, 7, " failed") == 0) failed = other;
        return !failed.empty();
    };
    if (!s.changed.wait_for(lock, kStepBound, seen)) {
        stepWaitTimedOut = true;
        std::string reported;
        for (const std::string& other : s.seen) reported += " \"" + other + "\"";
        return ::testing::AssertionFailure() << "waited " << kStepBound.count() << " s for \"" << step
                                             << "\"; reported meanwhile:" << (reported.empty() ? " nothing" : reported);
    }
    const auto found = std::find(s.seen.begin(), s.seen.end(), step);
    if (found == s.seen.end())
        return ::testing::AssertionFailure() << "waited for \"" << step << "\", but the installer reported \"" << failed << "\"";
    s.seen.erase(found);
    return ::testing::AssertionSuccess();
}

using Files = std::map<std::string, std::string>;

std::string zipOf(const Files& files, const std::vector<std::pair<std::string, std::string>>& links = {}) {
    testsupport::ZipWriter writer;
    for (const auto& [name, bytes] : files) writer.addFile(name, bytes);
    for (const auto& [name, target] : links) writer.addLink(name, target);
    const std::string folder = testsupport::makeTempFolder("package-");
    EXPECT_TRUE(writer.save(folder + "/p.zip"));
    std::string bytes = testsupport::readFile(folder + "/p.zip");
    fs::remove_all(folder);
    return bytes;
}

// The start of the name of each discard folder the installer makes.
constexpr const char* kDiscardPrefix = ".tallowfen-discard-";

const Files kVersionOne = {{"script/installed.txt", "x"}, {"maps/first.map", "the first map"}};
const Files kVersionTwo = {{"script/installed.txt", "x"}, {"maps/second.map", "the second map"},
                           {"script/reqversion.txt", "1.000"}};

class ModInstallerTest : public testsupport::WebServerFixture {
protected:
    void SetUp() override {
        WebServerFixture::SetUp();
        if (const char* old = std::getenv("XDG_DATA_HOME")) previousDataHome = old;
        dataHome = testsupport::makeTempFolder("installer-home-");
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        base = dataHome + "/Tallowfen";
        {
            std::lock_guard<std::mutex> lock(steps().mutex);
            steps().seen.clear();
        }
        stepWaitTimedOut = false;
        stephooks::setStepObserver(&noteStep);
    }
    void TearDown() override {
        installer.reset();
        stephooks::setStepObserver(nullptr);
        setStepAction(nullptr);
        // Every seam a test turns on goes off here too: an assertion that failed between a
        // test's set and reset must not leave it on for the tests after it.
        setInstallerWriteLimitForTests(0);
        platform::setStagingWriteFailureForTests(0, 0);
        platform::setFolderEmptyingFailsForTests(false);
        platform::setFileLocksUnsupportedForTests(false);
        platform::setFolderExchangeRefusedForTests(false);
        platform::releaseTickCountForTests();
        setExtractWatcherForTests(nullptr);
        setenv("XDG_DATA_HOME", previousDataHome.c_str(), 1);
        std::error_code ec;
        fs::remove_all(dataHome, ec);
        WebServerFixture::TearDown();
    }

    // A record of the mod list for package `path` on the server.
    ModInfo& record(int32_t id, const std::string& path, int32_t filesize, int32_t date) {
        auto mod = std::make_unique<ModInfo>();
        mod->id = id;
        mod->folder = base + "/" + std::to_string(id);
        mod->file = server.base() + path + "?id=" + std::to_string(id);
        mod->filesize = filesize;
        mod->date = date;
        mod->downloads = 40;
        records.push_back(std::move(mod));
        return *records.back();
    }
    void startInstaller() {
        installer = std::make_unique<ModInstaller>(&listMutex);
        installer->start();
        ASSERT_TRUE(waitForStep("ModInstaller::ready"));
        // What waited in discard folders at the start is gone (nothing is queued yet).
        ASSERT_TRUE(waitForStep("ModInstaller::discarded removed"));
    }
    // The base folder without the game's discard folders themselves and their stamps (anything
    // left in them still shows).
    testsupport::FolderSnapshot baseWithoutDiscarded() const {
        testsupport::FolderSnapshot snapshot = testsupport::snapshotFolder(base);
        for (const std::string& folder : discardFolders()) {
            snapshot.erase(folder);
            snapshot.erase(folder + "/" + platform::kFolderStampName);
        }
        return snapshot;
    }
    // Queues the record and waits until its attempt ended.
    void install(ModInfo& mod, bool updating) {
        if (!installer) startInstaller();
        installer->enqueue(&mod, updating);
        ASSERT_TRUE(waitForStep("ModInstaller::attempt " + std::to_string(mod.id)));
    }
    // An installed version 1 in "<base>/7" as an earlier install left it.
    void installedVersionOne() {
        fs::create_directories(base + "/7/script");
        fs::create_directories(base + "/7/maps");
        testsupport::writeFile(base + "/7/script/installed.txt", "x");
        testsupport::writeFile(base + "/7/maps/first.map", "the first map");
        testsupport::writeFile(base + "/7/version.txt", "1000");
    }
    std::set<std::string> baseEntries() const { return entriesOf(base); }
    // The game's discard folders standing in the base folder (each under a name of its own).
    std::set<std::string> discardFolders() const {
        std::set<std::string> folders;
        if (!fs::is_directory(base)) return folders;
        for (const std::string& name : entriesOf(base))
            if (name.rfind(kDiscardPrefix, 0) == 0) folders.insert(name);
        return folders;
    }
    // The base folder's entries but the game's discard folders.
    std::set<std::string> besideDiscardFolders() const {
        std::set<std::string> entries = baseEntries();
        for (const std::string& folder : discardFolders()) entries.erase(folder);
        return entries;
    }
    // What the game's discard folders hold, but their stamps (which tell them as the game's),
    // as "<folder>/<entry>" in the base folder.
    std::set<std::string> setAsidePaths() const {
        std::set<std::string> paths;
        for (const std::string& folder : discardFolders())
            for (const std::string& name : entriesOf(base + "/" + folder))
                if (name != platform::kFolderStampName) paths.insert(folder + "/" + name);
        return paths;
    }
    // The same, the entries' own names.
    std::set<std::string> discardedEntries() const {
        std::set<std::string> entries;
        for (const std::string& path : setAsidePaths()) entries.insert(path.substr(path.find('/') + 1));
        return entries;
    }
    static std::set<std::string> entriesOf(const std::string& folder) {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
        return out;
    }

    std::string previousDataHome, dataHome, base;
    std::mutex listMutex;
    std::vector<std::unique_ptr<ModInfo>> records;
    std::unique_ptr<ModInstaller> installer;
};

TEST_F(ModInstallerTest, AnInstallAndAnUpdateEndAsTheListSays) {
    const std::string one = zipOf(kVersionOne);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one)}});
    ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
    install(mod, false);
    EXPECT_TRUE(mod.isInstalled);
    EXPECT_FALSE(mod.error);
    EXPECT_FALSE(mod.installing);
    EXPECT_EQ(mod.installedDate.load(), 1000);
    EXPECT_EQ(mod.downloads.load(), 41) << "a new install counts as a download at once";
    EXPECT_FLOAT_EQ(mod.progress, 1.0f);
    EXPECT_EQ(testsupport::readFile(base + "/7/version.txt"), "1000");
    EXPECT_EQ(testsupport::readFile(base + "/7/maps/first.map"), "the first map");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].query, "id=7");

    const std::string two = zipOf(kVersionTwo);
    server.setRoutes({{"/pkg/two.zip", WebRoute(200, two)}});
    {
        std::lock_guard<std::mutex> lock(listMutex);
        mod.file = server.base() + "pkg/two.zip?id=7";
        mod.filesize = int32_t(two.size());
        mod.date = 2000;
    }
    install(mod, true);
    EXPECT_TRUE(mod.isInstalled);
    EXPECT_FALSE(mod.error);
    EXPECT_EQ(mod.installedDate.load(), 2000);
    EXPECT_FLOAT_EQ(mod.version, 1.0f);
    EXPECT_EQ(mod.downloads.load(), 41) << "an update is no new download";
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].query, "id=7&updating=true");
    // The new tree took the old one's place whole: nothing of version 1 is left.
    EXPECT_EQ(testsupport::snapshotFolder(base + "/7"),
              (testsupport::FolderSnapshot{{"maps", "folder"},
                                           {"maps/second.map", "file:the second map"},
                                           {"script", "folder"},
                                           {"script/installed.txt", "file:x"},
                                           {"script/reqversion.txt", "file:1.000"},
                                           {"version.txt", "file:2000"}}));
    // Beside the mod only the discard folder its old tree was set aside in, until removed.
    EXPECT_EQ(besideDiscardFolders(), std::set<std::string>{"7"});
}

TEST_F(ModInstallerTest, ARecordQueuedTwiceIsFetchedOnce) {
    const std::string one = zipOf(kVersionOne);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one, "slow")}});
    ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
    startInstaller();
    installer->enqueue(&mod, false);
    server.waitForRequests(1);
    installer->enqueue(&mod, false);
    EXPECT_TRUE(installer->isBusy());
    {
        std::lock_guard<std::mutex> lock(installer->lock);
        EXPECT_EQ(installer->queue.size(), 1u);
    }
    server.releaseSlowAnswers();
    ASSERT_TRUE(waitForStep("ModInstaller::attempt 7"));
    EXPECT_FALSE(installer->isBusy());
    EXPECT_TRUE(mod.isInstalled);
    EXPECT_EQ(server.requests().size(), 1u);
}

// Every way an update can fail leaves the installed version as it was, byte for byte and
// still playable, with the error shown and nothing temporary beside it.
TEST_F(ModInstallerTest, EveryFailedUpdateKeepsTheOldInstallation) {
    // Bytes that do not pack smaller, so the package arrives in several pieces.
    std::string noise(60000, '\0');
    uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    Files files = kVersionTwo;
    files["sound/noise.raw"] = noise;
    const std::string good = zipOf(files);
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* mode;
        int32_t filesize; // -1: the body's size
        std::size_t writeLimit;
        ModInstallFailure failure; // what the entry's state line names
        std::string cause;         // a piece of the log line
    };
    const std::vector<Case> cases = {
        {"short body", good, 200, "", int32_t(good.size()) + 10, 0, kInstallFailureDownload,
         "bytes, the mod list says " + std::to_string(good.size() + 10) + " bytes"},
        {"long body", good, 200, "", int32_t(good.size()) - 10, 0, kInstallFailureDownload,
         "is longer than the mod list's " + std::to_string(good.size() - 10) + " bytes"},
        {"size 0", good, 200, "", 0, 0, kInstallFailureDownload, "is longer than the mod list's 0 bytes"},
        {"not a ZIP", "these are not the bytes of an archive", 200, "", -1, 0, kInstallFailureUnpack,
         "the package could not be unpacked: "},
        {"escaping entry", zipOf({{"script/installed.txt", "x"}, {"../evil.txt", "evil"}}), 200, "", -1, 0,
         kInstallFailureUnpack, "the package could not be unpacked: "},
        {"link entry", zipOf({{"script/installed.txt", "x"}}, {{"maps/first.map", "/etc/passwd"}}), 200, "", -1, 0,
         kInstallFailureUnpack, "the package could not be unpacked: "},
        {"no installed file", zipOf({{"maps/second.map", "the second map"}}), 200, "", -1, 0, kInstallFailureNotAMod,
         "holds no script/installed.txt"},
        {"404", good, 404, "", -1, 0, kInstallFailureDownload, "with status 404"},
        {"500", good, 500, "", -1, 0, kInstallFailureDownload, "with status 500"},
        {"reset mid-body", good, 200, "cut", -1, 0, kInstallFailureDownload, "?id=7&updating=true failed: "},
        {"write fails half-way", good, 200, "", -1, good.size() / 2, kInstallFailureSave,
         "writing " + base + "/7.download failed"},
    };
    startInstaller();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installedVersionOne();
        const testsupport::FolderSnapshot before = baseWithoutDiscarded();
        server.setRoutes({{"/pkg/two.zip", WebRoute(c.status, c.body, c.mode)}});
        setInstallerWriteLimitForTests(c.writeLimit);
        ModInfo& mod = record(7, "pkg/two.zip", c.filesize < 0 ? int32_t(c.body.size()) : c.filesize, 2000);
        mod.isInstalled = true;
        mod.installedDate = 1000;
        install(mod, true);
        EXPECT_TRUE(mod.error);
        // The reason on the record, the cause for the log.
        EXPECT_EQ(mod.installFailure.load(), c.failure);
        const std::vector<std::string> lines = installer->takeLogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("Mod installer: mod 7 was not installed: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.cause), std::string::npos) << lines[0];
        EXPECT_TRUE(mod.isInstalled);
        EXPECT_EQ(mod.installedDate.load(), 1000);
        EXPECT_FALSE(mod.installing);
        // A staging folder the attempt set aside is gone once the installer is idle.
        ASSERT_TRUE(waitForStep("ModInstaller::discarded removed"));
        EXPECT_EQ(baseWithoutDiscarded(), before);
        EXPECT_FALSE(fs::exists(dataHome + "/evil.txt"));
        if (c.filesize == 0) {
            EXPECT_EQ(mod.progress.load(), 0.0f);
        }
        setInstallerWriteLimitForTests(0);
        fs::remove_all(base + "/7");
    }
}

TEST_F(ModInstallerTest, APackageWithoutItsMarkerMovesInOnlyWhereNothingWasInstalled) {
    const std::string bare = zipOf({{"maps/second.map", "the second map"}});
    server.setRoutes({{"/pkg/bare.zip", WebRoute(200, bare)}});
    ModInfo& mod = record(7, "pkg/bare.zip", int32_t(bare.size()), 2000);
    install(mod, false);
    EXPECT_TRUE(mod.error);
    EXPECT_FALSE(mod.isInstalled);
    EXPECT_EQ(testsupport::readFile(base + "/7/version.txt"), "2000");
    EXPECT_EQ(testsupport::readFile(base + "/7/maps/second.map"), "the second map");
    EXPECT_EQ(baseEntries(), std::set<std::string>{"7"});
}

// A package whose marker is a folder is refused; where it moved in, the next visit's list
// offers it for installing, never for play: the installer and the list share one test.
TEST_F(ModInstallerTest, AMarkerThatIsAFolderIsNeverTakenForAnInstallation) {
    testsupport::ZipWriter writer;
    writer.addFolder("script/installed.txt/");
    writer.addFile("script/installed.txt/inside.txt", "x");
    writer.addFile("maps/second.map", "the second map");
    const std::string folder = testsupport::makeTempFolder("package-");
    ASSERT_TRUE(writer.save(folder + "/p.zip"));
    const std::string package = testsupport::readFile(folder + "/p.zip");
    fs::remove_all(folder);
    server.setRoutes({{"/pkg/folder.zip", WebRoute(200, package)}});
    ModInfo& mod = record(7, "pkg/folder.zip", int32_t(package.size()), 2000);
    install(mod, false);
    EXPECT_TRUE(mod.error);
    EXPECT_FALSE(mod.isInstalled);
    ASSERT_TRUE(fs::is_directory(base + "/7/script/installed.txt"));
    EXPECT_FALSE(modFolderIsInstalled(base + "/7"));

    // The next launcher visit merges the list's record for the folder.
    std::mutex mutex;
    ModList mods, news;
    ModListLoad loader(mutex);
    loader.setLists(&mods, &news);
    ASSERT_TRUE(loader.mergeList("<mod><id>7</id><name>Folder marker</name></mod>", base));
    ASSERT_EQ(mods.size(), 1u);
    EXPECT_FALSE(mods[0]->isInstalled);
}

// The launcher's end stops a slow update at once: the old files were complete all along,
// the record stays queued, and nothing temporary is left.
TEST_F(ModInstallerTest, EndingTheLauncherDuringASlowUpdateKeepsTheOldFilesAndTheQueue) {
    installedVersionOne();
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(base);
    const testsupport::FolderSnapshot installed = testsupport::snapshotFolder(base + "/7");
    const std::string two = zipOf(kVersionTwo);
    server.setRoutes({{"/pkg/two.zip", WebRoute(200, two, "halfslow")}});
    ModInfo& mod = record(7, "pkg/two.zip", int32_t(two.size()), 2000);
    mod.isInstalled = true;
    startInstaller();
    installer->enqueue(&mod, true);
    server.waitForRequests(1);
    EXPECT_EQ(testsupport::snapshotFolder(base + "/7"), installed);
    installer->setStopFlag();
    installer->join();
    // The server still holds the rest back: the stop did not wait for it.
    EXPECT_EQ(server.slowAnswerEnd(), "");
    {
        std::lock_guard<std::mutex> lock(installer->lock);
        EXPECT_EQ(installer->queue, std::vector<ModInfo*>{&mod});
    }
    EXPECT_TRUE(mod.installing);
    EXPECT_FALSE(mod.error);
    installer.reset();
    EXPECT_EQ(testsupport::snapshotFolder(base), before);
}

// Exit while a large package unpacks: the unpack ends at the next entry after the stop (the
// installer's stop flag is set from the extraction's watcher after 20 entries), the old
// installation is whole and the record stays queued.
std::atomic<ModInstaller*> installerToStop{nullptr};
std::atomic<uint64_t> entriesSeen{0};
void stopInstallerAfterTwentyEntries(uint64_t entriesWritten, uint64_t) {
    entriesSeen = std::max(entriesSeen.load(), entriesWritten);
    if (entriesWritten >= 20)
        if (ModInstaller* installer = installerToStop.load()) installer->setStopFlag();
}

TEST_F(ModInstallerTest, ExitDuringAnUnpackEndsItAndKeepsTheOldInstallation) {
    installedVersionOne();
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(base);
    Files files = kVersionTwo;
    for (int i = 0; i < 500; ++i) files["maps/part" + std::to_string(i) + ".map"] = "piece " + std::to_string(i);
    const std::string two = zipOf(files);
    server.setRoutes({{"/pkg/two.zip", WebRoute(200, two)}});
    ModInfo& mod = record(7, "pkg/two.zip", int32_t(two.size()), 2000);
    mod.isInstalled = true;
    mod.installedDate = 1000;
    startInstaller();
    entriesSeen = 0;
    installerToStop = installer.get();
    setExtractWatcherForTests(&stopInstallerAfterTwentyEntries);
    installer->enqueue(&mod, true);
    installer->join();
    setExtractWatcherForTests(nullptr);
    installerToStop = nullptr;
    EXPECT_GE(entriesSeen.load(), 20u);
    EXPECT_LE(entriesSeen.load(), 21u);
    {
        std::lock_guard<std::mutex> lock(installer->lock);
        EXPECT_EQ(installer->queue, std::vector<ModInfo*>{&mod});
    }
    EXPECT_TRUE(mod.installing);
    EXPECT_FALSE(mod.error);
    EXPECT_EQ(mod.installedDate.load(), 1000);
    installer.reset();
    EXPECT_EQ(testsupport::snapshotFolder(base), before);
}

// An update of a mod of many files: the attempt ends with the old tree moved whole into the
// attempt's own discard folder (one rename: Exit never waits for a delete), and the installer
// removes it, and the folder, afterwards while it has nothing else to do.
TEST_F(ModInstallerTest, AnUpdateSetsTheOldTreeAsideAtOnceAndTheIdleInstallerRemovesIt) {
    installedVersionOne();
    for (int i = 0; i < 300; ++i) testsupport::writeFile(base + "/7/maps/old" + std::to_string(i) + ".map", "old piece");
    const testsupport::FolderSnapshot oldTree = testsupport::snapshotFolder(base + "/7");
    const std::string two = zipOf(kVersionTwo);
    server.setRoutes({{"/pkg/two.zip", WebRoute(200, two)}});
    ModInfo& mod = record(7, "pkg/two.zip", int32_t(two.size()), 2000);
    mod.isInstalled = true;
    mod.installedDate = 1000;
    // The folders the moment the attempt ends, seen on the installer's thread.
    std::set<std::string> entriesAtAttempt;
    std::size_t discardFoldersAtAttempt = 0;
    std::vector<testsupport::FolderSnapshot> setAside;
    setStepAction([&](const std::string& step) {
        if (step != "ModInstaller::attempt 7") return;
        entriesAtAttempt = besideDiscardFolders();
        discardFoldersAtAttempt = discardFolders().size();
        for (const std::string& path : setAsidePaths()) setAside.push_back(testsupport::snapshotFolder(base + "/" + path));
    });
    startInstaller();
    install(mod, true);
    EXPECT_TRUE(mod.isInstalled);
    EXPECT_EQ(mod.installedDate.load(), 2000);
    EXPECT_EQ(entriesAtAttempt, std::set<std::string>{"7"});
    EXPECT_EQ(discardFoldersAtAttempt, 1u);
    ASSERT_EQ(setAside.size(), 1u) << "the old tree was not set aside";
    EXPECT_EQ(setAside[0], oldTree) << "the old tree was not set aside whole";
    ASSERT_TRUE(waitForStep("ModInstaller::discarded removed"));
    EXPECT_EQ(discardFolders(), std::set<std::string>{});
    EXPECT_EQ(testsupport::readFile(base + "/7/maps/second.map"), "the second map");
}

// What a killed update left (a staging folder of many files) is set aside before the
// installer is ready, with a tree an earlier run set aside in a discard folder of its own and
// did not finish (the folder let go, as a killed run lets it go); both go after, with the
// discard folders.
TEST_F(ModInstallerTest, TreesOfAKilledRunAreSetAsideAtTheStartAndRemovedAfter) {
    fs::create_directories(base + "/7.staging/maps");
    for (int i = 0; i < 300; ++i) testsupport::writeFile(base + "/7.staging/maps/p" + std::to_string(i) + ".map", "x");
    testsupport::writeFile(base + "/3.staging/script/installed.txt", "x");
    {
        platform::DiscardFolder killedRuns(base, kDiscardPrefix);
        std::string error;
        ASSERT_TRUE(platform::discardTree(base + "/3.staging", killedRuns, &error)) << error;
    }
    ASSERT_TRUE(testsupport::leaveKilledLock(base + "/7.lock"));
    std::set<std::string> entriesAtReady, setAsideAtReady;
    setStepAction([&](const std::string& step) {
        if (step != "ModInstaller::ready") return;
        entriesAtReady = besideDiscardFolders();
        setAsideAtReady = discardedEntries();
    });
    startInstaller();
    EXPECT_EQ(entriesAtReady, std::set<std::string>{});
    ASSERT_EQ(setAsideAtReady.size(), 2u);
    for (const char* prefix : {"3.staging.", "7.staging."})
        EXPECT_EQ(std::count_if(setAsideAtReady.begin(), setAsideAtReady.end(),
                                [prefix](const std::string& name) { return name.rfind(prefix, 0) == 0; }),
                  1)
            << prefix;
    // startInstaller waited for their removal.
    EXPECT_EQ(discardFolders(), std::set<std::string>{});
}

// Waits until the installer has looked at its queue twice without asking the file system
// again (it says "discarded removal waits" at each look while a refused removal waits): a
// look that read the clock before the test moved it is followed by one that read it after.
// Fails when the installer asked again meanwhile.
::testing::AssertionResult twoLooksWithoutARetry() {
    for (int look = 0; look < 2; ++look) {
        const ::testing::AssertionResult waited = waitForStep("ModInstaller::discarded removal waits");
        if (!waited) return waited;
    }
    std::lock_guard<std::mutex> lock(steps().mutex);
    if (std::find(steps().seen.begin(), steps().seen.end(), "ModInstaller::discarded removal failed") != steps().seen.end())
        return ::testing::AssertionFailure() << "the removal was tried again before its wait had passed";
    return ::testing::AssertionSuccess();
}

void forgetSteps() {
    std::lock_guard<std::mutex> lock(steps().mutex);
    steps().seen.clear();
}

// A set-aside tree whose removal the file system refuses: the log says so once, with the
// cause; what is left stays where it is and is tried again after a wait that grows with each
// refusal (the clock is held: only the installer's own clock reads decide), and goes once the
// file system lets it.
TEST_F(ModInstallerTest, ARefusedRemovalOfSetAsideTreesIsLoggedOnceAndTriedAgainAtAGrowingInterval) {
    installedVersionOne();
    const std::string two = zipOf(kVersionTwo);
    server.setRoutes({{"/pkg/two.zip", WebRoute(200, two)}});
    ModInfo& mod = record(7, "pkg/two.zip", int32_t(two.size()), 2000);
    mod.isInstalled = true;
    uint32_t now = 1000000;
    platform::holdTickCountForTests(now);
    startInstaller();
    platform::setFolderEmptyingFailsForTests(true);
    install(mod, true);
    ASSERT_TRUE(mod.isInstalled);
    ASSERT_TRUE(waitForStep("ModInstaller::discarded removal failed"));
    const std::set<std::string> left = setAsidePaths();
    ASSERT_EQ(left.size(), 1u) << "the old tree was not set aside";
    EXPECT_EQ(testsupport::readFile(base + "/" + *left.begin() + "/maps/first.map"), "the first map");
    const std::string folder = base + "/" + left.begin()->substr(0, left.begin()->find('/'));

    // Each wait is twice the one before: a look just short of it asks nothing, one at it asks.
    uint32_t wait = 1000;
    for (int refusal = 0; refusal < 4; ++refusal, wait *= 2) {
        SCOPED_TRACE("after refusal " + std::to_string(refusal + 1));
        platform::holdTickCountForTests(now + wait - 1);
        forgetSteps();
        ASSERT_TRUE(twoLooksWithoutARetry());
        platform::holdTickCountForTests(now += wait);
        ASSERT_TRUE(waitForStep("ModInstaller::discarded removal failed"));
        EXPECT_EQ(setAsidePaths(), left);
    }
    // Said once, with its cause, however often it was refused.
    const std::vector<std::string> lines = installer->takeLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Mod installer: the old files set aside in " + folder + " could not be removed (cannot remove " +
                            base + "/" + *left.begin() + ": Permission denied); the removal is tried again later\n");

    platform::setFolderEmptyingFailsForTests(false);
    forgetSteps();
    platform::holdTickCountForTests(now += wait);
    ASSERT_TRUE(waitForStep("ModInstaller::discarded removed"));
    EXPECT_EQ(discardFolders(), std::set<std::string>{});
    EXPECT_TRUE(installer->takeLogLines().empty());
}

// The seams a test turns on are off after its tear-down, also when an assertion failed before
// the test turned them off itself (in a shuffled run the next test would meet them).
TEST_F(ModInstallerTest, TheTearDownTurnsOffTheSeamsATestLeftOn) {
    platform::setStagingWriteFailureForTests(ENOSPC, 0);
    setInstallerWriteLimitForTests(1);
    platform::setFolderEmptyingFailsForTests(true);
    TearDown(); // as after a failed assertion: the test never reached its own resets
    SetUp();
    const std::string one = zipOf(kVersionOne);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one)}});
    ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
    install(mod, false);
    EXPECT_FALSE(mod.error) << installer->takeLogLines().size() << " log lines";
    EXPECT_TRUE(mod.isInstalled);
    EXPECT_EQ(testsupport::readFile(base + "/7/maps/first.map"), "the first map");
}

// Where a staged package's "script/reqversion.txt" is a named pipe, the installer never waits
// on it: the pipe is no version (the program's counts), and the mod installs.
std::string pipeBase; // the test's base folder, for the extraction's watcher
std::atomic<bool> pipePlanted{false};
void plantVersionPipe(uint64_t entry, uint64_t) {
    // The second entry ("script/installed.txt") is being written: "script/" is there, in the
    // unpacking folder inside the attempt's "7.staging".
    if (entry != 1 || pipePlanted) return;
    for (const auto& found : fs::directory_iterator(pipeBase + "/7.staging")) {
        const std::string name = found.path().filename().string();
        if (name.rfind(".unpack-", 0) == 0)
            pipePlanted = testsupport::makeFifo(found.path().string() + "/script/reqversion.txt");
    }
}

TEST_F(ModInstallerTest, APipeForTheRequiredVersionNeverHoldsTheInstallerUp) {
    const std::string one = zipOf(kVersionOne);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one)}});
    ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
    mod.version = 0.5f;
    startInstaller();
    pipeBase = base;
    pipePlanted = false;
    setExtractWatcherForTests(&plantVersionPipe);
    installer->enqueue(&mod, false);
    const ::testing::AssertionResult attempted = waitForStep("ModInstaller::attempt 7");
    setExtractWatcherForTests(nullptr);
    ASSERT_TRUE(pipePlanted.load());
    if (!attempted) {
        // The installer is stuck opening the pipe: a writer lets it go, so the test can end.
        testsupport::releasePipeReaders(base + "/7.staging/script/reqversion.txt");
    }
    ASSERT_TRUE(attempted);
    EXPECT_FALSE(mod.error);
    EXPECT_TRUE(mod.isInstalled);
    EXPECT_FLOAT_EQ(mod.version, getModConfig().programVersion);
    EXPECT_EQ(fs::status(base + "/7/script/reqversion.txt").type(), fs::file_type::fifo);
}

// A disk that fills up while the package unpacks is told as a full disk, with the folder
// whose disk it is, never as a damaged package; the old installation stays whole.
TEST_F(ModInstallerTest, AFullDiskWhileUnpackingNamesTheDisk) {
    installedVersionOne();
    Files files = kVersionTwo;
    files["maps/big.map"] = std::string(200000, 'b');
    const std::string two = zipOf(files);
    server.setRoutes({{"/pkg/two.zip", WebRoute(200, two)}});
    ModInfo& mod = record(7, "pkg/two.zip", int32_t(two.size()), 2000);
    mod.isInstalled = true;
    mod.installedDate = 1000;
    startInstaller();
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(base);
    // The unpacked files' writes fail as a full disk's do, some way into the package.
    platform::setStagingWriteFailureForTests(ENOSPC, 4096);
    install(mod, true);
    platform::setStagingWriteFailureForTests(0, 0);
    EXPECT_TRUE(mod.error);
    EXPECT_EQ(mod.installFailure.load(), kInstallFailureDiskFull);
    const std::vector<std::string> lines = installer->takeLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("the disk holding " + base + " is full"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("damaged"), std::string::npos) << lines[0];
    EXPECT_TRUE(mod.isInstalled);
    EXPECT_EQ(mod.installedDate.load(), 1000);
    EXPECT_EQ(testsupport::snapshotFolder(base), before);
}

TEST_F(ModInstallerTest, TheLeftOversOfAnEarlierRunGoWhenTheInstallerStarts) {
    fs::create_directories(base + "/7.staging/maps");
    fs::create_directories(base + "/.7.staging.unpack-k2j4x9/maps");
    fs::create_directories(base + "/8.aside/script");
    fs::create_directories(base + "/9/script");
    fs::create_directories(base + "/9.aside/script");
    fs::create_directories(base + "/images");
    testsupport::writeFile(base + "/7.download", "part");
    testsupport::leaveKilledSafeWrite(base + "/7.download", "part");
    testsupport::writeFile(base + "/8.aside/script/installed.txt", "x");
    testsupport::writeFile(base + "/9/script/installed.txt", "new");
    testsupport::writeFile(base + "/mods.txt", "<mod/>");
    testsupport::writeFile(base + "/notes.download", "not ours");
    // The killed runs' lock files: only beside them are the names theirs.
    for (const char* lock : {"/7.lock", "/8.lock", "/9.lock"}) ASSERT_TRUE(testsupport::leaveKilledLock(base + lock));
    startInstaller();
    // An old tree set aside goes back where nothing took its place.
    EXPECT_EQ(besideDiscardFolders(), (std::set<std::string>{"8", "9", "images", "mods.txt", "notes.download"}));
    EXPECT_EQ(testsupport::readFile(base + "/8/script/installed.txt"), "x");
    EXPECT_EQ(testsupport::readFile(base + "/9/script/installed.txt"), "new");
}

// A person's files named like the installer's locks and side names are theirs: no start
// takes or removes them, nor an install of mod 7, which says they are in its way while "7.lock"
// and "7.download" stand there (the record and the log name both) and installs once they were
// moved away. A name spelled as no id is written ("007", "08") belongs to no mod, with or
// without a lock name beside it; side names without a lock a killed install left beside them
// are nobody's the installer knows of, the same where the file system keeps no locks.
TEST_F(ModInstallerTest, APersonsFilesAtLockNamesSurviveStartsAndAnInstall) {
    // A name ending in "/" is a folder holding the bytes in "inside.txt".
    const std::map<std::string, std::string> persons = {
        {"9.lock", "the ninth chapter"},
        {"007.lock", "a licence to lock"},
        {"007.download", "a person's download"},
        {"08.download", "a person's eighth download"},
        {"12.lock", ""},
        {"7.lock", "my notes on the seventh mod"},
        {"3.staging/", "a person's staging notes"},
        {"3.download", "a person's third download"},
        {"3.aside/", "a person's set-aside notes"},
        {".3.staging.unpack-mine/", "a person's unpacked files"},
        {"7.download", "a person's seventh download"},
    };
    const auto fileOf = [](const std::string& name) {
        return name.back() == '/' ? name + "inside.txt" : name;
    };
    struct Round {
        bool locksKept;
        std::vector<std::string> inTheWay; // what an install of mod 7 names, then all moved away
    };
    const std::vector<Round> rounds = {{true, {"7.lock", "7.download"}}, {false, {"7.download"}}};
    const std::string one = zipOf(kVersionOne);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one)}});
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.locksKept ? "locks kept" : "no locks kept");
        installer.reset();
        fs::remove_all(base);
        fs::remove_all(dataHome + "/moved");
        fs::create_directories(dataHome + "/moved");
        platform::setFileLocksUnsupportedForTests(!round.locksKept);
        for (const auto& [name, bytes] : persons) {
            if (name.back() == '/') fs::create_directories(base + "/" + name);
            testsupport::writeFile(base + "/" + fileOf(name), bytes);
        }
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(base);
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start + 1));
            installer.reset();
            startInstaller();
            EXPECT_EQ(baseWithoutDiscarded(), before);
        }

        ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
        const std::size_t requestsBefore = server.requests().size();
        install(mod, false);
        EXPECT_TRUE(mod.error);
        EXPECT_FALSE(mod.isInstalled);
        EXPECT_EQ(mod.installFailure.load(), kInstallFailureInTheWay);
        EXPECT_EQ(mod.inTheWay, round.inTheWay);
        const std::vector<std::string> lines = installer->takeLogLines();
        ASSERT_EQ(lines.size(), 1u);
        for (const std::string& name : round.inTheWay)
            EXPECT_NE(lines[0].find(base + "/" + name + " is "), std::string::npos) << name << ": " << lines[0];
        EXPECT_NE(lines[0].find("move "), std::string::npos) << lines[0];
        EXPECT_EQ(server.requests().size(), requestsBefore);
        EXPECT_EQ(baseWithoutDiscarded(), before);
        // Moved away, nothing stands in the way.
        for (const std::string& name : round.inTheWay) fs::rename(base + "/" + name, dataHome + "/moved/" + name);
        install(mod, false);
        EXPECT_FALSE(mod.error) << testing::PrintToString(installer->takeLogLines());
        EXPECT_TRUE(mod.isInstalled);
        EXPECT_EQ(server.requests().size(), requestsBefore + 1);
        EXPECT_EQ(testsupport::readFile(base + "/7/maps/first.map"), "the first map");
        for (const auto& [name, bytes] : persons) {
            const bool moved = std::count(round.inTheWay.begin(), round.inTheWay.end(), name) != 0;
            EXPECT_EQ(testsupport::readFile((moved ? dataHome + "/moved/" : base + "/") + fileOf(name)), bytes) << name;
        }
        if (round.locksKept) EXPECT_FALSE(fs::exists(base + "/7.lock"));
    }
}

// Everything that stands in an install's way is named on the record at once, whatever it is:
// at the lock's name a person's file, a link, a named pipe, a folder, or a lock a killed
// install left where the file system keeps no birth times (nothing tells it from a copy made
// at a reused entry number); at a side name a person's file or folder beside a fresh lock; a
// killed download's temporary file where the file system keeps no locks (nothing tells it from
// a running download's). The log says what each is. No attempt (a retry too) and no start
// takes, opens or removes any of it; nothing is fetched.
TEST_F(ModInstallerTest, EverythingInTheWayIsNamedOnTheRecordAndStays) {
    struct Case {
        const char* name;
        std::function<void(const std::string& base)> make;
        std::vector<std::string> inTheWay;
        std::vector<std::string> said; // in the log, after "<base>/"
        bool birthTimesKnown = true;
        bool locksKept = true;
    };
    const std::vector<Case> cases = {
        {"a person's 7.lock", [](const std::string& b) { testsupport::writeFile(b + "/7.lock", "my notes"); },
         {"7.lock"}, {"7.lock is a file the game did not make"}},
        {"a link at 7.lock",
         [](const std::string& b) {
             testsupport::writeFile(b + "/notes.txt", "a person's notes");
             fs::create_symlink(b + "/notes.txt", b + "/7.lock");
         },
         {"7.lock"}, {"7.lock is a link"}},
        {"a named pipe at 7.lock", [](const std::string& b) { ASSERT_TRUE(testsupport::makeFifo(b + "/7.lock")); },
         {"7.lock"}, {"7.lock is a named pipe"}},
        {"a folder at 7.lock",
         [](const std::string& b) { testsupport::writeFile(b + "/7.lock/inside.txt", "a person's file"); },
         {"7.lock"}, {"7.lock is a folder"}},
        {"a person's 7.download", [](const std::string& b) { testsupport::writeFile(b + "/7.download", "mine"); },
         {"7.download"}, {"7.download is in the way"}},
        {"a folder at 7.lock and every side name",
         [](const std::string& b) {
             fs::create_directories(b + "/7.lock");
             testsupport::writeFile(b + "/7.download", "mine");
             testsupport::writeFile(b + "/7.staging/inside.txt", "mine too");
             fs::create_directories(b + "/7.aside");
         },
         {"7.lock", "7.download", "7.staging", "7.aside"},
         {"7.lock is a folder", "7.download is in the way", "7.staging is in the way", "7.aside is in the way"}},
        {"a killed install's lock without birth times, a person's 7.download beside it",
         [](const std::string& b) {
             ASSERT_TRUE(testsupport::leaveKilledLock(b + "/7.lock"));
             testsupport::writeFile(b + "/7.download", "a person's download");
         },
         {"7.lock", "7.download"}, {"7.lock may be a lock", "7.download is in the way"}, false},
        {"an earlier version's killed lock",
         [](const std::string& b) { ASSERT_TRUE(testsupport::leaveEarlierVersionsLock(b + "/7.lock")); },
         {"7.lock"},
         {"7.lock may be a lock an earlier version of the game left"}},
        {"a person's folder at an unpacking folder's name",
         [](const std::string& b) { testsupport::writeFile(b + "/.7.staging.unpack-notes/mine.txt", "mine"); },
         {".7.staging.unpack-notes"},
         {".7.staging.unpack-notes is in the way"}},
        {"a killed download's temporary file without file locks",
         [](const std::string& b) { testsupport::writeFile(b + "/7.download.tallowfen-write-k3x9qa.tmp", "part"); },
         {"7.download.tallowfen-write-k3x9qa.tmp"},
         {"7.download.tallowfen-write-k3x9qa.tmp is in the way"},
         true,
         false},
        {"a person's 7.download and a killed download's temporary file without file locks",
         [](const std::string& b) {
             testsupport::writeFile(b + "/7.download", "mine");
             testsupport::writeFile(b + "/7.download.tallowfen-write-k3x9qa.tmp", "part");
         },
         {"7.download", "7.download.tallowfen-write-k3x9qa.tmp"},
         {"7.download is in the way", "7.download.tallowfen-write-k3x9qa.tmp is in the way"},
         true,
         false},
    };
    const std::string one = zipOf(kVersionOne);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one)}});
    testsupport::BirthTimesBack birthTimesBack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installer.reset();
        fs::remove_all(base);
        fs::create_directories(base);
        platform::setBirthTimesUnknownForTests(!c.birthTimesKnown);
        platform::setFileLocksUnsupportedForTests(!c.locksKept);
        c.make(base);
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(base);
        const std::size_t requestsBefore = server.requests().size();
        startInstaller();
        EXPECT_EQ(baseWithoutDiscarded(), before) << "the start took something";
        ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            install(mod, false);
            EXPECT_TRUE(mod.error);
            EXPECT_FALSE(mod.isInstalled);
            EXPECT_EQ(mod.installFailure.load(), kInstallFailureInTheWay);
            {
                std::lock_guard<std::mutex> lock(listMutex);
                EXPECT_EQ(mod.inTheWay, c.inTheWay);
            }
            const std::vector<std::string> lines = installer->takeLogLines();
            ASSERT_EQ(lines.size(), 1u);
            for (const std::string& said : c.said)
                EXPECT_NE(lines[0].find(base + "/" + said), std::string::npos) << said << ": " << lines[0];
            EXPECT_EQ(baseWithoutDiscarded(), before);
        }
        EXPECT_EQ(server.requests().size(), requestsBefore);
    }
}

// Earlier versions set old mod files aside in "<base>/discarded", made without a stamp, and
// emptied it without removing it: every player who updated a mod with one has it. Whatever
// stands at that name (an earlier version's, empty or holding a tree; a person's folder of
// notes; a link to a person's folder; a file) is not the game's and in nobody's way: it stays
// byte for byte at every start and attempt, the log names it once at each start, and a mod
// installs and updates beside it, the old tree set aside in a discard folder of the game's own
// under a name of its own.
TEST_F(ModInstallerTest, AnEarlierVersionsDiscardedFolderOrAnyAtThatNameStaysWholeAndKeepsNoModOut) {
    struct Case {
        const char* name;
        std::function<void(const std::string& base, const std::string& elsewhere)> make;
    };
    const std::vector<Case> cases = {
        {"an earlier version's, emptied", [](const std::string& b, const std::string&) { fs::create_directories(b + "/discarded"); }},
        {"an earlier version's, holding a tree",
         [](const std::string& b, const std::string&) {
             testsupport::writeFile(b + "/discarded/3.staging.0/script/installed.txt", "x");
             testsupport::writeFile(b + "/discarded/3.staging.0/maps/first.map", "an old map");
         }},
        {"a person's folder of notes",
         [](const std::string& b, const std::string&) {
             testsupport::writeFile(b + "/discarded/notes.txt", "my notes");
             testsupport::writeFile(b + "/discarded/plans/marsh.map", "a map I keep");
         }},
        {"a copy of a discard folder of the game's",
         [](const std::string& b, const std::string& elsewhere) {
             testsupport::writeFile(elsewhere + "/tree/notes.txt", "my notes");
             platform::DiscardFolder games(elsewhere, kDiscardPrefix);
             std::string error;
             ASSERT_TRUE(platform::discardTree(elsewhere + "/tree", games, &error)) << error;
             fs::copy(games.path(), b + "/discarded", fs::copy_options::recursive);
             ASSERT_TRUE(games.remove([] { return true; }, &error)) << error;
         }},
        {"a link to a person's folder",
         [](const std::string& b, const std::string& elsewhere) {
             testsupport::writeFile(elsewhere + "/notes.txt", "my notes");
             fs::create_directory_symlink(elsewhere, b + "/discarded");
         }},
        {"a file", [](const std::string& b, const std::string&) { testsupport::writeFile(b + "/discarded", "my notes"); }},
    };
    const std::string one = zipOf(kVersionOne);
    const std::string two = zipOf(kVersionTwo);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one)}, {"/pkg/two.zip", WebRoute(200, two)}});
    const std::string elsewhere = dataHome + "/elsewhere";
    // Everything of the person's: the data folder's "discarded" and what a link there names.
    const auto persons = [&] {
        testsupport::FolderSnapshot kept;
        for (const auto& [path, what] : testsupport::snapshotFolder(dataHome))
            if (path.rfind("Tallowfen/discarded", 0) == 0 || path.rfind("elsewhere", 0) == 0) kept[path] = what;
        return kept;
    };
    const auto timesNamed = [&](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(base + "/discarded ") != std::string::npos;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installer.reset();
        for (const std::string& folder : {base, elsewhere}) fs::remove_all(folder);
        fs::create_directories(base);
        c.make(base, elsewhere);
        const testsupport::FolderSnapshot before = persons();
        ASSERT_NE(before.count("Tallowfen/discarded"), 0u);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            installer.reset();
            startInstaller();
            EXPECT_EQ(persons(), before);
            EXPECT_EQ(timesNamed(installer->takeLogLines()), 1);
        }
        ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
        const std::size_t requestsBefore = server.requests().size();
        install(mod, false);
        EXPECT_FALSE(mod.error) << testing::PrintToString(installer->takeLogLines());
        EXPECT_TRUE(mod.isInstalled);
        EXPECT_EQ(persons(), before);
        {
            std::lock_guard<std::mutex> lock(listMutex);
            mod.file = server.base() + "pkg/two.zip?id=7";
            mod.filesize = int32_t(two.size());
            mod.date = 2000;
        }
        std::set<std::string> setAside;
        setStepAction([&](const std::string& step) {
            if (step == "ModInstaller::attempt 7") setAside = discardedEntries();
        });
        install(mod, true);
        setStepAction(nullptr);
        EXPECT_FALSE(mod.error) << testing::PrintToString(installer->takeLogLines());
        EXPECT_EQ(mod.installedDate.load(), 2000);
        EXPECT_EQ(testsupport::readFile(base + "/7/maps/second.map"), "the second map");
        EXPECT_EQ(setAside.size(), 1u) << "the old tree was not set aside";
        EXPECT_EQ(server.requests().size(), requestsBefore + 2);
        ASSERT_TRUE(waitForStep("ModInstaller::discarded removed"));
        EXPECT_EQ(persons(), before);
        EXPECT_EQ(besideDiscardFolders(), (std::set<std::string>{"7", "discarded"}));
    }
}

// What someone puts at one of the mod's side names while an attempt runs is not the attempt's:
// a folder or file at "7.download" while the package downloads, a folder at "7.staging" or
// "7.aside" once it is downloaded, at an unpacking folder's name, or at any of them before the
// player ends the launcher. None is unpacked into, becomes the mod's folder, or is set aside and removed: it
// stays byte for byte, nothing of it reaches the mod's folder, and the entry names it in the
// way (a stopped attempt's record stays queued, naming nothing).
TEST_F(ModInstallerTest, WhatSomeonePutsAtASideNameDuringAnAttemptStaysAndIsNamed) {
    enum class When { WhileDownloading, Downloaded };
    struct Case {
        const char* name;
        const char* at;          // where the folder is put
        When when;
        bool updating;           // version one is installed, and the attempt updates it
        bool exchangeRefused;    // the file system cannot trade the folders' places
        bool stopped;            // the launcher ends while the package downloads
        int32_t installedDate;   // the installed version's afterwards (0: none installed)
        bool aFile = false;      // a file is put there, not a folder
    };
    const std::vector<Case> cases = {
        {"7.download while downloading", "7.download", When::WhileDownloading, false, false, false, 0},
        {"a file at 7.download while downloading", "7.download", When::WhileDownloading, true, false, false, 1000,
         true},
        {"7.staging once downloaded", "7.staging", When::Downloaded, false, false, false, 0},
        {"7.staging once an update is downloaded", "7.staging", When::Downloaded, true, false, false, 1000},
        {"7.aside once downloaded", "7.aside", When::Downloaded, false, false, false, 2000},
        {"7.aside once an update is downloaded", "7.aside", When::Downloaded, true, false, false, 2000},
        {"7.aside once an update is downloaded, without trading places", "7.aside", When::Downloaded, true, true,
         false, 1000},
        {"an unpacking folder's name while downloading", ".7.staging.unpack-mine", When::WhileDownloading, false,
         false, false, 2000},
        {"7.aside, then the launcher ends", "7.aside", When::WhileDownloading, false, false, true, 0},
        {"7.staging, then the launcher ends", "7.staging", When::WhileDownloading, true, false, true, 1000},
    };
    const std::string two = zipOf(kVersionTwo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installer.reset();
        fs::remove_all(base);
        fs::create_directories(base);
        if (c.updating) installedVersionOne();
        server.holdSlowAnswersAgain();
        server.setRoutes(
            {{"/pkg/two.zip", WebRoute(200, two, c.when == When::WhileDownloading ? "halfslow" : "")}});
        ModInfo& mod = record(7, "pkg/two.zip", int32_t(two.size()), 2000);
        mod.isInstalled = c.updating;
        mod.installedDate = c.updating ? 1000 : 0;
        const std::string folder = base + "/" + c.at;
        // What stands at the name and below it, as the base folder's snapshot says.
        const auto atTheName = [&] {
            testsupport::FolderSnapshot there;
            for (const auto& [path, what] : testsupport::snapshotFolder(base))
                if (path == c.at || path.rfind(std::string(c.at) + "/", 0) == 0) there[path] = what;
            return there;
        };
        testsupport::FolderSnapshot put;
        const auto putTheFolder = [&] {
            if (c.aFile) {
                testsupport::writeFile(folder, "my notes");
            } else {
                testsupport::writeFile(folder + "/notes.txt", "my notes");
                testsupport::writeFile(folder + "/plans/marsh.txt", "a plan");
            }
            put = atTheName();
        };
        platform::setFolderExchangeRefusedForTests(c.exchangeRefused);
        startInstaller();
        if (c.when == When::Downloaded)
            setStepAction([&](const std::string& step) {
                if (step == "ModInstaller::downloaded 7") putTheFolder();
            });
        const std::size_t requestsBefore = server.requests().size();
        installer->enqueue(&mod, c.updating);
        if (c.when == When::WhileDownloading) {
            ASSERT_TRUE(server.waitForRequests(requestsBefore + 1));
            putTheFolder();
            if (c.stopped) {
                installer->setStopFlag();
                installer->join();
            } else {
                server.releaseSlowAnswers();
            }
        }
        if (!c.stopped) ASSERT_TRUE(waitForStep("ModInstaller::attempt 7"));
        setStepAction(nullptr);
        platform::setFolderExchangeRefusedForTests(false);
        ASSERT_FALSE(put.empty()) << "nothing was put there";
        EXPECT_EQ(atTheName(), put);
        if (c.stopped) {
            EXPECT_TRUE(mod.installing);
            EXPECT_FALSE(mod.error);
        } else {
            EXPECT_EQ(mod.installFailure.load(), kInstallFailureInTheWay)
                << testing::PrintToString(installer->takeLogLines());
            std::lock_guard<std::mutex> lock(listMutex);
            EXPECT_EQ(mod.inTheWay, std::vector<std::string>{c.at});
        }
        EXPECT_EQ(mod.installedDate.load(), c.installedDate);
        // The mod's folder holds a version of the mod's own and nothing of the person's.
        if (c.installedDate == 0) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(base + "/7")));
        } else {
            EXPECT_EQ(testsupport::readFile(base + "/7/version.txt"), std::to_string(c.installedDate));
            for (const auto& [path, what] : testsupport::snapshotFolder(base + "/7"))
                EXPECT_EQ(what.find("my notes"), std::string::npos) << path;
        }
        installer.reset();
    }
}

// Where the file system keeps no birth times nothing proves a killed install's lock its own, so
// nothing beside it is either: what it left stays and is named on the entry, its unpacking
// folder (every file unpacked so far) with its lock and download. Once the player moves the
// lock and the download, the next install, under a lock of its own, still names the unpacking
// folder (a plain folder: only the killed install's lock told it as ours), and installs once
// that is moved too. A killed download's temporary file (the safe write's own by its tag and
// its lock) goes with the first install that holds the lock. Nothing the player moved, and
// nothing else of theirs, is touched.
TEST_F(ModInstallerTest, WithoutBirthTimesWhatAKilledInstallLeftIsNamedUntilMoved) {
    struct Case {
        const char* name;
        std::function<void(const std::string& base)> make;
        // At each attempt: what the entry names, and what of it the player then moves away.
        struct Attempt {
            std::vector<std::string> named, moved;
        };
        std::vector<Attempt> attempts;
    };
    const std::vector<Case> cases = {
        {"killed while unpacking",
         [](const std::string& b) {
             ASSERT_TRUE(testsupport::leaveKilledLock(b + "/7.lock"));
             testsupport::writeFile(b + "/7.download", "the whole package");
             testsupport::writeFile(b + "/.7.staging.unpack-k2j4x9/maps/first.map", "the first map");
             testsupport::writeFile(b + "/.7.staging.unpack-k2j4x9/script/installed.txt", "x");
         },
         {{{"7.lock", "7.download", ".7.staging.unpack-k2j4x9"}, {"7.lock", "7.download"}},
          {{".7.staging.unpack-k2j4x9"}, {".7.staging.unpack-k2j4x9"}}}},
        {"killed while downloading",
         [](const std::string& b) {
             ASSERT_TRUE(testsupport::leaveKilledLock(b + "/7.lock"));
             testsupport::leaveKilledSafeWrite(b + "/7.download", "part of the pack");
         },
         {{{"7.lock"}, {"7.lock"}}}},
    };
    const std::string one = zipOf(kVersionOne);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one)}});
    testsupport::BirthTimesBack birthTimesBack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installer.reset();
        fs::remove_all(base);
        fs::remove_all(dataHome + "/moved");
        fs::create_directories(base);
        fs::create_directories(dataHome + "/moved");
        platform::setBirthTimesUnknownForTests(true);
        c.make(base);
        testsupport::writeFile(base + "/notes.txt", "a person's notes");
        const testsupport::FolderSnapshot before = testsupport::snapshotFolder(base);
        startInstaller();
        EXPECT_EQ(baseWithoutDiscarded(), before) << "the start took something";
        ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
        testsupport::FolderSnapshot moved;
        for (const auto& [named, toMove] : c.attempts) {
            SCOPED_TRACE("naming " + testing::PrintToString(named));
            install(mod, false);
            EXPECT_EQ(mod.installFailure.load(), kInstallFailureInTheWay)
                << testing::PrintToString(installer->takeLogLines());
            EXPECT_FALSE(mod.isInstalled);
            std::vector<std::string> onTheEntry;
            {
                std::lock_guard<std::mutex> lock(listMutex);
                onTheEntry = mod.inTheWay;
            }
            EXPECT_EQ(onTheEntry, named);
            // The player moves them out of the folder.
            for (const std::string& name : toMove) {
                for (const auto& [path, what] : testsupport::snapshotFolder(base))
                    if (path == name || path.rfind(name + "/", 0) == 0) moved[path] = what;
                std::error_code ec;
                fs::rename(base + "/" + name, dataHome + "/moved/" + name, ec);
                EXPECT_FALSE(ec) << "moving " << name << ": " << ec.message();
            }
        }
        install(mod, false);
        EXPECT_FALSE(mod.error) << testing::PrintToString(installer->takeLogLines());
        EXPECT_TRUE(mod.isInstalled);
        EXPECT_EQ(besideDiscardFolders(), (std::set<std::string>{"7", "notes.txt"}));
        EXPECT_EQ(testsupport::readFile(base + "/notes.txt"), "a person's notes");
        EXPECT_EQ(testsupport::snapshotFolder(dataHome + "/moved"), moved) << "something the player moved was touched";
        platform::setBirthTimesUnknownForTests(false);
    }
}

// A second name someone gives the lock while an install runs (a hard link) keeps no mod out:
// the lock's own name goes as the install ends, the person's name stays, and the next install
// of that mod and of another go through.
TEST_F(ModInstallerTest, AHardLinkMadeToTheLockDuringAnInstallKeepsNoModOut) {
    const std::string one = zipOf(kVersionOne);
    const std::string two = zipOf(kVersionTwo);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one)}, {"/pkg/two.zip", WebRoute(200, two)}});
    startInstaller();
    setStepAction([this](const std::string& step) {
        if (step == "ModInstaller::downloaded 7" && !fs::exists(dataHome + "/kept.lock"))
            fs::create_hard_link(base + "/7.lock", dataHome + "/kept.lock");
    });
    ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
    install(mod, false);
    setStepAction(nullptr);
    EXPECT_FALSE(mod.error) << testing::PrintToString(installer->takeLogLines());
    ASSERT_TRUE(fs::is_regular_file(dataHome + "/kept.lock")) << "the link was not made during the install";
    EXPECT_FALSE(fs::exists(base + "/7.lock"));
    {
        std::lock_guard<std::mutex> lock(listMutex);
        mod.file = server.base() + "pkg/two.zip?id=7";
        mod.filesize = int32_t(two.size());
        mod.date = 2000;
    }
    install(mod, true);
    EXPECT_FALSE(mod.error) << testing::PrintToString(installer->takeLogLines());
    EXPECT_EQ(mod.installedDate.load(), 2000);
    EXPECT_EQ(testsupport::readFile(base + "/7/maps/second.map"), "the second map");
    EXPECT_EQ(besideDiscardFolders(), std::set<std::string>{"7"});
    EXPECT_TRUE(fs::is_regular_file(dataHome + "/kept.lock"));
}

// An install killed while this game runs leaves its lock and its names: the next attempt at
// that mod takes the lock over and clears what the killed one left (its unpack folder too, as a
// start would), then installs.
TEST_F(ModInstallerTest, AnAttemptClearsWhatAKilledInstallLeftBesideItsLock) {
    const std::string one = zipOf(kVersionOne);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one)}});
    startInstaller();
    ASSERT_TRUE(testsupport::leaveKilledLock(base + "/7.lock"));
    testsupport::writeFile(base + "/7.download", "part");
    testsupport::leaveKilledSafeWrite(base + "/7.download", "part");
    fs::create_directories(base + "/7.staging/maps");
    fs::create_directories(base + "/.7.staging.unpack-k2j4x9/maps");
    ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
    install(mod, false);
    EXPECT_FALSE(mod.error) << testing::PrintToString(installer->takeLogLines());
    EXPECT_TRUE(mod.isInstalled);
    EXPECT_EQ(besideDiscardFolders(), std::set<std::string>{"7"});
}

// A second game starting while the first downloads a package: its installer's tidy leaves
// the running download's temporary file, and the download completes.
TEST_F(ModInstallerTest, AStartLeavesTheRunningDownloadOfAnotherGame) {
    fs::create_directories(base);
    int temporaryFilesAfterTheStart = 0;
    ASSERT_TRUE(platform::safeWriteFile(base + "/7.download", [&](platform::FileWriter& out) {
        startInstaller();
        for (const std::string& name : baseEntries())
            if (name.rfind("7.download.", 0) == 0 && platform::isSafeWriteTemporaryName(name))
                ++temporaryFilesAfterTheStart;
        return out.write(std::string("the package"));
    }));
    EXPECT_EQ(temporaryFilesAfterTheStart, 1);
    EXPECT_EQ(testsupport::readFile(base + "/7.download"), "the package");
}

// A second game starting at a moment of the first's update (its installer started on the
// first's thread, which goes on once the second's start-up tidy is done): the first's unpack
// folder and its finished download are its own, and the update completes.
std::atomic<ModInstaller*> secondToStart{nullptr};
std::atomic<bool> secondReady{false};
void startTheSecondGame() {
    ModInstaller* second = secondToStart.exchange(nullptr);
    if (second == nullptr) return;
    second->start();
    secondReady = bool(waitForStep("ModInstaller::ready"));
}
void startTheSecondGameWhileUnpacking(uint64_t entriesWritten, uint64_t) {
    if (entriesWritten >= 1) startTheSecondGame();
}

TEST_F(ModInstallerTest, ASecondGamesStartNeverBreaksARunningUpdate) {
    Files files = kVersionTwo;
    for (int i = 0; i < 20; ++i) files["maps/part" + std::to_string(i) + ".map"] = "piece " + std::to_string(i);
    const std::string two = zipOf(files);
    server.setRoutes({{"/pkg/two.zip", WebRoute(200, two)}});
    startInstaller();
    for (const bool whileUnpacking : {true, false}) {
        SCOPED_TRACE(whileUnpacking ? "while it unpacks" : "while it holds the finished download");
        installedVersionOne();
        ModInfo& mod = record(7, "pkg/two.zip", int32_t(two.size()), 2000);
        mod.isInstalled = true;
        mod.installedDate = 1000;
        auto second = std::make_unique<ModInstaller>(&listMutex);
        secondReady = false;
        secondToStart = second.get();
        if (whileUnpacking) setExtractWatcherForTests(&startTheSecondGameWhileUnpacking);
        else
            setStepAction([](const std::string& step) {
                if (step == "ModInstaller::downloaded 7") startTheSecondGame();
            });
        install(mod, true);
        setExtractWatcherForTests(nullptr);
        setStepAction(nullptr);
        EXPECT_TRUE(secondReady.load()) << "the second game did not start at that moment";
        EXPECT_FALSE(mod.error) << testing::PrintToString(installer->takeLogLines());
        EXPECT_EQ(mod.installedDate.load(), 2000);
        EXPECT_EQ(testsupport::readFile(base + "/7/maps/part19.map"), "piece 19");
        second.reset();
        EXPECT_EQ(besideDiscardFolders(), std::set<std::string>{"7"});
        fs::remove_all(base + "/7");
    }
}

// Where the place the package unpacks into fails, and not the package, the entry never says the
// package is damaged: it says the files could not be written, and the log names the place.
// A package that really is no archive still reads as damaged.
TEST_F(ModInstallerTest, AFailureOfTheUnpacksPlaceIsNoDamagedPackage) {
    const std::string two = zipOf(kVersionTwo);
    struct Case {
        const char* name;
        std::string body;
        int writeError;          // the staged files' writes fail with it (0: they do not)
        bool packageVanishes;    // the finished download is taken away before it is unpacked
        ModInstallFailure failure;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"a write the disk refuses", two, EIO, false, kInstallFailureSave, "unpacking the package into "},
        {"a read-only file system", two, EROFS, false, kInstallFailureSave, "unpacking the package into "},
        {"the package taken away", two, 0, true, kInstallFailureSave, "unpacking the package into "},
        {"no archive", "these are not the bytes of an archive", 0, false, kInstallFailureUnpack,
         "the package could not be unpacked: "},
    };
    startInstaller();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installedVersionOne();
        server.setRoutes({{"/pkg/two.zip", WebRoute(200, c.body)}});
        ModInfo& mod = record(7, "pkg/two.zip", int32_t(c.body.size()), 2000);
        mod.isInstalled = true;
        mod.installedDate = 1000;
        platform::setStagingWriteFailureForTests(c.writeError, c.writeError ? 10 : 0);
        if (c.packageVanishes)
            setStepAction([this](const std::string& step) {
                if (step == "ModInstaller::downloaded 7") fs::remove(base + "/7.download");
            });
        install(mod, true);
        platform::setStagingWriteFailureForTests(0, 0);
        setStepAction(nullptr);
        EXPECT_TRUE(mod.error);
        EXPECT_EQ(mod.installFailure.load(), c.failure);
        const std::vector<std::string> lines = installer->takeLogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.cause), std::string::npos) << lines[0];
        if (c.failure != kInstallFailureUnpack) {
            EXPECT_NE(lines[0].find(base + "/7.staging"), std::string::npos) << lines[0];
            EXPECT_EQ(lines[0].find("damaged"), std::string::npos) << lines[0];
        }
        EXPECT_TRUE(mod.isInstalled);
        EXPECT_EQ(mod.installedDate.load(), 1000);
        EXPECT_EQ(testsupport::readFile(base + "/7/maps/first.map"), "the first map");
        fs::remove_all(base + "/7");
    }
}

// Plants a file at "<base>/7.staging/a" while the package unpacks there (the attempt's own
// staging folder): the place a sound package's "a/b" moves into is blocked.
std::string clashBase; // the test's base folder, for the extraction's watcher
void plantFileInTheStagingFolder(uint64_t, uint64_t) {
    const std::string file = clashBase + "/7.staging/a";
    if (!fs::exists(fs::symlink_status(file))) testsupport::writeFile(file, "in the way");
}

// A package whose own entries clash (one name both a file and a folder, or a file where another
// entry needs a folder), or clash with the "version.txt" the installer writes, is damaged, at
// every try and whatever the disk says, counts no download and leaves nothing behind; a sound
// package that a file put in its place blocks is the place's failure.
TEST_F(ModInstallerTest, APackageWhoseOwnEntriesClashIsDamagedAtEveryTry) {
    struct Case {
        const char* name;
        std::vector<std::string> entries; // besides "script/installed.txt"; a name ending in "/" is a folder
        const char* inTheWay;             // a file put at this path of the attempt's "<id>.staging" as it unpacks (or none)
        ModInstallFailure failure;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"a file a and a file a/b", {"a", "a/b"}, nullptr, kInstallFailureUnpack,
         "the package could not be unpacked: archive entries clash: "},
        {"a folder a/ and a file a", {"a/", "a"}, nullptr, kInstallFailureUnpack,
         "the package could not be unpacked: archive entries clash: "},
        {"a file a and a folder a/", {"a", "a/"}, nullptr, kInstallFailureUnpack,
         "the package could not be unpacked: archive entries clash: "},
        {"a file a/b and after it a file a", {"a/b", "a"}, nullptr, kInstallFailureUnpack,
         "the package could not be unpacked: archive entries clash: "},
        // "version.txt" is the installer's own name in the mod's folder: entries that make it
        // a folder clash with what the installer writes.
        {"a folder version.txt/", {"version.txt/"}, nullptr, kInstallFailureUnpack,
         "the package could not be unpacked: its entries make version.txt a folder"},
        {"a file version.txt/v", {"version.txt/v"}, nullptr, kInstallFailureUnpack,
         "the package could not be unpacked: its entries make version.txt a folder"},
        {"a file in the place where a/b needs a folder", {"a/b"}, "a", kInstallFailureSave,
         "unpacking the package into "},
    };
    startInstaller();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ZipWriter writer;
        writer.addFile("script/installed.txt", "x");
        for (const std::string& entry : c.entries) {
            if (entry.back() == '/') writer.addFolder(entry);
            else writer.addFile(entry, "the bytes of " + entry);
        }
        const std::string folder = testsupport::makeTempFolder("package-");
        ASSERT_TRUE(writer.save(folder + "/p.zip"));
        const std::string package = testsupport::readFile(folder + "/p.zip");
        fs::remove_all(folder);
        server.setRoutes({{"/pkg/clash.zip", WebRoute(200, package)}});
        clashBase = base;
        if (c.inTheWay != nullptr) setExtractWatcherForTests(&plantFileInTheStagingFolder);
        const testsupport::FolderSnapshot before = baseWithoutDiscarded();
        ModInfo& mod = record(7, "pkg/clash.zip", int32_t(package.size()), 2000);
        // The entry's "Click to retry" queues the same package again: it ends the same way.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            install(mod, false);
            EXPECT_TRUE(mod.error);
            EXPECT_EQ(mod.installFailure.load(), c.failure);
            const std::vector<std::string> lines = installer->takeLogLines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.cause), std::string::npos) << lines[0];
            if (c.failure == kInstallFailureSave) EXPECT_EQ(lines[0].find("damaged"), std::string::npos) << lines[0];
            // A damaged package is no download; a sound one the place refused was downloaded.
            EXPECT_EQ(mod.downloads.load(), c.failure == kInstallFailureUnpack ? 40 : 40 + attempt);
            EXPECT_FALSE(mod.isInstalled);
            ASSERT_TRUE(waitForStep("ModInstaller::discarded removed"));
            EXPECT_EQ(baseWithoutDiscarded(), before);
            EXPECT_FALSE(fs::exists(base + "/7"));
        }
        setExtractWatcherForTests(nullptr);
    }
}

// While another running game installs a mod (it holds the mod's lock), this game's start leaves
// every name of that mod alone and its own attempt at the same mod waits; a killed run's names
// of another mod, its lock file among them, go at the start.
TEST_F(ModInstallerTest, TheNamesOfAModAnotherGameInstallsAreLeftAlone) {
    fs::create_directories(base + "/.7.staging.unpack-a1b2c3/maps");
    fs::create_directories(base + "/7.staging/maps");
    fs::create_directories(base + "/7.aside/script");
    testsupport::writeFile(base + "/7.download", "the other game's package");
    testsupport::writeFile(base + "/8.download", "a killed run's package");
    ASSERT_TRUE(testsupport::leaveKilledLock(base + "/8.lock"));
    fs::create_directories(base + "/.8.staging.unpack-x9y8z7");
    platform::LockFile otherGame;
    ASSERT_EQ(otherGame.take(base + "/7.lock"), platform::LockFile::Taken::Yes);
    const testsupport::FolderSnapshot held = testsupport::snapshotFolder(base);
    startInstaller();
    testsupport::FolderSnapshot expected;
    for (const auto& [name, what] : held)
        if (name.find("8.") != 0 && name.find(".8.") != 0) expected[name] = what;
    EXPECT_EQ(baseWithoutDiscarded(), expected);

    const std::string one = zipOf(kVersionOne);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one)}});
    ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
    installer->enqueue(&mod, false);
    ASSERT_TRUE(waitForStep("ModInstaller::waits for 7"));
    ASSERT_TRUE(waitForStep("ModInstaller::waits for 7"));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(baseWithoutDiscarded(), expected);
    // The other game ends its attempt: its names are its to tidy, then this one installs.
    for (const std::string name : {".7.staging.unpack-a1b2c3", "7.staging", "7.aside", "7.download"})
        fs::remove_all(base + "/" + name);
    otherGame.release();
    ASSERT_TRUE(waitForStep("ModInstaller::attempt 7"));
    EXPECT_FALSE(mod.error);
    EXPECT_TRUE(mod.isInstalled);
    EXPECT_EQ(baseWithoutDiscarded().count("7.lock"), 0u);
    EXPECT_EQ(testsupport::readFile(base + "/7/maps/first.map"), "the first map");
}

// Only a downloaded mod's own folder "<base>/<id>" is ever replaced: a record naming another
// folder, or a package address that is no web address, fails before anything is fetched or
// touched.
TEST_F(ModInstallerTest, ARecordOutsideItsOwnFolderIsRefusedUntouched) {
    const std::string one = zipOf(kVersionOne);
    server.setRoutes({{"/pkg/one.zip", WebRoute(200, one)}});
    fs::create_directories(dataHome + "/elsewhere/maps");
    testsupport::writeFile(dataHome + "/elsewhere/maps/mine.map", "mine");
    startInstaller();
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(dataHome);
    struct Case {
        const char* name;
        std::string folder, file;
    };
    const std::vector<Case> cases = {
        {"another folder", dataHome + "/elsewhere", server.base() + "pkg/one.zip?id=7"},
        {"a climbing folder", base + "/../elsewhere", server.base() + "pkg/one.zip?id=7"},
        {"no web address", base + "/7", "file:///etc/passwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModInfo& mod = record(7, "pkg/one.zip", int32_t(one.size()), 1000);
        mod.folder = c.folder;
        mod.file = c.file;
        install(mod, false);
        EXPECT_TRUE(mod.error);
        EXPECT_FALSE(mod.isInstalled);
        EXPECT_EQ(testsupport::snapshotFolder(dataHome), before);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ModInstallerTest, TheLikeSenderAsksOnceAndIgnoresTheAnswer) {
    for (int status : {200, 500}) {
        SCOPED_TRACE(status);
        server.setRoutes({{"/tallowfen_data/like/", WebRoute(status, "whatever")}});
        const std::size_t before = server.requests().size();
        LikeThread likes;
        EXPECT_TRUE(likes.done);
        likes.setMod(31);
        EXPECT_FALSE(likes.done);
        likes.start();
        likes.join();
        EXPECT_TRUE(likes.done);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().path, "/tallowfen_data/like/");
        EXPECT_EQ(requests.back().query, "mod=31");
    }
}

} // namespace
} // namespace modinstallertest
