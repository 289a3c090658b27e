#include "compare/WordDiff.h"

#include "compare/CompareLimits.h"
#include "compare/Myers.h"
#include "text/Text.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace vellumet::Comparer {

namespace {

bool containsLineBreak(const QString& s) {
    for (QChar c : s)
        if (text::isLineBreak(c.unicode()))
            return true;
    return false;
}

bool endsInWhiteSpace(const QString& s) {
    if (s.isEmpty())
        return false;
    qsizetype start = s.size() - 1;
    if (start > 0 && s[start].isLowSurrogate() && s[start - 1].isHighSurrogate())
        --start;
    qsizetype i = start;
    return text::isWhiteSpace(text::nextScalar(s, i));
}

// Letters, numbers and currency signs glue to a deletion before them.
bool beginsWordLike(const QString& s) {
    const char32_t c = text::firstScalar(s);
    return text::isAlphabetic(c) || text::isNumeric(c) || text::isCurrencySymbol(c);
}

} // namespace

void appendSegment(Segment::Op op, const QString& text, const QString& lead, bool numeric,
                   QList<Segment>& segments) {
    QString piece;
    if (lead.isEmpty())
        piece = text;
    else
        piece = (containsLineBreak(lead) ? QStringLiteral(" ") : lead) + text;

    if (!segments.isEmpty() && segments.last().op == op && segments.last().numeric == numeric) {
        segments.last().text += piece;
        return;
    }
    if (segments.isEmpty())
        piece = text::trimSpacesAndTabs(piece);
    if (op == Segment::Op::inserted && !segments.isEmpty() &&
        segments.last().op == Segment::Op::deleted && !segments.last().text.isEmpty() &&
        !endsInWhiteSpace(segments.last().text) && !piece.isEmpty() && beginsWordLike(piece))
        piece.prepend(u' ');
    segments.append({op, piece, numeric});
}

void pairNumberChanges(QList<Token>& pendingDeleted, QList<Token>& pendingInserted,
                       QList<NumberChange>& numberChanges) {
    QList<const Token*> deleted;
    QList<const Token*> inserted;
    for (const Token& t : pendingDeleted)
        if (t.kind.isNumber())
            deleted.append(&t);
    for (const Token& t : pendingInserted)
        if (t.kind.isNumber())
            inserted.append(&t);
    const qsizetype n = std::max(deleted.size(), inserted.size());
    for (qsizetype k = 0; k < n; ++k) {
        NumberChange change;
        if (k < deleted.size())
            change.old = deleted[k]->text;
        if (k < inserted.size())
            change.new_ = inserted[k]->text;
        change.kind =
            k < inserted.size() ? inserted[k]->kind.numberKind : deleted[k]->kind.numberKind;
        numberChanges.append(change);
    }
    pendingDeleted.clear();
    pendingInserted.clear();
}

WordDiff wordDiff(const QList<Token>& oldTokens, std::span<const int> oldKeys,
                  const QList<Token>& newTokens, std::span<const int> newKeys) {
    WordDiff result;
    QList<Token> pendingDeleted;
    QList<Token> pendingInserted;
    for (const Myers::Op& op : diffIds(oldKeys, newKeys, limits::wordDiffCap)) {
        switch (op.kind) {
        case Myers::Op::Case::equal: {
            pairNumberChanges(pendingDeleted, pendingInserted, result.numberChanges);
            const Token& t = newTokens[op.j];
            appendSegment(Segment::Op::equal, t.text, t.lead, false, result.segments);
            break;
        }
        case Myers::Op::Case::delete_: {
            if (oldKeys[size_t(op.i)] == kNoKey)
                break;
            const Token& t = oldTokens[op.i];
            pendingDeleted.append(t);
            appendSegment(Segment::Op::deleted, t.text, t.lead, t.kind.isNumber(), result.segments);
            break;
        }
        case Myers::Op::Case::insert: {
            const Token& t = newTokens[op.j];
            if (newKeys[size_t(op.j)] == kNoKey) {
                appendSegment(Segment::Op::equal, t.text, t.lead, false, result.segments);
                break;
            }
            pendingInserted.append(t);
            appendSegment(Segment::Op::inserted, t.text, t.lead, t.kind.isNumber(),
                          result.segments);
            break;
        }
        }
    }
    pairNumberChanges(pendingDeleted, pendingInserted, result.numberChanges);
    return result;
}

WordDiff wordDiff(const QList<Token>& oldTokens, const QList<Token>& newTokens,
                  const CompareOptions& options) {
    // Keys come in canonical form, so equal texts are canonically equal keys.
    QHash<QString, int> ids;
    const auto keysOf = [&](const QList<Token>& tokens) {
        std::vector<int> keys;
        keys.reserve(size_t(tokens.size()));
        for (const Token& t : tokens) {
            const QString key = comparisonKey(t, options);
            if (key.isEmpty()) {
                keys.push_back(kNoKey);
                continue;
            }
            auto known = ids.constFind(key);
            if (known == ids.constEnd())
                known = ids.insert(key, int(ids.size()));
            keys.push_back(*known);
        }
        return keys;
    };
    const std::vector<int> oldKeys = keysOf(oldTokens);
    const std::vector<int> newKeys = keysOf(newTokens);
    return wordDiff(oldTokens, oldKeys, newTokens, newKeys);
}

} // namespace vellumet::Comparer
