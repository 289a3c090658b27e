#pragma once

// The process's heap, set up once at the start of main for reading and
// comparing large documents, before any other thread is started. Call it
// at most once; it never fails (where the platform offers none of this, it
// does nothing).
//
// A page the process touches for the first time costs the kernel (and, on a
// virtual machine, the host) far more than the work done in it: reading and
// comparing two 20,000-paragraph documents touched some 20,000 fresh pages,
// most of the run. So on Linux with the GNU C library:
// - every thread allocates from the one main heap, so memory one reading
//   thread frees is reused by the next, and the heap's advice below covers
//   every thread's blocks;
// - blocks of up to 32 MB come from the heap rather than mappings of their
//   own, which are handed back when freed and cleared again when asked for;
// - the heap grows by a 256 MB stretch at once, advised for 2 MB pages, so a
//   first touch fills 2 MB instead of 4 KB. Only touched pages are resident,
//   and up to that stretch of freed memory is kept for the next comparison
//   rather than handed back.

#include <cstddef>

namespace vellumet::ProcessHeap {

// The size of one transparent large page on x86-64 and arm64 with 4 KB
// pages; memory advised for large pages is aligned to it.
inline constexpr std::size_t kLargePageBytes = std::size_t(2) << 20;

void prepareForLargeDocuments();

} // namespace vellumet::ProcessHeap
