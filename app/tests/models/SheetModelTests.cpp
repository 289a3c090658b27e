/*
 * Checks how SheetModel reacts to writes: which signals it sends, which options it accepts and
 * saves, and how the selected change, the sheet and the grid cell follow one another. Tests reach
 * the model through an AppModel built from Seams, which supply the settings file, the task runner
 * and, in one test, the comparison itself. Comparisons are mostly built by hand from diffs and
 * changes tied together by change ids, then handed over with setComparison. Many tests write one
 * line of text per case and compare the joined text once, so a failure shows the other rows too.
 * Where a model is shared between rows, their order matters, because state carries over.
 */
#include "ModelFakes.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace vellumet;
using namespace vellumet::models;
using namespace vellumet::models::testing;

namespace {

// Three sheets, two of them named "Budget": the first (called "Plan" in the
// original) owns a cell change and an inserted row, the second was added,
// the third has no changes.
SheetComparisonRef threeSheets() {
    // Each id equals the change's index in this list, and row and column are zero-based places in
    // the aligned grid: "C2" is row 1, column 2. The inserted row has no column and the added
    // sheet has neither, which the selection tests rely on.
    const QList<SheetChange> changes = {
        {.id = 0,
         .sheet = "Budget",
         .kind = SheetChangeKind::valueChanged,
         .newAddress = "C2",
         .oldValue = "10",
         .newValue = "12",
         .row = 1,
         .column = 2},
        {.id = 1, .sheet = "Budget", .kind = SheetChangeKind::rowInserted, .row = 3},
        {.id = 2, .sheet = "Budget", .kind = SheetChangeKind::sheetAdded},
    };
    // changeIDs ties a change to its sheet; the name can't, as two sheets share it. The pair with
    // only new_ set is the inserted row, and its index 3 in rows is the row that change 1 gives.
    const QList<SheetDiff> sheets = {
        {.name = "Budget",
         .rows = {{.old = 0, .new_ = 0}, {.old = 1, .new_ = 1}, {.old = 2, .new_ = 2}, {.new_ = 3}},
         .columns = {{.old = 0, .new_ = 0}, {.old = 1, .new_ = 1}, {.old = 2, .new_ = 2}},
         .changeIDs = {0, 1},
         .renamedFrom = "Plan"},
        {.name = "Budget", .status = SheetDiff::Status::added, .changeIDs = {2}},
        {.name = "Notes"},
    };
    // The workbooks stay empty: what these tests read comes from the diffs and changes.
    return std::make_shared<const SheetComparison>(Workbook{}, Workbook{}, SheetCompareOptions{},
                                                   sheets, changes, QDateTime::currentDateTime());
}

// Gives each test a settings file in a temporary directory of its own, so options saved by one
// test can't reach another.
class SheetModelTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in the order they are declared, and this
    // initializer calls dir.
    QString iniPath = dir.filePath("settings.ini");

    // Builds a model over the test's settings file. Calling it a second time with persist on
    // stands for a restart, as the new model reads what the first one saved. The queued runner
    // isn't kept here, so no test finishes a task through it, and a comparison that an option
    // change might start can't replace the one a test has set.
    std::unique_ptr<AppModel> app(bool persist) {
        Seams s;
        s.defaults = std::make_shared<IniUserDefaults>(iniPath);
        s.runner = std::make_shared<QueuedRunner>();
        return std::make_unique<AppModel>(persist, s);
    }
    // Reads the file apart from the model. A missing key gives an empty byte array, which differs
    // from the JSON of the default options.
    QByteArray stored() {
        return QSettings(iniPath, QSettings::IniFormat).value(kSheetOptionsKey).toByteArray();
    }
    // The temporary QSettings is destroyed at the end of the statement, and its destructor writes
    // the value out, so the file is ready before the next model is built.
    void store(const QByteArray& json) {
        QSettings(iniPath, QSettings::IniFormat).setValue(kSheetOptionsKey, json);
    }
};

