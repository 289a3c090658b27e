/*
 * Checks the parts a sheet comparison is made of, using values built by hand and not by running a
 * compare. One small diff, with paired, deleted and inserted rows and columns, is shared by
 * several tests, which take their own copy and alter it where needed. Around it come the options
 * with their JSON form, the change kinds, marks, titles, summaries, counts and filters. Where a
 * table mirrors the full list of kinds or filters, its row order must match that list.
 */
#include "SheetPrinters.h"
#include "base/Errors.h"
#include "sheet/SheetCompareOptions.h"
#include "sheet/SheetComparer.h"
#include "sheet/SheetComparison.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

using namespace vellumet;

namespace {

// QJsonDocument parses an array or object at top level, so the text is wrapped in an array and the
// first element taken, which lets a bare value through as well. "[1]" is parsed as "[[1]]" and
// comes back as the array [1].
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// An original and a revised sheet with an edited cell, a deleted and an
// inserted column (D), a deleted and an inserted row (4), and a short row.
SheetDiff handBuiltDiff() {
    const SheetGrid old("Budget", QList<QStringList>{{"Item", " Qty ", "Price", "Gone"},
                                                     {"Apple", "3", "1.5", "x"},
                                                     {"Pear", "4"},
                                                     {"Plum", "9", "2", "y"}});
    const SheetGrid revised("Budget", QList<QStringList>{{"Item", "Quantity", "Price", "Amount"},
                                                         {"Apple", "5", "1.5", "7"},
                                                         {"Pear", "4", "", "8"},
                                                         {"Kiwi", "1", "1", ""}});
    SheetDiff d{.name = "Budget", .old = old, .new_ = revised};
    // Positions in the diff count the joined columns of both sheets, not those of either grid.
    // Index 3 is the deleted D and index 4 the inserted D, though each is column 3 in its own
    // grid. An entry with one side missing carries the id of the change that explains it; the rows
    // below work the same way.
    d.columns = {{.old = 0, .new_ = 0},
                 {.old = 1, .new_ = 1},
                 {.old = 2, .new_ = 2},
                 {.old = 3, .new_ = std::nullopt, .change = 0},
                 {.old = std::nullopt, .new_ = 3, .change = 1}};
    d.rows = {{.old = 0, .new_ = 0},
              {.old = 1, .new_ = 1},
              {.old = 2, .new_ = 2},
              {.old = 3, .new_ = std::nullopt, .moved = false, .change = 3},
              {.old = std::nullopt, .new_ = 3, .moved = false, .change = 4}};
    // The edited quantity, "3" against "5", is the one mark stored here. Marks in the one-sided
    // rows and columns are not stored, since the diff derives them from the entries above.
    d.compared.add({.row = 1, .column = 1}, CellMark::changed, 2);
    d.changeIDs = {0, 1, 2, 3, 4};
    d.hasHeader = true;
    return d;
}

// The quotes keep a cell with empty text apart from no cell at all, which reads none.
std::string side(const std::optional<SheetCell>& c) {
    return c ? "\"" + c->value().toStdString() + "\"" : "none";
}

} // namespace

TEST(SheetComparison, OptionsDefaultsAndEquality) {
    const SheetCompareOptions d;
    EXPECT_EQ(d.tolerance, 0);
    EXPECT_TRUE(d.compareFormulas);
    EXPECT_FALSE(d.compareFormats);
    EXPECT_FALSE(d.ignoreCase);
    EXPECT_TRUE(d.ignoreSpacing);
    EXPECT_TRUE(d.detectMoves);
    EXPECT_TRUE(d.keyColumns.isEmpty());

    const SheetCompareOptions keyed{.keyColumns = {{"Budget", "Invoice"}}};
    EXPECT_NE(keyed, d);
    EXPECT_NE(qHash(keyed), qHash(d));
    // Equal options must hash alike. -0.0 equals 0.0 although their bits differ, so hashing the
    // raw bits would break this.
    EXPECT_EQ(qHash(SheetCompareOptions{.tolerance = -0.0}), qHash(d));
    // NaN is unequal to itself, so options that hold it do not even equal themselves.
    const SheetCompareOptions nan{.tolerance = std::numeric_limits<double>::quiet_NaN()};
    EXPECT_FALSE(nan == nan);
}

