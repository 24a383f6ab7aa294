#pragma once
// The engine's tests check which steps the game took and in which order: while a test
// switches recording on, the steps the real subsystems report (StepHook.h) are noted here
// in order, through noteStandInCall. No stand-ins are left; the recorder stays for those
// reports. Recording is off unless a test switches it on (the game never grows this list).
// Thread-safe: a worker may note steps too.
#include <string>
#include <vector>

void setStandInRecording(bool on);
void noteStandInCall(const std::string& call);
std::vector<std::string> standInCalls();
void clearStandInCalls();
