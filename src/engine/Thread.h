#pragma once
// openutils::Thread: the base of every worker thread (sound decoder, launcher and updater
// workers). A subclass overrides `run`; `start` runs it on a new thread, `join` waits for it.
// The base holds no stop flag, lock or queue: each subclass keeps its own, and its owner
// sets the stop flag under the subclass's lock, releases the lock, then joins.
//
// Destruction: every subclass destructor must call `join()` first. The base destructor
// also joins, but it runs after the subclass's members are gone, while `run` may still be
// using them; its join is only a last guard.
//
// Priority: `setPriority` takes the game's scale (0 normal, -1 below normal, ...). It is
// applied only where the process may undo it, else recorded, so 0 and -1 never fail.
// Suspending and resuming a thread have no counterpart here and are not offered.
//
// Every operation except `run` belongs to the owner's thread.
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace openutils {

class ThreadException : public std::runtime_error {
public:
    explicit ThreadException(const std::string& message) : std::runtime_error(message) {}
    std::string getMessage() const { return what(); }
};

class Thread {
public:
    Thread();
    explicit Thread(const std::string& name);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The thread's body; the base's does nothing.
    virtual void run() {}

    // Joins an earlier run first, then starts a new thread running `run` at priority 0.
    // Throws ThreadException "Failed to create thread" or "Failed to set priority".
    void start();
    // Waits for the running thread and releases it: non-zero; 0 when there is no thread.
    int join();
    // Throws ThreadException "Thread object is null" without a thread and "Failed to set
    // priority" when the system refuses.
    void setPriority(int priority);
    // The calling thread sleeps 1 ms.
    static void sleep();

    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

private:
    void threadMain();

    std::thread thread_;
    std::string name_ = "null";
    // Shared with the running thread: its priority token and whether it has finished.
    std::mutex stateLock_;
    std::condition_variable tokenReady_;
    long token_ = 0;
    bool hasToken_ = false;
    bool finished_ = false;
    int priority_ = 0;
};

} // namespace openutils