// The saved bytes are compared with this text as they are, so the model has to save the compact
// form too. QJsonObject keeps its keys sorted, so equal options give equal bytes.
QByteArray json(const SheetCompareOptions& o) {
    return QJsonDocument(encode(o).toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

// Counts the signals each write sends. setOriginal and setComparison announce even a value equal
// to the one held, while the setters for search, sheet, cell, options and the URL map stay silent
// on an equal value.
TEST_F(SheetModelTest, NotifyRules) {
    struct Case {
        const char* name;
        const char* signal;
        std::function<void(SheetModel&)> write;
        int expected;
    };
    // One shared pointer for all the calls, so the second setOriginal gets the very same workbook.
    const auto workbook = std::make_shared<const Workbook>();
    const std::vector<Case> cases = {
        {"same workbook twice", SIGNAL(originalChanged()),
         [&](SheetModel& m) {
             // The spy listens to originalChanged alone, so this write adds nothing to the count
             // of 2.
             m.setRevised(workbook);
             m.setOriginal(workbook);
             m.setOriginal(workbook);
         },
         2},
        {"none comparison over none", SIGNAL(comparisonChanged()),
         [](SheetModel& m) { m.setComparison(nullptr); }, 1},
        {"equal search", SIGNAL(searchChanged()), [](SheetModel& m) { m.setSearch(""); }, 0},
        {"other search twice", SIGNAL(searchChanged()),
         [](SheetModel& m) {
             m.setSearch("B2");
             m.setSearch("B2");
         },
         1},
        {"equal sheet", SIGNAL(sheetChanged()), [](SheetModel& m) { m.setSheet({}); }, 0},
        {"equal cell", SIGNAL(cellChanged()), [](SheetModel& m) { m.setCell({}); }, 0},
        {"other cell", SIGNAL(cellChanged()),
         [](SheetModel& m) { m.setCell(GridPos{.row = 1, .column = 1}); }, 1},
        {"equal options", SIGNAL(optionsChanged()),
         [](SheetModel& m) { m.setOptions(SheetCompareOptions{}); }, 0},
        {"other options", SIGNAL(optionsChanged()),
         [](SheetModel& m) { m.setOptions(SheetCompareOptions{.compareFormats = true}); }, 1},
        {"flag toggled in place twice", SIGNAL(optionsChanged()),
         [](SheetModel& m) {
             // Each toggle changes the value the call before it left, so both are announced,
             // although the flag ends where it began.
             m.updateOptions([](SheetCompareOptions& o) { o.detectMoves = !o.detectMoves; });
             m.updateOptions([](SheetCompareOptions& o) { o.detectMoves = !o.detectMoves; });
         },
         2},
        {"flag written in place unchanged", SIGNAL(optionsChanged()),
         [](SheetModel& m) {
             m.updateOptions([](SheetCompareOptions& o) { o.detectMoves = true; });
         },
         1},
        {"url entry in place", SIGNAL(urlsChanged()),
         [](SheetModel& m) { m.setURL(Side::original, std::nullopt); }, 1},
        {"equal url map", SIGNAL(urlsChanged()), [](SheetModel& m) { m.setURLs({}); }, 0},
    };
    QStringList got, want;
    for (const Case& c : cases) {
        // A new model per case starts from the defaults, and the spy is attached after it is
        // built, so only the case's own writes are counted.
        auto a = app(false);
        QSignalSpy spy(a->sheets(), c.signal);
        c.write(*a->sheets());
        got << QStringLiteral("%1: %2").arg(c.name).arg(spy.count());
        want << QStringLiteral("%1: %2").arg(c.name).arg(c.expected);
    }
    EXPECT_EQ(got.join('\n').toStdString(), want.join('\n').toStdString());
}

// Follows the file through an equal write, a change, the change back, and a second model that
// reads the result.
TEST_F(SheetModelTest, OptionsAreSavedOnlyWhenTheyChange) {
    auto a = app(true);
    SheetModel& m = *a->sheets();
    m.setOptions(SheetCompareOptions{});
    // Neither building the model nor writing equal options may create the file.
    EXPECT_FALSE(QFile::exists(iniPath));

    m.updateOptions([](SheetCompareOptions& o) { o.ignoreCase = true; });
    EXPECT_EQ(stored(), json(SheetCompareOptions{.ignoreCase = true}));
    // Going back to the defaults is a change like any other: the full default options are written,
    // and the key is not removed.
    m.updateOptions([](SheetCompareOptions& o) { o.ignoreCase = false; });
    EXPECT_EQ(stored(), json(SheetCompareOptions{}));

    m.setOptions(SheetCompareOptions{.tolerance = 0.25, .keyColumns = {{"Plan", "ID"}}});
    // Built over the same file, so the tolerance and the key columns must survive being encoded,
    // saved and read back.
    auto again = app(true);
    EXPECT_EQ(again->sheets()->options(),
              (SheetCompareOptions{.tolerance = 0.25, .keyColumns = {{"Plan", "ID"}}}));
}

// One bad or missing key makes the model drop all the stored options, including the keys that
// could be read.
TEST_F(SheetModelTest, StoredOptionsAreTakenWholeOrNotAtAll) {
    // ignoreCase is on in both altered objects, so options taken from them in part would differ
    // from the defaults and show up in the result.
    QJsonObject lacking = encode(SheetCompareOptions{.ignoreCase = true}).toObject();
    lacking.remove("detectMoves");
    QJsonObject negative = encode(SheetCompareOptions{.ignoreCase = true}).toObject();
    negative["tolerance"] = -1;
    // Each row: the stored bytes, then whether they were taken.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"complete", json(SheetCompareOptions{.ignoreCase = true})},
        {"one key missing", QJsonDocument(lacking).toJson()},
        {"negative tolerance", QJsonDocument(negative).toJson()},
        {"not JSON", "ignoreCase=true"},
    };
    QStringList got;
    for (const auto& [name, bytes] : cases) {
        // Has to come before the model is built, so that the model starts from these bytes.
        store(bytes);
        auto a = app(true);
        const SheetCompareOptions o = a->sheets()->options();
        got << QStringLiteral("%1: %2").arg(name, o == SheetCompareOptions{} ? "defaults"
                                                  : o.ignoreCase             ? "taken"
                                                                             : "mixed");
        // Holds for refused bytes as well. The two altered rows are stored in the indented form,
        // so saving them again in the compact form would change the bytes.
        EXPECT_EQ(stored(), bytes) << "never repaired";
    }
    EXPECT_EQ(got.join(", ").toStdString(), "complete: taken, one key missing: defaults, "
                                            "negative tolerance: defaults, not JSON: defaults");
}

// Tries each value through setOptions and through updateOptions, as both ways of writing must keep
// the same rule. Zero is allowed.
TEST_F(SheetModelTest, ToleranceMustBeFiniteAndNotNegative) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<const char*, double>> cases = {
        {"NaN", std::nan("")}, {"+inf", inf}, {"-inf", -inf}, {"-0.5", -0.5}, {"0", 0},
        {"0.5", 0.5},          {"1e6", 1e6},
    };
    QStringList got;
    for (const auto& [name, tolerance] : cases) {
        auto a = app(true);
        SheetModel& m = *a->sheets();
        // The starting tolerance of 2 is none of the tested values, so a value that is accepted
        // counts as a change.
        m.setOptions(SheetCompareOptions{.tolerance = 2});
        const QByteArray before = stored();
        // Attached after the starting value is set. An accepted value is announced 3 times: when
        // set, when 2 is put back, and when set in place. With a refused one the options stay at
        // 2, so putting 2 back is an equal write and the count stays 0.
        QSignalSpy announced(&m, &SheetModel::optionsChanged);

        m.setOptions(SheetCompareOptions{.tolerance = tolerance});
        // NaN equals nothing, itself included, so this is false for NaN whatever the model holds;
        // for that row the announced count tells that it was refused.
        const bool whole = m.options().tolerance == tolerance;
        m.setOptions(SheetCompareOptions{.tolerance = 2});
        m.updateOptions(
            [&, tolerance = tolerance](SheetCompareOptions& o) { o.tolerance = tolerance; });
        const bool inPlace = m.options().tolerance == tolerance;

        // "matches" is tested first, so a refused row reports it too: the model and the file both
        // still hold 2.
        got << QStringLiteral("%1: %2 %3, %4 announced, file %5")
                   .arg(name, whole ? "taken" : "refused", inPlace ? "taken" : "refused")
                   .arg(announced.count())
                   .arg(stored() == json(m.options()) ? "matches"
                        : stored() == before          ? "unchanged"
                                                      : "differs");
    }
    EXPECT_EQ(got.join('\n').toStdString(), "NaN: refused refused, 0 announced, file matches\n"
                                            "+inf: refused refused, 0 announced, file matches\n"
                                            "-inf: refused refused, 0 announced, file matches\n"
                                            "-0.5: refused refused, 0 announced, file matches\n"
                                            "0: taken taken, 3 announced, file matches\n"
                                            "0.5: taken taken, 3 announced, file matches\n"
                                            "1e6: taken taken, 3 announced, file matches");
}

