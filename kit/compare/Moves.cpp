#include "compare/Moves.h"

#include "compare/CompareLimits.h"

#include <QHash>
#include <deque>
#include <optional>

namespace vellumet::Comparer {

namespace {

// The similarity a block's own edited text usually keeps. A search at this
// threshold reads only the rare keys of a block (its numbers, its unusual
// words), so finding the most similar block this way first is cheap; only a
// block without such a twin is looked for among every block that shares its
// ordinary words.
constexpr double kCloseTwin = 0.95;
static_assert(kCloseTwin >= limits::fuzzyMoveSimilarity);

// The body blocks of the alignment's gaps, each with the number of its gap.
// Headers and footers never move: their place is their own.
struct GapBlocks {
    QList<int> olds;
    QList<int> news;
    QHash<int, int> oldGap; // block -> gap number
    QHash<int, int> newGap;
    QList<qsizetype> oldsOfGap; // gap number -> its first place in olds, then olds' end
    int gapCount = 0;
};

GapBlocks gapBlocks(std::span<const GapSides> sides, const MoveSide& old, const MoveSide& revised) {
    GapBlocks gaps;
    for (const GapSides& gap : sides) {
        gaps.oldsOfGap.append(gaps.olds.size());
        for (int o : gap.olds) {
            if (old.blocks.at(o).kind.isHeaderFooter())
                continue;
            gaps.olds.append(o);
            gaps.oldGap.insert(o, gaps.gapCount);
        }
        for (int n : gap.news) {
            if (revised.blocks.at(n).kind.isHeaderFooter())
                continue;
            gaps.news.append(n);
            gaps.newGap.insert(n, gaps.gapCount);
        }
        ++gaps.gapCount;
    }
    gaps.oldsOfGap.append(gaps.olds.size());
    return gaps;
}

// Exact moves, first in first out. Two blocks of one gap never make a move:
// a shortest script leaves no equal keys inside a gap, so they only meet
// there past the alignment cap, where the gap's pairing handles them.
void addExactMoves(const GapBlocks& gaps, const MoveSide& old, const MoveSide& revised,
                   Moves& moves) {
    QHash<qint64, std::deque<int>> byKey;
    for (int o : gaps.olds)
        if (old.keyCount(o) >= limits::exactMoveMinKeys)
            byKey[old.blockKeys[size_t(o)]].push_back(o);
    for (int n : gaps.news) {
        if (revised.keyCount(n) < limits::exactMoveMinKeys)
            continue;
        const auto list = byKey.find(revised.blockKeys[size_t(n)]);
        if (list == byKey.end())
            continue;
        const int gap = gaps.newGap.value(n);
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (gaps.oldGap.value(*it) == gap)
                continue;
            moves.target.insert(*it, n);
            moves.source.insert(n, *it);
            list->erase(it);
            break;
        }
    }
}

// The revised blocks long enough to be found moved, indexed for the search.
struct FuzzyTargets {
    QList<int> news; // index position -> revised block
    std::optional<SimilarityIndex> index;
};

FuzzyTargets fuzzyTargets(const GapBlocks& gaps, const MoveSide& revised) {
    FuzzyTargets targets;
    std::vector<const KeyBag*> eligible;
    for (int n : gaps.news) {
        if (revised.similarityKeyCount(n) < limits::fuzzyMoveMinKeys)
            continue;
        eligible.push_back(&revised.bags[size_t(n)]);
        targets.news.append(n);
    }
    if (!eligible.empty())
        targets.index.emplace(eligible, limits::fuzzyMoveSimilarity);
    return targets;
}

struct Match {
    int block = -1; // none when -1
    double similarity = 0;
};

// The revised block not yet a move's target most similar to `ok`. A close
// twin first, then anything past the threshold: the same block wins, since
// none left out of the first round comes near one found there.
Match mostSimilar(const KeyBag& ok, FuzzyTargets& targets, const MoveSide& revised,
                  const Moves& moves) {
    int best = -1;
    double bestScore = 0;
    for (double floor : {kCloseTwin, limits::fuzzyMoveSimilarity}) {
        for (int p : targets.index->candidates(ok, 0, floor)) {
            const int n = targets.news[p];
            if (moves.source.contains(n))
                continue;
            const KeyBag& nk = revised.bags[size_t(n)];
            // Only a candidate that beats the best so far matters.
            const double s = best >= 0 ? diceSimilarityAbove(ok, nk, bestScore, Floor::excluded)
                                       : diceSimilarityAbove(ok, nk, floor, Floor::included);
            if (s < floor)
                continue;
            if (best < 0 || s > bestScore) {
                best = n;
                bestScore = s;
            }
        }
        if (best >= 0)
            break;
    }
    return {.block = best, .similarity = bestScore};
}

// The original blocks of each gap, searched for one more like a revised
// block of that gap than a block that would move there. Built on first use:
// most comparisons make no fuzzy move.
class GapOriginals {
public:
    GapOriginals(const GapBlocks& gaps, const MoveSide& old) : gaps_(gaps), old_(old) {}

