// Measures what a grid costs in memory: heap bytes per cell for cells holding
// a shared text, a plain number and nothing (a gap inside a row), and the
// overhead of one row. Prints one key=value line per figure.
//
//   cell_bytes [--rows 100000]

#include "workbook/CellNumbers.h"
#include "workbook/SheetGrid.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>

using namespace vellumet;

namespace {

// Distinct shared texts, as a shared-string table of a real workbook has.
constexpr int kSharedTexts = 1000;
// The two row widths whose difference gives the cost of one cell.
constexpr int kNarrow = 1;
constexpr int kWide = 21;

size_t heapInUse() {
    // Large blocks are mapped apart from the heap arena; both count.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap bytes held by a grid of `rows` rows, each filled by `fill`.
double gridBytes(qint64 rows, int width,
                 const std::function<void(SheetGrid::Builder&, qint64, int)>& fill) {
    const size_t before = heapInUse();
    SheetGrid grid;
    {
        SheetGrid::Builder builder(QStringLiteral("Sheet1"));
        for (qint64 r = 0; r < rows; ++r) {
            builder.appendRow();
            fill(builder, r, width);
        }
        grid = std::move(builder).build();
    }
    malloc_trim(0);
    return double(heapInUse() - before);
}

struct Figures {
    double perCell;
    double perRow;
};

// Solves bytes = rows × (perRow + width × perCell) from two widths.
Figures measure(qint64 rows, const std::function<void(SheetGrid::Builder&, qint64, int)>& fill) {
    const double narrow = gridBytes(rows, kNarrow, fill);
    const double wide = gridBytes(rows, kWide, fill);
    const double perCell = (wide - narrow) / double(rows) / (kWide - kNarrow);
    return {perCell, narrow / double(rows) - kNarrow * perCell};
}

} // namespace

int main(int argc, char** argv) {
    qint64 rows = 100000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0)
            rows = std::atoll(argv[++i]);

    QStringList shared;
    for (int k = 0; k < kSharedTexts; ++k)
        shared.append(QStringLiteral("Shared text %1").arg(k));

    const Figures text = measure(rows, [&](SheetGrid::Builder& b, qint64 r, int width) {
        for (int j = 0; j < width; ++j)
            b.setCell(j, shared[int((r * 31 + j) % kSharedTexts)]);
    });
    const Figures number = measure(rows, [](SheetGrid::Builder& b, qint64 r, int width) {
        for (int j = 0; j < width; ++j) {
            const double x = double(r * 100 + j) + 0.25;
            b.setCell(j, numberText(x), std::nullopt, x);
        }
    });
    // A filled last cell keeps the gap before it.
    const Figures empty = measure(
        rows, [&](SheetGrid::Builder& b, qint64, int width) { b.setCell(width, shared[0]); });

    std::printf("rows=%lld\n", static_cast<long long>(rows));
    std::printf("bytes_per_shared_string_cell=%.1f\n", text.perCell);
    std::printf("bytes_per_number_cell=%.1f\n", number.perCell);
    std::printf("bytes_per_empty_cell=%.1f\n", empty.perCell);
    std::printf("bytes_per_row=%.1f\n", text.perRow);
    return 0;
}
