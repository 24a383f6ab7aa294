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
#include <string>
#include <thread>

namespace testsupport {

inline constexpr std::chrono::seconds kWaitBound{120};

// Where a wait stands in the test: the caller's file and line, taken as a default argument
// (clang 14 with this standard library has no WaitSite).
struct WaitSite {
    const char* file;
    int where;
    const char* file_name() const { return file; }
    int line() const { return where; }
    static WaitSite current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) { return {file, line}; }
};

// The failure of a wait that ran out, at the wait's own line.
inline void failWait(const std::string& what, const WaitSite& where) {
    ADD_FAILURE_AT(where.file_name(), int(where.line()))
        << "waited " << kWaitBound.count() << " s in vain for " << what;
}

// Looks at `done` every millisecond until it holds; false (the test failed, naming `what`)
// once kWaitBound passed.
inline bool waitFor(const std::string& what, const std::function<bool()>& done,
                    const WaitSite& where = WaitSite::current()) {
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
             Predicate done, const WaitSite& where = WaitSite::current()) {
    if (changed.wait_for(lock, kWaitBound, done)) return true;
    failWait(what, where);
    return false;
}

} // namespace testsupport
