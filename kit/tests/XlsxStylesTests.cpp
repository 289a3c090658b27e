/*
 * These tests pin down how a styles part becomes a list of cell formats, each a number format kind
 * plus an optional description, and how raw cell text and serials are then shown under those
 * kinds. The style tests wrap a fragment of XML, pass it to readStyles and flatten the result into
 * one line of text that is compared whole. The number tests go below that layer: format codes to
 * kinds, doubles to text, raw text to shown text, serials to date parts. Most are tables of named
 * cases. One test instead compares the number parsers with the C library on random text.
 */
#include "base/Errors.h"
#include "xlsx/NumberFormat.h"
#include "xlsx/PartStreaming.h"
#include "xlsx/Styles.h"
#include "xlsx/XLSXLimits.h"
#include "xlsx/XLSXWriter.h"
#include "zip/ZipReader.h"

#include <QStringList>
#include <bit>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

using namespace vellumet;
using namespace vellumet::XLSXReader;
using Kind = NumberFormat::Kind;

namespace {

// The width is printed for zeroPadded alone, so a wrong width on any other kind does not show up
// in comparisons made through this text.
QString kindText(NumberFormat f) {
    switch (f.kind) {
    case Kind::zeroPadded:
        return QStringLiteral("zeroPadded %1").arg(f.width);
    case Kind::general:
        return QStringLiteral("general");
    case Kind::date:
        return QStringLiteral("date");
    case Kind::dateTime:
        return QStringLiteral("dateTime");
    case Kind::time:
        return QStringLiteral("time");
    case Kind::percent:
        return QStringLiteral("percent");
    }
    // Reached only for a value outside the listed kinds. The switch has no default, so compilers
    // that check enum switches can point out a kind added later.
    return {};
}

// Every style as "kind: description" ("-" for none), joined by " | ".
QString stylesText(const QList<Style>& styles) {
    // An empty list gives an empty text, which is how a part without cellXfs is told from one that
    // has a single plain style, "general: -".
    QStringList out;
    for (const Style& s : styles)
        out.append(kindText(s.format) + QStringLiteral(": ") + s.description.value_or("-"));
    return out.join(QStringLiteral(" | "));
}

// A styles part around `body`, with the mandatory fills unless the body has its own.
QByteArray stylesPart(const QByteArray& body) {
    // The body goes in unescaped, so quotes and entities are the caller's business. The namespace
    // is the default one, which lets the cases write bare element names.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           body + "</styleSheet>";
}

// Put first in a font list, so that fontId 1 is the first font with something to say. A later font
// of size 11 adds no size to its description, while one of 14 adds "14 pt".
const QByteArray kDefaultFont = "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>";

QByteArray zeros(int n) {
    return QByteArray(n, '0');
}

} // namespace

