/*
 * Tests the side-by-side and inline redline views, first through the functions and the model that
 * prepare their rows, then through shown widgets with mouse, scroll bar and accessibility tree.
 * There are two fixtures: a small comparison of eight rows, whose texts and positions the expected
 * strings repeat, and a long one for scrolling. Window joins an AppModel to a view, so a test can
 * change the model and look at the view, or click in the view and read the model. One of its show
 * functions has to run before `view` is used. A selection is an index into the changes, not a row
 * number, so selecting a move marks two rows.
 */
#include "TestPrinters.h"
#include "models/AppModel.h"
#include "tests/models/ModelFakes.h"
#include "views/documents/DocumentContentView.h"
#include "views/documents/InlineRedlineView.h"
#include "views/documents/RedlineRows.h"
#include "views/documents/SideBySideView.h"

#include <QAccessibleInterface>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using models::AppModel;
using Op = Segment::Op;

namespace {

// Turns colour roles into the plain words of the expected strings; a role without a case reads as
// "other" and so fails the comparison.
QString colourName(WindowColor c) {
    switch (c) {
    case WindowColor::deleted:
        return "red";
    case WindowColor::inserted:
        return "blue";
    case WindowColor::moved:
        return "green";
    case WindowColor::numberHighlight:
        return "amber";
    case WindowColor::valueChange:
        return "orange";
    case WindowColor::accent:
        return "accent";
    default:
        return "other";
    }
}

// Each run as [text|style].
QString describe(const StyledRuns& styled) {
    // Opacity and gaps between runs are not written out here, so the expected strings in this file
    // say "on red" where the tint is faint.
    QString out;
    for (const StyledRun& run : styled.runs) {
        QStringList style;
        if (run.foreground)
            style << colourName(*run.foreground);
        if (run.underline)
            style << "underline";
        if (run.strikeOut)
            style << "strike";
        if (run.bold)
            style << "bold";
        if (run.background)
            style << "on " + colourName(*run.background);
        out += "[" + styled.text.mid(run.start, run.length) +
               (style.isEmpty() ? QString() : "|" + style.join(' ')) + "]";
    }
    return out;
}

// Keeps a missing cell apart from a cell without words: the first reads "empty", the second still
// gives its location, as in "p. 1 ¶ 7 (no text)".
QString describe(const std::optional<RowCell>& cell) {
    if (!cell)
        return "empty";
    QStringList meta{cell->location};
    if (cell->ocr)
        meta << "OCR";
    if (cell->note)
        meta << *cell->note;
    // The location, the OCR mark and the note are joined in that order, so the scanned clause
    // starts "p. 1 ¶ 3 · OCR".
    return meta.join(" · ") + (cell->heading ? " (semibold) " : " ") +
           (cell->text.text.isEmpty() ? "(no text)" : describe(cell->text));
}

// The tint and the selected mark are written only when the row has a kind colour; without one the
// row reads "plain", whatever those two fields hold.
QString describe(const SideBySideRow& row) {
    QString look = row.kindColor
                       ? colourName(*row.kindColor) + " bar, tint " +
                             QString::number(row.tintOpacity) + (row.selected ? ", selected" : "")
                       : QStringLiteral("plain");
    return look + " | " + describe(row.left) + " | " + describe(row.right);
}

// The paragraph number is the id plus one, so block 2 is shown as ¶ 3. Changing an id therefore
// changes the locations in the expected strings.
Block block(int id, const QString& text, int page = 1, bool ocr = false,
            BlockKind kind = BlockKind::paragraph()) {
    return Block{
        .id = id, .kind = kind, .text = text, .page = page, .paragraph = id + 1, .ocr = ocr};
}

// One row of each kind:
// 0 same (a heading), 1 changed, 2 inserted, 3 deleted (read by OCR),
// 4 moved from, 5 same, 6 moved to, 7 changed without segments.
std::shared_ptr<const Comparison> kindsComparison() {
    const Block title = block(0, "Lease terms", 1, false, BlockKind::heading());
    // Written "RENT" here but "rent" in the segments of change 0, so a view that showed the block
    // instead of the segments would be caught.
    const Block rentOld = block(1, "The RENT is 1,200 dollars.");
    const Block rentNew = block(1, "The rent is 1,350 dollars.");
    const Block added = block(2, "A new clause.", 2);
    const Block removed = block(2, "An old clause.", 1, true);
    const Block movedOld = block(3, "Moving words.", 1);
    const Block movedNew = block(4, "Moving words here.", 3);
    const Block keep = block(5, "Kept.");
    const Block bareOld = block(6, "Bare before.");
    const Block bareNew = block(6, "Bare after.");
    // Row ids equal positions in the list, and `change` is an index into the list below. Rows 4
    // and 6 both carry change 3, as the two ends of one move.
    const QList<Row> rows = {
        {.id = 0, .left = title, .right = title},
        {.id = 1, .left = rentOld, .right = rentNew, .role = Row::Role::changed, .change = 0},
        {.id = 2, .right = added, .role = Row::Role::inserted, .change = 1},
        {.id = 3, .left = removed, .role = Row::Role::deleted, .change = 2},
        {.id = 4, .left = movedOld, .role = Row::Role::movedFrom, .change = 3},
        {.id = 5, .left = keep, .right = keep},
        {.id = 6, .right = movedNew, .role = Row::Role::movedTo, .change = 3},
        {.id = 7, .left = bareOld, .right = bareNew, .role = Row::Role::changed, .change = 4},
    };
    // `row` and `fromRow` must agree with the rows above; for the move, `row` is where the words
    // arrive (6) and `fromRow` where they left (4). Changes 1, 2 and 4 have no segments: the
    // inserted and deleted rows then show their block's text, while the changed row 7 shows no
    // text.
    const QList<Change> changes = {
        {.id = 0,
         .kind = Change::Kind::modified,
         .old = rentOld,
         .new_ = rentNew,
         .segments = {{.op = Op::equal, .text = "The rent is"},
                      {.op = Op::deleted, .text = " 1,200", .numeric = true},
                      {.op = Op::inserted, .text = " 1,350", .numeric = true},
                      {.op = Op::equal, .text = " dollars."}},
         .row = 1},
        {.id = 1, .kind = Change::Kind::inserted, .new_ = added, .row = 2},
        {.id = 2, .kind = Change::Kind::deleted, .old = removed, .row = 3},
        {.id = 3,
         .kind = Change::Kind::moved,
         .old = movedOld,
         .new_ = movedNew,
         .segments = {{.op = Op::equal, .text = "Moving words"},
                      {.op = Op::inserted, .text = " here."}},
         .row = 6,
         .fromRow = 4},
        {.id = 4, .kind = Change::Kind::modified, .old = bareOld, .new_ = bareNew, .row = 7},
    };
    return std::make_shared<const Comparison>(
        ExtractedDocument("a.docx", SourceFormat::docx, {}, 3, false, {}, {}),
        ExtractedDocument("b.docx", SourceFormat::docx, {}, 3, false, {}, {}), CompareOptions{},
        rows, changes, QDateTime());
}

// `changes` inserted paragraphs, each after an unchanged one of varied length.
std::shared_ptr<const Comparison> longComparison(int changes) {
    // Change c takes two rows: the unchanged one at 2c and the inserted one at 2c + 1. Change 1500
    // is thus on row 3001, and 2000 changes make 4000 rows. The unchanged text repeats one to nine
    // times, so rows need not be equally tall and a scroll position cannot be worked out from the
    // row number alone.
    QList<Row> rows;
    QList<Change> list;
    for (int c = 0; c < changes; ++c) {
        const Block same =
            block(2 * c, QString("Unchanged words ").repeated(1 + c % 9), 1 + c / 10);
        rows.append(Row{.id = int(rows.size()), .left = same, .right = same});
        const Block added = block(2 * c + 1, QStringLiteral("Inserted paragraph %1.").arg(c));
        rows.append(
            Row{.id = int(rows.size()), .right = added, .role = Row::Role::inserted, .change = c});
        // The inserted row is already in the list at this point, so its index is the size minus
        // one.
        list.append(Change{.id = c,
                           .kind = Change::Kind::inserted,
                           .new_ = added,
                           .segments = {{.op = Op::inserted, .text = added.text}},
                           .row = int(rows.size()) - 1});
    }
    return std::make_shared<const Comparison>(
        ExtractedDocument("a.txt", SourceFormat::text, {}, 1, false, {}, {}),
        ExtractedDocument("b.txt", SourceFormat::text, {}, 1, false, {}, {}), CompareOptions{},
        rows, list, QDateTime());
}

// Holds the model and whichever view a test shows. The constructor only fills the model; no widget
// exists until a show function is called.
struct Window {
    explicit Window(std::shared_ptr<const Comparison> comparison,
                    std::optional<int> selected = std::nullopt, Motion motion = Motion::reduced)
        : app(false, models::Seams{.runner = std::make_shared<models::testing::ImmediateRunner>()}),
          motion(std::make_shared<FixedMotionPreference>(motion)) {
        // The redline is made from the same comparison, and the selection is an index into its
        // changes, so it is set last. It is in place before a view is built, which lets tests
        // check where a view opens.
        app.setComparison(comparison);
        app.setRedline(redline(*comparison));
        app.setSelected(selected);
    }

