/*
 * Reads the monotonic clock as a 32-bit millisecond tick count, as seconds and as nanoseconds. A
 * test hold, kept in two shared atomics, freezes both the tick count and the nanosecond timer at
 * one value.
 */
#include "platform/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace platform {

namespace {

timespec monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

std::atomic<bool> tickHeld{false};
std::atomic<uint32_t> heldTick{0};

} // namespace

void holdTickCountForTests(uint32_t ms) {
    // The value is stored before the release store of tickHeld, so a reader whose acquire load
    // sees true also sees this value.
    heldTick.store(ms, std::memory_order_relaxed);
    tickHeld.store(true, std::memory_order_release);
}

void releaseTickCountForTests() { tickHeld.store(false, std::memory_order_release); }

uint32_t tickCount() {
    if (tickHeld.load(std::memory_order_acquire)) return heldTick.load(std::memory_order_relaxed);
    const timespec now = monotonicNow();
    // Truncating to u32 wraps: 4294968 s gives 4294968000 ms, which becomes 704.
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint32_t coarseTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

double monotonicSeconds() {
    const timespec now = monotonicNow();
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int64_t timerNanoseconds() {
    if (tickHeld.load(std::memory_order_acquire))
        return static_cast<int64_t>(heldTick.load(std::memory_order_relaxed)) * 1000000;
    const timespec now = monotonicNow();
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + static_cast<int64_t>(now.tv_nsec);
}

void sleepMilliseconds(uint32_t ms) {
    // nanosleep writes what is left into rest, so a sleep cut short by a signal resumes for the
    // remainder; 1500 ms is 1 s and 500000000 ns.
    timespec rest{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

} // namespace platform
