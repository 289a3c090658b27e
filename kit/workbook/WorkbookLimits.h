#pragma once

// The bound every spreadsheet reader keeps on what one workbook may hold,
// whatever its file kind. Files come from outside, so this is what stops a
// small file from asking for gigabytes: a blank line or an empty field
// costs one byte of a delimited file and a few dozen bytes of grid.

#include <QtGlobal>

namespace vellumet::WorkbookLimits {

// The cell positions (gaps inside rows included), rows (blank ones
// included) and shared-string entries one workbook may hold in all: one
// full 100,000 × 500 sheet (the Excel reader's largest) and room for the
// rest. A workbook meeting it keeps what was read before, with a note.
inline constexpr qint64 maxStoredCells = 60'000'000;

} // namespace vellumet::WorkbookLimits