    // The size is part of the tests: in a window 1000 wide, x = 20 falls in the left cell and x =
    // 700 in the right one.
    void showSideBySide() {
        sideBySide = std::make_unique<SideBySideView>(&app, app.comparison(), motion);
        sideBySide->resize(1000, 600);
        sideBySide->show();
        view = sideBySide->rowView();
        settle(sideBySide.get());
    }
    void showInline() {
        inlineView = std::make_unique<InlineRedlineView>(&app, motion);
        inlineView->resize(1000, 600);
        inlineView->show();
        view = inlineView.get();
        settle(inlineView.get());
    }
    // Shown on screen and painted once, as a window would be.
    void settle(QWidget* window) {
        // Row rectangles and scroll values are read right after this, so the window must be
        // exposed and painted first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        view->viewport()->repaint();
    }
    // Zero when the middle of the row is at the middle of the viewport, positive when the row lies
    // below it.
    int centreOffset(int row) const {
        return view->rowRect(row).center().y() - view->viewport()->rect().center().y();
    }
    // Gives a point in viewport coordinates at half the row's height. The row must be in sight for
    // a click there to reach it.
    QPoint inRow(int row, int x) const { return QPoint(x, view->rowRect(row).center().y()); }

    // Declared before the views, so it is destroyed after them; they hold a pointer to it.
    AppModel app;
    std::shared_ptr<const MotionPreference> motion;
    std::unique_ptr<SideBySideView> sideBySide;
    std::unique_ptr<InlineRedlineView> inlineView;
    // Not owned: it points into the view shown last and is null until then.
    RedlineRowView* view = nullptr;
};

} // namespace

