// The quest notice and the messages in the top left corner under the windows a player opens,
// played from notices.play under the play driver with real input; its pictures and log stay
// in build/test-artefacts/play/notices/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/PlayRunner.h"

namespace cornernotices {

const std::string kScripts = std::string(TALLOWFEN_SOURCE_DIR) + "/tests/play/";

std::string describeRun(const playtest::PlayResult& r) {
    return "exit " + std::to_string(r.exitCode) + (r.exited ? "" : " (did not end by itself)") + "\nstderr:\n" +
           r.errors + "\nartefacts: " + r.artefacts;
}

// Marra's quest taken and the game quick-saved: the quest's notice and the save's message in
// the corner, and the bag opened over the game with its page tabs clear of both.
TEST(CornerNotices, TheBagOpensClearOfTheQuestNoticeAndTheMessages) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    playtest::PlayRun run;
    run.script = kScripts + "notices.play";
    run.name = "notices";
    run.secondsAllowed = 180;
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describeRun(r);
    for (const char* name : {"/01_notices.png", "/02_bag_over_notices.png"}) {
        const playtest::PictureFacts p = playtest::readPicture(r.artefacts + name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_FALSE(p.uniform) << name;
    }
}

} // namespace cornernotices
