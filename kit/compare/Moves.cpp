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
    int gapCount = 0;
};

GapBlocks gapBlocks(std::span<const GapSides> sides, const MoveSide& old, const MoveSide& revised) {
    GapBlocks gaps;
    for (const GapSides& gap : sides) {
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

// The revised block not yet a move's target most similar to `ok`, or -1. A
// close twin first, then anything past the threshold: the same block wins,
// since none left out of the first round comes near one found there.
int mostSimilar(const KeyBag& ok, FuzzyTargets& targets, const MoveSide& revised,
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
    return best;
}

// Fuzzy moves: the most similar long block elsewhere.
void addFuzzyMoves(const GapBlocks& gaps, const MoveSide& old, const MoveSide& revised,
                   Moves& moves) {
    FuzzyTargets targets = fuzzyTargets(gaps, revised);
    if (!targets.index)
        return;
    for (int o : gaps.olds) {
        if (moves.target.contains(o) || old.similarityKeyCount(o) < limits::fuzzyMoveMinKeys)
            continue;
        const int best = mostSimilar(old.bags[size_t(o)], targets, revised, moves);
        if (best < 0 || gaps.oldGap.value(o) == gaps.newGap.value(best))
            continue;
        moves.target.insert(o, best);
        moves.source.insert(best, o);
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
