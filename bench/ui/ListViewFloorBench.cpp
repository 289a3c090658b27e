// The floor the row views are judged against: a QListView with uniform row
// sizes over the texts of the same generated comparison (one line per row,
// no wrapping), measured through the same steps.

#include "GeneratedComparison.h"
#include "UiBench.h"

#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

namespace vellumet::uibench {

namespace {

// The change count every view of the documents window is measured with.
constexpr int kChanges = 50'000;

// The steps run in order on one view, each starting from the scroll position the last one left:
// top, one page down, end, middle. Each timed lambda ends with repaint(), which paints at once, so
// the painting falls inside the figure and not in a later pass of the event loop.
void uniformListView() {
    const auto comparison = generatedComparison(kChanges);
    QStringList texts;
    texts.reserve(comparison->rows().size());
    // The right text comes first, so a changed row shows its new text and a deleted one, with no
    // right block, its old text. One entry per row keeps list indexes equal to row indexes.
    for (const Row& row : comparison->rows())
        texts << (row.right ? row.right->text : row.left ? row.left->text : QString());
    QStringListModel model(texts);
    QListView view;
    view.setUniformItemSizes(true);
    view.resize(kWindowSize);
    view.setModel(&model);
    // 50,000 changes give 125,000 rows (10 for each 4 changes), so the far selection below is
    // index 62,500.
    const double rows = double(texts.size());

    report("list_view.first_show", {{"ms", millis([&] {
                                         view.show();
                                         view.viewport()->repaint();
                                     })},
                                    {"rows", rows}});
    QScrollBar* bar = view.verticalScrollBar();
    report("list_view.page_scroll", {{"ms", millis([&] {
                                          bar->setValue(bar->value() + bar->pageStep());
                                          view.viewport()->repaint();
                                      })}});
    report("list_view.jump_to_end", {{"ms", millis([&] {
                                          view.scrollToBottom();
                                          view.viewport()->repaint();
                                      })}});
    report("list_view.select_far", {{"ms", millis([&] {
                                         view.scrollTo(model.index(int(rows / 2)),
                                                       QAbstractItemView::PositionAtCenter);
                                         view.viewport()->repaint();
                                     })}});
    report("list_view.width_change", {{"ms", millis([&] {
                                           view.resize(kWindowSize.width() - 200,
                                                       kWindowSize.height());
                                           view.viewport()->repaint();
                                       })}});
    // Nothing in the model changes: the signal alone announces a new background for rows 0 to
    // 124,999, so the view handles the notice as it would for a real change of highlight.
    report("list_view.search_keystroke", {{"ms", millis([&] {
                                               emit model.dataChanged(model.index(0),
                                                                      model.index(int(rows) - 1),
                                                                      {Qt::BackgroundRole});
                                               view.viewport()->repaint();
                                           })}});
}

const UiBenchCase floor("list_view.uniform", uniformListView);

} // namespace

} // namespace vellumet::uibench
