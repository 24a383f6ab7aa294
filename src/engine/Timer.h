#pragma once
// High-resolution elapsed time on the monotonic clock (platform::timerNanoseconds, which
// stands still while a test holds the tick count). The engine's frame timer is one global
// Timer reached through getFrameTimer(), started on first use; modal loops keep timers of
// their own.
#include <cstdint>

class Timer {
public:
    // Makes now both the start and the previous reading.
    void start();
    // Seconds since the previous reading (or the start); now becomes the previous reading.
    double getDelta();
    // Seconds since the start; the previous reading is left alone.
    double getTotal() const;

private:
    int64_t lastCount_ = 0;
    int64_t startCount_ = 0;
};

Timer& getFrameTimer();
