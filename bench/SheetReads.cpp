// Times the Excel reader and reports its peak memory, one key=value line per
// figure. Workbooks are written first and read in a fresh process, so the
// peak belongs to the reading alone.
//
//   sheet_harness                      writes a pair of 100,000 × 20 workbooks
//                                      with shared strings and reads them
//   sheet_harness --dense              writes one 100,000 × 500 sheet and reads it
//   sheet_harness A.xlsx [B.xlsx ...]  reads the files given
//   sheet_harness --write-pair DIR | --write-dense FILE
//
// Keys: per file read_s, sheets, rows, cells, xml_mb (the unpacked XML of the
// package); then total_read_s and peak_rss_kib of the reading process.

#include "workbook/Workbook.h"
#include "xlsx/XLSXReader.h"
#include "xlsx/XLSXWriter.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vellumet;

namespace {

constexpr int kPairRows = 99999; // and a header row: the full 100,000
constexpr int kPairColumns = 20;
constexpr int kDenseRows = 100000;
constexpr int kDenseColumns = 500;
// Distinct texts per text column: names and categories repeat in real sheets.
constexpr int kDistinctTexts = 5000;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Half texts, half numbers and date serials; the second workbook has every
// 97th row edited.
QByteArray pairWorkbook(bool revised) {
    using XLSXWriter::Value;
    QList<QList<Value>> rows;
    rows.reserve(kPairRows + 1);
    QList<Value> header;
    for (int j = 0; j < kPairColumns; ++j)
        header.append(Value(QStringLiteral("Column %1").arg(j)));
    rows.append(header);
    for (int i = 0; i < kPairRows; ++i) {
        QList<Value> row;
        row.reserve(kPairColumns);
        const bool edited = revised && i % 97 == 0;
        for (int j = 0; j < kPairColumns; ++j) {
            if (j < kPairColumns / 2)
                row.append(Value(QStringLiteral("Item %1 of group %2")
                                     .arg((i * 7 + j * 131) % kDistinctTexts)
                                     .arg(j)));
            else if (j % 2 == 0)
                row.append(Value(double(i) * 1.25 + j + (edited ? 1 : 0)));
            else
                row.append(Value(double(40000 + (i + j) % 3000)));
        }
        rows.append(row);
    }
    return XLSXWriter::make({XLSXWriter::Sheet::ofValues(QStringLiteral("Data"), rows)});
}

// A dense sheet of numbers with cell references, as applications write them;
// built as XML directly (the writer holds every cell as a value first).
QByteArray denseWorkbook() {
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetData>";
    sheet.reserve(qsizetype(kDenseRows) * kDenseColumns * 28);
    QList<QByteArray> columns;
    for (int j = 0; j < kDenseColumns; ++j)
        columns.append(SheetGrid::columnName(j).toLatin1());
    for (int i = 0; i < kDenseRows; ++i) {
        const QByteArray row = QByteArray::number(i + 1);
        sheet += "<row r=\"" + row + "\">";
        for (int j = 0; j < kDenseColumns; ++j)
            sheet += "<c r=\"" + columns[j] + row + "\"><v>" +
                     QByteArray::number((i * 31 + j * 7) % 100000) + "</v></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const QByteArray workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets>"
        "<sheet name=\"Dense\"/></sheets></workbook>";
    return ZipWriter::archive({{QStringLiteral("xl/workbook.xml"), workbook},
                               {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
}

long peakRssKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

double xmlMegabytes(const QByteArray& bytes) {
    quint64 total = 0;
    for (const ZipReader::Entry& e : ZipReader::entries(bytes))
        if (e.path.endsWith(QStringLiteral(".xml")) || e.path.endsWith(QStringLiteral(".rels")))
            total += e.size;
    return double(total) / 1e6;
}

int readFiles(int count, char** paths) {
    double total = 0;
    for (int k = 0; k < count; ++k) {
        QFile file(QString::fromLocal8Bit(paths[k]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot open %s\n", paths[k]);
            return 1;
        }
        const QByteArray bytes = file.readAll();
        const auto start = std::chrono::steady_clock::now();
        const Workbook workbook = XLSXReader::readWorkbook(bytes, QFileInfo(file).fileName());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        qint64 rows = 0;
        qint64 cells = 0;
        for (const SheetGrid& g : workbook.sheets) {
            rows += g.rowCount();
            for (qsizetype i = 0; i < g.rowCount(); ++i)
                cells += g.rowLength(i);
        }
        std::printf("file=%s read_s=%.3f sheets=%lld rows=%lld cells=%lld xml_mb=%.1f notes=%lld\n",
                    QFileInfo(file).fileName().toUtf8().constData(), seconds,
                    qint64(workbook.sheets.size()), rows, cells, xmlMegabytes(bytes),
                    qint64(workbook.notes.size()));
    }
    std::printf("total_read_s=%.3f peak_rss_kib=%ld\n", total, peakRssKib());
    return 0;
}

// Runs this harness again on the files, so they are read in a fresh process.
int readInFreshProcess(const char* self, const QStringList& files) {
    std::string command = std::string("'") + self + "'";
    for (const QString& f : files)
        command += " '" + f.toStdString() + "'";
    std::fflush(stdout);
    return std::system(command.c_str()) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-pair") == 0) {
        const QDir dir(QString::fromLocal8Bit(argv[2]));
        return writeFile(dir.filePath(QStringLiteral("pair_a.xlsx")), pairWorkbook(false)) &&
                       writeFile(dir.filePath(QStringLiteral("pair_b.xlsx")), pairWorkbook(true))
                   ? 0
                   : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--write-dense") == 0)
        return writeFile(QString::fromLocal8Bit(argv[2]), denseWorkbook()) ? 0 : 1;
    if (argc == 1 || (argc == 2 && std::strcmp(argv[1], "--dense") == 0)) {
        const QString dir = QDir::temp().filePath(QStringLiteral("sheet_harness"));
        QDir().mkpath(dir);
        if (argc == 1) {
            if (!writeFile(dir + QStringLiteral("/pair_a.xlsx"), pairWorkbook(false)) ||
                !writeFile(dir + QStringLiteral("/pair_b.xlsx"), pairWorkbook(true)))
                return 1;
            return readInFreshProcess(argv[0], {dir + QStringLiteral("/pair_a.xlsx"),
                                                dir + QStringLiteral("/pair_b.xlsx")});
        }
        if (!writeFile(dir + QStringLiteral("/dense.xlsx"), denseWorkbook()))
            return 1;
        return readInFreshProcess(argv[0], {dir + QStringLiteral("/dense.xlsx")});
    }
    return readFiles(argc - 1, argv + 1);
}
