#pragma once
// The stand-ins left (the editor's item list panel, until it is built) note each call here in
// order, so the engine's tests can check what the engine
// called and in which order. This recorder goes with the last of them.
// Recording is off unless a test switches it on (the game never grows this list); while
// it is on, the steps the real subsystems report (StepHook.h) land in the same list.
// Thread-safe: a worker may note calls too.
#include <string>
#include <vector>

void setStandInRecording(bool on);
void noteStandInCall(const std::string& call);
std::vector<std::string> standInCalls();
void clearStandInCalls();
