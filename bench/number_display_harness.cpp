// The display of numeric cells: a 100,000 × 20 workbook shows about a million
// of them, so each call must cost little beyond its result. Cells are raw
// values as worksheets hold them (integers, decimals, ratios, serial dates
// with and without a time, codes), each shown under the format kind its
// column would have. Prints one key=value line per figure: the best of five
// passes over a million cells, in nanoseconds per call.

#include "Measure.h"
#include "xlsx/NumberFormat.h"

#include <QList>
#include <QString>
#include <cstdio>
#include <string>

using namespace vellumet;
using namespace vellumet::XLSXReader;
using Kind = NumberFormat::Kind;

namespace {

constexpr int kCells = 1'000'000;
constexpr int kPasses = 5;

struct RawCell {
    QString raw;
    std::string utf8;
    NumberFormat format;
};

QList<RawCell> makeCells() {
    QList<RawCell> out;
    out.reserve(kCells);
    for (int i = 0; i < kCells; ++i) {
        QString raw;
        NumberFormat format;
        switch (i % 5) {
        case 0:
            raw = QString::number(i * 7);
            break;
        case 1:
            raw = QString::number(i * 0.37 + 0.01, 'g', 17);
            break;
        case 2:
            raw = QString::number(double(i % 1000) / 1000, 'g', 17);
            format = {.kind = Kind::percent};
            break;
        case 3:
            raw = QString::number(40000 + i % 9000 + (i % 2 ? 0.5 : 0), 'g', 17);
            format = {.kind = Kind::dateTime};
            break;
        case 4:
            raw = QString::number(i % 100000);
            format = {.kind = Kind::zeroPadded, .width = 6};
            break;
        }
        out.append({.raw = raw, .utf8 = raw.toStdString(), .format = format});
    }
    return out;
}

// The best pass of `run` over the cells, in nanoseconds per cell; `sink`
// keeps the results alive so no call is optimised away.
template <typename Run> double nsPerCall(const QList<RawCell>& cells, Run run) {
    qsizetype sink = 0;
    const double bestMs = bench::bestWallMs(kPasses, [&] {
        for (const RawCell& c : cells)
            sink += run(c);
    });
    if (sink == 42)
        std::fputs("", stderr);
    return bestMs * 1e6 / double(cells.size());
}

} // namespace

int main() {
    const QList<RawCell> cells = makeCells();
    std::printf("cells=%d\n", kCells);
    // From the raw text, as the display's text interface takes it.
    std::printf("display_from_text_ns_per_call=%.1f\n", nsPerCall(cells, [](const RawCell& c) {
                    return displayNumber(c.raw, c.format, DateSystem::from1900).size();
                }));
    // From the worksheet's UTF-8 text: the number read once, then shown.
    std::printf("display_from_utf8_ns_per_call=%.1f\n", nsPerCall(cells, [](const RawCell& c) {
                    return displayNumber(*rawNumber(c.utf8), c.format, DateSystem::from1900).size();
                }));
    // The reading alone, to show its share of the whole.
    std::printf("raw_number_ns_per_call=%.1f\n", nsPerCall(cells, [](const RawCell& c) {
                    return qsizetype(rawNumber(c.utf8).has_value());
                }));
    return 0;
}
