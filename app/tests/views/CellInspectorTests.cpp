/*
 * Checks what the inspector strip and its location text say about a selected spreadsheet cell. The
 * main test compares two small Budget workbooks, then drives one inspector through a table of
 * selections made on the sheet model and flattens the strip to one line with describe(), so a case
 * is a single string comparison. The other tests cover very long values and sheet names, or call
 * locationText() on a hand-built diff. A cell can be looked up only once a comparison exists and a
 * sheet is shown.
 */
#include "SheetViewFixtures.h"
#include "views/common/SymbolView.h"
#include "views/sheets/CellInspector.h"
#include "views/sheets/SheetGridModel.h"
#include "views/sheets/SheetTexts.h"

#include <QApplication>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using namespace vellumet::views::sheetfixtures;

namespace {

// Cells are written as specs for specSheet(): "=C2*2|20" ends up as the formula =C2*2 with the
// value 20, and "3#bold" as a bold 3. Only the original gets the second sheet, which the
// comparison then reports as removed.
std::shared_ptr<const Workbook> budget(const QString& name, const QList<QStringList>& rows) {
    Workbook w{.name = name, .format = SheetFormat::xlsx};
    w.sheets << specSheet("Budget", rows);
    if (name == "old.xlsx")
        w.sheets << SheetGrid("Old", QList<QStringList>{{"x"}});
    return std::make_shared<const Workbook>(std::move(w));
}

QString colorName(WindowColor c) {
    switch (c) {
    case WindowColor::deleted:
        return "red";
    case WindowColor::inserted:
        return "blue";
    case WindowColor::valueChange:
        return "orange";
    case WindowColor::formulaChange:
        return "purple";
    case WindowColor::formatChange:
        return "yellow";
    case WindowColor::secondary:
        return "secondary";
    default:
        return "other";
    }
}

// A pair becomes "~old~ → _new_", such as "~20~ → _30_". Other content must be a QLabel, as the
// static_cast at the end does not check it.
QString describe(const QWidget* content) {
    if (const auto* pair = qobject_cast<const ChangePair*>(content)) {
        // A missing strikeout, underline or spoken arrow adds " (unstyled)", which no expected
        // string contains, so the marks in the result stand for real styling.
        const bool styled = pair->oldText()->font().strikeOut() &&
                            pair->newText()->font().underline() &&
                            pair->arrow()->accessibleName() == "changed to";
        return "~" + pair->oldText()->text() + "~ → _" + pair->newText()->text() + "_" +
               (styled ? "" : " (unstyled)");
    }
    return static_cast<const QLabel*>(content)->text();
}

// What the strip shows, in one line.
QString describe(const CellInspector& inspector) {
    // shown() is compared by pointer with the hint and the change view; anything else is read as
    // the cell view.
    if (inspector.shown() == inspector.hint())
        return "hint: " + inspector.hint()->text();
    if (inspector.shown() == inspector.changeView())
        return "change: " + inspector.changeSymbol()->symbolName() + " " +
               inspector.changeTitle()->text() + " [" +
               colorName(inspector.changeSymbol()->tint()) + "] | " +
               inspector.changeDetail()->text();
    // The location as spoken: the whole text, which a long sheet name
    // shortens on screen.
    QStringList parts{inspector.location()->accessibleName()};
    const SymbolView* symbol = inspector.statusSymbol();
    // isVisibleTo() asks whether the symbol would show inside the cell view; isVisible() would be
    // false here, since the main test never shows the inspector. Without a symbol, as for "No
    // change", the status text stands alone.
    parts << (symbol->isVisibleTo(inspector.cellView())
                  ? symbol->symbolName() + " " + inspector.status()->text() + " [" +
                        colorName(symbol->tint()) + "]"
                  : inspector.status()->text());
    for (const CellInspector::Row& row : inspector.rows())
        parts << row.title->text() + ": " + describe(row.content);
    return parts.join(" | ");
}

// Matched by "id" with formats compared: 1's total changed with its formula,
// 2's total became a formula of the same value, 3's quantity was cleared and
// its total changed under the same formula, 4 deleted, 5 moved up, 7's total
// made bold, 6 inserted; the column "note" deleted and the sheet "Old"
// removed.
class CellInspectorTest : public SheetViewTest {
protected:
    // The options go in before compare(), so that it matches by id and looks at formats. Addresses
    // follow from each id's place: id 3 stands on row 4 of the old sheet and row 5 of the new one,
    // hence "D5  (was D4)", and its formula going from =C4*2 to =C5*2 counts as the same.
    void SetUp() override {
        SheetCompareOptions options = sheets.options();
        options.keyColumns = {{"Budget", "id"}};
        options.compareFormats = true;
        sheets.setOptions(options);
        compare(budget("old.xlsx", {{"id", "name", "qty", "total", "note"},
                                    {"1", "pen", "10", "=C2*2|20", "a"},
                                    {"2", "ink", "5", "7", "b"},
                                    {"3", "nib", "7", "=C4*2|14", "c"},
                                    {"4", "cap", "8", "1", "d"},
                                    {"5", "mug", "9", "2", "e"},
                                    {"7", "tag", "3", "3", "f"}}),
                budget("new.xlsx", {{"id", "name", "qty", "total"},
                                    {"1", "pen", "10", "=C2*3|30"},
                                    {"2", "ink", "5", "=C3+2|7"},
                                    {"5", "mug", "9", "2"},
                                    {"3", "nib", "", "=C5*2|0"},
                                    {"7", "tag", "3", "3#bold"},
                                    {"6", "box", "1", "1"}}));
        // Budget is sheet 0. rowOf() dereferences the current diff, so a sheet must be shown
        // before a cell is picked by id.
        sheets.setSheet(0);
    }
    // The aligned row whose id (old or new) is `id`.
    int rowOf(const QString& id) const {
        const SheetDiff& d = *sheets.currentDiff();
        for (int r = 0; r < d.rows.size(); ++r) {
            const SheetDiff::Cells c = d.cells(GridPos{.row = r, .column = 0});
            // Either side may be missing: id 4 has only an old cell and id 6 only a new one, so
            // both are tried.
            if ((c.new_ && c.new_->value() == id) || (c.old && c.old->value() == id))
                return r;
        }
        return -1;
    }
    // `column` counts the aligned columns of both sheets: total is 3, and the deleted note keeps
    // its place as 4.
    void selectCell(const QString& id, int column) {
        sheets.selectCell(GridPos{.row = rowOf(id), .column = column});
    }
    std::optional<int> changeOf(SheetChangeKind kind) const {
        for (const SheetChange& c : sheets.comparison()->changes())
            if (c.kind == kind)
                return c.id;
        return std::nullopt;
    }
};

TEST_F(CellInspectorTest, ShowsTheCellTheChangeOrTheHint) {
    CellInspector inspector(&app);
    // The detail is read from the comparison, so the test checks that the strip repeats it without
    // fixing its wording. The assertion guards the dereference after it.
    const std::optional<SheetChange> removed =
        sheets.comparison()->change(changeOf(SheetChangeKind::sheetRemoved));
    ASSERT_TRUE(removed && removed->detail);
    const QString removedDetail = *removed->detail;
    // The cases hold functions because each selection must happen inside the loop, on the same
    // inspector. Each case thereby also shows that nothing of the one before it is left in the
    // strip.
    const struct {
        const char* row;
        std::function<void()> select;
        QString expected;
    } rows[] = {
        {"nothing selected",
         [this] {
             sheets.select(std::nullopt);
             sheets.setCell(std::nullopt);
         },
         "hint: Click a cell to see its old and new value and formula."},
        {"a removed sheet", [this] { sheets.select(changeOf(SheetChangeKind::sheetRemoved)); },
         "change: doc.badge.ellipsis Sheet removed [red] | " + removedDetail},
        {"a cell change whose cell lies outside the shown sheet",
         [this] {
             // Row 99 lies past the header and the seven ids. The cell is set after the change, so
             // the position that counts is one the sheet does not have, and the hint shows
             // although a change was selected.
             sheets.select(changeOf(SheetChangeKind::valueChanged));
             sheets.setCell(GridPos{.row = 99, .column = 0});
         },
         "hint: Click a cell to see its old and new value and formula."},
        {"no change", [this] { selectCell("1", 1); }, "Budget!B2 | No change | Value: pen"},
        {"value and formula changed", [this] { selectCell("1", 3); },
         "Budget!D2 | pencil.circle.fill Value changed, formula too [orange] | Value: ~20~ → "
         "_30_ | Formula: ~=C2*2~ → _=C2*3_"},
        {"constant to formula", [this] { selectCell("2", 3); },
         "Budget!D3 | function Formula changed [purple] | Value: 7 | Formula: ~(empty)~ → "
         "_=C3+2_"},
        {"cleared cell", [this] { selectCell("3", 2); },
         "Budget!C5  (was C4) | minus.square.fill Cell cleared [red] | Value: ~7~ → _(empty)_"},
        {"value change under the same formula", [this] { selectCell("3", 3); },
         "Budget!D5  (was D4) | pencil.circle.fill Value changed [orange] | Value: ~14~ → _0_ | "
         "Formula: =C5*2"},
        {"moved row", [this] { selectCell("5", 1); },
         "Budget!B4  (was B6) | No change | Value: mug"},
        {"deleted row", [this] { selectCell("4", 1); },
         "Budget!B5 (original) | minus.circle.fill Row deleted [red] | Value: ~cap~ → _(empty)_"},
        {"inserted row", [this] { selectCell("6", 1); },
         "Budget!B7 | plus.circle.fill Row inserted [blue] | Value: ~(empty)~ → _box_"},
        {"inserted row in a deleted column", [this] { selectCell("6", 4); },
         "Budget | No change | Value: "},
        {"plain to bold", [this] { selectCell("7", 3); },
         "Budget!D6  (was D7) | paintbrush.fill Format changed [yellow] | Value: 3 | Format: "
         "~plain~ → "
         "_bold_"},
    };
    for (const auto& r : rows) {
        // No event loop turn separates the selection from the check: the strip has to be right as
        // soon as the model has changed.
        r.select();
        EXPECT_EQ(describe(inspector), r.expected) << r.row;
    }
}

TEST_F(SheetViewTest, AHugeValueIsCutInTheInspectorAndTheTooltip) {
    // One unbroken run of characters offers no place to wrap, so an uncut value would push up the
    // strip's minimum width as well as its text length.
    const QString before(100'000, 'x'), after(100'000, 'y');
    compare(book("a.xlsx", {{"S", {{before}}}}), book("b.xlsx", {{"S", {{after}}}}));
    CellInspector inspector(&app);
    sheets.selectCell(GridPos{.row = 0, .column = 0});
    ASSERT_EQ(inspector.rows().size(), 1);
    const auto* pair = qobject_cast<const ChangePair*>(inspector.rows().front().content);
    ASSERT_NE(pair, nullptr);
    EXPECT_LT(pair->oldText()->text().size(), 5000);
    EXPECT_TRUE(pair->newText()->text().startsWith("yyy"));
    EXPECT_LT(inspector.minimumSizeHint().width(), 1000);

    SheetGridModel grid;
    grid.setDiff(sheets.comparison(), 0);
    EXPECT_LT(grid.index(0, 0).data(Qt::ToolTipRole).toString().size(), 1100);
    EXPECT_LT(grid.index(0, 0).data(Qt::AccessibleTextRole).toString().size(), 1100);
    EXPECT_EQ(grid.index(0, 0).data(Qt::DisplayRole).toString(), after);
}

// A CSV's file name becomes its sheet's name: a long one is shortened in
// the middle so the location takes two lines in the strip's column, the
// address beside the name and "(was …)" whole under it; the tooltip and the
// spoken location keep the whole name.
TEST_F(SheetViewTest, ALongSheetNameIsShortenedAndTheOldAddressKeptWhole) {
    const QString name = "Harbor Lane properties for the third quarter, final reviewed version";
    // Id 4 goes from last to first while the others keep their order, so the diff has a moved row.
    compare(book("a.csv", {{name, {{"id", "v"}, {"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}}}},
                 SheetFormat::csv),
            book("b.csv", {{name, {{"id", "v"}, {"4", "d"}, {"1", "a"}, {"2", "b"}, {"3", "c"}}}},
                 SheetFormat::csv));
    const SheetDiff& diff = *sheets.currentDiff();
    // The diff decides which row counts as moved, so it is looked up; the assertion stops the test
    // before -1 could serve as an index.
    int moved = -1;
    for (int r = 0; r < diff.rows.size(); ++r)
        if (diff.rows[r].moved)
            moved = r;
    ASSERT_GE(moved, 0);
    CellInspector inspector(&app);
    sheets.selectCell(GridPos{.row = moved, .column = 1});
    // Shown and laid out, because the shortening and the line count depend on the width the label
    // really gets.
    inspector.resize(900, inspector.sizeHint().height());
    inspector.show();
    QApplication::processEvents();

    const QLabel* location = inspector.location();
    const QString whole = locationText(diff, moved, 1);
    ASSERT_TRUE(whole.contains("  (was B"));
    EXPECT_EQ(location->toolTip(), whole);
    EXPECT_EQ(location->accessibleName(), whole);
    const QString shown = location->text();
    EXPECT_TRUE(shown.startsWith("Harbor")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // A no-break space keeps "(was" and the address on one line. Row indexes start at 0 and
    // addresses at 1, so an old index of 4 reads B5.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("(was\u00A0B%1)").arg(*diff.rows[moved].old + 1)))
        << shown.toStdString();
    const int lines =
        location->heightForWidth(location->width()) / location->fontMetrics().lineSpacing();
    EXPECT_EQ(lines, 2) << shown.toStdString();
}

TEST(LocationText, NamesTheCellInBothWorkbooks) {
    // Indexes start at 0: row 6 and column 2 are C7, and column 27 is AB (25 is Z, 26 is AA). An
    // entry without `old` was inserted, one without `new_` deleted.
    const SheetDiff d{
        .name = "Budget",
        .rows = {{.old = 6, .new_ = 6}, {.old = 6, .new_ = 8}, {.new_ = 3}, {.old = 6}},
        .columns = {{.old = 2, .new_ = 2}, {.old = 2}, {.new_ = 27}}};
    // The new address leads when row and column both exist in the new sheet. Otherwise the old one
    // is given with "(original)". A cell in neither workbook, where an inserted row crosses a
    // deleted column, leaves the sheet's name alone.
    const struct {
        const char* row;
        int r, c;
        QString expected;
    } rows[] = {
        {"same address", 0, 0, "Budget!C7"},
        {"moved row", 1, 0, "Budget!C9  (was C7)"},
        {"inserted row", 2, 0, "Budget!C4"},
        {"deleted row", 3, 0, "Budget!C7 (original)"},
        {"deleted column", 0, 1, "Budget!C7 (original)"},
        {"inserted column past Z", 0, 2, "Budget!AB7"},
        {"inserted row in a deleted column", 2, 1, "Budget"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(locationText(d, r.r, r.c), r.expected) << r.row;
}

} // namespace
