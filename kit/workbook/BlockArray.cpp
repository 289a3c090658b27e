#include "workbook/BlockArray.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vellumet::LargeMemory {

namespace {

constexpr size_t kPageBytes = 4096;

#if defined(__linux__)
void* mapped(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    adviseLargePages(p, bytes);
    return p;
}
#endif

} // namespace

void* allocate(size_t bytes) {
#if defined(__linux__)
    if (bytes >= kLargePageBytes)
        return mapped(bytes);
#endif
    void* p = std::malloc(bytes);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* allocateZeroed(size_t bytes) {
#if defined(__linux__)
    if (bytes >= kLargePageBytes)
        return mapped(bytes);
#endif
    void* p = std::calloc(1, bytes);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void release(void* p, size_t bytes) {
#if defined(__linux__)
    if (bytes >= kLargePageBytes) {
        munmap(p, bytes);
        return;
    }
#endif
    std::free(p);
}

void* reserve(size_t bytes) {
#if defined(__linux__)
    if (bytes == 0 || bytes % kLargePageBytes != 0)
        return nullptr;
    // Mapped a large page longer, so that an aligned stretch can be kept.
    const size_t mapped = bytes + kLargePageBytes;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t begin = (start + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
    if (begin > start)
        munmap(p, begin - start);
    if (const uintptr_t end = start + mapped; end > begin + bytes)
        munmap(reinterpret_cast<void*>(begin + bytes), end - (begin + bytes));
    adviseLargePages(reinterpret_cast<void*>(begin), bytes);
    return reinterpret_cast<void*>(begin);
#else
    Q_UNUSED(bytes);
    return nullptr;
#endif
}

void collapseLargePage(void* p) {
#if defined(__linux__)
    // The value of MADV_COLLAPSE (Linux 6.1), which older headers lack; an
    // older kernel refuses it, and nothing changes.
    constexpr int kCollapse = 25;
    const auto begin = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kLargePageBytes - 1);
    madvise(reinterpret_cast<void*>(begin), kLargePageBytes, kCollapse);
#else
    Q_UNUSED(p);
#endif
}

void adviseLargePages(void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kLargePageBytes)
        return;
    // Every page the stretch touches: a block from malloc starts a little
    // past the page its mapping starts on, and leaving that page out would
    // leave out the whole large page around it.
    const auto begin = reinterpret_cast<uintptr_t>(p) & ~(kPageBytes - 1);
    const auto end = (reinterpret_cast<uintptr_t>(p) + bytes + kPageBytes - 1) & ~(kPageBytes - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(p);
    Q_UNUSED(bytes);
#endif
}

} // namespace vellumet::LargeMemory
