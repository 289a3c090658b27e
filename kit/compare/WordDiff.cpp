/*
 * Walks the diff of two key sequences once and builds two results from it: display segments and
 * paired number changes. Each token is read through a TokenView, so both ways of storing tokens
 * share the same pairing code. Edits collect in two pending lists until an equal token or the end
 * of the diff closes the run; only then are its numbers paired. The overload taking token lists
 * rebuilds each side as one text with spans and keys, then hands over to the keyed overload. The
 * results hold copied text, so they outlive the views used to build them.
 */
#include "compare/WordDiff.h"

#include "compare/CompareLimits.h"
#include "compare/Myers.h"
#include "text/Text.h"

#include <algorithm>
#include <vector>

namespace vellumet::Comparer {

namespace {

bool containsLineBreak(QStringView s) {
    for (QChar c : s)
        if (text::isLineBreak(c.unicode()))
            return true;
    return false;
}

bool endsInWhiteSpace(const QString& s) {
    if (s.isEmpty())
        return false;
    qsizetype start = s.size() - 1;
    // A surrogate pair at the end is one character, so step back to its first half before
    // decoding.
    if (start > 0 && s[start].isLowSurrogate() && s[start - 1].isHighSurrogate())
        --start;
    qsizetype i = start;
    return text::isWhiteSpace(text::nextScalar(s, i));
}

// Letters, numbers and currency signs glue to a deletion before them.
bool beginsWordLike(QStringView s) {
    const char32_t c = text::firstScalar(s);
    return text::isAlphabetic(c) || text::isNumeric(c) || text::isCurrencySymbol(c);
}

} // namespace

void appendSegment(Segment::Op op, QStringView text, QStringView lead, bool numeric,
                   QList<Segment>& segments) {
    // A line break in the lead becomes one space, so a lead of "\n\n" never splits the shown
    // segment.
    const QStringView shownLead = containsLineBreak(lead) ? QStringView(u" ") : lead;
    // The numeric flag must match too, which keeps a changed number in a segment apart from
    // changed words beside it.
    if (!segments.isEmpty() && segments.last().op == op && segments.last().numeric == numeric) {
        segments.last().text.append(shownLead).append(text);
        return;
    }
    QString piece;
    piece.reserve(shownLead.size() + text.size());
    piece.append(shownLead).append(text);
    if (segments.isEmpty())
        piece = text::trimSpacesAndTabs(piece);
    // Without this, a replacement with no lead would run into the text it replaces: deleted "10"
    // then inserted "12" would show as "1012", so the insertion becomes " 12". An empty deletion
    // is tested separately because endsInWhiteSpace returns false for it.
    if (op == Segment::Op::inserted && !segments.isEmpty() &&
        segments.last().op == Segment::Op::deleted && !segments.last().text.isEmpty() &&
        !endsInWhiteSpace(segments.last().text) && !piece.isEmpty() && beginsWordLike(piece))
        piece.prepend(u' ');
    segments.append({op, piece, numeric});
}

namespace {

// A token seen through its text, whichever way its owner keeps it.
struct TokenView {
    QStringView text;
    QStringView lead;
    Token::Kind kind;
};

void pairNumbers(const std::vector<TokenView>& pendingDeleted,
                 const std::vector<TokenView>& pendingInserted,
                 QList<NumberChange>& numberChanges) {
    std::vector<const TokenView*> deleted;
    std::vector<const TokenView*> inserted;
    for (const TokenView& t : pendingDeleted)
        if (t.kind.isNumber())
            deleted.push_back(&t);
    for (const TokenView& t : pendingInserted)
        if (t.kind.isNumber())
            inserted.push_back(&t);
    // The longer list sets the count, so unmatched numbers are still reported. Deleted 10 and 20
    // against inserted 15 give 10 to 15, then 20 with no new value.
    const size_t n = std::max(deleted.size(), inserted.size());
    for (size_t k = 0; k < n; ++k) {
        NumberChange change;
        if (k < deleted.size())
            change.old = deleted[k]->text.toString();
        if (k < inserted.size())
            change.new_ = inserted[k]->text.toString();
        change.kind =
            k < inserted.size() ? inserted[k]->kind.numberKind : deleted[k]->kind.numberKind;
        numberChanges.append(change);
    }
}

// The lead is whatever lies between the previous token's end and this start, so tokens must be in
// text order without overlap. With spans 0-3 and 4-7, the second lead is the unit at 3.
TokenView viewOf(const KeyedTokens& block, size_t i) {
    const TokenSpan& t = block.tokens[i];
    const qsizetype leadStart = i > 0 ? block.tokens[i - 1].end : 0;
    return {block.text.sliced(t.start, t.end - t.start),
            block.text.sliced(leadStart, t.start - leadStart), t.kind};
}

} // namespace

void pairNumberChanges(QList<Token>& pendingDeleted, QList<Token>& pendingInserted,
                       QList<NumberChange>& numberChanges) {
    std::vector<TokenView> deleted;
    std::vector<TokenView> inserted;
    for (const Token& t : pendingDeleted)
        deleted.push_back({t.text, t.lead, t.kind});
    for (const Token& t : pendingInserted)
        inserted.push_back({t.text, t.lead, t.kind});
    pairNumbers(deleted, inserted, numberChanges);
    pendingDeleted.clear();
    pendingInserted.clear();
}

WordDiff wordDiff(const KeyedTokens& old, const KeyedTokens& revised) {
    Q_ASSERT(old.tokens.size() == old.keys.size() && revised.tokens.size() == revised.keys.size());
    WordDiff result;
    std::vector<TokenView> pendingDeleted;
    std::vector<TokenView> pendingInserted;
    const auto flushNumbers = [&] {
        pairNumbers(pendingDeleted, pendingInserted, result.numberChanges);
        pendingDeleted.clear();
        pendingInserted.clear();
    };
    for (const Myers::Op& op : diffIds(old.keys, revised.keys, limits::wordDiffCap)) {
        switch (op.kind) {
        case Myers::Op::Case::equal: {
            flushNumbers();
            // Equal means equal keys, not necessarily equal text; the revised wording is the one
            // shown.
            const TokenView t = viewOf(revised, size_t(op.j));
            appendSegment(Segment::Op::equal, t.text, t.lead, false, result.segments);
            break;
        }
        case Myers::Op::Case::delete_: {
            // An old token without a key leaves no trace and does not close the run of edits.
            if (old.keys[size_t(op.i)] == kNoKey)
                break;
            const TokenView t = viewOf(old, size_t(op.i));
            pendingDeleted.push_back(t);
            appendSegment(Segment::Op::deleted, t.text, t.lead, t.kind.isNumber(), result.segments);
            break;
        }
        case Myers::Op::Case::insert: {
            const TokenView t = viewOf(revised, size_t(op.j));
            // A new token without a key must still appear in the text, but as unchanged. The
            // pending numbers are not flushed, so numbers on either side of it can still pair.
            if (revised.keys[size_t(op.j)] == kNoKey) {
                appendSegment(Segment::Op::equal, t.text, t.lead, false, result.segments);
                break;
            }
            pendingInserted.push_back(t);
            appendSegment(Segment::Op::inserted, t.text, t.lead, t.kind.isNumber(),
                          result.segments);
            break;
        }
        }
    }
    // A run that reaches the end has no equal token after it to trigger the pairing.
    flushNumbers();
    return result;
}

WordDiff wordDiff(const QList<Token>& oldTokens, const QList<Token>& newTokens,
                  const CompareOptions& options) {
    // The tokens laid out again as one text each, keyed by one table.
    KeyTable table(options);
    const auto keyed = [&](const QList<Token>& tokens, QString& text, std::vector<TokenSpan>& spans,
                           std::vector<int>& keys) {
        for (const Token& t : tokens) {
            const qsizetype leadStart = text.size();
            text += t.lead;
            spans.push_back({text.size(), text.size() + t.text.size(), t.kind});
            text += t.text;
            // The key is taken after the text is appended, since the span points into it. After
            // "The", a lead " " and text "cat" give leadStart 3 and span 4-7.
            keys.push_back(table.id(text, leadStart, spans.back()));
        }
    };
    QString oldText, newText;
    std::vector<TokenSpan> oldSpans, newSpans;
    std::vector<int> oldKeys, newKeys;
    keyed(oldTokens, oldText, oldSpans, oldKeys);
    keyed(newTokens, newText, newSpans, newKeys);
    // The views are made only once both texts and vectors are complete, because further appending
    // could move their storage.
    return wordDiff(KeyedTokens{oldText, oldSpans, oldKeys},
                    KeyedTokens{newText, newSpans, newKeys});
}

} // namespace vellumet::Comparer
