#pragma once

// The caps of the Excel reader, in one place. Workbooks come from files the
// user opens, so these bound what a hostile styles part or worksheet can cost.

#include "workbook/WorkbookLimits.h"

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

// The rows and columns of a worksheet that are read (A1 to SF100000): far
// more than a comparison can show, and what keeps one sheet's grid within
// memory. Cells beyond them are dropped and the sheet gets a note.
inline constexpr qint64 maxSheetRows = 100000;
inline constexpr qint64 maxSheetColumns = 500;

// The longest shared formula expanded into its dependants: the longest
// formula the spreadsheet applications accept. A longer master keeps its
// own formula; its dependants keep their values only.
inline constexpr qsizetype maxExpandedFormulaLength = 8192;

// The formula text a worksheet's shared formulas may expand into, in UTF-16
// code units per byte of the part read so far. Real masters are short and
// each dependant costs its own cell in the part (about 40 bytes), so real
// sheets stay far below; without it one long master with millions of
// dependants makes gigabytes of text.
inline constexpr qint64 expandedFormulaRatio = 8;

// A worksheet's values are prepared in its grid once and then placed by
// handle, so that a text a hundred thousand cells show is not decoded and
// looked up a hundred thousand times. The tables of prepared values are
// bounded: shared strings by index up to this one (32 bytes per index,
// reserved for the strings the package holds and filled up to the highest
// index used), formatted numbers (dates, percentages) up to this many
// distinct ones. Past them cells are placed as before, only slower.
inline constexpr qint64 maxPreparedSharedStrings = qint64(1) << 20;
inline constexpr qsizetype maxPreparedNumbers = qsizetype(1) << 18;

// The most shared-string entries the list is laid out for at once from the
// count the part declares (24 bytes each): a real count past it grows the
// list as before, a false one costs at most this much untouched memory.
inline constexpr qint64 maxReservedSharedStrings = qint64(1) << 20;

// The workbook's budget of cell positions, rows and shared-string entries
// (WorkbookLimits), which must hold one full sheet. Per-sheet limits alone
// would let many sheets, or many sheets naming one part, multiply the
// memory: a thousand sheets naming one part whose only cell is at row
// 100,000 held 2.3 GB of blank rows before rows were counted.
inline constexpr qint64 maxStoredCells = WorkbookLimits::maxStoredCells;
static_assert(maxStoredCells >= maxSheetRows * maxSheetColumns);

} // namespace vellumet::XLSXLimits
