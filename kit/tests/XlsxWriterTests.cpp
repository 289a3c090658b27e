/*
 * The writer is tested from outside: sheets go into XLSXWriter::make, the resulting package is
 * unzipped again, and the texts of its parts are compared with expected XML. The helpers build the
 * expected parts, some fixed and some depending on the number of sheets, and expectParts compares
 * them in archive order and checks that they are well-formed. Later tests look at single
 * properties: numbers that survive the trip, characters XML cannot carry, sharing of equal
 * strings, and equality and hashing of values.
 */
#include "XMLCheck.h"
#include "xlsx/XLSXWriter.h"
#include "zip/ZipReader.h"

#include <QHash>
#include <QStringList>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

using namespace vellumet;
using XLSXWriter::Cell;
using XLSXWriter::Sheet;
using XLSXWriter::Value;

namespace {

// The package's parts as "path" then its text, in archive order.
QList<std::pair<QString, QString>> partsOf(const QByteArray& package) {
    // A list rather than a map, because the order of the parts is itself tested and some tests
    // pick a part by its position.
    QList<std::pair<QString, QString>> parts;
    for (const ZipReader::Entry& e : ZipReader::entries(package))
        parts.append({e.path, QString::fromUtf8(ZipReader::extract(e, package))});
    return parts;
}

// These constants are used to initialize others further down. Within a file such objects are
// initialized from top to bottom, so they have to stay above their users.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// Used in two ways: as the stem of each relationship type, with a suffix such as /worksheet, and
// as it stands for the r namespace of the workbook.
const QString kRelationshipType =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

QString contentTypes(int sheets) {
    QString types = kDeclaration +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                    "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    // Sheets are numbered from 1 in part names. With none, only the fixed entries remain.
    for (int n = 1; n <= sheets; ++n)
        types += QStringLiteral("<Override PartName=\"/xl/worksheets/sheet%1.xml\" "
                                "ContentType=\"application/vnd.openxmlformats-officedocument."
                                "spreadsheetml.worksheet+xml\"/>")
                     .arg(n);
    return types + "</Types>";
}

const QString kPackageRelationships =
    kDeclaration +
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"" +
    kRelationshipType + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

// The ids rId1, rId2 and so on must agree with the r:id attributes in the workbook part. Styles
// and shared strings have ids with a letter, so no number of sheets can collide with them.
QString workbookRelationships(int sheets) {
    QString list = kDeclaration + "<Relationships "
                                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                  "relationships\">";
    // The first arg fills both places marked %1, the id and the file name; the second fills %2.
    for (int n = 1; n <= sheets; ++n)
        list += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" "
                               "Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(n)
                    .arg(kRelationshipType);
    return list + "<Relationship Id=\"rIdS\" Type=\"" + kRelationshipType +
           "/styles\" Target=\"styles.xml\"/><Relationship Id=\"rIdT\" Type=\"" +
           kRelationshipType + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
}

// A cell's style number is a position among the four xf elements. The fill in use has index 2
// because the none and gray125 fills come before it, and the format 0.00 is declared under the
// custom id 164.
const QString kStyles =
    kDeclaration + "<styleSheet xmlns=\"" + kMain +
    "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill><fill><patternFill "
    "patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
    "<borders count=\"1\"><border/></borders><cellXfs count=\"4\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" applyFill=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" applyNumberFormat=\"1\"/>"
    "</cellXfs></styleSheet>";

// Worksheets carry standalone="yes" in their declaration, which the other parts do not, so
// kDeclaration cannot be used here.
QString worksheet(const QString& sheetData) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet xmlns=\"" +
           kMain + "\">" + sheetData + "</worksheet>";
}

void expectParts(const QByteArray& package, const QList<std::pair<QString, QString>>& expected) {
    const QList<std::pair<QString, QString>> parts = partsOf(package);
    // Guards the indexing below. A failed assertion returns from this helper only, and the calling
    // test goes on.
    ASSERT_EQ(parts.size(), expected.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(expected[i].first.toStdString());
        EXPECT_EQ(parts[i].first, expected[i].first);
        EXPECT_EQ(parts[i].second, expected[i].second);
        // Checked apart from the comparison, so that an expected text that is itself malformed
        // does not pass unnoticed.
        EXPECT_EQ(testing_xml::xmlProblem(parts[i].second.toUtf8()), QString());
    }
}

} // namespace

