#pragma once
// A running game for the session's frame tests: the brain tests' world (walking race 1,
// round bodies, a visible rectangle around the origin), a fresh session bound to the
// windowless view, and the player as bot 0 at the origin with 50 of 100 health. Stand-in
// calls are recorded. Fixed seed, fixed clock. No saved game of an earlier test is in the
// user's folder (a map change would carry its player over).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "combat/BrainFixture.h"
#include "engine/Options.h"
#include "engine/StepRecorder.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"

namespace sessiontest {

class SessionFixture : public braintest::BrainFixture {
public:
    void SetUp() override {
        BrainFixture::SetUp();
        std::error_code ec;
        std::filesystem::remove_all(std::string(std::getenv("XDG_DOCUMENTS_DIR")) + "/Tallowfen", ec);
        testsupport::freshSession();
        savedBindings_ = getOptions().keyBindings;
        for (int i = 0; i < kKeyBindingCount; ++i) getOptions().keyBindings[i] = Options::kKeyBindingDefaults[i];
        session().view = view_;
        player_ = bot(0, 0.0f, 0.0f, 0);
        player_->setVariable(1, 50.0);
        session().playerId = 0;
        setStepRecording(true);
        clearRecordedSteps();
    }
    void TearDown() override {
        testsupport::freshSession();
        getOptions().keyBindings = savedBindings_;
        BrainFixture::TearDown();
    }

    static SinglePlayer& session() { return getSinglePlayer(); }
    // The calls noted that start with the text.
    static std::vector<std::string> notedStartingWith(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& call : recordedSteps())
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        return found;
    }
    // Holds (or lets go of) a key for the coming frames.
    void hold(int key, bool down = true) { view_->keys[static_cast<size_t>(key)] = down; }

    Actor* player_ = nullptr;
    std::array<int32_t, kKeyBindingCount> savedBindings_{};
};

} // namespace sessiontest
