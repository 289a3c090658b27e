#pragma once

// The result of a spreadsheet comparison: one SheetDiff per sheet pair with
// its aligned rows and columns and cell marks, and one flat list of changes,
// plus the small read-only operations the windows and exports use.
//
// Grids inside diffs are the workbooks' own shared grids: nothing here copies
// a cell. A SheetComparison is built once by the sheet comparer, never
// changed, and may be read from several threads.

#include "sheet/SheetCompareOptions.h"
#include "workbook/Workbook.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vellumet {

// How one cell of the grid is shown.
enum class CellMark : quint8 { same, added, removed, changed, formulaOnly, format };

QString rawValue(CellMark m);

enum class SheetChangeKind {
    valueChanged,
    formulaChanged,
    cellAdded,
    cellRemoved,
    formatChanged,
    rowInserted,
    rowDeleted,
    rowMoved,
    columnInserted,
    columnDeleted,
    sheetAdded,
    sheetRemoved,
};

// The raw value is the case name.
QString rawValue(SheetChangeKind k);
std::optional<SheetChangeKind> parseSheetChangeKind(const QString& raw);
// "Value changed", "Cell filled in", "Cell cleared"...
QString label(SheetChangeKind k);
// The mark a change of this kind puts on its cells (same for a moved row,
// whose cells show their own changes).
CellMark mark(SheetChangeKind k);
bool isCell(SheetChangeKind k);
// The twelve kinds in table order.
const QList<SheetChangeKind>& allSheetChangeKinds();
size_t qHash(SheetChangeKind k, size_t seed = 0);

// A position in a diff: aligned row and aligned column indices.
struct GridPos {
    int row = 0;
    int column = 0;

    friend bool operator==(const GridPos&, const GridPos&) = default;
    friend auto operator<=>(const GridPos&, const GridPos&) = default;
};

size_t qHash(const GridPos& p, size_t seed = 0);

struct AlignedRow {
    std::optional<int> old{};    // row number in the original sheet; none when inserted
    std::optional<int> new_{};   // row number in the revised sheet; none when deleted
    bool moved = false;          // found at another place, both sides present
    std::optional<int> change{}; // the row's own change, or the one-sided sheet's change

    friend bool operator==(const AlignedRow&, const AlignedRow&) = default;
};

size_t qHash(const AlignedRow& r, size_t seed = 0);

struct AlignedColumn {
    std::optional<int> old{};
    std::optional<int> new_{};
    std::optional<int> change{}; // the column's inserted or deleted change

    friend bool operator==(const AlignedColumn&, const AlignedColumn&) = default;
};

size_t qHash(const AlignedColumn& c, size_t seed = 0);

struct SheetChange {
    int id = 0;      // its position in SheetComparison::changes
    QString sheet{}; // the revised sheet's name, or the one-sided sheet's own
    SheetChangeKind kind = SheetChangeKind::valueChanged;
    std::optional<QString> oldAddress{};
    std::optional<QString> newAddress{};
    std::optional<QString> oldValue{};
    std::optional<QString> newValue{};
    std::optional<QString> oldFormula{};
    std::optional<QString> newFormula{};
    std::optional<QString> oldStyle{};
    std::optional<QString> newStyle{};
    std::optional<int> row{};    // aligned row index
    std::optional<int> column{}; // aligned column index
    bool formulaAlsoChanged = false;
    std::optional<QString> detail{}; // of a row, column or sheet change

    // "B3 → B4" when both addresses exist and differ, else the one there is.
    QString address() const;
    // "(empty) → 7", "=SUM(B2:B9) → =SUM(B2:B10)", "plain → bold", the
    // detail of a row, column or sheet change.
    QString summary() const;

    friend bool operator==(const SheetChange&, const SheetChange&) = default;
};

size_t qHash(const SheetChange& c, size_t seed = 0);

} // namespace vellumet

// Its texts may move in memory as they are, so a growing change list moves
// changes in bulk instead of one by one.
Q_DECLARE_TYPEINFO(vellumet::SheetChange, Q_RELOCATABLE_TYPE);

namespace vellumet {

// The marks of compared cells of a matched pair, sorted by position. The
// marks of one-sided sheets and of inserted or deleted rows and columns are
// not stored: a diff derives them from its aligned rows and columns, so a
// sheet of millions of added cells costs no mark entries.
class CellMarks {
public:
    struct Entry {
        GridPos pos;
        int change = 0;
        CellMark mark = CellMark::same;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The comparer adds marks in aligned order, which costs nothing; any
    // other order is kept sorted.
    void add(GridPos pos, CellMark mark, int change);
    const Entry* find(GridPos pos) const;
    const QList<Entry>& entries() const { return entries_; }

