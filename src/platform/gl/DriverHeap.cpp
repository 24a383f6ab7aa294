#include "platform/gl/DriverHeap.h"

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

#ifdef __GLIBC__
constexpr int kHeapTopKeptBytes = 64 << 20;
constexpr int kHeapBlockMappedFromBytes = 32 << 20;
// What the heap grows by beyond a request: the first growth after the settings takes this
// much at once, and that span is the one advised to use large pages.
constexpr int kHeapReserveBytes = 128 << 20;
constexpr uintptr_t kLargePageBytes = uintptr_t(2) << 20;
// Blocks below the size served by a mapping of their own: taking a few makes the heap grow
// past whatever lies free at its top (at most 64 MB, the C library's own trim limit).
constexpr size_t kGrowingBlockBytes = size_t(31) << 20;
constexpr int kMostGrowingBlocks = 4;

// The heap grows once by its reserve, which is then kept free at its top (a trim keeps the
// reserve), and that span is advised to use large pages.
void reserveLargePagedHeap() {
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    if (before == ~uintptr_t(0)) return; // no break to grow from: nothing to advise
    mallopt(M_TOP_PAD, kHeapReserveBytes);
    // Volatile: the compiler may not fold an allocation and its release away.
    void* volatile blocks[kMostGrowingBlocks] = {};
    for (int i = 0; i < kMostGrowingBlocks && reinterpret_cast<uintptr_t>(sbrk(0)) == before; ++i)
        blocks[i] = std::malloc(kGrowingBlockBytes);
    for (void* block : blocks) std::free(block);
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t start = (before + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    if (after > start) madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE);
}
#endif

} // namespace

void prepareHeapForTheDriver() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_TRIM_THRESHOLD, kHeapTopKeptBytes);
        mallopt(M_MMAP_THRESHOLD, kHeapBlockMappedFromBytes);
        reserveLargePagedHeap();
    });
#endif
}

} // namespace platform
