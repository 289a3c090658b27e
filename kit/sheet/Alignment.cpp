#include "sheet/Alignment.h"

#include "compare/Myers.h"
#include "sheet/IntegerMap.h"
#include "text/Text.h"
#include "workbook/CellNumbers.h"

#include <QSet>
#include <bit>
#include <cmath>
#include <deque>
#include <span>

namespace vellumet::SheetComparer {

namespace {

// A 64-bit hash over a sequence of integers: FNV-1a over whole words, then a
// final mix. Each element is one word, so sequence boundaries count.
class SequenceHash {
public:
    void add(quint64 x) { h_ = (h_ ^ x) * 0x100000001b3ull; }
    quint64 value() const {
        quint64 h = h_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        return h ^ (h >> 33);
    }

private:
    quint64 h_ = 0xcbf29ce484222325ull;
};

// The bits that stand for a number's text: equal exactly when the number
// texts are (0 and -0 alike, and two doubles whose "%.15g" texts agree).
quint64 numberTextBits(double n) {
    if (std::fabs(n) < 1e15 && n == std::round(n))
        return std::bit_cast<quint64>(n + 0.0);
    const std::optional<double> shown = parseNumber(numberText(n));
    return std::bit_cast<quint64>(shown ? *shown + 0.0 : n);
}

// Interns sequences of text ids into small integers, comparing whole
// sequences on a hash hit, so equal ids mean equal sequences.
class KeyTable {
public:
    explicit KeyTable(size_t expected = 0) : byHash_(expected) {}

    // Sequences interned so far: ids are 0 to size() - 1.
    int size() const { return int(next_.size()); }

    qint64 intern(std::span<const quint64> sequence) {
        SequenceHash hash;
        hash.add(quint64(sequence.size()));
        for (quint64 x : sequence)
            hash.add(x);
        bool inserted = false;
        quint32& newest = byHash_.at(hash.value(), &inserted);
        if (inserted)
            newest = kNone;
        for (quint32 id = newest; id != kNone; id = next_[id])
            if (std::ranges::equal(sequence, stored(id)))
                return id;
        const quint32 id = quint32(next_.size());
        storage_.insert(storage_.end(), sequence.begin(), sequence.end());
        starts_.push_back(storage_.size());
        next_.push_back(newest);
        newest = id;
        return id;
    }

private:
    static constexpr quint32 kNone = 0xFFFFFFFFu;
    std::span<const quint64> stored(quint32 id) const {
        return std::span<const quint64>(storage_).subspan(starts_[id],
                                                          starts_[id + 1] - starts_[id]);
    }

