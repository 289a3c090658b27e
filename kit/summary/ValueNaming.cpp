// What a naming request shows the model, and the check every returned name
// must pass before a summary line may show it.

#include "summary/ChangeSummarizer.h"
#include "summary/SummaryWords.h"
#include "text/Text.h"

#include <algorithm>

namespace vellumet {

namespace {

using namespace SummaryWords;

const QString kEllipsis = QStringLiteral("\u2026");

// The document's own words that the name words match just before the value,
// lower-cased; none when they do not stand there or do not end in a noun.
std::optional<QStringList> wordsBefore(const QStringList& nameWords, const QString& value,
                                       const QString& text, const NounTagger& tagger) {
    // Only the place where locate() finds the value is examined; a name standing before some other
    // occurrence does not count.
    const auto at = ChangeSummarizer::locate(value, text);
    if (!at || nameWords.isEmpty())
        return std::nullopt;
    const QStringList words = SummaryWords::words(text);
    // b is the index just past the last name word. In "The notice period is 30 days" the value 30
    // is word 4; skipping "is" makes b = 3, so a two-word name is compared with words 1 and 2,
    // "notice period".
    qsizetype b = std::min(at->word, words.size());
    while (b > 0 && trailingFillers().contains(comparable(words[b - 1])))
        --b;
    const qsizetype k = nameWords.size();
    if (b < k)
        return std::nullopt;
    QStringList own;
    for (qsizetype i = 0; i < k; ++i) {
        const QString& word = words[b - k + i];
        // The comparison uses the normalised form, but the word collected is the document's own,
        // so its diacritics survive into the label.
        if (comparable(word) != nameWords[i])
            return std::nullopt;
        own.append(text::lowercased(trimmedPunctuation(word)));
    }
    // The tagger gets the text before the value as context, since whether a word is a noun can
    // depend on its sentence.
    if (!tagger.isNoun(nameWords.last(), at->before))
        return std::nullopt;
    return own;
}

bool isLetter(char32_t c) {
    return QChar::isLetter(c);
}

// The scalar that ends just before `end`, or a space at the text's start.
char32_t scalarBefore(QStringView text, qsizetype end) {
    if (end <= 0)
        return U' ';
    qsizetype start = end - 1;
    // A low surrogate is read together with the high one before it, or the scalar would be half a
    // pair.
    if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
        --start;
    return text::nextScalar(text, start);
}

// The scalar at `i` (advancing `i`), or a space past the text's end.
char32_t scalarAt(QStringView text, qsizetype& i) {
    return i >= text.size() ? U' ' : text::nextScalar(text, i);
}

} // namespace

// Collapses the text to one line and cuts it after passageWords words; the ellipsis shows that
// something was left out.
QString ChangeSummarizer::passage(const QString& text) {
    const QStringList words =
        AIText::oneLine(AIText::quoted(text)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() <= passageWords)
        return words.join(QLatin1Char(' '));
    return words.first(passageWords).join(QLatin1Char(' ')) + QLatin1Char(' ') + kEllipsis;
}

// For each segment of the opposite side, gives the number of this side's words before it, which is
// the index where the change falls. For equal "pay within", inserted "five", equal "days", the
// deleted side gets the anchor 2, the word "days".
QList<qsizetype> ChangeSummarizer::otherSidePositions(const Change& change, Segment::Op side) {
    QList<qsizetype> anchors;
    qsizetype count = 0;
    for (const Segment& s : change.segments) {
        if (s.op == Segment::Op::equal || s.op == side)
            count += text::countWords(s.text);
        else
            anchors.append(count);
    }
    return anchors;
}

// Shows one side's words around its edits, with ellipses for what is skipped. Segments of the
// other side are passed over, so the words read as that side's own text.
QString ChangeSummarizer::sideWindow(const Change& change, Segment::Op side) {
    QStringList words;
    QList<qsizetype> anchors;
    for (const Segment& s : change.segments) {
        if (s.op != Segment::Op::equal && s.op != side)
            continue;
        for (const QString& word : SummaryWords::words(AIText::quoted(s.text))) {
            // Recorded before the append, so the anchor is the index this word is about to get.
            if (s.op == side)
                anchors.append(words.size());
            words.append(word);
        }
    }
    // A side that only gained or lost nothing itself has no words of its own to mark, so the
    // places of the other side's edits serve as anchors.
    if (anchors.isEmpty())
        anchors = otherSidePositions(change, side);
    if (anchors.isEmpty() || words.isEmpty())
        return {};

    const qsizetype last = words.size() - 1;
    QList<bool> kept(words.size(), false);
    // Overlapping windows merge in the mask, so no word is sent twice. An anchor may lie past the
    // last word, when the other side's edit stands at the end; the upper bound keeps p inside the
    // list.
    for (const qsizetype anchor : anchors)
        for (qsizetype p = std::max<qsizetype>(anchor - windowReach, 0);
             p <= std::min(anchor + windowReach, last); ++p)
            kept[p] = true;

    QStringList emitted;
    qsizetype previous = -1;
    for (qsizetype p = 0; p <= last; ++p) {
        if (!kept[p])
            continue;
        // Marks a gap at the start or between kept words. If words 2, 3 and 6 of 0 to 8 are kept,
        // the result is an ellipsis, words 2 and 3, an ellipsis, word 6, and the closing ellipsis
        // added after the loop.
        if ((previous < 0 && p != 0) || (previous >= 0 && p > previous + 1))
            emitted.append(kEllipsis);
        emitted.append(words[p]);
        previous = p;
    }
    if (previous < 0)
        return {};
    if (previous != last)
        emitted.append(kEllipsis);
    return emitted.join(QLatin1Char(' '));
}

// Edited changes are sent as windows around their edits, all others as the opening passage of each
// side. An inserted block has an empty before, a deleted one an empty after.
SentText ChangeSummarizer::sent(const Change& change) {
    const bool edited = (change.kind == Change::Kind::modified || change.movedAndEdited()) &&
                        std::any_of(change.segments.cbegin(), change.segments.cend(),
                                    [](const Segment& s) { return s.op != Segment::Op::equal; });
    if (edited)
        return {.before = sideWindow(change, Segment::Op::deleted),
                .after = sideWindow(change, Segment::Op::inserted)};
    // A change holding one block alone uses its text for both sides; the return below then blanks
    // the side that an insertion or deletion lacks.
    const QString oldText = change.old    ? change.old->text
                            : change.new_ ? change.new_->text
                                          : QString();
    const QString newText = change.new_  ? change.new_->text
                            : change.old ? change.old->text
                                         : QString();
    return {.before = change.kind == Change::Kind::inserted ? QString() : passage(oldText),
            .after = change.kind == Change::Kind::deleted ? QString() : passage(newText)};
}

QString ChangeSummarizer::namePrompt(const Change& change) {
    const SentText shown = sent(change);
    QStringList lines{
        QStringLiteral("Before: \u201C") + shown.before + QStringLiteral("\u201D"),
        QStringLiteral("After: \u201C") + shown.after + QStringLiteral("\u201D"),
        QStringLiteral("Values that changed:"),
    };
    // The same limit and order as in valuesPoint, which pairs the returned names with the values
    // by position.
    const qsizetype n = std::min<qsizetype>(change.numberChanges.size(), valuesShown);
    for (qsizetype i = 0; i < n; ++i)
        lines.append(QString::number(i + 1) + QStringLiteral(". ") +
                     valueText(change.numberChanges[i]));
    return lines.join(QLatin1Char('\n'));
}

// The schema limits how many names may come back but sets no minimum, so valuesPoint still has to
// compare the count.
AISchema ChangeSummarizer::nameSchema(qsizetype values) {
    return {AISchema::Object{{AIField{
        .name = QStringLiteral("names"),
        .schema = AISchema{AISchema::Array{.element = AISchema{AISchema::String{}},
                                           .max = std::min<qsizetype>(values, valuesShown)}},
        .description = QStringLiteral("what each value is, in order, the words just before it"),
    }}}};
}

// Accepts a name only if the document itself has those words just before the value, on each side
// the value exists. A name found in the new text but not in the old one is dropped for a value
// that has both.
std::optional<QString> ChangeSummarizer::label(const QString& name, const NumberChange& value,
                                               const QString& oldText, const QString& newText,
                                               const NounTagger& tagger) {
    QStringList nameWords = letterRuns(normalised(AIText::oneLine(name)));
    while (!nameWords.isEmpty() && leadingArticles().contains(nameWords.first()))
        nameWords.removeFirst();
    // Numbers are looked for in the raw name, because letterRuns has already dropped the digits:
    // "notice period 30" would otherwise pass as "notice period".
    if (nameWords.isEmpty() || nameWords.size() > maxNameWords || hasNumeric(name))
        return std::nullopt;
    // Matched on normalised words, shown in the document's own letters: the
    // new text's when the value has a new side, as the reader sees it now.
    std::optional<QStringList> shown;
    if (value.old) {
        shown = wordsBefore(nameWords, *value.old, oldText, tagger);
        if (!shown)
            return std::nullopt;
    }
    if (value.new_) {
        shown = wordsBefore(nameWords, *value.new_, newText, tagger);
        if (!shown)
            return std::nullopt;
    }
    if (!shown)
        return std::nullopt;
    return QStringLiteral("the ") + shown->join(QLatin1Char(' '));
}

// First looks for the value's exact text standing as a number of its own, then for a word whose
// number is equal though written differently. The result gives the index of the word and the text
// before it.
std::optional<LocatedValue> ChangeSummarizer::locate(const QString& value, const QString& text) {
    if (value.isEmpty())
        return std::nullopt;
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(value, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        const qsizetype end = at + value.size();
        const char32_t before = scalarBefore(text, at);
        qsizetype i = end;
        const char32_t after = scalarAt(text, i);
        // scalarAt has moved i past the character after the value, so the second call reads the
        // one behind it. This tells "5,000" and "5.5", where 5 is part of a longer number, from
        // "5." at the end of a sentence.
        const bool followedByDigits = (after == U'.' || after == U',') && i < text.size() &&
                                      text::isNumeric(scalarAt(text, i));
        // For the value 5 this rules out "15", "1.5", "x5" and "5th", but lets "$5" and "(5)"
        // through.
        const bool rejected = text::isNumeric(before) || isLetter(before) || before == U'.' ||
                              before == U',' || isLetter(after) || text::isNumeric(after) ||
                              followedByDigits;
        if (!rejected) {
            const QString preceding = text.left(at);
            qsizetype word = text::countWords(preceding);
            if (!preceding.isEmpty() && !text::isWhiteSpace(scalarBefore(preceding, at)))
                --word; // the value shares its word with what precedes it, as in $5
            return LocatedValue{.word = word, .before = preceding};
        }
        // Moves past the rejected match; value is not empty here, so the search advances each time
        // and the loop ends.
        from = end;
    }
    // Reached when no exact match stands alone. The value "1,000" has the key "1000" and so finds
    // the word "1000.00". Only the first number of the value and of each word is compared.
    const QStringList keys = numberKeys(value);
    if (keys.isEmpty())
        return std::nullopt;
    const QStringList words = SummaryWords::words(text);
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QStringList own = numberKeys(words[w]);
        if (!own.isEmpty() && own.first() == keys.first())
            return LocatedValue{.word = w, .before = text.left(wordStarts(text, words)[w])};
    }
    return std::nullopt;
}

// Reduces each number in the text to a form that can be compared: grouping commas go, and so does
// a fraction of zeros alone. "1,250.00" gives "1250", while "3.50" stays "3.50".
QStringList ChangeSummarizer::numberKeys(const QString& text) {
    QStringList keys;
    QString run;
    const auto finish = [&] {
        if (run.isEmpty())
            return;
        // Sentence punctuation after a number was collected with it. A run starts with a digit, so
        // chopping cannot empty it.
        while (run.endsWith(QLatin1Char(',')) || run.endsWith(QLatin1Char('.')))
            run.chop(1);
        run.remove(QLatin1Char(','));
        const qsizetype dot = run.indexOf(QLatin1Char('.'));
        if (dot >= 0 && std::all_of(run.cbegin() + dot + 1, run.cend(),
                                    [](QChar c) { return c == QLatin1Char('0'); }))
            run.truncate(dot);
        keys.append(run);
        run.clear();
    };
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            run.append(c);
        else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !run.isEmpty())
            run.append(c);
        else
            finish();
    }
    // Closes a number that reaches the end of the text; on an empty run it does nothing.
    finish();
    return keys;
}

} // namespace vellumet
