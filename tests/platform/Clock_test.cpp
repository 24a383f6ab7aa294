/*
 * Checks that tick differences are taken modulo 2^32, so a gap across a counter wrap still comes
 * out right. Also checks that the tick and monotonic clocks move forward across a sleep.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Clock.h"

namespace {

TEST(ClockTest, TickDifferencesSurviveTheWrap) {
    struct Case {
        uint32_t earlier, later, expected;
    };
    // 0xFFFFFFF0 to 0x10 is 16 + 16 = 0x20. An earlier value one above the later one reads as a
    // gap of 0xFFFFFFFF, never a negative one.
    const Case cases[] = {
        {0, 0, 0},
        {100, 250, 150},
        {0xFFFFFFF0u, 0x00000010u, 0x20},
        {0xFFFFFFFFu, 0, 1},
        {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ticksBetween(c.earlier, c.later), c.expected);
}

TEST(ClockTest, ClocksMoveForward) {
    const uint32_t ticks = platform::tickCount();
    const double seconds = platform::monotonicSeconds();
    platform::sleepMilliseconds(20);
    // Only the direction is checked; how long a sleep takes is the scheduler's business.
    EXPECT_GE(platform::ticksBetween(ticks, platform::tickCount()), 20u);
    EXPECT_GE(platform::monotonicSeconds() - seconds, 0.019);
    platform::sleepMilliseconds(0);
}

} // namespace