// Key columns are stored by sheet name. For a renamed sheet the original name is the key on
// writing and comes first on reading, with the revised name as the fallback.
TEST_F(SheetModelTest, KeyColumnOfARenamedSheetGoesUnderItsOriginalName) {
    auto a = app(true);
    SheetModel& m = *a->sheets();
    m.setKeyColumn(QStringLiteral("ID"));
    EXPECT_EQ(m.options(), SheetCompareOptions{}) << "no comparison, no change";

    m.setComparison(threeSheets());
    // Refers into the comparison the model holds, so it is valid only until another comparison is
    // set.
    const SheetDiff& renamed = m.comparison()->sheets()[0];
    // No sheet was chosen, so this goes to the first one, the sheet now called "Budget" and stored
    // under "Plan".
    m.setKeyColumn(QStringLiteral("ID"));
    EXPECT_EQ(m.options().keyColumns, (QMap<QString, QString>{{"Plan", "ID"}}));
    EXPECT_EQ(m.keyColumn(renamed), "ID");
    EXPECT_EQ(stored(), json(m.options()));

    // An entry under the revised name is found when the original name has none.
    m.setOptions(SheetCompareOptions{.keyColumns = {{"Budget", "Code"}}});
    EXPECT_EQ(m.keyColumn(renamed), "Code");
    // "Notes" has no entry under its name, and the entry for "Budget" must not leak to it.
    EXPECT_EQ(m.keyColumn(m.comparison()->sheets()[2]), std::nullopt);

    m.setOptions(SheetCompareOptions{.keyColumns = {{"Plan", "ID"}}});
    // Clearing removes the entry and leaves no empty value under "Plan".
    m.setKeyColumn(std::nullopt);
    EXPECT_TRUE(m.options().keyColumns.isEmpty());
}

