#pragma once

// The text of a cell formula: its comparison form, the A1 references inside
// it, and their rewriting. (The rewriting through a comparison's row and
// column maps is in sheet/FormulaRemapping.h.)
//
// A formula is read as a sequence of characters (grapheme clusters) whose
// letter, number and white-space tests look at a character's first scalar.
// Quoted runs ("..." strings and '...' sheet names) are never scanned for
// references. Every operation is one pass over the formula, without
// recursion; none fails: text that is not understood (an unclosed quote, a
// lower-case or out-of-range reference, a stray "$") is copied as written.
// The results are new texts that share nothing with the input.

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <string_view>

namespace vellumet {

namespace FormulaText {

// The largest column value (bijective base 26, A = 1) and one-based row a
// reference may carry: beyond every spreadsheet application's sheet, so a
// longer run of letters or digits is a name or a number, not a cell.
inline constexpr qint64 kMaxColumnValue = 20'000;
inline constexpr qint64 kMaxRowValue = 2'000'000;

// A zero-based cell position: row 1 is 0, column A is 0.
struct Position {
    qint64 row = 0;
    qint64 column = 0;

    friend bool operator==(const Position&, const Position&) = default;
};

// One recognised reference, as the mapping of mapReferences sees it.
struct Reference {
    qint64 row = 0;
    qint64 column = 0;
    bool rowAbsolute = false;    // a "$" stands before the row digits
    bool columnAbsolute = false; // a "$" stands before the column letters
    bool otherSheet = false;     // written right after a "!" (Sheet2!A1)

    friend bool operator==(const Reference&, const Reference&) = default;
};

size_t qHash(const Reference& r, size_t seed = 0);

// The new position of a reference, or none to leave it as written.
using Mapping = std::function<std::optional<Position>(const Reference&)>;

// The comparison form: the leading run of "=" dropped, and outside quotes
// every white-space character (line breaks too) dropped and the rest
// upper-cased with the full mapping (so ß becomes SS). Quoted text, and
// everything after an unclosed quote, stays as written.
QString normalized(QStringView formula);

// The position of one reference text such as A1, $B$12 or c7: letters then
// digits, case ignored, "$" skipped wherever it stands. None for row 0, for
// letters after digits, for anything but ASCII letters, digits and "$", and
// past kMaxColumnValue or kMaxRowValue (the limits themselves are accepted).
std::optional<Position> parseReference(QStringView text);
// The same read straight from UTF-8 bytes (a worksheet's "r" attribute,
// which every cell may carry): a byte beyond ASCII refuses the reference
// there, as its character does above.
std::optional<Position> parseReference(std::string_view utf8);

// Rewrites every reference of the formula through the mapping, called once
// per reference from left to right. A reference the mapping declines, or
// maps to a negative row or column, stays exactly as written; any other
// result is written with the reference's "$" markers, even past the limits.
QString mapReferences(QStringView formula, const Mapping& mapping);

// Moves relative references by the offsets (absolute parts stay); a result
// that would be negative leaves that reference as written. With both offsets
// 0 the formula is returned unchanged without being scanned.
QString shift(const QString& formula, qint64 rows, qint64 columns);
// The scan behind shift, run whatever the offsets.
QString shiftReferences(QStringView formula, qint64 rows, qint64 columns);

// value + by, or none when that overflows.
std::optional<qint64> shifted(qint64 value, qint64 by);

// The same operations reading the whole formula as grapheme clusters, without
// the per-code-unit reading of its ASCII part. They give the same results as
// the operations above and exist so that tests can hold the two equal.
namespace byClusters {
QString normalized(QStringView formula);
QString mapReferences(QStringView formula, const Mapping& mapping);
} // namespace byClusters

} // namespace FormulaText
} // namespace vellumet
