/*
 * Checks the spreadsheet comparison grid in two layers. The item model is read role by role and
 * flattened into one line of text per cell or header, so a table of strings can pin value, mark,
 * font, tooltip and accessible text together. The view is shown at a fixed size and driven by
 * clicks, keys and selection changes on the shared sheet model; then its selection and scroll bars
 * are compared with positions worked out from the cell size. Positions are aligned rows and
 * columns, which include those found on one side only, so they can differ from a sheet's own
 * numbering.
 */
#include "SheetViewFixtures.h"
#include "views/sheets/SheetGridModel.h"
#include "views/sheets/SheetGridView.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using namespace vellumet::views::sheetfixtures;

namespace {

// Builds a one-sheet workbook named "Data", the name the key column option below refers to. In a
// cell such as "=C2*2|20" the formula stands before the bar and its value after it.
std::shared_ptr<const Workbook> formulaBook(const QString& name, const QList<QStringList>& rows) {
    Workbook w{.name = name, .format = SheetFormat::xlsx};
    w.sheets << specSheet("Data", rows);
    return std::make_shared<const Workbook>(std::move(w));
}

// Matched by the key column "id": the quantity of 1 changed, the formula of
// 2 changed, the quantity and total of 3 cleared and 3 moved below 5, 4
// deleted, 6 inserted.
class SheetGridTest : public SheetViewTest {
protected:
    // The key column is set before comparing, so rows pair up by id and not by position. Without
    // it the order 1, 2, 5, 3, 6 could not be relied on to give the moved, deleted and inserted
    // rows these tests expect.
    void SetUp() override {
        SheetCompareOptions options = sheets.options();
        options.keyColumns = {{"Data", "id"}};
        sheets.setOptions(options);
        compare(formulaBook("old.xlsx", {{"id", "name", "qty", "total"},
                                         {"1", "pen", "10", "=C2*2|20"},
                                         {"2", "ink", "5", "=C3*2|10"},
                                         {"3", "nib", "7", "=C4*2|14"},
                                         {"4", "cap", "8"},
                                         {"5", "mug", "9"}}),
                formulaBook("new.xlsx", {{"id", "name", "qty", "total"},
                                         {"1", "pen", "12", "=C2*2|20"},
                                         {"2", "ink", "5", "=C3*2+0|10"},
                                         {"5", "mug", "9"},
                                         {"3", "nib", ""},
                                         {"6", "box", "1"}}));
    }
    // Dereferences the current diff, so it may be used only after SetUp has compared the books.
    const SheetDiff& diff() const { return *sheets.currentDiff(); }
    // The aligned row whose id (old or new) is `id`.
    int rowOf(const QString& id) const {
        // Either side may be missing: a deleted row has no new cell and an inserted one no old
        // cell, so both are tested before use. A row that moved is found once, at its place in the
        // new sheet. The result is -1 when no row has the id.
        for (int r = 0; r < diff().rows.size(); ++r) {
            const SheetDiff::Cells c = diff().cells(GridPos{.row = r, .column = 0});
            if ((c.new_ && c.new_->value() == id) || (c.old && c.old->value() == id))
                return r;
        }
        return -1;
    }
};

QString markName(int mark) {
    return rawValue(CellMark(mark));
}

// Takes the plain integer that the role yields. A number outside the enum gives "?", which no
// expected string contains, so it fails the comparison.
QString fxName(int marker) {
    switch (FormulaMarker(marker)) {
    case FormulaMarker::none:
        return "-";
    case FormulaMarker::plain:
        return "fx";
    case FormulaMarker::changed:
        return "fx!";
    }
    return "?";
}

// What the roles of one cell say, in one line.
QString describeCell(const SheetGridModel& m, int row, int column) {
    // Everything is read through the index, as a view would read it, so the roles are tested and
    // not the code behind them.
    const QModelIndex at = m.index(row, column);
    const QFont font = at.data(Qt::FontRole).value<QFont>();
    const int align = at.data(Qt::TextAlignmentRole).toInt();
    const QVariant tip = at.data(Qt::ToolTipRole);
    const QColor fg = at.data(Qt::ForegroundRole).value<QColor>();
    QStringList parts{
        "'" + at.data(Qt::DisplayRole).toString() + "'",
        markName(at.data(SheetGridModel::MarkRole).toInt()),
        (align & Qt::AlignTrailing) ? "trailing" : "leading",
        fxName(at.data(SheetGridModel::FormulaMarkerRole).toInt()),
        tip.isValid() ? "tip=" + tip.toString() : "no tip",
        "says=" + at.data(Qt::AccessibleTextRole).toString(),
    };
    // The remaining parts are added just when they apply, so an expected string that leaves one
    // out also asserts that it is absent.
    if (font.strikeOut())
        parts << "struck";
    if (fg == resolved(WindowColor::deleted, m.palette()))
        parts << "red";
    if (font.weight() >= QFont::DemiBold)
        parts << "semibold";
    const QVariant bg = at.data(Qt::BackgroundRole);
    // A cell should have a background exactly when its mark is something other than `same`. The
    // words are added when the two disagree, and since no expected string has them, each described
    // cell gets this check without a table entry.
    if (bg.isValid() != (at.data(SheetGridModel::MarkRole).toInt() != int(CellMark::same)))
        parts << "tint mismatch";
    return parts.join(" ");
}

TEST_F(SheetGridTest, TheModelPassesTheItemModelTester) {
    SheetGridModel m;
    // In Fatal mode a broken promise of the model, such as a wrong signal around a reset, aborts
    // the run at that moment. The calls below therefore test something even where no expectation
    // follows them.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setDiff(sheets.comparison(), 0);
    m.setSelectedCell(GridPos{.row = 1, .column = 1});
    m.setDiff(nullptr, 0);
    // The comparison has one sheet, so index 7 names none. The model must then be empty, and must
    // fill again when a valid index follows.
    m.setDiff(sheets.comparison(), 7);
    EXPECT_EQ(m.rowCount(), 0);
    m.setDiff(sheets.comparison(), 0);
    EXPECT_EQ(m.rowCount(), diff().rows.size());
    EXPECT_EQ(m.columnCount(), 4);
}

TEST_F(SheetGridTest, CellRolesFollowTheMarks) {
    SheetGridModel m;
    m.setDiff(sheets.comparison(), 0);
    // In the row with id 3 the quantity went from 7 to empty: the old value is shown struck
    // through and red, but aligned as the new, empty cell. In the row with id 2 both values are
    // 10, so just the formula marker and the tooltip tell of the change.
    const struct {
        const char* row;
        QString id;
        int column;
        QString expected;
    } rows[] = {
        {"changed number", "1", 2,
         "'12' changed trailing - tip=Was 10 · now 12 says=10 changed to 12"},
        {"unchanged formula", "1", 3, "'20' same trailing fx tip==C2*2 says=20"},
        {"formula only", "2", 3,
         "'10' formulaOnly trailing fx! tip=Formula was =C3*2 · now =C3*2+0 says=10, formula "
         "changed"},
        {"removed mark, new cell present: old value, new cell's alignment", "3", 2,
         "'7' removed leading - tip=Removed (was 7) says=7, removed struck red"},
        {"removed formula cell: no fx, as the new cell has none", "3", 3,
         "'14' removed leading - tip=Removed (was 14) says=14, removed struck red"},
        {"no cell on either side", "5", 3, "'' same leading - no tip says=empty"},
        {"deleted row", "4", 1,
         "'cap' removed leading - tip=Removed (was cap) says=cap, removed "
         "struck red"},
        {"inserted row", "6", 2, "'1' added trailing - tip=Added says=1, added"},
        {"key column", "5", 0, "'5' same trailing - no tip says=5 semibold"},
        {"text", "5", 1, "'mug' same leading - no tip says=mug"},
    };
    for (const auto& r : rows) {
        // Rows are looked up by id because the deleted and moved rows shift the aligned positions
        // away from the order in either book.
        const int row = rowOf(r.id);
        ASSERT_GE(row, 0) << r.row;
        EXPECT_EQ(describeCell(m, row, r.column), r.expected) << r.row;
    }
}

// What the header data of a column or row say, in one line.
QString describeHeader(const SheetGridModel& m, Qt::Orientation o, int section) {
    // A missing symbol still adds an empty part, which is why the expected strings have two spaces
    // before "says=".
    const auto data = [&](int role) { return m.headerData(section, o, role); };
    QStringList parts{data(Qt::DisplayRole).toString(), data(SheetGridModel::SymbolRole).toString(),
                      "says=" + data(Qt::AccessibleTextRole).toString()};
    if (data(Qt::ToolTipRole).isValid())
        parts << "tip=" + data(Qt::ToolTipRole).toString();
    if (data(Qt::BackgroundRole).isValid())
        parts << "tinted";
    if (data(Qt::FontRole).value<QFont>().strikeOut())
        parts << "struck";
    return parts.join(" ");
}

TEST_F(SheetGridTest, HeadersNameTheKeyColumnAndTheRowsFate) {
    SheetGridModel m;
    m.setDiff(sheets.comparison(), 0);
    QStringList columns;
    for (int c = 0; c < m.columnCount(); ++c)
        columns << describeHeader(m, Qt::Horizontal, c);
    // The key symbol appears on column A alone, as "id" is the one key column.
    EXPECT_EQ(columns, QStringList({"A key.fill says=Column A", "B  says=Column B",
                                    "C  says=Column C", "D  says=Column D"}));
    QStringList gutter;
    for (int r = 0; r < m.rowCount(); ++r)
        gutter << describeHeader(m, Qt::Vertical, r);
    // Reading down: the heading and ids 1 and 2 are rows 1 to 3. The deleted id 4 keeps its old
    // number 5, marked "old". Id 5 is new row 4, id 3 is new row 5 and came from row 4, and id 6
    // is new row 6. The number 5 thus appears twice, once for each side.
    EXPECT_EQ(gutter, QStringList({"1  says=Row 1", "2  says=Row 2", "3  says=Row 3",
                                   "5 old minus says=Row 5 old, deleted tinted", "4  says=Row 4",
                                   "5 arrow.up.arrow.down says=Row 5, moved tip=Moved from row 4 "
                                   "tinted",
                                   "6 plus says=Row 6, inserted tinted"}));
}

using SheetGridColumnsTest = SheetViewTest;

TEST_F(SheetGridColumnsTest, ColumnsOnOneSideAreStruckOrTinted) {
    compare(book("a.xlsx", {{"S", {{"id", "gone", "x"}, {"1", "g1", "x1"}, {"2", "g2", "x2"}}}}),
            book("b.xlsx", {{"S", {{"id", "x", "new"}, {"1", "x1", "n1"}, {"2", "x2", "n2"}}}}));
    SheetGridModel m;
    m.setDiff(sheets.comparison(), 0);
    QStringList columns;
    for (int c = 0; c < m.columnCount(); ++c)
        columns << describeHeader(m, Qt::Horizontal, c);
    // Four aligned columns come from three on each side. "gone" exists just in the old sheet and
    // keeps its old letter B; "x" was C and is now B, so it takes the new letter; "new" is the
    // inserted C.
    EXPECT_EQ(columns, QStringList({"A  says=Column A",
                                    "B (old)  says=Column B (old), deleted "
                                    "tinted struck",
                                    "B  says=Column B", "C  says=Column C, inserted tinted"}));
}

// --- The view -----------------------------------------------------------------

std::unique_ptr<SheetGridView> shownGrid(models::AppModel& app) {
    // Reduced motion is injected so that the result does not depend on the machine's own setting.
    auto grid = std::make_unique<SheetGridView>(
        &app, std::make_shared<FixedMotionPreference>(Motion::reduced));
    grid->resize(600, 300);
    grid->show();
    // Waiting for exposure gives the viewport its real size, which the clicks and scroll positions
    // depend on. EXPECT is used because a fatal assertion cannot stand in a function that returns
    // a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    return grid;
}

// The cell is scrolled into view first, since its rectangle may otherwise lie outside the
// viewport. The click goes to the viewport, the child widget in which an item view receives the
// mouse.
void click(SheetGridView& grid, int row, int column) {
    const QModelIndex at = grid.gridModel()->index(row, column);
    grid.scrollTo(at);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(at).center());
}