TEST(XlsxWriter, EveryPartOfATinyWorkbook) {
    // The sheets mix the special cases: markup characters in a name and a formula, a row without
    // cells, an empty cell with a style and one without, a text used in both sheets, and formulas
    // with a number and with a text as cached result.
    const QList<Sheet> sheets{
        Sheet{.name = "Costs & \"plans\" 'Q1'",
              .rows = {{{.value = "Item"}, {.value = 12}, {.value = 2.5}},
                       {},
                       {{.value = Value::empty(), .style = 2},
                        {.value = "shared", .style = 1},
                        {.value = ""},
                        {.value = Value::formula("B1*6.25", 75), .style = 3}}}},
        Sheet::ofValues("Second", {{"shared", Value::textFormula("A1&\"<!>\"", "shared<!>")},
                                   {Value::empty(), -0.0, 1e20, 0.1}}),
    };
    // An empty row is still written, as row 2. The empty styled cell appears as A3 without a
    // value, while the empty text in C3 leaves no cell and D3 keeps its column. The text "shared"
    // has index 1 in both sheets, and count is 2 although three cells refer to strings. The cached
    // text of a formula stays in its cell as t="str" and does not enter the shared strings.
    expectParts(
        XLSXWriter::make(sheets),
        {
            {"[Content_Types].xml", contentTypes(2)},
            {"_rels/.rels", kPackageRelationships},
            {"xl/workbook.xml",
             kDeclaration + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRelationshipType +
                 "\"><sheets><sheet name=\"Costs &amp; &quot;plans&quot; 'Q1'\" sheetId=\"1\" "
                 "r:id=\"rId1\"/><sheet name=\"Second\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
                 "</workbook>"},
            {"xl/_rels/workbook.xml.rels", workbookRelationships(2)},
            {"xl/styles.xml", kStyles},
            {"xl/sharedStrings.xml",
             kDeclaration + "<sst xmlns=\"" + kMain +
                 "\" count=\"2\" uniqueCount=\"2\"><si><t xml:space=\"preserve\">Item</t></si>"
                 "<si><t xml:space=\"preserve\">shared</t></si></sst>"},
            {"xl/worksheets/sheet1.xml",
             worksheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                       "<c r=\"B1\"><v>12</v></c><c r=\"C1\"><v>2.5</v></c></row><row r=\"2\"/>"
                       "<row r=\"3\"><c r=\"A3\" s=\"2\"/><c r=\"B3\" s=\"1\" t=\"s\"><v>1</v></c>"
                       "<c r=\"D3\" s=\"3\"><f>B1*6.25</f><v>75</v></c></row></sheetData>")},
            {"xl/worksheets/sheet2.xml",
             worksheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c>"
                       "<c r=\"B1\" t=\"str\"><f>A1&amp;&quot;&lt;!&gt;&quot;</f>"
                       "<v>shared&lt;!&gt;</v></c></row><row r=\"2\"><c r=\"B2\"><v>0</v></c>"
                       "<c r=\"C2\"><v>1e+20</v></c><c r=\"D2\"><v>0.1</v></c></row>"
                       "</sheetData>")},
        });
}

// Six parts remain without sheets. The sheet list and the string table are written as self-closing
// elements instead of being left out.
TEST(XlsxWriter, EveryPartOfAnEmptySheetList) {
    expectParts(
        XLSXWriter::make({}),
        {
            {"[Content_Types].xml", contentTypes(0)},
            {"_rels/.rels", kPackageRelationships},
            {"xl/workbook.xml", kDeclaration + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" +
                                    kRelationshipType + "\"><sheets/></workbook>"},
            {"xl/_rels/workbook.xml.rels", workbookRelationships(0)},
            {"xl/styles.xml", kStyles},
            {"xl/sharedStrings.xml",
             kDeclaration + "<sst xmlns=\"" + kMain + "\" count=\"0\" uniqueCount=\"0\"/>"},
        });
}

TEST(XlsxWriter, NumbersReadBackAsTheSameDouble) {
    // Values at the edges: 1/3 needs more than 15 digits to come back exactly, 5e-324 is the
    // smallest positive double, max the largest, and those around 10^15 lie where the notation
    // could change.
    const QList<double> numbers{
        0.1,   1.0 / 3,         -2.5e-300, 123456.789,
        1e15,  999999999999999, 5e-324,    std::numeric_limits<double>::max(),
        -1e15, 1e15 + 2};
    QList<QList<Value>> rows;
    for (const double x : numbers)
        rows.append(QList<Value>{x});
    // The only worksheet is the last part in the archive.
    const QString sheet = partsOf(XLSXWriter::make({Sheet::ofValues("n", rows)})).last().second;
    QList<double> readBack;
    // The value starts three characters after the tag. For a tag at 10 and its closing tag at 16,
    // mid takes 3 characters from 13, as in 0.1.
    for (qsizetype at = sheet.indexOf(u"<v>"); at >= 0; at = sheet.indexOf(u"<v>", at + 1))
        readBack.append(std::strtod(
            sheet.mid(at + 3, sheet.indexOf(u"</v>", at) - at - 3).toLatin1().constData(),
            nullptr));
    EXPECT_EQ(readBack, numbers) << sheet.toStdString();
}

