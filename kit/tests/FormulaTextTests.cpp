/*
 * Checks how formulas are normalized, how cell references are read, and how they are moved by
 * fixed offsets or along a sheet alignment. References are handed to a callback as zero-based
 * positions, so A1 is row 0, column 0, and the callback's answer is written back into the text, or
 * the reference is left alone when there is none. Tables of worked rows pin single rules, while
 * random texts compare the fast readings with slower second ones. The random generators have fixed
 * seeds, so a failure comes back on the next run.
 */
#include "TestPrinters.h"
#include "sheet/FormulaRemapping.h"
#include "sheet/SheetComparer.h"
#include "workbook/FormulaText.h"

#include <gtest/gtest.h>
#include <random>

using namespace vellumet;
using FormulaText::Position;
using FormulaText::Reference;

namespace {

QString text(const char16_t* s) {
    return QString::fromUtf16(s);
}

// "(row, column)" or "none".
QString shown(const std::optional<Position>& p) {
    if (!p)
        return QStringLiteral("none");
    return QStringLiteral("(%1, %2)").arg(p->row).arg(p->column);
}

// Every reference the scanner hands over, in order, as "row,column" with
// "$" for an absolute part and "!" for another sheet.
QString referencesOf(const QString& formula) {
    QStringList seen;
    // Declining every reference makes the rewritten text worthless, so it is dropped; only the
    // calls themselves matter here.
    FormulaText::mapReferences(formula, [&](const Reference& r) -> std::optional<Position> {
        const QString sheet = r.otherSheet ? QStringLiteral("!") : QString();
        const QString row =
            (r.rowAbsolute ? QStringLiteral("$") : QString()) + QString::number(r.row);
        const QString column =
            (r.columnAbsolute ? QStringLiteral("$") : QString()) + QString::number(r.column);
        // The row goes first, the reverse of how a reference is written: Sheet2!$C$5 becomes
        // "!$4,$2".
        seen.append(sheet + row + u',' + column);
        return std::nullopt;
    });
    return seen.join(u' ');
}

} // namespace