TEST(SideBySideRows, EachKindOfRow) {
    const auto c = kindsComparison();
    // The expected look has three parts: the row, its left cell and its right cell. Labels speak
    // the segments, so the changed row reads both 1,200 and 1,350, while each cell shows only its
    // own side's number.
    const struct {
        const char* name;
        int row;
        QString look;
        QString label;
    } cases[] = {
        {"heading", 0,
         "plain | p. 1 ¶ 1 (semibold) [Lease terms] | p. 1 ¶ 1 (semibold) [Lease terms]",
         "Unchanged. Lease terms"},
        {"changedFromSegmentsNotBlocks", 1,
         "orange bar, tint 0.1, selected | p. 1 ¶ 2 [The rent is][ 1,200|red strike bold on "
         "amber][ dollars.] | p. 1 ¶ 2 [The rent is][ 1,350|blue underline bold on amber][ "
         "dollars.]",
         "Changed, Page 1, ¶ 2. The rent is deleted: 1,200;  inserted: 1,350;  dollars."},
        {"inserted", 2,
         "blue bar, tint 0.05 | empty | p. 2 ¶ 3 [A new clause.|blue underline on blue]",
         "Inserted, Page 2, ¶ 3. A new clause."},
        {"deletedByOCR", 3,
         "red bar, tint 0.05 | p. 1 ¶ 3 · OCR [An old clause.|red strike on red] | empty",
         "Deleted, Page 1, ¶ 3. An old clause."},
        {"movedFrom", 4,
         "green bar, tint 0.05 | p. 1 ¶ 4 · Moved to p. 3 ¶ 5 [Moving words.|green strike on red] "
         "| empty",
         "Moved away from Page 1, ¶ 4. Moving words."},
        {"movedTo", 6,
         "green bar, tint 0.05 | empty | p. 3 ¶ 5 · Moved from p. 1 ¶ 4 [Moving words|green][ "
         "here.|blue underline on blue]",
         "Moved here from Page 1, ¶ 4. Moving words inserted: here.; "},
        {"changeWithoutSegments", 7,
         "orange bar, tint 0.05 | p. 1 ¶ 7 (no text) | p. 1 ¶ 7 (no text)",
         "Changed, Page 1, ¶ 7. "},
    };
    for (const auto& k : cases) {
        // Change 0 is selected, and only row 1 carries it, so that row alone has the 0.1 tint; the
        // other changed rows stay at 0.05.
        const SideBySideRow row = sideBySideRow(*c, k.row, 0, u"");
        EXPECT_EQ(describe(row), k.look) << k.name;
        EXPECT_EQ(row.label, k.label) << k.name;
        EXPECT_EQ(row.leadingBar(), row.change.has_value()) << k.name;
    }
}

