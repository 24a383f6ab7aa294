#pragma once
// A small world for the catalogue tests: the actor tests' world with the shipped script
// definitions loaded and the whole catalogue installed. Conditions and actions are called
// through the dispatchers with a parameter list built from numbers and texts, as the
// script runners would give it.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "../actor/ActorFixture.h"
#include "engine/GameLog.h"
#include "engine/StepRecorder.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptParameterCursor.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptParameterCursor.h"

namespace catalogtest {

// One parameter: a number or a text.
inline ScriptParameter num(double value) { return ScriptParameter{std::string(), value}; }
inline ScriptParameter text(const std::string& value) { return ScriptParameter{value, 0.0}; }
using Params = std::vector<ScriptParameter>;

// The error boxes shown during a test, in order (the view's box is replaced for the test).
inline std::vector<std::string>& shownErrorBoxes() {
    static std::vector<std::string> boxes;
    return boxes;
}

class ScriptCatalogueFixture : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        oldExeFolder_ = getModConfig().exeFolder;
        getModConfig().exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
        getScriptDefinitions().load();
        installScriptCatalogue();
        scriptNestingGuard = false;
        resetScriptParameterCursor(); // an action of an earlier test may have left it anywhere
        getSinglePlayer().playerId = -1;
        shownErrorBoxes().clear();
        errorhooks::setErrorBoxHandler([](const std::string& message) { shownErrorBoxes().push_back(message); });
        clearRecordedSteps();
        setStepRecording(true);
        getGameLog().flush();
    }

    void TearDown() override {
        setStepRecording(false);
        clearRecordedSteps();
        errorhooks::setErrorBoxHandler(nullptr);
        clearScriptHandlers();
        scriptNestingGuard = false;
        getSinglePlayer().playerId = -1;
        getModConfig().exeFolder = oldExeFolder_;
        ActorFixture::TearDown();
    }

    // The player: a bot of race 0 in slot kPlayerId at (x, y), known to the session.
    Actor* makePlayer(float x = 0.0f, float y = 0.0f) {
        Actor* player = placed(kPlayerId, ActorBot, x, y);
        getSinglePlayer().playerId = kPlayerId;
        return player;
    }

    bool condition(int32_t id, Actor* target, const Params& parameters = {}, Actor* caller = nullptr) {
        return dispatchScriptCondition(*world_, caller, target, id, parameters);
    }
    void action(int32_t id, Actor* target, const Params& parameters = {}, Actor* caller = nullptr,
                Actor* owner = nullptr) {
        dispatchScriptAction(*world_, target, id, parameters, caller, owner);
    }

    // A stand-in call noted exactly so; the calls noted that start with the prefix.
    bool noted(const std::string& call) const {
        const std::vector<std::string> calls = recordedSteps();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    int32_t notedStartingWith(const std::string& prefix) const {
        int32_t count = 0;
        for (const std::string& call : recordedSteps())
            if (call.rfind(prefix, 0) == 0) ++count;
        return count;
    }

    std::string oldExeFolder_;
};

} // namespace catalogtest
