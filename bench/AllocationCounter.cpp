// The benchmark program's replaced operator new and delete: every allocation counts.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> allocationCount{0};
// The release goes through a pointer the compiler cannot follow: with the replaced operator
// new inlined into a caller, GCC would otherwise take the block for one that free() may not
// release (-Wmismatched-new-delete at -O2).
void (*volatile releaseBlock)(void*) = std::free;
} // namespace

void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    releaseBlock(p);
}
void operator delete(void* p, std::size_t) noexcept {
    releaseBlock(p);
}

long long benchAllocationCount() { return allocationCount.load(); }
