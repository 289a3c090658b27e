// Times the alignment of generated sheet pairs: preparing the comparison
// texts, aligning columns and aligning rows, without and with a key column,
// and for a re-sorted pair whose rows differ past the edit cap. Prints one
// key=value line per figure.
//
//   align_bench [--rows 100000] [--columns 20] [--seed 1]

#include "SheetPairs.h"
#include "sheet/Alignment.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vellumet;
using namespace vellumet::SheetComparer;

namespace {

// Each call generates one pair from the shape and times three stages, each working on the result
// of the one before: the SheetPair feeds the column alignment, and the matched columns feed the
// row alignment. One timer serves all stages and starts after the pair is generated, so generation
// is not counted. The name prefixes every printed key, which keeps the three runs started by main
// apart.
void run(const char* name, const bench::PairShape& shape, bool keyed, bool detectMoves) {
    const auto [old, revised] = bench::generatedPair(shape);
    QElapsedTimer timer;
    timer.start();
    const SheetPair pair(old, revised, SheetCompareOptions{.detectMoves = detectMoves});
    const qint64 prepareMs = timer.restart();
    // Runs after the restart, so header detection counts towards columns_ms. Both sides must show
    // a header row for the pair to be aligned with one.
    const bool header = detectHeaderRow(pair.grid(SheetSide::original), pair.options()) &&
                        detectHeaderRow(pair.grid(SheetSide::revised), pair.options());
    const QList<AlignedColumn> columns = alignColumns(pair, header);
    const qint64 columnsMs = timer.restart();
    // Holds indices into columns, not column numbers of either sheet.
    QList<int> matched;
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].old && columns[i].new_)
            matched.append(int(i));
    // Without any matched column a keyed run falls back to aligning without a key.
    const std::optional<int> key =
        keyed && !matched.isEmpty() ? std::optional(matched.first()) : std::nullopt;
    const QList<AlignedRow> rows = alignRows(pair, columns, matched, key);
    const qint64 rowsMs = timer.elapsed();
    qsizetype moved = 0, inserted = 0, deleted = 0;
    for (const AlignedRow& r : rows) {
        moved += r.moved;
        // A row lacking its old side counts as inserted, one lacking its new side as deleted.
        inserted += !r.old;
        deleted += !r.new_;
    }
    std::printf("%s.prepare_ms=%lld\n%s.columns_ms=%lld\n%s.rows_ms=%lld\n", name,
                static_cast<long long>(prepareMs), name, static_cast<long long>(columnsMs), name,
                static_cast<long long>(rowsMs));
    std::printf("%s.rows_moved=%lld\n%s.rows_inserted=%lld\n%s.rows_deleted=%lld\n", name,
                static_cast<long long>(moved), name, static_cast<long long>(inserted), name,
                static_cast<long long>(deleted));
}

} // namespace

int main(int argc, char** argv) {
    bench::PairShape shape;
    // The bound guarantees a value after each option; an option given last without one is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0)
            shape.rows = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--columns") == 0)
            shape.columns = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            shape.seed = unsigned(std::atoi(argv[++i]));
    }
    std::printf("rows=%lld\ncolumns=%lld\n", static_cast<long long>(shape.rows),
                static_cast<long long>(shape.columns));
    run("plain", shape, false, true);
    run("key", shape, true, false);
    // The copy keeps the rows, columns and seed of the command line.
    bench::PairShape shuffled = shape;
    shuffled.shuffled = true;
    shuffled.edits = 0;
    run("shuffled", shuffled, false, true);
    return 0;
}
