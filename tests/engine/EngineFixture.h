#pragma once
// A scripted engine for tests: a windowless view driven per pump, a scripted launcher, a
// fixed elapsed time per pass, and the stand-in subsystems' call notes switched on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "support/SessionHelpers.h"
#include "engine/StandInCalls.h"
#include "frontend/ModScreen.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setStandInRecording(true);
        clearStandInCalls();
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
        SinglePlayer& session = getSinglePlayer();
        testsupport::freshSession();
        delta = 0.016;
        GameEngine::setFrameDeltaSourceForTests([this] { return delta; });
        useScripted([](View&) { return true; });
        getGameLog().flush();
    }

    void TearDown() override {
        World::stopWorld();
        GameEngine::setFrameDeltaSourceForTests({});
        setModScreenRenderForTests({});
        useScriptedViewForTests(std::nullopt);
        setDevVersionForTests(false);
        setStandInRecording(false);
        clearStandInCalls();
        theEngine = nullptr;
        pendingSaveSlot = kNoPendingSaveSlot;
    }

    void useScripted(std::function<bool(View&)> onPump, bool failToStart = false) {
        ScriptedView script;
        script.failToStart = failToStart;
        script.onPump = std::move(onPump);
        useScriptedViewForTests(script);
    }

    static std::vector<std::string> calls() { return standInCalls(); }
    static int count(const std::string& call) {
        const auto list = standInCalls();
        return static_cast<int>(std::count(list.begin(), list.end(), call));
    }
    // Position of the first call equal to `call` at or after `from`; -1 when none.
    static int indexOf(const std::string& call, int from = 0) {
        const auto list = standInCalls();
        for (int i = std::max(from, 0); i < static_cast<int>(list.size()); ++i)
            if (list[i] == call) return i;
        return -1;
    }
    static std::vector<std::string> callsStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& c : standInCalls())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    double delta = 0.016;
};
