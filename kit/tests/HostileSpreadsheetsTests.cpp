// Workbooks and delimited files made to hurt the readers: one compressed
// stream behind many sheets, sheets and rows by the million, cell
// references and indexes at the ends of their ranges, long shared formulas,
// huge shared strings, entity tricks, deep nesting and every encoding trick
// a CSV file can play. Each must end in the reader's own sentence or in an
// ordinary result with its note, and none may cost more than the caps
// allow. Results are compared by their structure (rows, cells, notes);
// inputs whose bound is a count are made just past the count, and those
// whose bound is bytes or time are measured by bench/hostile_harness in the
// release build instead. Cases the area tests already hold (XlsxReaderTests:
// A0, XFD1048577, rows at the 64-bit ends, the 8193-character master,
// dependants before their master, shared strings out of range, a target
// that is not XML; XlsxStylesTests: ids past their lists, the ten-million-
// zero code; DelimitedTextTests) are not repeated here.

#include "LittleEndianWriter.h"
#include "csv/DelimitedText.h"
#include "files/SpreadsheetReader.h"
#include "sheet/SheetCompare.h"
#include "workbook/Workbook.h"
#include "xlsx/XLSXLimits.h"
#include "xlsx/XLSXReader.h"
#include "zip/CRC32.h"
#include "zip/ZipWriter.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

const QString kBook = QStringLiteral("Hostile.xlsx");

const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

QByteArray worksheet(const QByteArray& rows, const QByteArray& before = {}) {
    return "<worksheet " + kMain + ">" + before + "<sheetData>" + rows + "</sheetData></worksheet>";
}

// A workbook part listing `count` sheets named S1, S2, … without
// relationships, so sheet n is looked for at xl/worksheets/sheet<n>.xml.
QByteArray sheetList(int count) {
    QByteArray list;
    for (int i = 1; i <= count; ++i)
        list += "<sheet name=\"S" + QByteArray::number(i) + "\"/>";
    return "<workbook " + kMain + "><sheets>" + list + "</sheets></workbook>";
}

// A workbook of one sheet per worksheet part, with shared strings and
// styles when given.
QByteArray workbook(const QList<QByteArray>& worksheets, const QByteArray& strings = {},
                    const QByteArray& styles = {}) {
    QList<std::pair<QString, QByteArray>> parts{
        {QStringLiteral("xl/workbook.xml"), sheetList(int(worksheets.size()))}};
    for (qsizetype i = 0; i < worksheets.size(); ++i)
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), worksheets[i]});
    if (!strings.isNull())
        parts.append(
            {QStringLiteral("xl/sharedStrings.xml"), "<sst " + kMain + ">" + strings + "</sst>"});
    if (!styles.isNull())
        parts.append({QStringLiteral("xl/styles.xml"),
                      "<styleSheet " + kMain + ">" + styles + "</styleSheet>"});
    return ZipWriter::archive(parts);
}

// --- Outcomes ---------------------------------------------------------------

QString quoted(const QString& s) {
    return QStringLiteral("“") + s + QStringLiteral("”");
}

// The kind of one of the Excel reader's notes, or the note itself when it
// is none of them.
QString noteKind(const QString& note) {
    const QString tooLarge =
        QStringLiteral(" is larger than ") + QString::number(XLSXLimits::maxSheetRows) +
        QStringLiteral(" rows or ") + QString::number(XLSXLimits::maxSheetColumns) +
        QStringLiteral(" columns; the rest wasn’t compared.");
    if (note.startsWith(u"“") && note.endsWith(tooLarge))
        return QStringLiteral("size");
    if (note.startsWith(u"“") &&
        note.endsWith(QStringLiteral(
            "” is too large to read with the rest of the workbook; the rest wasn’t compared.")))
        return QStringLiteral("budget");
    if (note.startsWith(u"Some formulas in “") &&
        note.endsWith(
            QStringLiteral("” were too long to expand; their cells were compared by value.")))
        return QStringLiteral("formulas");
    if (note.startsWith(u"The sheet “") &&
        note.endsWith(QStringLiteral("” is missing from the file and was skipped.")))
        return QStringLiteral("missing");
    if (note == DelimitedText::notTextNote())
        return QStringLiteral("not text");
    return note;
}

