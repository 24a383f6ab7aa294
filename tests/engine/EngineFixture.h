#pragma once
// A scripted engine for tests: a windowless view driven per pump, a scripted launcher (by
// default it plays the main content at its first run and quits at every later one), a
// fixed elapsed time per pass, the stand-in subsystems' call notes switched on, and no documents
// folder left by an earlier test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "support/SessionHelpers.h"
#include "engine/StepRecorder.h"
#include "frontend/ModScreen.h"
#include "graphics/View.h"
#include "platform/UserFolders.h"
#include "singleplayer/SinglePlayer.h"
#include "support/TempFolder.h"
#include "world/MapFile.h"
#include "world/World.h"

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        removeDocumentsFolder(); // as on a first start: no logs or screenshots of earlier tests
        setStepRecording(true);
        clearRecordedSteps();
        pendingSaveSlot = kNoPendingSaveSlot;
        World::stopWorld();
        setDevVersionForTests(false);
        ModInfo main;
        main.isMainMod = true;
        main.isInstalled = true;
        main.name = "mainmod";
        getModConfig().initializeMod(main);
        Options& options = getOptions();
        options.askedUpdateAndModListQuestion = true;
        options.disableUpdater = false;
        options.modsEnabled = false;
        options.currentSaveSlot = -1;
        testsupport::freshSession();
        delta = 0.016;
        GameEngine::setFrameDeltaSourceForTests([this] { return delta; });
        useScripted([](View&) { return true; });
        launchers.clear();
        scriptLauncher(playOnceThenQuit);
        getGameLog().flush();
    }

    void TearDown() override {
        World::stopWorld();
        if (!workingFolderBefore.empty()) std::filesystem::current_path(workingFolderBefore);
        GameEngine::setFrameDeltaSourceForTests({});
        setModScreenRenderForTests({});
        useScriptedViewForTests(std::nullopt);
        setDevVersionForTests(false);
        setStepRecording(false);
        clearRecordedSteps();
        theEngine = nullptr;
        pendingSaveSlot = kNoPendingSaveSlot;
        removeDocumentsFolder();
    }

    // The test process's own documents folder (the shared test entry gives every process a
    // private one).
    static void removeDocumentsFolder() {
        std::error_code ec;
        if (const auto documents = platform::documentsFolder()) std::filesystem::remove_all(*documents, ec);
    }

    void useScripted(std::function<bool(View&)> onPump, bool failToStart = false) {
        ScriptedView script;
        script.failToStart = failToStart;
        script.onPump = std::move(onPump);
        useScriptedViewForTests(script);
    }

    // The launcher is scripted: each run is noted (its ModScreen in `launchers`), then
    // `choose` answers as ModScreenRender would, given the run's number from 1.
    void scriptLauncher(std::function<bool(ModScreen&, int run)> choose) {
        setModScreenRenderForTests([this, choose](ModScreen& launcher) {
            launchers.push_back(&launcher);
            return choose(launcher, static_cast<int>(launchers.size()));
        });
    }
    // The first run plays the main content, every later one quits.
    static bool playOnceThenQuit(ModScreen& launcher, int run) {
        if (run > 1) return true;
        getModConfig().initializeMod(*launcher.mods[0]);
        return false;
    }
    int launcherRuns() const { return static_cast<int>(launchers.size()); }
    // Every run was given the same launcher: it was made once.
    bool oneLauncherThroughout() const {
        return std::all_of(launchers.begin(), launchers.end(), [this](const ModScreen* l) { return l == launchers[0]; });
    }

    static std::vector<std::string> calls() { return recordedSteps(); }
    static int count(const std::string& call) {
        const auto list = recordedSteps();
        return static_cast<int>(std::count(list.begin(), list.end(), call));
    }
    // Position of the first call equal to `call` at or after `from`; -1 when none.
    static int indexOf(const std::string& call, int from = 0) {
        const auto list = recordedSteps();
        for (int i = std::max(from, 0); i < static_cast<int>(list.size()); ++i)
            if (list[i] == call) return i;
        return -1;
    }
    static std::vector<std::string> callsStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& c : recordedSteps())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    // A game start stops the world when its map is missing: the tests that need the world
    // a start makes work in a temporary folder whose main content has "menu.map" and
    // "home.map" (empty maps written by the map writer).
    void useStartMaps() {
        workingFolderBefore = std::filesystem::current_path().string();
        const std::string root = testsupport::makeTempFolder("engine-start-maps-");
        std::filesystem::current_path(root);
        std::filesystem::create_directories("mainmod/maps");
        startWorld(nullptr, false);
        for (const char* name : {"menu.map", "home.map"})
            ASSERT_TRUE(saveWorld(currentWorld, std::string("mainmod/maps/") + name, false, nullptr)) << name;
        World::stopWorld();
        getModConfig().buildFileIndex();
        clearRecordedSteps();
    }

    double delta = 0.016;
    std::string workingFolderBefore;
    std::vector<const ModScreen*> launchers;  // the launcher of each run, in order
};
