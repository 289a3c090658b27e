#include "compare/Myers.h"

#include "text/Text.h"

#include <QHashFunctions>
#include <algorithm>
#include <bit>
#include <limits>
#include <ostream>
#include <vector>

namespace vellumet {

namespace Myers {

namespace {

// A snapshot of the furthest-reaching x per diagonal, taken before one pass.
// Pass d reads only the diagonals k - 1 and k + 1 of each k it searches, which
// all have the parity of d + 1, so the snapshot keeps just those: k = -d - 1,
// -d + 1, ..., d + 1. That halves the trace, whose size is what the cap bounds.
using Snapshot = std::vector<std::int32_t>;

std::int32_t at(const Snapshot& w, int d, int k) {
    return w[std::size_t((k + d + 1) / 2)];
}

// The diagonal the path of pass d arrived from when it ends on diagonal k:
// k + 1 (an insertion) when k = -d or the path there reaches further,
// otherwise k - 1 (a deletion, which also wins a tie).
template <typename Reach> int previousDiagonal(int d, int k, Reach reach) {
    return (k == -d || (k != d && reach(k - 1) < reach(k + 1))) ? k + 1 : k - 1;
}

// Appends the script of the search that reached (n, m) in pass `last`, walking
// the trace back from the end and reversing what it found.
void backtrack(const std::vector<Snapshot>& trace, int last, int n, int m, int offset,
               QList<Op>& out) {
    const qsizetype start = out.size();
    int x = n;
    int y = m;
    for (int d = last; d > 0; --d) {
        const Snapshot& w = trace[std::size_t(d)];
        const int k = x - y;
        const int p = previousDiagonal(d, k, [&](int kk) { return at(w, d, kk); });
        const int px = at(w, d, p);
        const int py = px - p;
        while (x > px && y > py) {
            out.append(Op::equal(offset + x - 1, offset + y - 1));
            --x;
            --y;
        }
        if (x == px) {
            out.append(Op::insert(offset + y - 1));
            --y;
        } else {
            out.append(Op::delete_(offset + x - 1));
            --x;
        }
    }
    while (x > 0 && y > 0) {
        out.append(Op::equal(offset + x - 1, offset + y - 1));
        --x;
        --y;
    }
    std::reverse(out.begin() + start, out.end());
}

// Appends the script of a into b to `out`, every position increased by
// `offset`.
void appendScript(std::span<const int> a, std::span<const int> b, int cap, int offset,
                  QList<Op>& out, Stats* stats) {
    Q_ASSERT(a.size() <= std::numeric_limits<int>::max() / 2 &&
             b.size() <= std::numeric_limits<int>::max() / 2);
    const int n = int(a.size());
    const int m = int(b.size());
    if (stats)
        *stats = {};
    const auto appendFallback = [&] {
        for (int x = 0; x < n; ++x)
            out.append(Op::delete_(offset + x));
        for (int y = 0; y < m; ++y)
            out.append(Op::insert(offset + y));
    };
    if (n == 0 || m == 0) {
        appendFallback();
        return;
    }

    const int maxD = std::min(std::max(cap, 0), n + m);
    // v[k + maxD + 1] is the furthest x reached on diagonal k = x - y.
    std::vector<std::int32_t> v(std::size_t(maxD) * 2 + 3, 0);
    const auto reach = [&](int k) -> std::int32_t& {
        return v[std::size_t(qsizetype(k) + maxD + 1)];
    };
    std::vector<Snapshot> trace;
    std::size_t traceBytes = 0;

    for (int d = 0; d <= maxD; ++d) {
        Snapshot& w = trace.emplace_back(std::size_t(d) + 2);
        for (int t = 0; t < d + 2; ++t)
            w[std::size_t(t)] = reach(-d - 1 + 2 * t);
        traceBytes += w.size() * sizeof(std::int32_t);
        if (stats) {
            stats->passes = d + 1;
            stats->traceBytes = traceBytes;
        }

        for (int k = -d; k <= d; k += 2) {
            const int from = previousDiagonal(d, k, reach);
            int x = from == k + 1 ? reach(k + 1) : reach(k - 1) + 1;
            int y = x - k;
            while (x < n && y < m && a[std::size_t(x)] == b[std::size_t(y)]) {
                ++x;
                ++y;
            }
            reach(k) = x;
            if (x >= n && y >= m) {
                backtrack(trace, d, n, m, offset, out);
                return;
            }
        }
    }
    if (stats)
        stats->gaveUp = true;
    appendFallback();
}

} // namespace

void PrintTo(const Op& op, std::ostream* os) {
    switch (op.kind) {
    case Op::Case::equal:
        *os << "equal(" << op.i << ", " << op.j << ')';
        return;
    case Op::Case::delete_:
        *os << "delete(" << op.i << ')';
        return;
    case Op::Case::insert:
        *os << "insert(" << op.j << ')';
        return;
    }
}

QList<Op> diff(std::span<const int> a, std::span<const int> b, int cap, Stats* stats) {
    QList<Op> script;
    script.reserve(qsizetype(std::max(a.size(), b.size())));
    appendScript(a, b, cap, 0, script, stats);
    return script;
}

} // namespace Myers

namespace Comparer {

namespace {

using Myers::Op;

// Sets the common prefix and then the common suffix aside as equal operations
// and searches the middle only.
QList<Op> trimmedDiff(std::span<const int> a, std::span<const int> b, int cap,
                      Myers::Stats* stats) {
    const int n = int(a.size());
    const int m = int(b.size());
    const int shorter = std::min(n, m);
    int prefix = 0;
    while (prefix < shorter && a[std::size_t(prefix)] == b[std::size_t(prefix)])
        ++prefix;
    int suffix = 0;
    while (suffix < shorter - prefix &&
           a[std::size_t(n - 1 - suffix)] == b[std::size_t(m - 1 - suffix)])
        ++suffix;

    QList<Op> script;
    script.reserve(std::max(n, m));
    for (int i = 0; i < prefix; ++i)
        script.append(Op::equal(i, i));
    Myers::appendScript(a.subspan(std::size_t(prefix), std::size_t(n - prefix - suffix)),
                        b.subspan(std::size_t(prefix), std::size_t(m - prefix - suffix)), cap,
                        prefix, script, stats);
    for (int i = 0; i < suffix; ++i)
        script.append(Op::equal(n - suffix + i, m - suffix + i));
    return script;
}

// Gives each distinct key an id, 0, 1, 2, ... in order of first appearance.
// Open addressing over a table sized once for every key to come, so each key
// is hashed exactly once and never rehashed. The process's random hash seed
// keeps crafted input from piling keys onto one probe run.
template <typename Key> class Interner {
public:
    explicit Interner(std::size_t capacity)
        : table_(std::bit_ceil(capacity * 2 + 2)), mask_(table_.size() - 1),
          seed_(QHashSeed::globalSeed()) {
        keys_.reserve(capacity);
    }

    int id(Key key) {
        const std::size_t hash = qHash(key, seed_);
        const auto tag = std::uint32_t(std::uint64_t(hash) >> 32);
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& slot = table_[i];
            if (slot.idPlusOne == 0) {
                keys_.push_back(std::move(key));
                slot = {std::uint32_t(keys_.size()), tag};
                return int(keys_.size()) - 1;
            }
            if (slot.tag == tag && keys_[slot.idPlusOne - 1] == key)
                return int(slot.idPlusOne) - 1;
        }
    }

private:
    struct Slot {
        std::uint32_t idPlusOne = 0; // 0 for an empty slot
        std::uint32_t tag = 0;       // high bits of the key's hash, to skip most key comparisons
    };

