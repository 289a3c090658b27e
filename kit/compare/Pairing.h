#pragma once

// Pairing of the original and revised blocks of one gap of the block
// alignment: which original block was edited into which revised block.

#include "compare/Similarity.h"
#include "document/Document.h"

#include <QList>
#include <vector>

namespace vellumet::Comparer {

struct BlockPair {
    int old = 0;  // original block index
    int new_ = 0; // revised block index

    friend bool operator==(const BlockPair&, const BlockPair&) = default;
};

// Both table cells at the same table, row and column.
bool sameTableCell(const Block& o, const Block& n);

// Whether a lone original block and a lone revised block are paired.
bool lonePairAccepted(const Block& o, const Block& n, const KeyBag& oldKeys, const KeyBag& newKeys);

// The pairs of a gap, original and revised indexes both ascending. `olds` and
// `news` are ascending block indexes into the key and block lists.
QList<BlockPair> pairGap(const QList<int>& olds, const QList<int>& news,
                         const std::vector<KeyBag>& oldKeys, const std::vector<KeyBag>& newKeys,
                         const QList<Block>& oldBlocks, const QList<Block>& newBlocks);

} // namespace vellumet::Comparer
