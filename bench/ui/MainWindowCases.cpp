// The whole main window at its default size with every view shown: 50,000
// document changes (list, header and side-by-side view) and a workbook pair
// with about 50,000 changed cells (list, header, tabs, grid and inspector).
// Each step runs from the model's write until the window has painted: Next
// Change, a new filter, one search keystroke, the inline redline and back,
// and a switch to the other mode and back.

#include "../SheetPairs.h"
#include "GeneratedComparison.h"
#include "UiBench.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "redline/RedlineParagraph.h"
#include "sheet/SheetCompare.h"
#include "views/common/MotionPreference.h"
#include "views/main/MainWindowContent.h"

namespace vellumet::uibench {

namespace {

constexpr int kChanges = 50'000;
// 20,000 rows of 10 columns, the key column never edited: about 50,000
// changed cells.
constexpr qsizetype kSheetRows = 20'000;
constexpr qsizetype kSheetColumns = 10;

// The pair has no inserted, deleted or moved rows, so the differences come from cell edits alone.
// The edit rate leaves out the key column: 50,000 / (20,000 × 9) is about 0.28 of the remaining
// cells.
std::shared_ptr<const SheetComparison> sheetComparison() {
    const auto [old, revised] = bench::generatedPair(bench::PairShape{
        .rows = kSheetRows,
        .columns = kSheetColumns,
        .edits = double(kChanges) / double(kSheetRows * (kSheetColumns - 1)),
        .inserts = 0,
        .deletes = 0,
        .moves = 0,
    });
    Workbook original{.name = "a.xlsx", .format = SheetFormat::xlsx};
    original.sheets << old;
    Workbook changed{.name = "b.xlsx", .format = SheetFormat::xlsx};
    changed.sheets << revised;
    return std::make_shared<const SheetComparison>(
        SheetComparer::compare(original, changed, SheetCompareOptions{}));
}

// Both comparisons are built before the first step, so their cost is in no figure. The steps share
// one window and one model, and each starts from the selection, filter, search and mode the one
// before it left, so reordering them changes what they measure.
void wholeWindow() {
    const auto comparison = generatedComparison(kChanges);
    const auto sheets = sheetComparison();

    models::AppModel model(false, models::Seams{});
    model.setComparison(comparison);
    model.setRedline(redline(*comparison));
    model.sheets()->setComparison(sheets);
    views::MainWindowContent window(
        &model, nullptr,
        std::make_shared<const views::FixedMotionPreference>(views::Motion::reduced));
    window.resize(kWindowSize);

    // repaint() paints before it returns, so the time covers the write and the paint together.
    // rows() is called after the clock has stopped and counts the state the write produced.
    const auto step = [&](const QString& name, const std::function<void()>& write,
                          const std::function<double()>& rows) {
        const double ms = millis([&] {
            write();
            window.repaint();
        });
        report(QStringLiteral("main_window.") + name, {{"ms", ms}, {"rows", rows()}});
    };
    // Counts listed changes, not the 125,000 rows of the comparison.
    const auto documentRows = [&] { return double(model.filteredChanges().size()); };
    const auto sheetRows = [&] { return double(model.sheets()->visibleChanges().size()); };

    step(
        "documents.first_show", [&] { window.show(); }, documentRows);
    step(
        "documents.next_change", [&] { model.move(+1); }, documentRows);
    // Set outside step(), so the jump to change 25,000 is in no figure and the next one times a
    // single move from there.
    model.setSelected(kChanges / 2);
    settle();
    step(
        "documents.next_change_far", [&] { model.move(+1); }, documentRows);
    step(
        "documents.filter_moved", [&] { model.setFilter(ChangeFilter::moved); }, documentRows);
    step(
        "documents.filter_all", [&] { model.setFilter(ChangeFilter::all); }, documentRows);
    // Only one generated word, tenant, contains these letters, so the longer search that follows
    // adds a letter that rules out no paragraph.
    step(
        "documents.search_keystroke", [&] { model.setSearch("tenan"); }, documentRows);
    step(
        "documents.search_narrowing", [&] { model.setSearch("tenant"); }, documentRows);
    step(
        "documents.search_cleared", [&] { model.setSearch({}); }, documentRows);
    step(
        "documents.inline", [&] { model.setMode(models::ViewMode::inline_); }, documentRows);
    step(
        "documents.side_by_side", [&] { model.setMode(models::ViewMode::sideBySide); },
        documentRows);

    step(
        "mode_switch.to_sheets", [&] { model.setCompareMode(models::CompareMode::spreadsheets); },
        sheetRows);
    step(
        "mode_switch.to_documents", [&] { model.setCompareMode(models::CompareMode::documents); },
        documentRows);
    // Times a return to a mode this window has already shown, unlike the first switch, and leaves
    // the window on spreadsheets, which the sheet steps below need.
    step(
        "mode_switch.to_sheets_again",
        [&] { model.setCompareMode(models::CompareMode::spreadsheets); }, sheetRows);

    models::SheetModel& book = *model.sheets();
    // Stepping as Next Change does, one listed change on.
    const auto nextSheetChange = [&] {
        const QList<int>& listed = book.visibleChanges();
        // The position is -1 when nothing is selected or the selection is not listed, so the step
        // lands on entry 0; from the last entry it wraps to 0 too. The list must not be empty,
        // since its size is the divisor. indexOf searches from the front, so after the far
        // selection a scan of half the list is part of the time.
        const qsizetype at = book.selected() ? listed.indexOf(*book.selected()) : -1;
        book.select(listed[(at + 1) % listed.size()]);
    };
    step("sheets.next_change", nextSheetChange, sheetRows);
    // Untimed, like the far document selection.
    book.select(book.visibleChanges()[book.visibleChanges().size() / 2]);
    settle();
    step("sheets.next_change_far", nextSheetChange, sheetRows);
    step(
        "sheets.filter_values", [&] { book.setFilter(SheetFilter::values); }, sheetRows);
    step(
        "sheets.filter_all", [&] { book.setFilter(SheetFilter::all); }, sheetRows);
    step(
        "sheets.search_keystroke", [&] { book.setSearch("word1"); }, sheetRows);
    step(
        "sheets.search_narrowing", [&] { book.setSearch("word12"); }, sheetRows);
    step(
        "sheets.search_cleared", [&] { book.setSearch({}); }, sheetRows);
}

const UiBenchCase whole("main_window", wholeWindow);

} // namespace

} // namespace vellumet::uibench