// Cell texts are escaped for the shared strings (read back whole, see
// XlsxWorkbook.WritersTextsReadBackCharacterForCharacter); elsewhere what
// XML cannot carry is dropped.
TEST(XlsxWriter, TextXMLCannotCarryIsEscapedOrDroppedAndTheRestKept) {
    // Holds two control characters, a carriage return, the noncharacter U+FFFE, half a surrogate
    // pair, a character outside the basic plane, and plain text that looks like an escape.
    const QString hostile = QStringLiteral("a\u0001b\u000Bc\r\n\td") + QChar(0xFFFE) +
                            QChar(0xD800) + QStringLiteral("e\U0001F600_x0041_");
    // The same text is used as sheet name, cell text, formula and cached result, so it passes
    // through each way the writer puts text into XML.
    const QByteArray package = XLSXWriter::make(
        {Sheet::ofValues(hostile, {{hostile, Value::textFormula(hostile, hostile)}})});
    for (const auto& [path, text] : partsOf(package)) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(testing_xml::xmlProblem(text.toUtf8()), QString());
        if (path.contains(u"sharedStrings")) {
            // The carriage return is escaped because XML parsers turn a raw one into a line feed.
            // The underscore of _x0041_ becomes _x005F_, or a reader would decode the text to A.
            // The lone surrogate is dropped even here.
            EXPECT_TRUE(text.contains(
                QStringLiteral("a_x0001_b_x000B_c_x000D_\n\td_xFFFE_e\U0001F600_x005F_x0041_")))
                << text.toStdString();
        } else if (path.startsWith(u"xl/worksheets") || path == u"xl/workbook.xml") {
            // Outside the shared strings there is no escaping of this kind: the unusable
            // characters vanish, and _x0041_ stays as it was.
            EXPECT_TRUE(text.contains(QStringLiteral("abc\r\n\tde\U0001F600_x0041_")));
        }
    }
}

TEST(XlsxWriter, CanonicallyEqualTextsShareOneString) {
    // An e with an accent as one code point, and as a plain e with a combining accent: different
    // code units, the same text to a reader.
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    const QByteArray package = XLSXWriter::make(
        {Sheet::ofValues("a", {{composed}}), Sheet::ofValues("b", {{decomposed, "other"}})});
    // Six fixed parts come first, with the shared strings at index 5. Worksheets follow from 6, so
    // index 7 is the second sheet.
    const QString strings = partsOf(package)[5].second;
    EXPECT_TRUE(strings.contains(u"count=\"2\" uniqueCount=\"2\"")) << strings.toStdString();
    // The decomposed text points to string 0, the composed one stored for the first sheet.
    EXPECT_TRUE(partsOf(package)[7].second.contains(u"<c r=\"A1\" t=\"s\"><v>0</v></c>"));
}

TEST(XlsxWriter, ValuesCompareAndHashByMeaning) {
    struct Case {
        const char* name;
        Value a;
        Value b;
        bool equal;
    };
    // A formula is compared by its text and its cached result, and is unequal to a plain value
    // with the same result, even if its text is empty. NaN is unequal to itself, as with ordinary
    // doubles.
    const Case cases[] = {
        {"the empty text is empty", "", Value::empty(), true},
        {"an integer literal is its double", 12, 12.0, true},
        {"negative zero", -0.0, 0.0, true},
        {"canonically equal texts", QStringLiteral("caf\u00E9"), QStringLiteral("cafe\u0301"),
         true},
        {"formulas by text and cache", Value::formula("A1", 1), Value::formula("A1", 1), true},
        {"formula caches differ", Value::formula("A1", 1), Value::formula("A1", 2), false},
        {"a number is no formula", 1, Value::formula("A1", 1), false},
        {"a text is no text formula", "x", Value::textFormula("", "x"), false},
        {"text formulas by cached text", Value::textFormula("A1", "x"),
         Value::textFormula("A1", "y"), false},
        {"NaN equals nothing", std::nan(""), std::nan(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Equal values must have equal hashes or a QHash would store them twice. Unequal values
        // may collide, so nothing is asked of their hashes.
        if (c.equal) {
            EXPECT_EQ(qHash(c.a), qHash(c.b));
        }
    }
    // The style is part of a cell's identity, although it plays no role in comparing values.
    EXPECT_NE((Cell{.value = "x", .style = 0}), (Cell{.value = "x", .style = 1}));
}
