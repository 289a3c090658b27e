// The texts of summary lines: values with their names or with excerpts of
// the documents' own words, a negation note, and plain lines.

#include "summary/ChangeSummarizer.h"
#include "summary/SummaryWords.h"
#include "text/Text.h"

#include <algorithm>

namespace vellumet {

namespace {

using namespace SummaryWords;

const QString kOpenQuote = QStringLiteral("\u201C");
const QString kCloseQuote = QStringLiteral("\u201D");
const QString kEllipsis = QStringLiteral("\u2026");
const QString kArrow = QStringLiteral(" \u2192 ");

// Context words shown before and after a negation word in its note.
constexpr qsizetype kNoteWordsBefore = 3;
constexpr qsizetype kNoteWordsAfter = 2;

// Trimmed from both ends of an excerpt: sentence punctuation, brackets and
// quotation marks, which would read oddly inside the excerpt's own quotes.
bool isExcerptEdge(QChar c) {
    // Holds both curly and straight quotation marks, so a value that ends a quotation in the
    // document does not bring the closing mark along.
    static const QString edges = QStringLiteral(".,;:()\u201C\u201D\"\u2019'");
    return edges.contains(c);
}

// Both loops test begin < end, so text made up of edge characters alone gives an empty string and
// no index outside the text is read. Edge characters further in stay: with isExcerptEdge,
// "(1,000)" becomes "1,000".
QString trimmed(const QString& text, const auto& isEdge) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isEdge(text[begin]))
        ++begin;
    while (end > begin && isEdge(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString blockText(const std::optional<Block>& block) {
    return block ? block->text : QString();
}

// The space between the texts keeps the last word of one segment from merging with the first of
// the next, which could hide a negation from negationCount.
QString joinedSegments(const Change& change, Segment::Op op) {
    QStringList texts;
    for (const Segment& s : change.segments)
        if (s.op == op)
            texts.append(s.text);
    return texts.join(QLatin1Char(' '));
}

QList<int> ids(const QList<Change>& group) {
    QList<int> list;
    list.reserve(group.size());
    for (const Change& c : group)
        list.append(c.id);
    return list;
}

} // namespace

// The apostrophe is passed as an extra run character, so "don't" stays one run ending in "n't"
// instead of splitting into "don" and "t". Normalising first turns a curly apostrophe into the
// straight one this relies on. Each occurrence counts: "no, not" gives 2.
int ChangeSummarizer::negationCount(const QString& text) {
    int count = 0;
    for (const QString& run : letterRuns(normalised(text), u"'"))
        if (negationWords().contains(run) || run.endsWith(QLatin1StringView("n't")))
            ++count;
    return count;
}

// Weighs the negations among the inserted words against those among the deleted ones. Replacing
// "not" with "never" gives 1 and 1, hence no note. Otherwise the side with more of them supplies
// both the cue segment and the block text its context is taken from.
std::optional<QString> ChangeSummarizer::negationNote(const Change& change) {
    const int added = negationCount(joinedSegments(change, Segment::Op::inserted));
    const int removed = negationCount(joinedSegments(change, Segment::Op::deleted));
    if (added == removed)
        return std::nullopt;
    const bool wasAdded = removed < added;
    const Segment::Op cueOp = wasAdded ? Segment::Op::inserted : Segment::Op::deleted;
    const QString context = wasAdded ? blockText(change.new_) : blockText(change.old);

    // The counts above come from the joined segments; here the first single segment that holds a
    // negation is looked for, and the end check must come before it is dereferenced.
    const auto cue =
        std::find_if(change.segments.cbegin(), change.segments.cend(),
                     [&](const Segment& s) { return s.op == cueOp && negationCount(s.text) > 0; });
    if (cue == change.segments.cend())
        return std::nullopt;
    const QString shownCue = trimmed(AIText::oneLine(cue->text), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char(',') ||
               c == QLatin1Char(';') || c == QLatin1Char(':');
    });

    QString negation;
    // The cue may be a whole phrase, so its first negating run is singled out, and that word
    // rather than the phrase is looked up in the context. If none is found, the note goes without
    // its context part.
    for (const QString& run : letterRuns(normalised(shownCue), u"'\u2019"))
        if (negationCount(run) > 0) {
            negation = run;
            break;
        }

    QString around;
    const QStringList words = SummaryWords::words(context);
    if (!negation.isEmpty()) {
        for (qsizetype j = 0; j < words.size(); ++j) {
            if (comparable(words[j]) != negation)
                continue;
            const qsizetype last = words.size() - 1;
            // Clamps the window to the word list; an ellipsis marks each side where words were
            // cut. With 12 words and the negation at j = 5, words 2 to 7 are shown with an
            // ellipsis at both ends; at j = 3, words 0 to 5 are shown with none in front.
            const qsizetype from = std::max<qsizetype>(j - kNoteWordsBefore, 0);
            const qsizetype to = std::min(j + kNoteWordsAfter, last);
            around = (j > kNoteWordsBefore ? kEllipsis : QString()) +
                     words.mid(from, to - from + 1).join(QLatin1Char(' ')) +
                     (j + kNoteWordsAfter < last ? kEllipsis : QString());
            break;
        }
    }
    QString note = kOpenQuote + AIText::clip(shownCue, cueCharacters) + kCloseQuote +
                   (wasAdded ? QStringLiteral(" added") : QStringLiteral(" removed"));
    if (!around.isEmpty())
        note += QStringLiteral(" (") + around + QLatin1Char(')');
    return note;
}

// Quotes the value together with its neighbouring words, at most two on each side. A value that
// cannot be located in the text is quoted alone.
QString ChangeSummarizer::excerpt(const QString& value, const QString& text) {
    const QString alone = kOpenQuote + value + kCloseQuote;
    const QStringList words = SummaryWords::words(text);
    const auto at = locate(value, text);
    if (!at || at->word < 0 || at->word >= words.size())
        return alone;
    const qsizetype c = at->word;
    const qsizetype count = words.size();
    qsizetype start = c >= 1 ? c - 1 : 0;
    // A filler such as "of" says little by itself, so the word before it is taken too: in "deposit
    // of 500" the value is word 2, and the excerpt starts at word 0 instead of at "of".
    if (c >= 2 && trailingFillers().contains(comparable(words[c - 1])))
        start = c - 2;
    // The value may span several words. Counting at least one and clamping to the last word keeps
    // valueEnd a valid index.
    const qsizetype d = std::max<qsizetype>(text::countWords(value), 1);
    const qsizetype valueEnd = std::min(c + d - 1, count - 1);
    qsizetype end = valueEnd;
    if (c + d <= count - 1) {
        const qsizetype next = c + d;
        const QString& lastOfValue = words[valueEnd];
        // Punctuation after the value's last word ends the clause, so "500, payable" does not pull
        // "payable" into the excerpt.
        const bool closes =
            lastOfValue.endsWith(QLatin1Char(',')) || lastOfValue.endsWith(QLatin1Char('.')) ||
            lastOfValue.endsWith(QLatin1Char(';')) || lastOfValue.endsWith(QLatin1Char(':'));
        // Takes the next word as the likely unit, and the one after it if it starts a rate: for
        // the value 30, "30 days per month" gives "30 days per", while "30 and" stops at 30.
        if (!clauseWords().contains(comparable(words[next])) && !closes) {
            end = next;
            if (next + 1 < count && rateWords().contains(comparable(words[next + 1])))
                end = next + 1;
        }
    }
    return kOpenQuote +
           trimmed(words.mid(start, end - start + 1).join(QLatin1Char(' ')), isExcerptEdge) +
           kCloseQuote;
}

// Builds one line from the lead change, while the returned ids cover the whole group. A value
// whose name passes label() is shown as a named change; any other falls back to excerpts of the
// old and new text.
SummaryPoint ChangeSummarizer::valuesPoint(const Change& lead, const QStringList& names,
                                           const QList<Change>& group, const NounTagger& tagger) {
    const QString oldText = blockText(lead.old);
    const QString newText = blockText(lead.new_);
    const QList<NumberChange> values =
        lead.numberChanges.first(std::min<qsizetype>(lead.numberChanges.size(), valuesShown));

    QList<std::optional<QString>> labels(values.size());
    // Names are matched to values by position, so a list of a different length cannot be assigned
    // and every value goes unlabelled.
    if (names.size() == values.size())
        for (qsizetype i = 0; i < values.size(); ++i)
            labels[i] = label(names[i], values[i], oldText, newText, tagger);
    // Of several values with the same label only the last keeps it, so no
    // two parts of a line carry one name.
    for (std::optional<QString>& l : labels)
        if (l && std::count(labels.cbegin(), labels.cend(), l) >= 2)
            l.reset();

    QStringList parts;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const NumberChange& v = values[i];
        const std::optional<QString>& l = labels[i];
        if (v.old && v.new_)
            parts.append(l ? *l + QStringLiteral(": from ") + *v.old + QStringLiteral(" to ") +
                                 *v.new_
                           : excerpt(*v.old, oldText) + kArrow + excerpt(*v.new_, newText));
        else if (v.new_)
            parts.append(l ? *l + QStringLiteral(": now ") + *v.new_
                           : QStringLiteral("added ") + excerpt(*v.new_, newText));
        else if (v.old)
            parts.append(l ? *l + QStringLiteral(": ") + *v.old + QStringLiteral(" removed")
                           : QStringLiteral("removed ") + excerpt(*v.old, oldText));
    }
    if (lead.numberChanges.size() > valuesShown)
        parts.append(QString::number(lead.numberChanges.size() - valuesShown) +
                     QStringLiteral(" more values changed"));
    if (const auto note = negationNote(lead)) {
        // After named values the note closes the line; before excerpts it
        // leads, since the excerpts may not show the negation.
        if (!labels.isEmpty() && labels.first())
            parts.append(*note);
        else
            parts.prepend(*note);
    } else if (lead.hasTextEdits()) {
        // Reached only without a negation note, which already tells of a wording change.
        parts.append(QStringLiteral("with wording changes"));
    }
    return {.text = capitalisedFirst(parts.join(QStringLiteral("; "))) + QLatin1Char('.'),
            .changes = ids(group),
            .style = SummaryPoint::Style::values};
}

// The empty check guards first(), which needs a non-empty list.
SummaryPoint ChangeSummarizer::plainPoint(const QList<Change>& group) {
    return {.text = group.isEmpty() ? QString() : group.first().summary(),
            .changes = ids(group),
            .style = SummaryPoint::Style::plain};
}

} // namespace vellumet
