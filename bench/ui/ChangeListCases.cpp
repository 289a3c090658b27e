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

void documentList() {
    const auto comparison = generatedComparison(kChanges);
    report("change_list.documents.index_build",
           {{"ms", libraryMillis([&] { return models::ChangeIndex::of(*comparison); })},
            {"changes", kChanges}});

    models::AppModel model(false);
    model.setComparison(comparison);
    views::ChangeListView view(&model, kReduced);
    view.resize(kSidebarSize);
    report("change_list.documents.first_show", {{"ms", millis([&] {
                                                     view.show();
                                                     view.repaint();
                                                 })}});

    const auto step = [&](const char* name, const std::function<void()>& write,
                          const std::function<double()> library) {
        const double ms = millis([&] {
            write();
            view.repaint();
        });
        report(QStringLiteral("change_list.documents.") + name,
               {{"ms", ms},
                {"rows", double(model.filteredChanges().size())},
                {"library_ms", library()}});
    };
    step(
        "filter_moved", [&] { model.setFilter(ChangeFilter::moved); },
        [&] {
            return libraryMillis([&] { return comparison->changes(ChangeFilter::moved, {}); });
        });
    step(
        "filter_all", [&] { model.setFilter(ChangeFilter::all); },
        [&] { return libraryMillis([&] { return comparison->changes(ChangeFilter::all, {}); }); });
    const auto search = [&](const char* name, const QString& text) {
        step(
            name, [&] { model.setSearch(text); },
            [&] {
                return libraryMillis([&] { return comparison->changes(ChangeFilter::all, text); });
            });
    };
    search("search_fresh_word", "tenan");
    search("search_narrowing_keystroke", "tenant");
    search("search_found_nowhere", "zebra");
    search("search_cleared", "");
    step(
        "next_change", [&] { model.move(+1); }, [] { return 0.0; });
    model.setSelected(kChanges / 2);
    step(
        "next_change_far", [&] { model.move(+1); }, [] { return 0.0; });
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
    report("change_list.sheets.index_build",
           {{"ms", libraryMillis([&] { return models::ChangeIndex::of(*comparison); })},
            {"changes", kChanges}});
    models::AppModel app(false);
    models::SheetModel& model = *app.sheets();
    model.setComparison(comparison);
    views::SheetChangeListView view(&app, kReduced);
    view.resize(kSidebarSize);
    report("change_list.sheets.first_show", {{"ms", millis([&] {
                                                  view.show();
                                                  view.repaint();
                                              })}});
    const auto step = [&](const char* name, const std::function<void()>& write,
                          const std::function<double()> library) {
        const double ms = millis([&] {
            write();
            view.repaint();
        });
        report(QStringLiteral("change_list.sheets.") + name,
               {{"ms", ms},
                {"rows", double(model.visibleChanges().size())},
                {"library_ms", library()}});
    };
    step(
        "filter_formulas", [&] { model.setFilter(SheetFilter::formulas); },
        [&] {
            return libraryMillis([&] { return comparison->changes(SheetFilter::formulas, {}); });
        });
    step(
        "filter_all", [&] { model.setFilter(SheetFilter::all); },
        [&] { return libraryMillis([&] { return comparison->changes(SheetFilter::all, {}); }); });
    const auto search = [&](const char* name, const QString& text) {
        step(
            name, [&] { model.setSearch(text); },
            [&] {
                return libraryMillis([&] { return comparison->changes(SheetFilter::all, text); });
            });
    };
    search("search_fresh_word", "studi");
    search("search_narrowing_keystroke", "studio");
    search("search_found_nowhere", "zebra");
    search("search_cleared", "");
    model.select(kChanges / 2);
    step(
        "next_change", [&] { model.select(*model.selected() + 1); }, [] { return 0.0; });
}

const UiBenchCase documents("change_list.documents", documentList);
const UiBenchCase sheets("change_list.sheets", sheetList);

} // namespace

} // namespace vellumet::uibench