    IntegerMap<quint32> byHash_; // the newest id of each hash
    std::vector<quint32> next_;  // the next older id of the same hash
    std::vector<quint64> storage_;
    std::vector<size_t> starts_{0};
};

// The cap to search a section with: none when the keys one side holds more
// often than the other already pass the cap, for then the search would give
// up, and a script that gives up is the one made with no edits allowed.
// Only a section longer than the cap can pass it.
// `balance` is a zeroed scratch list of one entry per id, left zeroed.
int sectionCap(std::span<const int> a, std::span<const int> b, int cap, std::vector<int>& balance) {
    if (qint64(a.size() + b.size()) <= cap)
        return cap;
    for (int id : a)
        ++balance[size_t(id)];
    for (int id : b)
        --balance[size_t(id)];
    qint64 unmatched = 0;
    for (std::span<const int> side : {a, b})
        for (int id : side) {
            unmatched += std::abs(balance[size_t(id)]);
            balance[size_t(id)] = 0;
        }
    return unmatched > cap ? 0 : cap;
}

// The row difference. Below the cap it is the edit script itself. Past it
// the script would make the whole differing middle one gap, so that 1 % of
// edited cells in a 100,000-row sheet reports every row deleted and
// inserted again (or moved); instead the rows whose key occurs exactly once
// on each side anchor the alignment (their longest increasing run, as
// patience diff takes it), and the capped script runs between anchors. Only
// a section still past the cap becomes a gap.
// The keys are ids below `idCount`, equal exactly when the rows' keys are:
// the difference looks at their equality only.
QList<Myers::Op> rowDifference(const std::vector<int>& a, const std::vector<int>& b, int idCount,
                               int cap) {
    struct Counts {
        int a = 0;
        int b = 0;
        int positionB = 0; // of the last occurrence in b
    };
    std::vector<Counts> counts(static_cast<size_t>(idCount));
    for (int id : a)
        ++counts[size_t(id)].a;
    for (size_t j = 0; j < b.size(); ++j) {
        Counts& c = counts[size_t(b[j])];
        ++c.b;
        c.positionB = int(j);
    }
    // Every script deletes or inserts at least the keys one side holds more
    // often than the other. Past the cap the capped script gives up, and a
    // script that gives up is the one made with no edits allowed, so the
    // search to the cap is spared.
    qint64 unmatched = 0;
    for (const Counts& c : counts)
        unmatched += std::abs(c.a - c.b);
    QList<Myers::Op> ops = Comparer::diffIds(a, b, unmatched > cap ? 0 : cap);
    const qsizetype edits = std::ranges::count_if(
        ops, [](const Myers::Op& op) { return op.kind != Myers::Op::Case::equal; });
    if (edits <= cap)
        return ops;

    // Unique pairs in the original order; their revised positions' longest
    // increasing run are the anchors.
    std::vector<std::pair<int, int>> unique;
    for (size_t i = 0; i < a.size(); ++i)
        if (const Counts& c = counts[size_t(a[i])]; c.a == 1 && c.b == 1)
            unique.emplace_back(int(i), c.positionB);
    std::vector<int> tails; // index into `unique` of each run length's last pair
    std::vector<int> previous(unique.size(), -1);
    for (size_t k = 0; k < unique.size(); ++k) {
        const auto at =
            std::lower_bound(tails.begin(), tails.end(), unique[k].second,
                             [&](int t, int j) { return unique[size_t(t)].second < j; });
        if (at != tails.begin())
            previous[k] = *(at - 1);
        if (at == tails.end())
            tails.push_back(int(k));
        else
            *at = int(k);
    }
    if (tails.empty())
        return ops;
    std::vector<std::pair<int, int>> anchors;
    for (int k = tails.back(); k >= 0; k = previous[size_t(k)])
        anchors.push_back(unique[size_t(k)]);
    std::reverse(anchors.begin(), anchors.end());

    QList<Myers::Op> script;
    script.reserve(qsizetype(std::max(a.size(), b.size())));
    int i0 = 0, j0 = 0;
    std::vector<int> balance(counts.size(), 0);
    const auto section = [&](int i1, int j1) {
        const std::span<const int> sa = std::span(a).subspan(size_t(i0), size_t(i1 - i0));
        const std::span<const int> sb = std::span(b).subspan(size_t(j0), size_t(j1 - j0));
        for (Myers::Op op : Comparer::diffIds(sa, sb, sectionCap(sa, sb, cap, balance))) {
            if (op.i >= 0)
                op.i += i0;
            if (op.j >= 0)
                op.j += j0;
            script.append(op);
        }
    };
    for (const auto& [i, j] : anchors) {
        section(i, j);
        script.append(Myers::Op::equal(i, j));
        i0 = i + 1;
        j0 = j + 1;
    }
    section(int(a.size()), int(b.size()));
    return script;
}

int sideColumn(const AlignedColumn& c, SheetSide side) {
    return side == SheetSide::original ? *c.old : *c.new_;
}

} // namespace

// --- SheetPair ---------------------------------------------------------------

SheetPair::SheetPair(const SheetGrid& original, const SheetGrid& revised,
                     const SheetCompareOptions& options)
    : texts_(options) {
    old_.grid = original;
    new_.grid = revised;
    old_.cells = PreparedGrid(original, texts_);
    new_.cells = PreparedGrid(revised, texts_);
}

quint64 SheetPair::textID(const PreparedCell& c) const {
    if (c.key != PreparedCell::kNumberKey && !(c.flags & PreparedCell::kKeyIsNumberText))
        return c.key;
    // A number text may stand as a number or as a text key; both are named
    // by the bits of the value their text shows, complemented so they never
    // meet a text key (a complement below 2^32 would be a NaN). Only numbers
    // that are not whole need their text made, once each.
    if (c.key == PreparedCell::kNumberKey) {
        if (std::fabs(c.number) < 1e15 && c.number == std::round(c.number))
            return ~std::bit_cast<quint64>(c.number + 0.0);
        bool inserted = false;
        quint64& id = idOfNumber_.at(std::bit_cast<quint64>(c.number), &inserted);
        if (inserted)
            id = ~numberTextBits(c.number);
        return id;
    }
    bool inserted = false;
    quint64& id = idOfNumberTextKey_.at(c.key, &inserted);
    if (inserted)
        id = ~numberTextBits(parseNumber(texts_.text(c.key)).value_or(0));
    return id;
}

const SheetGrid& SheetPair::grid(SheetSide s) const {
    return side(s).grid;
}

quint64 SheetPair::textID(SheetSide s, qint64 row, qint64 column) const {
    return textID(side(s).cells.cell(row, column));
}

void SheetPair::textIDs(SheetSide s, qint64 row, std::span<const int> columns,
                        std::vector<quint64>& out) const {
    const Side& one = side(s);
    one.grid.rowRecords(row, records_);
    out.resize(columns.size());
    for (size_t k = 0; k < columns.size(); ++k) {
        const size_t c = size_t(columns[k]);
        out[k] = textID(c < records_.size() ? one.cells.cell(records_[c]) : PreparedCell{});
    }
}

bool SheetPair::isFilled(SheetSide s, qint64 row, qint64 column) const {
    return side(s).grid.isFilled(row, column);
}

bool SheetPair::hasNumber(SheetSide s, qint64 row, qint64 column) const {
    return side(s).cells.cell(row, column).hasNumber();
}

bool SheetPair::valuesEqual(qint64 oldRow, qint64 oldColumn, qint64 newRow,
                            qint64 newColumn) const {
    return texts_.valuesEqual(old_.cells.cell(oldRow, oldColumn),
                              new_.cells.cell(newRow, newColumn));
}

// --- Header rows and columns ---------------------------------------------------

bool detectHeaderRow(const SheetGrid& grid, const SheetCompareOptions& options) {
    if (grid.rowCount() < 2)
        return false;
    QSet<QString> texts;
    qsizetype headerCells = 0;
    for (qsizetype j = 0; j < grid.rowLength(0); ++j) {
        if (!grid.isFilled(0, j))
            continue;
        const SheetCell cell = grid.cell(0, j);
        if (cell.number() || cell.formula())
            return false;
        ++headerCells;
        texts.insert(comparisonText(cell.value(), options));
    }
    return headerCells > 0 && headerCells * 10 >= grid.columnCount() * 6 &&
           texts.size() == headerCells;
}

quint64 columnSignature(const SheetPair& pair, SheetSide side, qint64 column, bool hasHeader) {
    SequenceHash hash;
    if (hasHeader) {
        if (const quint64 header = pair.textID(side, 0, column); header != 0) {
            hash.add('h');
            hash.add(header);
            return hash.value();
        }
    }
    hash.add('c');
    const qsizetype rows = std::min(pair.grid(side).rowCount(), kSignatureRows);
    for (qsizetype r = 0; r < rows; ++r)
        hash.add(pair.textID(side, r, column));
    return hash.value();
}

QList<AlignedColumn> alignColumns(const SheetPair& pair, bool hasHeader) {
    std::vector<qint64> signatures[2];
    for (SheetSide side : {SheetSide::original, SheetSide::revised}) {
        std::vector<qint64>& list = signatures[int(side)];
        for (qsizetype j = 0; j < pair.grid(side).columnCount(); ++j)
            list.push_back(qint64(columnSignature(pair, side, j, hasHeader)));
    }
    QList<AlignedColumn> result;
    QList<int> deleted;
    QList<int> inserted;
    for (const Myers::Op& op : Comparer::diffInts(signatures[0], signatures[1], kColumnEditCap)) {
        switch (op.kind) {
        case Myers::Op::Case::delete_:
            deleted.append(op.i);
            break;
        case Myers::Op::Case::insert:
            inserted.append(op.j);
            break;
        case Myers::Op::Case::equal:
            matchColumnGap(deleted, inserted, pair, hasHeader, result);
            result.append({.old = op.i, .new_ = op.j, .change = std::nullopt});
            break;
        }
    }
    matchColumnGap(deleted, inserted, pair, hasHeader, result);
    return result;
}

namespace {

// Two columns of a gap are similar when at least half of the sampled rows
// filled on either side hold equal values, or when no sampled row is filled.
bool columnsSimilar(const SheetPair& pair, int d, int n, bool hasHeader) {
    const qsizetype first = hasHeader ? 1 : 0;
    const qsizetype shorter = std::min(pair.grid(SheetSide::original).rowCount(),
                                       pair.grid(SheetSide::revised).rowCount());
    if (shorter < first + 1)
        return false;
    const qsizetype end = std::min(shorter, kSimilarityRows);
    qsizetype compared = 0;
    qsizetype equal = 0;
    for (qsizetype r = first; r < end; ++r) {
        if (!pair.isFilled(SheetSide::original, r, d) && !pair.isFilled(SheetSide::revised, r, n))
            continue;
        ++compared;
        if (pair.valuesEqual(r, d, r, n))
            ++equal;
    }
    return compared == 0 || equal * 2 >= compared;
}

} // namespace

void matchColumnGap(QList<int>& deleted, QList<int>& inserted, const SheetPair& pair,
                    bool hasHeader, QList<AlignedColumn>& result) {
    if (deleted.isEmpty() && inserted.isEmpty())
        return;
    QHash<int, int> pairs;
    if (!deleted.isEmpty() && !inserted.isEmpty()) {
        if (deleted.size() == inserted.size()) {
            for (qsizetype k = 0; k < deleted.size(); ++k)
                pairs.insert(deleted[k], inserted[k]);
        } else {
            qsizetype cursor = 0;
            for (int d : deleted) {
                if (cursor >= inserted.size())
                    break;
                const qsizetype end = std::min(cursor + kGapWindow, inserted.size());
                for (qsizetype k = cursor; k < end; ++k) {
                    if (columnsSimilar(pair, d, inserted[k], hasHeader)) {
                        pairs.insert(d, inserted[k]);
                        cursor = k + 1;
                        break;
                    }
                }
            }
        }
    }
    for (const GapEntry& e : orderGap(deleted, inserted, pairs, {}))
        result.append({.old = e.old, .new_ = e.new_, .change = std::nullopt});
    deleted.clear();
    inserted.clear();
}

QList<GapEntry> orderGap(const QList<int>& deleted, const QList<int>& inserted,
                         const QHash<int, int>& pairs, const QHash<int, int>& moves) {
    QHash<int, int> pairedOld; // new index -> old index
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        pairedOld.insert(it.value(), it.key());
    QList<int> leftovers;
    for (int d : deleted)
        if (!pairs.contains(d))
            leftovers.append(d);
    QList<GapEntry> entries;
    qsizetype next = 0; // leftovers before `next` are emitted
    for (int n : inserted) {
        if (const auto paired = pairedOld.constFind(n); paired != pairedOld.constEnd()) {
            for (; next < leftovers.size() && leftovers[next] < *paired; ++next)
                entries.append({.old = leftovers[next], .new_ = std::nullopt, .moved = false});
            entries.append({.old = *paired, .new_ = n, .moved = false});
        } else if (const auto moved = moves.constFind(n); moved != moves.constEnd()) {
            entries.append({.old = *moved, .new_ = n, .moved = true});
        } else {
            entries.append({.old = std::nullopt, .new_ = n, .moved = false});
        }
    }
    for (; next < leftovers.size(); ++next)
        entries.append({.old = leftovers[next], .new_ = std::nullopt, .moved = false});
    return entries;
}

// --- Rows ----------------------------------------------------------------------

namespace {

// The state of one row alignment: keys, moves and the columns compared.
struct RowAligner {
    const SheetPair& pair;
    const QList<AlignedColumn>& columns;
    const QList<int>& matched;
    std::optional<int> keyColumn;
    QHash<int, int> moves{};      // revised row -> original row
    std::vector<char> movedOld{}; // original rows that moved
    QList<AlignedRow> result{};
    std::vector<int> matchedColumns[2]{}; // by side: the matched columns' own indexes

