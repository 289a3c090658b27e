// Measures a document comparison: either two generated documents of N
// paragraphs with given edit and move rates, or two real files read through
// the document reader. Prints one key=value line per figure, so runs can be
// compared by scripts.
//
//   compare_harness --paragraphs 20000 --edits 0.02 --moves 0.001 --seed 1
//   compare_harness --paragraphs 20000 --unrelated      (no paragraph in common)
//   compare_harness --changed 50000   (50,000 paragraphs, every one edited)
//   compare_harness --legal 50000     (50,000 changes over a small vocabulary)
//   compare_harness original.docx revised.docx [--ocr] [--together]
// --words also prints the word counts of both documents. --together reads
// the two files at once on two threads, as the application does, and
// prints read_together_ms instead of each read's time; with files, total_ms
// is the reading and the comparison together. --repeat N compares N times
// and prints the best time; --digest prints a digest of the whole result.
// Generated pairs with --moves also print moves_planted and moves_found: the
// paragraphs the generator moved, and those the comparison reports moved.
//
// Peers are timed as whole processes, so this one loads only what reading
// Word and text files needs: it reads them through the readers the document
// reader hands them to, and starts compare_harness_pdf (the same harness with
// the PDF reader and text recognition linked in) for any other file or --ocr.

#include "Measure.h"
#include "base/ProcessStart.h"
#include "compare/Comparer.h"
#include "document/PlainText.h"
#include "docx/DocxReader.h"
#include "files/FileBytes.h"
#ifdef VELLUMET_HARNESS_PDF
#include "files/DocumentReader.h"
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>
#include <unistd.h>

using namespace vellumet;
using namespace vellumet::bench;

namespace {

// Words per generated paragraph: about 400,000 words for 20,000 paragraphs.
constexpr int kWordsPerParagraph = 20;
// Distinct generated words; large enough that paragraphs rarely repeat.
constexpr int kVocabulary = 20000;

QString word(std::mt19937& rng) {
    static const char* syllables[] = {"ka",  "lo",  "mer", "tin", "sa",  "ve",  "ro",  "dun",
                                      "pel", "qui", "bra", "zo",  "nef", "tor", "ali", "ush"};
    std::uniform_int_distribution<int> pick(0, kVocabulary - 1);
    int n = pick(rng);
    QString w;
    do {
        w += QLatin1String(syllables[n % 16]);
        n /= 16;
    } while (n > 0);
    return w;
}

QString paragraph(std::mt19937& rng) {
    QStringList words;
    for (int k = 0; k < kWordsPerParagraph; ++k)
        words.append(word(rng));
    return words.join(u' ') + u'.';
}

// Edits one paragraph lightly: a word replaced, inserted or removed.
QString edited(const QString& text, std::mt19937& rng) {
    QStringList words = text.split(u' ');
    std::uniform_int_distribution<int> at(0, int(words.size()) - 1);
    switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
    case 0:
        words[at(rng)] = word(rng);
        break;
    case 1:
        words.insert(at(rng), word(rng));
        break;
    default:
        if (words.size() > 1)
            words.removeAt(at(rng));
        break;
    }
    return words.join(u' ');
}

// The pair of --changed: N one-sentence clauses, each with its fee changed,
// so no paragraph is kept and the whole documents are one gap (the printing
// bench's report).
std::pair<QStringList, QStringList> changedPair(int changes) {
    QStringList before;
    QStringList after;
    for (int i = 0; i < changes; ++i) {
        before << QStringLiteral("Clause %1 sets the fee at %2 dollars.").arg(i).arg(i % 97);
        after << QStringLiteral("Clause %1 sets the fee at %2 dollars.").arg(i).arg(i % 97 + 1);
    }
    return {before, after};
}

// The pair of --legal: every paragraph between two changes is kept, and the
// changes cycle through a number edited, inserted, deleted and moved
// paragraphs, all of 40 words drawn from 28 words of legal prose, with a
// short paragraph every 50 rows (the window benches' comparison). Every
// paragraph shares most words with every other, which no rare-word filter
// can cut.
std::pair<QStringList, QStringList> legalPair(int changes, std::mt19937& rng) {
    static const char* vocabulary[] = {
        "lease",  "tenant",   "premises",  "shall",  "payment", "term",      "notice",
        "party",  "rent",     "agreement", "within", "days",    "written",   "consent",
        "repair", "landlord", "schedule",  "clause", "deposit", "insurance", "the",
        "of",     "and",      "to",        "any",    "under",   "such",      "for"};
    constexpr int kWords = 40;
    constexpr int kHeadingEvery = 50;
    const auto words = [&](int count) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << QLatin1String(vocabulary[rng() % std::size(vocabulary)]);
        return out.join(u' ');
    };
    QStringList before;
    QStringList after;
    qsizetype rows = 0;
    for (int c = 0; c < changes; ++c) {
        const QString same = rows % kHeadingEvery == 0 ? words(4) : words(kWords);
        before << same;
        after << same;
        ++rows;
        const QString head = words(kWords / 2);
        const QString tail = words(kWords / 2);
        switch (c % 4) {
        case 0:
            before << head + QStringLiteral(" 1,200 ") + tail;
            after << head + QStringLiteral(" 1,350 ") + tail;
            ++rows;
            break;
        case 1:
            after << head + u' ' + tail;
            ++rows;
            break;
        case 2:
            before << head + u' ' + tail;
            ++rows;
            break;
        default: {
            const QString kept = words(kWords);
            before << head + u' ' + tail << kept;
            after << kept << head + u' ' + tail;
            rows += 3;
            break;
        }
        }
    }
    return {before, after};
}

