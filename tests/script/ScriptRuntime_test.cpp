// The scripts' nesting guard: at a profiler depth of 40 nothing runs and the error is
// reported; below it the step runs and is timed.
#include <gtest/gtest.h>

#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/ProgramStart.h"
#include "engine/StandInCalls.h"
#include "script/ScriptRuntime.h"

namespace {

void openSections(int depth) {
    while (getProfiler().depth() < depth) getProfiler().beginSection(212);
}

void closeAll() {
    while (getProfiler().depth() > 1) getProfiler().endSection();
}

} // namespace

TEST(ScriptRuntime, RefusesAtDepthFortyAndRunsBelowIt) {
    setStandInRecording(true);
    GameLog& log = getGameLog();
    for (int depth : {39, 40, 45}) {
        clearStandInCalls();
        log.flush();
        openSections(depth);
        EXPECT_FALSE(runScriptCondition(3, 17, {}, -1));
        runScriptAction(3, 21, {}, -1, 3);
        const bool refused = depth >= 40;
        EXPECT_EQ(log.text().find("ERROR: Endless script condition loop! Target: 3") != std::string::npos, refused)
            << depth;
        EXPECT_EQ(log.text().find("ERROR: Endless script action loop! Target: 3") != std::string::npos, refused)
            << depth;
        EXPECT_EQ(standInCalls().size(), refused ? 0u : 2u) << depth;
        EXPECT_EQ(getProfiler().depth(), depth);
        closeAll();
    }
    EXPECT_EQ(currentScriptConditionId, -1);
    EXPECT_EQ(currentScriptActionId, -1);
    // No target: an action runs nothing and reports nothing.
    clearStandInCalls();
    log.flush();
    runScriptAction(-1, 21, {}, -1, -1);
    EXPECT_TRUE(standInCalls().empty());
    EXPECT_TRUE(log.text().empty());
    setStandInRecording(false);
}
