/*
 * Checks how changes become the text and marks of list rows, and how spreadsheet changes are
 * gathered under their sheets. The two row tests are tables: each case pairs a hand-built change
 * with the complete content expected for it, both the visible parts and the spoken label. The two
 * grouping tests share one small comparison whose sheet order, change order and repeated sheet
 * name are chosen to disagree, so an implementation that followed the wrong order or merged by
 * name would show it. Everything runs on plain values and no widget is created.
 */
#include "views/documents/ChangeRows.h"
#include "views/sheets/SheetChangeRows.h"

#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;

namespace {

// Names only the text and the position, so the block's kind stays at its default. The page and
// paragraph come back in both locations: 3 and 7 are shown as "p. 3 ¶ 7" and spoken as "Page 3, ¶
// 7".
Block paragraph(const QString& text, int page, int paragraph) {
    return Block{.text = text, .page = page, .paragraph = paragraph};
}

// Either side may be absent, which is why both are optional. The kind supplies the spoken word, so
// amount("1", "2") is read as "Amount 1 changed to 2".
NumberChange amount(std::optional<QString> old, std::optional<QString> new_) {
    return NumberChange{.old = std::move(old), .new_ = std::move(new_), .kind = NumberKind::amount};
}

// The location comes from the revised side when there is one, and a deletion falls back to the
// original and says so. A move speaks both places. Visible and spoken forms differ on purpose: the
// title may read "Moved and edited" while the label still begins with "Moved".
TEST(ChangeRows, DocumentRowsShowAndSayTheirChange) {
    // Table 1, row 2, column 3. It serves as the old side of a move, so the numbers must return in
    // that order in the spoken label, and the row must carry the table mark although the new side
    // is an ordinary paragraph.
    const Block cell{.kind = BlockKind::tableCell(1, 2, 3), .text = "Fee", .page = 2};
    // Fields a case leaves out of its expected content keep their defaults, and the last
    // comparison in the loop requires the result to match those too. A case without chips
    // therefore also asserts that no chips are made. With five number changes, three become chips
    // and 5 - 3 = 2 are counted in "and 2 more", which takes the place of the wording note even
    // though a plain word was inserted as well.
    struct Case {
        const char* name;
        Change change;
        ChangeRowContent want;
    } cases[] = {
        {"inserted paragraph: revised location, summary",
         Change{.kind = Change::Kind::inserted, .new_ = paragraph("New clause", 3, 7)},
         {.symbolName = "plus.circle.fill",
          .color = WindowColor::inserted,
          .title = "Inserted",
          .shortLocation = "p. 3 ¶ 7",
          .summary = "New clause",
          .spokenLabel = "Inserted, Page 3, ¶ 7. New clause"}},
        {"deleted paragraph: the original's location",
         Change{.kind = Change::Kind::deleted, .old = paragraph("Old clause", 2, 4)},
         {.symbolName = "minus.circle.fill",
          .color = WindowColor::deleted,
          .title = "Deleted",
          .shortLocation = "p. 2 ¶ 4",
          .summary = "Old clause",
          .spokenLabel = "Deleted, Page 2, ¶ 4 of the original. Old clause"}},
        {"moved and edited is spoken as moved",
         Change{.kind = Change::Kind::moved,
                .old = paragraph("Pay in 30 days", 1, 2),
                .new_ = paragraph("Pay in 45 days", 4, 9),
                .segments = {{.text = "Pay in "},
                             {.op = Segment::Op::deleted, .text = "30"},
                             {.op = Segment::Op::inserted, .text = "45"},
                             {.text = " days"}}},
         {.symbolName = "arrow.up.arrow.down.circle.fill",
          .color = WindowColor::moved,
          .title = "Moved and edited",
          .shortLocation = "p. 4 ¶ 9",
          .summary = "Moved and edited: Pay in 45 days",
          .spokenLabel = "Moved, Page 4, ¶ 9 (was Page 1, ¶ 2). Moved and edited: Pay in 45 days"}},
        {"moved out of a table keeps the table mark",
         Change{.kind = Change::Kind::moved, .old = cell, .new_ = paragraph("Fee", 5, 1)},
         {.symbolName = "arrow.up.arrow.down.circle.fill",
          .color = WindowColor::moved,
          .title = "Moved",
          .tableCell = true,
          .shortLocation = "p. 5 ¶ 1",
          .summary = "Fee",
          .spokenLabel = "Moved, Page 5, ¶ 1 (was Table 1, row 2, column 3 (page 2)). Fee"}},
        {"five numbers: three chips, the rest counted, all five spoken",
         Change{.kind = Change::Kind::modified,
                .old = paragraph("a", 1, 1),
                .new_ = paragraph("b", 1, 1),
                .segments = {{.op = Segment::Op::inserted, .text = "words"}},
                .numberChanges = {amount("1", "2"), amount("3", "4"), amount("5", "6"),
                                  amount("7", "8"), amount("9", "10")}},
         {.symbolName = "pencil.circle.fill",
          .color = WindowColor::valueChange,
          .title = "Changed",
          .shortLocation = "p. 1 ¶ 1",
          .chips = {{"1", "2"}, {"3", "4"}, {"5", "6"}},
          .afterChips = "and 2 more",
          .spokenLabel = "Changed, Page 1, ¶ 1. Amount 1 changed to 2, Amount 3 changed to 4, "
                         "Amount 5 changed to 6, Amount 7 changed to 8, Amount 9 changed to 10"}},
        {"a missing old value shows a dash and is spoken none; wording edits noted",
         Change{.kind = Change::Kind::modified,
                .old = paragraph("Fee", 1, 3),
                .new_ = paragraph("Fee now 14", 1, 3),
                .segments = {{.text = "Fee"},
                             {.op = Segment::Op::inserted, .text = " now"},
                             {.op = Segment::Op::inserted, .text = " 14", .numeric = true}},
                .numberChanges = {{.new_ = "14", .kind = NumberKind::number}}},
         {.symbolName = "pencil.circle.fill",
          .color = WindowColor::valueChange,
          .title = "Changed",
          .shortLocation = "p. 1 ¶ 3",
          .chips = {{"—", "14"}},
          .afterChips = "and wording edits",
          .spokenLabel = "Changed, Page 1, ¶ 3. Number none changed to 14"}},
    };
    for (const Case& c : cases) {
        const ChangeRowContent got = changeRowContent(c.change);
        // Compared one by one first, so that a failure names the field that differs.
        EXPECT_EQ(got.title, c.want.title) << c.name;
        EXPECT_EQ(got.shortLocation, c.want.shortLocation) << c.name;
        EXPECT_EQ(got.spokenLabel, c.want.spokenLabel) << c.name;
        EXPECT_EQ(got.summary, c.want.summary) << c.name;
        EXPECT_EQ(got.afterChips, c.want.afterChips) << c.name;
        EXPECT_EQ(got.chips, c.want.chips) << c.name;
        // Covers what the lines above skip: the symbol, the colour and the table mark.
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(ChangeRows, SheetRowsShowAndSayTheirChange) {
    using Detail = SheetChangeRowContent::Detail;
    // The address shows both cells only when the change names two different ones, as in B2 → B3.
    // With no address at all the spoken label gives just the sheet's name.
    struct Case {
        const char* name;
        SheetChange change;
        SheetChangeRowContent want;
    } cases[] = {
        {"value from an empty cell: a dash on the old side",
         {.sheet = "Budget",
          .kind = SheetChangeKind::valueChanged,
          .newAddress = "C7",
          .oldValue = "",
          .newValue = "12"},
         {.symbolName = "pencil.circle.fill",
          .color = WindowColor::valueChange,
          .title = "Value changed",
          .address = "C7",
          .detail = Detail::values,
          .old = "—",
          .new_ = "12",
          .spokenLabel = "Value changed, Budget C7. (empty) → 12"}},
        {"value whose formula changed too",
         {.sheet = "Budget",
          .kind = SheetChangeKind::valueChanged,
          .oldAddress = "B2",
          .newAddress = "B3",
          .oldValue = "10",
          .newValue = "11",
          .formulaAlsoChanged = true},
         {.symbolName = "pencil.circle.fill",
          .color = WindowColor::valueChange,
          .title = "Value changed",
          .formulaAlsoChanged = true,
          .address = "B2 → B3",
          .detail = Detail::values,
          .old = "10",
          .new_ = "11",
          .spokenLabel = "Value changed, Budget B2 → B3. 10 → 11 (formula changed)"}},
        {"formula from a constant: = alone on the old side",
         {.sheet = "Data",
          .kind = SheetChangeKind::formulaChanged,
          .newAddress = "D4",
          .newFormula = "SUM(A1:A3)"},
         {.symbolName = "function",
          .color = WindowColor::formulaChange,
          .title = "Formula changed",
          .address = "D4",
          .detail = Detail::formulas,
          .old = "=",
          .new_ = "=SUM(A1:A3)",
          .spokenLabel = "Formula changed, Data D4. = → =SUM(A1:A3)"}},
        {"format change shows its summary",
         {.sheet = "Data",
          .kind = SheetChangeKind::formatChanged,
          .newAddress = "A1",
          .newStyle = "bold"},
         {.symbolName = "paintbrush.fill",
          .color = WindowColor::formatChange,
          .title = "Format changed",
          .address = "A1",
          .summary = "plain → bold",
          .spokenLabel = "Format changed, Data A1. plain → bold"}},
        {"sheet without an address",
         {.sheet = "Notes", .kind = SheetChangeKind::sheetAdded, .detail = "A sheet was added."},
         {.symbolName = "doc.badge.plus",
          .color = WindowColor::inserted,
          .title = "Sheet added",
          .summary = "A sheet was added.",
          .spokenLabel = "Sheet added, Notes. A sheet was added."}},
    };
    for (const Case& c : cases) {
        const SheetChangeRowContent got = sheetChangeRowContent(c.change);
        EXPECT_EQ(got.spokenLabel, c.want.spokenLabel) << c.name;
        EXPECT_EQ(got.old, c.want.old) << c.name;
        EXPECT_EQ(got.new_, c.want.new_) << c.name;
        // The whole value is compared last, which also checks the title, address, detail and
        // summary.
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// Three sheets in the order Summary, Data, Notes, whose changes come in
// the order Notes, Summary, Data, and a second sheet named Data.
SheetComparison sheetsOutOfChangeOrder() {
    // Each id is the list's size just before the append, so it equals the change's index: 0 is
    // Notes, 1 and 2 are Summary, 3 and 4 are Data.
    QList<SheetChange> changes;
    for (const char* sheet : {"Notes", "Summary", "Summary", "Data", "Data"})
        changes.append({.id = int(changes.size()), .sheet = sheet});
    // The two Data entries split ids 3 and 4 between them, so only these id lists can tell the
    // sheets apart; the changes carry the same name. Empty has no changes and must never produce a
    // section.
    const QList<SheetDiff> sheets = {{.name = "Summary", .changeIDs = {1, 2}},
                                     {.name = "Data", .changeIDs = {3}},
                                     {.name = "Notes", .changeIDs = {0}},
                                     {.name = "Data", .changeIDs = {4}},
                                     {.name = "Empty"}};
    return SheetComparison({}, {}, {}, sheets, changes, QDateTime());
}

// A section holds the sheet's position in the comparison, its name and its visible ids. The
// position is not renumbered when a sheet drops out: with 0, 2 and 4 visible, the first Data
// disappears, yet Notes keeps 2 and the second Data keeps 3.
TEST(ChangeRows, SectionsFollowTheComparisonsSheetOrderAndKeepSameNamedSheetsApart) {
    const SheetComparison comparison = sheetsOutOfChangeOrder();
    struct Case {
        const char* name;
        QList<int> visible;
        QList<SheetSection> want;
    } cases[] = {
        {"all",
         {0, 1, 2, 3, 4},
         {{0, "Summary", {1, 2}}, {1, "Data", {3}}, {2, "Notes", {0}}, {3, "Data", {4}}}},
        {"a sheet whose changes are hidden has no section",
         {0, 2, 4},
         {{0, "Summary", {2}}, {2, "Notes", {0}}, {3, "Data", {4}}}},
        {"none", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheetSections(comparison, c.visible), c.want) << c.name;
}

// Unlike the sections, this grouping knows only names, so both Data sheets fall into one group.
// The keys come out alphabetically, which is neither the order of the sheets nor that of the
// changes.
TEST(ChangeRows, GroupingBySheetNameKeepsTheOrderWithinEachName) {
    const auto groups = groupChangesBySheet(sheetsOutOfChangeOrder().changes());
    EXPECT_EQ(groups.keys(), (QStringList{"Data", "Notes", "Summary"}));
    // Ids 3 and 4 come from different sheets and must stay in the order the changes were listed.
    QList<int> data;
    for (const SheetChange& c : groups.value("Data"))
        data << c.id;
    EXPECT_EQ(data, (QList<int>{3, 4}));
}

} // namespace