// Styles come back in the order of the xf elements, and fontId and fillId count the fonts and
// fills from zero by position. A wrong offset in the reader therefore shows up as a description
// borrowed from a neighbour.
TEST(XlsxStyles, DescriptionsAndKindsOfCellFormats) {
    struct Case {
        const char* name;
        QByteArray body;
        // The expected stylesText: entries split by " | " are separate cell formats, pieces split
        // by " · " belong to one description.
        QString styles;
    };
    // Some rows hold several rules at once. Id 14 stays a date even when the part gives it the
    // code 0.00, yet the description quotes that code. Id 166 is declared twice and the later
    // 00000 beats yy. Ids 37 and 46 have no code to quote, so they appear as #37 and #46. Ids may
    // carry a plus sign, "+14" being 14, but no leading space: " 1" selects no font.
    const Case cases[] = {
        {"bold over the default size",
         "<fonts>" + kDefaultFont + "<font><b/><sz val=\"11\"/></font>" +
             "<font><b/><sz val=\"14\"/></font></fonts>"
             "<cellXfs><xf/><xf fontId=\"1\"/><xf fontId=\"2\"/></cellXfs>",
         "general: - | general: bold | general: bold · 14 pt"},
        {"val attributes: a bare element passes, 0 and none do not",
         "<fonts>" + kDefaultFont +
             "<font><b val=\"0\"/><i val=\"1\"/><u/><strike/><color rgb=\"FF123456\"/></font>"
             "<font><u val=\"none\"/><strike val=\"0\"/><i val=\"0\"/><color theme=\"1\"/></font>"
             "<font><u val=\"double\"/><color rgb=\"ABC\"/></font></fonts>"
             "<cellXfs><xf fontId=\"1\"/><xf fontId=\"2\"/><xf fontId=\"3\"/></cellXfs>",
         "general: italic · underlined · struck through · text 123456 | general: - | "
         "general: underlined · text ABC"},
        {"the first two fills say nothing",
         "<fills><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"><fgColor rgb=\"FF00FF00\"/></patternFill>"
         "</fill><fill><patternFill><fgColor rgb=\"FFFFFF00\"/></patternFill></fill>"
         "<fill><patternFill><fgColor theme=\"4\" tint=\"0.5\"/><bgColor rgb=\"FF0000FF\"/>"
         "</patternFill></fill><fill><patternFill><bgColor rgb=\"FF0000FF\"/></patternFill>"
         "</fill></fills>"
         "<cellXfs><xf fillId=\"1\"/><xf fillId=\"2\"/><xf fillId=\"3\"/><xf fillId=\"4\"/>"
         "</cellXfs>",
         "general: - | general: fill FFFF00 | general: fill theme 4 | general: -"},
        {"fixed ids win over custom codes; codes name the format",
         "<numFmts><numFmt numFmtId=\"14\" formatCode=\"0.00\"/>"
         "<numFmt numFmtId=\"165\" formatCode=\"0.00%\"/>"
         "<numFmt numFmtId=\"166\" formatCode=\"yy\"/><numFmt numFmtId=\"166\" "
         "formatCode=\"00000\"/></numFmts>"
         "<cellXfs><xf numFmtId=\"14\"/><xf numFmtId=\"165\"/><xf numFmtId=\"37\"/>"
         "<xf numFmtId=\"10\"/><xf numFmtId=\"22\"/><xf numFmtId=\"46\"/><xf numFmtId=\"166\"/>"
         "<xf numFmtId=\"49\"/></cellXfs>",
         "date: format 0.00 | percent: format 0.00% | general: format #37 | "
         "percent: format 0.00% | dateTime: format m/d/yyyy h:mm | time: format #46 | "
         "zeroPadded 5: format 00000 | general: format @"},
        {"parts in order: font, fill, format",
         "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0%\"/></numFmts><fonts>" + kDefaultFont +
             "<font><i/><sz val=\"11\"/></font></fonts>"
             "<fills><fill/><fill/><fill><patternFill><fgColor rgb=\"FFFF0000\"/></patternFill>"
             "</fill></fills>"
             "<cellXfs><xf numFmtId=\"164\" fontId=\"1\" fillId=\"2\"/></cellXfs>",
         "percent: italic · fill FF0000 · format 0.0%"},
        {"out-of-range and unreadable ids contribute nothing",
         "<fonts>" + kDefaultFont +
             "<font><b/></font></fonts><fills><fill/><fill/><fill><patternFill><fgColor "
             "rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
             "<cellXfs><xf fontId=\"9\" fillId=\"9\"/><xf fontId=\"-1\" fillId=\"-1\"/>"
             "<xf numFmtId=\"abc\" fontId=\" 1\"/><xf numFmtId=\"+14\" fontId=\"+1\"/>"
             "<xf numFmtId=\"99999999999999999999\"/></cellXfs>",
         "general: - | general: - | general: - | date: bold · format m/d/yyyy | general: -"},
        {"fonts and fills outside their sections, cellStyleXfs ignored",
         "<fonts>" + kDefaultFont +
             "</fonts><cellStyleXfs><xf fontId=\"0\"/></cellStyleXfs>"
             "<cellXfs><xf fontId=\"1\"/></cellXfs><dxfs><dxf><font><b/></font><fill>"
             "<patternFill><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></dxf></dxfs>",
         "general: -"},
        {"prefixed elements match by local name",
         "<x:fonts xmlns:x=\"urn:x\"><x:font><x:sz val=\"11\"/></x:font><x:font><x:b/></x:font>"
         "</x:fonts><x:cellXfs xmlns:x=\"urn:x\"><x:xf fontId=\"1\"/></x:cellXfs>",
         "general: bold"},
        {"without fonts", "<cellXfs><xf numFmtId=\"2\" fontId=\"0\"/></cellXfs>",
         "general: format 0.00"},
        {"no cellXfs", "<fonts>" + kDefaultFont + "</fonts>", ""},
    };
    for (const Case& c : cases) {
        // The trace puts the row's name into a failure message, as all rows share the one
        // expectation below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stylesText(readStyles(stylesPart(c.body))), c.styles);
    }
}