TEST(SheetComparison, OptionsCodedForm) {
    // Each field differs from its default, so one that is dropped in coding or left unset in
    // decoding shows up as a mismatch.
    const SheetCompareOptions all{.tolerance = 0.5,
                                  .compareFormulas = false,
                                  .compareFormats = true,
                                  .ignoreCase = true,
                                  .ignoreSpacing = false,
                                  .detectMoves = false,
                                  .keyColumns = {{"Budget", "Invoice"}, {"Notes", "Column A"}}};
    const QJsonObject coded = encode(all).toObject();
    EXPECT_EQ(coded.size(), 7);
    EXPECT_EQ(coded, json(R"({"tolerance":0.5,"compareFormulas":false,"compareFormats":true,)"
                          R"("ignoreCase":true,"ignoreSpacing":false,"detectMoves":false,)"
                          R"("keyColumns":{"Budget":"Invoice","Notes":"Column A"}})")
                         .toObject());
    EXPECT_EQ(decodeSheetCompareOptions(coded), all);
    EXPECT_EQ(decodeSheetCompareOptions(encode(SheetCompareOptions{})), SheetCompareOptions{});

    // Both helpers edit a copy, so coded stays intact for the later cases. The second one replaces
    // an existing key or adds a new one.
    const auto without = [&](const char* key) {
        QJsonObject o = coded;
        o.remove(key);
        return o;
    };
    const auto with = [&](const char* key, QJsonValue v) {
        QJsonObject o = coded;
        o.insert(key, v);
        return o;
    };
    struct Failure {
        const char* name;
        QJsonValue coded;
        const char* description;
    };
    // A missing key and a wrong type give different messages, and a wrong type names the innermost
    // thing expected: a list in place of keyColumns asks for the dictionary, a number inside it
    // for a String. The full text is compared, so rewording a message means editing this table.
    const Failure failures[] = {
        {"no detectMoves", without("detectMoves"), "No value associated with key \"detectMoves\"."},
        {"no keyColumns", without("keyColumns"), "No value associated with key \"keyColumns\"."},
        {"no tolerance", without("tolerance"), "No value associated with key \"tolerance\"."},
        {"tolerance as text", with("tolerance", "0.5"),
         "Expected to decode Double but found another type."},
        {"flag as number", with("ignoreCase", 1),
         "Expected to decode Bool but found another type."},
        {"keys as a list", with("keyColumns", QJsonArray{"a"}),
         "Expected to decode Dictionary<String, String> but found another type."},
        {"key as number", with("keyColumns", QJsonObject{{"Budget", 3}}),
         "Expected to decode String but found another type."},
        {"not an object", json("[1]"),
         "Expected to decode Dictionary<String, Any> but found another type."},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        try {
            decodeSheetCompareOptions(f.coded);
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.description(), f.description);
        }
    }
    // An unknown key is passed over, while a missing one, as shown above, is an error.
    EXPECT_EQ(decodeSheetCompareOptions(with("future", true)), all);
}

