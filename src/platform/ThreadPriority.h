#pragma once
// Priority of a thread as nice steps. Values follow the game's scale:
// 0 normal, -1 below normal, 1 above normal, 2 highest, -2 lowest; -15 idle, 15 time
// critical. Other values count as the nearest of -2..2. Each step is 5 nice steps away
// from the process's base nice (the main thread's nice when first asked, or after
// raiseProcessPriority); idle is +19, time critical -15, clamped to the system's -20..19.
//
// A change is applied only where the process may undo it: lowering the nice value needs
// privilege (CAP_SYS_NICE or a large enough RLIMIT_NICE), so without it neither a raise
// nor a lowering that could not be taken back later is applied. Such a request is only
// recorded by the caller and reported as done, so switching between 0 and -1 never fails.
namespace platform {

// Names a thread of this process to the priority calls. Only the thread itself can take
// its token (currentThreadToken); it stays valid while that thread runs.
using ThreadToken = long;
ThreadToken currentThreadToken();

// Sets the priority of the thread named by `thread` (a running thread of this process).
// Returns false only when the system refuses a change it should have allowed.
bool setThreadPriority(ThreadToken thread, int priority);
// The same for the calling thread.
bool setCurrentThreadPriority(int priority);
// Raises the whole process a little (start-up); a refusal is ignored.
void raiseProcessPriority();

} // namespace platform