// A code of ten million zeros deflates to almost nothing; honoured, it would
// make every cell of its style a 10 MB text.
TEST(XlsxStyles, CustomCodesLongerThan255CharactersCountAsGeneral) {
    // The codes sit on both sides of the limit, 255 and 256 zeros, with a third far past it. All
    // three would be zero padding if length did not matter.
    const QList<Style> styles =
        readStyles(stylesPart("<numFmts><numFmt numFmtId=\"165\" formatCode=\"" + zeros(255) +
                              "\"/><numFmt numFmtId=\"166\" formatCode=\"" + zeros(256) +
                              "\"/><numFmt numFmtId=\"167\" formatCode=\"" + zeros(10'000'000) +
                              "\"/></numFmts><cellXfs><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/>"
                              "<xf numFmtId=\"167\"/></cellXfs>"));
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(styles.size(), 3);
    // The extra parentheses keep the preprocessor from splitting the braced initializer at its
    // comma into two macro arguments.
    EXPECT_EQ(styles[0].format, (NumberFormat{.kind = Kind::zeroPadded, .width = 255}));
    EXPECT_EQ(styles[0].description, QStringLiteral("format ") + QString::fromLatin1(zeros(255)));
    // Padding fills up to the width and does not add to it: 255 places less the two digits of 42
    // leave 253 zeros.
    EXPECT_EQ(displayNumber(u"42", styles[0].format, DateSystem::from1900),
              QString::fromLatin1(zeros(253)) + QStringLiteral("42"));
    // A refused code is not quoted in the description either. The style falls back to naming its
    // id, so the long text is not carried along.
    EXPECT_EQ(stylesText(styles.sliced(1)), "general: format #166 | general: format #167");
    EXPECT_EQ(displayNumber(u"42", styles[1].format, DateSystem::from1900), "42");
    // However it is asked, no display is padded past the longest honoured code.
    EXPECT_EQ(displayNumber(1, NumberFormat{.kind = Kind::zeroPadded, .width = 1 << 30},
                            DateSystem::from1900)
                  .size(),
              255);
}

// A tiny part must not make descriptions whose total grows with the product
// of its repeats: cell formats, parts per font and described values are capped.
TEST(XlsxStyles, HostileStylesStayBounded) {
    // The same megabyte of sevens serves as a font size, a theme number and a colour, the three
    // places where an attribute value could be copied into a description.
    const QByteArray megabyte(1 << 20, '7');
    QByteArray xfs;
    // With the one xf written ahead of these there are 70,001 cell formats, and the list has to
    // stop at maxCellFormats. All the repeats share font 1 and fill 2, so an uncapped description
    // would be multiplied by their number.
    for (int i = 0; i < 70'000; ++i)
        xfs += "<xf fontId=\"1\" fillId=\"2\"/>";
    const QList<Style> styles = readStyles(stylesPart(
        "<fonts>" + kDefaultFont + "<font>" + QByteArray("<b/>").repeated(1000) + "<sz val=\"" +
        megabyte + "\"/></font></fonts><fills><fill/><fill/><fill><patternFill><fgColor theme=\"" +
        megabyte + "\"/></patternFill></fill><fill><patternFill><fgColor rgb=\"" + megabyte +
        "A\"/></patternFill></fill></fills><cellXfs><xf fillId=\"3\"/>" + xfs + "</cellXfs>"));
    ASSERT_EQ(styles.size(), XLSXLimits::maxCellFormats);
    // The colour is a megabyte of sevens and a final A. Its last six characters are what remains,
    // just as FFFFFF00 is shown as FFFF00.
    EXPECT_EQ(styles[0].description, "fill 77777A");
    // Of the thousand bold elements maxFontParts are described. Neither the huge size that follows
    // them nor the huge theme number of the fill leaves a trace in the text.
    EXPECT_EQ(styles[1].description, QStringList(XLSXLimits::maxFontParts, "bold").join(" · "));
}

TEST(XlsxStyles, ThePartTheWriterWritesDescribesItsFourStyles) {
    // No sheets are needed, since the writer puts its styles part into a package of any size. The
    // expected order matters: a cell's style number in the writer is a position in this list, 1
    // for bold, 2 for the fill and 3 for 0.00.
    const QByteArray package = XLSXWriter::make({});
    const std::optional<QByteArray> part =
        ZipReader::read(QStringLiteral("xl/styles.xml"), package);
    ASSERT_TRUE(part);
    EXPECT_EQ(stylesText(readStyles(*part)),
              "general: - | general: bold | general: fill FFFF00 | general: format 0.00");
}

TEST(XlsxStyles, APartThatIsNotXMLFailsWithTheWorkbookSentence) {
    // Three ways to fail: no bytes at all, tags that do not nest, and bytes that begin like a zip
    // archive instead of markup.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("<styleSheet><fonts></styleSheet>"),
                                    QByteArray("PK\x03\x04 not xml")}) {
        SCOPED_TRACE(bytes.toStdString());
        try {
            readStyles(bytes);
            // Runs only when readStyles returns normally. An exception of another type is not
            // caught below and fails the test through the framework.
            ADD_FAILURE() << "no error";
        } catch (const ReadError& e) {
            // Only the fixed beginning and end of the sentence are checked. What stands between
            // the parentheses is left open.
            EXPECT_TRUE(e.message().startsWith(u"Part of the workbook couldn’t be read ("))
                << e.what();
            EXPECT_TRUE(e.message().endsWith(u")."));
        }
    }
}

