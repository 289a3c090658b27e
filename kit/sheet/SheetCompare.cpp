#include "sheet/SheetCompare.h"

#include "base/Quoted.h"
#include "sheet/Alignment.h"
#include "sheet/CellComparison.h"
#include "text/Text.h"
#include "workbook/BlockArray.h"

#include <QHash>
#include <cstring>
#include <deque>

namespace vellumet::SheetComparer {

namespace {

using K = SheetChangeKind;

struct SheetPairing {
    std::optional<SheetGrid> old;
    std::optional<SheetGrid> new_;
};

// The key sheets are matched by: the name trimmed of spaces and tabs, in
// canonical form, without letter case.
QString sheetKey(const QString& name) {
    return text::canonical(text::lowercased(text::canonical(text::trimmedSpacesAndTabs(name))));
}

// One sheet on each side pairs whatever the names; otherwise each original
// takes the first free revised sheet of its name. A map from names to the
// revised sheets keeps this linear in the number of sheets.
QList<SheetPairing> pairSheets(const Workbook& old, const Workbook& new_) {
    if (old.sheets.size() == 1 && new_.sheets.size() == 1)
        return {{.old = old.sheets.first(), .new_ = new_.sheets.first()}};
    QHash<QString, std::deque<qsizetype>> revisedByName;
    for (qsizetype j = 0; j < new_.sheets.size(); ++j)
        revisedByName[sheetKey(new_.sheets[j].name())].push_back(j);
    std::vector<std::optional<qsizetype>> originalOf(size_t(new_.sheets.size()));
    QList<qsizetype> unmatched;
    for (qsizetype i = 0; i < old.sheets.size(); ++i) {
        const auto found = revisedByName.find(sheetKey(old.sheets[i].name()));
        if (found == revisedByName.end() || found->empty()) {
            unmatched.append(i);
            continue;
        }
        originalOf[size_t(found->front())] = i;
        found->pop_front();
    }
    QList<SheetPairing> pairs;
    for (qsizetype j = 0; j < new_.sheets.size(); ++j) {
        const std::optional<qsizetype> i = originalOf[size_t(j)];
        pairs.append(
            {.old = i ? std::optional(old.sheets[*i]) : std::nullopt, .new_ = new_.sheets[j]});
    }
    for (qsizetype i : unmatched)
        pairs.append({.old = old.sheets[i], .new_ = std::nullopt});
    return pairs;
}

QString plural(qsizetype n, const char* word) {
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(word)).arg(n == 1 ? "" : "s");
}

int append(Builder& builder, SheetChange change) {
    change.id = int(builder.changes.size());
    builder.changes.append(std::move(change));
    return builder.changes.last().id;
}

SheetDiff oneSided(const SheetGrid& grid, bool added, Builder& builder) {
    const qsizetype rows = grid.rowCount();
    const qsizetype columns = grid.columnCount();
    const int id = append(builder, {.sheet = grid.name(),
                                    .kind = added ? K::sheetAdded : K::sheetRemoved,
                                    .detail = plural(rows, "row") + QStringLiteral(", ") +
                                              plural(columns, "column")});
    SheetDiff d{.name = grid.name(),
                .status = added ? SheetDiff::Status::added : SheetDiff::Status::removed,
                .changeIDs = {id},
                .hasHeader = detectHeaderRow(grid, builder.options)};
    (added ? d.new_ : d.old) = grid;
    // The cells' marks follow from the one-sided rows (see SheetDiff::mark).
    d.rows.reserve(rows);
    for (qsizetype k = 0; k < rows; ++k)
        d.rows.append(
            added ? AlignedRow{.old = std::nullopt, .new_ = int(k), .moved = false, .change = id}
                  : AlignedRow{.old = int(k), .new_ = std::nullopt, .moved = false, .change = id});
    for (qsizetype j = 0; j < columns; ++j)
        d.columns.append(added ? AlignedColumn{.old = std::nullopt, .new_ = int(j)}
                               : AlignedColumn{.old = int(j), .new_ = std::nullopt});
    return d;
}

// The comparison of one matched pair, in the order its changes are made.
class MatchedPair {
public:
    MatchedPair(const SheetGrid& old, const SheetGrid& revised, Builder& builder)
        : old_(old), new_(revised), builder_(builder), pair_(old, revised, builder.options) {}

