#pragma once

// The thresholds of the document comparison that change its results, in one
// place: the edit caps, the pairing of edited blocks and the move search.
// The values are the comparison's published behaviour, not tuned per corpus;
// the sample documents and bench/compare_harness's generated pairs (2 % of
// 20,000 paragraphs edited) are what they are checked against. Thresholds
// that only change speed stay beside the code they speed up.

#include <QtGlobal>

namespace vellumet::Comparer::limits {

// Block edits beyond which the differing middle of two documents becomes one
// gap: keeps the alignment's time and memory (quadratic in the edits) bounded
// on unrelated documents.
inline constexpr int blockAlignmentCap = 3000;

// Token edits beyond which a pair's words are shown as all deleted then all
// inserted: keeps one pathological paragraph from dominating a comparison.
inline constexpr int wordDiffCap = 3000;

// Exact moves need this many keys: shorter blocks ("Yes.", "Section 4")
// repeat too often by chance to be taken for moved text.
inline constexpr qsizetype exactMoveMinKeys = 3;

// Fuzzy moves need this many keys on both sides and this similarity: an
// edited paragraph keeps most of its words, while short blocks reach a high
// similarity by chance.
inline constexpr qsizetype fuzzyMoveMinKeys = 8;
inline constexpr double fuzzyMoveSimilarity = 0.85;

// The greedy pass pairs blocks of a gap that share at least half their keys:
// a light edit stays well above, unrelated text of one vocabulary below.
inline constexpr double pairSimilarity = 0.5;

// A lone original and a lone revised block between two pairs are the same
// place in both documents, so they pair on far less evidence.
inline constexpr double lonePairSimilarity = 0.2;

// Below this many keys a lone pair is accepted whatever its similarity:
// short blocks have too few keys for the similarity to mean much.
inline constexpr qsizetype lonePairShortKeys = 7;

// A run of this many identical punctuation marks or more (dot leaders,
// rules of dashes) counts as one key in similarity: tables of contents
// otherwise pair and move by their dots alone.
inline constexpr qsizetype punctuationRunAsOneKey = 3;

// Cutting texts into tokens is most of a comparison's work, and each text is
// cut on its own: large documents are cut on up to this many threads (the
// comparing one included). Four cut a 20,000-paragraph pair in about a third
// of the time one takes; more would mostly share the same memory bandwidth.
inline constexpr qsizetype identifyThreads = 4;
// One thread for every this many characters to cut: below it, starting a
// thread costs about what it saves.
inline constexpr qsizetype identifyCharactersPerThread = qsizetype(1) << 18;
// Blocks a thread takes at a time: enough that handing them out costs little
// beside cutting them, few enough that the threads end together.
inline constexpr size_t identifySliceBlocks = 256;

} // namespace vellumet::Comparer::limits