TEST(SheetComparison, ChangeKinds) {
    struct Row {
        SheetChangeKind kind;
        const char* raw;
        const char* label;
        CellMark mark;
        bool isCell;
    };
    // The rows follow the order of allSheetChangeKinds, which the loop compares index by index. A
    // moved row maps to the mark same, so the move alone does not make its cells look different.
    const Row table[] = {
        {SheetChangeKind::valueChanged, "valueChanged", "Value changed", CellMark::changed, true},
        {SheetChangeKind::formulaChanged, "formulaChanged", "Formula changed",
         CellMark::formulaOnly, true},
        {SheetChangeKind::cellAdded, "cellAdded", "Cell filled in", CellMark::added, true},
        {SheetChangeKind::cellRemoved, "cellRemoved", "Cell cleared", CellMark::removed, true},
        {SheetChangeKind::formatChanged, "formatChanged", "Format changed", CellMark::format, true},
        {SheetChangeKind::rowInserted, "rowInserted", "Row inserted", CellMark::added, false},
        {SheetChangeKind::rowDeleted, "rowDeleted", "Row deleted", CellMark::removed, false},
        {SheetChangeKind::rowMoved, "rowMoved", "Row moved", CellMark::same, false},
        {SheetChangeKind::columnInserted, "columnInserted", "Column inserted", CellMark::added,
         false},
        {SheetChangeKind::columnDeleted, "columnDeleted", "Column deleted", CellMark::removed,
         false},
        {SheetChangeKind::sheetAdded, "sheetAdded", "Sheet added", CellMark::added, false},
        {SheetChangeKind::sheetRemoved, "sheetRemoved", "Sheet removed", CellMark::removed, false},
    };
    // The loop indexes the list by table position, so the sizes must agree first. A new kind fails
    // here until it has a row in the table.
    ASSERT_EQ(allSheetChangeKinds().size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        const Row& r = table[i];
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(allSheetChangeKinds()[qsizetype(i)], r.kind);
        EXPECT_EQ(rawValue(r.kind), r.raw);
        EXPECT_EQ(label(r.kind), r.label);
        EXPECT_EQ(mark(r.kind), r.mark);
        EXPECT_EQ(isCell(r.kind), r.isCell);
        EXPECT_EQ(parseSheetChangeKind(r.raw), r.kind);
    }
    EXPECT_EQ(parseSheetChangeKind("ValueChanged"), std::nullopt);
    EXPECT_EQ(parseSheetChangeKind(""), std::nullopt);
    EXPECT_EQ(rawValue(CellMark::formulaOnly), "formulaOnly");
    EXPECT_EQ(rawValue(SheetDiff::Status::removed), "removed");
}