// The items with runs of equal neighbours written once, as "item ×n".
QString runs(const QStringList& items) {
    QStringList out;
    for (qsizetype i = 0; i < items.size();) {
        qsizetype j = i;
        while (j < items.size() && items[j] == items[i])
            ++j;
        out.append(j - i > 1 ? items[i] + QStringLiteral(" ×%1").arg(j - i) : items[i]);
        i = j;
    }
    return out.join(QStringLiteral(", "));
}

// Grids with this many filled cells or fewer list them.
constexpr qsizetype kListedCells = 6;

QString cellText(const SheetCell& c) {
    QString out =
        c.value().size() > 20 ? QStringLiteral("%1 chars").arg(c.value().size()) : c.value();
    if (const std::optional<QString> f = c.formula())
        out += f->size() > 20 ? QStringLiteral(" =%1 chars").arg(f->size())
                              : QStringLiteral(" =") + *f;
    if (const std::optional<QString> s = c.style())
        out += QStringLiteral(" {") + *s + u'}';
    return out;
}

// One sheet as "rows×columns, n cells", with the filled cells listed by
// address when there are few.
QString sheetText(const SheetGrid& g) {
    qsizetype filled = 0;
    QStringList listed;
    for (qsizetype row = 0; row < g.rowCount(); ++row)
        for (qsizetype column = 0; column < g.rowLength(row); ++column)
            if (g.isFilled(row, column) && ++filled <= kListedCells)
                listed.append(SheetGrid::address(row, column) + u' ' +
                              cellText(g.cell(row, column)));
    QString out =
        QStringLiteral("%1×%2, %3 cells").arg(g.rowCount()).arg(g.columnCount()).arg(filled);
    if (filled > 0 && filled <= kListedCells)
        out += QStringLiteral(" (") + listed.join(QStringLiteral("; ")) + u')';
    return out;
}

// A workbook as its sheets and its notes, each with runs merged.
QString workbookText(const Workbook& w) {
    QStringList sheets;
    for (const SheetGrid& g : w.sheets)
        sheets.append(sheetText(g));
    QStringList notes;
    for (const QString& note : w.notes)
        notes.append(noteKind(note));
    return runs(sheets) +
           (notes.isEmpty() ? QString() : QStringLiteral(" | notes: ") + runs(notes));
}

QString outcome(const std::function<Workbook()>& read) {
    try {
        return workbookText(read());
    } catch (const MessageError& e) {
        return e.message();
    }
}

QString excel(const QByteArray& package, qint64 storedCells = XLSXLimits::maxStoredCells) {
    return outcome([&] { return XLSXReader::readWorkbook(package, kBook, storedCells); });
}

QString delimited(const QByteArray& bytes, bool tabs = false) {
    return outcome(
        [&] { return SpreadsheetReader::csv(bytes, QStringLiteral("Hostile.csv"), tabs); });
}

// --- Packages -----------------------------------------------------------------

// Archives the writer would never make.
struct Bytes : LittleEndianWriter<Bytes> {
    Bytes& local(QByteArrayView name, quint16 method, quint32 crc, quint32 compressedSize,
                 quint32 size) {
        u32(0x04034B50).u16(20).u16(0x0800).u16(method).u16(0).u16(0x5B21);
        u32(crc).u32(compressedSize).u32(size).u16(quint16(name.size())).u16(0);
        return raw(name);
    }
    Bytes& central(QByteArrayView name, quint16 method, quint32 crc, quint32 compressedSize,
                   quint32 size, quint32 offset) {
        u32(0x02014B50).u16(20).u16(20).u16(0x0800).u16(method).u16(0).u16(0x5B21);
        u32(crc).u32(compressedSize).u32(size);
        u16(quint16(name.size())).u16(0).u16(0).u16(0).u16(0).u32(0).u32(offset);
        return raw(name);
    }
    Bytes& end(quint16 total, quint32 directorySize, quint32 directoryOffset) {
        u32(0x06054B50).u16(0).u16(0).u16(total).u16(total);
        return u32(directorySize).u32(directoryOffset).u16(0);
    }
};

