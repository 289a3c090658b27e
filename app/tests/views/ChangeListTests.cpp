/*
 * Drives the two change sidebars, for documents and for spreadsheets, as real widgets and checks
 * both what they show and what they write back to their models. A test opens the view, then sets a
 * comparison, filter, search or selection on the model, or clicks and types in the frame and the
 * row list, and reads the effect on the other side. Title, chips, footer and placeholder belong to
 * the shared SidebarFrame, which two tests exercise alone for its chip widths. open() has to come
 * first, as frame() dereferences the view it creates.
 */
#include "SheetViewFixtures.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "tests/models/ModelFakes.h"
#include "views/common/ChangeRowList.h"
#include "views/common/CountChip.h"
#include "views/common/EmptyStateView.h"
#include "views/common/SidebarFrame.h"
#include "views/common/TextStyles.h"
#include "views/documents/ChangeListView.h"
#include "views/sheets/SheetChangeListView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <tuple>

using namespace vellumet;
using namespace vellumet::views;
using models::AppModel;
using models::Seams;
using models::SheetModel;

namespace {

// Shared instances, so the scrolling test can tell its two cases apart by comparing pointers.
// Reduced motion is what open() uses unless told otherwise.
const auto kReduced = std::make_shared<const FixedMotionPreference>(Motion::reduced);
const auto kFull = std::make_shared<const FixedMotionPreference>(Motion::full);

// `count` paragraphs, each changed in turn: inserted, deleted, edited and
// moved; every third with a changed amount; every fifth in a table.
std::shared_ptr<const Comparison> documentComparison(int count) {
    // Ids equal positions, so in an unfiltered list a row number is also its change's id. Id 6
    // shows the rules together: 6 % 4 = 2 makes it an edit, 6 % 3 = 0 adds the amount, and it
    // stands on page 1 + 6 / 10 = 1 as paragraph 7.
    QList<Change> changes;
    for (int id = 0; id < count; ++id) {
        // Relies on the enum running inserted, deleted, modified, moved from 0; the filters and
        // expected counts in the tests assume this cycle.
        Change c{.id = id, .kind = Change::Kind(id % 4)};
        const Block block{
            .id = id,
            .kind = id % 5 == 4 ? BlockKind::tableCell(1, id, 1) : BlockKind::paragraph(),
            .text = QStringLiteral("Paragraph %1 about the rent of the studio").arg(id),
            .page = 1 + id / 10,
            .paragraph = 1 + id};
        // An insertion has no old block and a deletion no new one; edits and moves carry the same
        // block on both sides.
        if (c.kind != Change::Kind::inserted)
            c.old = block;
        if (c.kind != Change::Kind::deleted)
            c.new_ = block;
        // Both conditions must hold, so twelve changes contain a single amount, at id 6.
        if (id % 3 == 0 && c.kind == Change::Kind::modified)
            c.numberChanges.append(
                NumberChange{.old = "1,200", .new_ = "1,450", .kind = NumberKind::amount});
        changes.append(c);
    }
    return std::make_shared<const Comparison>(ExtractedDocument{}, ExtractedDocument{},
                                              CompareOptions{}, QList<Row>{}, changes,
                                              QDateTime::currentDateTime());
}

class DocumentListTest : public ::testing::Test {
protected:
    // Declared before the view and so destroyed after it, since the view is given a pointer to
    // this model.
    AppModel model{false, Seams{.runner = std::make_shared<models::testing::ImmediateRunner>()}};
    std::unique_ptr<ChangeListView> view;

