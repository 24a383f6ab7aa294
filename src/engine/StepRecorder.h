#pragma once
// Records the steps the game takes, in order, for the tests that check which steps ran:
// while a test switches recording on, the steps the real subsystems report (StepHook.h)
// are noted here through noteRecordedStep. Recording is off unless a test switches it on
// (the game never grows this list). Thread-safe: a worker may note steps too.
#include <string>
#include <vector>

void setStepRecording(bool on);
void noteRecordedStep(const std::string& step);
std::vector<std::string> recordedSteps();
void clearRecordedSteps();