// select() finds the sheet that lists the id, then takes the cell from the change's row and
// column. A row without a column gives column 0, so change 1 stands at 3,0; a change without a row
// gives no cell.
TEST_F(SheetModelTest, SelectMovesToTheOwningSheetAndCell) {
    // Each row: the id selected, then "selected | sheet | cell".
    const std::vector<std::pair<const char*, std::optional<int>>> cases = {
        {"a cell change", 0},
        {"a row without column", 1},
        {"a change without row, in the second sheet of the same name", 2},
        {"none", std::nullopt},
        {"an id past the changes", 7},
    };
    // One model serves all the rows, so the sheet carries over: "none" and the id 7 leave sheet 1,
    // which change 2 chose, and clear only the cell. The id 7 is still kept as the selected id.
    auto a = app(false);
    SheetModel& m = *a->sheets();
    m.setComparison(threeSheets());
    QStringList got;
    const auto text = [](const auto& v, auto format) {
        return v ? format(*v) : QStringLiteral("-");
    };
    for (const auto& [name, id] : cases) {
        m.select(id);
        got << QStringLiteral("%1: %2 | %3 | %4")
                   .arg(name, text(m.selected(), [](int i) { return QString::number(i); }),
                        text(m.sheet(), [](int i) { return QString::number(i); }),
                        text(m.cell(), [](GridPos p) {
                            return QStringLiteral("%1,%2").arg(p.row).arg(p.column);
                        }));
    }
    EXPECT_EQ(got.join('\n').toStdString(),
              "a cell change: 0 | 0 | 1,2\n"
              "a row without column: 1 | 0 | 3,0\n"
              "a change without row, in the second sheet of the same name: 2 | 1 | -\n"
              "none: - | 1 | -\n"
              "an id past the changes: 7 | 1 | -");
}

