/*
 * Checks how .xlsx workbooks are read, from opening the package to the grids and notes of whole
 * workbooks. Small XML bodies are wrapped into parts and zipped in memory, then read by
 * openPackage, readSheet or readWorkbook, and helpers flatten the outcome, or the sentence of a
 * MessageError, into one text to compare with the expected one. Later tests hold two ways to the
 * same result against each other, or a result against a digest recorded earlier. The random tests
 * use fixed seeds, so their data depends on the order in which values are drawn.
 */
#include "HandCompoundFile.h"
#include "base/Errors.h"
#include "workbook/CellNumbers.h"
#include "workbook/FormulaText.h"
#include "xlsx/NumberFormat.h"
#include "xlsx/PartStreaming.h"
#include "xlsx/XLSXLimits.h"
#include "xlsx/XLSXPackage.h"
#include "xlsx/XLSXReader.h"
#include "xlsx/XLSXWriter.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace vellumet;
using namespace vellumet::XLSXReader;

namespace {

const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const QByteArray kR =
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// The body is markup put in as it stands, so the cases escape ampersands in names themselves.
QByteArray workbookPart(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + kMain + " " + kR + ">" + body +
           "</workbook>";
}

QByteArray relationshipsPart(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           body + "</Relationships>";
}

// Id and target are inserted unescaped. The type is the worksheet one whatever the target is, even
// for the picture part in the notes test.
QByteArray relationship(const char* id, const char* target) {
    return QByteArray("<Relationship Id=\"") + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "worksheet\" Target=\"" +
           target + "\"/>";
}

QByteArray package(const QList<std::pair<QString, QByteArray>>& parts) {
    return ZipWriter::archive(parts);
}

// What opening a package gives, as one comparable text: the sheets as
// "name → path", then the date system, the shared strings and the number of
// styles; or the sentence of the failure.
QString opened(QByteArrayView bytes) {
    // Only MessageError is turned into text; another exception leaves the helper and fails the
    // test that called it.
    try {
        const Package p = openPackage(bytes, QStringLiteral("Book"));
        QStringList sheets;
        for (const Sheet& s : p.sheets)
            sheets.append(s.name + QStringLiteral(" → ") + s.path);
        return sheets.join(QStringLiteral(", ")) +
               (p.dateSystem == DateSystem::from1904 ? QStringLiteral("; 1904") : QString()) +
               QStringLiteral("; strings [") + p.sharedStrings.join(u'|') +
               QStringLiteral("]; styles %1").arg(p.styles.size());
    } catch (const MessageError& e) {
        return e.message();
    }
}

} // namespace

