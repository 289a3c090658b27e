// Text recognition of scanned pages against the truth: generated pages in
// classes (ordinary, small print, 150 dpi, grey ink, turned, skewed, noisy),
// each read by this system's recognition and, in the same run, by the
// tesseract command in its default page segmentation and in its sparse-text
// mode (--psm 11). Prints key=value figures per class and overall: word
// recall, figure recall (numbers, dates and amounts with their exact digits)
// and precision, and the time per page. Then pairs of scans that differ in k
// planted figures and words are wrapped as PDF files without a text layer,
// read by the PDF reader and compared: each pair should report exactly its k
// changes.
//
//   scan_bench [--pages N] [--class NAME] [--pairs N] [--no-cli] [--keep DIR] [--verbose]
//
// The tesseract command runs with OMP_THREAD_LIMIT=1, as this system's
// recognition does (the harness sets it and starts itself again when the
// environment lacks it).

#include "LetterPdfs.h"
#include "Measure.h"
#include "ScanBench.h"
#include "ScanPages.h"
#include "compare/Comparer.h"
#include "pdf/PDFReader.h"
#include "pdf/RunningLines.h"
#include "text-recognition/ocr/OCRReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

using namespace vellumet;
using namespace vellumet::bench;
using namespace vellumet::bench::scans;
namespace OCR = OCRKit::OCRReader;

