#pragma once
// How the C library's heap serves the software OpenGL driver, set once before the video
// subsystem first starts (startVideo), so the driver's own start is served alike.
//
// Mesa's software driver takes its frame memory (bins, state copies), its textures and its
// shader code's data from the heap, and frees most of the frame memory at the end of each
// frame. The heap keeps up to 64 MB free at its top and serves blocks up to 32 MB itself, so
// a frame's memory is reused, not given back to the system and faulted in again, page by
// page, in the next frame. Elsewhere than the GNU C library nothing changes.
//
// No large pages are asked for: each one the kernel hands out is a whole 2 MB cleared at
// once, most of it never touched, and on a virtual machine whose memory is fresh that made
// the start slower and its slowest starts far slower (bench/README.md).
//
// Main thread, before other threads allocate much; later calls do nothing.
namespace platform {

void prepareHeapForTheDriver();

} // namespace platform
