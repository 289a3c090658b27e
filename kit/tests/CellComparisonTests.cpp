/*
 * Checks how a pair of spreadsheet cells is judged, first on hand-written cases and then on random
 * grids. Both tests ask the same question twice, once on the plain cells and once on cells
 * prepared beforehand through a ComparisonTexts, and demand the same answer. The ComparisonTexts
 * and the Builder are made from the same options, because otherwise the two routes would apply
 * different rules. The hand-written cases also carry row and column maps, so that a formula can be
 * followed across an inserted row.
 */
#include "SheetPrinters.h"
#include "sheet/CellComparison.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace vellumet;
using namespace vellumet::SheetComparer;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

QString text(const char16_t* s) {
    return QString::fromUtf16(s);
}

// "none", or the kind's raw value with "+formula" when the formula changed
// too.
QString shown(const std::optional<CellClassification>& c) {
    if (!c)
        return QStringLiteral("none");
    return rawValue(c->kind) + (c->formulaAlsoChanged ? QStringLiteral("+formula") : QString());
}

// A sheet pair of 10 rows and 3 columns where one row was inserted above
// row 5: original rows from the fifth on moved down by one.
Builder rowInsertedAboveFive(const SheetCompareOptions& options) {
    Builder b{.options = options};
    // Indexes count from zero: index 3 stays 3, while index 4, the sheet's row 5, maps to 5. A
    // reference to A5 in an old formula therefore corresponds to A6 in the revised one.
    for (int row = 0; row < 10; ++row)
        b.rowMap.insert(row, row < 4 ? row : row + 1);
    for (int column = 0; column < 3; ++column)
        b.columnMap.insert(column, column);
    // The shift agrees with the end of the map, where the last old row, 9, lands on 10. Columns
    // are mapped to themselves and have no shift.
    b.oldSize = GridSize{.rows = 10, .columns = 3};
    b.shift = GridSize{.rows = 1, .columns = 0};
    return b;
}

// Arguments left out stay nullopt. A case such as "1,000" against "1000" therefore depends on the
// number read from the text, while a case that passes 1000 states it outright.
SheetCell cell(const char16_t* value, std::optional<QString> formula = std::nullopt,
               std::optional<double> number = std::nullopt,
               std::optional<QString> style = std::nullopt) {
    return SheetCell(text(value), formula, number, style);
}

} // namespace

