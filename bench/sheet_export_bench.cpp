// The spreadsheet exports on large comparisons: the CSV change list and the
// change report as PDF pages, for a generated 100,000 × 20 pair compared by
// its key column. --edits sets the share of cells edited (0.01 gives about
// 20,000 changes, 0.5 about a million). Prints key=value lines: changes,
// the time and size of each export, and the peak resident memory after
// the comparison and after each export.

#include "Measure.h"
#include "SheetPairs.h"
#include "sheet/SheetCompare.h"
#include "sheetexport/SheetExporter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

using namespace vellumet;
using namespace vellumet::bench;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv); // the report lays out text with fonts
    const QStringList args = app.arguments().mid(1);
    const bench::PairShape shape{
        .rows = qsizetype(optionValue(args, "--rows", 100000)),
        .columns = qsizetype(optionValue(args, "--columns", 20)),
        .edits = optionValue(args, "--edits", 0.01),
    };
    const auto [oldGrid, newGrid] = bench::generatedPair(shape);
    const Workbook old{
        .name = "old.xlsx", .format = SheetFormat::xlsx, .sheets = {oldGrid}, .notes = {}};
    const Workbook revised{
        .name = "new.xlsx", .format = SheetFormat::xlsx, .sheets = {newGrid}, .notes = {}};
    SheetCompareOptions options;
    options.keyColumns.insert(oldGrid.name(), QStringLiteral("Column A"));
    const SheetComparison comparison = SheetComparer::compare(old, revised, options);
    std::printf("changes=%lld\npeak_rss_after_compare_kib=%ld\n",
                static_cast<long long>(comparison.changes().size()), peakResidentKiB());

    QElapsedTimer timer;
    timer.start();
    const QString csv = SheetExporter::csv(comparison);
    std::printf("csv_ms=%.1f\ncsv_bytes=%lld\npeak_rss_after_csv_kib=%ld\n",
                timer.nsecsElapsed() / 1e6, static_cast<long long>(csv.toUtf8().size()),
                peakResidentKiB());

    timer.restart();
    const StyledText report = SheetExporter::reportText(comparison);
    const double textMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const QByteArray pdf = SheetExporter::reportPDF(comparison);
    std::printf("report_text_ms=%.1f\nreport_pdf_ms=%.1f\npdf_bytes=%lld\n"
                "peak_rss_after_report_kib=%ld\n",
                textMs, timer.nsecsElapsed() / 1e6, static_cast<long long>(pdf.size()),
                peakResidentKiB());
    return 0;
}
