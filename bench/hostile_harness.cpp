// Hostile spreadsheets whose bound is bytes or time rather than a count,
// which the test table makes only small: each case is written to a file and
// read by its reader in a fresh process, so the peak memory
// belongs to its reading. One key=value line per case.
//
//   hostile_harness             every case
//   hostile_harness CASE...     the cases named (see kCases)
//
// Keys: case, file_mb (the file as the user holds it), xml_mb (an Excel
// package's unpacked parts), read_s, compare_s (the workbook against itself,
// where the case compares), sheets, rows, cells, notes (or the sentence of a
// refusal), peak_rss_kib.

#include "Measure.h"
#include "files/SpreadsheetReader.h"
#include "sheet/SheetCompare.h"
#include "workbook/Workbook.h"
#include "xlsx/XLSXReader.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

using namespace vellumet;
using namespace vellumet::bench;

namespace {

const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

QByteArray worksheet(const QByteArray& rows) {
    return "<worksheet " + kMain + "><sheetData>" + rows + "</sheetData></worksheet>";
}

QByteArray sheetList(int count, bool relationships) {
    QByteArray list;
    for (int i = 1; i <= count; ++i)
        list += "<sheet name=\"S" + QByteArray::number(i) + "\"" +
                (relationships ? " r:id=\"r" + QByteArray::number(i) + "\"" : QByteArray()) + "/>";
    return "<workbook " + kMain + " xmlns:r=\"urn:r\"><sheets>" + list + "</sheets></workbook>";
}

// Style 1 is bold, so a cell of that style is kept even without a value.
QByteArray oneSheet(const QByteArray& part, const QByteArray& strings = {}) {
    QList<std::pair<QString, QByteArray>> parts{
        {QStringLiteral("xl/workbook.xml"), sheetList(1, false)},
        {QStringLiteral("xl/worksheets/sheet1.xml"), part},
        {QStringLiteral("xl/styles.xml"),
         "<styleSheet " + kMain +
             "><fonts><font/><font><b/></font></fonts><cellXfs><xf/>"
             "<xf fontId=\"1\"/></cellXfs></styleSheet>"}};
    if (!strings.isNull())
        parts.append(
            {QStringLiteral("xl/sharedStrings.xml"), "<sst " + kMain + ">" + strings + "</sst>"});
    return ZipWriter::archive(parts);
}

QByteArray sheetsNamingOnePart(int sheets, const QByteArray& part) {
    QByteArray relationships;
    for (int i = 1; i <= sheets; ++i)
        relationships +=
            "<Relationship Id=\"r" + QByteArray::number(i) + "\" Target=\"worksheets/one.xml\"/>";
    return ZipWriter::archive({{QStringLiteral("xl/workbook.xml"), sheetList(sheets, true)},
                               {QStringLiteral("xl/_rels/workbook.xml.rels"),
                                "<Relationships>" + relationships + "</Relationships>"},
                               {QStringLiteral("xl/worksheets/one.xml"), part}});
}

struct Case {
    const char* name;
    const char* file;                 // its extension picks the reader
    std::function<QByteArray()> make; // the file's bytes
    bool compare = false;             // also compare the workbook with itself
};

const Case kCases[] = {
    {"csv_unquoted_field_200mb", "field.csv",
     [] { return "a," + QByteArray(200'000'000, 'x') + "\n"; }},
    {"csv_unterminated_quote_200mb", "quote.csv",
     [] { return "a,\"" + QByteArray(200'000'000, 'x'); }},
    {"csv_blank_lines_10m", "blank.csv", [] { return QByteArray(10'000'000, '\n') + "x"; }},
    {"csv_delimiters_1m", "delimiters.csv", [] { return QByteArray(1'000'000, ',') + "x"; }},
    {"xlsx_empty_rows_50m", "rows.xlsx",
     [] { return oneSheet(worksheet(QByteArray("<row/>").repeated(50'000'000))); }},
    {"xlsx_styled_empty_cells_50m", "styled.xlsx",
     [] {
         const QByteArray row = "<row>" + QByteArray("<c s=\"1\"/>").repeated(500) + "</row>";
         return oneSheet(worksheet(row.repeated(100'000)));
     }},
    {"xlsx_empty_shared_strings_10m", "strings.xlsx",
     [] {
         return oneSheet(worksheet("<row><c t=\"s\"><v>0</v></c></row>"),
                         QByteArray("<si/>").repeated(10'000'000));
     }},
    {"xlsx_shared_string_50mb_in_100k_cells", "long.xlsx",
     [] {
         return oneSheet(
             worksheet(QByteArray("<row><c t=\"s\"><v>0</v></c></row>").repeated(100'000)),
             "<si><t>" + QByteArray(50'000'000, 'x') + "</t></si>");
     },
     true},
    {"xlsx_sheets_100k_missing", "missing.xlsx",
     [] {
         return ZipWriter::archive(
             {{QStringLiteral("xl/workbook.xml"), sheetList(100'000, false)}});
     }},
    {"xlsx_sheets_100k_one_part", "onepart.xlsx",
     [] { return sheetsNamingOnePart(100'000, worksheet("<row><c><v>1</v></c></row>")); }},
    // Each sheet's grid holds 100,000 rows for its one cell.
    {"xlsx_sheets_1000_one_part_at_row_100000", "lastrow.xlsx",
     [] {
         return sheetsNamingOnePart(1000, worksheet("<row r=\"100000\"><c><v>1</v></c></row>"));
     }},
    // Every sheet streams the whole part: the package's streaming budget
    // stops the reading after 4 GiB.
    {"xlsx_sheets_20_one_part_of_256mb", "stream.xlsx",
     [] { return sheetsNamingOnePart(20, worksheet(QByteArray("<row/>").repeated(44'000'000))); }},
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double xmlMegabytes(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return 0;
    try {
        quint64 total = 0;
        for (const ZipReader::Entry& e : ZipReader::entries(bytes))
            total += e.size;
        return double(total) / 1e6;
    } catch (const ZipReader::Failure&) {
        return 0;
    }
}

// Reads one case's file in this process and prints its figures.
int readCase(const Case& c, const QString& path) {
    QFile file(path);
    const double fileMB = double(file.size()) / 1e6;
    const bool excel = path.endsWith(QStringLiteral(".xlsx"));
    QByteArray package;
    if (excel && file.open(QIODevice::ReadOnly))
        package = file.readAll();
    std::printf("case=%s file_mb=%.1f xml_mb=%.1f ", c.name, fileMB, xmlMegabytes(package));
    const auto start = std::chrono::steady_clock::now();
    try {
        // Excel packages go to their reader directly: the bytes are held
        // once either way.
        const Workbook w = excel ? XLSXReader::readWorkbook(package, QString::fromLatin1(c.file))
                                 : SpreadsheetReader::read(path);
        const double readS = seconds(start);
        qint64 rows = 0;
        qint64 cells = 0;
        for (const SheetGrid& g : w.sheets) {
            rows += g.rowCount();
            for (qsizetype i = 0; i < g.rowCount(); ++i)
                cells += g.rowLength(i);
        }
        std::printf("read_s=%.3f ", readS);
        if (c.compare) {
            const auto compareStart = std::chrono::steady_clock::now();
            const SheetComparison comparison = SheetComparer::compare(w, w, SheetCompareOptions());
            std::printf("compare_s=%.3f changes=%lld ", seconds(compareStart),
                        qint64(comparison.changes().size()));
        }
        std::printf("sheets=%lld rows=%lld cells=%lld notes=%lld ", qint64(w.sheets.size()), rows,
                    cells, qint64(w.notes.size()));
    } catch (const MessageError& e) {
        std::printf("read_s=%.3f refused=\"%s\" ", seconds(start), e.what());
    }
    std::printf("peak_rss_kib=%ld\n", peakResidentKiB());
    return 0;
}

const Case* findCase(const QString& name) {
    for (const Case& c : kCases)
        if (name == QLatin1StringView(c.name))
            return &c;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.size() == 3 && args[0] == u"--read") {
        const Case* c = findCase(args[1]);
        return c ? readCase(*c, args[2]) : 2;
    }
    QList<const Case*> chosen;
    for (const QString& name : args) {
        const Case* c = findCase(name);
        if (!c) {
            std::fprintf(stderr, "no case %s\n", qPrintable(name));
            return 2;
        }
        chosen.append(c);
    }
    if (chosen.isEmpty())
        for (const Case& c : kCases)
            chosen.append(&c);

    const QDir dir(QDir::temp().filePath(QStringLiteral("hostile_harness")));
    QDir().mkpath(dir.path());
    int status = 0;
    for (const Case* c : chosen) {
        const QString path = dir.filePath(QString::fromLatin1(c->file));
        {
            QFile file(path);
            const QByteArray bytes = c->make();
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        // A fresh process, so the peak is the reading's alone.
        const std::string command =
            std::string("'") + argv[0] + "' --read " + c->name + " '" + path.toStdString() + "'";
        std::fflush(stdout);
        if (std::system(command.c_str()) != 0)
            status = 1;
        QFile::remove(path);
    }
    return status;
}
