#pragma once
// A play frame's world for the camera and render tests: the actor tests' world and
// windowless view (recording device, 1280 x 720), a fresh session bound to that view, a
// player bot standing on a fixed elevation, the mod's tilt range 0.2 to 0.9 and tilt
// keys 'Q' (up) and 'E' (down). Stand-in calls are recorded for the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../actor/ActorFixture.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/StepRecorder.h"
#include "platform/RecordingRenderDevice.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"

namespace playframetest {

class PlayFrameFixture : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        testsupport::freshSession();
        session().view = view_;
        device = dynamic_cast<platform::RecordingRenderDevice*>(view_->device);
        ASSERT_NE(device, nullptr);
        getModConfig().tiltMin = 0.2;
        getModConfig().tiltMax = 0.9;
        savedKeys_ = getOptions().keyBindings;
        getOptions().keyBindings[kBindTiltCameraUp] = 'Q';
        getOptions().keyBindings[kBindTiltCameraDown] = 'E';
        clearRecordedSteps();
        setStepRecording(true);
    }
    void TearDown() override {
        setStepRecording(false);
        clearRecordedSteps();
        getOptions().keyBindings = savedKeys_;
        getModConfig().tiltMin = 0.0;
        getModConfig().tiltMax = 0.0;
        testsupport::freshSession();
        ActorFixture::TearDown();
    }

    SinglePlayer& session() { return getSinglePlayer(); }

    // An actor standing at a fixed elevation (negative: above the ground).
    Actor* standing(int32_t id, int32_t type, float x, float y, double elevation = 0.0) {
        Actor* actor = placed(id, type, x, y);
        actor->setPosition(x, y);
        actor->fixedElevation = 1;
        actor->altitude = -elevation;
        return actor;
    }
    Actor* makePlayer(float x, float y, double elevation = 0.0) {
        Actor* player = standing(kPlayerId, ActorBot, x, y, elevation);
        session().playerId = kPlayerId;
        return player;
    }

    bool noted(const std::string& call) const {
        const std::vector<std::string> calls = recordedSteps();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    int notedStartingWith(const std::string& prefix) const {
        int count = 0;
        for (const std::string& call : recordedSteps())
            if (call.rfind(prefix, 0) == 0) ++count;
        return count;
    }

    platform::RecordingRenderDevice* device = nullptr;

private:
    std::array<int32_t, kKeyBindingCount> savedKeys_{};
};

} // namespace playframetest