namespace {

struct PageClass {
    const char* name;
    QList<PageSpec> pages;
};

const QStringList kFamilies{"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};
const QList<Layout> kLayouts{Layout::letter, Layout::invoice, Layout::priceList};

// The classes, each with `n` pages that go through fonts and layouts in turn.
QList<PageClass> pageClasses(int n) {
    struct Variation {
        const char* name;
        void (*vary)(PageSpec&, int i);
    };
    const Variation variations[] = {
        {"ordinary", [](PageSpec& s, int i) { s.pointSize = 10 + 2 * (i % 3); }},
        {"small_print", [](PageSpec& s, int i) { s.pointSize = 7 + (i % 2); }},
        {"dpi150",
         [](PageSpec& s, int i) {
             s.dpi = 150;
             s.pointSize = 8 + 2 * (i % 3);
         }},
        {"grey40",
         [](PageSpec& s, int i) {
             s.ink = ink::grey40;
             s.pointSize = 9 + (i % 3);
         }},
        {"grey25",
         [](PageSpec& s, int i) {
             s.ink = ink::grey25;
             s.pointSize = 9 + (i % 3);
         }},
        {"turned",
         [](PageSpec& s, int i) {
             s.turn = 90 * (1 + i % 3);
             s.pointSize = 10 + (i % 2);
         }},
        {"skewed",
         [](PageSpec& s, int i) {
             s.skew = (i % 2 ? -1 : 1) * (1.0 + (i % 3) * 0.5);
             s.pointSize = 9 + (i % 3);
         }},
        {"noisy",
         [](PageSpec& s, int i) {
             s.noisy = true;
             s.dpi = i % 2 ? 150 : 300;
             s.pointSize = 9 + (i % 3);
         }},
    };
    QList<PageClass> out;
    unsigned seed = 1;
    for (const Variation& v : variations) {
        PageClass c{v.name, {}};
        for (int i = 0; i < n; ++i) {
            PageSpec s;
            s.family = kFamilies[i % kFamilies.size()];
            s.layout = kLayouts[i % kLayouts.size()];
            s.number = i + 2;
            s.seed = seed++;
            v.vary(s, i);
            c.pages.append(s);
        }
        out.append(c);
    }
    return out;
}

// The words of a document.
QStringList documentWords(const ExtractedDocument& doc) {
    QStringList lines;
    for (const Block& b : doc.blocks)
        lines.append(b.text);
    return wordsOf(lines);
}

// The lines of a page as the PDF reader gives them: a page number on its own
// ("4", "Page 4") left out, one with other words ("p. 4") kept.
QStringList documentLines(QStringList lines) {
    if (!lines.isEmpty() && PDFReader::isPageNumber(lines.last()))
        lines.removeLast();
    return lines;
}

// The scan as a PDF page of its own size with no text layer.
QByteArray scanPdf(const QImage& image) {
    const double dpi = image.dotsPerMeterX() * 0.0254;
    const QSizeF inches(image.width() / dpi, image.height() / dpi);
    return bench::pdfOfPages(QPageSize(inches, QPageSize::Inch), 1, [&](QPainter& painter, int) {
        painter.drawImage(QRectF(0, 0, inches.width() * 72, inches.height() * 72), image);
    });
}

// This system's recognition of a page image, as the PDF reader asks for it.
QStringList ourWords(const QImage& image) {
    const OCRKit::OCRSettings settings{
        .level = OCRKit::OCRSettings::Level::accurate, .languageCorrection = true, .candidates = 1};
    const OCR::PageReading reading = OCR::readUpright(
        image, settings, true, PDFReader::limits::maxRereads,
        PDFReader::limits::recoveredConfidenceFloor, OCR::textGap, &OCR::plainPerform);
    if (!reading.legible)
        return {};
    QStringList lines;
    for (const OCRKit::OCRLine& l : reading.result.lines)
        lines.append(l.text);
    return wordsOf(lines);
}

// What the tesseract command reads on the image file, or nothing when it
// cannot run.
std::optional<QStringList> cliWords(const QString& file, const QStringList& options) {
    QProcess tesseract;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    tesseract.setProcessEnvironment(env);
    tesseract.start(QStringLiteral("tesseract"),
                    QStringList{file, QStringLiteral("stdout")} + options);
    if (!tesseract.waitForFinished(-1) || tesseract.exitStatus() != QProcess::NormalExit ||
        tesseract.exitCode() != 0)
        return std::nullopt;
    return wordsOf(QString::fromUtf8(tesseract.readAllStandardOutput()).split(u'\n'));
}

// Whether the tesseract command is there to compare with; without it the
// command's columns would read as perfect scores over no pages.
bool cliRuns() {
    QProcess tesseract;
    tesseract.start(QStringLiteral("tesseract"), {QStringLiteral("--version")});
    if (tesseract.waitForFinished(-1) && tesseract.exitStatus() == QProcess::NormalExit &&
        tesseract.exitCode() == 0)
        return true;
    std::printf("# the tesseract command did not run (Debian's tesseract-ocr): its columns are "
                "left out\n");
    return false;
}

// Processor time of the processes this one has waited for, in ms.
double childrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Tally {
    WordScore score;
    double ms = 0;    // on the wall
    double cpuMs = 0; // processor time, steadier on a busy machine
    int pages = 0;

    void add(const WordScore& s, double pageMs, double pageCpuMs) {
        score += s;
        ms += pageMs;
        cpuMs += pageCpuMs;
        ++pages;
    }
    Tally& operator+=(const Tally& o) {
        score += o.score;
        ms += o.ms;
        cpuMs += o.cpuMs;
        pages += o.pages;
        return *this;
    }
};

void print(const char* reader, const char* cls, const Tally& t) {
    std::printf("%s_%s_word_recall=%.4f\n", reader, cls, t.score.recall());
    std::printf("%s_%s_figure_recall=%.4f\n", reader, cls, t.score.figureRecall());
    std::printf("%s_%s_precision=%.4f\n", reader, cls, t.score.precision());
    std::printf("%s_%s_ms_per_page=%.0f\n", reader, cls, t.pages ? t.ms / t.pages : 0.0);
    std::printf("%s_%s_cpu_ms_per_page=%.0f\n", reader, cls, t.pages ? t.cpuMs / t.pages : 0.0);
}

// The figures a page's reading missed and the words it read wrongly.
void report(const char* cls, qsizetype page, const char* how, const WordScore& s) {
    if (!s.missedFigures.isEmpty())
        std::printf("# %s page %lld%s missed: %s\n", cls, static_cast<long long>(page), how,
                    qPrintable(s.missedFigures.join(u' ')));
    if (!s.wrongWords.isEmpty())
        std::printf("# %s page %lld%s read wrongly: %s\n", cls, static_cast<long long>(page), how,
                    qPrintable(s.wrongWords.join(u' ')));
}

// Whether the comparison reports exactly the planted edits: as many changes
// as edits, and each edit's old and new text among a change's deleted and
// inserted segments.
struct PairOutcome {
    int changes = 0;
    int found = 0; // planted edits reported
};

PairOutcome comparePair(const ScanPage& original, const ScanPage& revised) {
    const ExtractedDocument a =
        PDFReader::read(scanPdf(original.image), QStringLiteral("original.pdf"), true);
    const ExtractedDocument b =
        PDFReader::read(scanPdf(revised.image), QStringLiteral("revised.pdf"), true);
    const Comparison c = Comparer::compare(a, b, CompareOptions{});
    PairOutcome out;
    out.changes = int(c.changes().size());
    for (const Edit& e : revised.edits) {
        const bool reported =
            std::any_of(c.changes().begin(), c.changes().end(), [&](const Change& ch) {
                const ChangedText text = changedText(ch);
                return text.deleted.contains(e.before) && text.inserted.contains(e.after);
            });
        out.found += reported;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    runOnOneRecognitionThread(argv);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int perClass = int(optionValue(args, "--pages", 3));
    const int pairs = int(optionValue(args, "--pairs", 16));
    const bool cli = !args.contains(QStringLiteral("--no-cli")) && cliRuns();
    const bool verbose = args.contains(QStringLiteral("--verbose"));
    const qsizetype only = args.indexOf(QStringLiteral("--class"));
    const qsizetype keep = args.indexOf(QStringLiteral("--keep"));

    QTemporaryDir temp;
    const QString folder = keep >= 0 ? args.value(keep + 1) : temp.path();
    QDir().mkpath(folder);

    Tally oursAll, documentAll, cliAll, sparseAll;
    for (const PageClass& c : pageClasses(perClass)) {
        if (only >= 0 && args.value(only + 1) != QLatin1String(c.name))
            continue;
        Tally ours, document, plain, sparse;
        for (qsizetype i = 0; i < c.pages.size(); ++i) {
            const ScanPage page = makePage(c.pages[i]);
            const QStringList truth = wordsOf(page.lines);
            const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, c.name).arg(i);
            page.image.save(file);

            QStringList read;
            const double cpu = threadCpuMs();
            const double ms = wallMs([&] { read = ourWords(page.image); });
            const WordScore s = score(truth, read);
            ours.add(s, ms, threadCpuMs() - cpu);
            if (verbose)
                report(c.name, i, "", s);
            // Through the PDF reader, as a user's scan arrives: drawn again at
            // its resolution for recognition, page numbers standing alone
            // left out of the document's text.
            ExtractedDocument doc;
            const double docCpu = threadCpuMs();
            const double docMs = wallMs([&] {
                doc = PDFReader::read(scanPdf(page.image), QStringLiteral("scan.pdf"), true,
                                      &OCR::plainPerform, 1);
            });
            const WordScore d = score(wordsOf(documentLines(page.lines)), documentWords(doc));
            document.add(d, docMs, threadCpuMs() - docCpu);
            if (verbose)
                report(c.name, i, " through the PDF reader", d);
            if (cli) {
                std::optional<QStringList> words;
                double cpu = childrenCpuMs();
                const double plainMs = wallMs([&] { words = cliWords(file, {}); });
                if (words)
                    plain.add(score(truth, *words), plainMs, childrenCpuMs() - cpu);
                cpu = childrenCpuMs();
                const double sparseMs = wallMs([&] {
                    words = cliWords(file, {QStringLiteral("--psm"), QStringLiteral("11")});
                });
                if (words)
                    sparse.add(score(truth, *words), sparseMs, childrenCpuMs() - cpu);
            }
        }
        print("ours", c.name, ours);
        print("ours_pdf", c.name, document);
        oursAll += ours;
        documentAll += document;
        if (cli) {
            print("cli", c.name, plain);
            print("cli_psm11", c.name, sparse);
            cliAll += plain;
            sparseAll += sparse;
        }
        std::fflush(stdout);
    }
    print("ours", "all", oursAll);
    print("ours_pdf", "all", documentAll);
    if (cli) {
        print("cli", "all", cliAll);
        print("cli_psm11", "all", sparseAll);
    }

    // Pairs of scans with k planted changes, one class after another, read
    // as PDF files and compared.
    const QList<PageClass> classes = pageClasses(1);
    int exact = 0;
    for (int i = 0; i < pairs; ++i) {
        const PageClass& c = classes[i % classes.size()];
        PageSpec spec = c.pages.first();
        spec.layout = kLayouts[i % kLayouts.size()];
        spec.seed += 1000 * unsigned(1 + i / classes.size());
        const int k = 1 + i % 4;
        const ScanPage original = makePage(spec);
        const ScanPage revised = makeRevisedPage(spec, k);
        const PairOutcome o = comparePair(original, revised);
        const bool right = o.changes == int(revised.edits.size()) && o.found == o.changes;
        exact += right;
        if (verbose || !right) {
            QStringList planted;
            for (const Edit& e : revised.edits)
                planted.append(e.before + QStringLiteral("→") + e.after);
            std::printf("# pair %d (%s): planted %s; reported %d changes, %d of the planted\n", i,
                        c.name, qPrintable(planted.join(QStringLiteral(", "))), o.changes, o.found);
        }
    }
    std::printf("pairs=%d\npairs_exact=%d\n", pairs, exact);
    return 0;
}
