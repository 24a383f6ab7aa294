/*
 * Tests Profiler against a fake millisecond clock. Covered are the stack of open sections, the
 * tree of nodes keyed by section id under a root, begins past the fixed stack size, the text
 * report and stackReport write to the global game log, and per-kind script timers. Each fixture
 * test gets its own Profiler, wired to fakeTicks and kindName in SetUp. Tests set the measured
 * times by moving fakeNow between calls and read back only the log text written since SetUp.
 */
#include "engine/Profiler.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/GameLog.h"

namespace {

// This is the shared fake clock returned by fakeTicks, and SetUp sets it to 1000.
uint32_t fakeNow = 0;
uint32_t fakeTicks() { return fakeNow; }

std::string kindName(int kind, bool isAction) { return (isAction ? "act" : "cond") + std::to_string(kind); }

// A profiler of its own on the fake clock; the log text it writes is read back from the
// global log (which every report goes to).
class ProfilerTest : public testing::Test {
protected:
    void SetUp() override {
        fakeNow = 1000;
        profiler_.setTickSource(&fakeTicks);
        profiler_.setScriptKindNamer(&kindName);
        // Records the current log length so written() returns only what this test adds.
        logStart_ = getGameLog().text().size();
    }
    std::string written() const { return getGameLog().text().substr(logStart_); }
    // Opens a section, lets exactly the given milliseconds pass, then closes it.
    void timed(int32_t id, uint32_t milliseconds) {
        profiler_.beginSection(id);
        fakeNow += milliseconds;
        profiler_.endSection();
    }

    Profiler profiler_;
    size_t logStart_ = 0;
};

// Valid ids run from 1 to 366 without 350, and each has its own distinct name. That gap and any id
// outside the range give "NULL".
TEST(ProfilerNames, AsTabled) {
    EXPECT_STREQ(getProfilerSectionName(1), "root");
    EXPECT_STREQ(getProfilerSectionName(2), "server_animate_world");
    EXPECT_STREQ(getProfilerSectionName(52), "main_loop");
    EXPECT_STREQ(getProfilerSectionName(63), "view_showerror");
    EXPECT_STREQ(getProfilerSectionName(185), "load_info");
    EXPECT_STREQ(getProfilerSectionName(211), "start_single_player_game_");
    EXPECT_STREQ(getProfilerSectionName(277), "ActorReduceHealth");
    EXPECT_STREQ(getProfilerSectionName(349), "SavePlayerData10");
    EXPECT_STREQ(getProfilerSectionName(351), "SavePlayerData12");
    EXPECT_STREQ(getProfilerSectionName(366), "ScenerySceneNodeRenderTop2");
    for (int32_t id : {350, 0, 367, -1, 100000}) EXPECT_STREQ(getProfilerSectionName(id), "NULL") << id;

    std::set<std::string> seen;
    for (int32_t id = 1; id <= 366; ++id) {
        if (id == 350) continue;
        const std::string name = getProfilerSectionName(id);
        EXPECT_NE(name, "NULL") << id;
        EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
    }
}

TEST_F(ProfilerTest, BeginAndEndKeepTheStack) {
    // The root is open from the start, so a new profiler has depth 1 and the root at
    // stackEntry(0).
    EXPECT_EQ(profiler_.depth(), 1);
    profiler_.beginSection(52);
    profiler_.beginSection(50);
    EXPECT_EQ(profiler_.depth(), 3);
    EXPECT_EQ(profiler_.stackEntry(0)->id, 1);
    EXPECT_EQ(profiler_.stackEntry(1)->id, 52);
    EXPECT_EQ(profiler_.stackEntry(2)->id, 50);
    fakeNow += 5;
    profiler_.endSection();
    fakeNow += 2;
    profiler_.endSection();
    EXPECT_EQ(profiler_.depth(), 1);

    // Children are stored by section id. A section's time includes its children's, so main_loop
    // gets 5 + 2 = 7 ms.
    const ProfilerNode* loop = profiler_.root().children[52].get();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->milliseconds, 7u);
    EXPECT_EQ(loop->calls, 1);
    ASSERT_NE(loop->children[50], nullptr);
    EXPECT_EQ(loop->children[50]->milliseconds, 5u);

    // The same place reuses its node.
    timed(52, 3);
    EXPECT_EQ(profiler_.root().children[52].get(), loop);
    EXPECT_EQ(loop->calls, 2);
    EXPECT_EQ(loop->milliseconds, 10u);
}

