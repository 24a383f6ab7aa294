#include "engine/Timer.h"

#include "platform/Clock.h"

namespace {

// Nanoseconds on the monotonic clock (the held tick while a test holds it).
int64_t readCount() { return platform::timerNanoseconds(); }

constexpr double kSecondsPerTick = 1e-9;

} // namespace

void Timer::start() {
    lastCount_ = readCount();
    startCount_ = lastCount_;
}

double Timer::getDelta() {
    const int64_t now = readCount();
    // A test's hold or release of the clock between two readings never runs time back.
    const int64_t difference = now > lastCount_ ? now - lastCount_ : 0;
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
