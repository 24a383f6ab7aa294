// The heap's reserve for the software driver: taken at once and advised to use large pages.
#include "platform/gl/DriverHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Whether the kernel offers large pages to a mapping that asks ("always" or "madvise").
bool largePagesOffered() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

// Bytes of this process's heap mappings that carry the large-page advice ("hg" among their
// VmFlags in /proc/self/smaps).
uint64_t heapBytesAdvisedLargePages() {
    std::ifstream in("/proc/self/smaps");
    uint64_t total = 0, start = 0, end = 0;
    bool heap = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("VmFlags:") == 0) {
            if (heap && (line + " ").find(" hg ") != std::string::npos) total += end - start;
            continue;
        }
        const size_t dash = line.find('-');
        const size_t space = line.find(' ');
        if (dash == std::string::npos || space == std::string::npos || dash > space) continue;
        std::istringstream range(line.substr(0, space));
        char separator = 0;
        if (!(range >> std::hex >> start >> separator >> end)) continue;
        heap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
    }
    return total;
}

TEST(DriverHeap, TheHeapsReserveIsTakenAtOnceWithTheLargePageAdvice) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the heap is tuned only with the GNU C library";
#endif
    if (!largePagesOffered()) GTEST_SKIP() << "this kernel offers no large pages";
    platform::prepareHeapForTheDriver();
    platform::prepareHeapForTheDriver(); // a second call changes nothing
    EXPECT_GE(heapBytesAdvisedLargePages(), uint64_t(64) << 20);
}

} // namespace