TEST_F(SheetGridTest, ClicksSelectTheAlignedCell) {
    auto grid = shownGrid(app);
    // Any selection left from the comparison is dropped, so what is found afterwards comes from
    // the click.
    sheets.select(std::nullopt);
    const int changed = rowOf("1");
    click(*grid, changed, 2);
    EXPECT_EQ(sheets.cell(), (GridPos{.row = changed, .column = 2}));
    ASSERT_TRUE(sheets.selected());
    EXPECT_EQ(sheets.selectedChange()->kind, SheetChangeKind::valueChanged);
    EXPECT_TRUE(grid->gridModel()->look(GridPos{.row = changed, .column = 2}).selected);

    // The cell and the change are tracked apart: a click on an unchanged cell moves the cell
    // there, clears the selected change and takes the highlight off the earlier cell.
    click(*grid, rowOf("5"), 1);
    EXPECT_EQ(sheets.cell(), (GridPos{.row = rowOf("5"), .column = 1}));
    EXPECT_EQ(sheets.selected(), std::nullopt) << "an unchanged cell has no change to select";
    EXPECT_FALSE(grid->gridModel()->look(GridPos{.row = changed, .column = 2}).selected);
}

// keyedCell needs no window: it is given the current cell, the key, the grid size and the page
// step, and returns the cell to go to. No result means the key is not one for the grid.
TEST(GridKeys, MoveTheSelectedCellAndStopAtTheSheetsEdges) {
    // A sheet of 10 rows and 4 columns, 3 rows in view.
    struct Case {
        const char* name;
        std::optional<GridPos> from;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    };
    const GridPos middle{.row = 5, .column = 2};
    // Page keys move by the 3 rows in view: 5 + 3 = 8, while 8 + 3 = 11 stops at the last row, 9,
    // and 1 - 3 stops at 0. From 40,9 the result is 9,3, not 8,3, so a cell left over from a
    // larger sheet lands on the last row instead of one above it.
    const std::vector<Case> cases = {
        {"down", middle, Qt::Key_Down, {}, "6,2"},
        {"up", middle, Qt::Key_Up, {}, "4,2"},
        {"left", middle, Qt::Key_Left, {}, "5,1"},
        {"right", middle, Qt::Key_Right, {}, "5,3"},
        {"right at the last column", GridPos{.row = 5, .column = 3}, Qt::Key_Right, {}, "5,3"},
        {"up at the top", GridPos{.row = 0, .column = 2}, Qt::Key_Up, {}, "0,2"},
        {"home", middle, Qt::Key_Home, {}, "5,0"},
        {"end", middle, Qt::Key_End, {}, "5,3"},
        {"ctrl+home", middle, Qt::Key_Home, Qt::ControlModifier, "0,0"},
        {"ctrl+end", middle, Qt::Key_End, Qt::ControlModifier, "9,3"},
        {"page down", middle, Qt::Key_PageDown, {}, "8,2"},
        {"page down near the end", GridPos{.row = 8, .column = 1}, Qt::Key_PageDown, {}, "9,1"},
        {"page up near the top", GridPos{.row = 1, .column = 1}, Qt::Key_PageUp, {}, "0,1"},
        {"an arrow on the keypad", middle, Qt::Key_Down, Qt::KeypadModifier, "6,2"},
        {"no cell yet: the first", std::nullopt, Qt::Key_Down, {}, "0,0"},
        {"no cell yet, ctrl+end: the last", std::nullopt, Qt::Key_End, Qt::ControlModifier, "9,3"},
        {"a cell beyond a smaller sheet", GridPos{.row = 40, .column = 9}, Qt::Key_Up, {}, "9,3"},
        {"another key", middle, Qt::Key_A, {}, "-"},
    };
    for (const Case& c : cases) {
        const std::optional<GridPos> to =
            keyedCell(c.from, c.key, c.modifiers, GridSize{.rows = 10, .columns = 4}, 3);
        EXPECT_EQ((to ? QStringLiteral("%1,%2").arg(to->row).arg(to->column) : QStringLiteral("-"))
                      .toStdString(),
                  c.expected)
            << c.name;
    }
    // With no rows or columns there is no first cell to fall back on, so the result is empty even
    // for a key that is otherwise handled.
    EXPECT_EQ(keyedCell(std::nullopt, Qt::Key_Down, {}, GridSize{}, 3), std::nullopt)
        << "an empty sheet";
}