    // Showing the view and processing events gives it real geometry and makes isVisible()
    // meaningful. A second call within a test replaces the view while the model keeps its state.
    void open(std::shared_ptr<const MotionPreference> motion = kReduced) {
        view = std::make_unique<ChangeListView>(&model, std::move(motion));
        view->resize(310, 520);
        view->show();
        QApplication::processEvents();
    }
    SidebarFrame& frame() { return *view->frame(); }
    ChangeRowList& list() { return *view->list(); }
    // The rows painted as selected.
    QList<int> selectedRows() {
        // Reads the rows' own role instead of model.selected(), so a row left highlighted after
        // the model dropped its selection is caught.
        QList<int> rows;
        for (int r = 0; r < list().model()->rowCount(); ++r)
            if (list().model()->index(r, 0).data(kRowSelectedRole).toBool())
                rows << r;
        return rows;
    }
    // Where a row's middle stands, from the viewport's middle.
    int offCentre(int row) {
        return list().rowRect(row).center().y() - list().viewport()->height() / 2;
    }
    bool rowShowsWhole(int row) { return list().viewport()->rect().contains(list().rowRect(row)); }
};

TEST_F(DocumentListTest, WithoutAComparisonOnlyItsPlaceholderShowsAndAFocusRequestIsConsumed) {
    open();
    EXPECT_TRUE(frame().noComparisonPlaceholder()->isVisible());
    EXPECT_EQ(frame().noComparisonPlaceholder()->title(), "No comparison yet");
    EXPECT_EQ(frame().noComparisonPlaceholder()->symbolName(), "doc.on.doc");
    EXPECT_FALSE(frame().searchField()->isVisible());
    EXPECT_FALSE(frame().footer()->isVisible());
    // The request is taken and reset even though the search field is hidden; left set, it would
    // still be pending when a comparison arrives.
    model.setFocusSearch(true);
    EXPECT_FALSE(model.focusSearch());
}

TEST_F(DocumentListTest, TitlesCountEveryChangeWhateverTheFilter) {
    open();
    // 0 and 1 pin the plural. The filter goes back to all each time, so the next comparison starts
    // unfiltered.
    for (const auto& [count, title] :
         {std::pair(0, "0 changes"), std::pair(1, "1 change"), std::pair(12, "12 changes")}) {
        model.setComparison(documentComparison(count));
        model.setFilter(ChangeFilter::moved);
        EXPECT_EQ(frame().title()->text(), title) << count;
        model.setFilter(ChangeFilter::all);
    }
}

// The same text, or none at all on either side (scans read without
// recognition): only the first is "the same".
TEST_F(DocumentListTest, WithoutChangesTheListAreaSaysNoDifferencesOrNoText) {
    // It takes two sides without text to reach "No text to compare". Text against a scan reads as
    // no differences here because the comparison is handed in with an empty change list.
    const ExtractedDocument text = ExtractedDocument::plainText("Rent", "a.txt");
    const ExtractedDocument scan("scan.pdf", SourceFormat::pdf, {}, 1, false, {}, {});
    const struct {
        const char* row;
        ExtractedDocument old, new_;
        bool ocr;
        const char* shown; // title | symbol | description
    } rows[] = {
        {"the same text", text, text, false,
         "No differences | checkmark.seal | The text of the two documents is the same with the "
         "current ignore options."},
        {"one side without text", text, scan, false,
         "No differences | checkmark.seal | The text of the two documents is the same with the "
         "current ignore options."},
        {"two scans, recognition off", scan, scan, false,
         "No text to compare | doc.text | Neither document has any text to compare. Scanned "
         "pages are read with Read Scanned Pages with OCR turned on."},
        {"two scans, recognition on", scan, scan, true,
         "No text to compare | doc.text | Neither document has any text to compare."},
    };
    open();
    for (const auto& r : rows) {
        // useOCR is the one option that varies: with recognition already on, the description
        // leaves out the advice to turn it on.
        model.setComparison(std::make_shared<const Comparison>(
            r.old, r.new_, CompareOptions{.useOCR = r.ocr}, QList<Row>{}, QList<Change>{},
            QDateTime::currentDateTime()));
        EXPECT_TRUE(frame().placeholder()->isVisible()) << r.row;
        EXPECT_EQ(frame().placeholder()->title() + " | " + frame().placeholder()->symbolName() +
                      " | " + frame().placeholder()->description(),
                  QString::fromUtf8(r.shown))
            << r.row;
        for (int i = 0; i < frame().chipCount(); ++i)
            EXPECT_EQ(frame().chip(i)->count(), 0);
        EXPECT_EQ(frame().footer()->text(), "0 changes");
        EXPECT_EQ(frame().footer()->accessibleName(), "Change 0 changes");
    }
}

TEST_F(DocumentListTest, AChipChoosesItsFilterThePickerFollowsAndASecondClickShowsAll) {
    open();
    model.setComparison(documentComparison(12));
    // The index depends on the order of the chips, so the title is asserted before the chip is
    // used. The picker calls the same filter "Edits".
    CountChip& edited = *frame().chip(2);
    ASSERT_EQ(edited.title(), "Edited");
    QTest::mouseClick(&edited, Qt::LeftButton);
    EXPECT_EQ(model.filter(), ChangeFilter::modified);
    EXPECT_EQ(frame().picker()->currentText(), "Edits");
    EXPECT_TRUE(edited.isActive());
    EXPECT_EQ(edited.accessibleDescription(), "Shows all changes");
    QTest::mouseClick(&edited, Qt::LeftButton);
    EXPECT_EQ(model.filter(), ChangeFilter::all);
    EXPECT_EQ(frame().picker()->currentText(), "All Changes");
    EXPECT_FALSE(edited.isActive());

    // setCurrentIndex() does not emit activated(), which Qt reserves for a user's choice, so the
    // test emits it itself. The cast also pins that the picker's entries stand in the order of
    // ChangeFilter.
    frame().picker()->setCurrentIndex(int(ChangeFilter::moved));
    emit frame().picker()->activated(int(ChangeFilter::moved));
    EXPECT_EQ(model.filter(), ChangeFilter::moved);
    EXPECT_TRUE(frame().chip(3)->isActive());
}

TEST_F(DocumentListTest, AChipCountingNothingStillFiltersToNoMatchingChanges) {
    open();
    model.setComparison(documentComparison(3)); // inserted, deleted, edited
    // Ids 0 to 2 stop short of the moved kind, so this chip counts 0 and must still react to a
    // click.
    CountChip& moved = *frame().chip(3);
    EXPECT_EQ(moved.count(), 0);
    QTest::mouseClick(&moved, Qt::LeftButton);
    EXPECT_EQ(model.filter(), ChangeFilter::moved);
    EXPECT_TRUE(frame().placeholder()->isVisible());
    EXPECT_EQ(frame().placeholder()->title(), "No matching changes");
    EXPECT_EQ(frame().placeholder()->description(), "Try another filter or search.");
    EXPECT_EQ(frame().title()->text(), "3 changes");
}

TEST_F(DocumentListTest, TheClearButtonShowsWhileThereIsTextAndKeepsTheFocus) {
    open();
    model.setComparison(documentComparison(12));
    QLineEdit& search = *frame().searchField();
    // Focus is given first, so that the check after the click on the clear button proves the
    // button did not take it.
    search.setFocus();
    EXPECT_FALSE(frame().clearButton()->isVisible());
    QTest::keyClicks(&search, "r");
    EXPECT_TRUE(frame().clearButton()->isVisible());
    EXPECT_EQ(model.search(), "r");
    QTest::keyClick(&search, Qt::Key_Backspace);
    EXPECT_FALSE(frame().clearButton()->isVisible());
    EXPECT_EQ(model.search(), "");

    // The button follows the raw text, not a trimmed search.
    QTest::keyClicks(&search, " ");
    EXPECT_TRUE(frame().clearButton()->isVisible()) << "a space is text";
    QTest::mouseClick(frame().clearButton(), Qt::LeftButton);
    EXPECT_EQ(model.search(), "");
    EXPECT_EQ(search.text(), "");
    EXPECT_FALSE(frame().clearButton()->isVisible());
    EXPECT_TRUE(search.hasFocus());
    EXPECT_EQ(frame().clearButton()->accessibleName(), "Clear search");
    EXPECT_EQ(search.accessibleName(), "Search changes");
    EXPECT_EQ(search.placeholderText(), "Search changes");
}

TEST_F(DocumentListTest, ASearchMatchingNothingDropsTheSelectionAndClearedBringsTheRowsBack) {
    open();
    model.setComparison(documentComparison(400));
    model.setSelected(300);
    QTest::keyClicks(frame().searchField(), "nowhere to be found");
    EXPECT_EQ(frame().placeholder()->title(), "No matching changes");
    EXPECT_EQ(model.selected(), std::nullopt) << "no view frames a change the list hides";
    QTest::mouseClick(frame().clearButton(), Qt::LeftButton);
    ASSERT_TRUE(list().isVisible());
    // All rows are back, so id and row number agree again. The selection is not restored with
    // them, and the footer returns to the plain count.
    EXPECT_EQ(view->rowOf(300), 300);
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_EQ(frame().footer()->text(), "400 changes");
}

// The selection hidden by a filter stayed framed in the document views; it
// is dropped instead, so nothing shows it selected when the filter goes.
TEST_F(DocumentListTest, AFilterHidingTheSelectionDropsItAndCountsTheRows) {
    open();
    model.setComparison(documentComparison(12));
    model.setSelected(1); // deleted
    // Id 1 is the second row; with a selection the footer gives its position.
    EXPECT_EQ(frame().footer()->text(), "2 of 12");
    EXPECT_EQ(frame().footer()->accessibleName(), "Change 2 of 12");
    // The insertions are ids 0, 4 and 8. Id 1 is not among them, so the selection goes and the
    // footer counts the three rows left.
    model.setFilter(ChangeFilter::inserted);
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_EQ(frame().footer()->text(), "3 changes");
    EXPECT_EQ(model.selected(), std::nullopt);
    model.setFilter(ChangeFilter::all);
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_EQ(frame().footer()->text(), "12 changes");
}

TEST_F(DocumentListTest, ClicksAndArrowKeysWriteTheSelectionAndRowsSpeakTheirChange) {
    open();
    model.setComparison(documentComparison(12));
    model.setSelected(std::nullopt);
    list().layOutVisibleRows();
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().rowRect(2).center());
    EXPECT_EQ(model.selected(), 2);
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(model.selected(), 3);
    QTest::keyClick(&list(), Qt::Key_Up);
    QTest::keyClick(&list(), Qt::Key_Up);
    EXPECT_EQ(model.selected(), 1);
    // Id 6 is the edit with an amount, so one spoken line covers kind, place and number change.
    EXPECT_EQ(list().model()->index(6, 0).data(Qt::AccessibleTextRole).toString(),
              "Changed, Page 1, ¶ 7. Amount 1,200 changed to 1,450");
}

