#pragma once

// The word-level difference of two blocks: segments to show and the numbers,
// dates, amounts and percentages that changed.

#include "compare/Comparison.h"
#include "compare/Keys.h"
#include "compare/Tokenizer.h"

#include <QList>
#include <span>

namespace vellumet::Comparer {

struct WordDiff {
    QList<Segment> segments;
    QList<NumberChange> numberChanges;
};

// The word-level difference of two blocks under the options' three key flags.
WordDiff wordDiff(const QList<Token>& oldTokens, const QList<Token>& newTokens,
                  const CompareOptions& options);

// One block's tokens as the comparer holds them: places in the block's text
// and one key id per token (KeyTable ids, kNoKey for the empty key).
struct KeyedTokens {
    QStringView text;
    std::span<const TokenSpan> tokens;
    std::span<const int> keys;
};

// The same with the key ids the caller already holds; both blocks' ids come
// from one table.
WordDiff wordDiff(const KeyedTokens& old, const KeyedTokens& revised);

// Appends one token (its lead and text) to the segments, merging it into the
// last segment of the same op and numeric flag.
void appendSegment(Segment::Op op, QStringView text, QStringView lead, bool numeric,
                   QList<Segment>& segments);

// Pairs the number tokens of one run of edits by position and empties the
// pending lists.
void pairNumberChanges(QList<Token>& pendingDeleted, QList<Token>& pendingInserted,
                       QList<NumberChange>& numberChanges);

} // namespace vellumet::Comparer
