#pragma once
// The bound of every wait of the tests on another thread, process or loop: a wait that
// outlasts it fails the test, naming what it waited for, instead of hanging the run. The
// bound only ends a failure, generous for a loaded two-core machine: no test passes or
// fails on the clock otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <source_location>
#include <string>
#include <thread>

namespace testsupport {

inline constexpr std::chrono::seconds kWaitBound{120};

// The failure of a wait that ran out, at the wait's own line.
inline void failWait(const std::string& what, const std::source_location& where) {
    ADD_FAILURE_AT(where.file_name(), int(where.line()))
        << "waited " << kWaitBound.count() << " s in vain for " << what;
}

// Looks at `done` every millisecond until it holds; false (the test failed, naming `what`)
// once kWaitBound passed.
inline bool waitFor(const std::string& what, const std::function<bool()>& done,
                    const std::source_location& where = std::source_location::current()) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            failWait(what, where);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits on `changed` under `lock` until `done` holds; false (the test failed, naming `what`)
// once kWaitBound passed.
template <class Predicate>
bool waitFor(const std::string& what, std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
             Predicate done, const std::source_location& where = std::source_location::current()) {
    if (changed.wait_for(lock, kWaitBound, done)) return true;
    failWait(what, where);
    return false;
}

} // namespace testsupport
