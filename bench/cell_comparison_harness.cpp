// Formula text and cell classification at the rates a large sheet pair needs.
// A million typical formulas are normalised (through the ASCII reading and,
// for comparison, the cluster reading) and shifted; two million aligned cell
// pairs of four kinds (identical, text changed, numbers within the
// tolerance, formulas that followed an inserted row) are classified through
// the cells and through prepared cells, and the preparation of both grids is
// timed per cell. Prints one key=value line per figure: the best of three
// passes, in nanoseconds per call.

#include "Measure.h"
#include "sheet/CellComparison.h"
#include "sheet/FormulaRemapping.h"
#include "workbook/FormulaText.h"

#include <QStringList>
#include <cstdio>
#include <random>

using namespace vellumet;
using namespace vellumet::SheetComparer;

namespace {

// Inputs come from fixed seeds and are built outside the timed code, and every timed figure passes
// through nsPerCall. The formula operations all run over one list of strings, while measurePairs
// builds a pair of grids for each kind and times classification without and with prepared cells,
// then the preparation alone. Every timed pass returns a total drawn from its results, which keeps
// the measured work from being optimised away.
constexpr int kFormulas = 1'000'000;
// Two million pairs: 1,000 rows of 2,000 cells.
constexpr int kRows = 1'000;
constexpr int kColumns = 2'000;
constexpr int kPasses = 3;

// The generator is used raw, with % instead of a distribution, because the standard fixes the
// output of mt19937 but not that of the distributions: the same list appears with every library.
QStringList typicalFormulas() {
    std::mt19937 rng(18);
    QStringList list;
    list.reserve(kFormulas);
    for (int i = 0; i < kFormulas; ++i) {
        // Rows run from 2 to 5001, so the reference to row - 1 in the last form never falls below
        // row 1.
        const int row = 2 + int(rng() % 5000);
        const QString r = QString::number(row);
        switch (rng() % 6) {
        case 0:
            list.append(QStringLiteral("SUM(B%1:B%2)").arg(row).arg(row + 20));
            break;
        case 1:
            // A single arg call replaces every %1, so row 7 gives C7*D7.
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
            // Two chained arg calls fill %1 and %2 in turn: row 7 gives Sheet2!B7+Sheet2!C7-H6.
            list.append(QStringLiteral("Sheet2!B%1+Sheet2!C%1-H%2").arg(row).arg(row - 1));
            break;
        }
    }
    return list;
}

// The best pass of `run` (which makes `calls` calls and returns something
// that depends on all of them), in nanoseconds per call.
template <typename Run> double nsPerCall(double calls, Run run) {
    qint64 sink = 0;
    const double bestMs = bench::bestWallMs(kPasses, [&] { sink += run(); });
    // Testing the sum makes it observable, so the compiler must compute it. Should it happen to be
    // 42, the empty string still prints nothing.
    if (sink == 42)
        std::fputs("", stderr);
    // Milliseconds to nanoseconds, then per call: a best pass of 50 ms over 1,000,000 calls gives
    // 50 ns.
    return bestMs * 1e6 / calls;
}

enum class Pairs { identical, textChanged, numbersWithinTolerance, formulasRemapped };

// Two grids of equal size with the options and the row and column maps that classifyCell is given
// beside the cells.
struct SheetPair {
    SheetGrid old;
    SheetGrid revised;
    Builder builder;
};

SheetPair makePair(Pairs kind) {
    std::mt19937 rng(2);
    QList<QList<SheetCell>> oldRows, newRows;
    for (int r = 0; r < kRows; ++r) {
        QList<SheetCell> oldRow, newRow;
        for (int c = 0; c < kColumns; ++c) {
            // Drawn once per cell whatever the kind, so all four kinds see the same sequence of
            // numbers.
            const int n = int(rng() % 100'000);
            switch (kind) {
            case Pairs::identical:
                // Odd columns hold text and even columns numbers, so both sorts of cell are
                // covered.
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
                // The difference of 0.001 lies below the tolerance of 0.01 set further down.
                // QString::number keeps six significant digits, and n / 100.0 stays below 1000, so
                // the third decimal survives: 99999 gives 999.99 and 999.991.
                newRow.append(SheetCell(QString::number(n / 100.0 + 0.001)));
                break;
            case Pairs::formulasRemapped:
                oldRow.append(SheetCell(QString::number(n), QStringLiteral("A%1*2").arg(r + 1)));
                // Each formula refers to its own row, and the revised one to the row below: at r =
                // 0, A1*2 becomes A2*2. The value stays the same. The revised grid holds no extra
                // row; only the formulas, the row map and the shift express the insertion, so the
                // cells to compare still share one index.
                newRow.append(SheetCell(QString::number(n), QStringLiteral("A%1*2").arg(r + 2)));
                break;
            }
        }
        oldRows.append(oldRow);
        newRows.append(newRow);
    }
    SheetPair pair{.old = SheetGrid(QStringLiteral("Old"), oldRows),
                   .revised = SheetGrid(QStringLiteral("New"), newRows),
                   .builder = Builder{.options = SheetCompareOptions{.tolerance = 0.01}}};
    // One row inserted above the first: every original row moved down.
    for (int r = 0; r < kRows; ++r)
        pair.builder.rowMap.insert(r, r + 1);
    for (int c = 0; c < kColumns; ++c)
        pair.builder.columnMap.insert(c, c);
    pair.builder.oldSize = GridSize{.rows = kRows, .columns = kColumns};
    // Must agree with the row and column maps above, which send row r to r + 1 and leave columns
    // in place.
    pair.builder.shift = GridSize{.rows = 1, .columns = 0};
    return pair;
}

// Builds its grids once for all three figures of a kind and releases them on return, so the grids
// of only one kind are held at a time.
void measurePairs(const char* name, Pairs kind) {
    const SheetPair pair = makePair(kind);
    const double pairs = double(kRows) * kColumns;
    // Takes the classifier as a template argument, so both variants run through the same loop
    // without the cost of an indirect call. The count of results that hold a value is what the
    // pass returns.
    const auto classifyAll = [&](auto classifyOne) {
        qint64 changes = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                changes += classifyOne(r, c).has_value();
        return changes;
    };
    std::printf("classify_%s_cells_ns_per_pair=%.1f\n", name, nsPerCall(pairs, [&] {
                    return classifyAll([&](int r, int c) {
                        return classifyCell(pair.old.cell(r, c), pair.revised.cell(r, c),
                                            pair.builder);
                    });
                }));
    // One set of texts serves both grids and is handed to classifyCell with their cells. It is
    // declared before the grids and so outlives them. All passes share the prepared grids, so
    // cells prepared on first read burden the first pass, and the best pass can leave that cost
    // out.
    ComparisonTexts texts(pair.builder.options);
    const PreparedGrid oldPrepared(pair.old, texts);
    const PreparedGrid newPrepared(pair.revised, texts);
    std::printf("classify_%s_prepared_ns_per_pair=%.1f\n", name, nsPerCall(pairs, [&] {
                    return classifyAll([&](int r, int c) {
                        return classifyCell(pair.old.cell(r, c), pair.revised.cell(r, c),
                                            pair.builder,
                                            PreparedPair{.texts = texts,
                                                         .old = oldPrepared.cell(r, c),
                                                         .revised = newPrepared.cell(r, c)});
                    });
                }));
    // Divides by twice the pairs, since each pass reads the cells of both grids.
    std::printf("prepare_%s_ns_per_cell=%.1f\n", name, nsPerCall(2 * pairs, [&] {
                    // Cells are prepared as they are read: read each once.
                    ComparisonTexts fresh(pair.builder.options);
                    // Grids and texts are created inside the pass; kept between passes, they would
                    // let later ones find the work already done.
                    const PreparedGrid a(pair.old, fresh);
                    const PreparedGrid b(pair.revised, fresh);
                    qint64 keys = 0;
                    for (const auto& [grid, prepared] :
                         {std::pair(&pair.old, &a), std::pair(&pair.revised, &b)})
                        for (qsizetype r = 0; r < grid->rowCount(); ++r)
                            for (qsizetype c = 0; c < grid->rowLength(r); ++c)
                                keys += prepared->cell(r, c).key;
                    return qint64(fresh.size()) + keys;
                }));
}

} // namespace

int main() {
    const QStringList formulas = typicalFormulas();
    // Sums the lengths of the returned strings, so each result is used. Building and freeing those
    // strings is part of the time.
    const auto overFormulas = [&](auto op) {
        return nsPerCall(kFormulas, [&] {
            qint64 size = 0;
            for (const QString& f : formulas)
                size += op(f).size();
            return size;
        });
    };
    std::printf("formulas=%d\n", kFormulas);
    std::printf("normalized_ns_per_formula=%.1f\n",
                overFormulas([](const QString& f) { return FormulaText::normalized(f); }));
    std::printf("normalized_by_clusters_ns_per_formula=%.1f\n", overFormulas([](const QString& f) {
                    return FormulaText::byClusters::normalized(f);
                }));
    std::printf("shift_ns_per_formula=%.1f\n",
                overFormulas([](const QString& f) { return FormulaText::shift(f, 1, 0); }));

    std::printf("cell_pairs=%d\n", kRows * kColumns);
    measurePairs("identical", Pairs::identical);
    measurePairs("text_changed", Pairs::textChanged);
    measurePairs("numbers_within_tolerance", Pairs::numbersWithinTolerance);
    measurePairs("formulas_remapped", Pairs::formulasRemapped);
    return 0;
}