TEST(SideBySideRows, AMoveIsSelectedInBothRows) {
    const auto c = kindsComparison();
    // The part before the first " | " is the look of the row without its cells. Selecting change 3
    // has to mark the row the words left as well as the one they reached.
    EXPECT_EQ(describe(sideBySideRow(*c, 4, 3, u"")).section(" | ", 0, 0),
              "green bar, tint 0.1, selected");
    EXPECT_EQ(describe(sideBySideRow(*c, 6, 3, u"")).section(" | ", 0, 0),
              "green bar, tint 0.1, selected");

    // Starting on change 0 gives the model an old row to clear when the selection moves to change
    // 3.
    Window w(c, 0);
    SideBySideRows rows(&w.app, c);
    QList<int> repainted;
    QObject::connect(&rows, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& top, const QModelIndex&, const QList<int>& roles) {
                         // Only the selected role may be announced, because the text of a row does
                         // not change with the selection.
                         EXPECT_EQ(roles, QList<int>{kRowSelectedRole});
                         repainted << top.row();
                     });
    w.app.setSelected(3);
    EXPECT_EQ(repainted, (QList<int>{1, 4, 6})) << "the old row, then both rows of the move";
    EXPECT_TRUE(rows.index(4).data(kRowSelectedRole).toBool());
    EXPECT_TRUE(rows.index(6).data(kRowSelectedRole).toBool());
    // Row 5 is unchanged and leads to no change, so it offers nothing to press, although it lies
    // between the two rows of the move.
    EXPECT_FALSE(rows.index(5).data(kRowPressableRole).toBool());
    EXPECT_TRUE(rows.index(6).data(kRowPressableRole).toBool());
}

TEST(SideBySideRows, SearchMarksEveryMatchOnEitherSide) {
    const auto c = kindsComparison();
    // The spaces around the search are dropped and case is ignored. Nothing is selected here,
    // since the search must work without a selection.
    const SideBySideRow row = sideBySideRow(*c, 1, std::nullopt, u" RENT ");
    EXPECT_EQ(describe(row.left->text).left(20), "[The ][rent|on accen");
    // Each pair is a start and a length: "rent" begins after the four characters of "The " and is
    // four long.
    EXPECT_EQ(searchMatches(row.right->text.text, u" rent "),
              (QList<std::pair<qsizetype, qsizetype>>{{4, 4}}));
    EXPECT_TRUE(searchMatches("aaaa", u"   ").isEmpty());
}

