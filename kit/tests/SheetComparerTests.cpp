/*
 * Runs SheetComparer::compare on small workbooks built in memory and checks what it reports.
 * Helpers build the sheets and flatten a comparison's changes into text lines, so a case can state
 * its expected changes, order included, as a plain list. Tables of cases go through these helpers,
 * and further tests read single sheet diffs for names, marks and change ids. In several tests a
 * check of the comparison's invariants runs beside the expected results.
 */
#include "SheetInvariants.h"
#include "SheetPrinters.h"
#include "sheet/SheetCompare.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

SheetGrid sheet(const QString& name, const QList<QStringList>& rows) {
    return SheetGrid(name, rows);
}

Workbook book(const QList<SheetGrid>& sheets) {
    return Workbook{
        .name = "book.xlsx", .format = SheetFormat::xlsx, .sheets = sheets, .notes = {}};
}

// The comparison's invariants, as a test assertion.
testing::AssertionResult holdsInvariants(const SheetComparison& c) {
    // A filled optional means a broken rule, and its text becomes the failure message.
    if (const std::optional<std::string> broken = brokenInvariant(c))
        return testing::AssertionFailure() << *broken;
    return testing::AssertionSuccess();
}

// Every change as "kind address: summary".
QStringList listed(const SheetComparison& c) {
    // Order is kept, so comparing this list also checks the order of the changes. A change without
    // an address leaves nothing before the colon, as in "sheetAdded : 3 rows, 1 column".
    QStringList lines;
    for (const SheetChange& change : c.changes())
        lines.append(rawValue(change.kind) + " " + change.address() + ": " + change.summary());
    return lines;
}

// Index 0 is the header and index n holds invoice A-n, so A-3 at index 3 is reported as row 4.
// Tests that edit copies rely on these positions.
QList<QStringList> budgetRows() {
    return {{"Invoice", "Client", "Amount"}, {"A-1", "Acme", "100"}, {"A-2", "Bolt", "200"},
            {"A-3", "Core", "300"},          {"A-4", "Dune", "400"}, {"A-5", "Edge", "500"},
            {"A-6", "Fern", "600"},          {"A-7", "Gale", "700"}, {"A-8", "Hive", "800"}};
}

} // namespace

