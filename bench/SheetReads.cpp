// The read measurements of sheet_harness: see SheetReads.h.

#include "SheetReads.h"

#include "Measure.h"
#include "workbook/Workbook.h"
#include "xlsx/XLSXReader.h"
#include "xlsx/XLSXWriter.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

using namespace vellumet;
using namespace vellumet::bench;

namespace {

// Together with the header row the pair comes to 2,000,000 cells per workbook. The dense sheet has
// 100,000 × 500, or 50 million, so its size shows up in the memory figures far more than in the
// pair's.
constexpr int kPairRows = 99999; // and a header row: the full 100,000
constexpr int kPairColumns = 20;
constexpr int kDenseRows = 100000;
constexpr int kDenseColumns = 500;
// Distinct texts per text column: names and categories repeat in real sheets.
constexpr int kDistinctTexts = 5000;

// False when the file cannot be opened or the write takes fewer bytes than given. WriteOnly cuts
// an earlier file to nothing first, so a longer old workbook leaves no tail behind the new one.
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
        // Rows 0, 97, 194 and so on, 1,031 in all. Only the even columns of the second half
        // change, each by 1: in row 97, column 10 holds 131.25 in the first workbook and 132.25 in
        // the second. Texts and date serials stay equal.
        const bool edited = revised && i % 97 == 0;
        for (int j = 0; j < kPairColumns; ++j) {
            // The first ten columns are texts. The factor 7 shares no divisor with 5,000, so a
            // column runs through all its 5,000 texts before repeating, and the group number keeps
            // the columns' texts apart: 50,000 different texts for the sheet, besides the header.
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
    // 1.4 billion bytes up front, so that the sheet is not copied over and over while it grows.
    // The shortest cell, A1 with the value 0, takes 22 bytes; for longer references and values the
    // array still grows on demand.
    sheet.reserve(qsizetype(kDenseRows) * kDenseColumns * 28);
    // The column letters are worked out once here, not again for each of the 50 million cells.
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
    // Two entries are enough, without shared strings or styles, because each cell carries its
    // number in its own v element.
    return ZipWriter::archive({{QStringLiteral("xl/workbook.xml"), workbook},
                               {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
}

// Adds up the sizes in the archive's entry list for XML parts and relationship parts; pictures and
// other entries do not count. A megabyte is 1,000,000 bytes here.
double xmlMegabytes(const QByteArray& bytes) {
    quint64 total = 0;
    for (const ZipReader::Entry& e : ZipReader::entries(bytes))
        if (e.path.endsWith(QStringLiteral(".xml")) || e.path.endsWith(QStringLiteral(".rels")))
            total += e.size;
    return double(total) / 1e6;
}

// What readFile measured for one file, handed back by value so that a reading thread shares
// nothing with the others. An empty digest means none was asked for, and readFiles then prints no
// digest key.
struct FileRead {
    QString name;
    double seconds = 0;
    qint64 sheets = 0;
    qint64 rows = 0;
    qint64 cells = 0;
    double xmlMb = 0;
    qint64 notes = 0;
    QByteArray digest; // of every cell, when asked
};

// Every cell's value, formula, number, style and value kind digested, so
// that two builds can be shown to read a file alike.
QByteArray gridsDigest(const Workbook& workbook) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const SheetGrid& g : workbook.sheets) {
        digest.addData(g.name().toUtf8());
        for (qsizetype i = 0; i < g.rowCount(); ++i) {
            // The row length leads, so that a row with fewer cells gives other bytes. A plain 1.5
            // held as number text without formula or style adds "|1.5|-|-n3ff8000000000000".
            QString row = QString::number(g.rowLength(i));
            for (qsizetype j = 0; j < g.rowLength(i); ++j) {
                const SheetCell c = g.cell(i, j);
                const SheetGrid::ValueSource v = g.valueSource(i, j);
                row += u'|' + c.value() + u'|' + c.formula().value_or(QStringLiteral("-")) + u'|' +
                       c.style().value_or(QStringLiteral("-")) + (v.isNumberText ? u'n' : u't');
                // The number goes in as its bit pattern, not as rounded text, so two builds that
                // differ in the last bit of a double get different digests.
                if (v.number)
                    row += QString::number(std::bit_cast<quint64>(*v.number), 16);
            }
            digest.addData(row.toUtf8());
        }
    }
    for (const QString& note : workbook.notes)
        digest.addData(note.toUtf8());
    // The first 16 hex digits, 64 bits of the hash, are enough to compare by eye.
    return digest.result().toHex().left(16);
}

FileRead readFile(const QString& path, const QByteArray& bytes, bool digest) {
    const QString name = QFileInfo(path).fileName();
    const auto start = std::chrono::steady_clock::now();
    const Workbook workbook = XLSXReader::readWorkbook(bytes, name);
    // The initialisers run in the order written. The clock is read before xmlMegabytes and
    // gridsDigest do their work, so read_s covers the reader alone; keep seconds ahead of them.
    FileRead read{
        .name = name,
        .seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
        .sheets = qint64(workbook.sheets.size()),
        .xmlMb = xmlMegabytes(bytes),
        .notes = qint64(workbook.notes.size()),
        .digest = digest ? gridsDigest(workbook) : QByteArray()};
    for (const SheetGrid& g : workbook.sheets) {
        read.rows += g.rowCount();
        for (qsizetype i = 0; i < g.rowCount(); ++i)
            read.cells += g.rowLength(i);
    }
    return read;
}

// One after the other, or each file on its own thread at once, as the
// application's two read jobs do; total_read_s is then the wall time of all.
enum class Reads { oneAfterAnother, together };

// All files are loaded before the clocks start, so disk time is not measured, but their bytes do
// count towards the peak memory. One file that cannot be opened ends the run with 1 before any is
// read. The total and the CPU time span whole readFile calls, counting and digest included.
int readFiles(const QStringList& paths, Reads how, bool digest) {
    const bool together = how == Reads::together;
    QList<QByteArray> contents;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
            return 1;
        }
        contents.append(file.readAll());
    }
    QList<FileRead> reads;
    const double cpuBefore = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    if (together) {
        std::vector<std::future<FileRead>> pending;
        // The async policy forces a thread per file; the default policy could put a read off until
        // get() and run them in turn.
        for (qsizetype i = 0; i < paths.size(); ++i)
            pending.push_back(
                std::async(std::launch::async, readFile, paths[i], contents[i], digest));
        // Collected in argument order, whichever read ends first, so the printed lines match the
        // order of the files.
        for (std::future<FileRead>& p : pending)
            reads.append(p.get());
    } else {
        for (qsizetype i = 0; i < paths.size(); ++i)
            reads.append(readFile(paths[i], contents[i], digest));
    }
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const FileRead& r : reads)
        std::printf(
            "file=%s read_s=%.3f sheets=%lld rows=%lld cells=%lld xml_mb=%.1f notes=%lld%s%s\n",
            r.name.toUtf8().constData(), r.seconds, r.sheets, r.rows, r.cells, r.xmlMb, r.notes,
            r.digest.isEmpty() ? "" : " digest=", r.digest.constData());
    std::printf("mode=%s total_read_s=%.3f cpu_s=%.3f peak_rss_kib=%ld\n",
                together ? "together" : "sequential", total, (cpuMs() - cpuBefore) / 1e3,
                peakResidentKiB());
    return 0;
}

