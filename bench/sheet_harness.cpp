// Measures a spreadsheet comparison of a generated workbook pair: R rows × C
// columns with a key column (A), given rates of edited cells and of
// inserted, deleted and moved rows, and a seed. Prints one key=value line
// per figure, so runs can be compared by scripts.
//
//   sheet_harness --rows 100000 --columns 20 --edits 0.01 --inserts 0.005
//                 --deletes 0.005 --moves 0.001 --seed 1 [--key] [--shuffled]
//
// --key compares by the key column; without it rows pair by content, moves
// found by detectMoves. --shuffled puts the revised rows in random order,
// past the row edit cap.
//
//   sheet_harness [--key NAME] OLD NEW [--together]
//   sheet_harness FILE
//
// read two files with the spreadsheet reader and compare them, by the column
// named NAME when given, printing read and compare times apart; one file is
// only read. Both forms also print the comparison's own memory:
// rss_before_compare_kib and compare_peak_rss_kib. --together reads both at once, as the
// application does.
//
//   sheet_harness --read ...
//
// measures the Excel reader alone (see SheetReads.h).

#include "Measure.h"
#include "SheetPairs.h"
#include "SheetReads.h"
#include "base/ProcessStart.h"
#include "files/SpreadsheetReader.h"
#include "sheet/SheetCompare.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <future>
#include <malloc.h>
#include <optional>
#include <tuple>

using namespace vellumet;
using namespace vellumet::bench;

namespace {

void printCounts(const SheetComparison& comparison) {
    const SheetCounts n = comparison.counts();
    std::printf("changes=%d\nvalues=%d\nformulas=%d\nadded=%d\nremoved=%d\nformats=%d\n"
                "rows_inserted=%d\nrows_deleted=%d\nrows_moved=%d\ncolumns_changed=%d\n"
                "sheets=%d\n",
                n.total, n.values, n.formulas, n.added, n.removed, n.formats, n.rowsInserted,
                n.rowsDeleted, n.rowsMoved, n.columns, n.sheets);
}

// A figure of /proc/self/status ("VmHWM:", "VmRSS:") in KiB; 0 when
// unknown.
long statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLong();
    return 0;
}

// The comparison's own peak: the resident size before it and the highest
// it reaches during it (the kernel's high-water mark is reset first).
struct ComparePeak {
    long before = 0;

    ComparePeak() {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        before = statusKiB("VmRSS:");
    }
    void print() const {
        std::printf("rss_before_compare_kib=%ld\ncompare_peak_rss_kib=%ld\n", before,
                    statusKiB("VmHWM:"));
    }
};

struct FileArguments {
    QStringList files;
    std::optional<QString> key;
    bool together = false;
};

// The files named on the command line, and --key NAME and --together. The
// generated pair's --key takes no name, so a --key followed by another
// option or by nothing names none.
FileArguments fileArguments(const QStringList& args) {
    static const QStringList valued = {"--rows",    "--columns", "--edits", "--inserts",
                                       "--deletes", "--moves",   "--seed"};
    FileArguments result;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--key" && i + 1 < args.size() && !args[i + 1].startsWith(u"--"))
            result.key = args[++i];
        else if (args[i] == u"--together")
            result.together = true;
        else if (valued.contains(args[i]))
            ++i;
        else if (!args[i].startsWith(u"--"))
            result.files.append(args[i]);
    }
    return result;
}

