#pragma once

// The word-level difference of two blocks: segments to show and the numbers,
// dates, amounts and percentages that changed.

#include "compare/Comparison.h"
#include "compare/Tokenizer.h"

#include <QList>
#include <span>

namespace vellumet::Comparer {

struct WordDiff {
    QList<Segment> segments;
    QList<NumberChange> numberChanges;
};

// The key of a token as the comparer interned it: ids are equal exactly when
// the comparison keys are; the empty key (punctuation under
// ignorePunctuation) has no id.
inline constexpr int kNoKey = -1;

// The word-level difference of two blocks under the options' three key flags.
WordDiff wordDiff(const QList<Token>& oldTokens, const QList<Token>& newTokens,
                  const CompareOptions& options);

// The same with the key ids the caller already holds, one per token.
WordDiff wordDiff(const QList<Token>& oldTokens, std::span<const int> oldKeys,
                  const QList<Token>& newTokens, std::span<const int> newKeys);

// Appends one token (its lead and text) to the segments, merging it into the
// last segment of the same op and numeric flag.
void appendSegment(Segment::Op op, const QString& text, const QString& lead, bool numeric,
                   QList<Segment>& segments);

// Pairs the number tokens of one run of edits by position and empties the
// pending lists.
void pairNumberChanges(QList<Token>& pendingDeleted, QList<Token>& pendingInserted,
                       QList<NumberChange>& numberChanges);

} // namespace vellumet::Comparer
