/*
 * Supplies the word-level helpers the summary code matches document text with. Text is split into
 * words or letter runs, and a word is normalised and then stripped of outer punctuation before it
 * is looked up in one of the fixed sets. Characters are read as whole Unicode scalars, so
 * surrogate pairs are not split. Nothing is shared between calls but the constant sets.
 */
#include "summary/SummaryWords.h"

#include "text/SearchFold.h"
#include "text/Text.h"

#include <QChar>

namespace vellumet::SummaryWords {

QStringList words(QStringView text) {
    return text::splitOnWhitespace(text);
}

QList<qsizetype> wordStarts(QStringView text, const QStringList& words) {
    // Only white space lies between two words, and no word can be found in
    // white space, so each word is the next occurrence of its text.
    QList<qsizetype> starts;
    starts.reserve(words.size());
    qsizetype from = 0;
    for (const QString& word : words) {
        // Searching from the end of the previous word gives repeated words their own positions: in
        // "a b a" the starts are 0, 2 and 4. A word that is not found takes the current position,
        // so the result keeps one entry per word.
        const qsizetype at = text.indexOf(word, from);
        starts.append(at < 0 ? from : at);
        from = (at < 0 ? from : at) + word.size();
    }
    return starts;
}

QString normalised(QStringView text) {
    QString folded = text::searchFold(text).text;
    folded.replace(QChar(0x2019), QLatin1Char('\''));
    folded.replace(QChar(0x2018), QLatin1Char('\''));
    return folded;
}

QString trimmedPunctuation(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        // The scalar is read through a copy of begin, which moves on only once that scalar proves
        // to be punctuation.
        qsizetype next = begin;
        if (!text::isPunctuation(text::nextScalar(text, next)))
            break;
        begin = next;
    }
    while (end > begin) {
        // Step back over one scalar: a low surrogate takes its high one along.
        qsizetype start = end - 1;
        if (start > begin && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
            --start;
        qsizetype at = start;
        if (!text::isPunctuation(text::nextScalar(text, at)))
            break;
        end = start;
    }
    // Text of punctuation alone ends with begin equal to end and gives an empty string.
    return text.mid(begin, end - begin).toString();
}

QString comparable(QStringView word) {
    return trimmedPunctuation(normalised(word));
}

// The index is advanced by nextScalar, so a letter outside the basic plane is added with both its
// code units. With "'" as extra, "don't 5x" gives "don't" and "x"; without it, "don", "t" and "x".
QStringList letterRuns(QStringView text, QStringView extra) {
    QStringList runs;
    QString run;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        const char32_t c = text::nextScalar(text, i);
        const QStringView scalar = text.mid(start, i - start);
        if (QChar::isLetter(c) || (!extra.isEmpty() && extra.contains(scalar))) {
            run += scalar;
        } else if (!run.isEmpty()) {
            runs.append(run);
            run.clear();
        }
    }
    // A run that reaches the end of the text has no separator to close it.
    if (!run.isEmpty())
        runs.append(run);
    return runs;
}

bool hasNumeric(QStringView text) {
    for (qsizetype i = 0; i < text.size();)
        if (text::isNumeric(text::nextScalar(text, i)))
            return true;
    return false;
}

QString capitalisedFirst(const QString& text) {
    if (text.isEmpty())
        return text;
    // The second boundary is where the first grapheme ends, so a base letter and its combining
    // marks are upper-cased together. Without a second boundary the whole text counts as the first
    // character.
    const QList<qsizetype> bounds = text::characterBoundaries(text);
    const qsizetype first = bounds.size() > 1 ? bounds[1] : text.size();
    return text::uppercased(QStringView(text).first(first)) + text.mid(first);
}

// Built on the first call and returned by reference, as are the sets below. Lookups use normalised
// words, so entries must be lower case, without diacritics or outer punctuation; any other entry
// would not match.
const QSet<QString>& leadingArticles() {
    static const QSet<QString> set = {QStringLiteral("the"), QStringLiteral("a"),
                                      QStringLiteral("an")};
    return set;
}

const QSet<QString>& trailingFillers() {
    static const QSet<QString> set = {QStringLiteral("of"), QStringLiteral("is"),
                                      QStringLiteral("a"), QStringLiteral("the")};
    return set;
}

const QSet<QString>& clauseWords() {
    static const QSet<QString> set = {QStringLiteral("and"),   QStringLiteral("or"),
                                      QStringLiteral("but"),   QStringLiteral("the"),
                                      QStringLiteral("an"),    QStringLiteral("to"),
                                      QStringLiteral("which"), QStringLiteral("that")};
    return set;
}

const QSet<QString>& rateWords() {
    static const QSet<QString> set = {QStringLiteral("per"), QStringLiteral("a"),
                                      QStringLiteral("each"), QStringLiteral("every")};
    return set;
}

// "cannot" has to be listed because it does not end in "n't", the ending negationCount tests for
// separately.
const QSet<QString>& negationWords() {
    static const QSet<QString> set = {QStringLiteral("not"),    QStringLiteral("no"),
                                      QStringLiteral("never"),  QStringLiteral("without"),
                                      QStringLiteral("none"),   QStringLiteral("nor"),
                                      QStringLiteral("cannot"), QStringLiteral("neither")};
    return set;
}

} // namespace vellumet::SummaryWords