    std::vector<Slot> table_; // at most half full
    std::size_t mask_;
    std::size_t seed_;
    std::vector<Key> keys_; // by id
};

// The ids of both lists under one interner, old list first.
template <typename Value, typename MakeKey>
void intern(std::span<const Value> oldItems, std::span<const Value> newItems, MakeKey makeKey,
            std::vector<int>& oldIds, std::vector<int>& newIds) {
    Interner<decltype(makeKey(oldItems[0]))> interner(oldItems.size() + newItems.size());
    oldIds.reserve(oldItems.size());
    for (const Value& value : oldItems)
        oldIds.push_back(interner.id(makeKey(value)));
    newIds.reserve(newItems.size());
    for (const Value& value : newItems)
        newIds.push_back(interner.id(makeKey(value)));
}

} // namespace

QList<Op> diffStrings(std::span<const QString> oldItems, std::span<const QString> newItems, int cap,
                      Myers::Stats* stats) {
    std::vector<int> a, b;
    intern<QString>(
        oldItems, newItems, [](const QString& s) { return text::canonical(s); }, a, b);
    return trimmedDiff(a, b, cap, stats);
}

QList<Op> diffInts(std::span<const qint64> oldItems, std::span<const qint64> newItems, int cap,
                   Myers::Stats* stats) {
    std::vector<int> a, b;
    intern<qint64>(
        oldItems, newItems, [](qint64 v) { return v; }, a, b);
    return trimmedDiff(a, b, cap, stats);
}

QList<Op> diffIds(std::span<const int> oldIds, std::span<const int> newIds, int cap,
                  Myers::Stats* stats) {
    return trimmedDiff(oldIds, newIds, cap, stats);
}

} // namespace Comparer

} // namespace vellumet
