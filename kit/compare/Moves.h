#pragma once

// The move search of the document comparison: which of the blocks the
// alignment left unmatched were moved rather than deleted and inserted.
// A block moves where another gap of the other side holds its very key list
// (twins taken first in first out); a long block with no such twin moves to
// the long block most similar to it, unless that one lies in its own gap or
// an original block of that one's gap is more similar to it (a best match
// from both ends).
// The lengths and the similarity are in CompareLimits.h. Blocks of one gap
// never make a move: the gap's pairing handles them. Headers and footers never move: their place is
// their own. Each block moves at most once. Work grows with the blocks in gaps, not with their
// square: similar blocks are found through an index.

#include "compare/Similarity.h"
#include "document/Document.h"

#include <QHash>
#include <QList>
#include <span>
#include <vector>

namespace vellumet::Comparer {

// What the search reads of one side, by block index.
struct MoveSide {
    const QList<Block>& blocks;
    const std::vector<int>& keyCounts; // keys that are not empty
    const std::vector<int>& blockKeys; // equal exactly when two blocks' key lists are
    const std::vector<KeyBag>& bags;   // similarity keys, made for the blocks of gaps

    qsizetype keyCount(int b) const { return keyCounts[size_t(b)]; }
    // Keys as the similarity counts them (a dot leader as one).
    qsizetype similarityKeyCount(int b) const { return bags[size_t(b)].size(); }
};

// The blocks one gap of the alignment leaves unmatched on each side.
struct GapSides {
    std::span<const int> olds;
    std::span<const int> news;
};

struct Moves {
    QHash<int, int> target; // original block -> revised block
    QHash<int, int> source; // revised block -> original block
};

// The moves among the blocks of `gaps`, the alignment's gaps in order.
Moves findMoves(std::span<const GapSides> gaps, const MoveSide& old, const MoveSide& revised);

} // namespace vellumet::Comparer
