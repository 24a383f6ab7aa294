/*
 * Keeps the ordered list of reported steps behind one mutex: setStandInRecording sets the flag and
 * installs or removes noteStandInCall as the shared step observer, noteStandInCall appends only
 * while the flag is set, and standInCalls returns a copy.
 */
#include "engine/StandInCalls.h"

#include <atomic>
#include <mutex>

#include "engine/StepHook.h"

namespace {

std::atomic<bool> recording{false};

std::mutex& callsMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

} // namespace

void setStandInRecording(bool on) {
    recording = on;
    stephooks::setStepObserver(on ? &noteStandInCall : nullptr);
}

void noteStandInCall(const std::string& call) {
    if (!recording) return;
    std::lock_guard<std::mutex> lock(callsMutex());
    calls().push_back(call);
}

std::vector<std::string> standInCalls() {
    std::lock_guard<std::mutex> lock(callsMutex());
    return calls();
}

void clearStandInCalls() {
    std::lock_guard<std::mutex> lock(callsMutex());
    calls().clear();
}
