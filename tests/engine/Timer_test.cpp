/*
 * Checks the engine timer in seconds. getDelta measures from the previous getDelta, or from start.
 * getTotal measures from start without moving that reference. Readings never go below zero, and
 * getFrameTimer returns one shared timer that is already running.
 */
#include "engine/Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(TimerTest, DeltaAndTotalMeasureElapsedSeconds) {
    Timer timer;
    timer.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double first = timer.getDelta();
    EXPECT_GE(first, 0.019);
    EXPECT_LT(first, 5.0);

    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double total = timer.getTotal();
    EXPECT_GE(total, first + 0.009);

    // getTotal left the previous reading alone: this delta covers the second sleep.
    const double second = timer.getDelta();
    EXPECT_GE(second, 0.009);
    // The first delta spans start to the first reading and the second spans from there to the last
    // reading, so together they cover at least the total read between them.
    EXPECT_GE(first + second, total);
}

TEST(TimerTest, DeltaNeverGoesBackwards) {
    Timer timer;
    timer.start();
    for (int i = 0; i < 1000; ++i) EXPECT_GE(timer.getDelta(), 0.0);
}

TEST(TimerTest, FrameTimerIsStartedAndShared) {
    Timer& timer = getFrameTimer();
    EXPECT_EQ(&timer, &getFrameTimer());
    EXPECT_GE(timer.getTotal(), 0.0);
    EXPECT_LT(timer.getTotal(), 3600.0);
}

} // namespace