quint32 crcOf(QByteArrayView b) {
    quint32 crc = 0;
    crc32Update(b, crc);
    return crc;
}

// `sheets` worksheet entries over one deflated stream of `part`, and the
// workbook listing them.
QByteArray sheetsOverOneStream(int sheets, const QByteArray& part) {
    const QByteArray list = sheetList(sheets);
    const QByteArray deflated = *ZipWriter::deflate(part);
    const quint32 crc = crcOf(part);
    Bytes w;
    w.local("xl/workbook.xml", 0, crcOf(list), list.size(), list.size()).raw(list);
    const quint32 stream = w.size();
    w.local("s", 8, crc, deflated.size(), part.size()).raw(deflated);
    const quint32 directory = w.size();
    w.central("xl/workbook.xml", 0, crcOf(list), list.size(), list.size(), 0);
    for (int i = 1; i <= sheets; ++i)
        w.central("xl/worksheets/sheet" + QByteArray::number(i) + ".xml", 8, crc, deflated.size(),
                  part.size(), stream);
    w.end(quint16(sheets + 1), w.size() - directory, directory);
    return w.data;
}

// A workbook listing `sheets` sheets whose relationships all name one part.
QByteArray sheetsNamingOnePart(int sheets, const QByteArray& part) {
    QByteArray list;
    QByteArray relationships;
    for (int i = 1; i <= sheets; ++i) {
        const QByteArray n = QByteArray::number(i);
        list += "<sheet name=\"S" + n + "\" r:id=\"r" + n + "\"/>";
        relationships += "<Relationship Id=\"r" + n + "\" Target=\"worksheets/one.xml\"/>";
    }
    return ZipWriter::archive(
        {{QStringLiteral("xl/workbook.xml"),
          "<workbook " + kMain + " xmlns:r=\"urn:r\"><sheets>" + list + "</sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          "<Relationships>" + relationships + "</Relationships>"},
         {QStringLiteral("xl/worksheets/one.xml"), part}});
}

// `rows` rows of `columns` numbers each.
QByteArray numbers(int rows, int columns) {
    QByteArray out;
    for (int i = 0; i < rows; ++i)
        out += "<row>" + QByteArray("<c><v>1</v></c>").repeated(columns) + "</row>";
    return out;
}

QByteArray nested(const char* open, const char* inner, const char* close, int depth) {
    return QByteArray(open).repeated(depth) + inner + QByteArray(close).repeated(depth);
}

QByteArray utf16(QStringView s, bool bigEndian, bool mark = true) {
    QByteArray b = !mark       ? QByteArray()
                   : bigEndian ? QByteArray("\xFE\xFF")
                               : QByteArray("\xFF\xFE");
    for (const QChar c : s) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        if (bigEndian)
            b.append(high).append(low);
        else
            b.append(low).append(high);
    }
    return b;
}

// --- The table ------------------------------------------------------------------

struct Hostile {
    const char* name;
    const char* bound; // what stops the input from costing more
    std::function<QString()> outcome;
    QString expected;
};

void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.name << " (bound: " << h.bound << ")";
}

QString partUnreadable(const char* description) {
    return QStringLiteral("Part of ") + quoted(kBook) +
           QStringLiteral(" is damaged and couldn’t be read (") + QString::fromUtf8(description) +
           QStringLiteral(").");
}

const QString kReplacement(QChar(0xFFFD));
const QString kMark(QChar(0xFEFF));