TEST_F(DocumentListTest, ASelectionMadeElsewhereScrollsTheLeastAndGlidesUnderFullMotion) {
    for (const auto& motion : {kReduced, kFull}) {
        open(motion);
        model.setComparison(documentComparison(400));
        model.setSelected(0);
        // The bar is put at the top explicitly, so that moving on to id 1, already in view, must
        // leave it at 0.
        list().verticalScrollBar()->setValue(0);
        model.move(+1);
        EXPECT_EQ(list().verticalScrollBar()->value(), 0) << "a row in view does not scroll";
        model.setSelected(120);
        // Checked before the wait below, which lasts until the glide has ended and the row's
        // position is final.
        if (motion == kFull) {
            EXPECT_TRUE(list().isGliding());
        }
        QTRY_VERIFY(!list().isGliding());
        EXPECT_TRUE(rowShowsWhole(120));
        // QRect::bottom() is the last pixel row inside the rectangle, hence height - 1.
        EXPECT_EQ(list().rowRect(120).bottom(), list().viewport()->height() - 1)
            << "least movement: the row comes in at the bottom edge";
        model.setSelected(std::nullopt);
        EXPECT_TRUE(rowShowsWhole(120)) << "no selection scrolls nothing";
    }
}

TEST_F(DocumentListTest, ReplacingTheRowsNeverClearsTheModelsSelection) {
    open();
    model.setComparison(documentComparison(12));
    model.setSelected(5); // deleted
    // Id 5 matches this search and, 5 % 4 being 1, the deleted filter as well, so it stays listed
    // throughout. Losing it would mean that swapping the list's rows was written back to the model
    // as a deselection.
    model.setSearch("Paragraph 5");
    model.setFilter(ChangeFilter::deleted);
    model.setComparison(documentComparison(12));
    model.setSearch("");
    EXPECT_EQ(model.selected(), 5);
}

