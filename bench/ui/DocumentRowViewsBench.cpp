// The side-by-side view and the inline redline over a generated comparison
// of 50,000 changes, beside the floor: a QListView with uniform row sizes
// over the same rows' texts (one line each, no wrapping), measured through
// the same steps in the same run. Each view stands alone in a window of the
// main window's size; motion is reduced, so the far selection jumps.
// Figures: ms per step and, for the two views, the ratio to the floor.

#include "GeneratedComparison.h"
#include "UiBench.h"
#include "models/AppModel.h"
#include "redline/RedlineParagraph.h"
#include "views/documents/InlineRedlineView.h"
#include "views/documents/SideBySideView.h"

#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

namespace vellumet::uibench {

namespace {

constexpr int kChanges = 50'000;
// The far selection: half the changes away from the end of the list.
constexpr int kFarChange = kChanges / 2;
// The narrower width of the width step: a sidebar dragged 200 px wider.
constexpr int kWidthChange = 200;

struct Steps {
    double firstShow = 0;
    double pageScroll = 0;
    double jumpToEnd = 0;
    double selectFar = 0;
    double widthChange = 0;
    double searchKeystroke = 0;
};

const char* const kStepNames[] = {"first_show", "page_scroll",  "jump_to_end",
                                  "select_far", "width_change", "search_keystroke"};

QList<double> listed(const Steps& s) {
    return {s.firstShow, s.pageScroll, s.jumpToEnd, s.selectFar, s.widthChange, s.searchKeystroke};
}

Steps listView(const Comparison& comparison) {
    QStringList texts;
    texts.reserve(comparison.rows().size());
    for (const Row& row : comparison.rows())
        texts << (row.right ? row.right->text : row.left ? row.left->text : QString());
    QStringListModel model(texts);
    QListView view;
    view.setUniformItemSizes(true);
    view.resize(kWindowSize);
    view.setModel(&model);
    QScrollBar* bar = view.verticalScrollBar();
    Steps s;
    s.firstShow = millis([&] {
        view.show();
        settle();
        view.viewport()->repaint();
    });
    s.pageScroll = millis([&] {
        bar->setValue(bar->value() + bar->pageStep());
        view.viewport()->repaint();
    });
    s.jumpToEnd = millis([&] {
        bar->setValue(bar->maximum());
        view.viewport()->repaint();
    });
    s.selectFar = millis([&] {
        view.scrollTo(model.index(int(texts.size()) / 2), QAbstractItemView::PositionAtCenter);
        view.viewport()->repaint();
    });
    s.widthChange = millis([&] {
        view.resize(kWindowSize.width() - kWidthChange, kWindowSize.height());
        view.viewport()->repaint();
    });
    s.searchKeystroke = millis([&] {
        emit model.dataChanged(model.index(0), model.index(int(texts.size()) - 1),
                               {Qt::BackgroundRole});
        view.viewport()->repaint();
    });
    return s;
}

// `makeView` builds the view shown in the window; `rowView` finds its rows.
template <class View>
Steps redlineView(const QString& name, models::AppModel& app,
                  const std::function<View*()>& makeView,
                  const std::function<views::VirtualRowView*(View&)>& rowView) {
    app.setSelected(0);
    app.setSearch("leas");
    std::unique_ptr<View> view;
    views::VirtualRowView* rows = nullptr;
    Steps s;
    s.firstShow = millis([&] {
        view.reset(makeView());
        view->resize(kWindowSize);
        view->show();
        settle();
        rows = rowView(*view);
        rows->viewport()->repaint();
    });
    QScrollBar* bar = rows->verticalScrollBar();
    s.pageScroll = millis([&] {
        bar->setValue(bar->value() + bar->pageStep());
        rows->viewport()->repaint();
    });
    s.jumpToEnd = millis([&] {
        bar->setValue(bar->maximum());
        rows->viewport()->repaint();
    });
    s.selectFar = millis([&] {
        app.setSelected(kFarChange);
        rows->viewport()->repaint();
    });
    s.widthChange = millis([&] {
        view->resize(kWindowSize.width() - kWidthChange, kWindowSize.height());
        rows->viewport()->repaint();
    });
    s.searchKeystroke = millis([&] {
        app.setSearch("lease");
        rows->viewport()->repaint();
    });
    report(name + ".laid_out", {{"rows", double(rows->rowCount())},
                                {"cached_layouts", double(rows->cachedLayoutCount())}});
    return s;
}

void print(const QString& view, const Steps& steps, const Steps* floor) {
    const QList<double> times = listed(steps);
    const QList<double> floors = floor ? listed(*floor) : QList<double>();
    for (int i = 0; i < times.size(); ++i) {
        const QString name = view + "." + kStepNames[i];
        if (floor)
            report(name, {{"ms", times[i]}, {"ratio", times[i] / std::max(floors[i], 0.001)}});
        else
            report(name, {{"ms", times[i]}});
    }
}

void machineLoad() {
    QFile load("/proc/loadavg");
    if (load.open(QIODevice::ReadOnly))
        report("machine", {{"load1", load.readAll().split(' ').value(0).toDouble()}});
}

void documentRowViews() {
    machineLoad();
    const auto comparison = generatedComparison(kChanges);
    const Steps floor = listView(*comparison);
    print("list_view", floor, nullptr);

    models::AppModel app(false, models::Seams{});
    app.setComparison(comparison);
    app.setRedline(redline(*comparison));
    const auto motion = std::make_shared<views::FixedMotionPreference>(views::Motion::reduced);

    const Steps sideBySide = redlineView<views::SideBySideView>(
        "side_by_side", app, [&] { return new views::SideBySideView(&app, comparison, motion); },
        [](views::SideBySideView& v) -> views::VirtualRowView* { return v.rowView(); });
    print("side_by_side", sideBySide, &floor);

    const Steps inlineView = redlineView<views::InlineRedlineView>(
        "inline", app, [&] { return new views::InlineRedlineView(&app, motion); },
        [](views::InlineRedlineView& v) -> views::VirtualRowView* { return &v; });
    print("inline", inlineView, &floor);
}

const UiBenchCase documents("documents.row_views", documentRowViews);

} // namespace

} // namespace vellumet::uibench
