#include "engine/Thread.h"

#include <chrono>
#include <system_error>

#include "platform/ThreadPriority.h"

namespace openutils {

Thread::Thread() = default;

Thread::Thread(const std::string& name) : name_(name) {}

Thread::~Thread() {
    // Last guard only: a subclass has joined in its own destructor already.
    try {
        join();
    } catch (...) {
        // Only a thread destroying its own object gets here; it cannot wait for itself.
        if (thread_.joinable()) thread_.detach();
    }
}

void Thread::threadMain() {
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        token_ = platform::currentThreadToken();
        hasToken_ = true;
    }
    tokenReady_.notify_all();
    run();
    // Once marked finished under the lock, no priority call touches this thread's token;
    // until then the thread still exists and its token cannot name another thread.
    std::lock_guard<std::mutex> lock(stateLock_);
    finished_ = true;
}

void Thread::start() {
    if (thread_.joinable()) join();
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        hasToken_ = false;
        finished_ = false;
        token_ = 0;
    }
    try {
        thread_ = std::thread(&Thread::threadMain, this);
    } catch (const std::system_error&) {
        throw ThreadException("Failed to create thread");
    }
    {
        std::unique_lock<std::mutex> lock(stateLock_);
        tokenReady_.wait(lock, [this] { return hasToken_; });
    }
    setPriority(0);
}

int Thread::join() {
    if (!thread_.joinable()) return 0;
    thread_.join();
    return 1;
}

void Thread::setPriority(int priority) {
    if (!thread_.joinable()) throw ThreadException("Thread object is null");
    std::lock_guard<std::mutex> lock(stateLock_);
    priority_ = priority;
    // A thread that has finished keeps the request recorded, as there is nothing to change.
    if (finished_ || !hasToken_) return;
    if (!platform::setThreadPriority(token_, priority)) throw ThreadException("Failed to set priority");
}

void Thread::sleep() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace openutils