TEST(InlineParagraphs, CaptionTextAndLabel) {
    // A segment without an op counts as equal text, which is why these words come out unstyled.
    RedlineParagraph same{.id = 0, .segments = {{.text = "Plain words."}}};
    RedlineParagraph noteOnly{.id = 1,
                              .role = Row::Role::movedTo,
                              .segments = {{.text = "Moved"}},
                              .change = 2,
                              .note = "Moved from p. 1"};
    RedlineParagraph bare{.id = 2,
                          .role = Row::Role::changed,
                          .segments = {{.text = "Keep"}, {.op = Op::deleted, .text = " gone"}},
                          .change = 3};
    RedlineParagraph heading{
        .id = 3, .segments = {{.text = "Title"}}, .label = "p. 1 ¶ 1", .isHeading = true};

    const InlineParagraph plain = inlineParagraph(same, 2, u"WORDS");
    EXPECT_FALSE(plain.hasCaption());
    EXPECT_FALSE(plain.selected);
    EXPECT_EQ(describe(plain.text), "[Plain ][words|on accent][.]");
    EXPECT_EQ(plain.label, "Plain words.");

    // The note does not fill the caption, yet it is enough for the spoken label. The label puts a
    // full stop after the paragraph's own label, then the note, then the text; with the first
    // missing, the stop is left at the front.
    const InlineParagraph moved = inlineParagraph(noteOnly, 2, u"");
    EXPECT_TRUE(moved.selected);
    EXPECT_FALSE(moved.caption);
    EXPECT_EQ(moved.note, "Moved from p. 1");
    EXPECT_EQ(describe(moved.text), "[Moved|green]");
    EXPECT_EQ(moved.label, ". Moved from p. 1 Moved");

    const InlineParagraph changed = inlineParagraph(bare, 2, u"");
    EXPECT_EQ(describe(changed.text), "[Keep][ gone|red strike on red]");
    // Neither label nor note is set here, so the stop is followed by two spaces before the text.
    EXPECT_EQ(changed.label, ".  Keep deleted: gone; ");

    EXPECT_TRUE(inlineParagraph(heading, std::nullopt, u"").heading);
    // A paragraph without a change gets no such prefix, so an empty one has an empty label and not
    // a lone full stop.
    EXPECT_EQ(inlineParagraph(RedlineParagraph{}, std::nullopt, u"").label, "");
}

TEST(SideBySideView, ClicksSelectOnlyRowsWithAChange) {
    Window w(kindsComparison(), 0);
    w.showSideBySide();
    // Counts the signals, which tells a second click on the selected row from a new selection; the
    // selected value would be 1 in both cases.
    QSignalSpy selections(&w.app, &AppModel::selectedChanged);

    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.inRow(2, 20));
    EXPECT_EQ(w.app.selected(), 1) << "the empty left cell of the inserted row";
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.inRow(2, 700));
    EXPECT_EQ(selections.count(), 1) << "the selected row clicked again";

    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.inRow(0, 600));
    EXPECT_EQ(w.app.selected(), 1) << "an unchanged row";
    // Row 3 carries change 2. The whole row takes the click, even on the side that has no cell.
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.inRow(3, 900));
    EXPECT_EQ(w.app.selected(), 2) << "the empty right cell of the deleted row";
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, QPoint(10, 590));
    EXPECT_EQ(w.app.selected(), 2) << "below the last row";
}

