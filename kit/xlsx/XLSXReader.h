#pragma once

// Reading an Excel workbook (.xlsx, .xlsm) held in memory into a Workbook:
// every sheet the workbook part lists becomes a grid of the texts a user
// would see (shared and inline strings with their _xHHHH_ escapes decoded,
// see XStringEscapes), with formulas (shared ones expanded per cell),
// numbers and formatting descriptions. Charts, comments, merged cells, hidden states,
// defined names and column widths are not read.
//
// Worksheets are streamed from the package into the XML events and their
// cells go straight into the grid: no tree of a worksheet and no copy of a
// whole worksheet part is held. What a hostile package can cost is bounded
// by XLSXLimits: cells beyond A1:SF100000 are dropped, long shared formulas
// are not expanded, and one workbook stores at most XLSXLimits::maxStoredCells
// cells, rows and shared strings in all; each of these leaves a note, never
// a failure.
//
// readWorkbook's failures are ReadError with one sentence for the user that
// names the workbook, a part that is not XML and a damaged entry included;
// readSheet's are PartUnreadable or a damaged entry's ZipReader::Failure.
// The results own their cells and keep no reference to the bytes.

#include "workbook/Workbook.h"
#include "xlsx/XLSXPackage.h"

#include <QByteArrayView>
#include <QString>

namespace vellumet::XLSXReader {

// One worksheet as read, and what of it was left out.
struct SheetRead {
    SheetGrid grid;
    bool cut = false;                 // cells beyond the size limits were dropped
    bool formulasNotExpanded = false; // some shared formulas were too long to expand
    bool budgetMet = false;           // the workbook's cell budget ran out in it
};

// Reads the sheets of a package in workbook order, with notes for the
// sheets that are missing or were not read whole. Throws when the package
// cannot be opened or no sheet could be read.
Workbook readWorkbook(QByteArrayView bytes, const QString& name);
// The same against a cell budget other than XLSXLimits::maxStoredCells, so
// that what happens when it runs out can be seen on small workbooks.
Workbook readWorkbook(QByteArrayView bytes, const QString& name, qint64 storedCells);

// Reads one worksheet part held whole, against a cell budget of its own.
SheetRead readSheet(QByteArrayView part, const Package& package, const QString& name = {});

} // namespace vellumet::XLSXReader
