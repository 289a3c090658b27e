#pragma once

// Generated workbook pairs for the sheet benchmarks: an original sheet of R
// rows × C columns (a unique key in column A, then texts and numbers) and a
// revised copy with given rates of edited cells and of inserted, deleted and
// moved rows. The same seed gives the same pair.

#include "workbook/CellNumbers.h"
#include "workbook/SheetGrid.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <random>
#include <vector>

namespace vellumet::bench {

struct PairShape {
    qsizetype rows = 100000;
    qsizetype columns = 20;
    double edits = 0.01;    // share of non-key cells edited
    double inserts = 0.005; // share of rows inserted
    double deletes = 0.005; // share of rows deleted
    double moves = 0.001;   // share of rows moved
    bool shuffled = false;  // the revised rows in random order instead
    unsigned seed = 1;
};

// Distinct words in text columns; texts repeat as real sheets' do.
inline constexpr int kGeneratedWords = 500;

inline QString generatedCell(qsizetype key, qsizetype column, unsigned salt) {
    if (column == 0)
        return QStringLiteral("K%1").arg(key, 7, 10, QLatin1Char('0'));
    const quint64 h = quint64(key) * 2654435761u + quint64(column) * 40503u + salt;
    if (column % 2 == 1)
        return numberText(double(h % 100000) / 4);
    return QStringLiteral("word%1").arg(h % kGeneratedWords);
}

inline SheetGrid generatedGrid(const QString& name, const std::vector<QStringList>& rows) {
    SheetGrid::Builder builder(name);
    for (const QStringList& row : rows) {
        builder.appendRow();
        for (const QString& value : row)
            builder.appendText(value);
    }
    return std::move(builder).build();
}

// The original and the revised grid.
inline std::pair<SheetGrid, SheetGrid> generatedPair(const PairShape& shape) {
    std::mt19937_64 rng(shape.seed);
    std::vector<QStringList> old(size_t(shape.rows));
    for (qsizetype r = 0; r < shape.rows; ++r)
        for (qsizetype j = 0; j < shape.columns; ++j)
            old[size_t(r)].append(generatedCell(r, j, 0));

    std::vector<QStringList> revised = old;
    const auto count = [&](double rate) { return qsizetype(rate * double(shape.rows)); };
    const auto position = [&](size_t size) {
        return size_t(std::uniform_int_distribution<size_t>(0, size)(rng));
    };
    if (shape.shuffled) {
        std::shuffle(revised.begin(), revised.end(), rng);
    } else {
        for (qsizetype k = 0; k < count(shape.deletes) && !revised.empty(); ++k)
            revised.erase(revised.begin() + ptrdiff_t(position(revised.size() - 1)));
        for (qsizetype k = 0; k < count(shape.moves) && !revised.empty(); ++k) {
            const size_t from = position(revised.size() - 1);
            QStringList row = revised[from];
            revised.erase(revised.begin() + ptrdiff_t(from));
            revised.insert(revised.begin() + ptrdiff_t(position(revised.size())), row);
        }
        for (qsizetype k = 0; k < count(shape.inserts); ++k) {
            QStringList row;
            for (qsizetype j = 0; j < shape.columns; ++j)
                row.append(generatedCell(shape.rows + k, j, 0));
            revised.insert(revised.begin() + ptrdiff_t(position(revised.size())), row);
        }
    }
    if (shape.columns > 1 && !revised.empty()) {
        const qsizetype edits =
            qsizetype(shape.edits * double(revised.size()) * double(shape.columns - 1));
        for (qsizetype k = 0; k < edits; ++k) {
            const size_t r = position(revised.size() - 1);
            const qsizetype j = 1 + qsizetype(position(size_t(shape.columns - 2)));
            revised[r][j] = generatedCell(qsizetype(r), j, unsigned(k + 1));
        }
    }
    return {generatedGrid(QStringLiteral("Sheet1"), old),
            generatedGrid(QStringLiteral("Sheet1"), revised)};
}

} // namespace vellumet::bench
