/*
 * Builds the input of the summary tests without running a comparison. Small helpers make segments
 * and number changes, which are put together into modified or inserted changes and, where needed,
 * a whole comparison. Segments and values are stored as given and never worked out from the texts,
 * so a test has to keep them in agreement itself. A fixed word list stands in for a real noun
 * test, which keeps results the same on every machine.
 */
#pragma once

// Hand-made changes for the summary tests, a scripted noun test, and a
// printer for summary lines.

#include "CompareTestSupport.h"
#include "on-device-model/ai/SummaryPoint.h"
#include "summary/ChangeSummarizer.h"
#include "summary/NounTagger.h"

#include <QSet>
#include <optional>

namespace vellumet {

// The listed words are nouns; every other word is not.
class ListTagger final : public NounTagger {
public:
    explicit ListTagger(QSet<QString> nouns) : nouns_(std::move(nouns)) {}
    // The match is exact, including case, and the second argument is ignored, so a word's
    // surroundings can't change the answer.
    bool isNoun(const QString& word, const QString&) const override {
        return nouns_.contains(word);
    }

private:
    QSet<QString> nouns_;
};

// Built on the first call and kept until the program ends, so the reference stays valid for code
// that holds on to it.
inline const ListTagger& testNouns() {
    static const ListTagger tagger({QStringLiteral("fee"), QStringLiteral("rent"),
                                    QStringLiteral("penalizacion"), QStringLiteral("period")});
    return tagger;
}

// Equal text is never marked numeric; the two helpers below take that mark as an argument because
// a changed piece may be a value.
inline Segment same(const QString& text) {
    return {Segment::Op::equal, text, false};
}
inline Segment added(const QString& text, bool numeric = false) {
    return {Segment::Op::inserted, text, numeric};
}
inline Segment removed(const QString& text, bool numeric = false) {
    return {Segment::Op::deleted, text, numeric};
}

// A missing old value means the number was added, a missing new one that it was removed. The field
// is new_ because new is a keyword.
inline NumberChange value(std::optional<QString> old, std::optional<QString> now) {
    return {.old = std::move(old), .new_ = std::move(now)};
}

// An edited paragraph (or another block kind) on both sides.
inline Change edited(int id, const QString& oldText, const QString& newText,
                     QList<Segment> segments, QList<NumberChange> values = {},
                     BlockKind kind = BlockKind::paragraph(), int page = 1) {
    Change c;
    c.id = id;
    c.kind = Change::Kind::modified;
    // Both blocks are made with the change's id, page and kind, so the two sides differ in their
    // text alone.
    c.old = testBlock(id, oldText, page, kind);
    c.new_ = testBlock(id, newText, page, kind);
    c.segments = std::move(segments);
    c.numberChanges = std::move(values);
    return c;
}

// A paragraph only the revised document holds.
inline Change insertedParagraph(int id, const QString& text) {
    // The old block is left unset, as there is nothing to show on that side, and one inserted
    // segment covers the whole text.
    Change c;
    c.id = id;
    c.kind = Change::Kind::inserted;
    c.new_ = testBlock(id, text);
    c.segments = {added(text)};
    return c;
}

// "A late fee of 5% applies." becoming "A late fee of 6% applies."
inline Change lateFee(int id = 0) {
    return edited(id, QStringLiteral("A late fee of 5% applies."),
                  QStringLiteral("A late fee of 6% applies."),
                  {same(QStringLiteral("A late fee of")), removed(QStringLiteral(" 5%"), true),
                   added(QStringLiteral(" 6%"), true), same(QStringLiteral(" applies."))},
                  {value(QStringLiteral("5%"), QStringLiteral("6%"))});
}

// Overwrites the ids the changes came with by their positions, 0, 1, 2 and so on. Changes built
// with the default id would otherwise all share 0. Both documents are empty, so the result suits
// tests that look at the changes and not at the pages.
inline Comparison comparisonOf(QList<Change> changes) {
    for (qsizetype i = 0; i < changes.size(); ++i)
        changes[i].id = int(i);
    return Comparison(ExtractedDocument{}, ExtractedDocument{}, CompareOptions{}, {},
                      std::move(changes), QDateTime::currentDateTimeUtc());
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SummaryPoint. A failure then shows the text, style and change ids, such as [3,7], instead of raw
// bytes.
inline void PrintTo(const SummaryPoint& p, std::ostream* os) {
    *os << "SummaryPoint{\"" << p.text.toStdString() << "\" " << rawValue(p.style).toStdString()
        << " [";
    for (qsizetype i = 0; i < p.changes.size(); ++i)
        *os << (i ? "," : "") << p.changes[i];
    *os << "]}";
}

} // namespace vellumet
