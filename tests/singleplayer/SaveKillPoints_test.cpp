// A save or a load cut short at any point, as a crash or a power cut cuts it: the real
// SaveGame or LoadGame runs in a child process that is killed (SIGKILL) just before or just
// after one of its file-system calls (the platform layer's counting hook), one child per
// point. After each, the next start's recovery, a load and a save run in the test: every
// load whole (the slot holds the old save or the new one, and the session's folder gets
// it whole), every later save and load accepted, no save lost or hidden. Each way runs on the
// swap in one step and, where the file system refuses it, on two renames; and each of those
// where the file system keeps no birth times, so that no stamp names the game's folders.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/GameEngine.h"
#include "platform/Clock.h"
#include "platform/FileSystemChanges.h"
#include "platform/FolderExchange.h"
#include "platform/SafeWrite.h"
#include "platform/TempFiles.h"
#include "singleplayer/SessionStartFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "support/EngineOnFixtureView.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace savekillpoints {
namespace {

using namespace sessionstarttest;

constexpr int32_t kSlot = 2;
constexpr int32_t kOtherSlot = 3;

// The child's count of file-system points and the one it dies at.
long pointsSeen = 0;
long killAtPoint = 0;

void countPointAndDieThere() {
    if (++pointsSeen == killAtPoint) ::kill(::getpid(), SIGKILL);
}

// A folder's files as the game reads them: the stamp that marks it the game's (which names
// the very folder, so differs between two copies of one save) left out.
testsupport::FolderSnapshot savedFiles(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return {{"(missing)", ""}};
    testsupport::FolderSnapshot files = testsupport::snapshotFolder(folder);
    files.erase(platform::folderStampName());
    return files;
}

// What one point did: passed, or what failed.
struct PointResult {
    bool finished = false; // the operation ran to its end: no point left
    bool failed = false;
    bool saveLost = false;
    std::string what;
};

class SaveKillPointsTest : public SessionStartFixture {
protected:
    void SetUp() override {
        SessionStartFixture::SetUp();
        engine_ = testsupport::makeEngineOnFixtureView();
        // Every run saves the same play time: the old and the new save are known bytes.
        platform::holdTickCountForTests(1000000u);
        platform::setSyncsSkippedForTests(true);
        ASSERT_NO_FATAL_FAILURE(makeMap("ridge.map", [](World& w) { item(w, kSpawnPoint, -4.0, 6.0); }));
        fs::create_directories(root_ + "/mainmod/maps/sub");
        ASSERT_NO_FATAL_FAILURE(makeMap("sub/deep.map", [](World& w) {
            item(w, kSpawnPoint, 2.0, 3.0);
            item(w, kStone, 5.0, 5.0);
        }));
        // A box asking Yes or No is answered No: a child never waits.
        answer = [](const std::string&, const std::string&, bool okOnly) { return okOnly; };
    }
    void TearDown() override {
        platform::setFileSystemChangeHookForTests(nullptr);
        platform::setSyncsSkippedForTests(false);
        platform::setFolderExchangeRefusedForTests(false);
        World::stopWorld();
        testsupport::endEngineOnFixtureView(engine_);
        SessionStartFixture::TearDown();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
    }

    std::string slotFolder(int32_t slot) const { return getSaveSlotFolder(slot); }

    // A new game on the map, as the menu starts one: "tempsave/" emptied, then the start.
    void newGame(const std::string& map) {
        deleteFilesInSaveFolder(getUserSavePath("tempsave/"));
        start_single_player_game_(engine_.get(), map, false, kHuman, "", 1, 0, 0.0, 0.0);
        ASSERT_NE(getSinglePlayer().getPlayer(), nullptr) << map;
    }
    // A map change as a script's travel asks for it, done on the next step.
    static void travel(const std::string& map) {
        SinglePlayer& s = getSinglePlayer();
        startSinglePlayerGame(&s, kHuman, map, 0, false, 1, false, false, 0.0, 0.0);
        ASSERT_NE(currentWorld, nullptr) << map;
        ASSERT_EQ(s.mapName, map);
    }
    // The program as the next start finds it: no world, a fresh session.
    void nextStart() {
        World::stopWorld();
        testsupport::freshSession();
        getSinglePlayer().loadHudIcons();
    }

