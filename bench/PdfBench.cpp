// The PDF reader on a 300-page text PDF, side by side with pdftotext on the
// same file. The goal is a whole read (text layer, lines, paragraphs) at
// least as fast as pdftotext's extraction; the read is measured on one
// thread and on as many as the machine has. pdftotext runs as its own process
// (start-up included, output to /dev/null); it is skipped when it is not
// installed. Scanned pages are measured beside it: drawn for a recognizer
// that reads nothing, and read by the system's recognizer on one thread and
// on several. The process is prepared as the application's (one OpenMP
// thread per page, the heap's settings).

#include "LetterPdfs.h"
#include "base/ProcessStart.h"
#include "pdf/PDFReader.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace vellumet;

namespace {

constexpr int kPages = 300;
constexpr int kScannedPages = 8;

const char* const kWords[] = {
    "agreement", "party",  "shall",     "within", "days",  "notice", "payment", "invoice",
    "the",       "of",     "and",       "to",     "total", "amount", "service", "provider",
    "term",      "clause", "according", "above",  "each",  "month",  "report",  "schedule",
};

// US Letter pages as a word processor prints them: a running head, 46 lines
// of justified-width body text in paragraphs of six lines with a gap, now and
// then a word hyphenated at the line end, and a page number in the footer.
QByteArray textPdf() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    unsigned seed = 1;
    return bench::letterPdf(kPages, [&](QPainter& painter, int page) {
        painter.setFont(font);
        painter.drawText(QPointF(72, 40), QStringLiteral("Master services agreement, schedule B"));
        double y = 80;
        for (int line = 0; line < 46; ++line) {
            QString text;
            while (text.size() < 88) {
                seed = seed * 1103515245 + 12345;
                if (!text.isEmpty())
                    text += u' ';
                text += QString::fromLatin1(kWords[(seed >> 16) % std::size(kWords)]);
            }
            if (line % 6 == 2)
                text += QStringLiteral(" sched-");
            else if (line % 6 == 5)
                text = text.left(40) + u'.';
            painter.drawText(QPointF(72, y), text);
            y += line % 6 == 5 ? 24 : 14;
            if (y > 740)
                break;
        }
        painter.drawText(QPointF(300, 770), QString::number(page + 1));
    });
}

const QByteArray& document() {
    static const QByteArray bytes = textPdf();
    return bytes;
}

// Pages showing only an image, as a scanner makes them.
const QByteArray& scannedDocument() {
    static const QByteArray bytes = bench::scannedPdf(kScannedPages);
    return bytes;
}

// The whole read on state.range(0) threads.
void BM_PdfRead(benchmark::State& state) {
    const QByteArray& bytes = document();
    for (auto _ : state) {
        const ExtractedDocument doc =
            PDFReader::read(bytes, QStringLiteral("Long.pdf"), false,
                            &OCRKit::OCRReader::plainPerform, int(state.range(0)));
        benchmark::DoNotOptimize(doc.blocks.size());
        state.counters["blocks"] = double(doc.blocks.size());
    }
    state.counters["pages"] = kPages;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// pdftotext on the same bytes, from a file, as a separate process.
void BM_Pdftotext(benchmark::State& state) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        state.SkipWithError("pdftotext is not installed (apt-get install poppler-utils)");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Long.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(document());
    file.close();
    for (auto _ : state) {
        QProcess process;
        process.start(tool, {path, QStringLiteral("/dev/null")});
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            state.SkipWithError("pdftotext failed");
            return;
        }
    }
    state.counters["pages"] = kPages;
    state.SetBytesProcessed(int64_t(state.iterations()) * document().size());
}

// Scanned pages drawn for recognition and handed to a recognizer that reads
// nothing: the reader's own cost of a scanned page.
void BM_PdfScannedDrawing(benchmark::State& state) {
    const QByteArray& bytes = scannedDocument();
    const OCRKit::OCRReader::Perform nothing = [](const OCRKit::ImageRequestHandler&,
                                                  std::vector<OCRKit::OCRRequest>&) {};
    for (auto _ : state) {
        const ExtractedDocument doc =
            PDFReader::read(bytes, QStringLiteral("Scan.pdf"), true, nothing, 1);
        benchmark::DoNotOptimize(doc.notes.size());
    }
    state.counters["pages"] = kScannedPages;
}

// Scanned pages read by the system's recognizer on state.range(0) threads.
void BM_PdfScannedRecognition(benchmark::State& state) {
    const QByteArray& bytes = scannedDocument();
    for (auto _ : state) {
        const ExtractedDocument doc =
            PDFReader::read(bytes, QStringLiteral("Scan.pdf"), true,
                            &OCRKit::OCRReader::plainPerform, int(state.range(0)));
        if (doc.ocrPages.size() != kScannedPages) {
            state.SkipWithError("the recognizer did not read every page");
            return;
        }
        state.counters["blocks"] = double(doc.blocks.size());
    }
    state.counters["pages"] = kScannedPages;
}

} // namespace

BENCHMARK(BM_PdfRead)
    ->Arg(1)
    ->Arg(QThread::idealThreadCount())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfScannedDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfScannedRecognition)
    ->Arg(1)
    ->Arg(QThread::idealThreadCount())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv) {
    // Fonts and PDF writing need an application object; no display is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The process as the application prepares it, so the figures are its own.
    vellumet::ProcessStart::prepare(argv);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
