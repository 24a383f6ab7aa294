/*
 * setStepRecording sets the flag and installs or clears noteRecordedStep as the step observer;
 * each note appends under one mutex, and recordedSteps returns a copy taken under it.
 */
#include "engine/StepRecorder.h"

#include <atomic>
#include <mutex>

#include "engine/StepHook.h"

namespace {

std::atomic<bool> recording{false};

std::mutex& recordedStepsMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::string>& recordedStepList() {
    static std::vector<std::string> list;
    return list;
}

} // namespace

void setStepRecording(bool on) {
    recording = on;
    stephooks::setStepObserver(on ? &noteRecordedStep : nullptr);
}

void noteRecordedStep(const std::string& step) {
    // A report that loaded the observer just before recording was switched off is dropped here.
    if (!recording) return;
    std::lock_guard<std::mutex> lock(recordedStepsMutex());
    recordedStepList().push_back(step);
}

std::vector<std::string> recordedSteps() {
    std::lock_guard<std::mutex> lock(recordedStepsMutex());
    return recordedStepList();
}

void clearRecordedSteps() {
    std::lock_guard<std::mutex> lock(recordedStepsMutex());
    recordedStepList().clear();
}
