#pragma once
// Priority of the calling thread as nice steps. Values follow the game's scale:
// 0 normal, -1 below normal, 1 above normal, 2 highest, -2 lowest.
namespace platform {

// Applies what the process may; a raise it may not undo later is recorded, not applied.
// Returns false only when the system refuses a change it should have allowed.
bool setCurrentThreadPriority(int priority);
// Raises the whole process a little (start-up); a refusal is ignored.
void raiseProcessPriority();

} // namespace platform
