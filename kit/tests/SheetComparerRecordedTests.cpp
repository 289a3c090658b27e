// Random workbook pairs compared under random options, each whole result
// (diffs, aligned rows and columns, marks, changes) reduced to a digest and
// held against the digest recorded from the comparer as it was before its
// speed work. The comparer's output must stay the same byte for byte, so any
// difference in any field of any case fails.
//
// To record again (only when the output is meant to change), run with
// VELLUMET_RECORD_SHEET_RESULTS set to a folder: every case's full result is
// written there as text and the digest table is printed.

#include "SheetInvariants.h"
#include "sheet/SheetCompare.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

using namespace vellumet;

namespace {

// One case's random source: plain modulo draws, so the cases are the same
// on every standard library.
class Draw {
public:
    // The seed alone fixes the sequence, and each case depends on the order of its draws: adding,
    // removing or swapping a single draw changes everything drawn after it, and with that the
    // recorded digests.
    explicit Draw(unsigned seed) : rng_(seed) {}
    // The result lies in 0 to n - 1. A bound of zero or less gives 0 without using up a draw.
    int below(int n) { return n <= 0 ? 0 : int(rng_() % unsigned(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, size_t N> const T& pick(const T (&items)[N]) {
        return items[size_t(below(int(N)))];
    }

private:
    std::mt19937 rng_;
};

// Values chosen to meet the comparison texts' corners: case, spacing,
// canonical equivalence, number texts and recognised numbers.
const char16_t* const kValues[] = {
    u"",       u"a",   u"A",   u"a b",  u"a  b", u" a",   u"word", u"Word",    u"e\u0301",
    u"\u00e9", u"1",   u"1.0", u"01",   u"2.5",  u"2.50", u"-3",   u"1,234",   u"12%",
    u"($5)",   u"1e3", u" 12", u"TRUE", u"x y ", u"0.1",  u"0.3",  u"1000000", u"K1",
};
// 0.30000000000000004 is what 0.1 + 0.2 gives in a double, so it differs from 0.3 only in the last
// place; 1e16 lies beyond 2^53, where doubles no longer hold every whole number.
const double kNumbers[] = {1, 1.5, 2.5, -3, 0.1, 0.30000000000000004, 1234, 1e16};
const char16_t* const kFormulas[] = {u"SUM(A1:A3)", u"A2+B2",   u"B$3*2",
                                     u"Sheet2!A1",  u"C4/$A$1", u"SUM(B2:B9)"};
const char16_t* const kStyles[] = {u"bold", u"italic", u"Bold"};
// randomRows indexes this with c % 9, so the 9 must follow the length of the array. "ID" stands
// first to sit above the key column.
const char16_t* const kHeaders[] = {u"ID",    u"Name", u"Amount", u"Date", u"Note",
                                    u"Total", u"Tax",  u"Region", u"Code"};
// Three of these names differ only in case and surrounding spaces, which puts the pairing of
// sheets by name to the test.
const char16_t* const kSheetNames[] = {u"Sheet1", u"Data", u" data ", u"DATA", u"Notes"};

// Value, formula, number and style are drawn independently, so the stored number need not agree
// with the text shown.
SheetCell randomCell(Draw& d) {
    const QString value = QString::fromUtf16(d.pick(kValues));
    std::optional<QString> formula;
    std::optional<double> number;
    std::optional<QString> style;
    if (d.chance(12))
        formula = QString::fromUtf16(d.pick(kFormulas));
    if (d.chance(15))
        number = d.pick(kNumbers);
    if (d.chance(10))
        style = QString::fromUtf16(d.pick(kStyles));
    // A quarter of the cells get a plain number from 0 to 49.75 in steps of 0.25. The value drawn
    // at the top is then unused, but its draw still counts in the sequence.
    if (d.chance(25))
        return SheetCell(QString::number(d.below(200) / 4.0), formula, number, style);
    return SheetCell(value, formula, number, style);
}

using Rows = QList<QList<SheetCell>>;

// The header comes on top of the given number of rows. nextKey is carried in and out, so that rows
// inserted later get fresh ids instead of repeating those of the original sheet.
Rows randomRows(Draw& d, int rows, int columns, bool header, int& nextKey) {
    Rows result;
    if (header) {
        QList<SheetCell> row;
        for (int c = 0; c < columns; ++c)
            row.append(SheetCell(d.chance(8) ? QString() : QString::fromUtf16(kHeaders[c % 9])));
        result.append(row);
    }
    for (int r = 0; r < rows; ++r) {
        QList<SheetCell> row;
        // One row in ten gets a random length from 0 to the full width, so the comparer also meets
        // short and empty rows.
        const int length = d.chance(10) ? d.below(columns + 1) : columns;
        for (int c = 0; c < length; ++c) {
            if (c == 0 && !d.chance(10))
                // A key column of mostly distinct ids, some repeated or empty.
                row.append(SheetCell(
                    QStringLiteral("K%1").arg(d.chance(5) ? d.below(nextKey + 1) : nextKey++)));
            else
                row.append(randomCell(d));
        }
        result.append(row);
    }
    return result;
}

// The revised rows: the original ones edited, with rows and columns
// inserted, deleted, moved and repeated.
Rows revisedRows(Draw& d, Rows rows, int columns, bool header, int& nextKey) {
    // Keeps the operations on single rows away from the header; only the column operations below
    // reach it.
    const int first = header ? 1 : 0;
    // From 0 to 19 edits, so some sheets stay exactly as they were.
    const int operations = d.below(20);
    for (int k = 0; k < operations; ++k) {
        const int count = int(rows.size());
        // With no data rows left this equals count, one past the last row. That is why the cases
        // that read or remove a row test at < count first, while inserting there is still valid.
        const int at = first + d.below(std::max(count - first, 1));
        // Changing a cell holds two of the ten values and so comes up twice as often as any other
        // operation.
        switch (d.below(10)) {
        case 0:
        case 1:
            if (at < count && !rows[at].isEmpty())
                rows[at][d.below(int(rows[at].size()))] = randomCell(d);
            break;
        case 2:
            if (at < count)
                rows.removeAt(at);
            break;
        case 3:
            rows.insert(std::min(at, count), randomRows(d, 1, columns, false, nextKey).first());
            break;
        case 4:
            if (at < count) {
                const int to = first + d.below(std::max(count - first, 1));
                rows.move(at, std::min(to, count - 1));
            }
            break;
        case 5:
            if (at < count)
                rows.insert(at, rows[at]);
            else
                rows.insert(std::min(at, count), QList<SheetCell>());
            break;
        case 6: {
            // The column is drawn from the original width even after earlier edits changed it.
            // Rows too short to have that column are left alone, so the rest of the sheet shifts
            // against them.
            const int column = d.below(columns);
            for (QList<SheetCell>& row : rows)
                if (column < row.size())
                    row.removeAt(column);
            break;
        }
        case 7: {
            // One more than the width, so that a column can also be added after the last one. A
            // row ending exactly there grows by a cell, and a shorter one is skipped.
            const int column = d.below(columns + 1);
            for (qsizetype r = 0; r < rows.size(); ++r)
                if (column <= rows[r].size())
                    rows[r].insert(column, r == 0 && header ? SheetCell(QStringLiteral("Added"))
                                                            : randomCell(d));
            break;
        }
        case 9:
            // The same value under another formula or style.
            if (at < count && !rows[at].isEmpty()) {
                SheetCell& cell = rows[at][d.below(int(rows[at].size()))];
                // Value and number are carried over, so only the formula or style can differ. The
                // formula is replaced or kept, whereas the style is replaced or removed.
                cell = SheetCell(
                    cell.value(),
                    d.chance(50) ? std::optional<QString>(QString::fromUtf16(d.pick(kFormulas)))
                                 : cell.formula(),
                    cell.number(),
                    d.chance(50) ? std::optional<QString>(QString::fromUtf16(d.pick(kStyles)))
                                 : std::nullopt);
            }
            break;
        case 8:
            // A full reordering is kept rare, since it would drown the effect of the other edits;
            // otherwise this operation does nothing.
            if (d.chance(10)) {
                std::mt19937 shuffle(unsigned(d.below(1000)));
                // Starts after the header, so the header stays the first row.
                std::shuffle(rows.begin() + std::min<qsizetype>(first, rows.size()), rows.end(),
                             shuffle);
            }
            break;
        }
    }
    return rows;
}

struct Case {
    Workbook old;
    Workbook revised;
    SheetCompareOptions options;
};

Workbook book(const QList<SheetGrid>& sheets) {
    return Workbook{
        .name = "book.xlsx", .format = SheetFormat::xlsx, .sheets = sheets, .notes = {}};
}

// The seed is the case number, so a failing case can be built again on its own.
Case randomCase(unsigned seed) {
    Draw d(seed);
    Case c;
    // Zero is listed twice, which gives half of the cases an exact comparison of numbers.
    const double tolerances[] = {0, 0, 0.01, 0.5};
    c.options = SheetCompareOptions{.tolerance = d.pick(tolerances),
                                    .compareFormulas = !d.chance(20),
                                    .compareFormats = d.chance(30),
                                    .ignoreCase = d.chance(40),
                                    .ignoreSpacing = !d.chance(30),
                                    .detectMoves = !d.chance(25)};
    QList<SheetGrid> oldSheets;
    QList<SheetGrid> newSheets;
    // One sheet in most cases, otherwise one to three.
    const int sheets = d.chance(80) ? 1 : 1 + d.below(3);
    for (int s = 0; s < sheets; ++s) {
        const int columns = 1 + d.below(7);
        const bool header = d.chance(50);
        // Ids start again at K0 for each sheet, so different sheets of a book share keys.
        int nextKey = 0;
        // Up to 29 data rows, or up to 119 in one sheet out of ten; zero rows are possible too.
        const Rows original =
            randomRows(d, d.below(d.chance(10) ? 120 : 30), columns, header, nextKey);
        const Rows revised = revisedRows(d, original, columns, header, nextKey);
        const QString oldName = QString::fromUtf16(d.pick(kSheetNames));
        // The second pick may hit the same name again, and sheets of one book may end up with
        // equal names, so both renamed and duplicate names occur.
        const QString newName = d.chance(70) ? oldName : QString::fromUtf16(d.pick(kSheetNames));
        // Leaving a sheet out on one side makes it added or deleted, and leaving it out on both
        // makes it vanish from the case.
        if (!d.chance(5))
            oldSheets.append(SheetGrid(oldName, original));
        if (!d.chance(5))
            newSheets.append(SheetGrid(newName, revised));
        // The key column is given by its header text or by its letter. It may name a column that
        // the sheet does not have, such as "Column B" in a sheet one column wide.
        if (d.chance(40))
            c.options.keyColumns.insert(d.chance(80) ? oldName : newName,
                                        header && d.chance(70) ? QStringLiteral("ID")
                                        : d.chance(80)         ? QStringLiteral("Column A")
                                                               : QStringLiteral("Column B"));
    }
    c.old = book(oldSheets);
    c.revised = book(newSheets);
    return c;
}

// A long sheet whose revised rows are mostly edited or shuffled, so that the
// row difference passes its cap: by key column or by whole rows.
struct LargeShape {
    // Whether rows are paired by the "ID" column; otherwise no key column is set.
    bool keyed = false;
    // Whether all data rows are put in random order after the edits.
    bool shuffled = false;
};
// Cases 0, 97, 194, 291 and 388 are large, and n / kLargeEvery picks their shape from kLarge. The
// five shapes last up to case 484; raising kCases beyond 485 needs a sixth.
constexpr int kLargeEvery = 97;
constexpr LargeShape kLarge[] = {{.keyed = true, .shuffled = true},
                                 {.keyed = false, .shuffled = true},
                                 {.keyed = true, .shuffled = false},
                                 {.keyed = false, .shuffled = false},
                                 {.keyed = false, .shuffled = true}};

// Builds one sheet of 4000 to 4999 data rows and three columns and leaves every option but the key
// column at its default.
Case largeCase(unsigned seed, LargeShape shape) {
    Draw d(seed);
    int nextKey = 0;
    const Rows original = randomRows(d, 4000 + d.below(1000), 3, true, nextKey);
    Rows revised = original;
    // Starts at 1 to spare the header. About nine in ten full rows get a new third cell, which
    // leaves few rows equal as a whole while the ids in the first column stay usable as keys.
    for (qsizetype r = 1; r < revised.size(); ++r)
        if (revised[r].size() == 3 && d.chance(90))
            revised[r][2] = randomCell(d);
    for (int k = 0; k < 50; ++k)
        revised.move(1 + d.below(int(revised.size()) - 1), 1 + d.below(int(revised.size()) - 1));
    if (shape.shuffled) {
        std::mt19937 shuffle(seed);
        std::shuffle(revised.begin() + 1, revised.end(), shuffle);
    }
    Case c;
    // The key column is looked up by sheet name, so this name must match the one given to both
    // grids below.
    if (shape.keyed)
        c.options.keyColumns.insert(QStringLiteral("Sheet1"), QStringLiteral("ID"));
    c.old = book({SheetGrid(QStringLiteral("Sheet1"), original)});
    c.revised = book({SheetGrid(QStringLiteral("Sheet1"), revised)});
    return c;
}

QString side(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("-");
}

// The quotes keep an empty string, written as "", apart from a missing one, written as -, so that
// a change from one to the other alters the digest.
QString text(const std::optional<QString>& v) {
    return v ? QStringLiteral("\"") + *v + QStringLiteral("\"") : QStringLiteral("-");
}

// Every field of the result except its date, as text.
QString described(const SheetComparison& c) {
    QString out;
    QTextStream s(&out);
    for (const SheetDiff& d : c.sheets()) {
        s << "diff " << text(d.name) << ' ' << rawValue(d.status) << " header " << d.hasHeader
          << " key " << side(d.keyColumn) << " renamed " << text(d.renamedFrom) << " old "
          << (d.old ? text(d.old->name()) : "-") << " new " << (d.new_ ? text(d.new_->name()) : "-")
          << "\n ids";
        for (int id : d.changeIDs)
            s << ' ' << id;
        s << "\n rows";
        for (const AlignedRow& r : d.rows)
            s << ' ' << side(r.old) << '>' << side(r.new_) << (r.moved ? "m" : "") << '#'
              << side(r.change);
        s << "\n columns";
        for (const AlignedColumn& col : d.columns)
            s << ' ' << side(col.old) << '>' << side(col.new_) << '#' << side(col.change);
        s << "\n marks";
        for (const CellMarks::Entry& e : d.compared.entries())
            s << ' ' << e.pos.row << ',' << e.pos.column << ':' << rawValue(e.mark) << '#'
              << e.change;
        s << '\n';
    }
    for (const SheetChange& ch : c.changes())
        s << "change " << ch.id << ' ' << rawValue(ch.kind) << ' ' << text(ch.sheet) << ' '
          << text(ch.oldAddress) << ' ' << text(ch.newAddress) << ' ' << text(ch.oldValue) << ' '
          << text(ch.newValue) << ' ' << text(ch.oldFormula) << ' ' << text(ch.newFormula) << ' '
          << text(ch.oldStyle) << ' ' << text(ch.newStyle) << " row " << side(ch.row) << " column "
          << side(ch.column) << " also " << ch.formulaAlsoChanged << ' ' << text(ch.detail) << '\n';
    return out;
}

// FNV-1a over the UTF-16 code units: stable across runs and processes.
quint64 digest(const QString& s) {
    quint64 h = 0xcbf29ce484222325ull;
    for (QChar ch : s) {
        // Takes a whole 16-bit unit in each step instead of single bytes. The multiplication wraps
        // modulo 2^64, which is well defined for unsigned values.
        h ^= ch.unicode();
        h *= 0x100000001b3ull;
    }
    return h;
}

// Must agree with the number of recorded digests: more of them than this do not compile, and
// missing ones would silently be filled with 0 and then fail as differing.
constexpr int kCases = 400;

// The digests of cases 0 to kCases - 1, recorded before the speed work.
const quint64 kRecorded[kCases] = {
#include "SheetComparerRecorded.inc"
};

} // namespace

TEST(SheetComparerRecorded, EveryResultAsRecorded) {
    // When this is set, the run only records: the loop continues before the comparison with
    // kRecorded, so differences from the old digests are not reported.
    const QString recordTo = qEnvironmentVariable("VELLUMET_RECORD_SHEET_RESULTS");
    int differing = 0;
    for (int n = 0; n < kCases; ++n) {
        const Case c = n % kLargeEvery == 0 ? largeCase(unsigned(n), kLarge[n / kLargeEvery])
                                            : randomCase(unsigned(n));
        const SheetComparison result = SheetComparer::compare(c.old, c.revised, c.options);
        // Checked before recording as well, so a result that breaks an invariant ends the test and
        // is not written down as expected.
        ASSERT_EQ(brokenInvariant(result), std::nullopt) << "case " << n;
        const QString description = described(result);
        if (!recordTo.isEmpty()) {
            QDir().mkpath(recordTo);
            QFile file(recordTo + QStringLiteral("/case-%1.txt").arg(n));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(description.toUtf8());
            // Printed in case order and in the form of an initializer, ready to become the lines
            // of the included table.
            std::printf("0x%016llxull,\n", static_cast<unsigned long long>(digest(description)));
            continue;
        }
        // Counts every differing case but prints the full description of only the first five,
        // since one change in the comparer can affect hundreds of them.
        if (digest(description) != kRecorded[n] && ++differing <= 5)
            ADD_FAILURE() << "case " << n << " differs from the recorded result:\n"
                          << description.toStdString();
    }
    // Reports the total, including the cases that were counted but not printed.
    EXPECT_EQ(differing, 0);
}