// A comparison made again (an option turned off, say) numbers its changes
// afresh: the list selected whatever change now had the old number while
// the grid and the inspector stayed on the cell selected before.
TEST_F(SheetModelTest, ANewComparisonKeepsTheSameChangeAndTheGridGoesToIt) {
    // Leaves the id unset, because the comparison below numbers the changes by their place in the
    // list.
    const auto cellChange = [](SheetChangeKind kind, const char* address, int row, int column) {
        return SheetChange{.sheet = "Budget",
                           .kind = kind,
                           .oldAddress = QString::fromLatin1(address),
                           .newAddress = QString::fromLatin1(address),
                           .row = row,
                           .column = column};
    };
    const auto b2 = cellChange(SheetChangeKind::formulaChanged, "B2", 1, 1);
    const auto c3 = cellChange(SheetChangeKind::valueChanged, "C3", 2, 2);
    const auto d4 = cellChange(SheetChangeKind::valueChanged, "D4", 3, 3);
    auto c3Lower = c3;
    // Only the aligned row moves, from 2 to 6; the addresses stay "C3". The change must therefore
    // be recognised by its kind and addresses, not by its place in the grid.
    c3Lower.row = 6; // rows inserted above it
    struct Case {
        const char* name;
        QList<SheetChange> after;
        const char* expected; // selected change, then the sheet and cell
        bool lookingAtNotes = false;
        // The workbooks are swapped instead of an option changed.
        bool swapped = false;
    };
    // A filled cell has only a new address and a cleared one only an old address. Swapping the
    // workbooks turns one into the other, so the match has to exchange both the kind and the
    // addresses.
    auto c3Filled = cellChange(SheetChangeKind::cellAdded, "C3", 2, 2);
    c3Filled.oldAddress.reset();
    auto c3Cleared = c3Filled;
    std::swap(c3Cleared.oldAddress, c3Cleared.newAddress);
    c3Cleared.kind = SheetChangeKind::cellRemoved;
    // The selection starts on C3 as number 1 of b2, c3, d4. With c3 and d4 left, C3 becomes number
    // 0 and is still selected at 2,2. With b2 and d4 left it is gone, so number 0, B2 at 1,1, is
    // taken. In the swapped row the filled C3 keeps number 1 as a decoy, and the cleared one,
    // number 2, is the right answer.
    const std::vector<Case> cases = {
        {"the same change under another number", {c3, d4}, "0 at Budget 2,2"},
        {"the same change on another aligned row", {b2, c3Lower, d4}, "1 at Budget 6,2"},
        {"the change is gone: the first listed", {b2, d4}, "0 at Budget 1,1"},
        {"the same cell, another kind: the first listed",
         {d4, cellChange(SheetChangeKind::formatChanged, "C3", 2, 2)},
         "0 at Budget 3,3"},
        {"nothing left", {}, "- at Budget -"},
        {"another sheet looked at stays, without a cell", {c3, d4}, "0 at Notes -", true},
        {"swapped: a filled cell is now a cleared one",
         {b2, c3Filled, c3Cleared},
         "2 at Budget 2,2",
         false,
         true},
    };
    for (const Case& c : cases) {
        // The comparison function below holds this list by reference, so it uses whatever the list
        // contains when it runs.
        QList<SheetChange> changes = {b2, c.swapped ? c3Filled : c3, d4};
        Seams s;
        // Runs each task at once, so the new comparison is in place when compare(), swap() or
        // updateOptions() returns.
        s.runner = std::make_shared<ImmediateRunner>();
        s.services.compareSheets = [&](const Workbook& o, const Workbook& r,
                                       const SheetCompareOptions& options) {
            QList<SheetChange> numbered = changes;
            QList<int> ids;
            for (int i = 0; i < numbered.size(); ++i)
                ids << (numbered[i].id = i);
            // Eight rows leave room for the change that moves to row 6. "Notes" lists no changes
            // and is there to be looked at.
            QList<SheetDiff> sheets = {{.name = "Budget",
                                        .rows = QList<AlignedRow>(8),
                                        .columns = QList<AlignedColumn>(5),
                                        .changeIDs = ids},
                                       {.name = "Notes", .rows = QList<AlignedRow>(2)}};
            return SheetComparison(o, r, options, sheets, numbered, QDateTime::currentDateTime());
        };
        AppModel a(false, s);
        SheetModel& m = *a.sheets();
        m.setOriginal(std::make_shared<const Workbook>());
        m.setRevised(std::make_shared<const Workbook>());
        m.compare();
        m.select(1); // C3
        if (c.lookingAtNotes) {
            // select() has just put the grid on "Budget"; this moves it to "Notes" with no cell,
            // and the new comparison must not pull it back.
            m.setSheet(1);
            m.setCell(std::nullopt);
        }
        // Must be replaced before the swap or the option change, as either one compares again
        // straight away.
        changes = c.after;
        if (c.swapped)
            m.swap();
        else
            m.updateOptions([](SheetCompareOptions& o) { o.compareFormulas = false; });
        const QString got =
            (m.selected() ? QString::number(*m.selected()) : QStringLiteral("-")) + " at " +
            m.currentDiff()->name + " " +
            (m.cell() ? QStringLiteral("%1,%2").arg(m.cell()->row).arg(m.cell()->column)
                      : QStringLiteral("-"));
        EXPECT_EQ(got.toStdString(), c.expected) << c.name;
    }
}

