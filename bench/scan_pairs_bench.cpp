// Scanned business pages read twice: for every page of a set made by
// make_scan_pairs.py (LibreOffice prints scanned three times: the original,
// a revision with planted edits, the original again with other noise), each
// scan is read by the PDF reader with recognition on, the two scans of the
// original are compared (they should report no change) and the original
// against the revision (exactly its planted edits). Prints key=value figures
// per class of page and overall: unchanged pairs and the changes they
// report, changed pairs that report exactly their edits, word recall and
// precision of the original's readings against its print, and the time per
// page.
//
//   scan_pairs_bench DIR [--class NAME] [--verbose] [--cache FOLDER]
//
// With --cache, what the recognizer returns is kept in FOLDER and taken from
// there on later runs (see RecognitionCache.h); the times are then no
// recognizer's.
//
// Recognition runs on one thread with OMP_THREAD_LIMIT=1 (the harness sets
// it and starts itself again when the environment lacks it), so the time
// per page is one core's.

#include "Measure.h"
#include "RecognitionCache.h"
#include "ScanBench.h"
#include "ScanPages.h"
#include "compare/Comparer.h"
#include "pdf/PDFReader.h"
#include "text-recognition/ocr/OCRReader.h"

#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace vellumet;
using namespace vellumet::bench;
using namespace vellumet::bench::scans;
namespace OCR = OCRKit::OCRReader;

namespace {

struct Planted {
    QString before;
    QString after;
};

struct PageSet {
    QString name;
    QString cls;
    QList<Planted> edits;
};

QList<PageSet> manifest(const QString& dir) {
    QFile f(dir + QStringLiteral("/manifest.tsv"));
    QList<PageSet> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList cells = line.split(u'\t');
        if (cells.size() < 3)
            continue;
        PageSet p{cells[0], cells[1], {}};
        if (cells.size() > 3)
            for (const QString& e : cells[3].split(u'|', Qt::SkipEmptyParts)) {
                const qsizetype arrow = e.indexOf(QStringLiteral("=>"));
                if (arrow > 0)
                    p.edits.append({e.left(arrow), e.mid(arrow + 2)});
            }
        out.append(p);
    }
    return out;
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList documentWords(const ExtractedDocument& doc) {
    QStringList lines;
    for (const Block& b : doc.blocks)
        lines.append(b.text);
    return wordsOf(lines);
}

struct Tally {
    int unchangedPairs = 0;
    int unchangedClean = 0;   // unchanged pairs that report no change
    int unchangedChanges = 0; // changes reported on unchanged pairs
    int changedPairs = 0;
    int changedExact = 0; // changed pairs that report exactly their edits
    int planted = 0;
    int plantedFound = 0;
    int extraChanges = 0; // changes beyond the planted ones on changed pairs
    WordScore words;
    double cpuMs = 0;
    double wallMs = 0;
    int pages = 0;

    Tally& operator+=(const Tally& o) {
        unchangedPairs += o.unchangedPairs;
        unchangedClean += o.unchangedClean;
        unchangedChanges += o.unchangedChanges;
        changedPairs += o.changedPairs;
        changedExact += o.changedExact;
        planted += o.planted;
        plantedFound += o.plantedFound;
        extraChanges += o.extraChanges;
        words += o.words;
        cpuMs += o.cpuMs;
        wallMs += o.wallMs;
        pages += o.pages;
        return *this;
    }
};

void print(const QString& cls, const Tally& t) {
    const QByteArray c = cls.toUtf8();
    std::printf("%s_unchanged_pairs=%d\n", c.constData(), t.unchangedPairs);
    std::printf("%s_unchanged_pairs_clean=%d\n", c.constData(), t.unchangedClean);
    std::printf("%s_unchanged_changes=%d\n", c.constData(), t.unchangedChanges);
    std::printf("%s_changed_pairs=%d\n", c.constData(), t.changedPairs);
    std::printf("%s_changed_pairs_exact=%d\n", c.constData(), t.changedExact);
    std::printf("%s_planted_found=%d/%d\n", c.constData(), t.plantedFound, t.planted);
    std::printf("%s_extra_changes=%d\n", c.constData(), t.extraChanges);
    std::printf("%s_word_recall=%.4f\n", c.constData(), t.words.recall());
    std::printf("%s_figure_recall=%.4f\n", c.constData(), t.words.figureRecall());
    std::printf("%s_precision=%.4f\n", c.constData(), t.words.precision());
    std::printf("%s_cpu_ms_per_page=%.0f\n", c.constData(), t.pages ? t.cpuMs / t.pages : 0.0);
    std::printf("%s_ms_per_page=%.0f\n", c.constData(), t.pages ? t.wallMs / t.pages : 0.0);
}

QString changeText(const Change& ch) {
    const ChangedText text = changedText(ch);
    return QStringLiteral("[-%1-][+%2+]").arg(text.deleted.left(80), text.inserted.left(80));
}

} // namespace