TEST(XlsxPackage, SheetsPathsAndDateSystem) {
    struct Case {
        const char* name;
        QByteArray workbook;
        QByteArray relationships; // none when empty
        QString opened;
    };
    // None of these packages holds a worksheet, shared strings or styles: opening works out the
    // paths without needing the parts, and the missing tables come out empty. A relative target
    // starts in xl, so ../xl/./worksheets//b.xml leaves xl, enters it again and drops the dot and
    // the empty step, giving xl/worksheets/b.xml. In the second case rId7 names no relationship,
    // so B, the second sheet, falls back to sheet2.xml, and C, the third, to sheet3.xml.
    const Case cases[] = {
        {"absolute and relative targets",
         "<sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/>"
         "<sheet name=\"Two\" sheetId=\"2\" r:id=\"rId2\"/></sheets>",
         relationship("rId1", "/xl/worksheets/sheet1.xml") +
             relationship("rId2", "../xl/./worksheets//b.xml"),
         "One → xl/worksheets/sheet1.xml, Two → xl/worksheets/b.xml; strings []; styles 0"},
        {"a sheet without a usable id is looked for by its place",
         "<sheets><sheet name=\"A\" r:id=\"rId1\"/><sheet name=\"B\" r:id=\"rId7\"/>"
         "<sheet name=\"C\"/></sheets>",
         relationship("rId1", "worksheets/first.xml"),
         "A → xl/worksheets/first.xml, B → xl/worksheets/sheet2.xml, "
         "C → xl/worksheets/sheet3.xml; strings []; styles 0"},
        {"no relationships part", "<sheets><sheet name=\"A\" r:id=\"rId1\"/></sheets>", "",
         "A → xl/worksheets/sheet1.xml; strings []; styles 0"},
        {"an id without prefix; a later duplicate id wins",
         "<sheets><sheet name=\"A\" id=\"rId1\"/></sheets>",
         relationship("rId1", "worksheets/old.xml") + relationship("rId1", "worksheets/new.xml"),
         "A → xl/worksheets/new.xml; strings []; styles 0"},
        {"sheets without a name are skipped",
         "<sheets><sheet r:id=\"rId1\"/><sheet name=\"Named\" r:id=\"rId1\"/></sheets>",
         relationship("rId1", "worksheets/sheet1.xml"),
         "Named → xl/worksheets/sheet1.xml; strings []; styles 0"},
        {"names kept as written", "<sheets><sheet name=\" Q1 &amp; Q2 \" r:id=\"rId1\"/></sheets>",
         relationship("rId1", "worksheets/sheet1.xml"),
         " Q1 & Q2  → xl/worksheets/sheet1.xml; strings []; styles 0"},
        {"date1904 as 1", "<workbookPr date1904=\"1\"/><sheets><sheet name=\"A\"/></sheets>", "",
         "A → xl/worksheets/sheet1.xml; 1904; strings []; styles 0"},
        {"date1904 as true", "<workbookPr date1904=\"true\"/><sheets><sheet name=\"A\"/></sheets>",
         "", "A → xl/worksheets/sheet1.xml; 1904; strings []; styles 0"},
        {"date1904 as anything else",
         "<workbookPr date1904=\"TRUE\"/><sheets><sheet name=\"A\"/></sheets>", "",
         "A → xl/worksheets/sheet1.xml; strings []; styles 0"},
        {"no named sheet", "<sheets><sheet r:id=\"rId1\"/></sheets>", "", "“Book” has no sheets."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<std::pair<QString, QByteArray>> parts{
            {QStringLiteral("xl/workbook.xml"), workbookPart(c.workbook)}};
        if (!c.relationships.isEmpty())
            parts.append(
                {QStringLiteral("xl/_rels/workbook.xml.rels"), relationshipsPart(c.relationships)});
        EXPECT_EQ(opened(package(parts)), c.opened);
    }
}

TEST(XlsxPackage, PrefixedPartsOfTheWritersPackage) {
    EXPECT_EQ(opened(XLSXWriter::make({XLSXWriter::Sheet::ofValues("A", {{"x", 1}}),
                                       XLSXWriter::Sheet::ofValues("B", {{"y", "x"}})})),
              "A → xl/worksheets/sheet1.xml, B → xl/worksheets/sheet2.xml; strings [x|y]; "
              "styles 4");
    // The main and relationships namespaces are made up here (urn:main, urn:rels) and the
    // relationship has no type, so the elements can be recognised only by their local names.
    const QByteArray prefixed =
        package({{"xl/workbook.xml",
                  "<x:workbook xmlns:x=\"urn:main\" " + kR +
                      "><x:workbookPr date1904=\"1\"/><x:sheets><x:sheet name=\"P\" r:id=\"rId1\"/>"
                      "</x:sheets></x:workbook>"},
                 {"xl/_rels/workbook.xml.rels",
                  "<p:Relationships xmlns:p=\"urn:rels\"><p:Relationship Id=\"rId1\" "
                  "Target=\"worksheets/p.xml\"/></p:Relationships>"},
                 {"xl/sharedStrings.xml",
                  "<x:sst xmlns:x=\"urn:main\"><x:si><x:t>a</x:t></x:si></x:sst>"}});
    EXPECT_EQ(opened(prefixed), "P → xl/worksheets/p.xml; 1904; strings [a]; styles 0");
}

TEST(XlsxPackage, FailuresAndTheirSentences) {
    const QByteArray sheets = workbookPart("<sheets><sheet name=\"A\"/></sheets>");
    EXPECT_EQ(opened("PK\x03\x04 not really"), "“Book” is damaged: its zip package can’t be read.");
    EXPECT_EQ(opened(package({{"word/document.xml", "<w:document/>"}})),
              "“Book” isn’t an Excel workbook (.xlsx).");
    for (const char* part : {"xl/workbook.xml", "xl/styles.xml", "xl/sharedStrings.xml",
                             "xl/_rels/workbook.xml.rels"}) {
        SCOPED_TRACE(part);
        QList<std::pair<QString, QByteArray>> parts{{QString::fromLatin1(part), "<a><b></a>"}};
        // The intact workbook is added unless the damaged part is the workbook itself; otherwise
        // the package would hold two entries of one path.
        if (QByteArrayView(part) != "xl/workbook.xml")
            parts.append({QStringLiteral("xl/workbook.xml"), sheets});
        EXPECT_TRUE(opened(package(parts)).startsWith(u"Part of the workbook couldn’t be read ("));
    }
    // A damaged entry's own sentence is passed on.
    QByteArray damaged = package({{"xl/workbook.xml", sheets}});
    const ZipReader::Entry entry = ZipReader::entries(damaged).first();
    // Skips the 30 fixed bytes of a zip local header and the name, then two bytes of data. The
    // name is ASCII, so its length in UTF-16 units is also its length in bytes. An exclusive or
    // with a non-zero value changes the byte whatever it held.
    damaged[qsizetype(entry.headerOffset) + 30 + entry.path.size() + 2] ^= 0x55;
    const QString sentence = opened(damaged);
    EXPECT_TRUE(sentence.startsWith(u"“xl/workbook.xml”")) << sentence.toStdString();
}

TEST(XlsxPackage, SharedStrings) {
    struct Case {
        const char* name;
        QByteArray sst;
        QStringList strings;
    };
    // Cells refer to strings by index, so an empty si still takes a place in the list. An escape
    // is an underscore, a small x, four hex digits and an underscore, and decoding goes on after
    // what it has consumed: _x005F_x000D_ gives an underscore for its first seven characters, and
    // the x000D_ left over no longer starts an escape. In __x0041__ the first underscore stays and
    // the next begins the escape, giving _A_. In the last case _x00 and 41_ would make an A if the
    // runs were joined before decoding.
    const Case cases[] = {
        {"plain and empty", "<si><t>a</t></si><si/><si><t></t></si>", {"a", "", ""}},
        {"rich runs joined, spaces kept",
         "<si><r><t>Hel</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">lo </t></r></si>",
         {"Hello "}},
        {"phonetic hints left out, nested ones counted",
         "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh><phoneticPr fontId=\"1\"/></si>"
         "<si><rPh><rPh><t>x</t></rPh><t>y</t></rPh><t>z</t></si>",
         {"漢字", "z"}},
        {"references and CDATA", "<si><t>a&amp;b&#10;<![CDATA[<c>]]></t></si>", {"a&b\n<c>"}},
        // Characters XML would not keep are written _xHHHH_, and an
        // underscore that would start one _x005F_.
        {"escapes decoded, in either case of hex digit",
         "<si><t>a_x000D__x000a_b</t></si><si><t>_x0041__x00e9_</t></si>",
         {"a\r\nb", "Aé"}},
        {"an escaped underscore makes the rest literal",
         "<si><t>_x005F_x000D_</t></si><si><t>_x005F__x005F_</t></si>",
         {"_x000D_", "__"}},
        {"what is not an escape stays",
         "<si><t>_x41_ _X0041_ _x004G_ _x0041 __x0041__</t></si>",
         {"_x41_ _X0041_ _x004G_ _x0041 _A_"}},
        {"surrogates: a pair is its character, one alone U+FFFD",
         "<si><t>_xD83D__xDE00_ _xD83D_x _xDE00_</t></si>",
         {"\U0001F600 \uFFFDx \uFFFD"}},
        {"each run decoded on its own",
         "<si><r><t>_x00</t></r><r><t>41_</t></r><r><t>_x0042_</t></r></si>",
         {"_x0041_B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readSharedStrings("<sst " + kMain + ">" + c.sst + "</sst>"), c.strings);
    }
}

TEST(XlsxPackage, RelationshipTargets) {
    struct Case {
        const char* target;
        const char* path;
    };
    // A relative target is resolved from xl, one with a leading slash from the root of the
    // package. A step up from the root is ignored: in ../../../a.xml the first step leaves xl and
    // the other two have nothing to leave, giving a.xml. An empty target stays at the starting
    // folder, xl.
    const Case cases[] = {
        {"worksheets/sheet2.xml", "xl/worksheets/sheet2.xml"},
        {"../xl/worksheets/a.xml", "xl/worksheets/a.xml"},
        {"/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"/odd//path", "odd//path"},
        {"./worksheets//s.xml", "xl/worksheets/s.xml"},
        {"../../../a.xml", "a.xml"},
        {"", "xl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(resolveTarget(c.target), c.path);
    }
}

namespace {

QByteArray worksheet(const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + kMain + "><sheetData>" + rows +
           "</sheetData></worksheet>";
}

// One cell as a comparable text: its value, then "=formula", "#number" when
// the number is not the value's own number text, and "{style}".
QString cellText(const SheetCell& c) {
    QString out = c.value();
    if (c.formula())
        out += QStringLiteral(" =") + *c.formula();
    // For a plain 7 the two texts agree and nothing is added; 0.5 under a percent format is shown
    // as 50%, so the cell reads 50% #0.5.
    if (c.number() && vellumet::numberText(*c.number()) != c.value())
        out += QStringLiteral(" #") + vellumet::numberText(*c.number());
    if (c.style())
        out += QStringLiteral(" {") + *c.style() + u'}';
    return out;
}

// A grid as rows joined by " / ", cells by ",".
QString gridText(const SheetGrid& g) {
    // Rows without cells still add an empty text, so a missing row shows as two separators with
    // nothing between them.
    QStringList rows;
    for (qsizetype i = 0; i < g.rowCount(); ++i) {
        QStringList cells;
        for (qsizetype j = 0; j < g.rowLength(i); ++j)
            cells.append(cellText(g.cell(i, j)));
        rows.append(cells.join(u','));
    }
    return rows.join(QStringLiteral(" / "));
}

// The package the snippets of a worksheet are read against: three shared
// strings, and styles 0 plain, 1 percent, 2 a date, 3 bold.
Package snippetPackage(DateSystem dates = DateSystem::from1900) {
    Package p;
    p.sharedStrings = {QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("1,234")};
    // Percent and date carry no description, so their cells show the format through the value
    // alone; a description is what cellText puts in braces.
    p.styles = {{},
                {.format = {.kind = NumberFormat::Kind::percent}, .description = std::nullopt},
                {.format = {.kind = NumberFormat::Kind::date}, .description = std::nullopt},
                {.format = {}, .description = QStringLiteral("bold")}};
    p.dateSystem = dates;
    return p;
}

// What reading a worksheet snippet gives: the grid, then " [cut]" when cells
// were dropped and " [not expanded]" when formulas were; or the failure.
QString sheetRead(const QByteArray& rows, DateSystem dates = DateSystem::from1900) {
    try {
        const SheetRead r = readSheet(worksheet(rows), snippetPackage(dates));
        return gridText(r.grid) + (r.cut ? QStringLiteral(" [cut]") : QString()) +
               (r.formulasNotExpanded ? QStringLiteral(" [not expanded]") : QString());
    } catch (const MessageError& e) {
        return e.message();
    }
}

} // namespace

TEST(XlsxSheet, CellsFromSnippets) {
    // Some expectations depend on details of the cells: a cell with a style alone holds its place
    // before a later cell but doesn't lengthen the row, an unknown type such as zzz is read as a
    // number (1e3 gives 1000), and escapes like _x0041_ are decoded in inline strings but not in a
    // str value.
    struct Case {
        const char* name;
        QByteArray rows;
        QString grid;
    };
    // References decide the place, and counting fills in where one is missing or no integer. A row
    // numbered " 2" counts as row 1, +4 is row 4, and the style " 3" is dropped. B4 makes its row
    // the fourth, so the next row without a number is the fifth. A shared formula moves by the
    // distance from its master: B1*2 in B2 becomes C1*2 one column right and B2*2 one row down.
    // After row 9223372036854775807 there is no number left to count on to, and the cells there
    // must end up cut instead of wrapping round into the grid.
    const Case cases[] = {
        {"cells without r: consecutive columns from A, rows from 1",
         "<row><c t=\"str\"><v>a</v></c><c t=\"str\"><v>b</v></c></row>"
         "<row><c t=\"str\"><v>c</v></c></row>",
         "a,b / c"},
        {"A1 and C1; row 3 without row 2",
         "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a</v></c><c r=\"C1\" t=\"str\"><v>c</v></c></row>"
         "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>",
         "a,,c /  / 3"},
        {"a cell's r sets the row too; later rows count from it",
         "<row r=\"1\"><c r=\"B4\"><v>1</v></c></row><row><c><v>2</v></c></row>",
         " /  /  / ,1 / 2"},
        {"rows out of order and a later cell at the same place",
         "<row r=\"3\"><c r=\"B3\"><v>3</v></c></row><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
         "<c r=\"A1\"><v>9</v></c></row>",
         "9 /  / ,3"},
        {"integers are strict: \" 2\" is none, +2 is 2",
         "<row r=\" 2\"><c><v>1</v></c></row><row r=\"+4\"><c s=\" 3\"><v>2</v></c></row>",
         "1 /  /  / 2"},
        {"shared formula B1*2 in B2, to B3 and C2",
         "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" ref=\"B2:C3\" si=\"0\">B1*2</f><v>2</v></c>"
         "<c r=\"C2\"><f t=\"shared\" si=\"0\"/><v>4</v></c></row>"
         "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>4</v></c></row>",
         " / ,2 =B1*2,4 =C1*2 / ,4 =B2*2"},
        {"a dependant before its master, and an unknown index, keep their values",
         "<row><c><f t=\"shared\" si=\"0\"/><v>1</v></c><c><f t=\"shared\" si=\"0\">A1</f>"
         "<v>1</v></c><c><f t=\"shared\" si=\"7\"/><v>5</v></c></row>",
         "1,1 =A1,5"},
        {"booleans", "<row><c t=\"b\"><v>1</v></c><c t=\"b\"><v>0</v></c></row>", "TRUE,FALSE"},
        {"percent, a text number, an ISO date",
         "<row><c s=\"1\"><v>0.5</v></c><c t=\"s\"><v>2</v></c><c t=\"str\"><v>1,234</v></c>"
         "<c t=\"d\"><v>2024-03-01T00:00:00</v></c><c t=\"d\"><v>2024-03-01T10:00:00</v></c></row>",
         "50% #0.5,1,234 #1234,1,234 #1234,2024-03-01,2024-03-01T10:00:00"},
        {"a number's value trimmed, a non-number shown as written",
         "<row><c><v> 7 </v></c><c><v>7x</v></c><c><v></v></c><c t=\"zzz\"><v>1e3</v></c></row>",
         "7,7x,,1000"},
        {"a style-only cell stays in the middle of a row, goes at its end",
         "<row><c s=\"3\"/><c><v>1</v></c><c s=\"3\"/></row>", " {bold},1"},
        {"shared strings: in range, out of range, not an integer",
         "<row><c t=\"s\"><v>1</v></c><c t=\"s\"><v>3</v></c><c t=\"s\"><v>x</v></c>"
         "<c t=\"s\" s=\"3\"><v>-1</v></c><c t=\"s\"><v>0</v></c></row>",
         "one,,, {bold},zero"},
        {"inline strings take every t, phonetic ones too; t outside is ignored",
         "<row><c t=\"inlineStr\"><is><r><t>Ka</t></r><r><t>nji</t></r><rPh><t>k</t></rPh></is>"
         "</c><c t=\"str\"><t>no</t><v>yes</v></c></row>",
         "Kanjik,yes"},
        {"inline strings decode their escapes, other texts do not",
         "<row><c t=\"inlineStr\"><is><t>a_x000D_</t><rPh><t>_x005F_x0042_</t></rPh></is></c>"
         "<c t=\"str\"><v>_x0041_</v></c></row>",
         "a\r_x0042_,_x0041_"},
        {"x: prefixes and CDATA",
         "<x:row xmlns:x=\"urn:x\"><x:c t=\"inlineStr\"><x:is><x:t><![CDATA[<a&b>]]></x:t></x:is>"
         "</x:c><x:c><x:f>A1&amp;\"!\"</x:f><x:v>1</x:v></x:c></x:row>",
         "<a&b>,1 =A1&\"!\""},
        {"error and formula text cells",
         "<row><c t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c t=\"str\"><f>\"a\"</f><v>a</v></c></row>",
         "#DIV/0! =1/0,a =\"a\""},
        {"a cell before any row, and A0 in row 0, are outside",
         "<c><v>1</v></c><row r=\"0\"><c r=\"A0\"><v>2</v></c></row>", " [cut]"},
        {"past the last row or column; XFD1048577",
         "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"SG1\"><v>2</v></c>"
         "<c r=\"XFD1048577\"><v>3</v></c></row><row r=\"100001\"><c><v>4</v></c></row>",
         "1 [cut]"},
        {"rows at both ends of the 64-bit range",
         "<row r=\"-9223372036854775808\"><c><f t=\"shared\" si=\"0\">A1</f><v>1</v></c></row>"
         "<row r=\"9223372036854775807\"/><row/><row><c><f t=\"shared\" "
         "si=\"0\"/><v>2</v></c></row>"
         "<row r=\"1\"><c><v>3</v></c></row>",
         "3 [cut]"},
        {"the 1904 date system is the caller's", "<row><c s=\"2\"><v>0</v></c></row>",
         "1904-01-01 #0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The date system is chosen by the beginning of the case's name. Renaming that case would
        // have it read under 1900 and fail, and another case named alike would be read under 1904.
        const DateSystem dates = QByteArrayView(c.name).startsWith("the 1904")
                                     ? DateSystem::from1904
                                     : DateSystem::from1900;
        EXPECT_EQ(sheetRead(c.rows, dates), c.grid);
    }
}

TEST(XlsxSheet, EachRowLaidOutToItsOwnLastCell) {
    // SF100000 is the last cell inside the limits: S is 19 and F is 6, so SF is column 19 * 26 + 6
    // = 500. SG, used where cells are to be cut, is 501.
    const SheetRead r =
        readSheet(worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                            "<row r=\"100000\"><c r=\"SF100000\"><v>2</v></c></row>"),
                  snippetPackage());
    EXPECT_FALSE(r.cut);
    ASSERT_EQ(r.grid.rowCount(), 100000);
    qsizetype cells = 0;
    for (qsizetype i = 0; i < r.grid.rowCount(); ++i)
        cells += r.grid.rowLength(i);
    // One cell in row 1, 500 in row 100000 and none in the 99,998 rows between. Laying out a full
    // rectangle would take 50 million.
    EXPECT_EQ(cells, 501);
    EXPECT_EQ(r.grid.cell(99999, 499).value(), "2");
}

TEST(XlsxSheet, LongSharedFormulasAreNotExpanded) {
    // A master of `length` characters in A1, then `dependants` cells below.
    const auto sheet = [](qsizetype length, int dependants) {
        // Two characters before the zeros and three after them complete the length, which
        // therefore has to be at least 5. The reference at the end moves with the dependant: two
        // rows down A1 becomes A3, still two characters, so the expanded formula is as long as the
        // master.
        const QByteArray master = "1+" + QByteArray(length - 5, '0') + "+A1";
        QByteArray rows = "<row><c><f t=\"shared\" si=\"0\">" + master + "</f><v>1</v></c></row>";
        for (int i = 0; i < dependants; ++i)
            rows += "<row><c><f t=\"shared\" si=\"0\"/><v>1</v></c></row>";
        const SheetRead r = readSheet(worksheet(rows), snippetPackage());
        QString out = QStringLiteral("master %1").arg(r.grid.cell(0, 0).formula()->size());
        // The master is in row 0, so the index dependants is the last row. A cell without a
        // formula counts as length 0.
        out += QStringLiteral(", last dependant %1")
                   .arg(r.grid.cell(dependants, 0).formula().value_or(QString()).size());
        return out + (r.formulasNotExpanded ? QStringLiteral(" [not expanded]") : QString());
    };
    // 8192 characters is the longest master still expanded. With one more the dependants keep
    // their values alone, while the master keeps its own formula.
    EXPECT_EQ(sheet(8192, 2), "master 8192, last dependant 8192");
    EXPECT_EQ(sheet(8193, 2), "master 8193, last dependant 0 [not expanded]");
    // Each dependant costs about 50 bytes of the part and would expand into
    // 8,000 characters: past the sheet's share early on.
    EXPECT_EQ(sheet(8000, 40), "master 8000, last dependant 0 [not expanded]");
}

namespace {

// What reading a workbook gives: each sheet as "name: grid", then the notes;
// or the sentence of the failure.
QString workbookRead(QByteArrayView bytes, qint64 storedCells = XLSXLimits::maxStoredCells) {
    // storedCells is the budget that the strings, rows and cells of the whole workbook are paid
    // from; callers that pass none get the full limit.
    try {
        const Workbook w = readWorkbook(bytes, QStringLiteral("Book"), storedCells);
        QStringList out;
        for (const SheetGrid& g : w.sheets)
            out.append(g.name() + QStringLiteral(": ") + gridText(g));
        for (const QString& note : w.notes)
            out.append(QStringLiteral("note: ") + note);
        return out.join(QStringLiteral("\n"));
    } catch (const MessageError& e) {
        return e.message();
    }
}

// A package whose workbook lists `sheets` as name → target, with the parts.
// A sheet of an empty target gets an empty relationship id.
QByteArray workbookPackage(const QList<std::pair<QByteArray, QByteArray>>& sheets,
                           const QList<std::pair<QString, QByteArray>>& parts) {
    QByteArray list;
    QByteArray rels;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        // Ids follow the place in the list, rId1 for the first sheet. A sheet with an empty target
        // leaves its number unused, so the ids after it don't shift.
        const QByteArray id =
            sheets[i].second.isEmpty() ? QByteArray() : "rId" + QByteArray::number(i + 1);
        list += "<sheet name=\"" + sheets[i].first + "\" r:id=\"" + id + "\"/>";
        if (!id.isEmpty())
            rels += relationship(id.constData(), sheets[i].second.constData());
    }
    QList<std::pair<QString, QByteArray>> all{
        {QStringLiteral("xl/workbook.xml"), workbookPart("<sheets>" + list + "</sheets>")},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), relationshipsPart(rels)}};
    return package(all + parts);
}

// The package with a byte of the entry at `path` changed, past its header.
QByteArray damagedEntry(QByteArray bytes, const QString& path) {
    // Works on its own copy of the bytes. A path that names no entry gives the package back
    // unchanged, so a test expecting a failure would see none. The name's length is counted in
    // UTF-8 bytes, as the header is followed by bytes and not by UTF-16 units.
    for (const ZipReader::Entry& e : ZipReader::entries(bytes))
        if (e.path == path)
            bytes[qsizetype(e.headerOffset) + 30 + e.path.toUtf8().size() + 2] ^= 0x55;
    return bytes;
}

} // namespace

TEST(XlsxWorkbook, WritersWorkbooksReadBack) {
    using XLSXWriter::Value;
    // Style numbers index the writer's own styles; the expected text shows 1 as bold, 2 as a fill
    // and 3 as the format 0.00. Formulas are given together with a result, because the stored
    // value is what reads back as the cell's text.
    const QByteArray bytes = XLSXWriter::make(
        {{.name = QStringLiteral("Prices"),
          .rows = {{{.value = "Item", .style = 1}, {.value = "Price", .style = 1}},
                   {{.value = "Pen"}, {.value = 2.5, .style = 3}},
                   {{.value = "Total", .style = 2}, {.value = Value::formula("B2*2", 5)}}}},
         XLSXWriter::Sheet::ofValues(QStringLiteral("Notes"),
                                     {{Value::textFormula("A2&\"!\"", "x!")}, {"x"}})});
    EXPECT_EQ(workbookRead(bytes),
              "Prices: Item {bold},Price {bold} / Pen,2.5 {format 0.00} / Total {fill FFFF00},"
              "5 =B2*2\nNotes: x! =A2&\"!\" / x");
    // Read a second time as a Workbook, because the flattened text shows neither the workbook's
    // name nor its format.
    const Workbook w = readWorkbook(bytes, QStringLiteral("Book"));
    EXPECT_EQ(w.name, "Book");
    EXPECT_EQ(w.format, SheetFormat::xlsx);
}

// Texts that XML would change or refuse, and texts that look like the
// escapes written for them, come back as they were written.
TEST(XlsxWorkbook, WritersTextsReadBackCharacterForCharacter) {
    // An XML parser turns a carriage return, alone or before a line feed, into a line feed, and
    // refuses most control characters, so these need escapes. The literal text _x000D_ would then
    // come back as a carriage return unless its first underscore is itself escaped: written as
    // _x005F_x000D_ it decodes to the text again.
    const QStringList texts{
        QStringLiteral("a\rb"),
        QStringLiteral("line\r\nbreak\tand tab"),
        QStringLiteral("\u0001\u0008\u000B\u000C\u001F\uFFFE\uFFFF"),
        QStringLiteral("_x000D_"),
        QStringLiteral("_x005F_"),
        QStringLiteral("_x005f_x0041_ and _X0041_"),
        QStringLiteral("snake_case_x0_ __x0041__"),
        QStringLiteral("\U0001F600_xD83D_"),
    };
    QList<QList<XLSXWriter::Value>> rows;
    for (const QString& t : texts)
        rows.append({t});
    const Workbook w = readWorkbook(XLSXWriter::make({XLSXWriter::Sheet::ofValues("T", rows)}),
                                    QStringLiteral("Book"));
    ASSERT_EQ(w.sheets.size(), 1);
    QStringList readBack;
    for (qsizetype r = 0; r < w.sheets[0].rowCount(); ++r)
        readBack.append(w.sheets[0].cell(r, 0).value());
    EXPECT_EQ(readBack, texts);
}

TEST(XlsxWorkbook, NotesAndFailures) {
    const QByteArray one = worksheet("<row><c><v>1</v></c></row>");
    struct Case {
        const char* name;
        QByteArray package;
        QString read;
    };
    // Data stands first, so the place to look is sheet1.xml, which Chart's relationship names; Two
    // stands second, and sheet2.xml belongs to One. The worksheet cut short loses exactly its
    // closing tag of 12 characters, so its cell is still whole. The first 200 bytes of a package
    // keep its opening bytes and lose the central directory, which a zip has at its end. The
    // stream name is split after \x06 because a hex escape takes in the hex digits that follow,
    // here D and a. EncryptionInfo beside a Workbook stream still counts as an .xls.
    const Case cases[] = {
        {"a missing sheet is skipped with a note",
         workbookPackage({{"Gone", "worksheets/gone.xml"}, {"Here", "/xl/worksheets/here.xml"}},
                         {{"xl/worksheets/here.xml", one}}),
         "Here: 1\nnote: The sheet “Gone” is missing from the file and was skipped."},
        {"every sheet missing", workbookPackage({{"Gone", "worksheets/gone.xml"}}, {}),
         "“Book” has no sheets that could be read."},
        // A sheet without a usable relationship is looked for where the n-th
        // sheet usually is, but never in a part another sheet's relationship
        // names: it would show that sheet's cells as its own.
        {"an empty id and a later sheet's part",
         workbookPackage({{"Data", ""}, {"Chart", "worksheets/sheet1.xml"}},
                         {{"xl/worksheets/sheet1.xml", one}}),
         "Chart: 1\nnote: The sheet “Data” is missing from the file and was skipped."},
        {"an empty id and an earlier sheet's part",
         workbookPackage({{"One", "/xl/worksheets/sheet2.xml"}, {"Two", ""}},
                         {{"xl/worksheets/sheet2.xml", one}}),
         "One: 1\nnote: The sheet “Two” is missing from the file and was skipped."},
        {"an empty id and a part no sheet names",
         workbookPackage({{"One", "worksheets/a.xml"}, {"Two", ""}},
                         {{"xl/worksheets/a.xml", one},
                          {"xl/worksheets/sheet2.xml", worksheet("<row><c><v>2</v></c></row>")}}),
         "One: 1\nTwo: 2"},
        {"cells past the limits",
         workbookPackage({{"Big", "worksheets/s.xml"}},
                         {{"xl/worksheets/s.xml",
                           worksheet("<row><c r=\"A1\"><v>1</v></c><c r=\"SG1\"><v>2</v></c>"
                                     "<c r=\"A100001\"><v>3</v></c></row>")}}),
         "Big: 1\n"
         "note: “Big” is larger than 100000 rows or 500 columns; the rest wasn’t compared."},
        {"a long shared formula",
         workbookPackage({{"F", "worksheets/f.xml"}},
                         {{"xl/worksheets/f.xml",
                           worksheet("<row><c><f t=\"shared\" si=\"0\">" + QByteArray(8193, '1') +
                                     "</f><v>1</v></c></row><row><c><f t=\"shared\" si=\"0\"/>"
                                     "<v>2</v></c></row>")}}),
         "F: 1 =" + QString(8193, u'1') +
             " / 2\nnote: Some formulas in “F” were too long to expand; their cells were "
             "compared by value."},
        {"a target naming a part that is not XML",
         workbookPackage({{"Pic", "media/image1.png"}},
                         {{"xl/media/image1.png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"}}),
         "Part of “Book” is damaged and couldn’t be read (…"},
        {"a worksheet cut short",
         workbookPackage(
             {{"Cut", "worksheets/cut.xml"}},
             {{"xl/worksheets/cut.xml", worksheet("<row><c><v>1</v></c></row>").chopped(12)}}),
         "Part of “Book” is damaged and couldn’t be read (…"},
        // Every failure names the workbook; what the bytes begin with tells
        // a damaged package from a file of another kind.
        {"a package cut short",
         XLSXWriter::make({XLSXWriter::Sheet::ofValues("A", {{"x", 1}})}).first(200),
         "“Book” is damaged: its zip package can’t be read."},
        {"not a package", "PK\x05\x06 short", "“Book” is damaged: its zip package can’t be read."},
        {"an empty file", "", "“Book” is empty."},
        {"text", "name,amount\nrent,1200\n", "“Book” isn’t an Excel workbook (.xlsx)."},
        {"a damaged worksheet entry",
         damagedEntry(workbookPackage({{"S", "worksheets/s.xml"}}, {{"xl/worksheets/s.xml", one}}),
                      "xl/worksheets/s.xml"),
         "“Book” couldn’t be read. “xl/worksheets/s.xml” …"},
        // A workbook protected by a password is an encrypted stream in a
        // compound file, the container an .xls is made of too.
        {"a password-protected workbook",
         HandCompoundFile{.streams = {"\x06"
                                      "DataSpaces",
                                      "EncryptionInfo", "EncryptedPackage"}}
             .bytes(),
         "“Book” is password-protected. Open it in Excel, enter the password and save an "
         "unlocked copy."},
        {"an .xls under a new name",
         HandCompoundFile{.streams = {"Workbook", "EncryptionInfo"}}.bytes(),
         "“Book” isn’t an Excel workbook (.xlsx). Older .xls files need saving as .xlsx or CSV "
         "first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An expected text ending in "…" is the start of the parser's sentence.
        const QString read = workbookRead(c.package);
        if (c.read.endsWith(u'…'))
            EXPECT_EQ(read.left(c.read.size() - 1), c.read.chopped(1));
        else
            EXPECT_EQ(read, c.read);
    }
}

// The large parts are read by the workbook's own scanner, which leaves what
// it does not handle (here an element whose prefix is not declared, which
// libxml2 reads as written) to libxml2 from the part's start, even after it
// placed cells: the workbook is the one libxml2 alone reads, whatever the
// budget its cells are paid from.
TEST(XlsxWorkbook, APartLeftByTheScannerIsReadAgainFromItsStart) {
    const QByteArray rows = "<row><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>b</t></is></c>"
                            "</row><row><c><v>2</v></c><c t=\"s\"><v>1</v></c></row>";
    const QByteArray strings = "<si><t>a</t></si><si><t>c</t></si>";
    // The odd element stands after the rows and after the strings, so both parts are already
    // partly read when the scanner meets it. Both sheets name the same worksheet part, so a budget
    // can end between them.
    const auto book = [&](const QByteArray& odd) {
        return workbookPackage(
            {{"A", "worksheets/a.xml"}, {"B", "worksheets/a.xml"}},
            {{"xl/worksheets/a.xml", worksheet(rows + odd)},
             {"xl/sharedStrings.xml", "<sst " + kMain + ">" + strings + odd + "</sst>"}});
    };
    // A shared string, a row and a cell cost one each: 2 strings, 2 rows and 4 cells make 8, which
    // pays for sheet A and leaves nothing for B. If the cells placed before the scanner gave up
    // stayed paid for, the second reading would run out within A and differ from the plain one.
    for (const qint64 budget : {qint64(100), qint64(8)}) {
        SCOPED_TRACE(budget);
        const QString plain = workbookRead(book(""), budget);
        EXPECT_EQ(workbookRead(book("<x:odd/>"), budget), plain);
        // Pins the plain text as well; two readings that are wrong in the same way would pass the
        // comparison alone.
        EXPECT_TRUE(plain.startsWith(u"A: a,b / 2,c\n")) << plain.toStdString();
    }
}

TEST(XlsxWorkbook, TheCellBudgetIsSharedByAllSheets) {
    // Three sheets naming one part of six cells in two rows, and three shared
    // strings: a budget of 15 pays for the strings and the first sheet's rows
    // and cells, then for the first row only of the second sheet.
    const QByteArray part = worksheet("<row><c t=\"s\"><v>0</v></c><c><v>2</v></c><c><v>3</v></c>"
                                      "</row><row><c><v>4</v></c><c><v>5</v></c><c><v>6</v></c>"
                                      "</row>");
    const QByteArray bytes = workbookPackage(
        {{"A", "worksheets/s.xml"}, {"B", "worksheets/s.xml"}, {"C", "worksheets/s.xml"}},
        {{"xl/worksheets/s.xml", part},
         {"xl/sharedStrings.xml",
          "<sst " + kMain + "><si><t>x</t></si><si><t>y</t></si><si><t>z</t></si></sst>"}});
    // 3 strings, then 2 rows and 6 cells for A, come to 11. The 4 left pay for one row of three
    // cells in B, and C keeps its name with an empty grid and a note of its own.
    EXPECT_EQ(workbookRead(bytes, 15),
              "A: x,2,3 / 4,5,6\nB: x,2,3\nC: \n"
              "note: “B” is too large to read with the rest of the workbook; the rest wasn’t "
              "compared.\n"
              "note: “C” is too large to read with the rest of the workbook; the rest wasn’t "
              "compared.");
    // 3 strings and three sheets of 8 make exactly 27, so a budget spent to its last entry cuts
    // nothing.
    EXPECT_EQ(workbookRead(bytes, 27), "A: x,2,3 / 4,5,6\nB: x,2,3 / 4,5,6\nC: x,2,3 / 4,5,6");
}

// Plain texts wait to be looked up a batch at a time, and the cells after
// them wait too; wherever the budget runs out among them, the workbook holds
// what placing cell by cell holds. Shared strings, placed at once, are that
// reading (their table costs its five entries of the budget).
TEST(XlsxWorkbook, TheBudgetEndsWaitingCellsWhereItEndsOthers) {
    const auto inlineText = [](const char* t) {
        return QByteArray("<c t=\"inlineStr\"><is><t>") + t + "</t></is></c>";
    };
    const auto shared = [](int i) { return "<c t=\"s\"><v>" + QByteArray::number(i) + "</v></c>"; };
    const auto number = [](int x) { return "<c><v>" + QByteArray::number(x) + "</v></c>"; };
    // Rows of three texts and a number, a blank row now and then: more
    // cells than wait at once, so budgets end batches in the middle too.
    const char* const texts[] = {"a", "b", "c", "d", "e"};
    QByteArray waiting;
    QByteArray atOnce;
    for (int i = 0; i < 40; ++i) {
        // i / 7 moves the number on by one more after seven rows: i = 6 is row 7 and i = 7 is row
        // 9, leaving row 8 blank. Both versions get the same row tag.
        const QByteArray row = "<row r=\"" + QByteArray::number(i + 1 + i / 7) + "\">";
        waiting += row;
        atOnce += row;
        for (int j = 0; j < 4; ++j) {
            // Spreads the five texts over the rows so that they keep repeating. Row i = 0 gives k
            // = 0, 4 and 1 for columns 0, 2 and 3, hence a,0,e,b; i = 1 gives 1, 0 and 2, hence
            // b,1,a,c.
            const int k = (i + j * 2) % 5;
            // Column 1 holds the number in both versions. Standing between texts, it is one of the
            // cells that have to wait behind them.
            waiting += j == 1 ? number(i) : inlineText(texts[k]);
            atOnce += j == 1 ? number(i) : shared(k);
        }
        waiting += "</row>";
        atOnce += "</row>";
    }
    const QByteArray strings = "<sst " + kMain +
                               "><si><t>a</t></si><si><t>b</t></si><si><t>c</t></si><si><t>d</t>"
                               "</si><si><t>e</t></si></sst>";
    // The strings part goes in only with the rows that refer to it, since its entries are paid
    // for. Naming the worksheet twice lets a budget run out in the second sheet too.
    const auto package = [&](const QByteArray& rows, bool withStrings) {
        QList<std::pair<QString, QByteArray>> parts = {
            {QStringLiteral("xl/worksheets/s.xml"), worksheet(rows)}};
        if (withStrings)
            parts.append({QStringLiteral("xl/sharedStrings.xml"), strings});
        return workbookPackage({{"A", "worksheets/s.xml"}, {"B", "worksheets/s.xml"}}, parts);
    };
    const QByteArray a = package(waiting, false);
    const QByteArray b = package(atOnce, true);
    // Budgets go one by one up to 200, so that the end falls at the start, in the middle and at
    // the end of rows, then on to 250, 300, 350 and 400. One sheet has 40 filled rows of 4 cells,
    // which makes 200 entries besides its blank rows.
    for (qint64 budget = 0; budget <= 400; budget += budget < 200 ? 1 : 50) {
        SCOPED_TRACE(budget);
        ASSERT_EQ(workbookRead(a, budget), workbookRead(b, budget + 5));
    }
    EXPECT_TRUE(workbookRead(a, 100).startsWith(QStringLiteral("A: a,0,e,b / b,1,a,c / ")));
}

TEST(XlsxWorkbook, WorkbookSavedBySpreadsheetApplication) {
    // calc-prices.xlsx: saved by LibreOffice Calc 7.4.7 on Debian 12 with
    // `soffice --headless --convert-to xlsx calc.csv` (the file names the
    // sheet), then renamed; calc.csv held
    //   Item,Price,Share,Date,Paid,Total
    //   Pen,2.5,50%,2024-03-01,TRUE,=B2*2
    //   Ink,10,12.5%,2024-03-02,FALSE,=B3*2
    //   Paper,"1,234",1%,2024-03-03,TRUE,=SUM(B2:B4)
    // Calc keeps the percentages and booleans as texts, stores the dates as
    // serials under yyyy\-mm\-dd and every text in the shared strings.
    QFile file(QStringLiteral(VELLUMET_FIXTURES "/calc-prices.xlsx"));
    // VELLUMET_FIXTURES has to be a string literal, since it is joined to the file name at compile
    // time. Reading from a file that did not open would give empty bytes and a misleading failure,
    // so the test stops here.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString g = QStringLiteral(" {format General}");
    const QString t = QStringLiteral(" {format @}");
    const QString d = QStringLiteral(" {format yyyy\\-mm\\-dd}");
    // The percentages are texts whose number is worked out as well, so 50% comes with #0.5. The
    // dates show the serials they are stored as, 45352 for 2024-03-01, and 1,234 was stored as the
    // number 1234. The last total, 1246.5, is 2.5 + 10 + 1234.
    EXPECT_EQ(workbookRead(file.readAll()),
              "calc: Item" + g + ",Price" + g + ",Share" + g + ",Date" + g + ",Paid" + g +
                  ",Total" + g + " / Pen" + g + ",2.5" + g + ",50% #0.5" + t +
                  ",2024-03-01 #45352" + d + ",TRUE" + t + ",5 =B2*2" + g + " / Ink" + g + ",10" +
                  g + ",12.5% #0.125" + t + ",2024-03-02 #45353" + d + ",FALSE" + t + ",20 =B3*2" +
                  g + " / Paper" + g + ",1234" + g + ",1% #0.01" + t + ",2024-03-03 #45354" + d +
                  ",TRUE" + t + ",1246.5 =SUM(B2:B4)" + g);
}

// Every cell's reference is read from its bytes, and numbers in the general
// format go into the grid without their text: both give what the texts gave.
TEST(XlsxSheet, ReferencesAndNumbersReadStraightFromTheBytes) {
    QRandomGenerator random(20261216);
    // The two bytes of é are drawn one at a time, so many strings are not valid UTF-8. fromUtf8
    // replaces such bytes, and the overload that reads bytes still has to give the same answer.
    const std::string alphabet = "AZaz09$$19XFD1048576 \xC3\xA9-";
    for (int round = 0; round < 50000; ++round) {
        std::string r(size_t(random.bounded(0, 12)), ' ');
        for (char& c : r)
            c = alphabet[size_t(random.bounded(int(alphabet.size())))];
        const std::optional<FormulaText::Position> expected =
            FormulaText::parseReference(QString::fromUtf8(r.data(), qsizetype(r.size())));
        const std::optional<FormulaText::Position> got = FormulaText::parseReference(r);
        ASSERT_EQ(got.has_value(), expected.has_value()) << r;
        if (got) {
            ASSERT_EQ(got->row, expected->row) << r;
            ASSERT_EQ(got->column, expected->column) << r;
        }
    }
    for (const char* r : {"A1", "SF100000", "XFD1048576", "$B$12", "c7", "A0", "1A", "A", "B1x"}) {
        const std::optional<FormulaText::Position> expected =
            FormulaText::parseReference(QString::fromLatin1(r));
        // Compares only whether the text parses; the positions are compared for the random strings
        // above.
        EXPECT_EQ(FormulaText::parseReference(std::string_view(r)).has_value(),
                  expected.has_value())
            << r;
    }

    // Edges of the double range and of the text forms: both zeros, values around 1e15, the
    // smallest subnormal (5e-324), the largest finite double, and an integer beyond 2^53, where
    // neighbouring doubles are more than 1 apart.
    std::vector<double> numbers = {0.0,
                                   -0.0,
                                   1e15,
                                   -1e15,
                                   1e15 - 1,
                                   999999999999999.5,
                                   0.1,
                                   1.25,
                                   5e-324,
                                   1.7976931348623157e308,
                                   123456789012345678.0};
    for (int i = 0; i < 20000; ++i) {
        numbers.push_back(std::bit_cast<double>(random.generate64()));
        // Shifting right by at least one bit keeps the value within qint64. Divided by a power of
        // ten from 1 to 10^19 it becomes a decimal of ordinary size, which random bits rarely
        // give.
        numbers.push_back(double(qint64(random.generate64() >> random.bounded(1, 63))) /
                          std::pow(10.0, random.bounded(0, 20)));
    }
    // This builder is handed the text together with the number; the other gets the number alone
    // and has to come to the same text by itself.
    SheetGrid::Builder byText(QStringLiteral("text"));
    SheetGrid::Builder byNumber(QStringLiteral("number"));
    for (const double x : numbers) {
        // The random bits can form infinities and NaNs. They are skipped for both builders alike,
        // so that row i holds the same number in each grid.
        if (!std::isfinite(x))
            continue;
        const QString shown = displayNumber(x, NumberFormat(), DateSystem::from1900);
        ASSERT_EQ(shown, vellumet::numberText(x)) << x;
        byText.appendRow();
        byText.setCell(0, shown, std::nullopt, x);
        byNumber.appendRow();
        byNumber.setNumber(0, x);
    }
    const SheetGrid a = std::move(byText).build();
    const SheetGrid b = std::move(byNumber).build();
    ASSERT_EQ(a.rowCount(), b.rowCount());
    for (qsizetype i = 0; i < a.rowCount(); ++i) {
        const SheetGrid::ValueSource x = a.valueSource(i, 0);
        const SheetGrid::ValueSource y = b.valueSource(i, 0);
        ASSERT_TRUE(x.isNumberText && y.isNumberText) << i;
        // The bits are compared because 0.0 == -0.0 holds and would hide a lost sign.
        ASSERT_EQ(std::bit_cast<quint64>(*x.number), std::bit_cast<quint64>(*y.number)) << i;
        ASSERT_EQ(a.cell(i, 0).value(), b.cell(i, 0).value()) << i;
    }
}

namespace {

// A random worksheet of every kind of cell the reader tells apart: shared
// strings in and out of range (repeated texts, number-like texts, one long
// enough to be remembered by place), inline strings of several runs with
// phonetic ones, numbers under every format kind, dates, booleans, errors,
// plain and shared formulas, styles described and not, rows and cells with
// and without references, a few going backwards.
QByteArray randomSheetRows(QRandomGenerator& random) {
    // The digest in RandomSheetsReadAsRecorded covers what is drawn here. Adding, removing or
    // reordering a draw, or changing the length or order of a list, shifts the values after it and
    // so changes the digest with no change in the reader. The texts are inserted as markup, hence
    // the escaped ampersand.
    const QList<QByteArray> texts = {
        "alpha", "Beta",    "",    "42",          "0.5",  "1,234",
        "007",   " 5",      "1e3", "caf\xC3\xA9", "12%",  "2024-03-01",
        "TRUE",  "a&amp;b", "x y", "-0",          "1.50", "\xE6\xBC\xA2\xE5\xAD\x97"};
    const QList<QByteArray> numbers = {"1",     "2.5",   "-3",   "43132", "43132.5",
                                       "0",     "1e20",  " 7 ",  "7x",    "",
                                       "0.125", "99999", "-0",   "45352", "1e-7",
                                       "1E3",   "+4",    "0x10", "inf",   "123456789012345678"};
    const auto pick = [&](const QList<QByteArray>& from) {
        return from[random.bounded(int(from.size()))];
    };
    QByteArray rows;
    qint64 row = 0;
    for (int i = 0; i < 400; ++i) {
        const int rowStep = random.bounded(100);
        // Of the 100 draws, 0 to 2 go back five rows but not above row 1, 3 to 9 leave one row
        // out, and the rest move on by one.
        row = rowStep < 3 ? std::max<qint64>(1, row - 5) : row + (rowStep < 10 ? 2 : 1);
        // About one row in ten carries no number. The reader then counts on from its last row,
        // while cells with a reference of their own still name their row.
        rows += random.bounded(10) == 0 ? QByteArray("<row>")
                                        : "<row r=\"" + QByteArray::number(row) + "\">";
        const int cells = random.bounded(12);
        int column = 0;
        for (int j = 0; j < cells; ++j) {
            // About one step in four leaves a column out. The first step makes column at least 1,
            // which is why 1 is taken off for the zero-based address.
            column += random.bounded(4) == 0 ? 2 : 1;
            QByteArray c = "<c";
            // About one cell in eight has no reference and lands next to the one before it, even
            // where column skipped a place.
            if (random.bounded(8) != 0)
                c += " r=\"" + SheetGrid::address(row - 1, column - 1).toLatin1() + "\"";
            // Indices run from 0 to 8 against the eight styles of randomSheetPackage, so 8 is out
            // of range.
            if (random.bounded(3) == 0)
                c += " s=\"" + QByteArray::number(random.bounded(9)) + "\"";
            QByteArray inner;
            // Draws 0, 1 and 2 give a plain formula, a shared master and a shared dependant; the
            // other nine give none. With three shared indices a dependant may come before its
            // master, and a master may be given again.
            const int formula = random.bounded(12);
            if (formula == 0)
                inner += "<f>SUM(A1:B" + QByteArray::number(random.bounded(9)) + ")</f>";
            else if (formula == 1)
                inner += "<f t=\"shared\" si=\"" + QByteArray::number(random.bounded(3)) +
                         "\" ref=\"A1:Z9\">A1+" + QByteArray::number(random.bounded(9)) + "</f>";
            else if (formula == 2)
                inner += "<f t=\"shared\" si=\"" + QByteArray::number(random.bounded(3)) + "\"/>";
            // Shared strings, inline strings and numbers get two draws in eight each; texts or ISO
            // dates get one, and so do booleans or errors.
            switch (random.bounded(8)) {
            case 0:
            case 1:
                c += " t=\"s\"";
                // From -1 to 23, while the table has twelve strings at 0 to 11, so about half of
                // the indices are out of range.
                inner += "<v>" + QByteArray::number(random.bounded(-1, 24)) + "</v>";
                break;
            case 2:
            case 3: {
                c += " t=\"inlineStr\"";
                inner += "<is>";
                for (int k = random.bounded(1, 3); k > 0; --k)
                    inner += "<r><t>" + pick(texts) + "</t></r>";
                if (random.bounded(4) == 0)
                    inner += "<rPh><t>" + pick(texts) + "</t></rPh>";
                inner += "</is>";
                break;
            }
            case 4:
                c += random.bounded(2) ? " t=\"d\"" : " t=\"str\"";
                // The suffix makes a whole ISO date and time of 2024-03-01 alone; on the other
                // texts it makes something that is no date.
                inner += "<v>" + pick(texts) + (random.bounded(2) ? "T00:00:00" : "") + "</v>";
                break;
            case 5:
                c += random.bounded(2) ? " t=\"b\"" : " t=\"e\"";
                inner += "<v>" + QByteArray::number(random.bounded(2)) + "</v>";
                break;
            default:
                inner += "<v>" + pick(numbers) + "</v>";
                break;
            }
            rows += c + ">" + inner + "</c>";
        }
        rows += "</row>";
    }
    return rows;
}

// The package the random worksheets are read against: strings with
// repeats and number-like texts, and styles of every format kind.
Package randomSheetPackage() {
    Package p;
    // "zero" and "one" stand at two indices each, so equal texts arrive from different places in
    // the table.
    p.sharedStrings = {QStringLiteral("zero"), QStringLiteral("one"),  QStringLiteral("1,234"),
                       QStringLiteral("zero"), QStringLiteral(""),     QStringLiteral("42"),
                       QStringLiteral("0.50"), QStringLiteral("é"),    QStringLiteral("007"),
                       QString(300, u'w'),     QStringLiteral("TRUE"), QStringLiteral("one")};
    using Kind = NumberFormat::Kind;
    // "bold" stands at 3 and again at 7, so two indices share one description. Some formats come
    // with a description and some without, which lets value and style vary separately.
    p.styles = {{},
                {.format = {.kind = Kind::percent}, .description = std::nullopt},
                {.format = {.kind = Kind::date}, .description = QStringLiteral("format d")},
                {.format = {}, .description = QStringLiteral("bold")},
                {.format = {.kind = Kind::zeroPadded, .width = 5},
                 .description = QStringLiteral("format 00000")},
                {.format = {.kind = Kind::dateTime}, .description = std::nullopt},
                {.format = {.kind = Kind::time}, .description = QStringLiteral("italic")},
                {.format = {}, .description = QStringLiteral("bold")}};
    return p;
}

} // namespace

// Random worksheets read to the very grids recorded before cells were
// placed through the reader's tables of prepared values: the texts, the
// numbers, the formulas, the styles, and whether each value is a number's
// own text, all digested.
TEST(XlsxSheet, RandomSheetsReadAsRecorded) {
    QRandomGenerator random(20261216);
    const Package package = randomSheetPackage();
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // One generator runs through all 40 sheets, so a sheet depends on the draws made for those
    // before it and can't be built alone.
    for (int round = 0; round < 40; ++round) {
        const SheetRead r = readSheet(worksheet(randomSheetRows(random)), package);
        QString out = gridText(r.grid) + (r.cut ? QStringLiteral(" [cut]") : QString());
        for (qsizetype i = 0; i < r.grid.rowCount(); ++i)
            for (qsizetype j = 0; j < r.grid.rowLength(i); ++j) {
                const SheetGrid::ValueSource v = r.grid.valueSource(i, j);
                // The letter tells a number's own text from other texts, and the bits in hex
                // record the number exactly, with the sign of a zero, where the shown text might
                // round or restyle it.
                out += v.isNumberText ? u'n' : u't';
                if (v.number)
                    out += QString::number(std::bit_cast<quint64>(*v.number), 16);
            }
        digest.addData(out.toUtf8());
    }
    // A digest tells that something changed but not what. To find out, compare the text of each
    // round with that of a reader that still gives the recorded value. A new value belongs here
    // only once the difference is understood and wanted.
    EXPECT_EQ(digest.result().toHex(),
              "c30f736f120cd54a71e6e80a6b986ee1ce4d73925d2c0be972e7c0344ea64c7b");
}