TEST_F(DocumentListTest, AShorterComparisonIsListedBeforeAnyoneHearsOfIt) {
    // Compared again with fewer changes (an option turned on) while the last
    // change is selected: the list must never lay out the old rows against
    // the new comparison.
    open();
    model.setComparison(documentComparison(9));
    // Id 8 has no counterpart among the three changes to come, so a leftover row or selection
    // would point past the end of the new list.
    model.setSelected(8);
    QStringList announced;
    // Connected after the view's own connection, so it sees what the view
    // made of the announcement.
    QObject::connect(&model, &AppModel::comparisonChanged, [&] {
        announced << QStringLiteral("%1 rows of %2 changes")
                         .arg(list().model()->rowCount())
                         .arg(model.comparison()->changes().size());
    });
    model.setComparison(documentComparison(3));
    QApplication::processEvents();
    EXPECT_EQ(announced, QStringList{"3 rows of 3 changes"});
    EXPECT_EQ(frame().footer()->text(), "3 changes");
}

// Runs of pixels in the hue of `colour` along a line of `image`, from `from`
// in steps of `step`, `count` pixels: how many lines of a drawing in that
// colour the line crosses.
int colouredRuns(const QImage& image, const QColor& colour, QPoint from, QPoint step, int count) {
    // Grey background and text have no saturation; the drawing much.
    constexpr int kSaturated = 60;
    constexpr int kSameHue = 15;
    int runs = 0;
    bool inRun = false;
    for (QPoint p = from; count-- > 0; p += step) {
        const QColor c = image.pixelColor(p);
        const bool coloured =
            c.hslSaturation() > kSaturated && std::abs(c.hslHue() - colour.hslHue()) < kSameHue;
        // Counts a run where it begins: grey, purple, purple, grey, purple gives 2. Grey pixels
        // have a hue of -1, but the saturation test has already ruled them out.
        runs += coloured && !inRun;
        inRun = coloured;
    }
    return runs;
}

