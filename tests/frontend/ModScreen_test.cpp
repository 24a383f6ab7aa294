// The launcher's workers: stopped under their lock, joined after its release, and
// restarted only after the earlier run was joined.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "frontend/ModScreen.h"
#include "platform/UserFolders.h"
#include "support/TempFolder.h"

// The worker takes the list lock for every record it merges; the launcher sets the stop flag
// under the same lock and joins after releasing it, here while a long cached list merges.
TEST(ModScreen, StopsAWorkerThatTakesTheListLockWithoutDeadlock) {
    const auto dataHome = platform::localAppDataFolder();
    ASSERT_TRUE(dataHome);
    std::string list;
    for (int id = 1; id <= 5000; ++id) list += "<mod><id>" + std::to_string(id) + "</id></mod>";
    std::filesystem::create_directories(*dataHome + "/Tallowfen");
    testsupport::writeFile(*dataHome + "/Tallowfen/mods.txt", list);
    getOptions().modsEnabled = true;
    auto* launcher = new ModScreen();
    ASSERT_NE(launcher->modListThread, nullptr);
    launcher->startModListThread();
    for (;;) {
        std::lock_guard<std::mutex> lock(launcher->modListMutex);
        if (launcher->mods.size() > 3) break;
    }
    delete launcher; // returns only when the worker has seen the flag and ended
    getOptions().modsEnabled = false;
    std::filesystem::remove_all(*dataHome + "/Tallowfen");
}

TEST(ModScreen, TheModListWorkerExistsOnlyWhenModsAreEnabled) {
    getOptions().modsEnabled = false;
    ModScreen launcher;
    EXPECT_EQ(launcher.modListThread, nullptr);
    launcher.startModListThread(); // nothing to start
    ASSERT_EQ(launcher.mods.size(), 1u);
    EXPECT_TRUE(launcher.mods[0]->isMainMod);
}

TEST(ModScreen, RenderPicksTheMainContentFirstAndQuitsLater) {
    getOptions().lastPlayedMod = 12;
    ModScreen launcher;
    EXPECT_FALSE(ModScreenRender(&launcher));
    EXPECT_TRUE(getModConfig().activeMod.isMainMod);
    EXPECT_EQ(getOptions().lastPlayedMod, -1);
    EXPECT_TRUE(ModScreenRender(&launcher));
}