// A sheet of 800 rows and 30 columns whose cells all differ, so every
// cell is a far target.
class SheetGridScrollTest : public SheetViewTest {
protected:
    // Old and new text differ by a trailing apostrophe in each cell. The selection and the cell
    // are cleared before the grid is shown, so it opens at its top left with no target to scroll
    // to.
    void SetUp() override {
        QList<QStringList> before, after;
        for (int r = 0; r < 800; ++r) {
            QStringList a, b;
            for (int c = 0; c < 30; ++c) {
                a << QString("r%1c%2").arg(r).arg(c);
                b << QString("r%1c%2'").arg(r).arg(c);
            }
            before << a;
            after << b;
        }
        SheetCompareOptions options = sheets.options();
        options.detectMoves = false;
        sheets.setOptions(options);
        compare(book("a.xlsx", {{"Big", before}}), book("b.xlsx", {{"Big", after}}));
        sheets.select(std::nullopt);
        sheets.setCell(std::nullopt);
        grid = shownGrid(app);
    }
    // Where the bars stand when the cell is centred.
    std::pair<int, int> centred(GridPos p) const {
        // The cell's middle less half the viewport, in pixels. Near an edge the bar cannot go that
        // far: row 0 would give a negative value and is held to 0, and the last rows are held to
        // the bar's maximum.
        const int v =
            p.row * kGridCellHeight + kGridCellHeight / 2 - grid->viewport()->height() / 2;
        const int h =
            p.column * kGridCellWidth + kGridCellWidth / 2 - grid->viewport()->width() / 2;
        return {std::clamp(v, 0, grid->verticalScrollBar()->maximum()),
                std::clamp(h, 0, grid->horizontalScrollBar()->maximum())};
    }
    // Vertical first, then horizontal, the same order as in centred().
    std::pair<int, int> bars() const {
        return {grid->verticalScrollBar()->value(), grid->horizontalScrollBar()->value()};
    }
    std::unique_ptr<SheetGridView> grid;
};

