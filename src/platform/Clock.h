#pragma once
// Time as the game counts it: a 32-bit millisecond tick count on the monotonic clock
// (wraps like the original; differences taken in u32 survive the wrap), and seconds.
#include <cstdint>

namespace platform {

uint32_t tickCount();
// The same count read from the kernel's coarse clock: a few milliseconds of resolution (as
// coarse as the tick count the game was first written against) for a fraction of the cost.
// For measurements taken thousands of times a frame (the profiler's sections).
uint32_t coarseTickCount();
// Milliseconds from `earlier` to `later`, correct across the 32-bit wrap.
inline uint32_t ticksBetween(uint32_t earlier, uint32_t later) { return later - earlier; }
// Seconds since the tick count `start` (for timing lines in the log).
inline double secondsSince(uint32_t start) { return static_cast<double>(ticksBetween(start, tickCount())) * 0.001; }
// Monotonic seconds since an arbitrary start.
double monotonicSeconds();
// Nanoseconds on the monotonic clock for the engine's frame and loop timers; while the
// tick count is held, the held milliseconds (so the timers stand still with it).
int64_t timerNanoseconds();
// Tests only: while held, tickCount answers the held value (play time and other clock
// reads become exact); released, the real clock again.
void holdTickCountForTests(uint32_t ms);
void releaseTickCountForTests();
void sleepMilliseconds(uint32_t ms);

} // namespace platform