// Without a comparison there is no diff, and with one the first sheet stands in for a sheet that
// is unset or out of range. Addresses are compared, so currentDiff() must point into the
// comparison's own list and not to a copy.
TEST_F(SheetModelTest, CurrentDiffFallsBackToTheFirstSheet) {
    auto a = app(false);
    SheetModel& m = *a->sheets();
    EXPECT_EQ(m.currentDiff(), nullptr);
    m.setComparison(threeSheets());
    const QList<SheetDiff>& sheets = m.comparison()->sheets();
    EXPECT_EQ(m.currentDiff(), &sheets[0]);
    m.setSheet(2);
    EXPECT_EQ(m.currentDiff(), &sheets[2]);
    // With three sheets the last index is 2, so 3 falls back to the first.
    m.setSheet(3);
    EXPECT_EQ(m.currentDiff(), &sheets[0]);
    // Selecting the added sheet's change replaces the index 3 that was out of range.
    m.select(2);
    EXPECT_EQ(m.currentDiff(), &sheets[1]);
    EXPECT_EQ(m.selectedChange()->kind, SheetChangeKind::sheetAdded);
}

// With the selected change in the list, the text gives its one-based place among the listed
// changes; otherwise it gives just their number.
TEST_F(SheetModelTest, StatusTextCountsTheListedChanges) {
    struct Case {
        const char* name;
        bool comparison;
        SheetFilter filter;
        const char* search;
        std::optional<int> selected;
    };
    // With all three listed, id 1 is second, so "2 of 3"; under the values filter only id 0 is
    // left, so the same selection gives "1 change". The search " 12 " finds the new value "12" of
    // change 0, so the spaces around it don't count.
    const std::vector<Case> cases = {
        {"no comparison", false, SheetFilter::all, "", std::nullopt},
        {"all, none selected", true, SheetFilter::all, "", std::nullopt},
        {"all, the second selected", true, SheetFilter::all, "", 1},
        {"values, its one change selected", true, SheetFilter::values, "", 0},
        {"values, the selection filtered out", true, SheetFilter::values, "", 1},
        {"search of a value", true, SheetFilter::all, " 12 ", 0},
        {"search that finds nothing", true, SheetFilter::all, "zzz", 0},
    };
    QStringList got;
    for (const Case& c : cases) {
        auto a = app(false);
        SheetModel& m = *a->sheets();
        if (c.comparison)
            m.setComparison(threeSheets());
        m.setFilter(c.filter);
        m.setSearch(c.search);
        m.setSelected(c.selected);
        QStringList ids;
        for (int id : m.visibleChanges())
            ids << QString::number(id);
        got << QStringLiteral("%1: %2 [%3]").arg(c.name, m.statusText(), ids.join(' '));
    }
    EXPECT_EQ(got.join('\n').toStdString(), "no comparison: 0 changes []\n"
                                            "all, none selected: 3 changes [0 1 2]\n"
                                            "all, the second selected: 2 of 3 [0 1 2]\n"
                                            "values, its one change selected: 1 of 1 [0]\n"
                                            "values, the selection filtered out: 1 change [0]\n"
                                            "search of a value: 1 of 1 [0]\n"
                                            "search that finds nothing: 0 changes []");
}