int main(int argc, char** argv) {
    runOnOneRecognitionThread(argv);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr,
                     "usage: scan_pairs_bench DIR [--class NAME] [--verbose] [--cache FOLDER]\n");
        return 2;
    }
    const QString dir = args.first();
    const bool verbose = args.contains(QStringLiteral("--verbose"));
    const qsizetype only = args.indexOf(QStringLiteral("--class"));
    const qsizetype cache = args.indexOf(QStringLiteral("--cache"));
    const OCR::Perform perform =
        cache >= 0 ? cachedPerform(args.value(cache + 1)) : OCR::Perform(&OCR::plainPerform);
    const QList<PageSet> pages = manifest(dir);
    if (pages.isEmpty()) {
        std::fprintf(stderr, "no manifest.tsv in %s\n", qPrintable(dir));
        return 2;
    }

    QMap<QString, Tally> classes;
    for (const PageSet& page : pages) {
        if (only >= 0 && args.value(only + 1) != page.cls)
            continue;
        Tally& t = classes[page.cls];
        ExtractedDocument read[3];
        const char tags[3] = {'a', 'b', 'c'};
        for (int i = 0; i < 3; ++i) {
            const QByteArray bytes =
                bytesOf(QStringLiteral("%1/%2-%3.pdf").arg(dir, page.name).arg(tags[i]));
            const double cpu = threadCpuMs();
            t.wallMs += wallMs([&] {
                read[i] = PDFReader::read(
                    bytes, page.name + u'-' + tags[i] + QStringLiteral(".pdf"), true, perform, 1);
            });
            t.cpuMs += threadCpuMs() - cpu;
            ++t.pages;
        }
        const QStringList truth = wordsOf(
            QString::fromUtf8(bytesOf(dir + u'/' + page.name + QStringLiteral(".truth.txt")))
                .split(u'\n'));
        t.words += score(truth, documentWords(read[0]));
        t.words += score(truth, documentWords(read[2]));

        const Comparison same = Comparer::compare(read[0], read[2], CompareOptions{});
        const int sameChanges = int(same.changes().size());
        ++t.unchangedPairs;
        t.unchangedClean += sameChanges == 0;
        t.unchangedChanges += sameChanges;

        const Comparison edited = Comparer::compare(read[0], read[1], CompareOptions{});
        const auto& changes = edited.changes();
        int found = 0;
        for (const Planted& e : page.edits)
            found += std::any_of(changes.begin(), changes.end(), [&](const Change& ch) {
                const auto [deleted, inserted] = changedText(ch);
                // An edit that only adds words has no deleted text of its own.
                const auto differs = [](const QString& whole, const QString& part) {
                    return part.isEmpty() || whole.contains(part);
                };
                // What the edit kept at either end is no change: the words
                // first (an edit that inserts words inside a phrase keeps
                // letters on both sides that a change shows with its own
                // words), then the characters of the words that differ.
                QStringList wordsBefore = e.before.split(u' ', Qt::SkipEmptyParts);
                QStringList wordsAfter = e.after.split(u' ', Qt::SkipEmptyParts);
                while (!wordsBefore.isEmpty() && !wordsAfter.isEmpty() &&
                       wordsBefore.front() == wordsAfter.front())
                    wordsBefore.removeFirst(), wordsAfter.removeFirst();
                while (!wordsBefore.isEmpty() && !wordsAfter.isEmpty() &&
                       wordsBefore.back() == wordsAfter.back())
                    wordsBefore.removeLast(), wordsAfter.removeLast();
                QString before = wordsBefore.join(u' '), after = wordsAfter.join(u' ');
                while (!before.isEmpty() && !after.isEmpty() && before.front() == after.front())
                    before.remove(0, 1), after.remove(0, 1);
                while (!before.isEmpty() && !after.isEmpty() && before.back() == after.back())
                    before.chop(1), after.chop(1);
                return differs(deleted, before) && differs(inserted, after) &&
                       !(deleted.isEmpty() && inserted.isEmpty());
            });
        ++t.changedPairs;
        t.planted += int(page.edits.size());
        t.plantedFound += found;
        const bool exact =
            int(changes.size()) == int(page.edits.size()) && found == int(changes.size());
        t.changedExact += exact;
        t.extraChanges += std::max(0, int(changes.size()) - found);
        if (verbose || sameChanges != 0 || !exact) {
            std::printf(
                "# %s: unchanged pair %d changes; changed pair %d changes, %d of %d planted\n",
                qPrintable(page.name), sameChanges, int(changes.size()), found,
                int(page.edits.size()));
            for (const Change& ch : same.changes())
                std::printf("#   same: %s\n", qPrintable(changeText(ch)));
            for (const Change& ch : changes)
                std::printf("#   edited: %s\n", qPrintable(changeText(ch)));
        }
        std::fflush(stdout);
    }
    Tally all;
    for (auto it = classes.cbegin(); it != classes.cend(); ++it) {
        print(it.key(), it.value());
        all += it.value();
    }
    print(QStringLiteral("all"), all);
    return 0;
}