    SheetDiff run() {
        const int firstID = int(builder_.changes.size());
        d_.name = new_.name();
        d_.old = old_;
        d_.new_ = new_;
        d_.hasHeader =
            detectHeaderRow(old_, builder_.options) && detectHeaderRow(new_, builder_.options);
        d_.columns = alignColumns(pair_, d_.hasHeader);
        columnChanges();
        QList<int> matched;
        for (qsizetype i = 0; i < d_.columns.size(); ++i)
            if (d_.columns[i].old && d_.columns[i].new_)
                matched.append(int(i));
        d_.keyColumn = keyColumn(matched);
        d_.rows = alignRows(pair_, d_.columns, matched, d_.keyColumn);
        setBuilderMaps();
        const std::vector<GridPos> differing = differingCells();
        reserveChanges(differing.size());
        auto next = differing.begin();
        for (qsizetype r = 0; r < d_.rows.size(); ++r) {
            rowChange(int(r));
            for (; next != differing.end() && next->row == r; ++next) {
                const AlignedRow& row = d_.rows[next->row];
                const AlignedColumn& column = d_.columns[next->column];
                compareCell(next->row, next->column, *row.old, *column.old, *row.new_,
                            *column.new_);
            }
        }
        for (int id = firstID; id < builder_.changes.size(); ++id)
            d_.changeIDs.append(id);
        if (old_.name() != new_.name())
            d_.renamedFrom = old_.name();
        return std::move(d_);
    }

private:
    QString columnDetail(const SheetGrid& grid, int column) const {
        QString detail = QStringLiteral("Column ") + SheetGrid::columnName(column);
        if (d_.hasHeader)
            detail += QChar(u' ') + quoted(grid.cell(0, column).value());
        return detail;
    }

    void columnChanges() {
        for (AlignedColumn& c : d_.columns) {
            const int index = int(&c - d_.columns.data());
            if (c.new_ && !c.old)
                c.change = append(builder_, {.sheet = new_.name(),
                                             .kind = K::columnInserted,
                                             .newAddress = SheetGrid::columnName(*c.new_),
                                             .column = index,
                                             .detail = columnDetail(new_, *c.new_)});
            else if (c.old && !c.new_)
                c.change = append(builder_, {.sheet = new_.name(),
                                             .kind = K::columnDeleted,
                                             .oldAddress = SheetGrid::columnName(*c.old),
                                             .column = index,
                                             .detail = columnDetail(old_, *c.old)});
        }
    }

    // The key column named for this sheet (by the original name, then the
    // revised one), matched against the original sheet's column names.
    std::optional<int> keyColumn(const QList<int>& matched) const {
        const QMap<QString, QString>& keys = builder_.options.keyColumns;
        auto found = keys.constFind(old_.name());
        if (found == keys.constEnd())
            found = keys.constFind(new_.name());
        if (found == keys.constEnd())
            return std::nullopt;
        for (int m : matched)
            if (columnName(old_, *d_.columns[m].old, d_.hasHeader) == *found)
                return m;
        return std::nullopt;
    }

    void setBuilderMaps() {
        builder_.rowMap.clear();
        builder_.columnMap.clear();
        for (const AlignedRow& r : d_.rows)
            if (r.old && r.new_)
                builder_.rowMap.insert(*r.old, *r.new_);
        for (const AlignedColumn& c : d_.columns)
            if (c.old && c.new_)
                builder_.columnMap.insert(*c.old, *c.new_);
        builder_.oldSize = {.rows = old_.rowCount(), .columns = old_.columnCount()};
        builder_.shift = {.rows = new_.rowCount() - old_.rowCount(),
                          .columns = new_.columnCount() - old_.columnCount()};
    }

