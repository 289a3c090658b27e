#pragma once

// The word-level difference of two blocks: segments to show and the numbers,
// dates, amounts and percentages that changed.

#include "compare/Comparison.h"
#include "compare/Tokenizer.h"

#include <QList>

namespace vellumet::Comparer {

// Edits beyond which a pair's words are shown as all deleted then all
// inserted: keeps one pathological paragraph from dominating a comparison.
inline constexpr int kWordDiffCap = 3000;

struct WordDiff {
    QList<Segment> segments;
    QList<NumberChange> numberChanges;
};

WordDiff wordDiff(const QList<Token>& oldTokens, const QList<Token>& newTokens, bool ignoreCase,
                  bool ignoreWhitespace, bool ignorePunctuation);

// Appends one token (its lead and text) to the segments, merging it into the
// last segment of the same op and numeric flag.
void appendSegment(Segment::Op op, const QString& text, const QString& lead, bool numeric,
                   QList<Segment>& segments);

// Pairs the number tokens of one run of edits by position and empties the
// pending lists.
void pairNumberChanges(QList<Token>& pendingDeleted, QList<Token>& pendingInserted,
                       QList<NumberChange>& numberChanges);

} // namespace vellumet::Comparer
