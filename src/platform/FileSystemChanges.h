#pragma once
// Test hook: what stops a program at every point of a save, a load or an install. Every call
// of the platform layer that changes the file system (a folder or file made, a write, a
// sync, a rename, a removal) calls the hook just before and just after it, so a test that
// counts the calls can end a child process at the Nth point (as a crash or a power cut would
// end the game there) and look at what the next start finds. Set it in one thread, while no
// file-system work runs; nothing is called while it is unset.
namespace platform {

using FileSystemChangeHook = void (*)();
void setFileSystemChangeHookForTests(FileSystemChangeHook hook);

} // namespace platform
