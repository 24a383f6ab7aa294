#pragma once
// The actor fixture with what the actor features need around it: skills emptied, a
// player id chosen per test, the script and sound stand-ins reset, the overlay's draw list
// cleared.
#include "ActorFixture.h"
#include "content/Skill.h"
#include "engine/Options.h"
#include "script/ConditionText.h"
#include "script/ScriptRuntime.h"

namespace actortest {

class ActorFeatureFixture : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        skillTable.clear();
        getSinglePlayer().playerId = -1;
        savedReadingSpeed_ = getOptions().readingSpeed;
        getOptions().readingSpeed = 60;
        scripthooks::setConditionTextEvaluator({});
        scripthooks::setTextRunner([this](int32_t target, const std::string& text, int32_t other) {
            scriptRuns.push_back({target, text, other});
            return true;
        });
    }

    void TearDown() override {
        scripthooks::setConditionTextEvaluator({});
        scripthooks::setTextRunner({});
        getOptions().readingSpeed = savedReadingSpeed_;
        getSinglePlayer().playerId = -1;
        skillTable.clear();
        ActorFixture::TearDown();
    }

    // A player bot in slot 0 that the session knows as the player.
    Actor* makePlayer() {
        Actor* player = make(0, ActorBot);
        getSinglePlayer().playerId = 0;
        return player;
    }

    struct ScriptRun {
        int32_t targetId;
        std::string text;
        int32_t otherId;
    };
    std::vector<ScriptRun> scriptRuns;

private:
    int32_t savedReadingSpeed_ = 0;
};

} // namespace actortest