TEST(FormulaText, NormalizedIsTheComparisonForm) {
    struct Case {
        const char* name;
        const char16_t* formula;
        const char16_t* expected;
    };
    // In "= =a1" the first sign goes, the space ends the dropping and is itself removed, and the
    // second sign stays, which gives "=A1". A combining mark belongs to the character before it:
    // it turns an equals sign into something else, and it disappears together with a space. In
    // 'a''b' the quote closes and reopens at once, so b is still quoted and keeps its case.
    const Case cases[] = {
        {"quoted text keeps case and spaces", u"=sum( a1 , 'My Sheet'!b2 )",
         u"SUM(A1,'My Sheet'!B2)"},
        {"every leading equals sign goes", u"==A1", u"A1"},
        {"equals alone", u"=", u""},
        {"empty", u"", u""},
        {"a space stops the dropping", u"= =a1", u"=A1"},
        {"line breaks and other white space", u"a1\r\n+\tb1\u00A0+\u2028c1", u"A1+B1+C1"},
        {"full upper-case mapping", u"stra\u00DFe", u"STRASSE"},
        {"double-quoted literal", u"if(a1=\"yes \",1)", u"IF(A1=\"yes \",1)"},
        {"apostrophe inside a string stays", u"\"it's x\"&b", u"\"it's x\"&B"},
        {"unclosed quote keeps the rest", u"a1&\"open  text", u"A1&\"open  text"},
        {"doubled quote reopens", u"'a''b'!c1", u"'a''b'!C1"},
        {"equals with a mark is no equals sign", u"=\u0301=a", u"=\u0301=A"},
        {"white space carries its marks away", u"a \u0301b", u"AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormulaText::normalized(text(c.formula)), text(c.expected));
    }
}

TEST(FormulaText, ParseReferenceReadsLettersThenDigits) {
    struct Case {
        const char* name;
        const char16_t* reference;
        const char* expected;
    };
    // The column limit works out as ACOF = 1·17576 + 3·676 + 15·26 + 6 = 20000, or 19999 from
    // zero; ACOG is one more and is refused. Dollar signs are skipped even at the end, so "A1$"
    // reads as A1, but "A$" still lacks a digit.
    const Case cases[] = {
        {"first cell", u"A1", "(0, 0)"},
        {"absolute", u"$B$3", "(2, 1)"},
        {"lower case", u"b3", "(2, 1)"},
        {"last cell of a modern sheet", u"XFD1048576", "(1048575, 16383)"},
        {"marker at the end", u"A1$", "(0, 0)"},
        {"leading zero", u"A01", "(0, 0)"},
        {"row zero", u"A0", "none"},
        {"zeros", u"A00", "none"},
        {"letters only", u"A", "none"},
        {"digits only", u"12", "none"},
        {"letter after digit", u"A1B", "none"},
        {"minus", u"A-1", "none"},
        {"empty", u"", "none"},
        {"marker only after letters", u"A$", "none"},
        {"non-ASCII letter", u"\u00C51", "none"},
        {"column limit", u"ACOF1", "(0, 19999)"},
        {"one column past the limit", u"ACOG1", "none"},
        {"row limit", u"A2000000", "(1999999, 0)"},
        {"one row past the limit", u"A2000001", "none"},
        {"a thousand digits", u"A9999999999999999999999999999999999999999999999999999", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(FormulaText::parseReference(text(c.reference))), QString(c.expected));
    }
}

namespace {

// parseReference as it was first written, scalar by scalar: the oracle for
// the reading unit by unit that serves both UTF-16 and UTF-8.
std::optional<Position> referenceOracle(QStringView text) {
    // Both sums are checked against their limits after each character, so they stay far below what
    // 64 bits hold, however long the text is.
    qint64 column = 0;
    qint64 row = 0;
    bool sawLetter = false;
    bool sawDigit = false;
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t c = text[i++].unicode();
        // Joins a surrogate pair into one character. A lone surrogate keeps its own value and is
        // refused further down like any other foreign character.
        if (QChar::isHighSurrogate(c) && i < text.size() && text[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[i++].unicode());
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            if (sawDigit)
                return std::nullopt;
            sawLetter = true;
            // Letters count from 1 to 26 with no zero, and the 0x20 bit folds capitals into small
            // letters. "AA" gives 1·26 + 1 = 27, which is column 26 from zero.
            column = column * 26 + ((c | 0x20) - u'a' + 1);
            // A letter at the very end means that no digit can follow, so the answer is already
            // known.
            if (column > FormulaText::kMaxColumnValue || i == text.size())
                return std::nullopt;
        } else if (c >= u'0' && c <= u'9') {
            sawDigit = true;
            row = row * 10 + (c - u'0');
            if (row > FormulaText::kMaxRowValue)
                return std::nullopt;
        } else if (c != u'$') {
            return std::nullopt;
        }
    }
    // A row of 0 is refused here, before the subtraction below could make it -1.
    if (!sawLetter || !sawDigit || row < 1)
        return std::nullopt;
    return Position{.row = row - 1, .column = column - 1};
}

} // namespace

// Random texts of letters, digits, "$", limits and characters beyond ASCII
// (accented, in other scripts, outside the basic plane, a lone surrogate),
// read alike from UTF-16 and from UTF-8 as the scalar reading read them.
TEST(FormulaText, ParseReferenceAgreesWithTheScalarReading) {
    std::mt19937 random(20261217);
    // The punctuation marks are the direct neighbours of the accepted ranges: "@" and "[" around
    // the capitals, "`" and "{" around the small letters, "/" and ":" around the digits. A range
    // check that is off by one shows up on them.
    const std::u16string pieces[] = {
        u"A",       u"Z",      u"a",      u"z",      u"$",          u"0",     u"1",   u"9",
        u"@",       u"[",      u"`",      u"{",      u"/",          u":",     u"XFD", u"ACOG",
        u"2000000", u"\u00C5", u"\u0101", u"\uFF21", u"\U0001D400", u"\xD800"};
    for (int round = 0; round < 50000; ++round) {
        std::u16string t;
        // Draws from none to five pieces, so the empty text is tried too.
        for (int k = int(random() % 6); k > 0; --k)
            t += pieces[random() % std::size(pieces)];
        const QStringView view(t.data(), qsizetype(t.size()));
        const std::optional<Position> expected = referenceOracle(view);
        ASSERT_EQ(FormulaText::parseReference(view), expected) << view.toString().toStdString();
        // A lone surrogate has no UTF-8 form and is replaced in the conversion. The expected
        // result still holds, because neither it nor its replacement is a letter, a digit or a
        // dollar sign.
        const QByteArray utf8 = view.toUtf8();
        ASSERT_EQ(FormulaText::parseReference(std::string_view(utf8.data(), size_t(utf8.size()))),
                  expected)
            << utf8.toStdString();
    }
}