    friend bool operator==(const CellMarks&, const CellMarks&) = default;

private:
    QList<Entry> entries_; // shared, so copying a diff copies no marks
};

struct SheetDiff {
    enum class Status { matched, added, removed };

    struct Cells {
        std::optional<SheetCell> old;
        std::optional<SheetCell> new_;
    };

    QString name{}; // the revised sheet's name, or the one-sided sheet's own
    Status status = Status::matched;
    std::optional<SheetGrid> old{};
    std::optional<SheetGrid> new_{};
    QList<AlignedRow> rows{};       // display order
    QList<AlignedColumn> columns{}; // display order
    CellMarks compared{};           // marks of compared cells; see mark()
    QList<int> changeIDs{};         // ascending and contiguous
    std::optional<int> keyColumn{}; // aligned column index of the key column
    bool hasHeader = false;
    std::optional<QString> renamedFrom{};

    // The two cells at an aligned position: none on a side the row or column
    // does not reach, the empty cell beyond a short row.
    Cells cells(GridPos p) const;
    // How a cell is shown: from the compared marks, or, for cells of
    // one-sided rows and columns, added or removed when filled.
    CellMark mark(GridPos p) const;
    // The change behind a cell's mark; none for unmarked cells.
    std::optional<int> cellChange(GridPos p) const;
    // "D" for a column present in the revised sheet, "D (old)" otherwise.
    QString columnTitle(int index) const;
    // "5" for a row present in the revised sheet, "5 old" otherwise.
    QString rowTitle(int index) const;
    // The key column in use, named from the original grid.
    std::optional<QString> keyName() const;
    // The columns offered as key: those of the original grid, whose names the
    // comparer matches a chosen key against; else the revised grid's.
    QStringList keyChoices() const;

private:
    struct Marked {
        CellMark mark;
        std::optional<int> change;
    };
    std::optional<Marked> marked(GridPos p) const;
};

QString rawValue(SheetDiff::Status s);

struct SheetCounts {
    int values = 0; // value changes (also counted under formulas when theirs changed)
    int formulas = 0;
    int added = 0; // cells only; the added filter also shows rows, columns, sheets
    int removed = 0;
    int formats = 0;
    int rowsInserted = 0;
    int rowsDeleted = 0;
    int rowsMoved = 0;
    int columns = 0;
    int sheets = 0;
    int total = 0;

    friend bool operator==(const SheetCounts&, const SheetCounts&) = default;
};

size_t qHash(const SheetCounts& c, size_t seed = 0);

// The filters of the spreadsheet change list, in the picker's order.
enum class SheetFilter { all, values, formulas, added, removed, moved, formats };

QString rawValue(SheetFilter f);
std::optional<SheetFilter> parseSheetFilter(const QString& raw);
// "All Changes", "Changed Values", "Added (cells, rows, columns)"...
QString label(SheetFilter f);
bool matches(SheetFilter f, const SheetChange& c);
const QList<SheetFilter>& allSheetFilters();
size_t qHash(SheetFilter f, size_t seed = 0);

// A finished comparison; built only by the sheet comparer and immutable.
class SheetComparison {
public:
    SheetComparison(Workbook old, Workbook new_, SheetCompareOptions options,
                    QList<SheetDiff> sheets, QList<SheetChange> changes, QDateTime date);

    const Workbook& old() const { return original_; }
    const Workbook& new_() const { return revised_; }
    const SheetCompareOptions& options() const { return options_; }
    const QList<SheetDiff>& sheets() const { return sheets_; }
    const QList<SheetChange>& changes() const { return changes_; } // change i has id i
    const QDateTime& date() const { return date_; }

    // None for none, a negative id or one past the list.
    std::optional<SheetChange> change(std::optional<int> id) const;
    // The first diff of that name. Two sheets may share a name, so the
    // windows identify a diff by its position (diffAt).
    std::optional<SheetDiff> diff(const std::optional<QString>& name) const;
    // The diff at a position of sheets(); none outside the list.
    std::optional<SheetDiff> diffAt(qsizetype index) const;

    SheetCounts counts() const;
    // How many changes each filter lets through (no search, all sheets):
    // the count chips of the change list, which so always agree with the
    // list each of them filters to. Every filter has its entry.
    QHash<SheetFilter, int> countsByFilter() const;
    // The changes the list shows: those passing the filter, of the diff at
    // `sheet` (a position in sheets()) when one is given, and containing the
    // search text (trimmed of spaces and tabs; letter case ignored) in their
    // address, values, formulas, detail or sheet name.
    QList<SheetChange> changes(SheetFilter filter, const QString& search,
                               std::optional<qsizetype> sheet = std::nullopt) const;

private:
    Workbook original_;
    Workbook revised_;
    SheetCompareOptions options_;
    QList<SheetDiff> sheets_;
    QList<SheetChange> changes_;
    QDateTime date_;
};

} // namespace vellumet
