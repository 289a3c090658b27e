// The change lists at 50,000 changes: a new filter, one search keystroke (a
// fresh word, a narrowing keystroke, a word found nowhere) and Next Change
// moving the list's selection, each from the model's write until the list
// has painted. The library's own changes(filter, search) is measured in the
// same run, as the scan the list's index replaces, and so is building the
// index (work of the comparison's background job).

#include "GeneratedComparison.h"
#include "UiBench.h"
#include "models/AppModel.h"
#include "models/ChangeSearch.h"
#include "models/SheetModel.h"
#include "views/common/ChangeRowList.h"
#include "views/common/MotionPreference.h"
#include "views/documents/ChangeListView.h"
#include "views/sheets/SheetChangeListView.h"

#include <QApplication>
#include <random>

namespace vellumet::uibench {

namespace {

constexpr int kChanges = 50'000;
// The sidebar at its ideal width, as tall as the main window.
constexpr QSize kSidebarSize{310, kWindowSize.height()};

const auto kReduced = std::make_shared<const views::FixedMotionPreference>(views::Motion::reduced);

template <class Work> double libraryMillis(Work work) {
    QElapsedTimer timer;
    timer.start();
    const auto found = work();
    const double ms = timer.nsecsElapsed() / 1e6;
    Q_UNUSED(found);
    return ms;
}

// One list under measure, its figures named "<prefix>.<step>": each step
// times a write to the model until the list has painted, and reports the
// rows the list then shows and the library's own time for the same answer.
struct ListSteps {
    QString prefix;
    QWidget& view;
    std::function<qsizetype()> rows;

    void firstShow() const {
        report(prefix + ".first_show", {{"ms", millis([&] {
                                             view.show();
                                             view.repaint();
                                         })}});
    }

    void step(
        const char* name, const std::function<void()>& write,
        const std::function<double()>& library = [] { return 0.0; }) const {
        const double ms = millis([&] {
            write();
            view.repaint();
        });
        report(prefix + "." + name,
               {{"ms", ms}, {"rows", double(rows())}, {"library_ms", library()}});
    }
};

// A narrowing filter and back to all changes, then the searches: a fresh
// word, a keystroke narrowing it, a word found nowhere, the search cleared.
template <class Model, class Comparison, class Filter>
void filterAndSearch(const ListSteps& steps, Model& model, const Comparison& comparison,
                     const char* filterStep, Filter narrowed, const QString& freshWord,
                     const QString& narrowingWord) {
    const std::pair<const char*, Filter> filters[] = {{filterStep, narrowed},
                                                      {"filter_all", Filter::all}};
    for (const auto& f : filters)
        steps.step(
            f.first, [&] { model.setFilter(f.second); },
            [&] { return libraryMillis([&] { return comparison.changes(f.second, {}); }); });
    const std::pair<const char*, QString> searches[] = {
        {"search_fresh_word", freshWord},
        {"search_narrowing_keystroke", narrowingWord},
        {"search_found_nowhere", QStringLiteral("zebra")},
        {"search_cleared", QString()},
    };
    for (const auto& search : searches)
        steps.step(
            search.first, [&] { model.setSearch(search.second); },
            [&] {
                return libraryMillis(
                    [&] { return comparison.changes(Filter::all, search.second); });
            });
}

template <class Comparison> void indexBuild(const char* list, const Comparison& comparison) {
    report(QStringLiteral("change_list.%1.index_build").arg(list),
           {{"ms", libraryMillis([&] { return models::ChangeIndex::of(comparison); })},
            {"changes", kChanges}});
}

void documentList() {
    const auto comparison = generatedComparison(kChanges);
    indexBuild("documents", *comparison);

    models::AppModel model(false);
    model.setComparison(comparison);
    views::ChangeListView view(&model, kReduced);
    view.resize(kSidebarSize);
    const ListSteps steps{.prefix = QStringLiteral("change_list.documents"),
                          .view = view,
                          .rows = [&] { return model.filteredChanges().size(); }};
    steps.firstShow();
    filterAndSearch(steps, model, *comparison, "filter_moved", ChangeFilter::moved,
                    QStringLiteral("tenan"), QStringLiteral("tenant"));
    steps.step("next_change", [&] { model.move(+1); });
    model.setSelected(kChanges / 2);
    steps.step("next_change_far", [&] { model.move(+1); });
}

// 50,000 cell changes over three sheets, with values and formulas drawn
// from a small vocabulary.
std::shared_ptr<const SheetComparison> generatedSheetComparison(int changes) {
    std::mt19937 rng(7);
    static const QStringList words = {"rent",  "Studio A", "deposit", "1,200", "1,350",
                                      "Jones", "invoice",  "B-104",   "paid",  "due"};
    const QStringList names = {"Bookings", "Budget", "Daily log"};
    QList<SheetDiff> sheets;
    QList<SheetChange> list;
    for (int s = 0; s < names.size(); ++s) {
        SheetDiff diff{.name = names[s]};
        const int count = changes / int(names.size()) + (s == 0 ? changes % int(names.size()) : 0);
        for (int k = 0; k < count; ++k) {
            const int id = int(list.size());
            const auto kind = SheetChangeKind(id % 5);
            const QString address = SheetGrid::columnName(k % 12) + QString::number(2 + k / 12);
            SheetChange c{.id = id, .sheet = names[s], .kind = kind, .newAddress = address};
            c.oldValue = words[int(rng() % words.size())] + QString::number(k);
            c.newValue = words[int(rng() % words.size())] + QString::number(k + 1);
            if (kind == SheetChangeKind::formulaChanged) {
                c.oldFormula = QStringLiteral("SUM(B2:B%1)").arg(k + 2);
                c.newFormula = QStringLiteral("SUM(B2:B%1)").arg(k + 3);
            }
            diff.changeIDs.append(id);
            list.append(c);
        }
        sheets.append(diff);
    }
    return std::make_shared<const SheetComparison>(Workbook{}, Workbook{}, SheetCompareOptions{},
                                                   sheets, list, QDateTime::currentDateTime());
}

void sheetList() {
    const auto comparison = generatedSheetComparison(kChanges);
    indexBuild("sheets", *comparison);
    models::AppModel app(false);
    models::SheetModel& model = *app.sheets();
    model.setComparison(comparison);
    views::SheetChangeListView view(&app, kReduced);
    view.resize(kSidebarSize);
    const ListSteps steps{.prefix = QStringLiteral("change_list.sheets"),
                          .view = view,
                          .rows = [&] { return model.visibleChanges().size(); }};
    steps.firstShow();
    filterAndSearch(steps, model, *comparison, "filter_formulas", SheetFilter::formulas,
                    QStringLiteral("studi"), QStringLiteral("studio"));
    model.select(kChanges / 2);
    steps.step("next_change", [&] { model.select(*model.selected() + 1); });
}

const UiBenchCase documents("change_list.documents", documentList);
const UiBenchCase sheets("change_list.sheets", sheetList);

} // namespace

} // namespace vellumet::uibench