// Runs this harness again on the files, so they are read in a fresh process.
int readInFreshProcess(const char* self, const QStringList& files,
                       Reads how = Reads::oneAfterAnother) {
    std::string command =
        std::string("'") + self + "' --read" + (how == Reads::together ? " --together" : "");
    for (const QString& f : files)
        command += " '" + f.toStdString() + "'";
    // The child writes to the same stdout. Text still buffered here would otherwise come out after
    // the child's lines.
    std::fflush(stdout);
    return std::system(command.c_str()) == 0 ? 0 : 1;
}

} // namespace

// Picks the form by exact argument lists, and whatever matches none is taken as flags and file
// names. The generated runs write their workbooks, then start `self` with --read and the paths,
// and that child comes back through here to the last branch.
int vellumet::bench::readWorkbooks(const QStringList& args, const char* self) {
    if (args.size() == 2 && args[0] == u"--write-pair") {
        const QDir dir(args[1]);
        return writeFile(dir.filePath(QStringLiteral("pair_a.xlsx")), pairWorkbook(false)) &&
                       writeFile(dir.filePath(QStringLiteral("pair_b.xlsx")), pairWorkbook(true))
                   ? 0
                   : 1;
    }
    if (args.size() == 2 && args[0] == u"--write-dense")
        return writeFile(args[1], denseWorkbook()) ? 0 : 1;
    if (args.isEmpty() || args == QStringList{QStringLiteral("--dense")}) {
        const QString dir = QDir::temp().filePath(QStringLiteral("sheet_harness"));
        QDir().mkpath(dir);
        if (args.isEmpty()) {
            const QString a = dir + QStringLiteral("/pair_a.xlsx");
            const QString b = dir + QStringLiteral("/pair_b.xlsx");
            if (!writeFile(a, pairWorkbook(false)) || !writeFile(b, pairWorkbook(true)))
                return 1;
            // The run with both at once starts only if the sequential one succeeded. Each has its
            // own process, so neither peak includes the other.
            return readInFreshProcess(self, {a, b}) == 0 &&
                           readInFreshProcess(self, {a, b}, Reads::together) == 0
                       ? 0
                       : 1;
        }
        const QString dense = dir + QStringLiteral("/dense.xlsx");
        if (!writeFile(dense, denseWorkbook()))
            return 1;
        return readInFreshProcess(self, {dense});
    }
    QStringList files = args;
    // removeAll gives the number removed, so the flags may stand anywhere among the files and what
    // remains is paths.
    const bool together = files.removeAll(QStringLiteral("--together")) > 0;
    const bool digest = files.removeAll(QStringLiteral("--digest")) > 0;
    return readFiles(files, together ? Reads::together : Reads::oneAfterAnother, digest);
}
