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

// How many blocks sharing an original block's rarest keys are measured
// before the full search: the best of them sets the score the others must
// beat, and a higher score is looked for among fewer, rarer keys.
constexpr int kLikelyBlocks = 2;

// The greedy forward pass: each original block takes the most similar
// revised block at or after the cursor (the earliest of equals).
//
// Through the index, a block first measures a few likely blocks; when the
// best of them, at p, scores s, the search asks only for blocks before p
// that reach s and blocks after p that exceed it. The block the plain rule
// takes scores at least s, so it is among those, or p itself: nothing else
// can be the most similar, or the earliest of the most similar.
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
        QuerySizes sizes{.smallest = std::numeric_limits<qsizetype>::max(), .largest = 0};
        for (int o : olds) {
            sizes.smallest = std::min(sizes.smallest, oldKeys[size_t(o)].size());
            sizes.largest = std::max(sizes.largest, oldKeys[size_t(o)].size());
        }
        index = std::make_unique<SimilarityIndex>(newBags, limits::pairSimilarity, sizes);
    }

    int cursor = 0;
    std::vector<int> positions;
    // The score of revised block `p` for `ob`: below the pairing threshold
    // (or not above `floor` when `strictly`) gives a negative value.
    const auto scoreOf = [&](const Block& ob, const KeyBag& ok, int p, double floor,
                             bool strictly) {
        const int n = news[p];
        if (sameTableCell(ob, newBlocks[n]))
            return 1.0;
        const double s = diceSimilarityAbove(ok, newKeys[size_t(n)], floor, strictly);
        return s < limits::pairSimilarity ? -1.0 : s;
    };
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
            std::vector<int> sameCell;
            if (ob.kind.isTableCell()) {
                const auto found = cells.constFind(cellKey(ob.kind));
                if (found != cells.constEnd())
                    sameCell.assign(std::lower_bound(found->begin(), found->end(), cursor),
                                    found->end());
            }
            index->setQuery(ok);
            // The likely blocks, and the first block of the same cell (it
            // scores 1), give the score to beat.
            std::vector<int> likely = index->likely(cursor, kLikelyBlocks);
            if (!sameCell.empty())
                likely.push_back(sameCell.front());
            int start = -1;
            double startScore = 0;
            for (int p : likely) {
                const double s = scoreOf(ob, ok, p, limits::pairSimilarity, false);
                if (s >= 0 && (start < 0 || s > startScore || (s == startScore && p < start))) {
                    start = p;
                    startScore = s;
                }
            }
            const int end = int(news.size());
            if (start < 0) {
                positions = index->candidates(cursor, end, limits::pairSimilarity, false);
            } else {
                positions = index->candidates(cursor, start, startScore, false);
                positions.push_back(start);
                const std::vector<int> after = index->candidates(start + 1, end, startScore, true);
                positions.insert(positions.end(), after.begin(), after.end());
            }
            if (!sameCell.empty()) {
                positions.insert(positions.end(), sameCell.begin(), sameCell.end());
                std::sort(positions.begin(), positions.end());
                positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
            }
        }
        int best = -1;
        double bestScore = 0;
        for (int p : positions) {
            // Only a candidate that beats the best so far matters.
            const double score = best >= 0 ? scoreOf(ob, ok, p, bestScore, true)
                                           : scoreOf(ob, ok, p, limits::pairSimilarity, false);
            if (score < 0)
                continue;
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
