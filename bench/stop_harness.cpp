// How long work the user has given up on keeps running: a read of a
// 20-page scan with recognition on, stopped a second in, and the pages of a
// change report of 50,000 changes drawn for a printer writing a PDF file.
// Prints key=value figures: the read's whole time, the time from the stop
// to the read's end, and the report's build and drawing times.
//
// The process is prepared as the application's. --read or --print runs one
// part only.

#include "LetterPdfs.h"
#include "base/Errors.h"
#include "base/ProcessStart.h"
#include "compare/Comparer.h"
#include "pdf/PDFReader.h"
#include "redline/Exporter.h"
#include "styledtext/PdfPages.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <future>
#include <stop_token>

using namespace vellumet;

namespace {

constexpr int kScannedPages = 20;
constexpr int kStopAfterMs = 1000;
constexpr int kChanges = 50'000;

void measureRead() {
    const QByteArray bytes = bench::scannedPdf(kScannedPages);
    const QString name = QStringLiteral("Scan.pdf");
    QElapsedTimer clock;
    clock.start();
    const ExtractedDocument whole = PDFReader::read(bytes, name, true);
    const qint64 wholeMs = clock.elapsed();

    std::stop_source stop;
    clock.restart();
    auto read = std::async(std::launch::async, [&] {
        try {
            PDFReader::read(bytes, name, true, stop.get_token());
            return false;
        } catch (const Stopped&) {
            return true;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(kStopAfterMs));
    QElapsedTimer afterStop;
    afterStop.start();
    stop.request_stop();
    const bool stopped = read.get();
    std::printf("scan_pages=%d threads=%d recognized_pages=%lld read_ms=%lld stop_after_ms=%d "
                "stopped=%d stop_to_end_ms=%lld\n",
                kScannedPages, QThread::idealThreadCount(), qlonglong(whole.ocrPages.size()),
                qlonglong(wholeMs), kStopAfterMs, stopped ? 1 : 0, qlonglong(afterStop.elapsed()));
}

void measurePrint() {
    QStringList old;
    QStringList revised;
    for (int i = 0; i < kChanges; ++i) {
        old << QStringLiteral("Clause %1 sets the fee at %2 dollars.").arg(i).arg(i % 97);
        revised << QStringLiteral("Clause %1 sets the fee at %2 dollars.").arg(i).arg(i % 97 + 1);
    }
    QElapsedTimer clock;
    clock.start();
    const Comparison comparison = Comparer::compare(
        ExtractedDocument::plainText(old.join(QStringLiteral("\n\n")), QStringLiteral("a.txt")),
        ExtractedDocument::plainText(revised.join(QStringLiteral("\n\n")), QStringLiteral("b.txt")),
        CompareOptions{});
    const qint64 compareMs = clock.restart();
    const StyledText report = Exporter::reportText(comparison);
    const qint64 textMs = clock.restart();

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(PdfPages::kResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    clock.restart();
    const int pages = PdfPages::drawPagesOnDevicePage(printer, report, QStringLiteral("Report"));
    const qint64 drawMs = clock.elapsed();
    std::printf("changes=%lld compare_ms=%lld report_text_ms=%lld printed_pages=%d "
                "print_draw_ms=%lld\n",
                qlonglong(comparison.changes().size()), qlonglong(compareMs), qlonglong(textMs),
                pages, qlonglong(drawMs));
}

} // namespace

int main(int argc, char** argv) {
    // The process as the application prepares it, so the figures are its own.
    vellumet::ProcessStart::prepare(argv);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.contains(QStringLiteral("--print")))
        measureRead();
    if (!args.contains(QStringLiteral("--read")))
        measurePrint();
    return 0;
}
