// Worker thread base: lifetime, joining, restarting and priorities.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/Thread.h"
#include "support/Waits.h"

namespace {

// A gate that outlives the workers waiting at it.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [this] { return open_; });
    }
    bool isOpen() {
        std::lock_guard<std::mutex> lock(lock_);
        return open_;
    }
    // Opens from another thread after a pause, so the caller is seen to wait.
    std::thread openLater(std::chrono::milliseconds delay) {
        return std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            open();
        });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Runs until its gate opens; counts runs and watches that two runs never overlap.
class GatedWorker : public openutils::Thread {
public:
    explicit GatedWorker(Gate& gate) : gate_(gate) {}
    ~GatedWorker() override { join(); }

    void run() override {
        const int inside = running.fetch_add(1) + 1;
        if (inside > 1) overlapped = true;
        gate_.wait();
        runs.fetch_add(1);
        running.fetch_sub(1);
    }

    std::atomic<int> running{0};
    std::atomic<int> runs{0};
    std::atomic<bool> overlapped{false};

private:
    Gate& gate_;
};

// Writes into a member of its own; its destructor joins before that member is gone.
class MemberWriter : public openutils::Thread {
public:
    explicit MemberWriter(std::atomic<bool>& finished) : finished_(finished) {}
    ~MemberWriter() override { join(); }
    void run() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text_ = "written after a pause";
        finished_ = true;
    }

private:
    std::string text_;
    std::atomic<bool>& finished_;
};

} // namespace

TEST(Thread, DestroyingARunningThreadWaitsForRun) {
    std::atomic<bool> finished{false};
    {
        MemberWriter writer(finished);
        writer.start();
    }
    EXPECT_TRUE(finished.load());

    Gate gate;
    auto* worker = new GatedWorker(gate);
    worker->start();
    std::thread opener = gate.openLater(std::chrono::milliseconds(50));
    delete worker; // blocks until run has passed its gate
    EXPECT_TRUE(gate.isOpen());
    opener.join();
}

TEST(Thread, NeverStartedOrJoinedObjectsDestroyAtOnce) {
    { openutils::Thread idle; }
    {
        openutils::Thread plain("plain");
        plain.start();
        EXPECT_NE(0, plain.join());
    }
    SUCCEED();
}

TEST(Thread, JoinWithoutThreadReturnsZero) {
    openutils::Thread thread;
    EXPECT_EQ(0, thread.join());
    thread.start();
    EXPECT_NE(0, thread.join());
    EXPECT_EQ(0, thread.join());
}

TEST(Thread, StartAgainJoinsTheEndedRun) {
    Gate gate;
    gate.open();
    GatedWorker worker(gate);
    worker.start();
    ASSERT_TRUE(testsupport::waitFor("the first run to end", [&] { return worker.runs.load() >= 1; }));
    worker.start(); // the first run ended but was never joined
    EXPECT_NE(0, worker.join());
    EXPECT_EQ(2, worker.runs.load());
    EXPECT_FALSE(worker.overlapped.load());
}

TEST(Thread, StartAgainWaitsForTheRunningRun) {
    Gate gate;
    GatedWorker worker(gate);
    worker.start();
    std::thread opener = gate.openLater(std::chrono::milliseconds(50));
    worker.start(); // waits for the first run to pass its gate
    EXPECT_GE(worker.runs.load(), 1);
    EXPECT_NE(0, worker.join());
    EXPECT_EQ(2, worker.runs.load());
    EXPECT_FALSE(worker.overlapped.load());
    opener.join();
}

TEST(Thread, SetPriorityWithoutThreadThrows) {
    openutils::Thread thread;
    try {
        thread.setPriority(0);
        FAIL() << "no exception";
    } catch (const openutils::ThreadException& e) {
        EXPECT_STREQ("Thread object is null", e.what());
    }
    thread.start();
    thread.join();
    EXPECT_THROW(thread.setPriority(-1), openutils::ThreadException);
}

TEST(Thread, PriorityOfAnEndedRunIsRecorded) {
    Gate gate;
    gate.open();
    GatedWorker worker(gate);
    worker.start();
    ASSERT_TRUE(testsupport::waitFor("the first run to end", [&] { return worker.runs.load() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NO_THROW(worker.setPriority(-1));
    EXPECT_NO_THROW(worker.setPriority(0));
}

TEST(Thread, NameDefaultsToNull) {
    openutils::Thread unnamed;
    EXPECT_EQ("null", unnamed.getName());
    openutils::Thread named("oggdecoder");
    EXPECT_EQ("oggdecoder", named.getName());
    named.setName("worker");
    EXPECT_EQ("worker", named.getName());
}

// The mod installer switches its worker between 0 and -1: in a niced process without
// privilege (root dropped to nobody first) neither may ever fail.
TEST(Thread, NormalAndBelowNormalNeverFailUnprivileged) {
    EXPECT_EXIT(
        {
            errno = 0;
            if (nice(5) == -1 && errno != 0) _exit(2);
            if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            try {
                Gate gate;
                GatedWorker worker(gate);
                worker.start();
                for (int i = 0; i < 4; ++i) {
                    worker.setPriority(-1);
                    worker.setPriority(0);
                }
                gate.open();
                worker.join();
                worker.start();
                worker.setPriority(-1);
                worker.join();
            } catch (const openutils::ThreadException&) {
                _exit(1);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
