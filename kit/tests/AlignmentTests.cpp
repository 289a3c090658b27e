/*
 * Checks how two sheets are lined up: header detection, column pairing, row pairing with and
 * without a key column, row similarity and row labels. Most tests walk a table of cases and
 * compare the alignment, written as a compact string of index pairs, with the expected one. The
 * row tests go through a helper that detects headers, aligns columns and then aligns rows, as each
 * step needs the result of the one before. The last two tests use generated sheets, one comparing
 * text ids with the texts they stand for, the other exceeding the row edit cap.
 */
#include "SheetPrinters.h"
#include "sheet/Alignment.h"

#include <gtest/gtest.h>
#include <random>

using namespace vellumet;
using namespace vellumet::SheetComparer;

namespace {

SheetGrid grid(const QList<QStringList>& rows) {
    return SheetGrid("S", rows);
}

// "1:0 -:2 3:4 moved": original and revised index of each entry, "-" for
// none.
template <typename T> QString layout(const QList<T>& entries) {
    QStringList parts;
    for (const T& e : entries) {
        QString part = (e.old ? QString::number(*e.old) : "-") + ":" +
                       (e.new_ ? QString::number(*e.new_) : "-");
        // The requires test lets the template also take entries that have no moved field; for
        // those this branch is not compiled.
        if constexpr (requires { e.moved; })
            if (e.moved)
                part += " moved";
        parts.append(part);
    }
    return parts.join(' ');
}

// Returns positions in the aligned list, not column numbers of either sheet. Columns present on
// one side alone are left out, as they offer no cells to compare.
QList<int> matchedColumns(const QList<AlignedColumn>& columns) {
    QList<int> matched;
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].old && columns[i].new_)
            matched.append(int(i));
    return matched;
}

// Rows aligned the way the sheet comparer does: columns first, without a
// header row unless both sheets have one.
QString alignedRows(const SheetGrid& old, const SheetGrid& revised,
                    const SheetCompareOptions& options, std::optional<int> keyColumn = {}) {
    const SheetPair pair(old, revised, options);
    // Both sheets must have a header: were one side's data row treated as a header, its columns
    // would be matched by unrelated texts.
    const bool header = detectHeaderRow(pair.grid(SheetSide::original), pair.options()) &&
                        detectHeaderRow(pair.grid(SheetSide::revised), pair.options());
    const QList<AlignedColumn> columns = alignColumns(pair, header);
    return layout(alignRows(pair, columns, matchedColumns(columns), keyColumn));
}

// Ten numbered rows of two distinct columns.
QList<QStringList> tenRows() {
    QList<QStringList> rows;
    // Both columns hold a different value in each row, so no row shares a cell with another by
    // chance. Row index 4 is "item 5" with 35.
    for (int i = 1; i <= 10; ++i)
        rows.append({QStringLiteral("item %1").arg(i), QStringLiteral("%1").arg(i * 7)});
    return rows;
}

} // namespace

TEST(Alignment, HeaderRow) {
    const auto formula = SheetCell("x", QString("A1"));
    struct Case {
        const char* name;
        SheetGrid grid;
        SheetCompareOptions options;
        bool header;
    };
    // Six filled cells of ten against five puts the two cases on either side of the point where a
    // first row counts as a header; exactly half is not enough.
    QStringList sixOfTen = {"a", "b", "c", "d", "e", "f", "", "", "", ""};
    QStringList fiveOfTen = {"a", "b", "c", "d", "e", "", "", "", "", ""};
    const QStringList tenWide = QStringList(10, "1");
    // Each rejected case breaks one condition: a second row must exist, and the first must be more
    // than half filled, without numbers, formulas or repeated texts. Repeats are judged under the
    // compare options, so "Total" and "TOTAL" clash only with ignoreCase, while "A  b" and " A b"
    // already clash by default.
    const Case cases[] = {
        {"one row", grid({{"Name", "Amount"}}), {}, false},
        {"two rows", grid({{"Name", "Amount", "Date"}, {"x", "1", "2024"}}), {}, true},
        {"six of ten", grid({sixOfTen, tenWide}), {}, true},
        {"five of ten", grid({fiveOfTen, tenWide}), {}, false},
        {"a number", grid({{"Name", "2024"}, {"x", "1"}}), {}, false},
        {"a formula", SheetGrid("S", {{SheetCell("Name"), formula}, {SheetCell("x")}}), {}, false},
        {"equal texts", grid({{"Total", "Total"}, {"1", "2"}}), {}, false},
        {"case differs", grid({{"Total", "TOTAL"}, {"1", "2"}}), {}, true},
        {"case ignored", grid({{"Total", "TOTAL"}, {"1", "2"}}), {.ignoreCase = true}, false},
        {"spacing ignored", grid({{"A  b", " A b"}, {"1", "2"}}), {}, false},
        {"empty first row", grid({{"", ""}, {"1", "2"}}), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectHeaderRow(c.grid, c.options), c.header);
    }
}

