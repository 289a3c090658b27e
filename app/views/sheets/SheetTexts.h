#pragma once

// The texts, symbols and colours the spreadsheet views share: the kind of a
// workbook, the symbol and colour of a kind of change, and where a cell of a
// sheet difference lies in the two workbooks. Pure functions of their
// arguments.

#include "sheet/SheetComparison.h"
#include "views/common/WindowColors.h"
#include "workbook/Workbook.h"

#include <QString>

namespace vellumet::views {

// "tablecells" for workbooks, "list.bullet.rectangle" for delimited text.
QString formatSymbol(SheetFormat format);

// The symbol and colour of a kind of change ("pencil.circle.fill" in the
// value-change orange...).
QString symbolName(SheetChangeKind kind);
WindowColor color(SheetChangeKind kind);

// Where the cell at an aligned position lies: "Budget!C7", "Budget!C9  (was
// C7)" for a moved row, "Budget!C7 (original)" for a cell of the original
// only, the sheet's name alone when neither workbook has it. Both indices
// must lie within the diff's aligned rows and columns.
QString locationText(const SheetDiff& diff, int row, int column);

// The parts of locationText after the sheet's name: the address ("C9";
// empty when neither workbook has the cell) and what follows it ("  (was
// C7)", " (original)" or nothing).
struct CellLocation {
    QString address{};
    QString note{};
};
CellLocation cellLocation(const SheetDiff& diff, int row, int column);

} // namespace vellumet::views
