#pragma once

// The caps of the Excel reader, in one place. Workbooks come from files the
// user opens, so these bound what a hostile styles part or worksheet can cost.

#include <QtGlobal>

namespace vellumet::XLSXLimits {

// The longest custom number-format code honoured: the longest code the
// spreadsheet applications accept. A longer code counts as general and is
// described by its id, so a code of ten million zeros (which deflates to
// almost nothing) cannot make every cell of its style a 10-million-digit text.
inline constexpr int maxFormatCodeLength = 255;

// The most cell formats read from a styles part: the most the spreadsheet
// applications let a workbook hold. A cell naming a later one shows as
// unformatted.
inline constexpr qsizetype maxCellFormats = 65490;

// The most described parts of one font. A real font has at most one each of
// bold, italic, underline, strike-through, size and colour; repeats beyond
// this would only lengthen every description that uses the font.
inline constexpr qsizetype maxFontParts = 8;

// The longest size or theme value described (11, 10.5, 4 in real parts). A
// longer one is not described, so a megabyte-long value cannot be copied
// into the description of every cell format that uses it.
inline constexpr qsizetype maxDescribedValueLength = 32;

} // namespace vellumet::XLSXLimits
