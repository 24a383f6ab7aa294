// The launcher stand-in's workers: stopped under their lock, joined after its release,
// and restarted only after the earlier run was joined.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "frontend/ModScreen.h"

TEST(ModScreen, StopsAWorkerThatTakesTheListLockWithoutDeadlock) {
    getOptions().modsEnabled = true;
    auto* launcher = new ModScreen();
    ASSERT_NE(launcher->modListThread, nullptr);
    launcher->modListThread->holdUntilStopped = true;
    launcher->startModListThread();
    while (launcher->modListThread->deliveries < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete launcher; // returns only when the worker has seen the flag and ended
    getOptions().modsEnabled = false;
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