    // Whether an original block of the gap of revised block `n`, not moving
    // itself, is more similar to `n` than `similarity`.
    bool holdBetterMatch(int n, const KeyBag& nk, double similarity, const Moves& moves) {
        const int gap = gaps_.newGap.value(n);
        const auto from = int(gaps_.oldsOfGap[gap]);
        const auto to = int(gaps_.oldsOfGap[gap + 1]);
        if (from == to)
            return false;
        if (!index_) {
            std::vector<const KeyBag*> bags;
            bags.reserve(size_t(gaps_.olds.size()));
            for (int o : gaps_.olds)
                bags.push_back(&old_.bags[size_t(o)]);
            index_.emplace(bags, limits::fuzzyMoveSimilarity,
                           QuerySizes{.smallest = limits::fuzzyMoveMinKeys});
        }
        index_->setQuery(nk);
        for (int p : index_->candidates(from, to, similarity, Floor::excluded)) {
            const int o = gaps_.olds[p];
            if (!moves.target.contains(o) &&
                diceSimilarityAbove(old_.bags[size_t(o)], nk, similarity, Floor::excluded) >
                    similarity)
                return true;
        }
        return false;
    }

private:
    const GapBlocks& gaps_;
    const MoveSide& old_;
    std::optional<SimilarityIndex> index_;
};

// Fuzzy moves: the most similar long block elsewhere, where that one is no
// more like a block of its own gap: otherwise look-alike sections (clauses
// that differ in a number) would trade places and hide the edit, and the
// gap's pairing shows it.
void addFuzzyMoves(const GapBlocks& gaps, const MoveSide& old, const MoveSide& revised,
                   Moves& moves) {
    FuzzyTargets targets = fuzzyTargets(gaps, revised);
    if (!targets.index)
        return;
    GapOriginals originals(gaps, old);
    for (int o : gaps.olds) {
        if (moves.target.contains(o) || old.similarityKeyCount(o) < limits::fuzzyMoveMinKeys)
            continue;
        const Match best = mostSimilar(old.bags[size_t(o)], targets, revised, moves);
        if (best.block < 0 || gaps.oldGap.value(o) == gaps.newGap.value(best.block) ||
            originals.holdBetterMatch(best.block, revised.bags[size_t(best.block)], best.similarity,
                                      moves))
            continue;
        moves.target.insert(o, best.block);
        moves.source.insert(best.block, o);
    }
}

} // namespace

Moves findMoves(std::span<const GapSides> gaps, const MoveSide& old, const MoveSide& revised) {
    Moves moves;
    const GapBlocks body = gapBlocks(gaps, old, revised);
    // Blocks of one gap never make a move, so with one gap there is none.
    if (body.gapCount < 2)
        return moves;
    addExactMoves(body, old, revised, moves);
    addFuzzyMoves(body, old, revised, moves);
    return moves;
}

} // namespace vellumet::Comparer
