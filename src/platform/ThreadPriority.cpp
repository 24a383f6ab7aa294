#include "platform/ThreadPriority.h"

#include <dirent.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {
namespace {

constexpr int kNiceStep = 5;
constexpr int kUnknown = INT_MIN;
std::atomic<int> baseNice{kUnknown};

// The nice value of a thread of this process, or kUnknown when it cannot be read.
int niceOf(pid_t tid) {
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return (value == -1 && errno != 0) ? kUnknown : value;
}

// The process's normal nice: the main thread's value when first asked.
int processBaseNice() {
    int base = baseNice.load();
    if (base == kUnknown) {
        int mainNice = niceOf(getpid());
        if (mainNice == kUnknown) mainNice = 0;
        baseNice.compare_exchange_strong(base, mainNice);
        base = baseNice.load();
    }
    return base;
}

bool hasSysNiceCapability() {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_SYS_NICE / 32].effective & (1u << (CAP_SYS_NICE % 32))) != 0;
}

// True when this process may set a nice value as low as `nice` (lower is not free).
bool mayLowerNiceTo(int nice) {
    if (hasSysNiceCapability()) return true;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return false;
    if (limit.rlim_cur == RLIM_INFINITY) return true;
    return static_cast<rlim_t>(20 - nice) <= limit.rlim_cur;
}

int niceOffset(int priority) {
    if (priority <= -15) return 19;
    if (priority >= 15) return -15;
    return -std::clamp(priority, -2, 2) * kNiceStep;
}

} // namespace

ThreadToken currentThreadToken() {
    return static_cast<ThreadToken>(gettid());
}

bool setThreadPriority(ThreadToken thread, int priority) {
    const pid_t tid = static_cast<pid_t>(thread);
    const int base = processBaseNice();
    const int target = std::clamp(base + niceOffset(priority), -20, 19);
    const int current = niceOf(tid);
    if (current == kUnknown) return false;
    if (target == current) return true;
    // Applied only when both the change and the way back to normal are open to us;
    // otherwise the request stays recorded with the caller and nothing is refused.
    // Going lower than a thread's present value is what needs privilege.
    if (target < current && !mayLowerNiceTo(target)) return true;
    if (base < target && !mayLowerNiceTo(base)) return true;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), target) == 0;
}

bool setCurrentThreadPriority(int priority) {
    return setThreadPriority(currentThreadToken(), priority);
}

void raiseProcessPriority() {
    const int base = processBaseNice();
    const int raised = std::max(base - kNiceStep, -20);
    if (raised == base || !mayLowerNiceTo(raised)) return;
    // Every thread moves by the same steps, so relative priorities stay as they were.
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) {
        if (setpriority(PRIO_PROCESS, 0, raised) == 0) baseNice.store(raised);
        return;
    }
    bool mainRaised = false;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        const int current = niceOf(tid);
        if (current == kUnknown) continue;
        const bool ok =
            setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::max(current - kNiceStep, -20)) == 0;
        if (ok && tid == getpid()) mainRaised = true;
    }
    closedir(tasks);
    if (mainRaised) baseNice.store(raised);
}

} // namespace platform