// The view opens on row 3001 and then has to find row 401, far above it. Under reduced motion the
// scroll bar is at its goal as soon as setSelected() returns, so nothing is awaited here.
TEST(SideBySideView, OpensCentredOnTheSelectionAndFollowsIt) {
    Window w(longComparison(2000), 1500);
    w.showSideBySide();
    const int row = w.app.comparison()->changes()[1500].row;
    EXPECT_LE(std::abs(w.centreOffset(row)), 2);

    w.app.setSelected(200);
    const int next = w.app.comparison()->changes()[200].row;
    EXPECT_LE(std::abs(w.centreOffset(next)), 2) << "reduced motion jumps";
    const int value = w.view->verticalScrollBar()->value();
    // Clearing the selection must leave the reader in place. So must an index past the last
    // change, 1999, which has no row to go to.
    w.app.setSelected(std::nullopt);
    w.app.setSelected(5000); // outside the comparison
    EXPECT_EQ(w.view->verticalScrollBar()->value(), value);
}

TEST(SideBySideView, GlidesToTheSelectionUnderFullMotion) {
    Window w(longComparison(2000), std::nullopt, Motion::full);
    w.showSideBySide();
    EXPECT_EQ(w.view->verticalScrollBar()->value(), 0) << "nothing selected, nothing to centre";
    w.app.setSelected(1800);
    // Checked before the event loop runs again: the glide must have begun by the time
    // setSelected() returns.
    EXPECT_TRUE(w.view->isGliding());
    const int row = w.app.comparison()->changes()[1800].row;
    // Keeps the event loop running so the glide can advance, and allows ten times its nominal
    // length for a slow machine. The position is compared only after the glide has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!w.view->isGliding(), 10 * kFollowScrollMs);
    EXPECT_LE(std::abs(w.centreOffset(row)), 2);
}

// The same layout object must survive the search. Highlights are therefore a matter of painting,
// and typing in the search field does not cost a new layout for the rows.
TEST(SideBySideView, ASearchRepaintsWithoutLayingRowsOutAgain) {
    Window w(longComparison(100));
    w.showSideBySide();
    const RowLayout* before = w.view->layoutOf(3);
    w.app.setSearch("words");
    // Paints at once, without waiting for the event loop, so a layout rebuilt during painting
    // would be seen by the next check.
    w.view->viewport()->repaint();
    EXPECT_EQ(w.view->layoutOf(3), before);
}

TEST(SideBySideView, ADoubleClickOpensTheCellTextForCopying) {
    Window w(kindsComparison());
    w.showSideBySide();
    // x = 700 is in the right cell, so the editor holds the revised wording, without the deleted
    // 1,200.
    QTest::mouseDClick(w.view->viewport(), Qt::LeftButton, {}, w.inRow(1, 700));
    QTextEdit* editor = w.view->textEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_EQ(editor->toPlainText(), "The rent is 1,350 dollars.");
    // Escape ends the editor, so `editor` must not be used after this line.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(w.view->textEditor(), nullptr);
}

TEST(SideBySideView, RowsReadTheirLabels) {
    // Change 3 is the move, so both row 4 and row 6 have to report themselves as selected.
    Window w(kindsComparison(), 3);
    w.showSideBySide();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.view);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 8);
    QAccessibleInterface* moved = list->child(6);
    EXPECT_EQ(moved->text(QAccessible::Name),
              "Moved here from Page 1, ¶ 4. Moving words inserted: here.; ");
    EXPECT_TRUE(moved->state().selected);
    EXPECT_TRUE(list->child(4)->state().selected);
    EXPECT_EQ(moved->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    // An unchanged row has no press action, just as a mouse click on it selects nothing.
    EXPECT_TRUE(list->child(0)->actionInterface()->actionNames().isEmpty());
    // Pressing through accessibility takes the same effect as a click: row 2 carries change 1.
    list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.app.selected(), 1);
}

// Whether text is drawn in `band` of `image`: some pixels well away from the
// background.
bool drawsText(const QImage& image, const QRect& band) {
    // The top left pixel stands for the background, so the band must start on a spot without text.
    // The difference is taken as an absolute value, so light text on dark counts as well as dark
    // on light.
    const QColor background = image.pixelColor(band.topLeft());
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (std::abs(image.pixelColor(x, y).lightness() - background.lightness()) > 60)
                return true;
    return false;
}