ExtractedDocument documentOf(const QStringList& paragraphs, const QString& name) {
    QList<Block> blocks;
    blocks.reserve(paragraphs.size());
    for (int i = 0; i < paragraphs.size(); ++i)
        blocks.append(Block{i, BlockKind::paragraph(), paragraphs[i], 1 + i / 40, i + 1, false});
    return ExtractedDocument(name, SourceFormat::text, blocks, 1 + int(paragraphs.size()) / 40,
                             true, {}, {});
}

void printCounts(const Comparison& c) {
    const Counts n = c.counts();
    std::printf("rows=%lld\nchanges=%d\ninserted=%d\ndeleted=%d\nmodified=%d\nmoved=%d\n"
                "numbers=%d\n",
                static_cast<long long>(c.rows().size()), n.total(), n.inserted, n.deleted,
                n.modified, n.moved, n.numbers);
}

// The moves the generator planted, and how many of them the comparison
// reports as unedited moves of the very paragraph.
void printPlantedMoves(const Comparison& c, const QSet<QString>& planted) {
    int found = 0;
    for (const Change& change : c.changes())
        if (change.kind == Change::Kind::moved && !change.movedAndEdited() &&
            planted.contains(change.new_->text))
            ++found;
    std::printf("moves_planted=%lld\nmoves_found=%d\n", static_cast<long long>(planted.size()),
                found);
}

#ifdef VELLUMET_HARNESS_PDF
ExtractedDocument readDocument(const QString& path, bool ocr) {
    return DocumentReader::read(path, ocr);
}
#else
bool isWordFile(const QString& extension) {
    return extension == u"docx" || extension == u"docm" || extension == u"dotx";
}

bool isTextFile(const QString& extension) {
    return extension == u"txt" || extension == u"text" || extension == u"md";
}

// Whether this harness reads the file itself: Word and text files, by the
// extensions the document reader gives to the same readers.
bool readsItself(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    return isWordFile(extension) || isTextFile(extension);
}

ExtractedDocument readDocument(const QString& path, bool /*ocr*/) {
    const QFileInfo info(path);
    if (isWordFile(info.suffix().toLower()))
        return DocxReader::read(readFileBytes(path), info.fileName());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadError(file.errorString());
    return PlainText::read(file, info.fileName());
}
#endif

// One number for every row and change (blocks, roles, segments, number
// changes): two builds that print the same digest gave the same comparison.
size_t digestOf(const Comparison& c) {
    size_t h = 0;
    for (const Row& r : c.rows())
        h = qHashMulti(h, r);
    for (const Change& change : c.changes())
        h = qHashMulti(h, change,
                       qHashRange(change.numberChanges.begin(), change.numberChanges.end()));
    return h;
}

} // namespace