    // Runs `operation` in a child killed at `point` (0: never); answers whether it ran to
    // its end.
    bool runChild(const std::function<bool()>& operation, long point) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            pointsSeen = 0;
            killAtPoint = point;
            platform::setFileSystemChangeHookForTests(countPointAndDieThere);
            const bool ok = operation();
            platform::setFileSystemChangeHookForTests(nullptr);
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGKILL) << "the child crashed at point " << point;
            return false;
        }
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the operation failed without a kill";
        return true;
    }

    // One kill point: the state made, the operation killed there, then the next start's
    // recovery, a load and a save.
    PointResult runPoint(const std::function<void()>& prepare, const std::function<bool()>& operation, long point,
                         const testsupport::FolderSnapshot& newSlot) {
        PointResult result;
        nextStart();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
        prepare();
        const testsupport::FolderSnapshot oldSlot = savedFiles(slotFolder(kSlot));
        const testsupport::FolderSnapshot otherSlot = savedFiles(slotFolder(kOtherSlot));
        if (runChild(operation, point)) {
            result.finished = true;
            return result;
        }
        std::ostringstream what;
        nextStart();
        recoverSaveSlotFolder(slotFolder(kSlot)); // as the menu does before it shows the slots
        const testsupport::FolderSnapshot recovered = savedFiles(slotFolder(kSlot));
        if (recovered != oldSlot && recovered != newSlot) {
            result.saveLost = true;
            what << " the slot holds neither the old save nor the new (" << recovered.size() << " entries, "
                 << (recovered.count("(missing)") ? "missing" : "mixed") << ");";
        }
        if (savedFiles(slotFolder(kOtherSlot)) != otherSlot) what << " another slot changed;";
        boxes.clear();
        if (!LoadGame(&getSinglePlayer(), kSlot)) {
            what << " the load was refused;";
        } else if (savedFiles(getUserSavePath("tempsave/")) != savedFiles(slotFolder(kSlot))) {
            what << " the load did not bring the slot whole;";
        }
        if (!SaveGame(&getSinglePlayer(), kSlot)) what << " the next save was refused;";
        for (const std::string& box : boxes) what << " box: " << box << ";";
        result.what = what.str();
        result.failed = !result.what.empty();
        return result;
    }

    // Every point of the operation; answers how many failed (the first few named).
    int failingPoints(const char* name, const std::function<void()>& prepare, const std::function<bool()>& operation,
                      int* lost) {
        // Once whole, for the count and the new save.
        nextStart();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
        prepare();
        EXPECT_TRUE(runChild(operation, 0));
        const testsupport::FolderSnapshot newSlot = savedFiles(slotFolder(kSlot));
        int failed = 0;
        *lost = 0;
        // No save or load of these has a thousand points: more is a run that never ends.
        constexpr long kMostPoints = 1000;
        long point = 1;
        for (;; ++point) {
            if (point > kMostPoints) {
                ADD_FAILURE() << name << ": the operation still ran after " << kMostPoints << " points";
                break;
            }
            const PointResult result = runPoint(prepare, operation, point, newSlot);
            if (result.finished) break;
            if (result.failed) {
                ++failed;
                if (failed <= 4) ADD_FAILURE() << name << ": point " << point << ":" << result.what;
            }
            if (result.saveLost) ++*lost;
        }
        std::printf("%s: %d of %ld points fail, %d lose the save\n", name, failed, point - 1, *lost);
        return failed;
    }

    std::unique_ptr<GameEngine> engine_;
};

