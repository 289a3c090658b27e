#pragma once

// The sheet comparer's working record and the display names of columns.
//
// One Builder lives for one comparison: its change list grows over every
// sheet pair, and its maps and sizes describe the pair being compared (set
// after alignment, before the first cell is classified). Pure values; the
// comparison runs on the caller's thread.

#include "sheet/SheetCompareOptions.h"
#include "sheet/SheetComparison.h"
#include "workbook/FormulaText.h"
#include "workbook/SheetGrid.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace vellumet::SheetComparer {

// Row and column counts of a sheet, or their difference between two sheets.
struct GridSize {
    qint64 rows = 0;
    qint64 columns = 0;

    friend bool operator==(const GridSize&, const GridSize&) = default;
};

// Original row (or column) number to revised number for one sheet pair,
// dense over the original sheet.
class IndexMap {
public:
    // `from` is a row or column number of the original sheet (not negative).
    void insert(int from, int to);
    std::optional<int> value(qint64 from) const;
    bool isEmpty() const { return count_ == 0; }
    qsizetype size() const { return count_; }
    void clear();

private:
    std::vector<int> to_; // -1 where there is no entry
    qsizetype count_ = 0;
};

struct Builder {
    SheetCompareOptions options{};
    QList<SheetChange> changes{}; // a new change takes the list's length as its id
    IndexMap rowMap{};
    IndexMap columnMap{};
    GridSize oldSize{}; // rows and widest row of the original sheet
    GridSize shift{};   // revised minus original rows and widest row

    // Where a reference to (row, column) of the original sheet points in the
    // revised one: inside the original size the maps decide (none where a
    // row or column has no counterpart), beyond it the size difference is
    // added. None for a reference to another sheet.
    std::optional<FormulaText::Position> mapReference(qint64 row, qint64 column,
                                                      bool otherSheet) const;
};

// The display name of a column: its first-row value trimmed of spaces and
// tabs when the grid has a header row and that value is not empty, else
// "Column " and the letters ("Column C").
QString columnName(const SheetGrid& grid, qint64 index, bool hasHeader);

} // namespace vellumet::SheetComparer