// The table-cell mark of a change row reads as a table, not a dot: some
// line across it meets the four lines of its three columns with cells
// between them, and some line down it the four lines of its rows.
TEST_F(DocumentListTest, TheTableMarkIsDrawnLargeEnoughToShowItsCells) {
    open();
    model.setComparison(documentComparison(5)); // the fifth change is in a table
    list().viewport()->repaint();
    // Row rectangles index straight into this image, which holds while one logical pixel is one
    // image pixel.
    const QImage rows = list().viewport()->grab().toImage();
    const QRect row = list().rowRect(4);
    const QColor purple = resolved(WindowColor::formulaChange, list().palette());
    // The best line counts, as the mark's place in the row is not known: a line along a border
    // meets one long run, while one through the cells meets four. A filled dot would give 1 at
    // most.
    int across = 0;
    int down = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        across = std::max(across, colouredRuns(rows, purple, {row.left(), y}, {1, 0}, row.width()));
    for (int x = row.left(); x <= row.right(); ++x)
        down = std::max(down, colouredRuns(rows, purple, {x, row.top()}, {0, 1}, row.height()));
    EXPECT_EQ(across, 4);
    EXPECT_EQ(down, 4);
}

TEST_F(DocumentListTest, EveryFocusRequestFocusesTheSearchField) {
    open();
    model.setComparison(documentComparison(12));
    // A widget gets the keyboard focus only while its window is active.
    QApplication::setActiveWindow(view.get());
    // Two rounds with the focus moved away in between: the flag has to be reset after the first,
    // or setting it again would be no change to react to.
    for (int request = 0; request < 2; ++request) {
        list().setFocus();
        model.setFocusSearch(true);
        EXPECT_FALSE(model.focusSearch());
        QTRY_VERIFY(frame().searchField()->hasFocus());
    }
}