TEST(SheetComparer, EndToEnd) {
    // Index 2 is reported as column C. Amount shifts from C to D, which must not count as a
    // change.
    QList<QStringList> inserted = budgetRows();
    for (QStringList& row : inserted)
        row.insert(2, row[0] == "Invoice" ? "Tax" : "1");
    QList<QStringList> emptyHeader = inserted;
    emptyHeader[0][2] = "";
    QList<QStringList> deleted = budgetRows();
    deleted.removeAt(3);
    // A-2 gets its new amount while still at index 2 and then moves to index 7, so row 3 becomes
    // row 8. With the two steps swapped, index 2 would hold A-3.
    QList<QStringList> moved = budgetRows();
    moved[2][2] = "250";
    moved.move(2, 7);
    QList<QStringList> renamedKey = budgetRows();
    renamedKey[0][0] = "Invoice No.";

    const SheetGrid formulaOld("Budget",
                               {{SheetCell("a"), SheetCell("1")},
                                {SheetCell("b"), SheetCell("2")},
                                {SheetCell("total"), SheetCell("3", QString("SUM(B1:B2)"))}});
    // The row added on top pushes the summed cells down by one, and the formula follows from B1:B2
    // to B2:B3. The inserted row is the sole expected change, so a formula shifted like this must
    // not be reported.
    const SheetGrid formulaNew("Budget",
                               {{SheetCell("new"), SheetCell("0")},
                                {SheetCell("a"), SheetCell("1")},
                                {SheetCell("b"), SheetCell("2")},
                                {SheetCell("total"), SheetCell("3", QString("SUM(B2:B3)"))}});

    // Maps a sheet name to the header of the column that identifies its rows. In the moved-row
    // case A-2 is expected to stay one row although its place and amount both differ.
    const SheetCompareOptions byInvoice{.keyColumns = {{"Budget", "Invoice"}}};
    struct Case {
        const char* name;
        Workbook old;
        Workbook revised;
        SheetCompareOptions options;
        QStringList changes;
    };
    const Case cases[] = {
        {"single sheets pair whatever their names",
         book({sheet("Sheet1", {{"a", "1"}})}),
         book({sheet("Data", {{"a", "2"}})}),
         {},
         {u"valueChanged B1: 1 \u2192 2"_qs}},
        {"sheets by name, added, removed",
         book({sheet("Budget", {{"a"}}), sheet("Notes", {{"n"}})}),
         book({sheet(" budget ", {{"a"}}), sheet("Summary", {{"s"}, {"t"}, {"u"}})}),
         {},
         {"sheetAdded : 3 rows, 1 column", "sheetRemoved : 1 row, 1 column"}},
        {"one sheet against none",
         book({sheet("A", {{"x", "y"}})}),
         book({}),
         {},
         {"sheetRemoved : 1 row, 2 columns"}},
        {"no sheets", book({}), book({}), {}, {}},
        {"inserted column with a header",
         book({sheet("Budget", budgetRows())}),
         book({sheet("Budget", inserted)}),
         {},
         {u"columnInserted C: Column C \u201CTax\u201D"_qs}},
        {"inserted column with an empty header",
         book({sheet("Budget", budgetRows())}),
         book({sheet("Budget", emptyHeader)}),
         {},
         {u"columnInserted C: Column C \u201C\u201D"_qs}},
        {"deleted row 4",
         book({sheet("Budget", budgetRows())}),
         book({sheet("Budget", deleted)}),
         {},
         {u"rowDeleted row 4: Row 4: A-3 \u00B7 Core \u00B7 300"_qs}},
        {"moved row with a changed amount",
         book({sheet("Budget", budgetRows())}),
         book({sheet("Budget", moved)}),
         byInvoice,
         {u"rowMoved row 3 \u2192 row 8: Moved from row 3 to row 8: A-2 \u00B7 Bolt \u00B7 250"_qs,
          u"valueChanged C3 \u2192 C8: 200 \u2192 250"_qs}},
        {"key column matched against the original",
         book({sheet("Budget", renamedKey)}),
         book({sheet("Budget", budgetRows())}),
         byInvoice,
         {u"valueChanged A1: Invoice No. \u2192 Invoice"_qs}},
        {"formula below an inserted row",
         book({formulaOld}),
         book({formulaNew}),
         {},
         {u"rowInserted row 1: Row 1: new \u00B7 0"_qs}},
    };
    for (const Case& c : cases) {
        // The checks are non-fatal, so later cases still run, and the trace adds the case name to
        // a failure.
        SCOPED_TRACE(c.name);
        const SheetComparison comparison = SheetComparer::compare(c.old, c.revised, c.options);
        EXPECT_TRUE(holdsInvariants(comparison));
        EXPECT_EQ(listed(comparison), c.changes);
    }
}

TEST(SheetComparer, PairsAndNames) {
    const SheetComparison renamed = SheetComparer::compare(book({sheet("Sheet1", {{"a"}})}),
                                                           book({sheet("Data", {{"a"}})}), {});
    ASSERT_EQ(renamed.sheets().size(), 1);
    EXPECT_EQ(renamed.sheets()[0].name, "Data");
    EXPECT_EQ(renamed.sheets()[0].renamedFrom, "Sheet1");

    // " budget " pairs with "Budget" despite case and outer spaces, yet its name is kept as
    // written. Revised sheets come first in their own order and the unmatched original follows, so
    // Notes is last.
    const SheetComparison byName =
        SheetComparer::compare(book({sheet("Budget", {{"a"}}), sheet("Notes", {{"n"}})}),
                               book({sheet(" budget ", {{"a"}}), sheet("Summary", {{"s"}})}), {});
    QStringList order;
    for (const SheetDiff& d : byName.sheets())
        order.append(d.name + "/" + rawValue(d.status) + "/" + d.renamedFrom.value_or("-"));
    EXPECT_EQ(order,
              (QStringList{" budget /matched/Budget", "Summary/added/-", "Notes/removed/-"}));

    // Even without differences, the diff records the key column as a zero-based index.
    const SheetComparison keyed = SheetComparer::compare(book({sheet("Budget", budgetRows())}),
                                                         book({sheet("Budget", budgetRows())}),
                                                         {.keyColumns = {{"Budget", "Invoice"}}});
    EXPECT_EQ(keyed.sheets()[0].keyColumn, 0);
    EXPECT_EQ(keyed.sheets()[0].keyName(), "Invoice");
    EXPECT_TRUE(keyed.sheets()[0].hasHeader);
}

