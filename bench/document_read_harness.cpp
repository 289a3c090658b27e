// Measures reading two documents through the document reader, the way the
// application reads a pair: each file alone, then both at once on two
// threads. Prints one key=value line per figure, the best of --runs runs
// (3 unless told), so runs can be compared by scripts.
//
//   document_read_harness original.docx revised.docx [--runs 5] [--only together]
//
// --only alone|together measures one of the two, for profiling; --digest
// prints a digest of each read document (every block, page and note), so
// two builds can be shown to read the files alike.

#include "Measure.h"
#include "base/ProcessStart.h"
#include "files/DocumentReader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>

using namespace vellumet;
using namespace vellumet::bench;

namespace {

// The blocks of a file read as the application reads it; these are text
// files and documents with a text layer, so recognition stays off.
qsizetype blocksIn(const QString& path) {
    constexpr bool kRecognise = false;
    return DocumentReader::read(path, kRecognise).blocks.size();
}

// A digest of every field of a read document.
QByteArray digestOf(const QString& path) {
    constexpr bool kRecognise = false;
    const ExtractedDocument doc = DocumentReader::read(path, kRecognise);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << doc.name << rawValue(doc.format) << doc.pageCount << doc.pageCountIsEstimate
        << doc.ocrPages << doc.notes << qint64(doc.blocks.size());
    for (const Block& b : doc.blocks)
        out << b.id << int(b.kind.kind) << b.kind.table << b.kind.row << b.kind.column << b.text
            << b.page << b.paragraph << b.ocr;
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

int main(int argc, char** argv) {
    // Set up as compare_harness sets it, so both read the same way.
    ProcessStart::prepare(argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args[0].startsWith(u"--") || args[1].startsWith(u"--")) {
        std::fprintf(stderr, "usage: document_read_harness ORIGINAL REVISED [--runs N] "
                             "[--only alone|together]\n");
        return 2;
    }
    const QString oldPath = args[0];
    const QString newPath = args[1];
    const int runs = std::max(1, int(optionValue(args, "--runs", 3)));
    const QString only = optionText(args, "--only");
    constexpr double kNever = std::numeric_limits<double>::infinity();
    double oldBest = kNever;
    double newBest = kNever;
    double togetherBest = kNever;
    qsizetype oldBlocks = 0;
    qsizetype newBlocks = 0;

    try {
        for (int run = 0; run < runs; ++run) {
            if (only != u"together") {
                oldBest = std::min(oldBest, wallMs([&] { oldBlocks = blocksIn(oldPath); }));
                newBest = std::min(newBest, wallMs([&] { newBlocks = blocksIn(newPath); }));
            }
            if (only != u"alone") {
                togetherBest = std::min(togetherBest, wallMs([&] {
                                            std::exception_ptr failure;
                                            std::jthread second([&] {
                                                try {
                                                    newBlocks = blocksIn(newPath);
                                                } catch (...) {
                                                    failure = std::current_exception();
                                                }
                                            });
                                            oldBlocks = blocksIn(oldPath);
                                            second.join();
                                            if (failure)
                                                std::rethrow_exception(failure);
                                        }));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error=%s\n", e.what());
        return 1;
    }
    if (args.contains(QStringLiteral("--digest")))
        std::printf("digest_old=%s\ndigest_new=%s\n", digestOf(oldPath).constData(),
                    digestOf(newPath).constData());
    if (oldBest != kNever)
        std::printf("read_old_ms=%.1f\nread_new_ms=%.1f\n", oldBest, newBest);
    if (togetherBest != kNever)
        std::printf("read_together_ms=%.1f\n", togetherBest);
    std::printf("blocks_old=%lld\nblocks_new=%lld\nruns=%d\npeak_rss_kib=%ld\n",
                static_cast<long long>(oldBlocks), static_cast<long long>(newBlocks), runs,
                peakResidentKiB());
    return 0;
}