TEST(SidebarFrameTest, ChipColumnsAdaptToTheWidth) {
    SidebarFrame frame({.filterLabels = {"All"}},
                       {{.title = "A"}, {.title = "B"}, {.title = "C"}, {.title = "D"}},
                       new QWidget);
    frame.setHasComparison(true);
    // The widths sit on the limits for columns of at least 84 with gaps of 6: two need 2 * 84 + 6
    // = 174, so 173 still gives one, and three need 3 * 84 + 2 * 6 = 264.
    for (const auto& [width, columns] :
         {std::pair(84, 1), std::pair(173, 1), std::pair(174, 2), std::pair(264, 3)}) {
        // The frame is never shown, so the grid is sized by hand, with the height it asks for at
        // that width.
        frame.chipGrid()->resize(width, frame.chipGrid()->heightForWidth(width));
        EXPECT_EQ(frame.chipGrid()->columnCount(), columns) << width;
        EXPECT_GE(frame.chip(0)->width(), 84) << width;
    }
}

// Counts of six digits in the sidebar's ideal width: every count is drawn
// whole and the title beside it fits, whole or cut with an ellipsis; a count
// too wide for the narrowest column takes fewer, wider columns.
TEST(SidebarFrameTest, LargeCountsShowWholeAndTheirTitlesFitBesideThem) {
    const QStringList titles = {"Inserted", "Deleted", "Edited", "Moved", "Numbers", "Table cells"};
    QList<SidebarChip> chips;
    for (const QString& title : titles)
        chips << SidebarChip{.title = title};
    SidebarFrame frame({.filterLabels = {"All"}}, chips, new QWidget);
    frame.setHasComparison(true);
    const QFontMetrics count(textFont(TextStyle::callout, QFont::Bold));
    const QFontMetrics title(textFont(TextStyle::caption));
    // By the widths pinned in the test before, 286 has room for three columns and 236 for two.
    // 2000000000 has ten digits and still fits a 32-bit int.
    for (const auto& [row, counts, width] : {
             std::tuple("six digits", QList<int>{200000, 160000, 3, 12, 0, 7}, 286),
             std::tuple("ten digits", QList<int>{2000000000, 1, 1, 1, 1, 1}, 286),
             std::tuple("narrowest sidebar", QList<int>{200000, 160000, 999999, 1, 1, 1}, 236),
         }) {
        for (int i = 0; i < frame.chipCount(); ++i)
            frame.setChipCount(i, counts[i]);
        frame.chipGrid()->resize(width, frame.chipGrid()->heightForWidth(width));
        frame.chipGrid()->refresh(); // hidden, the grid gets no resize event
        for (int i = 0; i < frame.chipCount(); ++i) {
            const CountChip* chip = frame.chip(i);
            const QString shown = chip->shownTitle();
            // Width of the content: the bold count, a gap of 4, the title as shown and 7 of
            // padding on either side.
            const int drawn = count.horizontalAdvance(QString::number(chip->count())) + 4 +
                              title.horizontalAdvance(shown) + 2 * 7;
            EXPECT_LE(drawn, chip->width())
                << row << ": " << chip->count() << " " << shown.toStdString();
            // A cut title must keep at least one character before the ellipsis and be a true
            // beginning: "Table…" passes for "Table cells", a bare "…" fails.
            EXPECT_TRUE(shown == titles[i] || (shown.endsWith(QChar(0x2026)) && shown.size() > 1 &&
                                               titles[i].startsWith(shown.chopped(1))))
                << row << ": " << shown.toStdString();
        }
    }
}

// --- Spreadsheets ---------------------------------------------------------

using sheetfixtures::book;

class SheetListTest : public sheetfixtures::SheetViewTest {
protected:
    // As a member of the derived fixture, the view is destroyed ahead of the base fixture's
    // members.
    std::unique_ptr<SheetChangeListView> view;

    void open() {
        view = std::make_unique<SheetChangeListView>(&app, kReduced);
        view->resize(310, 520);
        view->show();
        QApplication::processEvents();
    }
    SidebarFrame& frame() { return *view->frame(); }
    QStringList chipTitles() {
        QStringList titles;
        // Chips hidden on purpose are left out, as the Formats chip is while formats are not
        // compared. isHidden() does not depend on the window being shown.
        for (int i = 0; i < frame().chipCount(); ++i)
            if (!frame().chip(i)->isHidden())
                titles << QStringLiteral("%1 %2")
                              .arg(frame().chip(i)->count())
                              .arg(frame().chip(i)->title());
        return titles;
    }
};