int main(int argc, char** argv) {
    ProcessStart::prepare(argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
#ifndef VELLUMET_HARNESS_PDF
    const bool files = !args.isEmpty() && !args[0].startsWith(u"--");
    if (files && (args.contains(QStringLiteral("--ocr")) || !readsItself(args[0]) ||
                  (args.size() > 1 && !readsItself(args[1])))) {
        const QByteArray pdfHarness = QFile::encodeName(QCoreApplication::applicationDirPath() +
                                                        QStringLiteral("/compare_harness_pdf"));
        execv(pdfHarness.constData(), argv);
        std::fprintf(stderr, "error=cannot start %s\n", pdfHarness.constData());
        return 1;
    }
#endif
    QElapsedTimer timer;
    std::optional<double> readMs; // files only
    ExtractedDocument old;
    ExtractedDocument revised;
    QSet<QString> planted; // generated paragraphs moved unchanged

    if (!args.isEmpty() && !args[0].startsWith(u"--")) {
        if (args.size() < 2) {
            std::fprintf(stderr, "usage: compare_harness ORIGINAL REVISED [--ocr]\n");
            return 2;
        }
        const bool ocr = args.contains(QStringLiteral("--ocr"));
        try {
            if (args.contains(QStringLiteral("--together"))) {
                timer.start();
                std::exception_ptr failure;
                std::jthread second([&] {
                    try {
                        revised = readDocument(args[1], ocr);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                });
                old = readDocument(args[0], ocr);
                second.join();
                if (failure)
                    std::rethrow_exception(failure);
                readMs = timer.nsecsElapsed() / 1e6;
                std::printf("read_together_ms=%.1f\n", *readMs);
            } else {
                timer.start();
                old = readDocument(args[0], ocr);
                const double oldMs = timer.nsecsElapsed() / 1e6;
                std::printf("read_old_ms=%.1f\n", oldMs);
                timer.start();
                revised = readDocument(args[1], ocr);
                const double newMs = timer.nsecsElapsed() / 1e6;
                std::printf("read_new_ms=%.1f\n", newMs);
                readMs = oldMs + newMs;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error=%s\n", e.what());
            return 1;
        }
    } else if (args.contains(QStringLiteral("--changed")) ||
               args.contains(QStringLiteral("--legal"))) {
        const bool legal = args.contains(QStringLiteral("--legal"));
        const int changes = int(optionValue(args, legal ? "--legal" : "--changed", 50000));
        std::mt19937 rng(unsigned(optionValue(args, "--seed", 2024)));
        std::printf("%s=%d\n", legal ? "legal" : "changed", changes);
        timer.start();
        const auto [before, after] = legal ? legalPair(changes, rng) : changedPair(changes);
        old = documentOf(before, "original");
        revised = documentOf(after, "revised");
        std::printf("generate_ms=%.1f\n", timer.nsecsElapsed() / 1e6);
    } else {
        const int n = int(optionValue(args, "--paragraphs", 20000));
        const double editRate = optionValue(args, "--edits", 0.02);
        const double moveRate = optionValue(args, "--moves", 0.0);
        std::mt19937 rng(unsigned(optionValue(args, "--seed", 1)));
        std::uniform_real_distribution<double> chance(0, 1);

        QStringList before;
        for (int i = 0; i < n; ++i)
            before.append(paragraph(rng));
        QStringList after;
        QStringList movedAway;
        const bool unrelated = args.contains(QStringLiteral("--unrelated"));
        for (const QString& p : before) {
            if (unrelated) {
                after.append(paragraph(rng));
                continue;
            }
            const double r = chance(rng);
            if (r < moveRate) {
                movedAway.append(p);
            } else if (r < moveRate + editRate / 3) {
                after.append(edited(p, rng));
            } else if (r < moveRate + 2 * editRate / 3) {
                after.append(paragraph(rng)); // replaced by new text
            } else if (r < moveRate + editRate) {
                after.append(p);
                after.append(paragraph(rng)); // inserted
            } else {
                after.append(p);
            }
        }
        for (const QString& p : movedAway) {
            after.insert(std::uniform_int_distribution<qsizetype>(0, after.size())(rng), p);
            planted.insert(p);
        }

        std::printf("paragraphs=%d\nedit_rate=%g\nmove_rate=%g\nunrelated=%d\n", n, editRate,
                    moveRate, unrelated ? 1 : 0);
        timer.start();
        old = documentOf(before, "original");
        revised = documentOf(after, "revised");
        std::printf("generate_ms=%.1f\n", timer.nsecsElapsed() / 1e6);
    }
    // Counting words takes a tenth of a real pair's run: only when asked,
    // so the wall time of a run is reading and comparing.
    if (args.contains(QStringLiteral("--words")))
        std::printf("words_old=%lld\nwords_new=%lld\n", static_cast<long long>(old.wordCount()),
                    static_cast<long long>(revised.wordCount()));

    // --repeat N compares N times and prints the best: a shared machine
    // slows single runs by half and more.
    const int repeats = std::max(1, int(optionValue(args, "--repeat", 1)));
    double bestMs = 0;
    double bestCpuMs = 0;
    std::optional<Comparison> c;
    for (int r = 0; r < repeats; ++r) {
        c.reset();
        timer.start();
        const double cpuBefore = threadCpuMs();
        c = Comparer::compare(old, revised, CompareOptions());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs() - cpuBefore;
        bestMs = r == 0 ? ms : std::min(bestMs, ms);
        bestCpuMs = r == 0 ? cpuMs : std::min(bestCpuMs, cpuMs);
    }
    std::printf("compare_ms=%.1f\n", bestMs);
    std::printf("compare_cpu_ms=%.1f\n", bestCpuMs);
    if (readMs)
        std::printf("total_ms=%.1f\n", *readMs + bestMs);
    std::printf("peak_rss_kib=%ld\n", peakResidentKiB());
    printCounts(*c);
    if (!planted.isEmpty())
        printPlantedMoves(*c, planted);
    if (args.contains(QStringLiteral("--digest")))
        std::printf("digest=%zx\n", digestOf(*c));
    // The process's memory goes back whole, as a command-line tool's does:
    // freeing the documents and the comparison piece by piece first would
    // only add their teardown to a run timed as a whole process.
    std::fflush(stdout);
    std::_Exit(0);
}