TEST_F(SheetModelTest, TheListIsRecomputedOnlyWhenAnInputIsWritten) {
    auto a = app(false);
    SheetModel& m = *a->sheets();
    m.setComparison(threeSheets());
    // Attached after the comparison is set, so the count starts with the equal writes below, which
    // must not announce a new list.
    QSignalSpy listed(&m, &SheetModel::visibleChangesChanged);
    const QList<int> before = m.visibleChanges();
    m.setSearch("");
    m.setFilter(SheetFilter::all);
    EXPECT_EQ(listed.count(), 0);
    m.setFilter(SheetFilter::added);
    EXPECT_EQ(listed.count(), 1);
    // The added filter takes in both the inserted row, 1, and the added sheet, 2.
    EXPECT_EQ(m.visibleChanges(), (QList<int>{1, 2}));
    m.setComparison(nullptr);
    EXPECT_TRUE(m.visibleChanges().isEmpty());
}

// The list kept a change selected while the grid stood on an unchanged
// cell, and stepping went on from that change instead of from the cell.
TEST_F(SheetModelTest, SelectCellTakesTheCellsOwnChangeOrNoneAndStepsGoFromTheCell) {
    CellMarks marks;
    // The last argument is the id of the change that owns the cell. The row move, change 0, gets
    // no mark, so no cell leads to it.
    marks.add(GridPos{.row = 1, .column = 1}, CellMark::changed, 1);
    const QList<AlignedRow> rows = {{.old = 0, .new_ = 0}, {.old = 1, .new_ = 1}};
    const QList<AlignedColumn> columns = {{.old = 0, .new_ = 0}, {.old = 1, .new_ = 1}};
    const QList<SheetChange> changes = {
        {.id = 0, .sheet = "Data", .kind = SheetChangeKind::rowMoved, .row = 0},
        {.id = 1, .sheet = "Data", .kind = SheetChangeKind::valueChanged, .row = 1, .column = 1},
    };
    const QList<SheetDiff> sheets = {
        {.name = "Data", .rows = rows, .columns = columns, .compared = marks, .changeIDs = {0, 1}},
        {.name = "Other"},
    };
    auto a = app(false);
    SheetModel& m = *a->sheets();
    // Without a comparison the cell is still taken, but there is no change to select.
    m.selectCell(GridPos{.row = 1, .column = 1});
    EXPECT_EQ(m.cell(), (GridPos{.row = 1, .column = 1}));
    EXPECT_EQ(m.selected(), std::nullopt);

    m.setComparison(std::make_shared<const SheetComparison>(Workbook{}, Workbook{},
                                                            SheetCompareOptions{}, sheets, changes,
                                                            QDateTime::currentDateTime()));
    m.select(0);
    // Attached after select(0), which moves the sheet from none to 0. Choosing cells afterwards
    // stays on that sheet and must announce no change of it.
    QSignalSpy sheetChanges(&m, &SheetModel::sheetChanged);
    // The cell lies in the moved row, yet the move has no mark on it, so the earlier selection of
    // change 0 is dropped.
    m.selectCell(GridPos{.row = 0, .column = 1});
    EXPECT_EQ(m.cell(), (GridPos{.row = 0, .column = 1}));
    EXPECT_EQ(m.selected(), std::nullopt) << "the cell has no change";
    m.selectCell(GridPos{.row = 1, .column = 1});
    EXPECT_EQ(m.selected(), 1);
    EXPECT_EQ(sheetChanges.size(), 0);
    EXPECT_EQ(m.sheet(), 0);

    // From an unchanged cell: forward to the change after it, back to the
    // one before (a row's own change stands before the row's cells).
    const auto stepFrom = [&](GridPos cell, int delta) {
        // Choosing an unmarked cell clears the selection, so each step starts from the cell and
        // doesn't depend on the step before.
        m.selectCell(cell);
        m.step(delta);
        return m.selected();
    };
    EXPECT_EQ(stepFrom({.row = 0, .column = 1}, +1), 1);
    EXPECT_EQ(stepFrom({.row = 0, .column = 1}, -1), 0);
    // Cells are ordered by row, then column: 1,0 comes before the change at 1,1 and after the move
    // of row 0, so the steps lead to 1 and 0.
    EXPECT_EQ(stepFrom({.row = 1, .column = 0}, +1), 1);
    EXPECT_EQ(stepFrom({.row = 1, .column = 0}, -1), 0);
}

