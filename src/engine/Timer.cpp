#include "engine/Timer.h"

#include <chrono>

namespace {

// Nanoseconds on the monotonic clock.
int64_t readCount() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr double kSecondsPerTick = 1e-9;

} // namespace

void Timer::start() {
    lastCount_ = readCount();
    startCount_ = lastCount_;
}

double Timer::getDelta() {
    const int64_t now = readCount();
    const int64_t difference = now - lastCount_;
    lastCount_ = now;
    return static_cast<double>(difference) * kSecondsPerTick;
}

double Timer::getTotal() const { return static_cast<double>(readCount() - startCount_) * kSecondsPerTick; }

Timer& getFrameTimer() {
    static Timer timer = [] {
        Timer started;
        started.start();
        return started;
    }();
    return timer;
}
