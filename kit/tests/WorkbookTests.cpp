/*
 * Tests the spreadsheet model from single texts up to whole workbooks: reading numbers from text
 * and writing them back, cells, grids and the builder that fills them, and the workbook's summary
 * and formats. Cells are compared mostly as one-line descriptions and grids as joined text, which
 * keeps differences that plain equality would hide, such as the sign of zero. Two tests use seeded
 * random input against a simpler reference: the fast number parser against the strtod one, and the
 * builder against a list of lists. Several tests read the same cell through different ways of
 * storing it and expect the same answer.
 */
#include "SheetPrinters.h"
#include "workbook/Workbook.h"

#include <QSet>
#include <bit>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace vellumet;

namespace {

// The ends of the index range show whether bounds checks and the step from zero-based to one-based
// rows survive values where simple arithmetic would overflow.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One cell as one comparable line: value, formula, number, style, emptiness.
std::string describe(const SheetCell& c) {
    std::ostringstream out;
    out << '"' << c.value().toStdString() << '"';
    // A formula given as empty text counts as no formula and prints nothing, whereas an empty
    // style is kept and prints as style"".
    if (c.formula())
        out << " =" << c.formula()->toStdString();
    // numberText writes both zeros as "0", so the sign is tested here: negative zero prints as
    // "#-0" and positive zero as a bare "#".
    if (c.number())
        out << " #" << (std::signbit(*c.number()) && *c.number() == 0 ? "-0" : "")
            << (*c.number() == 0 ? "" : numberText(*c.number()).toStdString());
    if (c.style())
        out << " style\"" << c.style()->toStdString() << '"';
    // Emptiness depends on value and formula alone. A cell with just a number or a style still
    // counts as empty, and a formula with no value does not.
    if (c.isEmpty())
        out << " empty";
    return out.str();
}

// A grid as rows of cell values, "|" between cells and "/" between rows.
QString layout(const SheetGrid& g) {
    QStringList rows;
    for (qsizetype i = 0; i < g.rowCount(); ++i) {
        QStringList cells;
        for (qsizetype j = 0; j < g.rowLength(i); ++j)
            cells.append(g.cell(i, j).value());
        rows.append(cells.join(u'|'));
    }
    // A grid without rows and a grid with one empty row both give an empty string, so tests that
    // care compare the row count as well.
    return rows.join(u'/');
}

} // namespace

