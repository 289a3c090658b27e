#pragma once

// The caps of the XML event reader, in one place. Parts come out of packages
// the user opens, so these bound what a hostile part can cost.

#include <QtGlobal>

namespace vellumet::XMLLimits {

// The longest run of character data handed over whole, as for a buffered
// part (ZipLimits::maxEntrySize): far above any cell, paragraph or string.
inline constexpr quint64 maxTextRun = 256ull * 1024 * 1024; // 256 MiB

// The markup the parser may hold unfinished: one tag, comment or
// instruction. libxml2 looks through what it holds again for each piece fed,
// so the cost grows with the square (60 MB took 6 s, measured with 256 KiB
// pieces); real tags stay far below, 10 MB number formats included.
inline constexpr quint64 maxHeldMarkup = 16ull * 1024 * 1024; // 16 MiB

// Attributes and namespace declarations of one start tag. libxml2 compares
// each new attribute with every earlier one, so a tag of a million distinct
// attributes would take minutes; the widest tags of real packages (document
// roots with their namespace declarations) carry about 40.
inline constexpr int maxAttributesPerTag = 256;

} // namespace vellumet::XMLLimits