    // The whole-row key of one row: the comparison texts of its matched
    // cells as one interned sequence, so that unlike texts joined by a
    // separator (U+001F), a text holding the separator cannot make two
    // different rows equal.
    qint64 wholeRowKey(SheetSide side, qsizetype row, KeyTable& table,
                       std::vector<quint64>& sequence, bool* blank = nullptr) const {
        pair.textIDs(side, row, matchedColumns[int(side)], sequence);
        const bool empty = std::ranges::all_of(sequence, [](quint64 id) { return id == 0; });
        if (blank)
            *blank = empty;
        return table.intern(sequence);
    }

    std::vector<int> wholeRowKeys(SheetSide side, KeyTable& table, std::vector<char>* blank) const {
        const qsizetype rows = pair.grid(side).rowCount();
        std::vector<int> keys(static_cast<size_t>(rows));
        std::vector<quint64> sequence;
        if (blank)
            blank->assign(size_t(rows), 0);
        for (qsizetype r = 0; r < rows; ++r) {
            bool empty = false;
            keys[size_t(r)] = int(wholeRowKey(side, r, table, sequence, &empty));
            if (blank)
                (*blank)[size_t(r)] = empty;
        }
        return keys;
    }

    // Key-column keys: the key cell's text, or for an empty one the whole
    // row, numbered by occurrence in its own grid, so duplicate key values
    // correspond in order. A key stands for (tag, base, occurrence) as one
    // id shared by both sides: the base as a dense index by tag, which is
    // the id of its first occurrence; a later occurrence takes an id past
    // every dense index, given once both sides are keyed (finish).
    struct KeyedIds {
        IntegerMap<quint32> dense[2]; // by tag: base -> dense index
        quint32 next = 0;
        IntegerMap<quint32> repeated{}; // (occurrence, dense index) -> its number
    };

