#pragma once

// Header rows, column alignment, row alignment and moved rows of one sheet
// pair.
//
// Columns pair by a signature (header text, or a sample of values) through
// the edit-script difference, then by value similarity inside each gap; a
// column is never moved. Rows pair by a key (the row's content in the
// matched columns, or the value of a key column) the same way; rows deleted
// in one place and inserted in another with the same key are moves, and
// rows left in a gap pair by similarity when there is no key column.
//
// Every distinct text's comparison text is prepared once per pair (SheetPair)
// and stands as an integer from then on, so keys, signatures and similarity
// compare integers. Every step is bounded by a named cap, so wide or long
// sheets stay fast; nothing here fails or changes its inputs.

#include "sheet/ComparisonTexts.h"
#include "sheet/IntegerMap.h"
#include "sheet/SheetComparison.h"
#include "workbook/SheetGrid.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace vellumet::SheetComparer {

// Edits the column difference may make before its middle becomes one gap.
inline constexpr int kColumnEditCap = 3000;
// Rows read by a column signature: enough to tell columns apart, bounded
// for long sheets.
inline constexpr qsizetype kSignatureRows = 5000;
// Rows sampled when two columns of a gap are tested for similarity.
inline constexpr qsizetype kSimilarityRows = 500;
// Candidates one deleted column or row looks at in a gap.
inline constexpr qsizetype kGapWindow = 60;
// Edits the row difference may make before its middle becomes one gap.
inline constexpr int kRowEditCap = 6000;
// Values a row label shows, and the characters one value keeps: a label goes
// into the detail of every row change, so one huge cell must not multiply.
inline constexpr qsizetype kLabelValues = 5;
inline constexpr qsizetype kLabelValueCharacters = 40;

enum class SheetSide { original, revised };

// Both grids of a pair with each distinct text's comparison text prepared
// once, when first needed, under the comparison's options. Holds its grids
// (shared, not copied); lives for the comparison of one pair, on one thread.
class SheetPair {
public:
    SheetPair(const SheetGrid& original, const SheetGrid& revised,
              const SheetCompareOptions& options);

    const SheetGrid& grid(SheetSide side) const;
    const SheetCompareOptions& options() const { return texts_.options(); }
    // An integer for the cell's comparison text: equal exactly when the two
    // comparison texts are, on either side; 0 for the empty text.
    quint64 textID(SheetSide side, qint64 row, qint64 column) const;
    // textID of one row's cells at each of `columns`, into `out`; the row is
    // read once.
    void textIDs(SheetSide side, qint64 row, std::span<const int> columns,
                 std::vector<quint64>& out) const;
    bool isFilled(SheetSide side, qint64 row, qint64 column) const;
    bool hasNumber(SheetSide side, qint64 row, qint64 column) const;
    // Value equality of an original and a revised cell.
    bool valuesEqual(qint64 oldRow, qint64 oldColumn, qint64 newRow, qint64 newColumn) const;
    const ComparisonTexts& texts() const { return texts_; }
    PreparedCell prepared(SheetSide s, qint64 row, qint64 column) const {
        return side(s).cells.cell(row, column);
    }

private:
    struct Side {
        SheetGrid grid;
        PreparedGrid cells;
    };
    const Side& side(SheetSide s) const { return s == SheetSide::original ? old_ : new_; }
    quint64 textID(const PreparedCell& c) const;

    ComparisonTexts texts_;
    Side old_;
    Side new_;
    mutable std::vector<CellRecord> records_; // textIDs' row
    // Ids made once each; a pair is used on one thread only.
    mutable IntegerMap<quint64> idOfNumber_;        // of numbers that are not whole, by bits
    mutable IntegerMap<quint64> idOfNumberTextKey_; // of text keys that are number texts
};

// Whether the first row of a grid is a header row: at least two rows, at
// least 60 % of the widest row filled in the first, no number or formula in
// it, and no two of its comparison texts equal. Reads the first row only.
bool detectHeaderRow(const SheetGrid& grid, const SheetCompareOptions& options);

// A column's signature: its header's comparison text when there is a header
// row and the text is not empty, else the comparison texts of its first
// kSignatureRows rows. Equal contents give equal signatures.
quint64 columnSignature(const SheetPair& pair, SheetSide side, qint64 column, bool hasHeader);

// Every column of both grids once, in display order, without change ids.
QList<AlignedColumn> alignColumns(const SheetPair& pair, bool hasHeader);

// Pairs the deleted and inserted columns of one gap (equal counts by
// position, otherwise by similarity in a forward scan), appends the gap's
// columns to `result` and empties both lists.
void matchColumnGap(QList<int>& deleted, QList<int>& inserted, const SheetPair& pair,
                    bool hasHeader, QList<AlignedColumn>& result);

struct GapEntry {
    std::optional<int> old;
    std::optional<int> new_;
    bool moved = false;

    friend bool operator==(const GapEntry&, const GapEntry&) = default;
};

// A gap in display order: the revised order, with each unpaired deletion
// waiting for the next pair after it in the original order. `pairs` maps old
// to new index, `moves` new to old index.
QList<GapEntry> orderGap(const QList<int>& deleted, const QList<int>& inserted,
                         const QHash<int, int>& pairs, const QHash<int, int>& moves);

// Every row of both grids once, in display order, with moves marked and no
// change ids. `matched` lists the aligned column indices present on both
// sides, ascending; `keyColumn` is one of them or none.
QList<AlignedRow> alignRows(const SheetPair& pair, const QList<AlignedColumn>& columns,
                            const QList<int>& matched, std::optional<int> keyColumn);

// The share of matched columns, among those filled on either side, whose
// values are equal; 1 when none was filled.
double rowSimilarity(const SheetPair& pair, qint64 oldRow, qint64 newRow,
                     const QList<AlignedColumn>& columns, const QList<int>& matched);

// Up to five non-empty values of a row joined by " · ", then " …" when there
// are more; "(blank row)" for a row without values. A value longer than
// kLabelValueCharacters characters is cut and ends in "…".
QString rowLabel(const SheetGrid& grid, qint64 row);

} // namespace vellumet::SheetComparer