TEST_F(ProfilerTest, TicksAcrossTheWrapCountRight) {
    fakeNow = 0xFFFFFFF0u;
    // Starting at 0xFFFFFFF0, adding 0x30 ticks wraps the clock to 0x20, yet the elapsed time must
    // still read 0x30.
    timed(2, 0x30);
    EXPECT_EQ(profiler_.root().children[2]->milliseconds, 0x30u);
}

TEST_F(ProfilerTest, IdsOutOfRangeCountUnderNullAndStillPair) {
    for (int32_t id : {0, -7, 367, 5000}) {
        profiler_.beginSection(id);
        EXPECT_EQ(profiler_.depth(), 2);
        fakeNow += 1;
        profiler_.endSection();
        EXPECT_EQ(profiler_.depth(), 1);
    }
    // Ids 0, -7, 367 and 5000 all go to slot 0, which the report names NULL.
    const ProfilerNode* slot = profiler_.root().children[0].get();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->calls, 4);
    EXPECT_EQ(slot->milliseconds, 4u);

    profiler_.report();
    // Four calls of 1 ms give 1 ms per call and all 4 ms of the root's total, so the line reads
    // 100%.
    EXPECT_NE(written().find("  1  NULL: 100.000000% 1ms 4\n"), std::string::npos) << written();
}

TEST_F(ProfilerTest, BeginsPastTheFullStackAreCountedAndUndone) {
    for (int i = 0; i < 600; ++i) profiler_.beginSection(10);
    EXPECT_EQ(profiler_.depth(), kProfilerStackSize);
    // With the root, the stack holds 1 + 600 - 101 = 500 entries. The 101 begins that found it
    // full were only counted, and the first 101 ends undo those counts before any entry is popped.
    EXPECT_EQ(profiler_.overflow(), 101);
    for (int i = 0; i < 101; ++i) profiler_.endSection();
    EXPECT_EQ(profiler_.depth(), kProfilerStackSize);
    EXPECT_EQ(profiler_.overflow(), 0);
    profiler_.beginSection(11); // the stack is still full: counted again
    EXPECT_EQ(profiler_.overflow(), 1);
    profiler_.endSection();
    // These ends pop every entry except the root.
    for (int i = 0; i < kProfilerStackSize - 1; ++i) profiler_.endSection();
    EXPECT_EQ(profiler_.depth(), 1);
    EXPECT_EQ(profiler_.stackEntry(0)->id, 1);
}

TEST_F(ProfilerTest, AnEndWithNothingOpenIsIgnored) {
    // Ends with only the root open neither pop the root nor add time to it.
    profiler_.endSection();
    profiler_.endSection();
    EXPECT_EQ(profiler_.depth(), 1);
    EXPECT_EQ(profiler_.root().milliseconds, 0u);
    timed(52, 4);
    EXPECT_EQ(profiler_.root().children[52]->milliseconds, 4u);
}

TEST_F(ProfilerTest, ReportWritesTheTreeInItsFormat) {
    // server_animate_world: 100 calls, 250 ms, 50 of them in load_races inside one call.
    for (int i = 0; i < 99; ++i) timed(2, i < 2 ? 3 : 2);
    profiler_.beginSection(2);
    timed(183, 50);
    profiler_.endSection();
    // server_animate_world_pos: 1000 calls, 350 ms -> 0 ms per call.
    for (int i = 0; i < 1000; ++i) timed(3, i < 350 ? 1 : 0);
    // Entered but never a whole millisecond: not written.
    timed(7, 0);
    // main_loop spends all its 400 ms in server_time.
    profiler_.beginSection(52);
    timed(50, 400);
    profiler_.endSection();

    profiler_.report();
    // The total is 250 + 350 + 400 = 1000 ms, so server_animate_world shows 25% and 250 / 100 = 2
    // ms per call, rounded down. Each line shows depth, name, share of the total, milliseconds per
    // call and call count. Deeper lines are indented further, and here the lines with at least 1
    // ms per call start with "!".
    EXPECT_EQ(written(),
              "Profiler report: \n"
              "!  1  server_animate_world: 25.000000% 2ms (20.000000%) 100\n"
              "!    2  load_races: 5.000000% 50ms 1\n"
              "   1  server_animate_world_pos: 35.000000% 0ms 1000\n"
              "!  1  main_loop: 40.000000% 400ms 1\n"
              "!    2  server_time: 40.000000% 400ms 1\n"
              "Script Action times:\n"
              "Script Condition times:\n");
    // The report resets the tree.
    EXPECT_EQ(profiler_.depth(), 1);
    EXPECT_EQ(profiler_.root().children[2], nullptr);
}

