// The cell grid over a sheet of 100,000 rows × 50 columns with about
// 50,000 changed cells, beside a small second sheet: first show, a page
// down, the jump to the end, a cell selected 90,000 rows away (the row jump
// at once, then the centring after its delay), and switching to the other
// tab and back. Memory: the heap the two grids and the comparison took, and
// what the grid model and the view add to it (the heap is read through
// glibc's mallinfo2, whose count does not move for blocks reused from its
// per-thread caches, so a figure of a few hundred bytes reads as 0).

#include "../SheetPairs.h"
#include "UiBench.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "sheet/SheetCompare.h"
#include "views/sheets/SheetGridView.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <malloc.h>

namespace vellumet::uibench {

using namespace views;

namespace {

constexpr qsizetype kRows = 100'000;
constexpr qsizetype kColumns = 50;
constexpr double kChangedCells = 50'000;
// The far selection: this many rows above the end.
constexpr int kFarRows = 90'000;

double heapBytes() {
    return double(mallinfo2().uordblks);
}

struct Books {
    Workbook original;
    Workbook revised;
};

Books bigBooks() {
    const auto [old, revised] = bench::generatedPair(bench::PairShape{
        .rows = kRows,
        .columns = kColumns,
        // The key column never changes.
        .edits = kChangedCells / double(kRows * (kColumns - 1)),
        .inserts = 0,
        .deletes = 0,
        .moves = 0,
    });
    const SheetGrid small("Notes", QList<QStringList>{{"a", "b"}, {"c", "d"}});
    const SheetGrid smallRevised("Notes", QList<QStringList>{{"a", "b"}, {"c", "e"}});
    Workbook original{.name = "a.xlsx", .format = SheetFormat::xlsx};
    original.sheets << old << small;
    Workbook changed{.name = "b.xlsx", .format = SheetFormat::xlsx};
    changed.sheets << revised << smallRevised;
    return {.original = std::move(original), .revised = std::move(changed)};
}

void waitWhile(const std::function<bool()>& busy) {
    while (busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

void bigSheet() {
    const double heapBefore = heapBytes();
    const Books books = bigBooks();
    const double gridBytes = heapBytes() - heapBefore;
    const auto comparison = std::make_shared<const SheetComparison>(
        SheetComparer::compare(books.original, books.revised, SheetCompareOptions{}));
    const double comparisonBytes = heapBytes() - heapBefore - gridBytes;
    const SheetDiff& diff = comparison->sheets().front();

    models::AppModel app(false, models::Seams{});
    models::SheetModel* sheets = app.sheets();
    sheets->setComparison(comparison);
    sheets->setSheet(0);

    double modelBytes = heapBytes();
    {
        SheetGridModel model;
        model.setDiff(comparison, 0);
        modelBytes = heapBytes() - modelBytes;
    }
    const double viewBefore = heapBytes();
    SheetGridView grid(&app, std::make_shared<FixedMotionPreference>(Motion::reduced));
    grid.resize(kWindowSize);

    report("sheet_grid.first_show", {{"ms", millis([&] {
                                          grid.show();
                                          grid.viewport()->repaint();
                                      })},
                                     {"rows", double(diff.rows.size())},
                                     {"columns", double(diff.columns.size())},
                                     {"changed_cells", double(diff.compared.entries().size())}});
    report("sheet_grid.memory", {{"grids_mb", gridBytes / 1e6},
                                 {"comparison_mb", comparisonBytes / 1e6},
                                 {"grid_model_object_bytes", double(sizeof(SheetGridModel))},
                                 {"grid_model_heap_bytes", modelBytes},
                                 {"view_mb", (heapBytes() - viewBefore) / 1e6}});

    QScrollBar* bar = grid.verticalScrollBar();
    report("sheet_grid.page_scroll", {{"ms", millis([&] {
                                           bar->setValue(bar->value() + bar->pageStep());
                                           grid.viewport()->repaint();
                                       })}});
    report("sheet_grid.jump_to_end", {{"ms", millis([&] {
                                           grid.scrollToBottom();
                                           grid.viewport()->repaint();
                                       })}});

    const GridPos far{.row = int(diff.rows.size()) - 1 - kFarRows, .column = int(kColumns) - 5};
    QElapsedTimer total;
    total.start();
    const double jump = millis([&] {
        sheets->selectCell(far);
        grid.viewport()->repaint();
    });
    waitWhile([&] { return grid.centreTimer().isActive(); });
    const double centre = millis([&] { grid.viewport()->repaint(); });
    report("sheet_grid.select_far", {{"ms", jump},
                                     {"centre_paint_ms", centre},
                                     {"until_centred_ms", total.nsecsElapsed() / 1e6},
                                     {"delay_ms", double(kCentreDelayMs)},
                                     {"rows_away", double(kFarRows)}});

    report("sheet_grid.switch_tab", {{"ms", millis([&] {
                                          sheets->setSheet(1);
                                          sheets->setCell(std::nullopt);
                                          grid.viewport()->repaint();
                                      })}});
    report("sheet_grid.switch_back", {{"ms", millis([&] {
                                           sheets->setSheet(0);
                                           sheets->setCell(std::nullopt);
                                           grid.viewport()->repaint();
                                       })}});
}

const UiBenchCase sheetGrid("sheet_grid.big_sheet", bigSheet);

} // namespace

} // namespace vellumet::uibench