// Every case goes through both overloads of classifyCell, so a rule changed in one route alone
// fails here, and the word "prepared" in the message tells which route it was.
TEST(CellComparison, ClassifiesCellPairs) {
    const SheetCompareOptions defaults;
    const QString bold = QStringLiteral("bold");
    const QString italic = QStringLiteral("italic");
    struct Case {
        const char* name;
        SheetCell old;
        SheetCell revised;
        SheetCompareOptions options;
        const char* expected;
    };
    const Case cases[] = {
        {"identical", cell(u"x"), cell(u"x"), defaults, "none"},
        {"canonically equal", cell(u"caf\u00E9"), cell(u"cafe\u0301"),
         SheetCompareOptions{.ignoreSpacing = false}, "none"},
        {"spacing ignored", cell(u"a  b"), cell(u" a b"), defaults, "none"},
        {"line breaks are spacing", cell(u"a\r\nb"), cell(u"a b"), defaults, "none"},
        {"spacing compared", cell(u"a  b"), cell(u" a b"),
         SheetCompareOptions{.ignoreSpacing = false}, "valueChanged"},
        {"case ignored", cell(u"Total"), cell(u"TOTAL"), SheetCompareOptions{.ignoreCase = true},
         "none"},
        {"case compared", cell(u"Total"), cell(u"TOTAL"), defaults, "valueChanged"},
        {"full lower-case mapping", cell(u"STRASSE"), cell(u"stra\u00DFe"),
         SheetCompareOptions{.ignoreCase = true}, "valueChanged"},
        {"within the tolerance", cell(u"10"), cell(u"10.005"),
         SheetCompareOptions{.tolerance = 0.01}, "none"},
        {"inside the tolerance's slack", cell(u"0"), cell(u"1.0000000005"),
         SheetCompareOptions{.tolerance = 1}, "none"},
        {"past the tolerance's slack", cell(u"0"), cell(u"1.000000002"),
         SheetCompareOptions{.tolerance = 1}, "valueChanged"},
        {"no tolerance", cell(u"10"), cell(u"10.005"), defaults, "valueChanged"},
        {"negative tolerance is none", cell(u"10"), cell(u"10.005"),
         SheetCompareOptions{.tolerance = -1}, "valueChanged"},
        {"floating-point noise", cell(u"0.30000000000000004"), cell(u"0.3"), defaults, "none"},
        {"relative margin", cell(u"1000000000000"), cell(u"1000000000001"), defaults, "none"},
        {"thousands separator", cell(u"1,000"), cell(u"1000"), defaults, "none"},
        {"shown text differs, numbers equal", cell(u"1,000", {}, 1000), cell(u"1000.00", {}, 1000),
         defaults, "none"},
        {"text against number", cell(u"five"), cell(u"5"), SheetCompareOptions{.tolerance = 100},
         "valueChanged"},
        {"not a number", cell(u"x", {}, kNaN), cell(u"y", {}, kNaN),
         SheetCompareOptions{.tolerance = 1}, "valueChanged"},
        {"infinity against a number", cell(u"big", {}, kInfinity), cell(u"5"), defaults,
         "valueChanged"},
        {"formula written otherwise", cell(u"6", QStringLiteral("SUM(A1:A3)")),
         cell(u"6", QStringLiteral(" sum( a1:a3 )")), defaults, "none"},
        {"formula followed an inserted row", cell(u"8", QStringLiteral("A5*2")),
         cell(u"8", QStringLiteral("A6*2")), defaults, "none"},
        {"formula changed", cell(u"8", QStringLiteral("A5*2")), cell(u"8", QStringLiteral("A5*3")),
         defaults, "formulaChanged"},
        {"formulas not compared", cell(u"8", QStringLiteral("A5*2")),
         cell(u"8", QStringLiteral("A5*3")), SheetCompareOptions{.compareFormulas = false}, "none"},
        {"formula dropped, value kept", cell(u"5", QStringLiteral("B1")), cell(u"5"), defaults,
         "formulaChanged"},
        {"formula of nothing added", cell(u"5"), cell(u"5", QStringLiteral("= ")), defaults,
         "none"},
        {"formula with empty value against a value", cell(u"", QStringLiteral("B1")), cell(u"3"),
         defaults, "valueChanged+formula"},
        {"value and formula changed", cell(u"4", QStringLiteral("B1")),
         cell(u"3", QStringLiteral("B2")), defaults, "valueChanged+formula"},
        {"empty cells, styles ignored", cell(u"", {}, {}, bold), cell(u"", {}, {}, italic),
         defaults, "none"},
        {"empty cells, styles compared", cell(u"", {}, {}, bold), cell(u"", {}, {}, italic),
         SheetCompareOptions{.compareFormats = true}, "formatChanged"},
        {"style gained", cell(u"x"), cell(u"x", {}, {}, bold),
         SheetCompareOptions{.compareFormats = true}, "formatChanged"},
        {"same style", cell(u"x", {}, {}, bold), cell(u"x", {}, {}, bold),
         SheetCompareOptions{.compareFormats = true}, "none"},
        {"value and style changed", cell(u"x", {}, {}, bold), cell(u"y", {}, {}, italic),
         SheetCompareOptions{.compareFormats = true}, "valueChanged"},
        {"cleared, whatever the styles", cell(u"x", {}, {}, bold), cell(u"", {}, {}, bold),
         SheetCompareOptions{.compareFormats = true}, "cellRemoved"},
        {"filled in", cell(u""), cell(u"x"), defaults, "cellAdded"},
        {"spaces only against empty", cell(u""), cell(u"  "), defaults, "none"},
    };
    for (const Case& c : cases) {
        // The expectations below do not stop the loop, so the trace is what ties each failure to
        // its case.
        SCOPED_TRACE(c.name);
        // The inserted row applies to all cases. Formulas that refer to rows 1 to 3 are untouched
        // by it; only those naming A5 depend on the map.
        const Builder builder = rowInsertedAboveFive(c.options);
        EXPECT_EQ(shown(classifyCell(c.old, c.revised, builder)), QString(c.expected));
        // Both cells are prepared by the same ComparisonTexts that the pair carries, made from
        // this case's options.
        ComparisonTexts texts(c.options);
        const PreparedPair prepared{
            .texts = texts, .old = texts.prepare(c.old), .revised = texts.prepare(c.revised)};
        EXPECT_EQ(shown(classifyCell(c.old, c.revised, builder, prepared)), QString(c.expected))
            << "prepared";
    }
}

