// The display of numeric cells: a 100,000 × 20 workbook shows about a million
// of them, so each call must cost little beyond its result. Cells are raw
// values as worksheets hold them (integers, decimals, serial dates with and
// without a time), shown under the format kind their column would have.
// Counter: ns_per_call, the time of one displayNumber call.

#include "xlsx/NumberFormat.h"

#include <QList>
#include <QString>
#include <benchmark/benchmark.h>
#include <string>

using namespace vellumet;
using namespace vellumet::XLSXReader;
using Kind = NumberFormat::Kind;

namespace {

constexpr int kCells = 1'000'000;

struct RawCell {
    QString raw;
    std::string utf8;
    NumberFormat format;
};

// Every fifth cell of each kind: what a worksheet of amounts, counts, ratios,
// dates and codes mixes.
const QList<RawCell>& cells() {
    static const QList<RawCell> list = [] {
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
    }();
    return list;
}

void setCounters(benchmark::State& state) {
    state.counters["ns_per_call"] =
        benchmark::Counter(double(kCells) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

// From the raw text, as the Part's interface takes it.
void BM_DisplayNumberFromText(benchmark::State& state) {
    const QList<RawCell>& list = cells();
    for (auto _ : state)
        for (const RawCell& c : list)
            benchmark::DoNotOptimize(displayNumber(c.raw, c.format, DateSystem::from1900));
    setCounters(state);
}

// From the worksheet's UTF-8 text: the number read once, then shown.
void BM_DisplayNumberFromUTF8(benchmark::State& state) {
    const QList<RawCell>& list = cells();
    for (auto _ : state)
        for (const RawCell& c : list) {
            const std::optional<double> x = rawNumber(c.utf8);
            benchmark::DoNotOptimize(displayNumber(*x, c.format, DateSystem::from1900));
        }
    setCounters(state);
}

// The number alone, to show what the reading costs of the whole.
void BM_RawNumber(benchmark::State& state) {
    const QList<RawCell>& list = cells();
    for (auto _ : state)
        for (const RawCell& c : list)
            benchmark::DoNotOptimize(rawNumber(c.utf8));
    setCounters(state);
}

} // namespace

BENCHMARK(BM_DisplayNumberFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayNumberFromUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawNumber)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