TEST(SheetComparison, DiffCellsAndMarks) {
    const SheetDiff d = handBuiltDiff();
    struct Case {
        const char* name;
        GridPos pos;
        const char* old;
        const char* new_;
        CellMark mark;
        std::optional<int> change;
    };
    // {3, 4} crosses the deleted row with the inserted column, so neither sheet has a cell there.
    // {2, 3} lies in the deleted column, but the original "Pear" row has just two cells, so that
    // side reads as empty and gets no mark. {4, 1} reads "1" from revised row 3, column 1, and
    // takes change 4 from its row. Positions outside the five rows and five columns give no cells
    // instead of failing.
    const Case cases[] = {
        {"compared and changed", {1, 1}, "\"3\"", "\"5\"", CellMark::changed, 2},
        {"compared and same", {1, 0}, "\"Apple\"", "\"Apple\"", CellMark::same, std::nullopt},
        {"deleted row", {3, 0}, "\"Plum\"", "none", CellMark::removed, 3},
        {"deleted row, inserted column", {3, 4}, "none", "none", CellMark::same, std::nullopt},
        {"inserted row", {4, 1}, "none", "\"1\"", CellMark::added, 4},
        {"inserted row, empty cell", {4, 4}, "none", "\"\"", CellMark::same, std::nullopt},
        {"deleted column", {1, 3}, "\"x\"", "none", CellMark::removed, 0},
        {"deleted column past a short row", {2, 3}, "\"\"", "none", CellMark::same, std::nullopt},
        {"inserted column", {1, 4}, "none", "\"7\"", CellMark::added, 1},
        {"short original row", {2, 2}, "\"\"", "\"\"", CellMark::same, std::nullopt},
        {"past the last row", {5, 0}, "none", "none", CellMark::same, std::nullopt},
        {"past the last column", {0, 5}, "none", "none", CellMark::same, std::nullopt},
        {"negative", {-1, 0}, "none", "none", CellMark::same, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SheetDiff::Cells cells = d.cells(c.pos);
        EXPECT_EQ(side(cells.old), c.old);
        EXPECT_EQ(side(cells.new_), c.new_);
        EXPECT_EQ(d.mark(c.pos), c.mark);
        EXPECT_EQ(d.cellChange(c.pos), c.change);
    }
    // Past the end of a short row there is still an empty cell, not a missing one, because the row
    // and the column both exist in the original.
    EXPECT_EQ(d.cells({2, 2}).old, SheetCell::empty());
}

TEST(SheetComparison, OneSidedSheetMarksItsFilledCells) {
    const SheetGrid grid("Notes", QList<QStringList>{{"a", "", "c"}, {}, {"d"}});
    SheetDiff d{.name = "Notes", .status = SheetDiff::Status::added, .new_ = grid};
    // The rows carry change 7 and the columns none, so an id found below can come from the row
    // entry alone.
    for (int k = 0; k < 3; ++k)
        d.rows.append({.old = std::nullopt, .new_ = k, .moved = false, .change = 7});
    for (int j = 0; j < 3; ++j)
        d.columns.append({.old = std::nullopt, .new_ = j});
    QStringList marks;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            marks.append(rawValue(d.mark({k, j})) +
                         QString::number(d.cellChange({k, j}).value_or(-1)));
    // -1 stands for no change id. The filled cells "a", "c" and "d" sit at {0, 0}, {0, 2} and {2,
    // 0}, so three of the nine positions are marked and the blank middle row has none.
    EXPECT_EQ(marks.join(' '), "added7 same-1 added7 same-1 same-1 same-1 added7 same-1 same-1");
    // The marks above were derived from the row entries and the cell contents; reading them stores
    // nothing here.
    EXPECT_TRUE(d.compared.entries().isEmpty());
}

TEST(SheetComparison, ComparedMarksStaySorted) {
    // The adds come out of order and hit {2, 1} twice. Entries stay sorted by row and then column,
    // and a later add replaces the earlier one, so change 5 gives way to 6 and three entries
    // remain.
    CellMarks marks;
    marks.add({2, 1}, CellMark::changed, 5);
    marks.add({0, 3}, CellMark::format, 1);
    marks.add({2, 0}, CellMark::added, 4);
    marks.add({2, 1}, CellMark::removed, 6);
    QStringList order;
    for (const CellMarks::Entry& e : marks.entries())
        order.append(QStringLiteral("%1,%2:%3").arg(e.pos.row).arg(e.pos.column).arg(e.change));
    EXPECT_EQ(order.join(' '), "0,3:1 2,0:4 2,1:6");
    EXPECT_EQ(marks.find({2, 1})->mark, CellMark::removed);
    EXPECT_EQ(marks.find({1, 1}), nullptr);
}

TEST(SheetComparison, TitlesAndKeyNames) {
    SheetDiff d = handBuiltDiff();
    // Titles take a position in the diff and answer in the numbering of the sheet itself.
    // Positions 3 and 4 are both column D, or row 4, of their own sheets, and "old" tells the
    // deleted one apart.
    EXPECT_EQ(d.columnTitle(0), "A");
    EXPECT_EQ(d.columnTitle(3), "D (old)");
    EXPECT_EQ(d.columnTitle(4), "D");
    EXPECT_EQ(d.rowTitle(0), "1");
    EXPECT_EQ(d.rowTitle(3), "4 old");
    EXPECT_EQ(d.rowTitle(4), "4");

    // The key in use and the choices are both named from the original grid,
    // whose headers differ from the revised ones here.
    EXPECT_EQ(d.keyName(), std::nullopt);
    d.keyColumn = 1;
    EXPECT_EQ(d.keyName(), "Qty");
    EXPECT_EQ(d.keyChoices(), (QStringList{"Item", "Qty", "Price", "Gone"}));
    // Position 4 is the inserted column, which has no original counterpart to take a name from.
    d.keyColumn = 4;
    EXPECT_EQ(d.keyName(), std::nullopt);
    d.hasHeader = false;
    EXPECT_EQ(d.keyChoices(), (QStringList{"Column A", "Column B", "Column C", "Column D"}));

    SheetDiff added = handBuiltDiff();
    // Without an original grid the choices come from the revised headers, and with neither grid
    // the list is empty.
    added.old.reset();
    EXPECT_EQ(added.keyChoices(), (QStringList{"Item", "Quantity", "Price", "Amount"}));
    EXPECT_EQ(SheetDiff{}.keyChoices(), QStringList{});

    // Outer spaces are cut, and a header of blanks falls back to the column letter, so " \t" gives
    // "Column B". The line break in "x\n" stays, so a trim that also removes line breaks would
    // fail here.
    const SheetGrid header("S", QList<QStringList>{{"  Amount  ", " \t", "x\n"}});
    EXPECT_EQ(SheetComparer::columnName(header, 0, true), "Amount");
    EXPECT_EQ(SheetComparer::columnName(header, 1, true), "Column B");
    EXPECT_EQ(SheetComparer::columnName(header, 2, true), "x\n");
    EXPECT_EQ(SheetComparer::columnName(header, 0, false), "Column A");
    EXPECT_EQ(SheetComparer::columnName(SheetGrid(), 2, true), "Column C");
}

TEST(SheetComparison, ComparisonLooksUp) {
    SheetDiff first = handBuiltDiff();
    SheetDiff second = handBuiltDiff();
    // Both diffs are named Budget, and the differing status reveals which one a lookup by name
    // returns: the first.
    second.status = SheetDiff::Status::removed;
    second.changeIDs = {5};
    QList<SheetChange> changes;
    // Ids equal list positions, 0 to 5, so -1 and 6 lie just outside and must yield nothing.
    for (int i = 0; i < 6; ++i)
        changes.append({.id = i, .sheet = "Budget", .kind = SheetChangeKind::valueChanged});
    const SheetComparison comparison(Workbook{}, Workbook{}, SheetCompareOptions{}, {first, second},
                                     changes, QDateTime());
    EXPECT_EQ(comparison.change(std::nullopt), std::nullopt);
    EXPECT_EQ(comparison.change(-1), std::nullopt);
    EXPECT_EQ(comparison.change(6), std::nullopt);
    EXPECT_EQ(comparison.change(5)->id, 5);
    EXPECT_EQ(comparison.diff(std::nullopt), std::nullopt);
    EXPECT_EQ(comparison.diff("Notes"), std::nullopt);
    EXPECT_EQ(comparison.diff("Budget")->status, SheetDiff::Status::matched);
}

TEST(SheetComparison, BuilderMaps) {
    SheetComparer::Builder builder{.options = SheetCompareOptions{.ignoreCase = true}};
    EXPECT_TRUE(builder.changes.isEmpty());
    EXPECT_TRUE(builder.rowMap.isEmpty());
    EXPECT_EQ(builder.oldSize, (SheetComparer::GridSize{}));
    // Row 0 mapped to 0 must stay distinct from an unmapped row, which gives nothing. Row 1 falls
    // in the gap between the mapped rows 0 and 3, and keys far out of range are answered the same
    // way. The size counts the two mappings, not the reach of the highest key.
    builder.rowMap.insert(3, 8);
    builder.rowMap.insert(0, 0);
    EXPECT_EQ(builder.rowMap.value(3), 8);
    EXPECT_EQ(builder.rowMap.value(0), 0);
    EXPECT_EQ(builder.rowMap.value(1), std::nullopt);
    EXPECT_EQ(builder.rowMap.value(-1), std::nullopt);
    EXPECT_EQ(builder.rowMap.value(std::numeric_limits<qint64>::max()), std::nullopt);
    EXPECT_EQ(builder.rowMap.size(), 2);
}

TEST(SheetComparison, ChangeAddressesAndSummaries) {
    using K = SheetChangeKind;
    struct Case {
        const char* name;
        SheetChange change;
        const char16_t* address;
        const char16_t* summary;
    };
    // Equal addresses are shown once, differing ones joined by an arrow, and a lone one as it is.
    // A missing value and an empty one both read "(empty)", but styles keep them apart: a missing
    // style reads "plain" and an empty one stays empty. Formulas gain a leading "=", so a removed
    // formula leaves a bare "=". Row and sheet changes show their detail text.
    const Case cases[] = {
        {"filled in",
         {.kind = K::cellAdded,
          .oldAddress = "B3",
          .newAddress = "B3",
          .oldValue = "",
          .newValue = "7"},
         u"B3",
         u"(empty) \u2192 7"},
        {"moved with its row",
         {.kind = K::valueChanged,
          .oldAddress = "B3",
          .newAddress = "B4",
          .oldValue = "1",
          .newValue = "2"},
         u"B3 \u2192 B4",
         u"1 \u2192 2"},
        {"value and formula",
         {.kind = K::valueChanged,
          .oldAddress = "C9",
          .newAddress = "C9",
          .oldValue = "100",
          .newValue = "120",
          .formulaAlsoChanged = true},
         u"C9",
         u"100 \u2192 120 (formula changed)"},
        {"cleared without values",
         {.kind = K::cellRemoved, .oldAddress = "A1"},
         u"A1",
         u"(empty) \u2192 (empty)"},
        {"formula",
         {.kind = K::formulaChanged,
          .oldAddress = "B10",
          .newAddress = "B10",
          .oldFormula = "SUM(B2:B9)",
          .newFormula = "SUM(B2:B10)"},
         u"B10",
         u"=SUM(B2:B9) \u2192 =SUM(B2:B10)"},
        {"formula removed", {.kind = K::formulaChanged, .oldFormula = "A1"}, u"", u"=A1 \u2192 ="},
        {"format", {.kind = K::formatChanged, .newStyle = "bold"}, u"", u"plain \u2192 bold"},
        {"empty style stays empty",
         {.kind = K::formatChanged, .oldStyle = "", .newStyle = "bold"},
         u"",
         u" \u2192 bold"},
        {"deleted row",
         {.kind = K::rowDeleted, .oldAddress = "row 4", .detail = "Row 4: a"},
         u"row 4",
         u"Row 4: a"},
        {"sheet without detail", {.kind = K::sheetAdded}, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.change.address(), QString::fromUtf16(c.address));
        EXPECT_EQ(c.change.summary(), QString::fromUtf16(c.summary));
    }
}

TEST(SheetComparison, CountsFiltersAndSearch) {
    using K = SheetChangeKind;
    QList<SheetChange> changes;
    // The size is read before the append, so ids run from 0 to 11, with 0 to 5 on Budget and 6 to
    // 11 on Notes. Address, style and formula flag are each set for one kind alone, so a result
    // that depends on them traces back to a single change.
    for (K kind : allSheetChangeKinds())
        changes.append(
            {.id = int(changes.size()),
             .sheet = changes.size() < 6 ? "Budget" : "Notes",
             .kind = kind,
             .newAddress = kind == K::cellAdded ? std::optional<QString>("B4") : std::nullopt,
             .newStyle = kind == K::formatChanged ? std::optional<QString>("Bold") : std::nullopt,
             .formulaAlsoChanged = kind == K::valueChanged});
    SheetDiff budget{.name = "Budget", .changeIDs = {0, 1, 2, 3, 4, 5}};
    SheetDiff notes{.name = "Notes", .changeIDs = {6, 7, 8, 9, 10, 11}};
    const SheetComparison comparison({}, {}, {}, {budget, notes}, changes, QDateTime());

    // The value change that also changed its formula counts under values and formulas alike, so
    // the parts add up to 13 while the total is 12. Added and removed count cells alone here, as
    // rows, columns and sheets have their own numbers.
    EXPECT_EQ(comparison.counts(), (SheetCounts{.values = 1,
                                                .formulas = 2,
                                                .added = 1,
                                                .removed = 1,
                                                .formats = 1,
                                                .rowsInserted = 1,
                                                .rowsDeleted = 1,
                                                .rowsMoved = 1,
                                                .columns = 2,
                                                .sheets = 2,
                                                .total = 12}));

    // The sheet is given as a position in the list of diffs; leaving it out takes in both sheets.
    const auto kinds = [&](SheetFilter f, const QString& search,
                           std::optional<qsizetype> sheet = std::nullopt) {
        QStringList kept;
        for (const SheetChange& c : comparison.changes(f, search, sheet))
            kept.append(rawValue(c.kind));
        return kept.join(' ');
    };
    struct Case {
        SheetFilter filter;
        const char* label;
        const char* kinds;
    };
    // Filters overlap, as valueChanged appears under values and, through its formula flag, under
    // formulas. Unlike the counts above, added and removed take in rows, columns and sheets too,
    // four kinds each. A moved row belongs to neither.
    const Case filters[] = {
        {SheetFilter::all, "All Changes",
         "valueChanged formulaChanged cellAdded cellRemoved formatChanged rowInserted rowDeleted "
         "rowMoved columnInserted columnDeleted sheetAdded sheetRemoved"},
        {SheetFilter::values, "Changed Values", "valueChanged"},
        {SheetFilter::formulas, "Formula Changes", "valueChanged formulaChanged"},
        {SheetFilter::added, "Added (cells, rows, columns)",
         "cellAdded rowInserted columnInserted sheetAdded"},
        {SheetFilter::removed, "Removed (cells, rows, columns)",
         "cellRemoved rowDeleted columnDeleted sheetRemoved"},
        {SheetFilter::moved, "Moved Rows", "rowMoved"},
        {SheetFilter::formats, "Format Changes", "formatChanged"},
    };
    ASSERT_EQ(allSheetFilters().size(), std::size(filters));
    for (size_t i = 0; i < std::size(filters); ++i) {
        const Case& c = filters[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(allSheetFilters()[qsizetype(i)], c.filter);
        EXPECT_EQ(label(c.filter), c.label);
        EXPECT_EQ(parseSheetFilter(rawValue(c.filter)), c.filter);
        EXPECT_EQ(kinds(c.filter, ""), c.kinds);
        // The count chips: each counts what its filter lists.
        EXPECT_EQ(comparison.countsByFilter().value(c.filter, -1),
                  comparison.changes(c.filter, "").size());
    }

    EXPECT_EQ(kinds(SheetFilter::all, "   "), kinds(SheetFilter::all, ""));
    // Search ignores case and covers addresses, so "b4" finds the one change at "B4".
    EXPECT_EQ(kinds(SheetFilter::all, "b4"), "cellAdded");
    // One change has the style "Bold" and is still not found, so styles lie outside the search.
    EXPECT_EQ(kinds(SheetFilter::all, "bold"), "");
    // Filter and search must both hold. "notes" fits the sheet name of ids 6 to 11, and the filter
    // keeps two of them; rowInserted, id 5, is on Budget and drops out.
    EXPECT_EQ(kinds(SheetFilter::added, "notes"), "columnInserted sheetAdded");
    EXPECT_EQ(kinds(SheetFilter::all, "", 0),
              "valueChanged formulaChanged cellAdded cellRemoved formatChanged rowInserted");
    EXPECT_EQ(kinds(SheetFilter::removed, "", 1), "rowDeleted columnDeleted sheetRemoved");
    // A position without a diff, 2 or -1, keeps nothing and is not taken to mean all sheets.
    EXPECT_EQ(kinds(SheetFilter::all, "", 2), "");
    EXPECT_EQ(kinds(SheetFilter::all, "", -1), "");
    EXPECT_EQ(comparison.diffAt(1)->name, "Notes");
    EXPECT_EQ(comparison.diffAt(2), std::nullopt);
}
