#include "platform/gl/DriverHeap.h"

// A standard header first: it is what defines __GLIBC__, which the test below reads.
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {
namespace {

#ifdef __GLIBC__
constexpr int kHeapTopKeptBytes = 64 << 20;
constexpr int kHeapBlockMappedFromBytes = 32 << 20;
#endif

} // namespace

void prepareHeapForTheDriver() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_TRIM_THRESHOLD, kHeapTopKeptBytes);
        mallopt(M_MMAP_THRESHOLD, kHeapBlockMappedFromBytes);
    });
#endif
}

} // namespace platform