const Hostile kHostile[] = {
    // One stream, many sheets: each sheet pays for the rows and cells it
    // stores, out of one budget for the whole workbook (1,100 here: ten
    // sheets of 10 rows and 100 cells).
    {"SheetEntriesOverlapOneStream", "XLSXLimits::maxStoredCells",
     [] { return excel(sheetsOverOneStream(40, worksheet(numbers(10, 10))), 1100); },
     "10×10, 100 cells ×10, 0×0, 0 cells ×30 | notes: budget ×30"},
    {"ManySheetsNameOnePart", "XLSXLimits::maxStoredCells",
     [] { return excel(sheetsNamingOnePart(40, worksheet(numbers(10, 10))), 1100); },
     "10×10, 100 cells ×10, 0×0, 0 cells ×30 | notes: budget ×30"},

    // Blank rows above a cell are paid for too: each sheet here holds 1,000
    // rows for its one cell, and a budget of 10,000 pays for nine.
    {"OneLowCellInManySheets", "XLSXLimits::maxStoredCells",
     [] {
         return excel(sheetsNamingOnePart(40, worksheet("<row r=\"1000\"><c><v>1</v></c></row>")),
                      10'000);
     },
     "1000×1, 1 cells (A1000 1) ×9, 0×0, 0 cells ×31 | notes: budget ×31"},

    // Rows and cells that store nothing cost nothing; cells past the last
    // row are dropped with the size note.
    {"MillionsOfEmptyRows", "XLSXLimits::maxSheetRows",
     [] {
         return excel(workbook(
             {worksheet(QByteArray("<row/>").repeated(2'000'000) + "<row><c><v>1</v></c></row>")}));
     },
     "0×0, 0 cells | notes: size"},
    // Styled empty cells hold places in the budget, though trimming drops them.
    {"StyledEmptyCells", "XLSXLimits::maxStoredCells",
     [] {
         const QByteArray row = "<row>" + QByteArray("<c s=\"1\"/>").repeated(500) + "</row>";
         return excel(workbook({worksheet(row.repeated(400))}, {},
                               "<fonts><font/><font><b/></font></fonts><cellXfs><xf/>"
                               "<xf fontId=\"1\"/></cellXfs>"),
                      100'000);
     },
     "0×0, 0 cells | notes: budget"},
    // A declared dimension reserves nothing.
    {"DimensionOfTheWholeSheet", "none: the dimension is not read",
     [] {
         return excel(workbook({worksheet("<row><c r=\"B2\"><v>1</v></c></row>",
                                          "<dimension ref=\"A1:XFD1048576\"/>")}));
     },
     "2×2, 1 cells (B2 1)"},
    // A1 and SF100000: the corners of the limits, each row only as long as
    // its own cells.
    {"CornersOfTheLimits", "XLSXLimits::maxSheetRows and maxSheetColumns",
     [] {
         return excel(workbook({worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row "
                                          "r=\"100000\"><c r=\"SF100000\"><v>2</v></c></row>")}));
     },
     "100000×500, 2 cells (A1 1; SF100000 2)"},

    // Cell references no spreadsheet writes: a column past the reference
    // limits and references with a sign or a space are no references, so
    // the cell takes the next column.
    {"CellReferencesThatAreNone", "FormulaText::kMaxColumnValue",
     [] {
         return excel(
             workbook({worksheet("<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c><c r=\" 5\"><v>2</v></c>"
                                 "<c r=\"+5\"><v>3</v></c><c r=\"B-1\"><v>4</v></c></row>"
                                 "<row r=\"+3\"><c r=\"C\"><v>5</v></c></row>")}));
     },
     "3×4, 5 cells (A1 1; B1 2; C1 3; D1 4; A3 5)"},

    // Shared formulas: a master cut at 8192 characters expands, dependants
    // of one long master stop at the sheet's share with the note.
    {"LongMasterWithManyDependants", "XLSXLimits::expandedFormulaRatio",
     [] {
         const QByteArray master = "1+" + QByteArray(8000, '0') + "+A1";
         QByteArray rows = "<row><c><f t=\"shared\" si=\"0\">" + master + "</f><v>1</v></c></row>";
         rows += QByteArray("<row><c><f t=\"shared\" si=\"0\"/><v>1</v></c></row>").repeated(2000);
         return excel(workbook({worksheet(rows)}));
     },
     "2001×1, 2001 cells | notes: formulas"},

    // Indexes beyond 64 bits or naming nothing give no style and no string.
    {"IndexesBeyondTheirLists", "integers read strictly within 64 bits",
     [] {
         return excel(
             workbook({worksheet("<row><c s=\"18446744073709551616\"><v>1</v></c>"
                                 "<c t=\"s\"><v>18446744073709551616</v></c><c t=\"s\"><v>1</v></c>"
                                 "<c s=\"9223372036854775807\" t=\"s\"><v>0</v></c></row>")},
                      "<si><t>only</t></si>",
                      "<numFmts><numFmt numFmtId=\"x\" formatCode=\"0.0%\"/></numFmts><cellXfs>"
                      "<xf numFmtId=\"x\"/></cellXfs>"));
     },
     "1×4, 2 cells (A1 1; D1 only)"},
    // Shared strings count against the budget as cells do.
    {"TableOfEmptySharedStrings", "XLSXLimits::maxStoredCells",
     [] {
         return excel(workbook({worksheet(numbers(1, 1))}, QByteArray("<si/>").repeated(100'000)),
                      100'000);
     },
     "0×0, 0 cells | notes: budget"},
    // One long shared string in many cells is held once and compared once.
    {"OneLongSharedStringInManyCells", "a grid holds each text once",
     [] {
         const QByteArray rows = QByteArray("<row><c t=\"s\"><v>0</v></c></row>").repeated(2000);
         const QByteArray bytes =
             workbook({worksheet(rows)}, "<si><t>" + QByteArray(1'000'000, 'x') + "</t></si>");
         return outcome([&] {
             const Workbook w = XLSXReader::readWorkbook(bytes, kBook);
             const SheetComparison c = SheetComparer::compare(w, w, SheetCompareOptions());
             EXPECT_TRUE(c.changes().isEmpty());
             EXPECT_EQ(w.sheets[0].distinctTextCount(), 2);
             return w;
         });
     },
     "2000×1, 2000 cells"},

    // DOCTYPEs are refused before an entity is declared, in any part.
    {"EntityExpansionInAWorksheet", "a DOCTYPE is refused",
     [] {
         return excel(
             workbook({"<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaa\"><!ENTITY b "
                       "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                       worksheet("<row><c t=\"inlineStr\"><is><t>&b;</t></is></c></row>")}));
     },
     partUnreadable("A document type declaration is not allowed")},
    {"ExternalEntityInTheSharedStrings", "a DOCTYPE is refused",
     [] {
         return excel(ZipWriter::archive(
             {{QStringLiteral("xl/workbook.xml"), sheetList(1)},
              {QStringLiteral("xl/worksheets/sheet1.xml"), worksheet(numbers(1, 1))},
              {QStringLiteral("xl/sharedStrings.xml"),
               "<!DOCTYPE sst [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><sst><si><t>&e;</t></si>"
               "</sst>"}}));
     },
     partUnreadable("A document type declaration is not allowed")},
    // Deep nesting costs no stack.
    {"InlineStringsNestedDeep", "events, no tree",
     [] {
         return excel(
             workbook({worksheet("<row><c t=\"inlineStr\">" +
                                 nested("<is>", "<t>x</t>", "</is>", 100'000) + "</c></row>")}));
     },
     "1×1, 1 cells (A1 x)"},
    {"SharedStringRunsNestedDeep", "events, no tree",
     [] {
         return excel(workbook({worksheet("<row><c t=\"s\"><v>0</v></c></row>")},
                               "<si>" + nested("<r>", "<t>x</t>", "</r>", 100'000) + "</si>"));
     },
     "1×1, 1 cells (A1 x)"},

    // Sheets by the hundred thousand.
    {"HundredThousandSheetsAllMissing", "one note per sheet",
     [] {
         return excel(
             ZipWriter::archive({{QStringLiteral("xl/workbook.xml"), sheetList(100'000)}}));
     },
     quoted(kBook) + QStringLiteral(" has no sheets that could be read.")},

    // Delimited text: the bytes decide the encoding, nothing fails.
    {"UnterminatedQuotedField", "none: linear in the file",
     [] { return delimited("a,\"b\n" + QByteArray(100'000, 'x')); },
     "1×2, 2 cells (A1 a; B1 100002 chars)"},
    {"NulBytes", "the not-text note", [] { return delimited(QByteArray("a\0b,c\n", 6)); },
     "1×2, 2 cells (A1 a" + QString(QChar(0)) + "b; B1 c) | notes: not text"},
    {"TwoByteOrderMarks", "the decoding order",
     [] {
         return delimited("\xEF\xBB\xBF\xEF\xBB\xBF"
                          "a,b");
     },
     "1×2, 2 cells (A1 " + kMark + "a; B1 b)"},
    {"UTF16LittleEndian", "the decoding order",
     [] { return delimited(utf16(u"a,\u00E9\r\nb", false)); },
     "2×2, 3 cells (A1 a; B1 \u00E9; A2 b)"},
    {"UTF16BigEndian", "the decoding order",
     [] { return delimited(utf16(u"a,\u00E9\r\nb", true)); },
     "2×2, 3 cells (A1 a; B1 \u00E9; A2 b)"},
    {"UTF16OddLength", "the decoding order", [] { return delimited(utf16(u"a,b", false) + "c"); },
     "1×2, 2 cells (A1 a; B1 b" + kReplacement + ") | notes: not text"},
    {"UTF16LoneSurrogates", "the decoding order",
     [] {
         return delimited(utf16(
             QStringLiteral("a,") + QChar(0xD800) + QStringLiteral("b,") + QChar(0xDC00), false));
     },
     "1×3, 3 cells (A1 a; B1 " + kReplacement + "b; C1 " + kReplacement + ") | notes: not text"},
    {"UTF16WithoutMark", "the decoding order",
     [] { return delimited(utf16(u"a,b", false, false)); },
     "1×2, 2 cells (A1 a" + QString(QChar(0)) + "; B1 " + QString(QChar(0)) + "b" +
         QString(QChar(0)) + ") | notes: not text"},
    {"Windows1252With0x81", "the decoding order", [] { return delimited("caf\xE9,\x81,\x80"); },
     "1×3, 3 cells (A1 caf\u00E9; B1 \u0081; C1 \u20AC) | notes: not text"},
    {"LineBreaksMixed", "none: linear in the file",
     [] { return delimited("a\rb\nc\r\nd\r\r\ne\n\rf"); },
     "8×1, 6 cells (A1 a; A2 b; A3 c; A4 d; A6 e; A8 f)"},
    {"BlankLinesByTheMillion", "WorkbookLimits::maxStoredCells (rows and positions placed)",
     [] { return delimited(QByteArray(2'000'000, '\n') + "x"); },
     "2000001×1, 1 cells (A2000001 x)"},
    {"OneLineOfAMillionDelimiters", "WorkbookLimits::maxStoredCells (rows and positions placed)",
     [] { return delimited(QByteArray(1'000'000, ',') + "x"); }, "1×1000001, 1 cells (BDWGO1 x)"},
    {"InvalidUTF8", "the decoding order", [] { return delimited("a\xFF,\xC3(,\xED\xA0\x80"); },
     "1×3, 3 cells (A1 a\u00FF; B1 \u00C3(; C1 \u00ED\u00A0\u20AC)"},
};

class HostileSpreadsheets : public testing::TestWithParam<Hostile> {};

} // namespace

TEST_P(HostileSpreadsheets, EndInASentenceOrAnOrdinaryResult) {
    EXPECT_EQ(GetParam().outcome(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileSpreadsheets, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& info) {
                             return std::string(info.param.name);
                         });