int readAndCompare(const FileArguments& args) {
    QElapsedTimer timer;
    timer.start();
    // --together reads the two files at once on two threads, as the
    // application's two read jobs do; read_ms is then the wall time of both.
    const bool together = args.files.size() >= 2 && args.together;
    std::future<std::pair<Workbook, double>> pending;
    if (together)
        pending = std::async(std::launch::async, [path = args.files[1]] {
            QElapsedTimer own;
            own.start();
            Workbook read = SpreadsheetReader::read(path);
            return std::pair(std::move(read), own.nsecsElapsed() / 1e6);
        });
    const Workbook old = SpreadsheetReader::read(args.files[0]);
    const double readOldMs = timer.nsecsElapsed() / 1e6;
    qsizetype rows = old.sheets.isEmpty() ? 0 : old.sheets[0].rowCount();
    if (args.files.size() < 2) {
        std::printf("read_ms=%.1f\nrows=%lld\npeak_rss_kib=%ld\n", readOldMs,
                    static_cast<long long>(rows), peakResidentKiB());
        return 0;
    }
    Workbook revised;
    double readNewMs = 0;
    double readMs = 0;
    if (together) {
        std::tie(revised, readNewMs) = pending.get();
        readMs = timer.nsecsElapsed() / 1e6;
    } else {
        timer.restart();
        revised = SpreadsheetReader::read(args.files[1]);
        readNewMs = timer.nsecsElapsed() / 1e6;
        readMs = readOldMs + readNewMs;
    }

    SheetCompareOptions options;
    if (args.key && !old.sheets.isEmpty())
        options.keyColumns.insert(old.sheets[0].name(), *args.key);
    const ComparePeak peak;
    const double cpuBefore = cpuMs();
    timer.restart();
    const SheetComparison comparison = SheetComparer::compare(old, revised, options);
    const double compareMs = timer.nsecsElapsed() / 1e6;
    const double compareCpuMs = cpuMs() - cpuBefore;

    std::printf("rows=%lld\nkey=%d\n", static_cast<long long>(rows),
                options.keyColumns.isEmpty() ? 0 : 1);
    std::printf("read_old_ms=%.1f\nread_new_ms=%.1f\nread_ms=%.1f\ncompare_ms=%.1f\n"
                "compare_cpu_ms=%.1f\ntotal_ms=%.1f\npeak_rss_kib=%ld\n",
                readOldMs, readNewMs, readMs, compareMs, compareCpuMs, readMs + compareMs,
                peakResidentKiB());
    peak.print();
    printCounts(comparison);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // As the application sets it up, so that the figures are what users get.
    ProcessStart::prepare(argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args[0] == u"--read")
        return bench::readWorkbooks(args.mid(1), argv[0]);
    if (const FileArguments files = fileArguments(args); !files.files.isEmpty()) {
        try {
            return readAndCompare(files);
        } catch (const MessageError& e) {
            std::fprintf(stderr, "sheet_harness: %s\n", e.what());
            return 1;
        }
    }
    bench::PairShape shape{
        .rows = qsizetype(optionValue(args, "--rows", 100000)),
        .columns = qsizetype(optionValue(args, "--columns", 20)),
        .edits = optionValue(args, "--edits", 0.01),
        .inserts = optionValue(args, "--inserts", 0.005),
        .deletes = optionValue(args, "--deletes", 0.005),
        .moves = optionValue(args, "--moves", 0.001),
        .shuffled = args.contains(QStringLiteral("--shuffled")),
        .seed = unsigned(optionValue(args, "--seed", 1)),
    };
    const bool keyed = args.contains(QStringLiteral("--key"));
    const auto [oldGrid, newGrid] = bench::generatedPair(shape);
    // The generator frees millions of small strings; glibc sorts them out at
    // its next large allocation, which would otherwise fall in the timing.
    malloc_trim(0);
    const Workbook old{.name = "old", .format = SheetFormat::csv, .sheets = {oldGrid}, .notes = {}};
    const Workbook revised{
        .name = "new", .format = SheetFormat::csv, .sheets = {newGrid}, .notes = {}};
    SheetCompareOptions options;
    if (keyed)
        options.keyColumns.insert(oldGrid.name(), QStringLiteral("Column A"));

    const ComparePeak peak;
    QElapsedTimer timer;
    const double cpuBefore = cpuMs();
    timer.start();
    const SheetComparison comparison = SheetComparer::compare(old, revised, options);
    const double compareMs = timer.nsecsElapsed() / 1e6;
    const double compareCpuMs = cpuMs() - cpuBefore;

    std::printf("rows=%lld\ncolumns=%lld\nkey=%d\n", static_cast<long long>(shape.rows),
                static_cast<long long>(shape.columns), keyed ? 1 : 0);
    std::printf("compare_ms=%.1f\ncompare_cpu_ms=%.1f\npeak_rss_kib=%ld\n", compareMs, compareCpuMs,
                peakResidentKiB());
    peak.print();
    printCounts(comparison);
    return 0;
}