TEST(XlsxNumberFormat, KindsOfCustomCodes) {
    struct Case {
        const char* name;
        // The format code as the styles part would hold it, after XML unescaping, so quotes and
        // backslashes here belong to the code itself.
        QString code;
        QString kind;
    };
    // Literal text is removed before anything is counted. In "00"00 the quoted pair goes and two
    // zeros remain, width 2; in \000 the backslash takes one zero with it, again width 2. A lone 0
    // is general, so padding starts at two zeros. The letter m depends on its company: mmm alone
    // is a month, mm:ss is minutes.
    const Case cases[] = {
        {"ISO date", "yyyy-mm-dd", "date"},
        {"upper-case date", "DD/MM/YYYY", "date"},
        {"elapsed hours: bracket stripped, s remains", "[h]:mm:ss", "time"},
        {"minutes and seconds", "mm:ss", "time"},
        {"month name only", "mmm", "date"},
        {"month with a locale tag", "[$-409]mmmm", "date"},
        {"date and time", "m/d/yyyy h:mm", "dateTime"},
        {"date with seconds", "yyyy-mm-dd ss", "dateTime"},
        {"minutes beside digits are no month", "0.00 \"m\"m0", "general"},
        {"percent", "0.0%", "percent"},
        {"zero padded", "00000", "zeroPadded 5"},
        {"one zero is general", "0", "general"},
        {"colour and grouping", "[Red]#,##0", "general"},
        {"quoted letters do not count", "0 \"days\"", "general"},
        {"escaped letters do not count", "0.0\\h\\d\\y", "general"},
        {"quoted zeros pad nothing", "\"00\"00", "zeroPadded 2"},
        {"an escaped zero is dropped", "\\000", "zeroPadded 2"},
        {"255 zeros", QString(255, u'0'), "zeroPadded 255"},
        {"256 zeros", QString(256, u'0'), "general"},
        {"empty", "", "general"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kindText(formatKind(c.code)), c.kind);
    }
}

TEST(XlsxNumberFormat, NumberTexts) {
    struct Case {
        const char* name;
        double x;
        QString text;
    };
    // Fifteen significant digits are the rule. A third is cut to fifteen threes, 999999999999999
    // still fits as a plain integer, and 10^15 needs sixteen digits and so turns to exponent form.
    // Negative zero loses its sign, which printf-style formatting would keep.
    const Case cases[] = {
        {"whole", 42, "42"},
        {"negative zero", -0.0, "0"},
        {"tenth", 0.1, "0.1"},
        {"a third to 15 digits", 1.0 / 3, "0.333333333333333"},
        {"largest integer text", 999'999'999'999'999, "999999999999999"},
        {"10^15 in exponent form", 1e15, "1e+15"},
        {"large", 1e20, "1e+20"},
        {"small", 1e-7, "1e-07"},
        {"negative fraction", -2.5, "-2.5"},
        {"infinity", std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numberText(c.x), c.text);
    }
}

