#include "base/ProcessHeap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vellumet::ProcessHeap {

#if defined(__linux__) && defined(__GLIBC__)

namespace {

// The stretch the heap grows by: more than two large documents' texts,
// tokens and rows need, while costing nothing until touched.
constexpr int kHeapStretchBytes = 256 << 20;
// Blocks up to this size come from the heap: glibc's largest mapping
// threshold on 64-bit systems.
constexpr int kLargestHeapBlockBytes = 32 << 20;
// A block larger than the heap's start-up size, so that asking for it grows
// the heap by the stretch at once.
constexpr size_t kFirstGrowthBytes = size_t(1) << 20;
// Arenas for the threads: one per processor, at least two so that a reading
// thread never waits on the interface's allocations.
constexpr long kFewestArenas = 2;

int arenaCount() {
    return int(std::max(sysconf(_SC_NPROCESSORS_ONLN), kFewestArenas));
}

} // namespace

std::string tunables() {
    return "glibc.malloc.arena_max=" + std::to_string(arenaCount()) +
           ":glibc.malloc.mmap_threshold=" + std::to_string(kLargestHeapBlockBytes) +
           ":glibc.malloc.top_pad=" + std::to_string(kHeapStretchBytes) + ":glibc.malloc.hugetlb=1";
}

void prepareForLargeDocuments() {
    mallopt(M_ARENA_MAX, arenaCount());
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlockBytes);
    mallopt(M_TOP_PAD, kHeapStretchBytes);
    void* const block = std::malloc(kFirstGrowthBytes);
    if (!block)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const auto heapEnd = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Only a heap grown in place by the program break is advised: when the
    // break cannot move, glibc maps the stretch elsewhere, and sbrk(0) says
    // nothing about it.
    if (heapEnd > at && heapEnd - at <= kFirstGrowthBytes + kHeapStretchBytes + kLargePageBytes) {
        const std::uintptr_t begin = (at + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
        const std::uintptr_t end = heapEnd & ~(kLargePageBytes - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    std::free(block);
}

#else

std::string tunables() {
    return {};
}

void prepareForLargeDocuments() {}

#endif

} // namespace vellumet::ProcessHeap