    std::vector<int> rowKeys(SheetSide side, int column, KeyTable& wholeRows, KeyedIds& ids) const {
        const qsizetype rows = pair.grid(side).rowCount();
        std::vector<quint32> occurrences; // by dense index
        std::vector<int> keys(static_cast<size_t>(rows));
        std::vector<quint64> sequence;
        for (qsizetype r = 0; r < rows; ++r) {
            const quint64 text = pair.textID(side, r, column);
            const quint64 tag = text != 0 ? 1 : 0;
            // The whole row is read only when the key cell is empty.
            const quint64 base =
                text != 0 ? text : quint64(wholeRowKey(side, r, wholeRows, sequence));
            bool inserted = false;
            quint32& dense = ids.dense[tag].at(base, &inserted);
            if (inserted)
                dense = ids.next++;
            if (dense >= occurrences.size())
                occurrences.resize(size_t(dense) + 1, 0);
            const quint64 occurrence = ++occurrences[dense];
            if (occurrence == 1) {
                keys[size_t(r)] = int(dense);
                continue;
            }
            // Dense indices and occurrences stay below 2^31: a sheet of
            // that many rows could not be held. Numbered from -1 down
            // until finish.
            quint32& number = ids.repeated.at((occurrence << 32) | dense, &inserted);
            if (inserted)
                number = quint32(ids.repeated.size());
            keys[size_t(r)] = -int(number);
        }
        return keys;
    }

