#pragma once
// The engine's tests check which steps of the world, the loader and the script tables ran
// and in which order (StepRecorder.h records them while a test asks). Each such step
// reports itself through this one test hook. The game never installs an observer: a
// report is then one null check and builds no text.
// Any thread may report; the observer is read atomically.
#include <atomic>
#include <string>

namespace stephooks {

using StepObserver = void (*)(const std::string& step);

// The observer every report goes to; null (the game's state) drops reports unbuilt.
inline std::atomic<StepObserver> stepObserver{nullptr};

inline void setStepObserver(StepObserver observer) { stepObserver.store(observer, std::memory_order_relaxed); }

} // namespace stephooks

// Reports a step of a fixed name.
inline void reportStep(const char* step) {
    if (const stephooks::StepObserver observe = stephooks::stepObserver.load(std::memory_order_relaxed))
        observe(step);
}

// Reports a step whose text `makeText()` gives; the text is made only while observed.
template <typename MakeText>
inline void reportStepWith(MakeText makeText) {
    if (const stephooks::StepObserver observe = stephooks::stepObserver.load(std::memory_order_relaxed))
        observe(makeText());
}
