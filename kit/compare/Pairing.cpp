#include "compare/Pairing.h"

#include "compare/CompareLimits.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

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

// The revised blocks of a gap as the greedy pass searches them: scanned
// directly when the gap is small, else through a similarity index built
// once, with the table cells by cell.
class RevisedSearch {
public:
    RevisedSearch(const QList<int>& olds, const QList<int>& news,
                  const std::vector<KeyBag>& oldKeys, const std::vector<KeyBag>& newKeys,
                  const QList<Block>& oldBlocks, const QList<Block>& newBlocks)
        : news_(news), oldKeys_(oldKeys), newKeys_(newKeys), oldBlocks_(oldBlocks),
          newBlocks_(newBlocks) {
        if (olds.size() * news.size() > kDirectScanCombinations)
            buildIndex(olds);
    }

    // The position in news of the most similar revised block at or after
    // `cursor` for original block `o` (the earliest of equals), or -1.
    int mostSimilar(int o, int cursor) {
        const Block& ob = oldBlocks_[o];
        const KeyBag& ok = oldKeys_[size_t(o)];
        const std::vector<int> positions = index_ ? indexed(ob, ok, cursor) : allFrom(cursor);
        int best = -1;
        double bestScore = 0;
        for (int p : positions) {
            // Only a candidate that beats the best so far matters.
            const double score = best >= 0
                                     ? scoreOf(ob, ok, p, bestScore, Floor::excluded)
                                     : scoreOf(ob, ok, p, limits::pairSimilarity, Floor::included);
            if (score < 0)
                continue;
            if (best < 0 || score > bestScore) {
                best = p;
                bestScore = score;
            }
        }
        return best;
    }

private:
    void buildIndex(const QList<int>& olds) {
        newBags_.reserve(size_t(news_.size()));
        for (qsizetype p = 0; p < news_.size(); ++p) {
            newBags_.push_back(&newKeys_[size_t(news_[p])]);
            const Block& n = newBlocks_[news_[p]];
            if (n.kind.isTableCell())
                cells_[cellKey(n.kind)].push_back(int(p));
        }
        QuerySizes sizes{.smallest = std::numeric_limits<qsizetype>::max(), .largest = 0};
        for (int o : olds) {
            sizes.smallest = std::min(sizes.smallest, oldKeys_[size_t(o)].size());
            sizes.largest = std::max(sizes.largest, oldKeys_[size_t(o)].size());
        }
        index_ = std::make_unique<SimilarityIndex>(newBags_, limits::pairSimilarity, sizes);
    }

    // The score of revised block `p` for `ob`: below the pairing threshold
    // (or not past `floor` as `bound` says) gives a negative value.
    double scoreOf(const Block& ob, const KeyBag& ok, int p, double floor, Floor bound) const {
        const int n = news_[p];
        if (sameTableCell(ob, newBlocks_[n]))
            return 1.0;
        const double s = diceSimilarityAbove(ok, newKeys_[size_t(n)], floor, bound);
        return s < limits::pairSimilarity ? -1.0 : s;
    }

    std::vector<int> allFrom(int cursor) const {
        std::vector<int> positions;
        for (int p = cursor; p < news_.size(); ++p)
            positions.push_back(p);
        return positions;
    }

    // The positions of the same cell as `ob`, at or after `cursor`.
    std::vector<int> sameCell(const Block& ob, int cursor) const {
        if (!ob.kind.isTableCell())
            return {};
        const auto found = cells_.constFind(cellKey(ob.kind));
        if (found == cells_.constEnd())
            return {};
        return std::vector<int>(std::lower_bound(found->begin(), found->end(), cursor),
                                found->end());
    }

    // The likely blocks, and the first block of the same cell (it scores 1),
    // give the score to beat: a block at `start` scoring `startScore`, or -1.
    std::pair<int, double> scoreToBeat(const Block& ob, const KeyBag& ok, int cursor,
                                       const std::vector<int>& cell) {
        std::vector<int> likely = index_->likely(cursor, kLikelyBlocks);
        if (!cell.empty())
            likely.push_back(cell.front());
        int start = -1;
        double startScore = 0;
        for (int p : likely) {
            const double s = scoreOf(ob, ok, p, limits::pairSimilarity, Floor::included);
            if (s >= 0 && (start < 0 || s > startScore || (s == startScore && p < start))) {
                start = p;
                startScore = s;
            }
        }
        return {start, startScore};
    }

    // The positions the index says may be the most similar, ascending.
    std::vector<int> indexed(const Block& ob, const KeyBag& ok, int cursor) {
        const std::vector<int> cell = sameCell(ob, cursor);
        index_->setQuery(ok);
        const auto [start, startScore] = scoreToBeat(ob, ok, cursor, cell);
        const int end = int(news_.size());
        std::vector<int> positions;
        if (start < 0) {
            positions = index_->candidates(cursor, end, limits::pairSimilarity, Floor::included);
        } else {
            positions = index_->candidates(cursor, start, startScore, Floor::included);
            positions.push_back(start);
            const std::vector<int> after =
                index_->candidates(start + 1, end, startScore, Floor::excluded);
            positions.insert(positions.end(), after.begin(), after.end());
        }
        if (!cell.empty()) {
            positions.insert(positions.end(), cell.begin(), cell.end());
            std::sort(positions.begin(), positions.end());
            positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        }
        return positions;
    }

    const QList<int>& news_;
    const std::vector<KeyBag>& oldKeys_;
    const std::vector<KeyBag>& newKeys_;
    const QList<Block>& oldBlocks_;
    const QList<Block>& newBlocks_;
    std::vector<const KeyBag*> newBags_;
    QHash<quint64, std::vector<int>> cells_; // cell -> positions in news
    std::unique_ptr<SimilarityIndex> index_;
};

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
    RevisedSearch revised(olds, news, oldKeys, newKeys, oldBlocks, newBlocks);
    QList<BlockPair> pairs;
    int cursor = 0;
    for (int o : olds) {
        if (cursor >= news.size())
            break;
        const int best = revised.mostSimilar(o, cursor);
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