    // The aligned positions of the cells of rows on both sides whose pair
    // may be a change, in aligned order: every matched cell except those
    // both plain and showing the very same value, which are equal whatever
    // the options. Telling those apart reads each cell's stored form and
    // compares texts themselves, which costs less than preparing (hashing,
    // interning) texts that turn out equal; most cells of a pair are such.
    std::vector<GridPos> differingCells() const {
        struct Matched {
            int aligned;
            int old;
            int new_;
        };
        std::vector<Matched> matched;
        for (qsizetype c = 0; c < d_.columns.size(); ++c)
            if (const AlignedColumn& column = d_.columns[c]; column.old && column.new_)
                matched.push_back({.aligned = int(c), .old = *column.old, .new_ = *column.new_});
        std::vector<GridPos> differing;
        EqualTexts equalTexts(old_, new_);
        std::vector<CellRecord> oldRow;
        std::vector<CellRecord> newRow;
        for (qsizetype r = 0; r < d_.rows.size(); ++r) {
            const AlignedRow& row = d_.rows[r];
            if (!row.old || !row.new_)
                continue;
            old_.rowRecords(*row.old, oldRow);
            new_.rowRecords(*row.new_, newRow);
            for (const Matched& m : matched) {
                const CellRecord a =
                    size_t(m.old) < oldRow.size() ? oldRow[size_t(m.old)] : CellRecord{};
                const CellRecord b =
                    size_t(m.new_) < newRow.size() ? newRow[size_t(m.new_)] : CellRecord{};
                if (!sameShownValue(a, b, equalTexts))
                    differing.push_back({.row = int(r), .column = m.aligned});
            }
        }
        return differing;
    }

    // Whether a text of the original grid equals one of the revised grid,
    // by their indexes. Pairs found equal are remembered by the original
    // index, so a column of repeated texts (cities, dates, states) compares
    // the characters of each pair about once.
    class EqualTexts {
    public:
        EqualTexts(const SheetGrid& old, const SheetGrid& revised) : old_(old), new_(revised) {}

        bool operator()(quint32 a, quint32 b) {
            Pair& seen = seen_[a & (kSlots - 1)];
            if (seen.old == a && seen.new_ == b)
                return true;
            const QString& x = old_.distinctText(a);
            const QString& y = new_.distinctText(b);
            if (x.size() != y.size() ||
                std::memcmp(x.constData(), y.constData(), size_t(x.size()) * sizeof(QChar)) != 0)
                return false;
            seen = {.old = a, .new_ = b};
            return true;
        }

    private:
        struct Pair {
            quint32 old = 0; // {0, 0}: the empty text, equal on both sides
            quint32 new_ = 0;
        };
        // 32 KiB, so the table stays in the nearest caches.
        static constexpr size_t kSlots = 4096;

        const SheetGrid& old_;
        const SheetGrid& new_;
        std::vector<Pair> seen_ = std::vector<Pair>(kSlots);
    };

    // Plain cells (no formula, no style) showing the same text, or the
    // number text of the same number.
    static bool sameShownValue(const CellRecord& a, const CellRecord& b, EqualTexts& equalTexts) {
        if (a.formula() != 0 || a.style != 0 || b.formula() != 0 || b.style != 0)
            return false;
        const bool numberA = a.kind() == CellRecord::Kind::numberText;
        const bool numberB = b.kind() == CellRecord::Kind::numberText;
        if (numberA || numberB)
            return numberA && numberB && a.payload == b.payload;
        return equalTexts(a.textIndex(), b.textIndex());
    }

    // Room for this pair's changes at most: its row changes and one per
    // differing cell. The list grows at least twofold, so that many small
    // sheets do not move it once each.
    void reserveChanges(size_t differing) {
        qsizetype rowChanges = 0;
        for (const AlignedRow& r : d_.rows)
            rowChanges += (!r.old || !r.new_ || r.moved) ? 1 : 0;
        const qsizetype needed = builder_.changes.size() + rowChanges + qsizetype(differing);
        if (needed <= builder_.changes.capacity())
            return;
        builder_.changes.reserve(std::max(needed, 2 * builder_.changes.capacity()));
        // Thousands of changes are megabytes written once: large pages spare
        // most of their page faults.
        LargeMemory::adviseLargePages(
            builder_.changes.data() + builder_.changes.size(),
            size_t(builder_.changes.capacity() - builder_.changes.size()) * sizeof(SheetChange));
    }

