#pragma once
// How the C library's heap serves the software OpenGL driver, set once before the video
// subsystem first starts (startVideo), so the driver's own start is served alike.
//
// Mesa's software driver takes its frame memory (bins, state copies), its textures and its
// shader code's data from the heap, and frees most of the frame memory at the end of each
// frame. Two settings keep that cheap:
// - the heap keeps up to 64 MB free at its top and serves blocks up to 32 MB itself, so a
//   frame's memory is reused, not given back to the system and faulted in again, page by
//   page, in the next frame;
// - the first 128 MB the heap grows by after this are asked for with large pages
//   (madvise MADV_HUGEPAGE, honoured where the kernel's transparent huge pages are "always"
//   or "madvise"): the kernel maps them 2 MB at a time instead of faulting each 4 KB page
//   in, some 13,000 faults fewer on the way to the title.
// Elsewhere than the GNU C library, or where the kernel ignores the advice, nothing changes.
//
// Main thread, before other threads allocate much; later calls do nothing.
namespace platform {

void prepareHeapForTheDriver();

} // namespace platform