    // Gives later occurrences their ids past the dense indices; the number
    // of ids.
    static int finish(const KeyedIds& ids, std::vector<int>& oldKeys, std::vector<int>& newKeys) {
        for (std::vector<int>* keys : {&oldKeys, &newKeys})
            for (int& key : *keys)
                if (key < 0)
                    key = int(ids.next) - key - 1;
        return int(ids.next + ids.repeated.size());
    }

    // Original rows deleted under a key go, first in first out, to revised
    // rows inserted under the same key.
    void findMoves(const QList<Myers::Op>& ops, const std::vector<int>& oldKeys,
                   const std::vector<int>& newKeys, const std::vector<char>& blank) {
        QHash<int, std::deque<int>> collected;
        for (const Myers::Op& op : ops)
            if (op.kind == Myers::Op::Case::delete_ && (keyColumn || !blank[size_t(op.i)]))
                collected[oldKeys[size_t(op.i)]].push_back(op.i);
        if (collected.isEmpty())
            return;
        for (const Myers::Op& op : ops) {
            if (op.kind != Myers::Op::Case::insert)
                continue;
            const auto found = collected.find(newKeys[size_t(op.j)]);
            if (found == collected.end() || found->empty())
                continue;
            const int o = found->front();
            found->pop_front();
            moves.insert(op.j, o);
            movedOld[size_t(o)] = 1;
        }
    }