    // The row's own change, when it is inserted, deleted or moved.
    void rowChange(int index) {
        AlignedRow& r = d_.rows[index];
        if (r.old && !r.new_) {
            r.change = append(builder_, {.sheet = new_.name(),
                                         .kind = K::rowDeleted,
                                         .oldAddress = rowAddress(*r.old),
                                         .row = index,
                                         .detail = QStringLiteral("Row %1: ").arg(*r.old + 1) +
                                                   rowLabel(old_, *r.old)});
            return;
        }
        if (r.new_ && !r.old) {
            r.change = append(builder_, {.sheet = new_.name(),
                                         .kind = K::rowInserted,
                                         .newAddress = rowAddress(*r.new_),
                                         .row = index,
                                         .detail = QStringLiteral("Row %1: ").arg(*r.new_ + 1) +
                                                   rowLabel(new_, *r.new_)});
            return;
        }
        if (!r.old)
            return;
        if (r.moved)
            r.change = append(builder_, {.sheet = new_.name(),
                                         .kind = K::rowMoved,
                                         .oldAddress = rowAddress(*r.old),
                                         .newAddress = rowAddress(*r.new_),
                                         .row = index,
                                         .detail = QStringLiteral("Moved from row %1 to row %2: ")
                                                       .arg(*r.old + 1)
                                                       .arg(*r.new_ + 1) +
                                                   rowLabel(new_, *r.new_)});
    }

    // Cells of one-sided columns and rows take their marks from the column
    // or row; these are cells of both sides.
    void compareCell(int row, int column, int ro, int co, int rn, int cn) {
        const bool plain = old_.isPlain(ro, co) && new_.isPlain(rn, cn);
        const PreparedCell a = pair_.prepared(SheetSide::original, ro, co);
        const PreparedCell b = pair_.prepared(SheetSide::revised, rn, cn);
        // Most cells of a sheet pair are unchanged: equal values without
        // formulas or styles need no classification.
        if (plain &&
            (a.key == b.key ? a.key != PreparedCell::kNumberKey || a.number == b.number : false))
            return;
        const SheetCell oldCell = old_.cell(ro, co);
        const SheetCell newCell = new_.cell(rn, cn);
        const std::optional<CellClassification> result =
            classifyCell(oldCell, newCell, builder_,
                         PreparedPair{.texts = pair_.texts(), .old = a, .revised = b});
        if (!result)
            return;
        const int id = append(builder_, {.sheet = new_.name(),
                                         .kind = result->kind,
                                         .oldAddress = SheetGrid::address(ro, co),
                                         .newAddress = SheetGrid::address(rn, cn),
                                         .oldValue = oldCell.value(),
                                         .newValue = newCell.value(),
                                         .oldFormula = oldCell.formula(),
                                         .newFormula = newCell.formula(),
                                         .oldStyle = oldCell.style(),
                                         .newStyle = newCell.style(),
                                         .row = row,
                                         .column = column,
                                         .formulaAlsoChanged = result->formulaAlsoChanged});
        d_.compared.add({.row = row, .column = column}, mark(result->kind), id);
    }

    static QString rowAddress(int row) { return QStringLiteral("row %1").arg(row + 1); }

    const SheetGrid& old_;
    const SheetGrid& new_;
    Builder& builder_;
    SheetPair pair_;
    SheetDiff d_;
};

} // namespace

SheetDiff diffSheet(const std::optional<SheetGrid>& old, const std::optional<SheetGrid>& new_,
                    Builder& builder) {
    if (old && new_)
        return MatchedPair(*old, *new_, builder).run();
    if (new_)
        return oneSided(*new_, true, builder);
    if (old)
        return oneSided(*old, false, builder);
    return {};
}

SheetComparison compare(const Workbook& old, const Workbook& new_,
                        const SheetCompareOptions& options) {
    Builder builder{.options = options};
    QList<SheetDiff> sheets;
    for (const SheetPairing& p : pairSheets(old, new_))
        sheets.append(diffSheet(p.old, p.new_, builder));
    return SheetComparison(old, new_, options, std::move(sheets), std::move(builder.changes),
                           QDateTime::currentDateTime());
}

} // namespace vellumet::SheetComparer