TEST_F(SaveKillPointsTest, ASaveOrLoadKilledAtAnyPointLeavesEverySaveWhole) {
    SinglePlayer& s = getSinglePlayer();
    const auto save = [&s](int32_t slot) { return [&s, slot] { return SaveGame(&s, slot); }; };
    const auto load = [&s](int32_t slot) { return [&s, slot] { return LoadGame(&s, slot); }; };
    // The states each way starts from, shared by every file system below.
    const auto saveOnSubFolderMap = [&] {
        newGame("ridge.map");
        ASSERT_TRUE(SaveGame(&s, kSlot));
        travel("sub/deep.map");
    };
    const auto saveOverEarlierSlot = [&] {
        newGame("ridge.map");
        ASSERT_TRUE(SaveGame(&s, kSlot));
        // An earlier version made its slots without the game's stamp.
        fs::remove(slotFolder(kSlot) + platform::folderStampName());
        travel("sub/deep.map");
    };
    const auto loadAfterLoad = [&] {
        newGame("ridge.map");
        ASSERT_TRUE(SaveGame(&s, kSlot));
        travel("sub/deep.map");
        ASSERT_TRUE(SaveGame(&s, kOtherSlot));
        ASSERT_TRUE(LoadGame(&s, kOtherSlot));
    };
    // The file system everything of a row runs on (the state made, the killed run, the next
    // start): the swap in one step refused (two renames), birth times not kept (no stamp can
    // name a folder), or both, as on some network and FUSE homes.
    struct FileSystem {
        bool swapRefused;
        bool birthTimesUnknown;
    };
    constexpr FileSystem kLocal{false, false}, kNoSwap{true, false}, kNoBirth{false, true}, kNeither{true, true};
    struct Scenario {
        const char* name;
        std::function<void()> prepare;
        std::function<bool()> operation;
        FileSystem fileSystem;
    };
    const Scenario scenarios[] = {
        {"(a) a save to this version's slot on a map in a sub folder", saveOnSubFolderMap, save(kSlot), kLocal},
        {"(b) a save over an earlier version's slot", saveOverEarlierSlot, save(kSlot), kLocal},
        {"(c) a load while tempsave/ was emptied by a New Game after a load",
         [&] {
             newGame("ridge.map");
             ASSERT_TRUE(SaveGame(&s, kSlot));
             ASSERT_TRUE(LoadGame(&s, kSlot));
             newGame("ridge.map");
             travel("sub/deep.map");
         },
         load(kSlot), kLocal},
        {"(c) a load while tempsave/ was made by a map change after a New Game",
         [&] {
             newGame("ridge.map");
             ASSERT_TRUE(SaveGame(&s, kSlot));
             std::error_code ec;
             fs::remove_all(getUserSavePath("tempsave/"), ec);
             newGame("ridge.map");
             travel("sub/deep.map");
         },
         load(kSlot), kLocal},
        {"(d) a load after a load", loadAfterLoad, load(kSlot), kLocal},
        {"(a) without the swap in one step", saveOnSubFolderMap, save(kSlot), kNoSwap},
        {"(b) without the swap in one step", saveOverEarlierSlot, save(kSlot), kNoSwap},
        {"(d) without the swap in one step", loadAfterLoad, load(kSlot), kNoSwap},
        // Without birth times no slot is ever stamped, so a slot of this version's is as an
        // earlier version's there: (b) would repeat (a).
        {"(a) without birth times", saveOnSubFolderMap, save(kSlot), kNoBirth},
        {"(d) without birth times", loadAfterLoad, load(kSlot), kNoBirth},
        {"(a) without birth times or the swap in one step", saveOnSubFolderMap, save(kSlot), kNeither},
        {"(d) without birth times or the swap in one step", loadAfterLoad, load(kSlot), kNeither},
    };
    testsupport::BirthTimesBack birthTimesBack;
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        platform::setFolderExchangeRefusedForTests(scenario.fileSystem.swapRefused);
        platform::setBirthTimesUnknownForTests(scenario.fileSystem.birthTimesUnknown);
        int lost = 0;
        EXPECT_EQ(failingPoints(scenario.name, scenario.prepare, scenario.operation, &lost), 0) << scenario.name;
        EXPECT_EQ(lost, 0) << scenario.name;
    }
}

} // namespace
} // namespace savekillpoints
