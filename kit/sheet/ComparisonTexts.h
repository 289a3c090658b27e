#pragma once

// The comparison texts of cell values, and their interning for one sheet
// pair.
//
// Two cell values are equal when their texts are, when their comparison
// texts are (white-space runs collapsed, letter case folded, as the options
// say), or when both cells carry numbers within the tolerance. Value
// equality runs for every aligned cell pair and for every candidate of the
// row pairing, so the cells of a sheet pair are prepared once: one
// ComparisonTexts table turns each cell into a PreparedCell whose key stands
// for its comparison text, and the equality of two prepared cells is an
// integer compare plus the numeric test, with exactly the result of the
// equality of the cells themselves.
//
// A cell whose comparison text is the number text of its own number (nearly
// every numeric cell) is keyed kNumberKey and keeps only its number: a
// numeric sheet interns no text. Every other key is the table's id of a
// distinct comparison text (canonical equivalence), so two such cells have
// equal keys exactly when their comparison texts are equal; cells keyed
// kNumberKey must be told apart by their numbers.
//
// Keys belong to the table that made them: prepare both grids of a pair with
// one table, under the comparison's options, and compare prepared cells only
// through that table. A prepared grid shares its grid and prepares its texts
// as they are asked for; nothing is kept per cell. Nothing here fails.

#include "sheet/SheetCompareOptions.h"
#include "workbook/SheetGrid.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace vellumet::SheetComparer {

// Numbers within this fraction of the larger magnitude (at least 1) are
// equal whatever the tolerance, so floating-point noise (0.1 + 0.2 against
// 0.3) and values near 1e12 that differ by 1 never count as changes.
inline constexpr double kRelativeMargin = 1e-12;
// A difference that equals the tolerance passes despite the rounding of the
// subtraction and of the tolerance's own decimal form (1.1 - 1.0 is
// 0.10000000000000009).
inline constexpr double kToleranceSlack = 1.000000001;

// |a - b| <= max(1, |a|, |b|) * kRelativeMargin + t * kToleranceSlack, with t
// the tolerance when it is above 0 and 0 otherwise; false when a NaN takes
// part.
bool numbersEqual(double a, double b, double tolerance);

// The comparison text of a value: its canonical (NFC) form with white-space
// runs (Unicode White_Space, line breaks included) collapsed to one space and
// trimmed when ignoreSpacing is on, then lower-cased (full mapping, root
// locale) when ignoreCase is on. Always NFC.
QString comparisonText(const QString& value, const SheetCompareOptions& options);

struct PreparedCell {
    static constexpr quint32 kNumberKey = 0xFFFFFFFF;
    static constexpr quint32 kHasNumber = 1;
    // The key's text is itself a number text (so a kNumberKey cell may show
    // the same text).
    static constexpr quint32 kKeyIsNumberText = 2;

    double number = 0; // meaningful with kHasNumber
    quint32 key = 0;   // 0 is the empty text, so a default PreparedCell is the empty cell
    quint32 flags = 0;

    bool hasNumber() const { return flags & kHasNumber; }
};
static_assert(sizeof(PreparedCell) == 16, "one prepared cell per grid cell");

class ComparisonTexts {
public:
    explicit ComparisonTexts(const SheetCompareOptions& options);

    PreparedCell prepare(const SheetCell& cell);
    // The same for a value text and a number, as a cell holds them.
    PreparedCell prepare(const QString& value, std::optional<double> number);
    // Value equality of two cells prepared by this table.
    bool valuesEqual(const PreparedCell& a, const PreparedCell& b) const;
    // The comparison text behind a key other than kNumberKey.
    const QString& text(quint32 key) const { return texts_[key]; }
    // Distinct comparison texts interned so far (the empty text included).
    qsizetype size() const { return texts_.size(); }
    const SheetCompareOptions& options() const { return options_; }

private:
    friend class PreparedGrid;
    quint32 intern(const QString& text);
    // The key of a value's comparison text.
    quint32 keyOf(const QString& value) { return intern(comparisonText(value, options_)); }
    // A cell of that comparison text and number.
    PreparedCell withNumber(quint32 key, std::optional<double> number) const;

    void grow(size_t count); // to this many slots

    SheetCompareOptions options_;
    QList<QString> texts_;
    std::vector<bool> isNumberText_; // per key
    // The keys by text: open addressing over a power of two of slots, at
    // most half full, each holding key + 1 (0 when free). Each key's hash
    // is kept, so growing hashes no text again and a probe compares texts
    // only on equal hashes.
    std::vector<quint32> slots_;
    std::vector<size_t> hashes_; // per key
    size_t seed_;
};

// The prepared cells of one grid, made when asked: each distinct text of the
// grid is prepared the first time a cell shows it and remembered by its
// index, and a cell's prepared form follows from its text's key and its
// number. Nothing is copied per cell, so a sheet of millions of cells costs
// four bytes per distinct text. Shares the grid and refers to the table,
// which must outlive it; interns into the table, so one thread at a time.
class PreparedGrid {
public:
    PreparedGrid() = default;
    PreparedGrid(const SheetGrid& grid, ComparisonTexts& texts);

    // The empty cell's prepared form (PreparedCell{}) outside the rows.
    PreparedCell cell(qint64 row, qint64 column) const;
    // The same for a stored cell of the grid (SheetGrid::rowRecords).
    PreparedCell cell(const CellRecord& record) const;

private:
    PreparedCell prepared(const SheetGrid::ValueSource& v) const;

    struct Free {
        void operator()(quint32* p) const { std::free(p); }
    };

    SheetGrid grid_;
    ComparisonTexts* texts_ = nullptr;
    // Per distinct text of the grid: its key + 1, 0 until seen. Zeroed by
    // the allocator, so pages of texts no cell asks for are never touched.
    std::unique_ptr<quint32[], Free> keyOfText_;
};

} // namespace vellumet::SheetComparer