TEST_F(ProfilerTest, ScriptTimesSumOverTheWholeRun) {
    profiler_.startScriptTimer();
    fakeNow += 7;
    profiler_.addScriptTime(5, true);
    profiler_.startScriptTimer();
    fakeNow += 4;
    profiler_.addScriptTime(3, false);
    profiler_.startScriptTimer();
    // The timer still runs from 7 + 4 ticks back at the previous start.
    profiler_.addScriptTime(9, true); // no tick passed: nothing recorded
    // Kinds outside 0..255 are dropped.
    profiler_.startScriptTimer();
    fakeNow += 3;
    profiler_.addScriptTime(-1, true);
    profiler_.addScriptTime(256, false);

    // Reset clears sections but keeps script totals, which also survive a report.
    profiler_.reset();
    profiler_.startScriptTimer();
    fakeNow += 1;
    profiler_.addScriptTime(5, true);
    // addScriptTime measures from the last startScriptTimer and does not restart it. The final 1
    // ms therefore goes to both act5 and cond255, and act5 totals 7 + 1 = 8.
    profiler_.addScriptTime(255, false);

    profiler_.report();
    EXPECT_EQ(written(),
              "Profiler report: \n"
              "Script Action times:\n"
              "  act5: 8ms\n"
              "Script Condition times:\n"
              "  cond3: 4ms\n"
              "  cond255: 1ms\n");
    EXPECT_EQ(profiler_.actionTime(5), 8);
    EXPECT_EQ(profiler_.actionTime(9), 0);
    EXPECT_EQ(profiler_.actionTime(-1), 0);

    // A later report still has them.
    const size_t second = getGameLog().text().size();
    profiler_.report();
    EXPECT_EQ(getGameLog().text().substr(second),
              "Profiler report: \nScript Action times:\n  act5: 8ms\nScript Condition times:\n"
              "  cond3: 4ms\n  cond255: 1ms\n");
}

TEST_F(ProfilerTest, ScriptKindsWithoutNamesAreWrittenAsNumbers) {
    profiler_.setScriptKindNamer(nullptr);
    profiler_.startScriptTimer();
    fakeNow += 2;
    profiler_.addScriptTime(12, true);
    profiler_.report();
    EXPECT_NE(written().find("Script Action times:\n  12: 2ms\n"), std::string::npos) << written();
}

TEST_F(ProfilerTest, StackReportInATitleFrame) {
    profiler_.beginSection(52);
    profiler_.beginSection(50);
    profiler_.stackReport();
    // Open sections are listed by name, from the root down.
    EXPECT_EQ(written(), "Profiler stack report:\n  root\n  main_loop\n  server_time\n");
    profiler_.endSection();
    profiler_.endSection();
}

TEST_F(ProfilerTest, StackReportListsAtMostAHundredEntries) {
    for (int i = 0; i < 150; ++i) profiler_.beginSection(83);
    profiler_.stackReport();
    std::string expected = "Profiler stack report:\n  root\n";
    // Only 100 stack entries are written: the root and 99 of the 150 raycast sections.
    for (int i = 0; i < 99; ++i) expected += "  raycast\n";
    EXPECT_EQ(written(), expected);
}

TEST_F(ProfilerTest, ResetDropsOpenSectionsAndTheTree) {
    profiler_.beginSection(52);
    profiler_.beginSection(50);
    for (int i = 0; i < 600; ++i) profiler_.beginSection(10);
    profiler_.reset();
    EXPECT_EQ(profiler_.depth(), 1);
    EXPECT_EQ(profiler_.overflow(), 0);
    EXPECT_EQ(profiler_.root().children[52], nullptr);
    // After reset the stack holds only the root, and new sections attach to a fresh tree.
    EXPECT_EQ(profiler_.stackEntry(0), &profiler_.root());
    timed(52, 3);
    EXPECT_EQ(profiler_.root().children[52]->milliseconds, 3u);
}

TEST(ProfilerGlobal, OneProfilerForTheRun) {
    // getProfiler returns one shared instance, whose stack starts with just the root.
    EXPECT_EQ(&getProfiler(), &getProfiler());
    EXPECT_EQ(getProfiler().depth(), 1);
}

} // namespace