TEST(SideBySideView, AnEmptyComparisonShowsTheHeaderAndNoRows) {
    Window w(longComparison(0));
    w.showSideBySide();
    EXPECT_EQ(w.view->rowCount(), 0);
    const QImage image = w.sideBySide->grab().toImage();
    const QRect header = w.sideBySide->columnHeaderRect();
    // The halves are tested apart, so a header with only one of its two titles would fail.
    const int half = header.width() / 2;
    EXPECT_TRUE(drawsText(image, QRect(0, 0, half, header.height()))) << "Original";
    EXPECT_TRUE(drawsText(image, QRect(half, 0, half, header.height()))) << "Revised";
    EXPECT_LE(header.bottom(), w.view->geometry().top()) << "the rows start under the header";
}

// Every accessible name under `node`, depth first.
void collectNames(QAccessibleInterface* node, QStringList& names) {
    // The node must not be null, which the caller checks first; null children are skipped. The
    // node's own name is included along with those below it.
    names << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* child = node->child(i))
            collectNames(child, names);
}

// The column header is decoration: assistive technology meets no element
// that reads "Original" or "Revised" (the rows say which side they show).
TEST(SideBySideView, TheColumnHeaderIsHiddenFromAssistiveTechnology) {
    Window w(kindsComparison(), 3);
    w.showSideBySide();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(w.sideBySide.get());
    ASSERT_NE(view, nullptr);
    QStringList names;
    collectNames(view, names);
    EXPECT_FALSE(names.contains("Original")) << names.join(" | ").toStdString();
    EXPECT_FALSE(names.contains("Revised")) << names.join(" | ").toStdString();
    // An empty tree would pass the two checks above, so a known row must be found as well.
    EXPECT_TRUE(names.contains("Moved here from Page 1, ¶ 4. Moving words inserted: here.; "))
        << "the rows are still read";
}

// Change 1500 is already selected, yet this view opens at the top, unlike the side-by-side one.
// Only a selection made afterwards scrolls it. Paragraphs follow the rows one for one here, so the
// change's row also serves as the paragraph index.
TEST(InlineRedlineView, StartsAtTheTopAndCentresLaterSelections) {
    Window w(longComparison(2000), 1500);
    w.showInline();
    EXPECT_EQ(w.view->verticalScrollBar()->value(), 0);
    w.app.setSelected(1000);
    EXPECT_LE(std::abs(w.centreOffset(w.app.comparison()->changes()[1000].row)), 2);
}

TEST(InlineRedlineView, ClicksInsideTheColumnSelect) {
    Window w(kindsComparison(), 0);
    w.showInline();
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.inRow(2, 500));
    EXPECT_EQ(w.app.selected(), 1);
    // The column takes 820 of the roughly 1000 pixels, so x = 500 above is inside it and x = 50 is
    // in the margin. Row 3 has a change, so only the position can make this click count for
    // nothing.
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.inRow(3, 50));
    EXPECT_EQ(w.app.selected(), 1) << "beside the 820-pixel column";
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.inRow(0, 500));
    EXPECT_EQ(w.app.selected(), 1) << "an unchanged paragraph";

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "Lease terms");
    // Change 1 is selected and belongs to this paragraph, but the inline view reports neither a
    // selected state nor a press action for it.
    EXPECT_FALSE(list->child(2)->state().selected) << "paragraphs carry no traits";
    EXPECT_TRUE(list->child(2)->actionInterface()->actionNames().isEmpty());
}

TEST(InlineRedlineView, FollowsANewRedline) {
    Window w(kindsComparison());
    w.showInline();
    EXPECT_EQ(w.view->rowCount(), 8);
    // A different length from the first redline, so rows left over from the old one would show in
    // the count: 30 changes give 60 rows in place of 8.
    const auto longer = longComparison(30);
    w.app.setComparison(longer);
    w.app.setRedline(redline(*longer));
    w.view->viewport()->repaint();
    EXPECT_EQ(w.view->rowCount(), 60);
}
