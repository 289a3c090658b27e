#include "workbook/BlockArray.h"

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

void adviseLargePages(void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kLargePageBytes)
        return;
    const auto begin = (reinterpret_cast<uintptr_t>(p) + kPageBytes - 1) & ~(kPageBytes - 1);
    const auto end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kPageBytes - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(p);
    Q_UNUSED(bytes);
#endif
}

} // namespace vellumet::LargeMemory
