#include "compare/Pairing.h"

#include "compare/CompareLimits.h"

#include <QHash>
#include <algorithm>
#include <limits>

namespace vellumet::Comparer {

namespace {

// Below this many block combinations a gap is scanned directly; building
// an index would cost more than it saves.
constexpr qsizetype kDirectScanCombinations = 256;

enum class KindClass { tableCell, body, header, footer };

KindClass kindClass(const BlockKind& k) {
    switch (k.kind) {
    case BlockKind::Case::tableCell:
        return KindClass::tableCell;
    case BlockKind::Case::header:
        return KindClass::header;
    case BlockKind::Case::footer:
        return KindClass::footer;
    default:
        return KindClass::body;
    }
}

quint64 cellKey(const BlockKind& k) {
    return (quint64(quint32(k.table)) << 42) ^ (quint64(quint32(k.row)) << 21) ^
           quint64(quint32(k.column));
}

// The greedy forward pass: each original block takes the most similar
// revised block at or after the cursor (the earliest of equals).
QList<BlockPair> greedyPairs(const QList<int>& olds, const QList<int>& news,
                             const std::vector<KeyBag>& oldKeys, const std::vector<KeyBag>& newKeys,
                             const QList<Block>& oldBlocks, const QList<Block>& newBlocks) {
    QList<BlockPair> pairs;
    const bool direct = olds.size() * news.size() <= kDirectScanCombinations;

    std::vector<const KeyBag*> newBags;
    QHash<quint64, std::vector<int>> cells; // cell -> positions in news
    std::unique_ptr<SimilarityIndex> index;
    if (!direct) {
        newBags.reserve(size_t(news.size()));
        for (qsizetype p = 0; p < news.size(); ++p) {
            newBags.push_back(&newKeys[size_t(news[p])]);
            const Block& n = newBlocks[news[p]];
            if (n.kind.isTableCell())
                cells[cellKey(n.kind)].push_back(int(p));
        }
        index = std::make_unique<SimilarityIndex>(newBags, limits::pairSimilarity);
    }

    int cursor = 0;
    std::vector<int> positions;
    for (int o : olds) {
        if (cursor >= news.size())
            break;
        const Block& ob = oldBlocks[o];
        const KeyBag& ok = oldKeys[size_t(o)];
        positions.clear();
        if (direct) {
            for (int p = cursor; p < news.size(); ++p)
                positions.push_back(p);
        } else {
            positions = index->candidates(ok, cursor);
            if (ob.kind.isTableCell()) {
                const auto sameCell = cells.constFind(cellKey(ob.kind));
                if (sameCell != cells.constEnd()) {
                    for (auto it = std::lower_bound(sameCell->begin(), sameCell->end(), cursor);
                         it != sameCell->end(); ++it)
                        positions.push_back(*it);
                    std::sort(positions.begin(), positions.end());
                    positions.erase(std::unique(positions.begin(), positions.end()),
                                    positions.end());
                }
            }
        }
        int best = -1;
        double bestScore = 0;
        for (int p : positions) {
            const int n = news[p];
            const KeyBag& nk = newKeys[size_t(n)];
            double score;
            if (sameTableCell(ob, newBlocks[n])) {
                score = 1.0;
            } else {
                // Only a candidate that beats the best so far matters.
                score = best >= 0 ? diceSimilarityAbove(ok, nk, bestScore, true)
                                  : diceSimilarityAbove(ok, nk, limits::pairSimilarity, false);
                if (score < limits::pairSimilarity)
                    continue;
            }
            if (best < 0 || score > bestScore) {
                best = p;
                bestScore = score;
            }
        }
        if (best >= 0) {
            pairs.append({o, news[best]});
            cursor = best + 1;
        }
    }
    return pairs;
}

} // namespace

bool sameTableCell(const Block& o, const Block& n) {
    return o.kind.isTableCell() && n.kind.isTableCell() && o.kind.table == n.kind.table &&
           o.kind.row == n.kind.row && o.kind.column == n.kind.column;
}

bool lonePairAccepted(const Block& o, const Block& n, const KeyBag& oldKeys,
                      const KeyBag& newKeys) {
    const bool isShort =
        oldKeys.size() < limits::lonePairShortKeys || newKeys.size() < limits::lonePairShortKeys;
    if (kindClass(o.kind) == kindClass(n.kind) &&
        (isShort || diceSimilarity(oldKeys, newKeys) >= limits::lonePairSimilarity))
        return true;
    return sameTableCell(o, n);
}

QList<BlockPair> pairGap(const QList<int>& olds, const QList<int>& news,
                         const std::vector<KeyBag>& oldKeys, const std::vector<KeyBag>& newKeys,
                         const QList<Block>& oldBlocks, const QList<Block>& newBlocks) {
    if (olds.isEmpty() || news.isEmpty())
        return {};
    const auto accepted = [&](int o, int n) {
        return lonePairAccepted(oldBlocks[o], newBlocks[n], oldKeys[size_t(o)], newKeys[size_t(n)]);
    };
    if (olds.size() == 1 && news.size() == 1) {
        if (accepted(olds[0], news[0]))
            return {{olds[0], news[0]}};
        return {};
    }

    QList<BlockPair> pairs = greedyPairs(olds, news, oldKeys, newKeys, oldBlocks, newBlocks);

    // Complete with lone leftovers: one original and one revised block alone
    // between two pairs (or before the first, or after the last).
    QList<BlockPair> noted;
    constexpr int kBeyond = std::numeric_limits<int>::max();
    BlockPair previous{-1, -1};
    qsizetype io = 0; // first position in olds past the previous pair
    qsizetype in = 0;
    for (qsizetype k = 0; k <= pairs.size(); ++k) {
        const BlockPair current = k < pairs.size() ? pairs[k] : BlockPair{kBeyond, kBeyond};
        qsizetype endO = io;
        while (endO < olds.size() && olds[endO] < current.old)
            ++endO;
        qsizetype endN = in;
        while (endN < news.size() && news[endN] < current.new_)
            ++endN;
        // Skip blocks at or before the previous pair.
        qsizetype startO = io;
        while (startO < endO && olds[startO] <= previous.old)
            ++startO;
        qsizetype startN = in;
        while (startN < endN && news[startN] <= previous.new_)
            ++startN;
        if (endO - startO == 1 && endN - startN == 1 && accepted(olds[startO], news[startN]))
            noted.append({olds[startO], news[startN]});
        previous = current;
        io = endO;
        in = endN;
    }
    if (!noted.isEmpty()) {
        pairs.append(noted);
        std::sort(pairs.begin(), pairs.end(),
                  [](const BlockPair& a, const BlockPair& b) { return a.old < b.old; });
    }
    return pairs;
}

} // namespace vellumet::Comparer