    double score(int d, int n) const {
        double s = rowSimilarity(pair, d, n, columns, matched);
        if (!matched.isEmpty()) {
            const AlignedColumn& first = columns[matched.first()];
            if (pair.isFilled(SheetSide::original, d, *first.old) &&
                !pair.hasNumber(SheetSide::original, d, *first.old) &&
                pair.valuesEqual(d, *first.old, n, *first.new_))
                s += kFirstCellBonus;
        }
        return s;
    }

    void matchRowGap(QList<int>& deleted, QList<int>& inserted) {
        if (deleted.isEmpty() && inserted.isEmpty())
            return;
        QList<int> remainingDeleted;
        for (int d : deleted)
            if (!movedOld[size_t(d)])
                remainingDeleted.append(d);
        QList<int> remainingInserted;
        for (int n : inserted)
            if (!moves.contains(n))
                remainingInserted.append(n);

        QHash<int, int> pairs;
        if (!keyColumn && !remainingDeleted.isEmpty() && !remainingInserted.isEmpty())
            pairRows(remainingDeleted, remainingInserted, pairs);

        for (const GapEntry& e : orderGap(remainingDeleted, inserted, pairs, moves))
            result.append({.old = e.old, .new_ = e.new_, .moved = e.moved, .change = std::nullopt});
        deleted.clear();
        inserted.clear();
    }

    void pairRows(const QList<int>& deleted, const QList<int>& inserted, QHash<int, int>& pairs) {
        std::vector<char> insertedPaired(size_t(inserted.size()), 0);
        qsizetype cursor = 0;
        for (int d : deleted) {
            if (cursor >= inserted.size())
                break;
            const qsizetype end = std::min(cursor + kGapWindow, inserted.size());
            for (qsizetype k = cursor; k < end; ++k) {
                if (score(d, inserted[k]) >= kPairScore) {
                    pairs.insert(d, inserted[k]);
                    insertedPaired[size_t(k)] = 1;
                    cursor = k + 1;
                    break;
                }
            }
        }
        // A lone leftover pair needs only some likeness, and must keep the
        // order of the pairs around it.
        QList<int> leftDeleted;
        for (int d : deleted)
            if (!pairs.contains(d))
                leftDeleted.append(d);
        QList<int> leftInserted;
        for (qsizetype k = 0; k < inserted.size(); ++k)
            if (!insertedPaired[size_t(k)])
                leftInserted.append(inserted[k]);
        if (leftDeleted.size() != 1 || leftInserted.size() != 1)
            return;
        const int d = leftDeleted.first();
        const int n = leftInserted.first();
        if (score(d, n) <= 0)
            return;
        for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
            if ((it.key() < d) != (it.value() < n))
                return;
        pairs.insert(d, n);
    }

