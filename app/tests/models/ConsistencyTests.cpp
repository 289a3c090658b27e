// A model is whole before it tells anyone: at every signal of AppModel (its
// SummaryModel's included) and SheetModel, whatever a listener reads (the
// derived lists included) already belongs to the new state. Each test
// watches every signal through a run of user operations and notes each
// moment a listener would have found the model half made.

#include "ModelFakes.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"

#include <QMetaMethod>
#include <QObject>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::models;
using namespace vellumet::models::testing;

namespace {

// Runs `check` at every parameterless signal `model` declares, with the
// signal's name, as any listener connected to it would.
class SignalWatch final : public QObject {
    Q_OBJECT

public:
    SignalWatch(QObject* model, std::function<void(const QByteArray&)> check)
        : check_(std::move(check)) {
        const QMetaMethod seen = metaObject()->method(metaObject()->indexOfSlot("seen()"));
        const QMetaObject* meta = model->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i)
            if (const QMetaMethod m = meta->method(i);
                m.methodType() == QMetaMethod::Signal && m.parameterCount() == 0)
                connect(model, m, this, seen);
    }

private slots:
    void seen() { check_(sender()->metaObject()->method(senderSignalIndex()).name()); }

private:
    std::function<void(const QByteArray&)> check_;
};

QString ids(const QList<int>& list) {
    QStringList parts;
    for (int id : list)
        parts << QString::number(id);
    return '[' + parts.join(',') + ']';
}

// Where `signal` found `model` out of step with itself; empty when whole.
QStringList faults(const QByteArray& signal, const AppModel& model) {
    QStringList found;
    const auto note = [&](const QString& what) { found << signal + ": " + what; };
    const ComparisonRef& comparison = model.comparison();
    QList<int> fresh;
    if (comparison)
        for (const Change& c : comparison->changes(model.filter(), model.search()))
            fresh << c.id;
    if (model.filteredChanges() != fresh)
        note("lists " + ids(model.filteredChanges()) + " instead of " + ids(fresh));
    if (model.redline().size() != (comparison ? comparison->changes().size() : 0))
        note("a redline of another comparison");
    if (model.selected() && !(comparison && comparison->change(model.selected())))
        note(QStringLiteral("selects %1, which is no change").arg(*model.selected()));
    return found;
}

QStringList faults(const QByteArray& signal, const SheetModel& model) {
    QStringList found;
    const auto note = [&](const QString& what) { found << signal + ": " + what; };
    const SheetComparisonRef& comparison = model.comparison();
    QList<int> fresh;
    if (comparison)
        for (const SheetChange& c : comparison->changes(model.filter(), model.search()))
            fresh << c.id;
    if (model.visibleChanges() != fresh)
        note("lists " + ids(model.visibleChanges()) + " instead of " + ids(fresh));
    if (model.selected() && !(comparison && comparison->change(model.selected())))
        note(QStringLiteral("selects %1, which is no change").arg(*model.selected()));
    if (model.cell()) {
        const SheetDiff* diff = model.currentDiff();
        const bool inside = diff && model.cell()->row < diff->rows.size() &&
                            model.cell()->column < diff->columns.size();
        if (!inside)
            note("a cell outside the sheet shown");
    }
    return found;
}

// Document services whose comparisons have as many changes as `changes`
// says, one redline paragraph each.
Seams documentSeams(const int& changes) {
    Seams s{.runner = std::make_shared<ImmediateRunner>()};
    s.services.sampleDocument = [](Side side) {
        return ExtractedDocument::plainText("sample", title(side) + ".docx");
    };
    s.services.compare = [&changes](const ExtractedDocument& o, const ExtractedDocument& r,
                                    const CompareOptions& options) {
        QList<Change> list;
        for (int i = 0; i < changes; ++i)
            list << Change{.id = i, .kind = Change::Kind(i % 4)};
        return Comparison(o, r, options, {}, list, QDateTime::currentDateTime());
    };
    s.services.redline = [](const Comparison& c) {
        QList<RedlineParagraph> paragraphs;
        for (const Change& change : c.changes())
            paragraphs << RedlineParagraph{.id = change.id, .change = change.id};
        return paragraphs;
    };
    return s;
}

// One sheet of `rows` rows whose first `changed` values differ.
Workbook sheetOf(const QString& name, int rows, int changed) {
    QList<QStringList> cells;
    for (int r = 0; r < rows; ++r)
        cells << QStringList{QString::number(r < changed ? r + 100 : r)};
    return Workbook{.name = name, .sheets = {SheetGrid("Data", cells)}};
}

} // namespace

TEST(ModelConsistency, EveryDocumentModelListenerFindsTheModelWhole) {
    int changes = 9;
    AppModel model(false, documentSeams(changes));
    QStringList found;
    SignalWatch watch(&model, [&](const QByteArray& s) { found << faults(s, model); });
    // A new comparison resets the summary within the operation that stores it.
    SignalWatch summaryWatch(model.summaryModel(),
                             [&](const QByteArray& s) { found << faults(s, model); });

    model.loadSampleDocuments();
    model.setSelected(8);
    // A summary shown goes with the comparison it was made for.
    model.summaryModel()->setSummary(QList<SummaryPoint>{{.text = "One line."}});
    // Turning an option on finds fewer changes, without reading again.
    changes = 8;
    model.setOptions(CompareOptions{.detectMoves = false});
    model.setFilter(ChangeFilter::deleted);
    model.setSearch("x");
    model.setSearch("");
    model.setSelected(7);
    changes = 2;
    model.swap();
    model.setDocument(
        std::make_shared<const ExtractedDocument>(ExtractedDocument::plainText("new", "new.txt")),
        Side::revised);
    model.compare();
    model.clear();
    EXPECT_EQ(found.join('\n').toStdString(), "");
}

TEST(ModelConsistency, EverySheetModelListenerFindsTheModelWhole) {
    int changed = 5;
    Seams seams{.runner = std::make_shared<ImmediateRunner>()};
    seams.services.sampleWorkbook = [&](Side side) {
        return sheetOf(title(side), 6, side == Side::revised ? changed : 0);
    };
    AppModel app(false, seams);
    SheetModel& model = *app.sheets();
    QStringList found;
    SignalWatch watch(&model, [&](const QByteArray& s) { found << faults(s, model); });

    model.loadSamples();
    model.select(4);
    model.selectCell(GridPos{.row = 4, .column = 0});
    model.setRevised(std::make_shared<const Workbook>(sheetOf("Revised", 2, 1)));
    model.compare();
    model.setFilter(SheetFilter::removed);
    model.setSearch("A");
    model.setFilter(SheetFilter::all);
    model.setSearch("");
    model.updateOptions([](SheetCompareOptions& o) { o.ignoreCase = true; });
    model.swap();
    model.setWorkbook(std::make_shared<const Workbook>(sheetOf("Other", 3, 0)), Side::original);
    model.compare();
    model.clear();
    EXPECT_EQ(found.join('\n').toStdString(), "");
}

#include "ConsistencyTests.moc"