TEST(XlsxNumberFormat, DisplayedValues) {
    const NumberFormat general{.kind = Kind::general};
    const NumberFormat percent{.kind = Kind::percent};
    const NumberFormat date{.kind = Kind::date};
    const NumberFormat dateTime{.kind = Kind::dateTime};
    const NumberFormat time{.kind = Kind::time};
    // The width counts digits without the sign: 42 becomes 00042 and -7 becomes -00007. A number
    // with a fraction is not padded at all.
    const NumberFormat padded{.kind = Kind::zeroPadded, .width = 5};
    const DateSystem d1900 = DateSystem::from1900;
    const DateSystem d1904 = DateSystem::from1904;
    struct Case {
        const char* name;
        // Cell text as written. If it does not read as a finite number it is shown unchanged
        // whatever the format, so abc under percent stays abc. Spaces, tabs and the no-break space
        // are trimmed before reading, a line break is not.
        QString raw;
        NumberFormat format;
        // Matters to the date kinds alone. The 1904 system runs 1462 days later for the same
        // serial, so 45000 is 2023-03-15 in one and 2027-03-16 in the other.
        DateSystem system;
        QString shown;
    };
    // The 1900 system counts a 29 February 1900 that did not exist, so serials 60 and 61 both show
    // 1900-03-01. Minutes are cut, not rounded: 0.999 of a day is 1438.56 minutes and shows as
    // 23:58. A fraction within a fraction of a second of midnight, as in 45000.999999999, does
    // move to the next day. Serials below zero or from 2958466 on are shown as plain numbers.
    const Case cases[] = {
        {"general", "3.50", general, d1900, "3.5"},
        {"hexadecimal, as strtod reads it", "0x1p3", general, d1900, "8"},
        {"exponent", "1E5", general, d1900, "100000"},
        {"plus sign and negative hexadecimal", "+5", general, d1900, "5"},
        {"negative hexadecimal", "-0x10", general, d1900, "-16"},
        {"underflow reads as zero", "1e-400", general, d1900, "0"},
        {"a cut exponent is left over", "1e", general, d1900, "1e"},
        {"spaces and tabs trimmed", " \t0.5\u00A0", percent, d1900, "50%"},
        {"a line break is not trimmed", "\n5", general, d1900, "\n5"},
        {"no number stays as written", "abc", percent, d1900, "abc"},
        {"empty stays", "", general, d1900, ""},
        {"grouping is no number here", "1,234", general, d1900, "1,234"},
        {"overflowing text stays", "1e400", general, d1900, "1e400"},
        {"nan stays", "nan", general, d1900, "nan"},
        {"percent", "0.125", percent, d1900, "12.5%"},
        {"percent that overflows", "1e308", percent, d1900, "inf%"},
        {"padded", "42", padded, d1900, "00042"},
        {"padded negative", "-7", padded, d1900, "-00007"},
        {"wider than the width", "123456", padded, d1900, "123456"},
        {"padded fraction is plain", "2.5", padded, d1900, "2.5"},
        {"padded negative zero", "-0", padded, d1900, "00000"},
        {"date", "45000", date, d1900, "2023-03-15"},
        {"date and time", "45000.5", dateTime, d1900, "2023-03-15 12:00"},
        {"midnight shows the date alone", "45000", dateTime, d1900, "2023-03-15"},
        {"time", "0.75", time, d1900, "18:00"},
        {"last day before the phantom leap day", "59", date, d1900, "1900-02-28"},
        {"the phantom leap day", "60", date, d1900, "1900-03-01"},
        {"the day after it", "61", date, d1900, "1900-03-01"},
        {"noon of the phantom leap day", "60.5", dateTime, d1900, "1900-03-01 12:00"},
        {"serial 0", "0", date, d1900, "1899-12-31"},
        {"1904 serial 0", "0", date, d1904, "1904-01-01"},
        {"1904 serial", "45000", date, d1904, "2027-03-16"},
        {"negative serial", "-1", date, d1900, "-1"},
        {"last serial", "2958465.999", dateTime, d1900, "9999-12-31 23:58"},
        {"past the last serial", "2958466", date, d1900, "2958466"},
        {"a fraction rounding to a whole day", "45000.999999999", dateTime, d1900, "2023-03-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayNumber(c.raw, c.format, c.system), c.shown);
        // The worksheet's UTF-8 text reads as the same number.
        const QByteArray utf8 = c.raw.toUtf8();
        const std::optional<double> a = rawNumber(QStringView(c.raw));
        // The two overloads take different encodings, and the no-break space is one unit in UTF-16
        // but two bytes in UTF-8, so trimming has to work in both. Comparing optionals also
        // demands that both refuse the same texts.
        const std::optional<double> b = rawNumber(std::string_view(utf8.data(), utf8.size()));
        EXPECT_EQ(a, b);
    }
}

namespace {

// Integers as strtoll reads them whole, in base ten, without leading white
// space or overflow: the oracle for the strict integer reading.
std::optional<qint64> integerOracle(const std::string& text) {
    // strtoll would skip leading white space. On an empty text it would consume nothing and still
    // pass the end check below, giving 0. The cast is needed because isspace is undefined for
    // negative char values.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so a value left from an
    // earlier call would look like an overflow.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The end must be the end of the text: "12e" stops at the e and is refused, and a lone sign
    // converts nothing and is refused too.
    if (errno == ERANGE || end != text.c_str() + text.size())
        return std::nullopt;
    return qint64(value);
}

} // namespace

// Random short texts of the characters numbers are written with, read as
// strtod reads them whole in the "C" locale (the rule for raw values): the
// same number to the bit, or none where strtod stops early or overflows.
// Integers (indexes, styles) read as the oracle reads them.
TEST(XlsxNumberFormat, RawNumbersAndIntegersReadAsTheirOracles) {
    // An explicit locale keeps the decimal point a full stop whatever locale the process is
    // running in.
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // A fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937_64 random(20261217);
    // Whole fragments make rare shapes frequent. 9007199254740993 is 2^53 + 1, which no double
    // holds, so it tests rounding; 9223372036854775807 is the largest qint64, and one more digit
    // overflows it. "0" followed by "x" leads into hexadecimal.
    const char* const pieces[] = {
        "0",  "1",  "5", "9",  "12345678",           "9007199254740993",   ".", "-", "+", "e", "E",
        "e-", "00", "x", "99", "999999999999999999", "9223372036854775807"};
    for (int round = 0; round < 200000; ++round) {
        std::string t;
        // Zero to six pieces, so the empty text turns up as well.
        for (int k = int(random() % 7); k > 0; --k)
            t += pieces[random() % std::size(pieces)];
        std::optional<double> expected;
        // For an empty text strtod consumes nothing and the end check would hold, wrongly
        // expecting 0.
        if (!t.empty()) {
            char* end = nullptr;
            const double x = strtod_l(t.c_str(), &end, c);
            // Overflow gives infinity and is refused here, while underflow to zero or a tiny value
            // is accepted.
            if (end == t.c_str() + t.size() && std::isfinite(x))
                expected = x;
        }
        const std::optional<double> got = rawNumber(std::string_view(t));
        // Assertions stop at the first text that disagrees and print it, instead of repeating the
        // failure over the remaining rounds.
        ASSERT_EQ(got.has_value(), expected.has_value()) << t;
        if (got) {
            // Comparing bits tells -0.0 from 0.0, which == would not.
            ASSERT_EQ(std::bit_cast<quint64>(*got), std::bit_cast<quint64>(*expected)) << t;
        }
        ASSERT_EQ(parseInteger(t), integerOracle(t)) << t;
    }
    freelocale(c);
}

TEST(XlsxNumberFormat, DatePartsOfSerials) {
    struct Case {
        const char* name;
        double serial;
        DateSystem system;
        // No value means the serial is not a date.
        std::optional<DateParts> parts;
    };
    const auto parts = [](int y, int mo, int d, int h, int mi) {
        return std::optional(DateParts{.year = y, .month = mo, .day = d, .hour = h, .minute = mi});
    };
    // Serial 59 is 29 February in the 1904 system, as day 0 is 1 January. Both systems share the
    // last serial, so the 1904 one reaches the year 10004. The value -1e-300 has to be refused
    // before any rounding, which would turn it into a valid 0.
    const Case cases[] = {
        {"a morning", 45000.25, DateSystem::from1900, parts(2023, 3, 15, 6, 0)},
        {"a 1904 leap day", 59, DateSystem::from1904, parts(1904, 2, 29, 0, 0)},
        {"2000-02-29", 36585, DateSystem::from1900, parts(2000, 2, 29, 0, 0)},
        {"the 1904 system's last serial", 2958465.999, DateSystem::from1904,
         parts(10004, 1, 1, 23, 58)},
        {"NaN", std::nan(""), DateSystem::from1900, std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), DateSystem::from1900, std::nullopt},
        {"just below zero", -1e-300, DateSystem::from1900, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dateParts(c.serial, c.system), c.parts);
    }
}