TEST_F(SheetListTest, WithoutAComparisonOnlyItsPlaceholderShows) {
    open();
    EXPECT_EQ(frame().noComparisonPlaceholder()->title(), "No comparison yet");
    EXPECT_EQ(frame().noComparisonPlaceholder()->symbolName(), "tablecells");
    EXPECT_EQ(frame().noComparisonPlaceholder()->description(),
              "Choose the original and revised spreadsheets, or try the sample.");
    EXPECT_FALSE(frame().picker()->isVisible());
    sheets.setFocusSearch(true);
    EXPECT_FALSE(sheets.focusSearch());
}

TEST_F(SheetListTest, WithoutDifferencesTheListAreaSaysSo) {
    open();
    compare(book("a.xlsx", {{"Data", {{"1"}}}}), book("b.xlsx", {{"Data", {{"1"}}}}));
    EXPECT_EQ(frame().title()->text(), "0 changes");
    EXPECT_EQ(frame().placeholder()->title(), "No differences");
    EXPECT_EQ(frame().placeholder()->description(),
              "The values and formulas of the two workbooks are the same with the current "
              "options.");
    EXPECT_EQ(frame().footer()->accessibleName(), "Change 0 changes");
    EXPECT_EQ(frame().searchField()->placeholderText(), "Search cells, values, formulas");
}

TEST_F(SheetListTest, SectionsFollowTheComparisonsSheetOrderAndRowsSelectThroughTheModel) {
    open();
    // Notes' change comes first in the list, its sheet last.
    const auto value = [](int id, const char* sheet, const char* old, const char* new_) {
        return SheetChange{.id = id,
                           .sheet = sheet,
                           .kind = SheetChangeKind::valueChanged,
                           .newAddress = "A1",
                           .oldValue = old,
                           .newValue = new_,
                           .row = 0,
                           .column = 0};
    };
    // changeIDs ties each sheet to its changes. Ids follow the change list (Notes 0, Summary 1,
    // Data 2) and sections the sheet list, so a view that grouped by change order would put Notes
    // first.
    sheets.setComparison(std::make_shared<const SheetComparison>(
        Workbook{}, Workbook{}, SheetCompareOptions{},
        QList<SheetDiff>{{.name = "Summary", .changeIDs = {1}},
                         {.name = "Data", .changeIDs = {2}},
                         {.name = "Notes", .changeIDs = {0}}},
        QList<SheetChange>{value(0, "Notes", "3", "30"), value(1, "Summary", "1", "10"),
                           value(2, "Data", "2", "20")},
        QDateTime()));
    EXPECT_EQ(view->sectionTitles(), (QStringList{"Summary", "Data", "Notes"}));
    EXPECT_EQ(frame().title()->text(), "3 changes");
    auto& list = *view->list();
    list.layOutVisibleRows();
    EXPECT_FALSE(list.model()->index(0, 0).data(kRowPressableRole).toBool()) << "a header";
    // Cleared first, so that a header click which selected something would be seen.
    sheets.select(std::nullopt);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.rowRect(0).center());
    EXPECT_EQ(sheets.selected(), std::nullopt) << "a header cannot be selected";
    // Each sheet takes a header and one change: Summary rows 0 and 1, Data 2 and 3, Notes 4 and 5.
    const int notes = view->rowOf(0);
    EXPECT_EQ(notes, 5);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.rowRect(notes).center());
    EXPECT_EQ(sheets.selected(), 0);
    EXPECT_EQ(sheets.sheet(), 2) << "select() moves the grid";
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(sheets.selected(), 2) << "Up passes over the Notes header to Data's change";
    EXPECT_EQ(list.model()->index(notes, 0).data(Qt::AccessibleTextRole).toString(),
              "Value changed, Notes A1. 3 → 30");
    // None of the three is a removal, so no change matches. The selection stays in this model,
    // whereas the document model drops one that its filter hides.
    sheets.setFilter(SheetFilter::removed);
    EXPECT_EQ(sheets.selected(), 2) << "new rows select nothing";
}