TEST(FormulaText, ShiftMovesRelativeReferences) {
    struct Case {
        const char* name;
        const char16_t* formula;
        qint64 rows;
        qint64 columns;
        const char16_t* expected;
    };
    // A dollar sign holds its own part only: one row down and one column right, B$3 becomes C$3
    // and $C4 becomes $C5. Limits apply to what is read, not to what is written, so A2000000 may
    // become A2000001, which is then no longer taken for a reference. Unlike parseReference, the
    // scanner passes over small letters and over four-letter columns such as AAAA1.
    const Case cases[] = {
        {"markers", u"A1+$B$2+B$3+$C4", 1, 1, u"B2+$B$2+C$3+$C5"},
        {"range", u"SUM(A1:B2)", 2, 0, u"SUM(A3:B4)"},
        {"function name untouched", u"LOG10(A1)", 1, 0, u"LOG10(A2)"},
        {"string literal untouched", u"IF(A1=\"A1\",A1,\"\")", 1, 0, u"IF(A2=\"A1\",A2,\"\")"},
        {"escaped quote inside a literal", u"\"say \"\"A1\"\"\"&A1", 1, 0,
         u"\"say \"\"A1\"\"\"&A2"},
        {"other sheet", u"Sheet2!A1", 1, 0, u"Sheet2!A2"},
        {"quoted sheet name", u"'My Sheet'!A1", 1, 0, u"'My Sheet'!A2"},
        {"negative result stays", u"A1+A2", -1, 0, u"A1+A1"},
        {"leading zeros rewritten", u"A01", 1, 0, u"A2"},
        {"column past Z", u"Z1", 0, 1, u"AA1"},
        {"no offsets returns the text", u"a1 + 'x", 0, 0, u"a1 + 'x"},
        {"not references", u"a1+AAAA1+A1B2+R1C1+TABLE_A1+A:A+1:1+x.A1+A1_", 5, 5,
         u"a1+AAAA1+A1B2+R1C1+TABLE_A1+A:A+1:1+x.A1+A1_"},
        {"past the row limit", u"A2000001+A2000000", 1, 0, u"A2000001+A2000001"},
        {"results past the limits are written", u"ZZZ2000000", 1, 1, u"AAAA2000001"},
        {"accented letter before", u"\u00E9A1+\u00C9 A1", 1, 0, u"\u00E9A1+\u00C9 A2"},
        {"mark on the letter", u"A\u03011+A1", 1, 0, u"A\u03011+A2"},
        {"mark after the digits", u"A1\u0301+B1", 1, 0, u"A1\u0301+B2"},
        {"unclosed quote copied", u"'A1+A1", 1, 0, u"'A1+A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormulaText::shift(text(c.formula), c.rows, c.columns), text(c.expected));
    }
}

TEST(FormulaText, ScannerHandsOverEachReferenceOnce) {
    // Only the character right before decides another sheet; rows and
    // columns are zero-based.
    EXPECT_EQ(referencesOf(QStringLiteral("Sheet2!$C$5+'a b'!B2+(A1)")),
              QStringLiteral("!$4,$2 !1,1 0,0"));
    // A mapping that declines, or maps below zero, leaves the text as written.
    const QString formula = QStringLiteral("$A$1+B2");
    // $A$1 is mapped to row -1 with a valid column, and one negative part is enough to leave the
    // whole reference alone. B2 is declined outright.
    EXPECT_EQ(FormulaText::mapReferences(formula,
                                         [](const Reference& r) -> std::optional<Position> {
                                             if (r.rowAbsolute)
                                                 return Position{.row = -1, .column = 4};
                                             return std::nullopt;
                                         }),
              formula);
}

TEST(FormulaText, RemappedFollowsTheAlignment) {
    // Ten original rows and two columns; twelve revised rows and three
    // columns. Original rows move down by one, row 7 has no counterpart, and
    // a column was inserted between A and B.
    SheetComparer::Builder builder;
    for (int row = 0; row < 10; ++row)
        if (row != 6)
            builder.rowMap.insert(row, row + 1);
    builder.columnMap.insert(0, 0);
    builder.columnMap.insert(1, 2);
    // Positions at or beyond this size aren't looked up in the maps but moved by the shift below.
    // A15 has row index 14, past the ten rows, so two are added and A17 comes out.
    builder.oldSize = SheetComparer::GridSize{.rows = 10, .columns = 2};
    builder.shift = SheetComparer::GridSize{.rows = 2, .columns = 1};
    struct Case {
        const char* name;
        const char16_t* formula;
        const char16_t* expected;
    };
    // B2 has row 1 and column 1, which map to row 2 and column 2, hence C3. Dollar signs don't
    // hold a part back here as they do in a shift, since the cell itself has moved. A7 finds no
    // entry and stays, and references to other sheets aren't touched.
    const Case cases[] = {
        {"inside the maps", u"A1+B2", u"A2+C3"},
        {"markers move alike and are kept", u"$A$1+B$2", u"$A$2+C$3"},
        {"below the original sheet", u"A15", u"A17"},
        {"right of the original sheet", u"C1", u"D2"},
        {"row without counterpart", u"A7+A8", u"A7+A9"},
        {"other sheet", u"Sheet2!C5+'My Sheet'!A1", u"Sheet2!C5+'My Sheet'!A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormulaText::remapped(text(c.formula), builder), text(c.expected));
    }
}

// The ASCII reading and the cluster reading must agree on every formula,
// including those where a combining mark joins the last ASCII character.
TEST(FormulaText, AsciiReadingEqualsClusterReading) {
    // Whole references are in the list because single characters would seldom form one. The
    // entries beyond ASCII include a mark that attaches to whatever precedes it, a digit of
    // another script, and characters made of several code units.
    const QString alphabet[] = {
        "A",
        "B",
        "Z",
        "a",
        "x",
        "1",
        "0",
        "9",
        "$",
        "!",
        "\"",
        "'",
        "(",
        ")",
        ":",
        "_",
        ".",
        "+",
        " ",
        "=",
        "\n",
        "\r",
        "AB1",
        "A1",
        "$C$3",
        "ß",
        "\u0301",
        "\u00C9",
        "\u0663",
        "\u00A0",
        "\u2028",
        "\U0001F600",
        "\U0001F1E6\U0001F1E8",
        "\u1100\u1161",
    };
    std::mt19937 rng(1805);
    const FormulaText::Mapping shiftByOne = [](const Reference& r) -> std::optional<Position> {
        // Columns move only on the formula's own sheet, so two readings that disagree about
        // otherSheet produce different texts.
        return Position{.row = r.row + 1, .column = r.otherSheet ? r.column : r.column + 2};
    };
    for (int round = 0; round < 4000; ++round) {
        QString formula;
        const int length = int(rng() % 14);
        for (int k = 0; k < length; ++k)
            formula += alphabet[rng() % std::size(alphabet)];
        SCOPED_TRACE(formula.toStdString());
        ASSERT_EQ(FormulaText::normalized(formula), FormulaText::byClusters::normalized(formula));
        ASSERT_EQ(FormulaText::mapReferences(formula, shiftByOne),
                  FormulaText::byClusters::mapReferences(formula, shiftByOne));
    }
}

// No time is measured. Work that grew with the square of the length would show as a test that
// hardly ends.
TEST(FormulaText, HostileFormulasTakeOnePass) {
    const qsizetype megabyte = 1 << 20;
    const QString references = QStringLiteral("A1+").repeated(megabyte / 3);
    EXPECT_EQ(FormulaText::shift(references, 1, 1), QStringLiteral("B2+").repeated(megabyte / 3));

    const QString parentheses = QString(megabyte, u'(');
    EXPECT_EQ(FormulaText::shift(parentheses, 1, 1), parentheses);
    EXPECT_EQ(FormulaText::normalized(parentheses), parentheses);

    // The quote never closes, so everything after it is literal and must come back unchanged,
    // small letters and spaces included.
    const QString openQuote = u'"' + QStringLiteral("a1 b ").repeated(megabyte / 5);
    EXPECT_EQ(FormulaText::shift(openQuote, 1, 1), openQuote);
    EXPECT_EQ(FormulaText::normalized(openQuote), openQuote);

    // The row passes its limit after a few digits, so the whole run is no reference and is copied
    // as it stands.
    const QString digits = u'A' + QString(megabyte, u'7');
    EXPECT_EQ(FormulaText::shift(digits, 1, 1), digits);
}