    // A candidate row pairs with a deleted one from this score on.
    static constexpr double kPairScore = 0.5;
    // Added to the score when the first matched cell is a text equal on both
    // sides: rows usually begin with what names them.
    static constexpr double kFirstCellBonus = 0.2;
};

} // namespace

QList<AlignedRow> alignRows(const SheetPair& pair, const QList<AlignedColumn>& columns,
                            const QList<int>& matched, std::optional<int> keyColumn) {
    RowAligner a{.pair = pair, .columns = columns, .matched = matched, .keyColumn = keyColumn};
    a.movedOld.assign(size_t(pair.grid(SheetSide::original).rowCount()), 0);
    for (SheetSide side : {SheetSide::original, SheetSide::revised})
        for (int m : matched)
            a.matchedColumns[int(side)].push_back(sideColumn(columns[m], side));

    // Whole rows are keyed for every row only without a key column.
    KeyTable wholeRows(keyColumn ? 0
                                 : size_t(pair.grid(SheetSide::original).rowCount() +
                                          pair.grid(SheetSide::revised).rowCount()));
    std::vector<char> blank; // without a key column, blank original rows never move
    std::vector<int> oldKeys;
    std::vector<int> newKeys;
    int idCount = 0;
    if (keyColumn) {
        const AlignedColumn& key = columns[*keyColumn];
        RowAligner::KeyedIds ids{
            .dense = {IntegerMap<quint32>(),
                      IntegerMap<quint32>(size_t(pair.grid(SheetSide::original).rowCount()))}};
        oldKeys = a.rowKeys(SheetSide::original, *key.old, wholeRows, ids);
        newKeys = a.rowKeys(SheetSide::revised, *key.new_, wholeRows, ids);
        idCount = RowAligner::finish(ids, oldKeys, newKeys);
    } else {
        oldKeys = a.wholeRowKeys(SheetSide::original, wholeRows, &blank);
        newKeys = a.wholeRowKeys(SheetSide::revised, wholeRows, nullptr);
        idCount = wholeRows.size();
    }

    const QList<Myers::Op> ops = rowDifference(oldKeys, newKeys, idCount, kRowEditCap);
    if (keyColumn || pair.options().detectMoves)
        a.findMoves(ops, oldKeys, newKeys, blank);

    // Each row appears in one operation; a pair takes two at most.
    a.result.reserve(ops.size());
    QList<int> deleted;
    QList<int> inserted;
    for (const Myers::Op& op : ops) {
        switch (op.kind) {
        case Myers::Op::Case::delete_:
            deleted.append(op.i);
            break;
        case Myers::Op::Case::insert:
            inserted.append(op.j);
            break;
        case Myers::Op::Case::equal:
            a.matchRowGap(deleted, inserted);
            a.result.append({.old = op.i, .new_ = op.j, .moved = false, .change = std::nullopt});
            break;
        }
    }
    a.matchRowGap(deleted, inserted);
    return a.result;
}

double rowSimilarity(const SheetPair& pair, qint64 oldRow, qint64 newRow,
                     const QList<AlignedColumn>& columns, const QList<int>& matched) {
    qsizetype compared = 0;
    qsizetype equal = 0;
    for (int m : matched) {
        const int co = *columns[m].old;
        const int cn = *columns[m].new_;
        if (!pair.isFilled(SheetSide::original, oldRow, co) &&
            !pair.isFilled(SheetSide::revised, newRow, cn))
            continue;
        ++compared;
        if (pair.valuesEqual(oldRow, co, newRow, cn))
            ++equal;
    }
    return compared == 0 ? 1.0 : double(equal) / double(compared);
}

namespace {

// A value cut to kLabelValueCharacters characters, the last being "…". Only
// a bounded window of the text is read, so a huge cell costs no more than a
// short one.
QString labelValue(const QString& value) {
    if (value.size() <= kLabelValueCharacters)
        return value;
    // Clusters are rarely longer than a few code units; the window's last
    // cluster may be cut, so it is never kept.
    const QStringView window =
        QStringView(value).first(std::min(value.size(), kLabelValueCharacters * 16 + 1));
    const QList<qsizetype> bounds = text::characterBoundaries(window);
    const qsizetype characters = bounds.size() - 1;
    if (window.size() == value.size() && characters <= kLabelValueCharacters)
        return value;
    const qsizetype keep = std::min(kLabelValueCharacters - 1, characters - 1);
    return window.first(bounds[std::max<qsizetype>(keep, 0)]).toString() + QStringLiteral("\u2026");
}

} // namespace

QString rowLabel(const SheetGrid& grid, qint64 row) {
    QStringList values;
    bool more = false;
    for (qsizetype j = 0; j < grid.rowLength(row); ++j) {
        const QString value = grid.cell(row, j).value();
        if (value.isEmpty())
            continue;
        if (values.size() == kLabelValues) {
            more = true;
            break;
        }
        values.append(labelValue(value));
    }
    if (values.isEmpty())
        return QStringLiteral("(blank row)");
    return values.join(QStringLiteral(" \u00B7 ")) + (more ? QStringLiteral(" \u2026") : QString());
}

} // namespace vellumet::SheetComparer