// A row moved and edited: its edited cells are changes of their own, so the
// move selected in the list stands on a cell none of them claims, or on no
// cell when they claim them all.
TEST_F(SheetModelTest, ARowChangeStandsOnACellNoOtherChangeClaims) {
    // Builds a moved row 1 whose first editedCells columns are changed too. The move has id 0 and
    // the edit in a column has id column + 1.
    const auto movedRow = [](int editedCells) {
        CellMarks marks;
        QList<SheetChange> changes = {
            {.id = 0, .sheet = "Data", .kind = SheetChangeKind::rowMoved, .row = 1}};
        for (int column = 0; column < editedCells; ++column) {
            // The mark and the change added below must carry the same id, as the mark is what
            // shows that the cell is claimed.
            marks.add(GridPos{.row = 1, .column = column}, CellMark::changed, column + 1);
            changes.append({.id = column + 1,
                            .sheet = "Data",
                            .kind = SheetChangeKind::valueChanged,
                            .row = 1,
                            .column = column});
        }
        QList<int> ids;
        for (const SheetChange& c : changes)
            ids << c.id;
        // There are just two columns, so two edited cells claim the whole row.
        const QList<SheetDiff> sheets = {{.name = "Data",
                                          .rows = {{.old = 0, .new_ = 0}, {.old = 3, .new_ = 1}},
                                          .columns = {{.old = 0, .new_ = 0}, {.old = 1, .new_ = 1}},
                                          .compared = marks,
                                          .changeIDs = ids}};
        return std::make_shared<const SheetComparison>(Workbook{}, Workbook{},
                                                       SheetCompareOptions{}, sheets, changes,
                                                       QDateTime::currentDateTime());
    };
    auto a = app(false);
    SheetModel& m = *a->sheets();
    QStringList got;
    for (const int edited : {0, 1, 2}) {
        m.setComparison(movedRow(edited));
        // The cell is chosen from the first unclaimed column: with no edits that is 1,0, with
        // column 0 edited 1,1, and with both edited there is none, so the cell left from the round
        // before is cleared.
        m.select(0);
        got << QStringLiteral("%1 edited: %2")
                   .arg(edited)
                   .arg(m.cell() ? QStringLiteral("%1,%2").arg(m.cell()->row).arg(m.cell()->column)
                                 : QStringLiteral("-"));
    }
    EXPECT_EQ(got.join('\n').toStdString(), "0 edited: 1,0\n1 edited: 1,1\n2 edited: -");
}