TEST(Alignment, Columns) {
    // Turns a list of columns into rows, so the cases can be written column by column. It needs at
    // least one column, and the others must be as long as the first.
    const auto columnsOf = [](const QList<QStringList>& columns) {
        QList<QStringList> rows;
        for (qsizetype r = 0; r < columns.first().size(); ++r) {
            QStringList row;
            for (const QStringList& c : columns)
                row.append(c[r]);
            rows.append(row);
        }
        return grid(rows);
    };
    const QStringList k = {"1", "2", "3", "4"};
    const QStringList p = {"a", "b", "c", "d"};
    const QStringList q = {"e", "f", "g", "h"};
    const QStringList e = {"9", "9", "8", "9"};
    struct Case {
        const char* name;
        SheetGrid old;
        SheetGrid revised;
        const char* columns;
    };
    // A moved column is expected as a deletion plus an insertion. With two deleted and three
    // inserted, columns 1 and 2 each pair with the new column sharing three of their four values,
    // leaving the new column 1 alone. With a header in one sheet only, old column 0 still finds
    // revised column 1, as both hold "Name" and "a".
    const Case cases[] = {
        {"column B moved to D",
         grid({{"Name", "Qty", "Price", "Note"}, {"a", "1", "2", "x"}, {"b", "3", "4", "y"}}),
         grid({{"Name", "Price", "Note", "Qty"}, {"a", "2", "x", "1"}, {"b", "4", "y", "3"}}),
         "0:0 1:- 2:1 3:2 -:3"},
        {"renamed header paired", grid({{"Name", "Qty", "Price"}, {"a", "1", "2"}}),
         grid({{"Name", "Quantity", "Price"}, {"a", "1", "2"}}), "0:0 1:1 2:2"},
        {"inserted column", grid({{"Name", "Price"}, {"a", "2"}}),
         grid({{"Name", "Qty", "Price"}, {"a", "1", "2"}}), "0:0 -:1 1:2"},
        {"two deleted, three inserted", columnsOf({k, p, q, e}),
         columnsOf({k, {"x", "y", "z", "w"}, {"a", "b", "c", "X"}, {"e", "f", "g", "Y"}, e}),
         "0:0 -:1 1:2 2:3 3:4"},
        {"header in one sheet only", grid({{"Name", "Qty"}, {"a", "1"}}),
         grid({{"1", "Name"}, {"1", "a"}}), "-:0 0:1 1:-"},
        {"no columns on one side", grid({}), grid({{"a", "b"}}), "-:0 -:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SheetPair pair(c.old, c.revised, {});
        const bool header = detectHeaderRow(pair.grid(SheetSide::original), pair.options()) &&
                            detectHeaderRow(pair.grid(SheetSide::revised), pair.options());
        EXPECT_EQ(layout(alignColumns(pair, header)), c.columns);
    }
}

TEST(Alignment, SignaturesSeparateTexts) {
    // The two original columns, "ab", "c" and "a", "bc", both join to "abc", so a signature that
    // ran the texts together could not tell them apart.
    const SheetPair pair(grid({{"ab", "a"}, {"c", "bc"}}), grid({{"AB"}, {"C"}}),
                         {.ignoreCase = true});
    EXPECT_NE(columnSignature(pair, SheetSide::original, 0, false),
              columnSignature(pair, SheetSide::original, 1, false));
    // The revised column holds "AB" and "C", which are the same texts under ignoreCase, so the
    // signatures must agree across the two sheets.
    EXPECT_EQ(columnSignature(pair, SheetSide::original, 0, false),
              columnSignature(pair, SheetSide::revised, 0, false));
    // A header signature stands apart from a column holding that one text.
    EXPECT_NE(columnSignature(pair, SheetSide::original, 0, true),
              columnSignature(pair, SheetSide::original, 0, false));
}

// Pairs are keyed by the original row and moves by the revised one: {3, 6} gives "3:6", while {7,
// 2} gives "2:7 moved".
TEST(Alignment, OrderGap) {
    struct Case {
        const char* name;
        QList<int> deleted;
        QList<int> inserted;
        QHash<int, int> pairs;
        QHash<int, int> moves;
        const char* entries;
    };
    // Unpaired inserted rows are expected before unpaired deleted ones. In the second case both
    // leftovers, inserted 5 and deleted 1, come out before the pair 3:6; in the third, deleted 3
    // follows the pair since no later one exists.
    const Case cases[] = {
        {"nothing paired", {4}, {7}, {}, {}, "-:7 4:-"},
        {"leftover waits for the next pair", {1, 3}, {5, 6}, {{3, 6}}, {}, "-:5 1:- 3:6"},
        {"leftover after every pair", {1, 3}, {5}, {{1, 5}}, {}, "1:5 3:-"},
        {"moved row at its revised place", {}, {7, 8}, {}, {{7, 2}}, "2:7 moved -:8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout(orderGap(c.deleted, c.inserted, c.pairs, c.moves)), c.entries);
    }
}

TEST(Alignment, Rows) {
    QList<QStringList> moved = tenRows();
    // Takes row 2 out and puts it back at the end, so rows 3 to 9 each shift up by one.
    moved.move(2, 9);
    QList<QStringList> twins = tenRows();
    twins[0] = twins[1] = {"twin", "0"};
    QList<QStringList> twinsMoved = twins;
    // Moving the front row to the end twice keeps the twins in their order: the revised sheet ends
    // with old row 0 at 8 and old row 1 at 9. As the two are identical, only their order decides
    // which pairs with which.
    twinsMoved.move(0, 9);
    twinsMoved.move(0, 9);
    QList<QStringList> blank = tenRows();
    // A blank row equals any other blank row, so a match says nothing about where it went. The
    // expected result is a deletion at 2 and an insertion at 8.
    blank[2] = {"", ""};
    QList<QStringList> blankMoved = blank;
    blankMoved.move(2, 8);
    QList<QStringList> oneShared = tenRows();
    QList<QStringList> noneShared = tenRows();
    // Row 4 was "item 5" with 35. Keeping 35 leaves one shared value, enough for the pair 4:4;
    // with 36 nothing is shared, and the row splits into an insertion and a deletion.
    oneShared[4] = {"other", "35"};
    noneShared[4] = {"other", "36"};
    QList<QStringList> twoForThree = tenRows();
    // Old rows 3 and 4 each keep their first cell, with 28 becoming 29 and 35 becoming 36. The
    // unrelated row "new" stands between them, so old row 4 is expected at 5 and later rows shift
    // down by one.
    twoForThree[3] = {"item 4", "29"};
    twoForThree[4] = {"new", "0"};
    twoForThree.insert(5, {"item 5", "36"});

    struct Case {
        const char* name;
        QList<QStringList> old;
        QList<QStringList> revised;
        SheetCompareOptions options;
        const char* rows;
    };
    const Case cases[] = {
        {"moved 3 to 10", tenRows(), moved, {}, "0:0 1:1 3:2 4:3 5:4 6:5 7:6 8:7 9:8 2:9 moved"},
        {"moved without detectMoves",
         tenRows(),
         moved,
         {.detectMoves = false},
         "0:0 1:1 2:- 3:2 4:3 5:4 6:5 7:6 8:7 9:8 -:9"},
        {"twins first in, first out",
         twins,
         twinsMoved,
         {},
         "2:0 3:1 4:2 5:3 6:4 7:5 8:6 9:7 0:8 moved 1:9 moved"},
        {"blank rows never move",
         blank,
         blankMoved,
         {},
         "0:0 1:1 2:- 3:2 4:3 5:4 6:5 7:6 8:7 -:8 9:9"},
        {"one value shared pairs a lone leftover",
         tenRows(),
         oneShared,
         {},
         "0:0 1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 9:9"},
        {"score 0 stays apart",
         tenRows(),
         noneShared,
         {},
         "0:0 1:1 2:2 3:3 -:4 4:- 5:5 6:6 7:7 8:8 9:9"},
        {"two deleted, three inserted",
         tenRows(),
         twoForThree,
         {},
         "0:0 1:1 2:2 3:3 -:4 4:5 5:6 6:7 7:8 8:9 9:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alignedRows(grid(c.old), grid(c.revised), c.options), c.rows);
    }
}

TEST(Alignment, RowsByKeyColumn) {
    struct Case {
        const char* name;
        QList<QStringList> old;
        QList<QStringList> revised;
        SheetCompareOptions options;
        const char* rows;
    };
    // Rows pair by the text in the key column, and equal keys pair by occurrence: the second "A"
    // meets the second "A" even though 3 became 9. Moves are expected here although detectMoves is
    // off. A row with an empty key is matched by its whole content instead, so the row with "x" is
    // found again at index 2.
    const Case cases[] = {
        {"duplicate keys pair in order",
         {{"A", "1"}, {"B", "2"}, {"A", "3"}},
         {{"A", "1"}, {"B", "2"}, {"A", "9"}},
         {},
         "0:0 1:1 2:2"},
        {"keys under ignoreCase",
         {{"A", "1"}, {"B", "2"}, {"A", "3"}},
         {{"a", "1"}, {"b", "2"}, {"a", "3"}},
         {.ignoreCase = true},
         "0:0 1:1 2:2"},
        {"changed keys never pair",
         {{"A", "1"}, {"B", "2"}, {"A", "3"}},
         {{"a", "1"}, {"b", "2"}, {"a", "3"}},
         {},
         "-:0 -:1 -:2 0:- 1:- 2:-"},
        {"duplicate key moves by occurrence",
         {{"A", "1"}, {"B", "2"}, {"A", "3"}},
         {{"B", "2"}, {"A", "1"}, {"A", "3"}},
         {.detectMoves = false},
         "1:0 0:1 moved 2:2"},
        {"empty key keyed by the whole row",
         {{"", "x"}, {"C", "1"}, {"D", "2"}},
         {{"C", "1"}, {"D", "2"}, {"", "x"}},
         {.detectMoves = false},
         "1:0 2:1 0:2 moved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument selects column 0 as the key.
        EXPECT_EQ(alignedRows(grid(c.old), grid(c.revised), c.options, 0), c.rows);
    }
}

TEST(Alignment, RowSimilarity) {
    const SheetPair pair(grid({{"a", "1", "", "x"}}), grid({{"a", "1.0", "", "y"}}), {});
    const QList<AlignedColumn> columns = alignColumns(pair, false);
    // The third column is empty on both sides and does not count. Of the other three, "a" matches,
    // "1" equals "1.0" as a number, and "x" differs from "y", which gives 2 of 3.
    EXPECT_EQ(rowSimilarity(pair, 0, 0, columns, {0, 1, 2, 3}), 2.0 / 3);
    // With nothing to compare, whether blank cells alone or no columns at all, the rows count as
    // equal; this also avoids a division by zero.
    EXPECT_EQ(rowSimilarity(pair, 0, 0, columns, {2}), 1.0);
    EXPECT_EQ(rowSimilarity(pair, 0, 0, columns, {}), 1.0);
}

TEST(Alignment, RowLabels) {
    // A cell far longer than any label, to be cut to 39 characters and an ellipsis.
    const QString huge = QString(1000000, u'x');
    // The letter and its 300 accents form a single visible character, so the text has 51
    // characters, not 351.
    const QString combining = "e" + QString(300, u'\u0301') + QString(50, u'y');
    const SheetGrid sheet = grid({{"Alice", "", "42", "Paris"},
                                  {"1", "2", "3", "4", "5", "6", "7"},
                                  {},
                                  {huge, "b"},
                                  {QString(40, u'z'), QString(41, u'z')},
                                  {combining}});
    struct Case {
        qint64 row;
        QString label;
    };
    // Empty cells are skipped, and a sixth value is replaced by an ellipsis. A text of 40
    // characters fits, while one of 41 keeps 39 plus the ellipsis. Length is counted in visible
    // characters: the accented letter is one, so 38 of the "y" follow it. Negative and too large
    // row numbers give the same label as a blank row.
    const Case cases[] = {
        {0, u"Alice \u00B7 42 \u00B7 Paris"_qs},
        {1, u"1 \u00B7 2 \u00B7 3 \u00B7 4 \u00B7 5 \u2026"_qs},
        {2, "(blank row)"},
        {-1, "(blank row)"},
        {99, "(blank row)"},
        {3, QString(39, u'x') + u"\u2026 \u00B7 b"_qs},
        {4, QString(40, u'z') + u" \u00B7 "_qs + QString(39, u'z') + u"\u2026"_qs},
        {5, "e" + QString(300, u'\u0301') + QString(38, u'y') + u"\u2026"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowLabel(sheet, c.row), c.label) << c.row;
}

// The integers that stand for comparison texts must agree with the texts
// themselves: equal ids exactly for equal comparison texts.
TEST(Alignment, TextIDsAgreeWithComparisonTexts) {
    // Chosen so that joined pieces often come close to each other: case, kinds of white space,
    // numbers written in different ways, and an accented letter in composed and decomposed form.
    const QStringList pieces = {"a",   "A",   " ",      "  ",      "\t", "1", "1.0",   "0.3",
                                "1e3", "x y", "\u00E9", "e\u0301", "-0", "0", "1,000", "1000"};
    // The fixed seed makes every run build the same sheets, so a failure can be repeated.
    std::mt19937 rng(7);
    for (const SheetCompareOptions& options :
         {SheetCompareOptions{}, SheetCompareOptions{.ignoreCase = true, .ignoreSpacing = false}}) {
        QList<QStringList> rows[2];
        for (QList<QStringList>& side : rows)
            for (int r = 0; r < 40; ++r) {
                QStringList row;
                for (int j = 0; j < 3; ++j) {
                    QString value;
                    // Runs k down to 0 from 0, 1 or 2, so each cell joins one to three pieces.
                    for (int k = int(rng() % 3); k >= 0; --k)
                        value += pieces[int(rng() % pieces.size())];
                    row.append(value);
                }
                side.append(row);
            }
        const SheetGrid old = grid(rows[0]);
        const SheetGrid revised = grid(rows[1]);
        const SheetPair pair(old, revised, options);
        for (int r = 0; r < 40; ++r)
            for (int j = 0; j < 3; ++j)
                for (int s = 0; s < 40; ++s) {
                    // The texts themselves are the reference. Each cell is compared with all 40
                    // cells of the same column on the other side, so both wrongly equal and
                    // wrongly different ids show up.
                    const bool sameText = comparisonText(old.cell(r, j).value(), options) ==
                                          comparisonText(revised.cell(s, j).value(), options);
                    ASSERT_EQ(pair.textID(SheetSide::original, r, j) ==
                                  pair.textID(SheetSide::revised, s, j),
                              sameText)
                        << old.cell(r, j).value().toStdString() << " | "
                        << revised.cell(s, j).value().toStdString();
                }
    }
}

// Past the row edit cap the unchanged rows still anchor the alignment: half
// the rows edited in one cell each is no reason to call the others moved.
TEST(Alignment, RowsPastTheEditCap) {
    QList<QStringList> old, revised;
    // Odd rows stay unchanged. Even ones keep their first cell and get a negative number in the
    // second, 4 becoming -5, which equals no number in the old sheet.
    for (int i = 0; i < kRowEditCap + 400; ++i) {
        old.append({QStringLiteral("item %1").arg(i), QString::number(i)});
        revised.append({QStringLiteral("item %1").arg(i), QString::number(i % 2 ? i : -i - 1)});
    }
    const SheetPair pair(grid(old), grid(revised), {});
    const QList<AlignedColumn> columns = alignColumns(pair, false);
    const QList<AlignedRow> rows = alignRows(pair, columns, {0, 1}, std::nullopt);
    // Asserted first, because the loop below indexes rows by the old sheet's row count.
    ASSERT_EQ(rows.size(), old.size());
    // Each row must pair with the one at its own index and not be marked as moved, edited rows
    // included.
    for (qsizetype r = 0; r < rows.size(); ++r)
        ASSERT_EQ(
            rows[r],
            (AlignedRow{.old = int(r), .new_ = int(r), .moved = false, .change = std::nullopt}));
}