TEST(Workbook, ParseNumber) {
    struct Case {
        const char* name;
        QString text;
        std::optional<double> number;
    };
    // Parentheses and a minus each negate, so "(-5)" is 5, and a percent sign divides by 100.
    // Commas before the point must form groups of three, while those after it are dropped:
    // "1,234.567,8" is 1234.5678. Spaces, tabs and no-break spaces are trimmed but line breaks are
    // not. The limit of 39 characters applies after trimming. The literal with the embedded nul is
    // split so that the 2 is not read as part of the octal escape, and its length is passed
    // because the nul would otherwise end it.
    const Case cases[] = {
        {"grouped decimal", "1,234.50", 1234.5},
        {"parenthesised currency", "($1,234)", -1234},
        {"negative percent", "-12%", -0.12},
        {"pound", "\u00A33", 3},
        {"euro and yen", "\u20AC1,000", 1000},
        {"minus inside parentheses", "(-5)", 5},
        {"currency before minus", "$-5", std::nullopt},
        {"group of two", "12,34", std::nullopt},
        {"group of four", "1,2345", std::nullopt},
        {"lead of four", "1234,567", std::nullopt},
        {"commas after the point go", "1,234.567,8", 1234.5678},
        {"integer part between points", ".5,000", 0.5},
        {"space before percent", "12 %", std::nullopt},
        {"word", "TRUE", std::nullopt},
        {"empty", "", std::nullopt},
        {"spaces and tabs trimmed", " \t42\u00A0\u2003", 42},
        {"line break kept", "12\n", std::nullopt},
        {"leading line break", "\n12", std::nullopt},
        {"exponent", "1e5", 100000},
        {"hexadecimal", "0x1p3", 8},
        {"bare point", ".5", 0.5},
        {"plus sign", "+5", std::nullopt},
        {"overflow", "1e999", std::nullopt},
        {"infinity", "inf", std::nullopt},
        {"nan", "nan", std::nullopt},
        {"other digits", "\u0661\u0662", std::nullopt},
        {"embedded nul",
         QString::fromLatin1("1\0"
                             "2",
                             3),
         std::nullopt},
        {"39 digits", QString(39, u'9'), 1e39},
        {"40 digits", QString(40, u'9'), std::nullopt},
        {"40 digits after trimming to 39", QString(39, u'1') + "  ", 1.11111111111111e38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> got = parseNumber(c.text);
        // Has to stop the test on a mismatch, since the lines below read both numbers.
        ASSERT_EQ(got.has_value(), c.number.has_value());
        if (got) {
            // The tolerance is relative, about 1.2e-11 for 1234.5, because scaling by a percent
            // sign and long digit strings can differ in the last bits. Agreement to the bit is
            // tested separately against the general recogniser.
            EXPECT_NEAR(*got, *c.number, std::fabs(*c.number) * 1e-14);
        }
    }
}

TEST(Workbook, NumberText) {
    struct Case {
        double number;
        const char* text;
    };
    // Numbers are written with up to 15 significant digits, so a third ends after fifteen threes.
    // 999999999999999 has 15 digits and stays plain, while 1e15 needs a sixteenth and switches to
    // an exponent of at least two digits. Negative zero loses its sign.
    const Case cases[] = {
        {42, "42"},      {-7, "-7"},        {0.1, "0.1"}, {1.0 / 3, "0.333333333333333"},
        {1e20, "1e+20"}, {-0.0, "0"},       {2.5, "2.5"}, {999999999999999, "999999999999999"},
        {1e15, "1e+15"}, {-1e-7, "-1e-07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numberText(c.number), c.text) << c.number;
        EXPECT_TRUE(isNumberText(QString::fromLatin1(c.text), c.number)) << c.number;
    }
    // Equal value is not enough: the text must be exactly what numberText writes, and for 42 that
    // has no fraction.
    EXPECT_FALSE(isNumberText(u"42.0", 42));
    EXPECT_FALSE(isNumberText(u"", 0));
}

// The shortcuts for plain decimals must give the general recogniser's
// answer to the bit, and recogniseNumber its number and whether the text is
// that number's number text, on texts near and far from plain decimals:
// leading and trailing zeros, 15 to 17 significant digits, halfway cases,
// exponents, signs, spaces, grouping and stray characters.
TEST(Workbook, NumberShortcutsAgreeWithTheGeneralRecogniser) {
    // The fixed seed lets a failing text come up again on the next run.
    std::mt19937_64 random(7);
    // A count of zero gives an empty string, which is how texts such as "-" and "." arise below.
    // When a leading zero is not allowed it becomes 1, except in a single digit, where 0 is a
    // normal number.
    const auto digits = [&](int count, bool leadingZeroAllowed) {
        QString out;
        for (int i = 0; i < count; ++i)
            out += QChar(u'0' + char16_t(random() % 10));
        if (!leadingZeroAllowed && count > 1 && out[0] == u'0')
            out[0] = u'1';
        return out;
    };
    const QString alphabet = QStringLiteral("0123456789.-eE+ ,%$()x\t\u00A0");
    // These sit on the borders: 15 against 16 digits, 0.0001 against 0.00001, where number text
    // turns to an exponent, and 9007199254740993, which is 2 to the power 53 plus 1 and lies
    // halfway between two doubles.
    QStringList texts = {"0",
                         "-0",
                         "0.0",
                         "-0.0",
                         "5.",
                         ".5",
                         "-.5",
                         "007",
                         "0.0001",
                         "0.00001",
                         "1e5",
                         "1e+15",
                         "999999999999999",
                         "1000000000000000",
                         "99999999999999.9",
                         "0.100000000000000005551115123125783",
                         "9007199254740993",
                         "-",
                         ".",
                         "-."};
    for (int i = 0; i < 200000; ++i) {
        QString t;
        // The counter picks the kind of text, so each of the four gets 50,000 of the 200,000
        // rounds.
        switch (i % 4) {
        case 0: // a decimal of any length, now and then with a sign
            t = (random() % 4 == 0 ? QStringLiteral("-") : QString()) +
                digits(int(random() % 20), random() % 3 == 0);
            if (random() % 3 != 0)
                t += u'.' + digits(int(random() % 22), true);
            break;
        case 1: // a small decimal with zeros after the point
            t = QStringLiteral("0.") + QString(int(random() % 6), u'0') +
                digits(int(1 + random() % 17), true);
            break;
        case 2: // the number text of a random double, maybe touched
            // Random bits reach all exponents, which random decimals would not, but they also
            // produce infinities and NaNs. Their texts contain an "n" and are left as they are.
            // Other texts get a stray character half of the time, at any position including the
            // end, hence the size plus one.
            t = numberText(std::bit_cast<double>(random()));
            if (!t.contains(u'n') && random() % 2 == 0)
                t.insert(int(random() % (t.size() + 1)), alphabet[int(random() % alphabet.size())]);
            break;
        default: // anything from the characters numbers are made of
            for (int n = int(random() % 12); n > 0; --n)
                t += alphabet[int(random() % alphabet.size())];
            break;
        }
        texts.append(t);
    }
    for (const QString& t : texts) {
        const std::optional<double> general = parseNumberByStrtod(t);
        const std::optional<double> fast = parseNumber(t);
        ASSERT_EQ(fast.has_value(), general.has_value()) << t.toStdString();
        if (general) {
            // Bits are compared because == treats 0 and -0 as equal, and the shortcut must keep
            // the sign of "-0".
            ASSERT_EQ(std::bit_cast<quint64>(*fast), std::bit_cast<quint64>(*general))
                << t.toStdString();
        }
        const RecognisedNumber r = recogniseNumber(t);
        ASSERT_EQ(r.number.has_value(), general.has_value()) << t.toStdString();
        if (general) {
            ASSERT_EQ(std::bit_cast<quint64>(*r.number), std::bit_cast<quint64>(*general))
                << t.toStdString();
        }
        // Reading as a number is not enough to be its own number text: "007" gives 7, whose text
        // is "7", and "-0" gives negative zero, whose text is "0".
        const bool own = general && isNumberText(t, *general);
        ASSERT_EQ(r.isNumberText, own) << t.toStdString();
        if (own) {
            // Only this direction is required: a number text has the shape, but a text with the
            // shape need not be a number text. A text without the shape can therefore be ruled out
            // without formatting its number.
            ASSERT_TRUE(hasNumberTextShape(t)) << t.toStdString();
        }
    }
    // Every number text has the shape, whatever the number.
    for (int i = 0; i < 100000; ++i) {
        const double x = std::bit_cast<double>(random());
        if (std::isfinite(x)) {
            ASSERT_TRUE(hasNumberTextShape(numberText(x))) << numberText(x).toStdString();
        }
    }
}

// Each cell is read standalone, from a grid of cells and from a grid
// builder; the layout inside must never change an answer.
TEST(Workbook, CellFields) {
    struct Case {
        const char* name;
        SheetCell cell;
        const char* described;
    };
    // A number is read from the text unless one is given, and a given one wins: "7" with 8
    // describes as 8. The text is kept as typed, so "0012" keeps its zeros next to the number 12.
    const Case cases[] = {
        {"empty formula text", SheetCell("7", QString(""), std::nullopt), "\"7\" #7"},
        {"given number wins", SheetCell("7", std::nullopt, 8), "\"7\" #8"},
        {"number text kept as shown", SheetCell("0012"), "\"0012\" #12"},
        {"grouped number", SheetCell("1,234.50"), "\"1,234.50\" #1234.5"},
        {"negative zero", SheetCell("-0"), "\"-0\" #-0"},
        {"formula and style", SheetCell("3", QString("A1+B1"), 3, QString("bold")),
         "\"3\" =A1+B1 #3 style\"bold\""},
        {"text", SheetCell("Budget"), "\"Budget\""},
        {"style only", SheetCell("", std::nullopt, std::nullopt, QString("bold")),
         "\"\" style\"bold\" empty"},
        {"empty style", SheetCell("x", std::nullopt, std::nullopt, QString("")), "\"x\" style\"\""},
        {"number only", SheetCell("", std::nullopt, 4), "\"\" #4 empty"},
        {"formula only", SheetCell("", QString("NOW()")), "\"\" =NOW()"},
        {"date text with its serial", SheetCell("2024-01-05", std::nullopt, 45296),
         "\"2024-01-05\" #45296"},
        {"number text with a NaN", SheetCell("nan", std::nullopt, kNaN), "\"nan\" #nan"},
        {"default", SheetCell(), "\"\" empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(c.cell), c.described);
        // The cell stands between two filled ones. At the end of the row an empty cell would be
        // trimmed, and its style or number could not be read back.
        const SheetGrid grid("S", {{SheetCell("a"), c.cell, SheetCell("z")}});
        EXPECT_EQ(describe(grid.cell(0, 1)), c.described);
        EXPECT_EQ(grid.isFilled(0, 1), !c.cell.isEmpty());
        EXPECT_EQ(grid.isPlain(0, 1), !c.cell.formula() && !c.cell.style());
        const SheetGrid::ValueSource source = grid.valueSource(0, 1);
        // A cell whose value is its number's own text is given back as the number and formatted on
        // demand. Other cells give an index into the grid's distinct texts.
        EXPECT_EQ(source.isNumberText ? numberText(*source.number) : grid.distinctText(source.text),
                  c.cell.value());
        // The numbers are wrapped in cells and described, because a NaN is not equal to itself and
        // == would not see the sign of zero.
        EXPECT_EQ(describe(SheetCell("", std::nullopt, source.number)),
                  describe(SheetCell("", std::nullopt, c.cell.number())));
        SheetGrid::Builder builder("S");
        // Setting a cell in a new builder starts the first row without appendRow, and the skipped
        // column 0 becomes an empty cell.
        builder.setCell(1, c.cell.value(), c.cell.formula(), c.cell.number(), c.cell.style());
        builder.setCell(2, "z");
        EXPECT_EQ(describe(std::move(builder).build().cell(0, 1)), c.described);
        // Prepared once, placed in two rows: the same cell in both.
        SheetGrid::Builder prepared("S");
        // The prepared value and style are used only with the builder that made them. The formula
        // is not prepared but passed with each placement.
        const SheetGrid::Builder::Value value =
            prepared.prepareValue(c.cell.value(), c.cell.number());
        const SheetGrid::Builder::Style style = prepared.prepareStyle(c.cell.style());
        for (int row = 0; row < 2; ++row) {
            // On a builder without rows the first call opens row 0, so the two placements land in
            // rows 0 and 1.
            prepared.appendRow();
            prepared.setCell(1, value, style, c.cell.formula());
            prepared.setCell(2, "z");
        }
        const SheetGrid twice = std::move(prepared).build();
        EXPECT_EQ(describe(twice.cell(0, 1)), c.described);
        EXPECT_EQ(describe(twice.cell(1, 1)), c.described);
    }
    EXPECT_EQ(SheetCell::empty(), SheetCell());
    EXPECT_EQ(describe(SheetCell::empty()), "\"\" empty");
}

TEST(Workbook, CellEquality) {
    // Two cells of one grid share its pool of texts, while a lone cell has its own. Equality must
    // give the same answer whether it can compare inside one pool or has to compare the texts.
    const SheetGrid grid("S", {{SheetCell("x"), SheetCell("x"), SheetCell("1,000")}});
    struct Case {
        const char* name;
        SheetCell a;
        SheetCell b;
        bool equal;
    };
    // Accents compare by canonical equivalence, so a single "é" equals "e" with a combining
    // accent. A cell holding NaN does not equal another one like it. The null string passed as a
    // style still counts as a style that is present, so it differs from having none.
    const Case cases[] = {
        {"same text, two pools", SheetCell("x"), grid.cell(0, 0), true},
        {"same text, one pool", grid.cell(0, 0), grid.cell(0, 1), true},
        {"recognised or given number", SheetCell("1,000"), SheetCell("1,000", std::nullopt, 1000),
         true},
        {"grid and lone cell", grid.cell(0, 2), SheetCell("1,000"), true},
        {"zero and negative zero", SheetCell("0", std::nullopt, 0.0),
         SheetCell("0", std::nullopt, -0.0), true},
        {"canonically equivalent", SheetCell("caf\u00E9"), SheetCell("cafe\u0301"), true},
        {"NaN", SheetCell("n", std::nullopt, kNaN), SheetCell("n", std::nullopt, kNaN), false},
        {"number differs", SheetCell("7"), SheetCell("7", std::nullopt, 8), false},
        {"formula differs", SheetCell("7"), SheetCell("7", QString("A1")), false},
        {"no style and an empty style", SheetCell("7"),
         SheetCell("7", std::nullopt, std::nullopt, QString()), false},
        {"case", SheetCell("x"), SheetCell("X"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        // Equal cells must hash alike for hashed containers to work, so the hash has to ignore the
        // same differences as equality: the sign of zero and the way an accent is encoded. Unequal
        // cells may collide, so nothing is checked for them.
        if (c.equal) {
            EXPECT_EQ(qHash(c.a), qHash(c.b));
        }
    }
}

TEST(Workbook, GridBuilderTrimsTrailingEmptiness) {
    struct Case {
        const char* name;
        SheetGrid grid;
        const char* layout;
        qsizetype rows;
        qsizetype columns;
    };
    // Trailing empty cells go first, then trailing empty rows, while inner ones stay because
    // removing them would move their neighbours. The first case keeps "a", an empty row and "b",
    // and drops the last two rows. The column count is that of the widest row after trimming. A
    // trailing cell with only a number or a style is dropped too, while a formula keeps its row
    // and the empty cell before it.
    const Case cases[] = {
        {"five rows", SheetGrid("S", QList<QStringList>{{"a", ""}, {""}, {"b"}, {}, {"", ""}}),
         "a//b", 3, 1},
        {"only empty rows", SheetGrid("S", QList<QStringList>{{""}, {}, {"", ""}}), "", 0, 0},
        {"no rows", SheetGrid("S", QList<QStringList>{}), "", 0, 0},
        {"style and number only trail off",
         SheetGrid("S", {{SheetCell("a"), SheetCell("", std::nullopt, 3),
                          SheetCell("", std::nullopt, std::nullopt, QString("bold"))}}),
         "a", 1, 1},
        {"inner empty cells stay", SheetGrid("S", QList<QStringList>{{"", "", "c"}, {"d"}}),
         "||c/d", 2, 3},
        {"widest row trimmed away", SheetGrid("S", QList<QStringList>{{"a"}, {"", "", "", ""}}),
         "a", 1, 1},
        {"formula keeps a row",
         SheetGrid("S", {{SheetCell("a")}, {SheetCell(), SheetCell("", QString("NOW()"))}}), "a/|",
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout(c.grid), c.layout);
        EXPECT_EQ(c.grid.rowCount(), c.rows);
        EXPECT_EQ(c.grid.columnCount(), c.columns);
        EXPECT_EQ(c.grid.name(), "S");
    }
}

TEST(Workbook, CellOutsideTheGridIsEmpty) {
    const SheetGrid grid("S", QList<QStringList>{{"a", "b"}, {"c"}});
    // Row 1 has one cell, so (1, 1) is outside it although the grid is two columns wide. Each
    // position must give an empty cell rather than an error.
    const struct {
        qint64 row, column;
    } outside[] = {{-1, 0},      {0, -1},      {2, 0},    {1, 1},   {0, 2},
                   {kMax, kMax}, {kMin, kMin}, {0, kMax}, {kMax, 0}};
    for (const auto& p : outside) {
        EXPECT_EQ(grid.cell(p.row, p.column), SheetCell::empty()) << p.row << ", " << p.column;
        EXPECT_TRUE(grid.cell(p.row, p.column).isEmpty());
        EXPECT_FALSE(grid.isFilled(p.row, p.column));
    }
    EXPECT_EQ(grid.cell(1, 0).value(), "c");
    EXPECT_EQ(grid.rowLength(kMax), 0);
    EXPECT_EQ(grid.rowLength(-1), 0);
    EXPECT_EQ(SheetGrid().rowCount(), 0);
    EXPECT_EQ(SheetGrid().cell(0, 0), SheetCell::empty());
}

TEST(Workbook, ColumnNamesAndAddresses) {
    // Column letters count in base 26 without a zero digit, so after Z comes AA: index 27 has
    // remainder 1, which is B, and 27 / 26 - 1 = 0, which is A, together "AB". Negative indices
    // have no letters.
    const struct {
        qint64 index;
        const char* letters;
    } names[] = {{0, "A"},     {25, "Z"}, {26, "AA"}, {27, "AB"},     {701, "ZZ"},
                 {702, "AAA"}, {-1, ""},  {kMin, ""}, {16383, "XFD"}, {kMax, "CRPXNLSKVLJFHH"}};
    for (const auto& n : names)
        EXPECT_EQ(SheetGrid::columnName(n.index), n.letters) << n.index;

    // The row number is the index plus one, and for the largest index that is 9223372036854775808,
    // which no longer fits in a qint64. Negative rows are still written out, so -1 gives 0, and a
    // negative column leaves just the row number.
    const struct {
        qint64 row, column;
        const char* address;
    } addresses[] = {{0, 0, "A1"},
                     {11, 27, "AB12"},
                     {kMax, 0, "A9223372036854775808"},
                     {kMin, 0, "A-9223372036854775807"},
                     {kMin, kMax, "CRPXNLSKVLJFHH-9223372036854775807"},
                     {kMax, kMax, "CRPXNLSKVLJFHH9223372036854775808"},
                     {-1, 2, "C0"},
                     {-5, 0, "A-4"},
                     {4, -1, "5"}};
    for (const auto& a : addresses)
        EXPECT_EQ(SheetGrid::address(a.row, a.column), a.address) << a.row << ", " << a.column;
}

TEST(Workbook, BuilderPlacesCellsByColumn) {
    SheetGrid::Builder builder("S");
    // Columns may be set in any order, and setting one again replaces its cell, so "C" takes the
    // place of "c". The column limit is exclusive, and a refused call returns false without
    // changing the row.
    EXPECT_TRUE(builder.setCell(2, "c"));
    EXPECT_TRUE(builder.setCell(0, "a"));
    EXPECT_TRUE(builder.setCell(2, "C"));
    EXPECT_FALSE(builder.setCell(-1, "x"));
    EXPECT_FALSE(builder.setCell(SheetGrid::Builder::kMaxPlacedColumns, "x"));
    builder.appendRow();
    builder.appendRow();
    builder.appendText("d");
    builder.appendText("");
    builder.appendRow();
    // The builder still counts the empty row opened last, giving 4, while the finished grid trims
    // it and has 3.
    EXPECT_EQ(builder.rowCount(), 4);
    const SheetGrid built = std::move(builder).build();
    EXPECT_EQ(layout(built), "a||C//d");
    EXPECT_EQ(built, SheetGrid("S", QList<QStringList>{{"a", "", "C"}, {}, {"d"}}));
    EXPECT_NE(built, SheetGrid("T", QList<QStringList>{{"a", "", "C"}, {}, {"d"}}));
    // An empty row in the middle counts for equality because it shifts the rows below it. The
    // sheet's name counts as well.
    EXPECT_NE(built, SheetGrid("S", QList<QStringList>{{"a", "", "C"}, {"d"}}));
    EXPECT_EQ(qHash(built), qHash(SheetGrid("S", QList<QStringList>{{"a", "", "C"}, {}, {"d"}})));
}

// Cells arriving in any order of rows and columns, by every entry point,
// build the grid that the same cells placed row by row build: rows taken
// up again, gaps, replaced cells, appended texts, rows selected far below.
TEST(Workbook, BuilderTakesCellsInAnyOrder) {
    std::mt19937 random(11);
    // Mixes empty text, plain words, a number in its own text form ("7") and numbers typed
    // differently ("007", "1,234.5", "-0", "2.50"), since these can be stored in different ways.
    const QString texts[] = {"", "a", "b", "7", "007", "1,234.5", "x y", "-0", "2.50"};
    // A quarter of the cells have a formula, a quarter a number and a style, and half are plain.
    // With empty text this also yields cells that look filled but count as empty.
    const auto randomCell = [&]() -> SheetCell {
        const QString& value = texts[random() % std::size(texts)];
        switch (random() % 4) {
        case 0:
            return SheetCell(value, QStringLiteral("=A1"));
        case 1:
            return SheetCell(value, std::nullopt, 2.5, QStringLiteral("bold"));
        default:
            return SheetCell(value);
        }
    };
    for (int round = 0; round < 300; ++round) {
        SheetGrid::Builder builder("S");
        QList<QList<SheetCell>> model;
        // -1 means that no row has been opened yet.
        qsizetype current = -1;
        const auto modelRow = [&]() -> QList<SheetCell>& {
            // Mirrors the builder, where placing a cell before any row exists opens row 0.
            if (model.isEmpty()) {
                model.append(QList<SheetCell>());
                current = 0;
            }
            return model[current];
        };
        // Leaving a row makes it final: its trailing empty cells go.
        const auto leave = [&](qsizetype next) {
            if (current < 0 || current == next)
                return;
            QList<SheetCell>& row = model[current];
            while (!row.isEmpty() && row.back().isEmpty())
                row.removeLast();
        };
        for (int op = int(random() % 60); op > 0; --op) {
            switch (random() % 5) {
            case 0:
                // No row has index -1, so this makes the current row final whichever it is.
                leave(-1);
                builder.appendRow();
                model.append(QList<SheetCell>());
                current = model.size() - 1;
                break;
            case 1: {
                // Picks an existing row or one up to two places past the next new one. With two
                // rows the choice is 0 to 4, and choosing 4 adds rows 2 and 3 as empty gaps.
                const qint64 row = qint64(random() % (model.size() + 3));
                ASSERT_TRUE(builder.selectRow(row));
                // Must run before the current row changes, since it trims the row being left.
                // Selecting the same row again trims nothing.
                leave(row);
                while (model.size() <= row)
                    model.append(QList<SheetCell>());
                current = row;
                break;
            }
            case 2: {
                const qint64 column = qint64(random() % 8);
                const SheetCell cell = randomCell();
                ASSERT_TRUE(builder.setCell(column, cell));
                QList<SheetCell>& row = modelRow();
                while (row.size() <= column)
                    row.append(SheetCell());
                row[column] = cell;
                break;
            }
            default: {
                const QString& value = texts[random() % std::size(texts)];
                if (random() % 2)
                    builder.appendText(value);
                else
                    builder.appendText(QStringView(value));
                // The text goes after the row's present end, which moves back when a row is left.
                // If a row "a", "" is left and taken up again, the next appended text lands in
                // column 1, not 2.
                modelRow().append(SheetCell(value));
                break;
            }
            }
            // Checked after every step, so an error shows at the operation that caused it. The
            // current row's length still includes its trailing empty cells.
            ASSERT_EQ(builder.rowCount(), model.size());
            ASSERT_EQ(builder.currentRowLength(), model.isEmpty() ? 0 : model[current].size());
        }
        const SheetGrid built = std::move(builder).build();
        const SheetGrid expected("S", model);
        ASSERT_EQ(built.rowCount(), expected.rowCount()) << round;
        ASSERT_EQ(built.columnCount(), expected.columnCount()) << round;
        // The same vector is reused for each row, so the size check also shows that rowRecords
        // replaces old contents instead of adding to them.
        std::vector<CellRecord> records;
        for (qsizetype r = 0; r < expected.rowCount(); ++r) {
            ASSERT_EQ(built.rowLength(r), expected.rowLength(r)) << round << " row " << r;
            built.rowRecords(r, records);
            ASSERT_EQ(qsizetype(records.size()), built.rowLength(r)) << round << " row " << r;
            for (qsizetype c = 0; c < expected.rowLength(r); ++c) {
                ASSERT_EQ(describe(built.cell(r, c)), describe(expected.cell(r, c)))
                    << round << " " << SheetGrid::address(r, c).toStdString();
                // A row's stored cells, whether kept in place or taken up
                // again, are the cells themselves.
                const CellRecord& record = records[size_t(c)];
                const SheetCell cell = built.cell(r, c);
                // A number text record holds the bits of the double as its payload, and its text
                // is rebuilt from them. Other records hold an index into the distinct texts.
                if (record.kind() == CellRecord::Kind::numberText)
                    EXPECT_EQ(std::bit_cast<double>(record.payload), cell.number());
                else
                    EXPECT_EQ(built.distinctText(record.textIndex()), cell.value());
                // A record without a formula holds an index that leads to an empty text, so it can
                // be looked up without a test first.
                EXPECT_EQ(built.distinctText(record.formula()), cell.formula().value_or(""));
            }
        }
        // The vector still holds the previous row here. Asking for a row past the end must empty
        // it, not leave it as it was.
        built.rowRecords(expected.rowCount(), records);
        EXPECT_TRUE(records.empty());
    }
}

TEST(Workbook, SummaryAndFormats) {
    const SheetGrid none("A", QList<QStringList>{});
    const SheetGrid one("B", QList<QStringList>{{"x"}});
    const SheetGrid two("C", QList<QStringList>{{"x"}, {"y"}});
    const struct {
        QList<SheetGrid> sheets;
        const char16_t* summary;
    } summaries[] = {
        {{}, u"0 sheets \u00B7 0 rows"},
        {{one}, u"1 sheet \u00B7 1 row"},
        {{none, one}, u"2 sheets \u00B7 1 row"},
        {{none}, u"1 sheet \u00B7 0 rows"},
        {{one, two, two}, u"3 sheets \u00B7 5 rows"},
    };
    for (const auto& s : summaries)
        EXPECT_EQ((Workbook{.name = "w", .sheets = s.sheets, .notes = {}}.summary()),
                  QString::fromUtf16(s.summary));

    const struct {
        SheetFormat format;
        const char* raw;
        const char* label;
    } formats[] = {{SheetFormat::xlsx, "xlsx", "Excel workbook"},
                   {SheetFormat::csv, "csv", "CSV"},
                   {SheetFormat::tsv, "tsv", "Tab-separated text"},
                   {SheetFormat::numbers, "numbers", "Numbers (exported to .xlsx)"}};
    for (const auto& f : formats) {
        EXPECT_EQ(rawValue(f.format), f.raw);
        EXPECT_EQ(label(f.format), f.label);
        // Parsing has to undo rawValue for each format. It is case-sensitive, so "XLSX" is refused
        // below.
        EXPECT_EQ(parseSheetFormat(f.raw), f.format);
    }
    EXPECT_EQ(parseSheetFormat("XLSX"), std::nullopt);
    EXPECT_EQ(parseSheetFormat(""), std::nullopt);
}

// Plain cells (texts, numbers shown as their number text) are stored
// compactly until the first cell of another kind; every cell reads back
// the same whichever cell that is and wherever it comes, including a
// number whose bits look like a compact text cell's.
TEST(Workbook, CellsReadBackTheSameAcrossTheCompactForm) {
    // This bit pattern is a NaN, so it must be handed over as bits and its expected description
    // built from the same double.
    const double taggedBits = std::bit_cast<double>(quint64(0xFFF7000000000005));
    struct Case {
        const char* name;
        std::function<void(SheetGrid::Builder&)> place; // the cell at (1, 1)
        std::string expected;
    };
    const Case cases[] = {
        {"plain text", [](SheetGrid::Builder& b) { b.setCell(1, "x"); }, "\"x\""},
        {"plain number", [](SheetGrid::Builder& b) { b.setNumber(1, -0.0); }, "\"0\" #-0"},
        {"styled", [](SheetGrid::Builder& b) { b.setCell(1, "x", {}, {}, QString("bold")); },
         "\"x\" style\"bold\""},
        {"formula", [](SheetGrid::Builder& b) { b.setNumber(1, 2, QString("1+1")); },
         "\"2\" =1+1 #2"},
        {"number apart from its text", [](SheetGrid::Builder& b) { b.setCell(1, "two", {}, 2.0); },
         "\"two\" #2"},
        {"number with a text cell's bits",
         [&](SheetGrid::Builder& b) { b.setNumber(1, taggedBits); },
         describe(SheetCell(numberText(taggedBits), {}, taggedBits))},
    };
    // The tested cell comes after a full row and a first cell, and is followed by more cells in
    // its row and by another row. A change of storage at that point must therefore keep what is
    // already there and what comes later.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetGrid::Builder builder("S");
        builder.appendRow();
        builder.appendText(QStringView(u"a"));
        builder.appendText(QStringView(u"12"));
        builder.appendText(QStringView(u"-0"));
        builder.appendRow();
        builder.appendText(QStringView(u"1.50"));
        c.place(builder);
        builder.setCell(3, "b");
        builder.appendRow();
        // A null view is appended as an empty cell, so the next text goes to column 1. Setting
        // column 3 afterwards leaves column 2 as a gap.
        builder.appendText(QStringView());
        builder.appendText(QStringView(u"a"));
        builder.setNumber(3, 7.25);
        const SheetGrid grid = std::move(builder).build();
        // Row 0 has three cells. Its fourth entry only fills the array and is not compared,
        // because the loop stops at the row's length.
        const std::string rows[3][4] = {
            {"\"a\"", "\"12\" #12", "\"-0\" #-0", ""},
            {"\"1.50\" #1.5", c.expected, "\"\" empty", "\"b\""},
            {"\"\" empty", "\"a\"", "\"\" empty", "\"7.25\" #7.25"},
        };
        ASSERT_EQ(grid.rowCount(), 3);
        for (int r = 0; r < 3; ++r) {
            ASSERT_EQ(grid.rowLength(r), r == 0 ? 3 : 4) << "row " << r;
            for (int col = 0; col < grid.rowLength(r); ++col)
                EXPECT_EQ(describe(grid.cell(r, col)), rows[r][col])
                    << "row " << r << " column " << col;
        }
        // Both cells hold "a", one placed before the tested cell and one after it. They must share
        // one index, so the pool of texts has to carry over when the storage changes.
        EXPECT_EQ(grid.valueSource(0, 0).text, grid.valueSource(2, 1).text);
    }
}