TEST_F(SheetGridScrollTest, AFarCellsRowComesToFortyPercentThenTheCellIsCentred) {
    const GridPos far{.row = 700, .column = 25};
    sheets.setCell(far);
    const int height = grid->viewport()->height();
    // The first jump happens within setCell: the point 40 percent down the row is put 40 percent
    // down the viewport, and the horizontal bar stays at 0. The timer then brings the second step,
    // which centres the cell in both directions.
    EXPECT_EQ(
        bars(),
        std::pair(700 * kGridCellHeight + qRound(0.4 * kGridCellHeight) - qRound(0.4 * height), 0));
    EXPECT_TRUE(grid->centreTimer().isActive());
    // Retries while the event loop runs, which the timer needs in order to fire.
    QTRY_COMPARE(bars(), centred(far));

    // Clearing the selection leaves the grid where it is.
    sheets.setCell(std::nullopt);
    EXPECT_FALSE(grid->centreTimer().isActive());
    EXPECT_EQ(bars(), centred(far));
}

// The arrow keys did nothing: the selection only followed clicks.
TEST_F(SheetGridScrollTest, KeysWalkTheSelectionAndScrollOnlyAsFarAsTheCell) {
    // The whole cell must lie within the viewport; one cut off at an edge does not count.
    const auto visible = [&] {
        const GridPos at = *sheets.cell();
        const QRect cell = grid->visualRect(grid->gridModel()->index(at.row, at.column));
        return grid->viewport()->rect().contains(cell);
    };
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(grid.get(), Qt::Key(key), modifiers);
        // Twice the centring delay, so a scroll that the key had set off would have run before the
        // cell is checked and the bars are read.
        QTest::qWait(2 * kCentreDelayMs);
        const GridPos at = *sheets.cell();
        // Every cell of this sheet changed: the selected change is the cell's.
        EXPECT_EQ(sheets.selected(), sheets.currentDiff()->cellChange(at));
        EXPECT_TRUE(grid->gridModel()->look(at).selected);
        EXPECT_TRUE(visible()) << at.row << "," << at.column;
        return QStringLiteral("%1,%2").arg(at.row).arg(at.column);
    };
    grid->setFocus();
    sheets.selectCell(GridPos{.row = 2, .column = 1});
    // Lets the scroll caused by the starting selection finish, so the bars saved next are at rest.
    QTest::qWait(2 * kCentreDelayMs);
    const std::pair<int, int> before = bars();
    QStringList got;
    // The presses run from left to right, as the language orders the operands of <<, so each
    // starts from the cell the one before it reached: 3,1 then 3,2 then 2,2.
    got << press(Qt::Key_Down) << press(Qt::Key_Right) << press(Qt::Key_Up);
    EXPECT_EQ(bars(), before) << "a cell in view does not scroll the grid";
    got << press(Qt::Key_End, Qt::ControlModifier) << press(Qt::Key_Home)
        << press(Qt::Key_Home, Qt::ControlModifier) << press(Qt::Key_PageDown);
    // Whole rows in view; the division drops a row that is partly shown. Page Down from 0,0 is
    // expected to land on exactly this row.
    const int page = grid->viewport()->height() / kGridCellHeight;
    const int lastRow = grid->gridModel()->rowCount() - 1;
    const int lastColumn = grid->gridModel()->columnCount() - 1;
    // The second half starts with Ctrl+End at the last row and column. Home keeps that row, so %1
    // is used twice, Ctrl+Home goes to 0,0, and Page Down ends the walk.
    EXPECT_EQ(got.join(" ").toStdString(), QStringLiteral("3,1 3,2 2,2 %1,%2 %1,0 0,0 %3,0")
                                               .arg(lastRow)
                                               .arg(lastColumn)
                                               .arg(page)
                                               .toStdString());
}