// Two original sheets of one name and one revised: both diffs are named
// alike, so each is reached and filtered by its position.
TEST(SheetComparer, DuplicateSheetNames) {
    // The first original "Data" takes the one revised sheet. The second has no partner left and is
    // removed.
    const SheetComparison c =
        SheetComparer::compare(book({sheet("Data", {{"a"}}), sheet("Data", {{"b"}, {"c"}})}),
                               book({sheet("Data", {{"a"}})}), {});
    EXPECT_TRUE(holdsInvariants(c));
    ASSERT_EQ(c.sheets().size(), 2);
    EXPECT_EQ(c.diffAt(0)->status, SheetDiff::Status::matched);
    EXPECT_EQ(c.diffAt(1)->status, SheetDiff::Status::removed);
    // Lookup by name stops at the first diff, so the removed one is read through position 1.
    EXPECT_EQ(c.diff("Data")->status, SheetDiff::Status::matched);
    const QList<SheetChange> second = c.changes(SheetFilter::all, "", 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].kind, SheetChangeKind::sheetRemoved);
    EXPECT_TRUE(c.changes(SheetFilter::all, "", 0).isEmpty());
}

TEST(SheetComparer, MarksOfOneSidedSheetsAndColumns) {
    const SheetComparison added =
        SheetComparer::compare(book({sheet("A", {{"x"}})}),
                               book({sheet("A", {{"x"}}), sheet("B", {{"1"}, {}, {"3"}})}), {});
    // B has a blank middle row. Its filled cells are added and point to the sheet's own change, id
    // 0, while the blank cell has no mark.
    const SheetDiff& b = added.sheets()[1];
    EXPECT_EQ(added.changes()[0].detail, "3 rows, 1 column");
    EXPECT_EQ(b.mark({0, 0}), CellMark::added);
    EXPECT_EQ(b.mark({1, 0}), CellMark::same);
    EXPECT_EQ(b.cellChange({2, 0}), 0);
    EXPECT_EQ(b.columns[0].change, std::nullopt);

    QList<QStringList> inserted = budgetRows();
    for (QStringList& row : inserted)
        row.insert(2, row[0] == "Invoice" ? "Tax" : "1");
    const SheetComparison column = SheetComparer::compare(book({sheet("Budget", budgetRows())}),
                                                          book({sheet("Budget", inserted)}), {});
    const SheetDiff& d = column.sheets()[0];
    // Row 4 is not a change in itself; the cell takes its mark and id from the inserted column.
    EXPECT_EQ(d.mark({4, 2}), CellMark::added);
    EXPECT_EQ(d.cellChange({4, 2}), 0);
    EXPECT_EQ(column.changes()[0].column, 2);
}

// Comparisons never fail and stay bounded whatever the workbooks hold.
TEST(SheetComparer, HostileWorkbooks) {
    const QString enormous(2'000'000, u'x');
    QList<SheetGrid> many;
    QList<SheetGrid> manyRevised;
    // The revised names run from s4999 down to s0, so pairing must cope with a case difference and
    // reversed order at once. Expecting 0 changes means neither is reported.
    for (int k = 0; k < 5000; ++k) {
        many.append(sheet(QStringLiteral("S%1").arg(k), {{"a"}}));
        manyRevised.append(sheet(QStringLiteral("s%1").arg(4999 - k), {{"a"}}));
    }
    struct Case {
        const char* name;
        Workbook old;
        Workbook revised;
        qsizetype changes;
    };
    const Case cases[] = {
        {"empty workbooks", book({}), book({}), 0},
        {"sheets without rows", book({sheet("A", {})}), book({sheet("A", {}), sheet("B", {})}), 1},
        {"one enormous cell", book({sheet("A", {{enormous}})}),
         book({sheet("A", {{enormous + "y"}})}), 2},
        {"five thousand sheets in reverse order", book(many), book(manyRevised), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SheetComparison comparison = SheetComparer::compare(c.old, c.revised, {});
        EXPECT_TRUE(holdsInvariants(comparison));
        EXPECT_EQ(comparison.changes().size(), c.changes);
        // The long cell holds 2,000,000 characters, so a summary under 200 cannot carry its text
        // whole.
        for (const SheetChange& change : comparison.changes())
            EXPECT_LT(change.summary().size(), 200);
    }
}
