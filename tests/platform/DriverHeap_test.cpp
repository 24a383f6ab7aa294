// The heap's settings for the software driver: a frame's large blocks come from the heap and
// their memory stays with it when they are freed, ready for the next frame.
#include "platform/gl/DriverHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Where this process's heap lies now ("[heap]" in /proc/self/maps); 0 and 0 when it has none.
struct HeapSpan {
    uint64_t start = 0, end = 0;
    bool holds(uint64_t at) const { return at >= start && at < end; }
};

HeapSpan heapSpan() {
    std::ifstream in("/proc/self/maps");
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 6 || line.compare(line.size() - 6, 6, "[heap]") != 0) continue;
        std::istringstream range(line.substr(0, line.find(' ')));
        HeapSpan span;
        char separator = 0;
        if (range >> std::hex >> span.start >> separator >> span.end) return span;
    }
    return {};
}

TEST(DriverHeap, AFramesLargeBlockComesFromTheHeapAndItsMemoryIsKeptWhenFreed) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the heap is tuned only with the GNU C library";
#endif
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer serves the blocks from a heap of its own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer serves the blocks from a heap of its own";
#endif
#endif
    platform::prepareHeapForTheDriver();
    platform::prepareHeapForTheDriver(); // a second call changes nothing

    // 20 MB: with its own settings at a process's start, the C library maps a block this
    // large by itself, and gives the heap's free top back to the system beyond 128 KB.
    const size_t bytes = size_t(20) << 20;
    // Nothing else is allocated between the two calls, so unless the heap had a free gap
    // this large, the block lies at its top when it is freed, where a trim would take it.
    char* const block = static_cast<char*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    static_cast<volatile char*>(block)[bytes - 1] = 1; // a store that cannot be left out
    const uint64_t first = reinterpret_cast<uintptr_t>(block);
    const uint64_t last = first + bytes - 1;
    std::free(block);
    const HeapSpan after = heapSpan();
    EXPECT_TRUE(after.holds(first)) << "the block was not served from the heap";
    EXPECT_TRUE(after.holds(last)) << "the heap gave the freed block's memory back";
}

} // namespace