TEST_F(SheetGridScrollTest, QuickSelectionsCentreOnlyTheLast) {
    const GridPos cells[] = {
        {.row = 100, .column = 5}, {.row = 300, .column = 12}, {.row = 600, .column = 25}};
    // The horizontal bar moves when a cell is centred and not in the first jump, so its values
    // record which cells were centred.
    QList<int> horizontal;
    QObject::connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged,
                     [&](int value) { horizontal << value; });
    // No events are handled between the three calls, so the delay of one selection cannot run out
    // before the next replaces it.
    for (const GridPos& p : cells)
        sheets.setCell(p);
    QTRY_COMPARE(bars(), centred(cells[2]));
    // Waits past another delay, to catch a late centring on one of the first two cells.
    QTest::qWait(2 * kCentreDelayMs);
    EXPECT_EQ(bars(), centred(cells[2]));
    EXPECT_FALSE(horizontal.contains(centred(cells[0]).second));
    EXPECT_FALSE(horizontal.contains(centred(cells[1]).second));
}

// Both sheets are called "Big", so the name cannot tell them apart and the grid has to go by the
// index of the diff. The second sheet is a single row, in which "y" became "z".
TEST_F(SheetGridScrollTest, EachSheetOfOneNameIsItsOwnGridOpenedAtItsTopLeft) {
    QList<QStringList> before{{"1"}}, after{{"3"}};
    for (int r = 0; r < 60; ++r)
        before << QStringList{QString::number(r)}, after << QStringList{QString::number(r)};
    compare(book("a.xlsx", {{"Big", before}, {"Big", {{"x", "y"}}}}),
            book("b.xlsx", {{"Big", after}, {"Big", {{"x", "z"}}}}));
    sheets.setSheet(0);
    sheets.setCell(GridPos{.row = 0, .column = 0});
    EXPECT_EQ(grid->gridModel()->diffIndex(), 0);
    EXPECT_EQ(grid->gridModel()->index(0, 0).data().toString(), "3");

    // Scrolled to the end first, and the assertion makes sure the bar really moved; otherwise
    // finding it at 0 after the switch would prove nothing.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    ASSERT_GT(bars().first, 0);
    sheets.setSheet(1);
    // Without a cell there is nothing to scroll to, so the bars at 0,0 come from opening the other
    // sheet.
    sheets.setCell(std::nullopt);
    EXPECT_EQ(grid->gridModel()->diffIndex(), 1);
    EXPECT_EQ(grid->gridModel()->index(0, 1).data().toString(), "z");
    EXPECT_EQ(grid->gridModel()->selectedCell(), std::nullopt);
    EXPECT_EQ(bars(), std::pair(0, 0));
}

} // namespace