TEST_F(SheetListTest, TheFormatsChipFollowsTheOptionsAndEachDirectionHasItsChip) {
    open();
    // Against the larger book this one lacks the third row, the third column and the sheet New.
    // Each counts once, hence 3 removed or 3 added.
    const auto small = book("a.xlsx", {{"Data", {{"1", "2"}, {"3", "4"}}}});
    const auto large =
        book("b.xlsx",
             {{"Data", {{"1", "2", "x"}, {"3", "4", "y"}, {"5", "6", "z"}}}, {"New", {{"n"}}}});
    // A row, a column and a sheet each way.
    compare(large, small);
    EXPECT_EQ(chipTitles(),
              (QStringList{"0 Values", "0 Formulas", "0 Added", "3 Removed", "0 Moved"}));
    compare(small, large);
    EXPECT_EQ(chipTitles(),
              (QStringList{"0 Values", "0 Formulas", "3 Added", "0 Removed", "0 Moved"}));
    sheets.updateOptions([](SheetCompareOptions& o) { o.compareFormats = true; });
    EXPECT_TRUE(chipTitles().last().endsWith("Formats"));
    // Index 4 is Moved, which counts 0. The click still filters, leaving an empty list, and a
    // second click lifts the filter.
    QTest::mouseClick(frame().chip(4), Qt::LeftButton);
    EXPECT_EQ(sheets.filter(), SheetFilter::moved);
    EXPECT_EQ(frame().placeholder()->title(), "No matching changes");
    EXPECT_EQ(frame().chip(4)->accessibleDescription(), "Shows all changes");
    QTest::mouseClick(frame().chip(4), Qt::LeftButton);
    EXPECT_EQ(sheets.filter(), SheetFilter::all);
}

TEST_F(SheetListTest, ANewComparisonIsListedBeforeAnyoneHearsOfIt) {
    // Compared again while a search is typed: the list must never show the
    // previous comparison's matches against the new comparison.
    open();
    // Four changed values, ids 0 to 3 in row order; "20" is found in b's alone, which is id 1.
    compare(book("a.xlsx", {{"Data", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}}}),
            book("b.xlsx", {{"Data", {{"a", "10"}, {"b", "20"}, {"c", "30"}, {"d", "40"}}}}));
    sheets.setSearch("20");
    ASSERT_EQ(sheets.visibleChanges(), QList<int>{1});
    sheets.select(1);
    QStringList announced;
    QObject::connect(&sheets, &SheetModel::comparisonChanged, [&] {
        QStringList rows;
        // Each pressable row, so not a section header, is resolved through its change id against
        // the comparison now in the model. That is where stale rows would show.
        for (int r = 0; r < view->list()->model()->rowCount(); ++r)
            if (const QModelIndex index = view->list()->model()->index(r, 0);
                index.data(kRowPressableRole).toBool())
                rows << sheets.comparison()
                            ->changes()[index.data(Qt::UserRole).toInt()]
                            .newValue.value_or("-");
        announced << QStringLiteral("rows [%1] of %2 changes")
                         .arg(rows.join(','))
                         .arg(sheets.comparison()->changes().size());
    });
    // b returns to its old value, so the ids shift: id 1 is now c, with 30. A row left over from
    // the earlier search would announce 30, while "20" itself matches nothing any more.
    sheets.setRevised(
        book("b.xlsx", {{"Data", {{"a", "10"}, {"b", "2"}, {"c", "30"}, {"d", "40"}}}}));
    sheets.compare();
    QApplication::processEvents();
    // Setting the workbook and comparing lead to one announcement, and by then the rows have been
    // replaced.
    EXPECT_EQ(announced, QStringList{"rows [] of 3 changes"});
    EXPECT_EQ(frame().footer()->text(), "0 changes");
}

TEST_F(SheetListTest, EveryFocusRequestFocusesTheSearchField) {
    open();
    compare(book("a.xlsx", {{"Data", {{"1"}}}}), book("b.xlsx", {{"Data", {{"2"}}}}));
    QApplication::setActiveWindow(view.get());
    for (int request = 0; request < 2; ++request) {
        view->list()->setFocus();
        sheets.setFocusSearch(true);
        EXPECT_FALSE(sheets.focusSearch());
        QTRY_VERIFY(frame().searchField()->hasFocus());
    }
}

} // namespace
