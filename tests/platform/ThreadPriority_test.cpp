// Thread priorities as nice steps: applied where the process may undo them, recorded
// (and reported as done) where it may not.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/ThreadPriority.h"

namespace {

// Reads the calling thread's own nice value: on Linux, getpriority with PRIO_PROCESS and a thread
// id from gettid names that single thread, not the whole process.
int myNice() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// True when the calling thread may lower its nice value (and so undo any change).
bool mayLowerNice() {
    const int nice = myNice();
    // At -20 there is no lower value to probe with, so the thread is taken as allowed without
    // trying.
    if (nice <= -20) return true;
    // Probes by lowering the value one step; a refusal here means the thread lacks the privilege,
    // and the test that needs it skips.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice - 1) != 0) return false;
    // Puts the old value back so the probe leaves the thread as it found it.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
    return true;
}

} // namespace

TEST(ThreadPriority, StepsAreAppliedAndUndoneWhenAllowed) {
    if (!mayLowerNice()) GTEST_SKIP() << "no privilege to lower nice values here";
    // Runs on a fresh thread so the steps never leave the test runner's main thread with a changed
    // nice value.
    std::thread([] {
        const int normal = myNice();
        struct Case {
            int priority;
            int nice;
        };
        // Each step is five nice points, and steps beyond two count as two (-7 gives +10), except
        // ±15, which go to the ends: with normal at 0, -15 gives 19 and 15 gives -15, clamped at
        // -20. The last case, 0, brings the thread back to normal.
        const Case cases[] = {{-1, normal + 5}, {-2, normal + 10}, {-7, normal + 10}, {1, normal - 5},
                              {2, normal - 10}, {-15, normal + 19}, {15, std::max(normal - 15, -20)}, {0, normal}};
        for (const Case& c : cases) {
            EXPECT_TRUE(platform::setCurrentThreadPriority(c.priority)) << c.priority;
            // The expected value is capped at 19, the highest nice value.
            EXPECT_EQ(std::min(c.nice, 19), myNice()) << c.priority;
        }
    }).join();
}

TEST(ThreadPriority, OtherThreadsAreNamedByTheirToken) {
    platform::ThreadToken token = 0;
    int niceSeen = 0;
    std::mutex lock;
    std::condition_variable changed;
    int phase = 0;
    std::thread worker([&] {
        std::unique_lock<std::mutex> guard(lock);
        // The token is taken on the worker itself, then handed over under the lock.
        token = platform::currentThreadToken();
        phase = 1;
        changed.notify_all();
        changed.wait(guard, [&] { return phase == 2; });
        niceSeen = myNice();
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return phase == 1; });
    }
    const int normal = myNice();
    // The change is made from the main thread while the worker waits, naming the worker only by
    // its token.
    EXPECT_TRUE(platform::setThreadPriority(token, -1));
    {
        std::lock_guard<std::mutex> guard(lock);
        phase = 2;
    }
    changed.notify_all();
    worker.join();
    // Without privilege the request need not change the value, so the exact +5 is checked only
    // where lowering is allowed.
    if (mayLowerNice()) {
        EXPECT_EQ(normal + 5, niceSeen);
    }
}

// Without privilege nothing can be taken back, so nothing is applied and nothing fails.
TEST(ThreadPriority, UnprivilegedRequestsAreRecordedNotRefused) {
    // Runs in a child process, so raising nice by 5 and giving up root do not touch the rest of
    // the tests; the exit code names the failing step, for a refused priority 10 + priority + 20
    // (for example 45 for 15).
    EXPECT_EXIT(
        {
            errno = 0;
            if (nice(5) == -1 && errno != 0) _exit(2);
            if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            const int before = myNice();
            for (int priority : {-1, 0, 1, 2, -2, 15, -15, 0, -1, 0})
                if (!platform::setCurrentThreadPriority(priority)) _exit(10 + priority + 20);
            if (myNice() != before) _exit(4);
            platform::raiseProcessPriority(); // refused quietly
            if (myNice() != before) _exit(5);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Raising the process lowers nice by 5, clamped at -20; after that, step -1 lands at raised + 5
// and step 0 at raised, so steps count from the new normal.
TEST(ThreadPriority, RaisingTheProcessMovesNormal) {
    EXPECT_EXIT(
        {
            if (!mayLowerNice()) _exit(0);
            const int before = myNice();
            platform::raiseProcessPriority();
            const int raised = myNice();
            if (raised != std::max(before - 5, -20)) _exit(1);
            if (!platform::setCurrentThreadPriority(-1) || myNice() != raised + 5) _exit(2);
            if (!platform::setCurrentThreadPriority(0) || myNice() != raised) _exit(3);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
