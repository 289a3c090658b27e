#pragma once

// The caps of the ZIP container, in one place. Every archive the user opens
// is untrusted, so these bound what a hostile one can cost.

#include <QtGlobal>

namespace vellumet::ZipLimits {

// Largest end record plus comment (22 + 65,535): the end-record search window.
inline constexpr qsizetype endRecordSearchWindow = 22 + 0xFFFF;

// Largest declared uncompressed size of one entry: far above any package
// part, and the most one extraction may allocate.
inline constexpr quint64 maxEntrySize = 0x10000000; // 256 MiB

// DEFLATE cannot expand better than about 1032:1 (a 258-byte match in two
// bits), so a larger declared size is a lie.
inline constexpr quint64 maxDeflateRatio = 1032;

// Unpacked bytes one listed package may yield in all, so that entries which
// overlap one compressed stream cannot multiply the work.
inline constexpr quint64 packageBudget = 512ull * 1024 * 1024; // 512 MiB

// Unpacked bytes the streamed entries of one listed package may yield in
// all. A streamed entry is inflated into one fixed piece, so this bounds the
// work rather than memory: one dense 100,000 × 500 worksheet (about 2.3 GB of
// XML) with its styles and shared strings fits.
inline constexpr quint64 streamBudget = 4ull * 1024 * 1024 * 1024; // 4 GiB

// The piece a streamed entry is inflated into and handed over in: large
// enough that the cost of a piece vanishes beside its bytes, small enough
// to stay in the cache the parser reads it from.
inline constexpr qsizetype streamPiece = 256 * 1024;

// A streamed entry of at least this many unpacked bytes is inflated on a
// second thread while its pieces are handed over: below it, starting the
// thread costs more than it saves.
inline constexpr quint64 streamAheadMinimum = 1024 * 1024;

// The pieces that thread may inflate before the sink has taken them: enough
// to ride out a slow piece on either side, few enough to stay in the cache.
inline constexpr size_t piecesAhead = 4;

// First output buffer of an inflate, as a multiple of the compressed size
// (package XML deflates about 4-10:1); it doubles from there up to the
// declared size, so a lying size costs no memory.
inline constexpr quint64 inflateStartRatio = 4;
inline constexpr quint64 inflateStartMinimum = 64 * 1024;

// The writer writes no ZIP64 records: entry counts are 16-bit and sizes and
// offsets 32-bit, with 0xFFFFFFFF kept free because readers take it as the
// ZIP64 marker.
inline constexpr qsizetype maxWrittenEntries = 0xFFFF;
inline constexpr qsizetype maxWrittenNameLength = 0xFFFF;
inline constexpr quint64 maxWrittenField = 0xFFFFFFFE;

} // namespace vellumet::ZipLimits
