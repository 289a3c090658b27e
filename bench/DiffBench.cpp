// Comparer::diffStrings on 100,000-element sequences: a few, many and all
// elements changed, at the block and word cap (3000) and the row cap (6000).
// Counters: the edits in the script, the passes searched and the largest size
// of the backtracking trace.

#include "compare/Myers.h"

#include <QStringList>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <numeric>
#include <random>
#include <vector>

using namespace vellumet;

namespace {

constexpr int kLength = 100'000;

// A line of text that is unique with overwhelming likelihood.
QString line(std::mt19937_64& rng, const char* tag) {
    return QStringLiteral("%1 line %2 with a few words of text").arg(tag).arg(rng());
}

QStringList original() {
    std::mt19937_64 rng(1);
    QStringList list;
    list.reserve(kLength);
    for (int i = 0; i < kLength; ++i)
        list.append(line(rng, "original"));
    return list;
}

// The original with `count` edits at distinct random positions, a third each
// replacing, deleting and inserting a line.
QStringList edited(const QStringList& base, int count) {
    std::mt19937_64 rng(2);
    std::vector<int> positions(kLength);
    std::iota(positions.begin(), positions.end(), 0);
    std::shuffle(positions.begin(), positions.end(), rng);
    positions.resize(std::size_t(count));
    std::sort(positions.rbegin(), positions.rend());
    QStringList list = base;
    for (int position : positions) {
        switch (rng() % 3) {
        case 0:
            list[position] = line(rng, "revised");
            break;
        case 1:
            list.removeAt(position);
            break;
        default:
            list.insert(position, line(rng, "inserted"));
            break;
        }
    }
    return list;
}

// A long run of one repeated line between a changed first line and a changed
// tail of 2,000 lines: 4,002 edits, past the smaller cap and within the larger.
QStringList repetitive(const char* tag) {
    std::mt19937_64 rng(4);
    QStringList list;
    list.reserve(kLength);
    list.append(line(rng, tag));
    while (list.size() < kLength - 2000)
        list.append(QStringLiteral("the same line"));
    while (list.size() < kLength)
        list.append(line(rng, tag));
    return list;
}

QStringList unrelated() {
    std::mt19937_64 rng(3);
    QStringList list;
    list.reserve(kLength);
    for (int i = 0; i < kLength; ++i)
        list.append(line(rng, "other"));
    return list;
}

void diffStrings(benchmark::State& state, const QStringList& oldItems, const QStringList& newItems,
                 int cap) {
    Myers::Stats stats;
    qsizetype edits = 0;
    for (auto _ : state) {
        const QList<Myers::Op> script = Comparer::diffStrings(oldItems, newItems, cap, &stats);
        edits = std::count_if(script.begin(), script.end(), [](const Myers::Op& op) {
            return op.kind != Myers::Op::Case::equal;
        });
        benchmark::DoNotOptimize(script.data());
    }
    state.counters["edits"] = double(edits);
    state.counters["passes"] = double(stats.passes);
    state.counters["trace"] = benchmark::Counter(
        double(stats.traceBytes), benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
}

} // namespace

int main(int argc, char** argv) {
    const QStringList base = original();
    const struct {
        const char* name;
        QStringList revised;
    } scenarios[] = {
        {"identical", base},
        {"1%", edited(base, kLength / 100)},
        {"10%", edited(base, kLength / 10)},
        {"unrelated", unrelated()},
    };
    const QStringList repetitiveOld = repetitive("old"), repetitiveNew = repetitive("new");
    for (int cap : {3000, 6000}) {
        const std::string suffix = "/cap:" + std::to_string(cap);
        for (const auto& scenario : scenarios)
            benchmark::RegisterBenchmark(("diffStrings/" + (scenario.name + suffix)).c_str(),
                                         diffStrings, base, scenario.revised, cap)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("diffStrings/repetitive" + suffix).c_str(), diffStrings,
                                     repetitiveOld, repetitiveNew, cap)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
