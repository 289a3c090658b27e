// Throughput of the streaming XML events on a 100 MB worksheet-like entry,
// inflated and parsed piece by piece, beside plain inflate and a byte scan
// of the same XML in the same run; then two such packages read at once, one
// per thread, as a comparison of two workbooks reads them. Prints one
// key=value line per figure (MB/s are of unpacked XML, best of three runs).
//
//   bench_xml [--megabytes 100]

#include "Measure.h"
#include "xml/XMLEvents.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <thread>

using namespace vellumet;

namespace {

constexpr int kRuns = 3;

// Cells as Excel writes them: references, styles, shared-string and number
// values, twenty to a row.
QByteArray worksheet(qsizetype bytes) {
    QByteArray d = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                   "2006/main\"><sheetData>";
    d.reserve(bytes + 4096);
    for (int row = 1; d.size() < bytes; ++row) {
        d += "<row r=\"" + QByteArray::number(row) + "\" spans=\"1:20\">";
        for (int col = 0; col < 20; ++col) {
            const QByteArray ref = QByteArray(1, char('A' + col)) + QByteArray::number(row);
            if (col % 3 == 0)
                d +=
                    "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(row % 500) + "</v></c>";
            else
                d += "<c r=\"" + ref + "\" s=\"2\"><v>" + QByteArray::number(row * 1.25 + col) +
                     "</v></c>";
        }
        d += "</row>";
    }
    return d + "</sheetData></worksheet>";
}

class Empty final : public XMLHandler {
public:
    void startElement(const XMLElement&) override {}
    void characters(std::string_view) override {}
    void endElement(const XMLElement&) override {}
};

// What a worksheet reader looks at: the c elements' attributes, compared as
// bytes, and the text of v.
class Cells final : public XMLHandler {
public:
    size_t cells = 0;
    size_t valueBytes = 0;
    size_t shared = 0;
    bool inValue = false;

    void startElement(const XMLElement& e) override {
        const std::string_view name = e.localName();
        if (name == "c") {
            ++cells;
            shared += e.attribute("t") == "s";
            valueBytes += e.attribute("r").value_or("").size();
        } else if (name == "v") {
            inValue = true;
        }
    }
    void characters(std::string_view text) override {
        if (inValue)
            valueBytes += text.size();
    }
    void endElement(const XMLElement&) override { inValue = false; }
};

// The best time of kRuns runs, in seconds.
double best(const std::function<void()>& run) {
    return bench::bestWallMs(kRuns, run) / 1e3;
}

// Unpacks and parses the one entry of `package` into `handler`.
void readEntry(const QByteArray& package, XMLHandler& handler) {
    const QList<ZipReader::Entry> entries = ZipReader::entries(package);
    XMLStreamParser parser(handler);
    ZipReader::stream(entries.first(), package, [&](QByteArrayView piece) { parser.feed(piece); });
    parser.finish();
}

} // namespace

int main(int argc, char** argv) {
    qsizetype megabytes = 100;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--megabytes") == 0)
            megabytes = std::atoi(argv[i + 1]);

    const QByteArray xml = worksheet(megabytes * 1000 * 1000);
    const QByteArray package =
        ZipWriter::archive({{QStringLiteral("xl/worksheets/sheet1.xml"), xml}});
    const double mb = double(xml.size()) / 1e6;

    size_t sink = 0;
    const double scan = best([&] {
        const char* p = xml.constData();
        const char* const end = p + xml.size();
        size_t tags = 0;
        while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p))))) {
            ++tags;
            ++p;
        }
        sink += tags;
    });
    const double inflate = best([&] {
        const QList<ZipReader::Entry> entries = ZipReader::entries(package);
        ZipReader::stream(entries.first(), package,
                          [&](QByteArrayView piece) { sink += size_t(piece.size()); });
    });
    const double events = best([&] {
        Empty handler;
        readEntry(package, handler);
    });
    size_t cells = 0;
    const double cellEvents = best([&] {
        Cells handler;
        readEntry(package, handler);
        cells = handler.cells;
    });
    const QByteArray second = package;
    const double twoThreads = best([&] {
        std::thread other([&] {
            Cells handler;
            readEntry(second, handler);
        });
        Cells handler;
        readEntry(package, handler);
        other.join();
    });

    std::printf("xml_mb=%.1f\n", mb);
    std::printf("compressed_mb=%.1f\n", double(package.size()) / 1e6);
    std::printf("cells=%zu\n", cells);
    std::printf("byte_scan_mb_s=%.0f\n", mb / scan);
    std::printf("inflate_mb_s=%.0f\n", mb / inflate);
    std::printf("inflate_events_mb_s=%.0f\n", mb / events);
    std::printf("inflate_cells_mb_s=%.0f\n", mb / cellEvents);
    std::printf("events_to_inflate=%.2f\n", inflate / events);
    std::printf("events_to_byte_scan=%.3f\n", scan / events);
    std::printf("two_threads_s=%.2f\n", twoThreads);
    std::printf("two_threads_mb_s=%.0f\n", 2 * mb / twoThreads);
    return sink == 0 ? 1 : 0;
}
