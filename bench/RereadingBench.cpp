// The re-reading's candidate regions on a noisy scan: a page of 2480 x 3508
// pixels (A4 at 300 dpi) with 40 lines of text, each read, and `n` specks of
// 3 to 12 pixels scattered over it, all detected as text. Every computation
// of the candidates groups the specks into rows, consulting the rows above
// and below each one. Counter: the candidate regions found.

#include "text-recognition/ocr/ReaderInternals.h"

#include <benchmark/benchmark.h>
#include <random>

using namespace vellumet::OCRKit;
using namespace vellumet::OCRKit::OCRReader;

namespace {

const Size kPage{2480, 3508};

struct NoisyPage {
    QList<Rect> boxes;
    QList<OCRLine> lines;
};

NoisyPage noisyPage(int specks) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> x(0, kPage.width - 12);
    std::uniform_real_distribution<double> y(0, kPage.height - 12);
    std::uniform_real_distribution<double> side(3, 12);
    NoisyPage page;
    for (int i = 0; i < 40; ++i) {
        OCRLine line;
        line.text = QStringLiteral("A line of text");
        line.box = Rect{200, 200 + 75.0 * i, 2000, 40};
        page.lines.append(line);
        page.boxes.append(line.box);
    }
    for (int i = 0; i < specks; ++i)
        page.boxes.append(Rect{x(rng), y(rng), side(rng), side(rng)});
    return page;
}

void BM_UnreadParts(benchmark::State& state) {
    const NoisyPage page = noisyPage(int(state.range(0)));
    qsizetype regions = 0;
    for (auto _ : state) {
        const QList<Rect> parts = unreadParts(page.boxes, page.lines, textGap);
        regions = parts.size();
        benchmark::DoNotOptimize(parts);
    }
    state.counters["regions"] = double(regions);
}

} // namespace

BENCHMARK(BM_UnreadParts)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
