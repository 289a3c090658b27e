// Formula text and cell classification at the rates a large sheet pair needs.
// FormulaText::normalized and shift over a million typical formulas (and the
// cluster reading for comparison); classifyCell over two million aligned
// cell pairs of four kinds, through the cells and through prepared cells,
// and the preparation itself. Counter per_call: the time of one call (formula,
// cell pair or prepared cell).

#include "sheet/CellComparison.h"
#include "sheet/FormulaText.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>

using namespace vellumet;
using namespace vellumet::SheetComparer;

namespace {

constexpr int kFormulas = 1'000'000;
// Two million pairs: 1,000 rows of 2,000 cells.
constexpr int kRows = 1'000;
// With kRows this gives 1,000 × 2,000 = 2,000,000 pairs, the number of calls classify reports for
// one pass.
constexpr int kColumns = 2'000;

// Picks one of six formula shapes and a row from 2 to 5001 for each entry. Starting at 2 keeps the
// reference to the row before at 1 or higher.
QStringList typicalFormulas() {
    // A fixed seed gives the same formulas on every run, so timings can be compared. The remainder
    // is taken directly because the output of the standard distributions differs between library
    // implementations.
    std::mt19937 rng(18);
    QStringList list;
    list.reserve(kFormulas);
    for (int i = 0; i < kFormulas; ++i) {
        const int row = 2 + int(rng() % 5000);
        const QString r = QString::number(row);
        switch (rng() % 6) {
        case 0:
            // Row 2 gives SUM(B2:B22), a range of 21 rows.
            list.append(QStringLiteral("SUM(B%1:B%2)").arg(row).arg(row + 20));
            break;
        case 1:
            // A single argument fills both markers, since arg replaces every occurrence of the
            // lowest number.
            list.append(QStringLiteral("C%1*D%1").arg(r));
            break;
        case 2:
            list.append(QStringLiteral("IF(E%1>0,E%1*$F$1,\"none\")").arg(r));
            break;
        case 3:
            list.append(QStringLiteral("VLOOKUP(A%1,'Price List'!$A$2:$C$500,3,FALSE)").arg(r));
            break;
        case 4:
            list.append(QStringLiteral("ROUND(G%1/12, 2)").arg(r));
            break;
        default:
            list.append(QStringLiteral("Sheet2!B%1+Sheet2!C%1-H%2").arg(r).arg(row - 1));
            break;
        }
    }
    return list;
}

// Calls is the number of calls in one iteration. The library multiplies it by the iterations and
// divides by the time to get a rate, and the invert flag turns that into seconds per call: a
// million calls in 0.5 seconds show as 500 nanoseconds.
void perCall(benchmark::State& state, double calls) {
    state.counters["per_call"] = benchmark::Counter(
        calls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One iteration goes through the whole list with either of the two implementations, so both are
// timed on identical input.
void normalize(benchmark::State& state, const QStringList* formulas, bool clusters) {
    for (auto _ : state)
        for (const QString& f : *formulas)
            benchmark::DoNotOptimize(
                (clusters ? FormulaText::byClusters::normalized(f) : FormulaText::normalized(f))
                    .size());
    perCall(state, double(formulas->size()));
}

// Times shift over the same list as normalize, with the same two offsets for each formula.
void shift(benchmark::State& state, const QStringList* formulas) {
    for (auto _ : state)
        for (const QString& f : *formulas)
            benchmark::DoNotOptimize(FormulaText::shift(f, 1, 0).size());
    perCall(state, double(formulas->size()));
}

enum class Pairs { identical, textChanged, numbersWithinTolerance, formulasRemapped };

// Holds what one classification run needs: the two grids and the builder with the options and
// index maps that classifyCell receives.
struct SheetPair {
    SheetGrid old;
    SheetGrid revised;
    Builder builder;
};

// Fills both grids cell by cell for one kind of pair. A number is drawn for each cell whatever the
// kind, so the kinds share the same sequence of numbers.
SheetPair makePair(Pairs kind) {
    std::mt19937 rng(2);
    QList<QList<SheetCell>> oldRows, newRows;
    for (int r = 0; r < kRows; ++r) {
        QList<SheetCell> oldRow, newRow;
        for (int c = 0; c < kColumns; ++c) {
            const int n = int(rng() % 100'000);
            switch (kind) {
            case Pairs::identical:
                // Odd columns hold text and even ones numbers, so this kind runs through both
                // sorts of cell.
                oldRow.append(c % 2 ? SheetCell(QStringLiteral("Item %1").arg(n))
                                    : SheetCell(QString::number(n)));
                newRow.append(oldRow.last());
                break;
            case Pairs::textChanged:
                oldRow.append(SheetCell(QStringLiteral("Item %1").arg(n)));
                newRow.append(SheetCell(QStringLiteral("Item %1").arg(n + 1)));
                break;
            case Pairs::numbersWithinTolerance:
                oldRow.append(SheetCell(QString::number(n / 100.0)));
                // QString::number keeps six significant digits by default. The values stay below
                // 1,000, so the added 0.001 survives: 999.99 becomes 999.991. Larger values would
                // lose it and make the two cells equal.
                newRow.append(SheetCell(QString::number(n / 100.0 + 0.001)));
                break;
            case Pairs::formulasRemapped:
                // The stored value is the same on both sides and the formula moves by one row: in
                // the first row A1*2 stands against A2*2.
                oldRow.append(SheetCell(QString::number(n), QStringLiteral("A%1*2").arg(r + 1)));
                newRow.append(SheetCell(QString::number(n), QStringLiteral("A%1*2").arg(r + 2)));
                break;
            }
        }
        oldRows.append(oldRow);
        newRows.append(newRow);
    }
    // The tolerance of 0.01 is ten times the difference of 0.001 put into the numbers kind.
    SheetPair pair{.old = SheetGrid(QStringLiteral("Old"), oldRows),
                   .revised = SheetGrid(QStringLiteral("New"), newRows),
                   .builder = Builder{.options = SheetCompareOptions{.tolerance = 0.01}}};
    // One row inserted above the first: every original row moved down.
    for (int r = 0; r < kRows; ++r)
        pair.builder.rowMap.insert(r, r + 1);
    // Columns map to themselves, so references shift by rows alone.
    for (int c = 0; c < kColumns; ++c)
        pair.builder.columnMap.insert(c, c);
    pair.builder.oldSize = GridSize{.rows = kRows, .columns = kColumns};
    return pair;
}

// Times classifyCell over all pairs, with or without prepared cells. Building the grids and
// preparing them happens before the loop and is not part of the time.
void classify(benchmark::State& state, Pairs kind, bool prepared) {
    const SheetPair pair = makePair(kind);
    // Both grids are prepared with the same texts object, and that object is also handed over with
    // each prepared pair.
    ComparisonTexts texts(pair.builder.options);
    const PreparedGrid oldPrepared(pair.old, texts);
    const PreparedGrid newPrepared(pair.revised, texts);
    qint64 changes = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter shows the changes of one pass and does not grow
        // with the number of iterations.
        changes = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                // Both variants fetch the two cells inside the timed loop, so this cost is in both
                // results.
                const SheetCell a = pair.old.cell(r, c);
                const SheetCell b = pair.revised.cell(r, c);
                const std::optional<CellClassification> result =
                    prepared ? classifyCell(a, b, pair.builder,
                                            PreparedPair{.texts = texts,
                                                         .old = oldPrepared.cell(r, c),
                                                         .revised = newPrepared.cell(r, c)})
                             : classifyCell(a, b, pair.builder);
                changes += result.has_value();
            }
    }
    state.counters["changes"] = double(changes);
    // The conversion to double comes before the multiplication, which is thus done in floating
    // point.
    perCall(state, double(kRows) * kColumns);
}

// Times the preparation that classify leaves out. The grids are made once, before the loop.
void prepare(benchmark::State& state, Pairs kind) {
    const SheetPair pair = makePair(kind);
    qsizetype distinct = 0;
    for (auto _ : state) {
        // A new texts object in each iteration makes every pass prepare from scratch instead of
        // finding the texts of the pass before.
        ComparisonTexts texts(pair.builder.options);
        const PreparedGrid oldPrepared(pair.old, texts);
        const PreparedGrid newPrepared(pair.revised, texts);
        distinct = texts.size();
    }
    state.counters["distinct_texts"] = double(distinct);
    // Two grids of 2,000,000 cells each make 4,000,000 prepared cells per iteration.
    perCall(state, 2.0 * kRows * kColumns);
}

} // namespace

int main(int argc, char** argv) {
    // The benchmarks are registered with a pointer to this list, so it has to live until they have
    // run.
    const QStringList formulas = typicalFormulas();
    benchmark::RegisterBenchmark("normalized/ascii", normalize, &formulas, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("normalized/clusters", normalize, &formulas, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("shift", shift, &formulas)->Unit(benchmark::kMillisecond);
    const std::pair<const char*, Pairs> kinds[] = {
        {"identical", Pairs::identical},
        {"textChanged", Pairs::textChanged},
        {"numbersWithinTolerance", Pairs::numbersWithinTolerance},
        {"formulasRemapped", Pairs::formulasRemapped},
    };
    for (const auto& [name, kind] : kinds) {
        // Each kind gets two classify runs and one prepare run, which makes 12 benchmarks beside
        // the three for formulas. Names such as "classify/prepared/identical" let a filter select
        // a group by its prefix.
        for (bool prepared : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("classify/") + (prepared ? "prepared/" : "cells/") + name).c_str(),
                classify, kind, prepared)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("prepare/") + name).c_str(), prepare, kind)
            ->Unit(benchmark::kMillisecond);
    }
    // Initialize takes the library's own options out of the arguments. Whatever is left is
    // reported as unknown, and the program ends with 1 before a benchmark runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
