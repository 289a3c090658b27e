#pragma once

// The process's heap, set up for reading and comparing large documents on
// several threads at once. ProcessStart::prepare does it at the start of
// main; call these directly only where that cannot be used.
//
// A page the process touches for the first time costs the kernel (and, on a
// virtual machine, the host) far more than the work done in it: reading and
// comparing two 20,000-paragraph documents touched some 20,000 fresh pages,
// most of the run. So on Linux with the GNU C library:
// - every arena grows by a 256 MB stretch at once, advised for 2 MB pages,
//   so a first touch fills 2 MB instead of 4 KB. Only touched pages are
//   resident, and up to that stretch of freed memory is kept for the next
//   comparison rather than handed back;
// - blocks of up to 32 MB come from the heap rather than mappings of their
//   own, which are handed back when freed and cleared again when asked for;
// - threads allocate from as many arenas as there are processors: the PDF
//   reader, the recogniser and the two readers of a pair allocate on several
//   threads at once. One shared arena made them queue on its lock (the
//   302-page PDF pair took 3.3 s instead of 0.55 s); glibc's default of
//   eight per processor only adds memory.
// Only GLIBC_TUNABLES, read as the process starts, reaches the arenas of
// threads, the large-page advice above all: set from within, the same
// settings left the thread-read document pairs twice as slow. Measured
// against glibc's defaults and against mimalloc and jemalloc (with and
// without their large-page options) on the document, PDF, workbook, CSV and
// scanned-page pairs and the window's steps, this set-up was the fastest or
// within noise of it on every one; the other allocators were as fast on the
// PDF pair but up to twice as slow on the document pairs.

#include <cstddef>
#include <string>

namespace vellumet::ProcessHeap {

// The size of one transparent large page on x86-64 and arm64 with 4 KB
// pages; memory advised for large pages is aligned to it.
inline constexpr std::size_t kLargePageBytes = std::size_t(2) << 20;

// The value of GLIBC_TUNABLES that sets the heap up; empty where the
// platform has no such variable.
std::string tunables();

// What can be set from within a running process, for one that did not
// start with tunables(): the same settings through mallopt, and the large-
// page advice for the main arena's first stretch. Call it at most once,
// before any other thread is started; it never fails.
void prepareForLargeDocuments();

} // namespace vellumet::ProcessHeap