// The prepared grids of a pair give, at every position inside and outside
// their ragged rows, the value equality of the cells themselves.
TEST(CellComparison, PreparedCellsEqualThePlainComparison) {
    const char16_t* const values[] = {
        u"",           u" ",           u"5",       u" 5",   u"5.0",
        u"05",         u"1,000",       u"1000",    u"0.3",  u"0.30000000000000004",
        u"1e+20",      u"1E+20",       u"-0",      u"0",    u"Total",
        u"TOTAL",      u"a  b",        u" a b",    u"a\tb", u"caf\u00E9",
        u"cafe\u0301", u"Stra\u00DFe", u"STRASSE", u"nan",  u"inf",
    };
    // These are paired with the texts at random, so a stated number often contradicts its text,
    // and both routes must then prefer the same one. 5.004 is within 0.01 of 5 but differs from it
    // at a tolerance of zero.
    const std::optional<double> numbers[] = {
        std::nullopt, 5.0, 1000.0, 0.3, 0.1 + 0.2, -0.0, 0.0, 1e20, 5.004, kNaN, kInfinity,
    };
    // A negative tolerance and a NaN one are included because both routes must also agree on
    // settings that make no sense as a distance.
    const double tolerances[] = {0, 0.01, -1, kNaN, 0.5};
    // The seed is fixed and the draws use plain remainders instead of library distributions, whose
    // results differ between implementations, so a failing round can be repeated.
    std::mt19937 rng(1803);
    const auto randomGrid = [&] {
        QList<QList<SheetCell>> rows;
        // A grid has 0 to 4 rows, and each row draws its own length of 0 to 5 cells, which gives
        // empty grids, empty rows and ragged edges.
        for (int r = int(rng() % 5); r > 0; --r) {
            QList<SheetCell> row;
            for (int c = int(rng() % 6); c > 0; --c) {
                const QString value = text(values[rng() % std::size(values)]);
                // Half the cells carry the number recognised in their text.
                row.append(rng() % 2 ? SheetCell(value)
                                     : SheetCell(value, {}, numbers[rng() % std::size(numbers)]));
            }
            rows.append(row);
        }
        return SheetGrid(QStringLiteral("Sheet"), rows);
    };
    for (int round = 0; round < 300; ++round) {
        const SheetCompareOptions options{.tolerance = tolerances[rng() % std::size(tolerances)],
                                          .ignoreCase = rng() % 2 == 0,
                                          .ignoreSpacing = rng() % 2 == 0};
        // The maps stay empty, since only values are compared here and no formula has to be
        // followed.
        const Builder builder{.options = options};
        const SheetGrid old = randomGrid();
        const SheetGrid revised = randomGrid();
        ComparisonTexts texts(options);
        const PreparedGrid preparedOld(old, texts);
        const PreparedGrid preparedNew(revised, texts);
        // Rows -1 and 4 and columns -1 and 5 lie outside even the largest grid, so missing cells
        // are compared too. That is 42 positions in each grid and 1764 pairs in a round.
        for (int r1 = -1; r1 < 5; ++r1)
            for (int c1 = -1; c1 < 6; ++c1)
                for (int r2 = -1; r2 < 5; ++r2)
                    for (int c2 = -1; c2 < 6; ++c2) {
                        const SheetCell a = old.cell(r1, c1);
                        const SheetCell b = revised.cell(r2, c2);
                        // The assertion is fatal, so the first mismatch ends the test and its
                        // message holds the two cells and the options needed to reproduce it.
                        ASSERT_EQ(
                            valuesEqual(preparedOld.cell(r1, c1), preparedNew.cell(r2, c2), texts),
                            valuesEqual(a, b, builder))
                            << testing::PrintToString(a) << " against " << testing::PrintToString(b)
                            << ", ignoreCase " << options.ignoreCase << ", ignoreSpacing "
                            << options.ignoreSpacing << ", tolerance " << options.tolerance;
                    }
    }
}
