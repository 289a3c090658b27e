#pragma once

// The document comparison: two read documents and the options in, one
// Comparison of rows and changes out.

#include "compare/CompareOptions.h"
#include "compare/Comparison.h"
#include "document/Document.h"

namespace vellumet::Comparer {

// The thresholds of the block alignment and the move search.
// Edits beyond which the differing middle becomes one gap; keeps the
// alignment's time and memory bounded on unrelated documents.
inline constexpr int kBlockAlignmentCap = 3000;
// Exact moves need this many keys: shorter blocks repeat too often by chance.
inline constexpr qsizetype kExactMoveMinKeys = 3;
// Fuzzy moves need this many keys on both sides and this similarity.
inline constexpr qsizetype kFuzzyMoveMinKeys = 8;
inline constexpr double kFuzzyMoveSimilarity = 0.85;

// Aligns the blocks of the two documents, finds moves, pairs edited blocks
// and compares them word by word. Never fails.
Comparison compare(const ExtractedDocument& old, const ExtractedDocument& revised,
                   const CompareOptions& options);

} // namespace vellumet::Comparer
